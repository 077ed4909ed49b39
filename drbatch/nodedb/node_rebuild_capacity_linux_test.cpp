// What a rebuild does at the edges of its indexes: a database larger than
// an index can hold, and keys whose probes collide at the end of the slot
// area. Either every node of the result is found, or the run fails with a
// text that says why and the files in place stay as they were.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "drbatch/nodedb/node_key_hash.h"
#include "drbatch/nodedb/node_list.h"
#include "drbatch/nodedb/node_rebuild.h"
#include "drbatch/nodedb/testing/rebuild_test_fixture.h"

namespace drbatch {
namespace {

using test::MakeRecord;
using test::ReadFileBytes;

std::string MakeNetName(uint32_t k) {
  char name[16];
  std::snprintf(name, sizeof name, "N%07u", k);
  return name;
}

// `count` keys of at most eight characters whose probes start at `bucket`
// of a full-size index.
std::vector<std::string> KeysInBucket(uint32_t bucket, size_t count) {
  std::vector<std::string> keys;
  char key[16];
  for (uint32_t k = 0; keys.size() < count && k < 100000000; ++k) {
    std::snprintf(key, sizeof key, "K%u", k);
    if (StartBucket(HashIndexKey(key), kIndexBuckets) == bucket) keys.push_back(key);
  }
  return keys;
}

class RebuildCapacityTest : public test::RebuildTest {
 protected:
  // An import list of `lines` agents, N0000001 upwards.
  void NumberedPeerList(uint32_t lines) {
    std::string text;
    text.reserve(size_t{lines} * 40);
    char line[64];
    for (uint32_t k = 1; k <= lines; ++k) {
      std::snprintf(line, sizeof line, "NODE%07u,%s,SRV,C:\\P,256\n", k, MakeNetName(k).c_str());
      text += line;
    }
    PeerList(text);
  }
  // Runs the rebuild the command runs; the list's error text when it failed.
  std::string Rebuild(bool* succeeded) {
    CNodeList list("C:\\SRV", "PC1", true, 0);
    RebuildOptions options;
    options.checkBeforeCommit = true;
    CNodeRebuild job(list, std::move(options));
    *succeeded = job.Run() == CNodeRebuild::kRunFinished && job.Succeeded();
    return list.GetError();
  }
};

TEST_F(RebuildCapacityTest, ANodeCountBeyondAnIndexFailsAndReplacesNothing) {
  // One node of each count lies in the server tree, which is walked last.
  servertree::WriteServerNode(LinuxServerDir(), "SRV2",
                              servertree::ServerIin("SRV2", "SERVER-2", "SRV2NET"));
  const struct {
    uint32_t nodes;
    bool fits;
  } cases[] = {{39999, true}, {40000, true}, {40001, false}, {200000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nodes);
    test::WriteNodeDatabase(ServerDir(), {MakeRecord("OLD", "OLD1")});
    const std::vector<uint8_t> oldDb = ReadFileBytes(Db());
    const std::vector<uint8_t> oldIndex = ReadFileBytes(ServerDir() + kNetIndexFileName);
    NumberedPeerList(c.nodes - 1);
    bool succeeded = false;
    const std::string error = Rebuild(&succeeded);
    if (c.fits) {
      ASSERT_TRUE(succeeded) << error;
      EXPECT_FALSE(Exists("PEER.LST"));
      EXPECT_EQ(Records().size(), c.nodes);
      EXPECT_EQ(LookupNet("N0000001"), 16u);
      EXPECT_NE(LookupNet(MakeNetName(c.nodes - 1)), 0u);
      EXPECT_NE(LookupNet("SRV2NET"), 0u);
      ExpectConsistent();
    } else {
      EXPECT_FALSE(succeeded);
      EXPECT_EQ(error, "Unable to index the node database: C:\\SRV\\PEER\\NDBNET.HSH holds at "
                       "most 40000 keys, and the rebuild found " +
                           std::to_string(c.nodes) +
                           " nodes. The files in place were left as they were.");
      EXPECT_EQ(ReadFileBytes(Db()), oldDb);
      EXPECT_EQ(ReadFileBytes(ServerDir() + kNetIndexFileName), oldIndex);
      EXPECT_TRUE(Exists("PEER.LST"));
      EXPECT_EQ(PeerFiles(), (std::vector<std::string>{"NDBDIR.HSH", "NDBNAME.HSH", "NDBNET.HSH",
                                                       "NDBSVR.HSH", "PLWNODE.DB", "REBUILD.LCK"}));
    }
  }
}

// Keys whose start buckets collide where the slot area ends: each is found
// after the rebuild, whatever the order of their insertions.
TEST_F(RebuildCapacityTest, CollidingKeysAtTheEndOfTheSlotsAreAllFound) {
  const std::vector<std::string> lastBucket = KeysInBucket(kIndexBuckets - 1, 2);
  const std::vector<std::string> firstBucket = KeysInBucket(0, 1);
  ASSERT_EQ(lastBucket.size(), 2u);
  ASSERT_EQ(firstBucket.size(), 1u);
  ASSERT_EQ(StartBucket(HashIndexKey("ALPHA1"), kIndexBuckets),
            StartBucket(HashIndexKey("BECAZR"), kIndexBuckets));
  ASSERT_GT(StartBucket(HashIndexKey("GAAAA"), kIndexBuckets),
            StartBucket(HashIndexKey("ALPHA1"), kIndexBuckets));
  const struct {
    const char* what;
    std::vector<std::string> keys;  // in the order of the import list
  } cases[] = {
      {"two keys at the last bucket so far, then a later bucket", {"ALPHA1", "BECAZR", "GAAAA"}},
      {"two keys at the last bucket, then bucket 0",
       {lastBucket[0], lastBucket[1], firstBucket[0]}},
      {"bucket 0 first, then two keys at the last bucket",
       {firstBucket[0], lastBucket[0], lastBucket[1]}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text;
    for (const std::string& key : c.keys) text += key + "," + key + ",SRV,C:\\P,256\n";
    PeerList(text);
    bool succeeded = false;
    const std::string error = Rebuild(&succeeded);
    ASSERT_TRUE(succeeded) << error;
    for (const std::string& key : c.keys) {
      EXPECT_NE(LookupNet(key), 0u) << key;
      EXPECT_NE(LookupName(key), 0u) << key;
    }
    ExpectConsistent();
  }
}

}  // namespace
}  // namespace drbatch
