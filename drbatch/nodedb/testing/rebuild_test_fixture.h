// A local node list's server directory "C:\SRV\" on a test machine, with
// helpers to lay out agent directories, a server tree and an import list,
// and to look at what a rebuild wrote.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "drbatch/nodedb/node_db_check.h"
#include "drbatch/nodedb/node_db_file.h"
#include "drbatch/nodedb/node_index.h"
#include "drbatch/nodedb/testing/node_db_test_util.h"
#include "drbatch/nodedb/testing/node_list_test_fixture.h"
#include "drbatch/servertree/server_tree.h"

namespace drbatch::test {

class RebuildTest : public NodeListTest {
 protected:
  std::string LinuxServerDir() const { return machine_.Linux("C:\\SRV"); }
  std::string Db() const { return DbPath(); }

  void Agent(const std::string& agentDir, const std::string& dir, const std::string& nodeName,
             const std::string& networkName) {
    servertree::AgentSettings settings;
    settings.nodeName = nodeName;
    settings.networkName = networkName;
    servertree::WriteAgent(LinuxServerDir(), agentDir, dir, settings);
  }
  void PeerList(const std::string& text) {
    servertree::WriteTreeFile(LinuxServerDir() + "/PEER.LST", text);
  }
  bool Exists(const std::string& relative) const {
    platform::FileStatus status;
    return platform::CurrentEnv().GetFileStatus(ServerDir() + relative, status);
  }
  // The names in PEER\, upper-cased, sorted.
  std::vector<std::string> PeerFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(LinuxServerDir() + "/PEER")) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // The records of the database file in file order.
  std::vector<NodeRecord> Records() const {
    const std::vector<uint8_t> bytes = ReadFileBytes(Db());
    std::vector<NodeRecord> records;
    const uint32_t dataEnd = GetU32(bytes, 8);
    for (size_t pos = kNodeDbHeaderSize;
         pos + kNodeRecordSize <= dataEnd && pos + kNodeRecordSize <= bytes.size();
         pos += kNodeRecordSize) {
      NodeRecord record;
      std::memcpy(&record, bytes.data() + pos, sizeof record);
      records.push_back(record);
    }
    return records;
  }

  // The position an index gives for a key, 0 when it has none.
  uint32_t Lookup(const char* indexFile, uint32_t keyOffset, const std::string& key) const {
    CNodeDbFile db(Db());
    if (!db.OpenForReading() || !db.ReadHeader()) return 0;
    CNodeIndex index(&db, keyOffset);
    uint32_t pos = 0;
    if (!index.Open(ServerDir() + indexFile, false) || !index.Lookup(key, pos)) return 0;
    return pos;
  }
  uint32_t LookupName(const std::string& name) const {
    return Lookup(kNameIndexFileName, kKeyOffsetNodeName, name);
  }
  uint32_t LookupNet(const std::string& net) const {
    return Lookup(kNetIndexFileName, kKeyOffsetNetworkName, net);
  }

  // The check every successful rebuild must pass.
  void ExpectConsistent() const {
    const NodeDbCheckReport report = CheckNodeDatabase(ServerDir());
    for (const auto& p : report.problems) {
      ADD_FAILURE() << p.file << " at " << p.offset << ": " << p.message;
    }
  }
};

}  // namespace drbatch::test
