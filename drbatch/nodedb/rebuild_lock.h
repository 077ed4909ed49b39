// The lock that serialises rebuilds of one server directory between
// processes: "PEER\REBUILD.LCK", held open with exclusive sharing for the
// whole run. The system drops it with its holder, so a killed rebuild
// leaves nothing that blocks the next one. The file itself stays.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/file.h"

namespace drbatch {

constexpr char kRebuildLockFileName[] = "PEER\\REBUILD.LCK";

// Long enough for another process's rebuild of a large server to finish.
constexpr std::chrono::milliseconds kRebuildLockWait{120000};

class CRebuildLock {
 public:
  CRebuildLock() = default;
  ~CRebuildLock() { Release(); }
  CRebuildLock(const CRebuildLock&) = delete;
  CRebuildLock& operator=(const CRebuildLock&) = delete;

  // Takes the lock of `serverDir` (ending with a backslash), waiting at most
  // `wait` while another process holds it; `whileWaiting` is called between
  // tries. False with GetError() set when the wait ran out or the lock file
  // cannot be opened at all.
  bool Acquire(const std::string& serverDir, std::chrono::milliseconds wait,
               const std::function<void()>& whileWaiting = {});
  void Release();

  const std::string& GetError() const { return m_strError; }

 private:
  std::unique_ptr<platform::File> m_pFile;
  std::string m_strError;
};

}  // namespace drbatch
