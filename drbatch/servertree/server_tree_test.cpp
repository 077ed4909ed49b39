/*
 * Checks that WriteServerTree writes identical trees for one shape and seed, that its figures
 * match the files actually on disk, and that another seed gives a different tree.
 */
#include "drbatch/servertree/server_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/testing/scratch_dir.h"

namespace drbatch::servertree {
namespace {

namespace fs = std::filesystem;

// Every file below `root` with its content, by relative path.
std::map<std::string, std::string> Files(const std::string& root) {
  std::map<std::string, std::string> files;
  // Only regular files are collected, so the empty PEER directory takes no part in the
  // comparisons.
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    // Keys are relative to root, which lets the trees under A and B compare equal despite their
    // different roots.
    files[fs::relative(entry.path(), root).string()] = content.str();
  }
  return files;
}

// The same shape and seed give the same tree, whose files the figures
// count; another seed gives another tree.
TEST(WriteServerTree, TheShapeAndSeedMakeTheTree) {
  platform::test::ScratchDir scratch("server-tree");
  const ServerTreeShape shape{.agents = 40, .serverNodes = 25, .peerLines = 7, .seed = 3};
  const std::string first = scratch.path() + "/A";
  const std::string second = scratch.path() + "/B";
  const ServerTreeFigures figures = WriteServerTree(first, shape);
  WriteServerTree(second, shape);
  const auto files = Files(first);
  EXPECT_EQ(files, Files(second));

  EXPECT_EQ(figures.agents, 40u);
  // Servers and directory nodes together reach the requested 25 exactly, because the writer stops
  // at the node limit.
  EXPECT_EQ(figures.servers + figures.directoryNodes, 25u);
  EXPECT_EQ(figures.peerLines, 7u);
  uint32_t agents = 0, nodes = 0;
  uint64_t settingsBytes = 0;
  for (const auto& [path, content] : files) {
    const std::string name = fs::path(path).filename().string();
    if (name == "WSAGENT.INI") ++agents;
    if (name == "WSAGENT.IIN") ++nodes;
    if (name == "WSAGENT.INI" || name == "WSAGENT.IIN") settingsBytes += content.size();
  }
  EXPECT_EQ(agents, figures.agents);
  EXPECT_EQ(nodes, figures.servers + figures.directoryNodes);
  EXPECT_EQ(settingsBytes, figures.settingsBytes);
  ASSERT_EQ(files.count("PEER.LST"), 1u);

  ServerTreeShape other = shape;
  other.seed = 4;
  const std::string third = scratch.path() + "/C";
  WriteServerTree(third, other);
  // The different seed is expected to change at least one path or content.
  EXPECT_NE(Files(third), files);
}

}  // namespace
}  // namespace drbatch::servertree
