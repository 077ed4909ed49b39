// The node database of a server directory, as libdrbat32.so offers it to
// the suite's other programs: open it, find a node by its network name, and
// enumerate the agent nodes. The record layout of the database stays inside
// the library; callers see NodeInfo, which never holds a password.
//
// Each operation returns false on failure and leaves an error text
// (GetError); a node not found, and the end of an enumeration, are false
// with an empty text. No exception leaves an operation. A NodeList is used
// from one thread; any number of them may exist in a process at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/export.h"

#define DRBAT32_API PALIMAR_EXPORT

namespace drbat32 {

// Option bits of a node list.
constexpr uint32_t kOptionNetworkProductDir = 0x1;  // product dir = network form of server dir
constexpr uint32_t kOptionKeepNodeDirs = 0x8;       // a list opened elsewhere relocates nothing
constexpr uint32_t kOptionNoConnect = 0x10;         // connects no drive (relocation keeps the
                                                    // network form where no drive is connected)

// NodeInfo::wType bits.
constexpr uint16_t kTypeBranchAgent = 0x0008;
constexpr uint16_t kTypePerUser = 0x0010;
constexpr uint16_t kTypeWin95 = 0x0020;
constexpr uint16_t kTypeWinNT = 0x0040;
constexpr uint16_t kTypeDos = 0x0080;
constexpr uint16_t kTypeWindowsAgent = 0x0100;
constexpr uint16_t kTypeMac = 0x0200;
constexpr uint16_t kTypePlus = 0x0400;
constexpr uint16_t kTypeEnterprise = 0x0800;
constexpr uint16_t kTypeWinNT4 = 0x1000;

// One node, texts in ANSI (Windows-1252), each ending with a zero byte.
#pragma pack(push, 1)
struct NodeInfo {
  char szNetworkName[9];
  char szNodeName[32];
  char szServer[65];
  char szInstallDir[261];
  uint16_t wType;
  char reserved[11];
};
#pragma pack(pop)
static_assert(sizeof(NodeInfo) == 380);

// The state of one enumeration; two enumerations at once need two cursors.
class DRBAT32_API NodeCursor {
 public:
  NodeCursor();
  ~NodeCursor();
  NodeCursor(const NodeCursor&) = delete;
  NodeCursor& operator=(const NodeCursor&) = delete;

  struct State;

 private:
  friend class NodeList;
  std::unique_ptr<State> state_;
};

class DRBAT32_API NodeList {
 public:
  // `serverDir` in Windows form; `options` the kOption bits above (the
  // library itself decides whether the list is the server's own, local
  // one). Reads the log settings and derives the directories; opens
  // nothing.
  NodeList(const std::string& serverDir, const std::string& computerName, bool readOnly,
           uint32_t options);
  // Closes the files and releases the log.
  ~NodeList();
  NodeList(const NodeList&) = delete;
  NodeList& operator=(const NodeList&) = delete;

  // Opens the database and its indexes for reading; a failure is logged.
  bool Open();
  // A node of any kind by its network name.
  bool FindByNetworkName(NodeInfo& info, const std::string& networkName);
  // The agent nodes in file order; without a cursor the list's own is used.
  bool GetFirstNode(NodeInfo& info, NodeCursor* cursor = nullptr);
  bool GetNextNode(NodeInfo& info, NodeCursor* cursor = nullptr);
  // Error text of the last failed operation.
  std::string GetError() const;

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace drbat32
