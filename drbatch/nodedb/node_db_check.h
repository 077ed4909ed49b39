// Consistency check of a node database below a server directory: the
// database file "PEER\PLWNODE.DB" and its four hash indexes, read-only.
// Every used index slot must point at a node record of the record area whose
// key has the slot's check hash, at a slot where linear probing can have put
// that key, and every node must be found by a lookup of each of its keys.
// Nodes are the records HoldsNode accepts, nameless servers, directories and
// agents included. Not damage, but noted: a nameless node that no index
// holds (a rebuild of the indexes alone passes over it), and a key that
// wrapping around put where a lookup no longer reaches it (the index grew).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace drbatch {

struct NodeDbProblem {
  std::string file;  // full Windows-form path
  uint64_t offset = 0;
  std::string message;
};

// A record whose key finds another record with an equal key: the rebuild
// can write such records, so this is reported but is not damage.
struct NodeDbDuplicate {
  std::string index;   // index file name, e.g. "PEER\NDBNET.HSH"
  std::string key;
  uint32_t recordPos = 0;  // the record whose key was looked up
  uint32_t foundPos = 0;   // the record the lookup found
};

struct NodeIndexFigures {
  std::string name;  // "PEER\NDBNET.HSH" ...
  std::string path;
  bool opened = false;
  uint32_t buckets = 0;
  uint32_t entries = 0;
  uint64_t slots = 0;
  uint64_t usedSlots = 0;
  uint64_t removedSlots = 0;
  uint64_t keysLookedUp = 0;
};

struct NodeDbCheckReport {
  std::string serverDir;  // ends with a backslash
  std::string dbPath;
  bool headerRead = false;
  uint64_t fileLength = 0;
  uint32_t version = 0;
  uint32_t recordCount = 0;
  uint32_t dataEnd = 0;
  uint32_t extraCount = 0;
  uint64_t recordSlots = 0;  // whole records in the record area
  uint64_t emptyRecords = 0;     // records that hold no node
  uint64_t namelessRecords = 0;  // nodes (of the three kinds below) with no name
  uint64_t agentRecords = 0;
  uint64_t serverRecords = 0;
  uint64_t directoryRecords = 0;
  std::vector<NodeIndexFigures> indexes;
  std::vector<NodeDbDuplicate> duplicates;
  std::vector<std::string> notes;  // oddities that are not damage
  std::vector<NodeDbProblem> problems;

  bool IsConsistent() const { return problems.empty(); }
};

// Which files a check reads (names below the server directory) and how
// strictly. A rebuild checks the files it wrote under their temporary
// names before it moves them into place; as it builds its indexes whole, a
// key out of reach is damage in them, where in files written by others it
// can come from a legitimate sequence of insertions.
struct NodeDbCheckOptions {
  std::string dbFile;                  // empty: "PEER\PLWNODE.DB"
  std::vector<std::string> indexFiles;  // empty, or the NET, NAME, SVR and DIR files
  bool outOfReachIsDamage = false;
};

// `serverDir` is a Windows-form directory; a missing final backslash is added.
NodeDbCheckReport CheckNodeDatabase(const std::string& serverDir,
                                    const NodeDbCheckOptions& options = {});

}  // namespace drbatch
