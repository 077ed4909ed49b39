#include "drbatch/nodedb/rebuild_lock.h"

#include <thread>

#include "drbatch/nodedb/file_error_text.h"
#include "drbatch/nodedb/node_index.h"
#include "platform/env.h"

namespace drbatch {
namespace {

constexpr std::chrono::milliseconds kRetryInterval{50};

}  // namespace

bool CRebuildLock::Acquire(const std::string& serverDir, std::chrono::milliseconds wait,
                           const std::function<void()>& whileWaiting) {
  Release();
  m_strError.clear();
  const std::string path = serverDir + kRebuildLockFileName;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    try {
      // Opened, never truncated or written: the lock is the open itself.
      m_pFile = platform::CurrentEnv().OpenFile(
          path, platform::kModeCreate | platform::kModeNoTruncate | platform::kModeReadWrite |
                    platform::kShareExclusive);
      return true;
    } catch (const platform::FileException& e) {
      if (e.cause() == platform::kCauseBadPath) {
        // No PEER folder: the database file in it cannot be opened either,
        // and that is what the caller knows to look for.
        m_strError = FormatWithPath(kTextUnableToOpen, serverDir + kNodeDbFileName) + CauseSuffix(e);
        return false;
      }
      if (e.cause() != platform::kCauseSharingViolation) {
        m_strError = FormatWithPath("Unable to open the rebuild lock '%s'.", path) + CauseSuffix(e);
        return false;
      }
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      const long long ms = wait.count();
      std::string seconds = std::to_string(ms / 1000);
      if (ms % 1000 != 0) seconds += "." + std::to_string(ms % 1000 / 100);
      m_strError =
          FormatWithPath("Another process is rebuilding the node database; its lock '%s'", path) +
          " was still held after " + seconds + " seconds.";
      return false;
    }
    if (whileWaiting) whileWaiting();
    std::this_thread::sleep_for(kRetryInterval);
  }
}

void CRebuildLock::Release() {
  if (!m_pFile) return;
  try {
    m_pFile->Close();
  } catch (const platform::FileException&) {
  }
  m_pFile.reset();
}

}  // namespace drbatch
