// While a rebuild fills its new index files they live in memory. Every
// insertion probes and writes slots in place, which on a file costs a seek
// and a read or a write each time; in memory it costs a copy.
//
// CIndexSpool is an Env wrapper that hands out a memory file when one of
// the paths it was given is created, and writes that file to disk in one
// piece, synced, when it is flushed or closed (an index is flushed as it is
// released). An index drops the errors of its release, so the spool keeps
// the first failure for the rebuild to look at before it moves the files
// into place.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "platform/env.h"

namespace drbatch {

class CIndexSpool : public platform::EnvWrapper {
 public:
  explicit CIndexSpool(platform::Env& target) : EnvWrapper(target) {}

  // Spools the file `path` names, spelled as the creator will spell it.
  void Add(const std::string& path) { m_paths.insert(path); }

  std::unique_ptr<platform::File> OpenFile(const std::string& path, unsigned flags) override;

  // The first write to disk that failed: its path and the file error's
  // cause code.
  bool Failed() const { return !m_failedPath.empty(); }
  const std::string& FailedPath() const { return m_failedPath; }
  int FailedCause() const { return m_failedCause; }

  // For the spooled files.
  void NoteFailure(const std::string& path, int cause);

 private:
  std::set<std::string> m_paths;
  std::string m_failedPath;
  int m_failedCause = 0;
};

}  // namespace drbatch
