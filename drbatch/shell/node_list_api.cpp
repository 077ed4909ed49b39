/*
 * Exposes the library's node list through a public NodeList whose Impl holds a drbatch::CNodeList.
 * Each call runs inside Guard, which turns an exception into a false result with an error text,
 * and reads go through ReadInfo, which copies a found node into the caller's NodeInfo. The
 * static_asserts tie the public struct, option bits and type bits to the internal ones, so bytes
 * and values pass through without translation.
 */
#include "drbatch/shell/node_list_api.h"

#include <cstddef>
#include <cstring>
#include <exception>

#include "drbatch/nodedb/node_list.h"
#include "drbatch/nodedb/node_record.h"

namespace drbat32 {

// The public description is the list's own, byte for byte.
static_assert(sizeof(NodeInfo) == sizeof(drbatch::NodeInfo));
// These offsets make the memcpy in ReadInfo a field-for-field copy; a change to either layout
// stops the build here.
static_assert(offsetof(NodeInfo, szNetworkName) == offsetof(drbatch::NodeInfo, szNetworkName));
static_assert(offsetof(NodeInfo, szNodeName) == offsetof(drbatch::NodeInfo, szNodeName));
static_assert(offsetof(NodeInfo, szServer) == offsetof(drbatch::NodeInfo, szServer));
static_assert(offsetof(NodeInfo, szInstallDir) == offsetof(drbatch::NodeInfo, szInstallDir));
static_assert(offsetof(NodeInfo, wType) == offsetof(drbatch::NodeInfo, wType));
// Equal option bits let the constructor hand the caller's options straight on.
static_assert(kOptionNetworkProductDir == drbatch::kNodeListNetworkProductDir);
static_assert(kOptionKeepNodeDirs == drbatch::kNodeListKeepNodeDirs);
static_assert(kOptionNoConnect == drbatch::kNodeListNoConnect);
static_assert(kTypeBranchAgent == drbatch::kTypeBranchAgent &&
              kTypePerUser == drbatch::kTypePerUser && kTypeWin95 == drbatch::kTypeWin95 &&
              kTypeWinNT == drbatch::kTypeWinNT && kTypeDos == drbatch::kTypeDos &&
              kTypeWindowsAgent == drbatch::kTypeWindowsAgent && kTypeMac == drbatch::kTypeMac &&
              kTypePlus == drbatch::kTypePlus && kTypeEnterprise == drbatch::kTypeEnterprise &&
              kTypeWinNT4 == drbatch::kTypeWinNT4);

// Wrapping the internal cursor in State keeps its type out of the public header.
struct NodeCursor::State {
  drbatch::NodeCursor cursor;
};

class NodeList::Impl {
 public:
  Impl(const std::string& serverDir, const std::string& computerName, bool readOnly,
       uint32_t options)
      : list(serverDir, computerName, readOnly, options) {}

  // Runs one operation; an exception (only an allocation can throw) is a
  // failure with its text.
  template <typename Operation>
  bool Guard(Operation&& operation) {
    try {
      return operation();
    } catch (const std::exception& e) {
      // The text goes into the list's own error, so GetError reports it like any other failure.
      list.SetError(e.what());
      return false;
    }
  }

  // Copies out through a local description, so a caller's NodeInfo is
  // changed only when a node is handed out.
  template <typename Read>
  bool ReadInfo(NodeInfo& info, Read&& read) {
    return Guard([&] {
      drbatch::NodeInfo found;
      if (!read(found)) return false;
      std::memcpy(&info, &found, sizeof info);
      return true;
    });
  }

  drbatch::CNodeList list;
};

// Every cursor gets its State here, so GetFirstNode and GetNextNode reach into state_ without a
// null check.
NodeCursor::NodeCursor() : state_(std::make_unique<State>()) {}
NodeCursor::~NodeCursor() = default;

NodeList::NodeList(const std::string& serverDir, const std::string& computerName, bool readOnly,
                   uint32_t options)
    // The list decides locality itself; a caller cannot claim it.
    : impl_(std::make_unique<Impl>(serverDir, computerName, readOnly,
                                   options & ~drbatch::kNodeListNotLocal)) {}

// Defined here, where Impl is complete, as the unique_ptr's deleter requires.
NodeList::~NodeList() = default;

bool NodeList::Open() {
  return impl_->Guard([&] { return impl_->list.Open(); });
}

bool NodeList::FindByNetworkName(NodeInfo& info, const std::string& networkName) {
  return impl_->ReadInfo(info, [&](drbatch::NodeInfo& found) {
    return impl_->list.FindByNetworkName(found, networkName);
  });
}

bool NodeList::GetFirstNode(NodeInfo& info, NodeCursor* cursor) {
  // A null cursor is passed on as null rather than replaced, leaving the choice of cursor to the
  // list.
  drbatch::NodeCursor* own = cursor ? &cursor->state_->cursor : nullptr;
  return impl_->ReadInfo(
      info, [&](drbatch::NodeInfo& found) { return impl_->list.GetFirstNode(found, own); });
}

bool NodeList::GetNextNode(NodeInfo& info, NodeCursor* cursor) {
  drbatch::NodeCursor* own = cursor ? &cursor->state_->cursor : nullptr;
  return impl_->ReadInfo(
      info, [&](drbatch::NodeInfo& found) { return impl_->list.GetNextNode(found, own); });
}

std::string NodeList::GetError() const { return impl_->list.GetError(); }

}  // namespace drbat32
