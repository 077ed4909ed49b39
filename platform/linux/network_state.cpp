#include "platform/linux/network_state.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>

#include "platform/linux/errno_error.h"
#include "platform/text_lines.h"

namespace platform {
namespace {

// Far more than 26 drives and any sensible number of deviceless
// connections; a larger file is damaged and read only this far.
constexpr size_t kMaxStateSize = 1 << 20;

std::string StateDir(const std::string& machineRoot) { return machineRoot + "/state"; }
std::string ConnectionsPath(const std::string& machineRoot) {
  return StateDir(machineRoot) + "/connections";
}

std::string EscapeDir(const std::string& dir) {
  std::string out;
  for (char c : dir) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  return out;
}

bool UnescapeDir(std::string_view text, std::string& dir) {
  dir.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      dir += text[i];
      continue;
    }
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '\\': dir += '\\'; break;
      case 't': dir += '\t'; break;
      case 'n': dir += '\n'; break;
      default: return false;
    }
  }
  return true;
}

bool ParseLine(std::string_view line, NetConnection& connection) {
  size_t tab1 = line.find('\t');
  if (tab1 == std::string_view::npos) return false;
  size_t tab2 = line.find('\t', tab1 + 1);
  if (tab2 == std::string_view::npos || line.find('\t', tab2 + 1) != std::string_view::npos) {
    return false;
  }
  std::string_view local = line.substr(0, tab1);
  std::string_view remote = line.substr(tab1 + 1, tab2 - tab1 - 1);
  connection = NetConnection{};
  if (!local.empty()) {
    if (local.size() != 2 || local[1] != ':') return false;
    char letter = local[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return false;
    connection.letter = letter;
  }
  if (remote.size() < 3 || remote[0] != '\\' || remote[1] != '\\' || remote[2] == '\\') {
    return false;
  }
  for (char c : remote) {
    if (static_cast<unsigned char>(c) < 32) return false;
  }
  connection.remoteName = std::string(remote);
  if (!UnescapeDir(line.substr(tab2 + 1), connection.linuxDir)) return false;
  if (!connection.linuxDir.empty() && connection.linuxDir[0] != '/') return false;
  // A drive letter always names a directory.
  return !(connection.letter && connection.linuxDir.empty());
}

std::string ReadStateFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text(kMaxStateSize, '\0');
  size_t used = 0;
  while (used < text.size()) {
    ssize_t n = read(fd, text.data() + used, text.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    used += static_cast<size_t>(n);
  }
  close(fd);
  text.resize(used);
  return text;
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool Later(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// Replaces the file with `text`, its modification time later than the old
// file's even when the clock has not moved on since.
WinError ReplaceStateFile(const std::string& path, const std::string& text) {
  timespec stamp;
  clock_gettime(CLOCK_REALTIME, &stamp);
  struct stat old;
  if (stat(path.c_str(), &old) == 0 && !Later(stamp, old.st_mtim)) {
    stamp = old.st_mtim;
    if (++stamp.tv_nsec == 1000000000) {
      stamp.tv_nsec = 0;
      ++stamp.tv_sec;
    }
  }
  const std::string temp = path + ".tmp." + std::to_string(getpid());
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return WinErrorFromErrno(errno);
  const timespec times[2] = {stamp, stamp};
  if (!WriteAll(fd, text) || futimens(fd, times) != 0) {
    int err = errno;
    close(fd);
    unlink(temp.c_str());
    return WinErrorFromErrno(err);
  }
  if (close(fd) != 0 || rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    unlink(temp.c_str());
    return WinErrorFromErrno(err);
  }
  return kErrorSuccess;
}

// What a process last derived from the state file, and from which file.
struct OverlayCache {
  std::shared_ptr<const MachineConfig> base;
  std::shared_ptr<const MachineConfig> result;
  bool fileExists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified = {};
};

std::mutex g_overlayMutex;  // trivially destructible

// Constructed before, and so destroyed after, every other object of the
// module that may use the machine from its destructor (the connection cache
// cancels its connections at unload). A never-freed pointer instead would
// leak at every unload of a library that carries this code.
OverlayCache g_overlay __attribute__((init_priority(101)));

OverlayCache& Overlay() { return g_overlay; }

}  // namespace

std::vector<NetConnection> ParseConnections(std::string_view text) {
  std::vector<NetConnection> connections;
  TextLine line;
  for (size_t pos = 0; NextLine(text, pos, line);) {
    NetConnection connection;
    if (ParseLine(line.text, connection)) connections.push_back(std::move(connection));
  }
  return connections;
}

std::string FormatConnections(const std::vector<NetConnection>& connections) {
  std::string text = "; Network connections made at run time: LOCAL, REMOTE, DIRECTORY\n";
  for (const NetConnection& c : connections) {
    if (c.letter) text += std::string(1, c.letter) + ":";
    text += "\t" + c.remoteName + "\t" + EscapeDir(c.linuxDir) + "\n";
  }
  return text;
}

std::vector<NetConnection> ReadConnections(const std::string& machineRoot) {
  return ParseConnections(ReadStateFile(ConnectionsPath(machineRoot)));
}

WinError UpdateConnections(const std::string& machineRoot,
                           const std::function<WinError(std::vector<NetConnection>&)>& change) {
  mkdir(StateDir(machineRoot).c_str(), 0777);  // made with the machine root; a removed one again
  const std::string lockPath = StateDir(machineRoot) + "/connections.lock";
  int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (lock < 0) return WinErrorFromErrno(errno);
  // flock belongs to the open file description, so two threads of one
  // process exclude each other as two processes do.
  while (flock(lock, LOCK_EX) != 0) {
    if (errno != EINTR) {
      int err = errno;
      close(lock);
      return WinErrorFromErrno(err);
    }
  }
  std::vector<NetConnection> connections = ReadConnections(machineRoot);
  WinError error = change(connections);
  if (error == kErrorSuccess) {
    error = ReplaceStateFile(ConnectionsPath(machineRoot), FormatConnections(connections));
  }
  close(lock);  // drops the lock
  return error;
}

std::shared_ptr<const MachineConfig> WithConnections(std::shared_ptr<const MachineConfig> base) {
  const std::string path = ConnectionsPath(base->rootDir);
  // The stat comes before the read: a change between them makes the next
  // call read again, never keeps old content under the new file's stamp.
  struct stat st = {};
  const bool exists = stat(path.c_str(), &st) == 0;
  std::lock_guard<std::mutex> lock(g_overlayMutex);
  OverlayCache& cache = Overlay();
  if (cache.result && cache.base == base && cache.fileExists == exists &&
      (!exists || (cache.device == st.st_dev && cache.inode == st.st_ino &&
                   cache.size == st.st_size && cache.modified.tv_sec == st.st_mtim.tv_sec &&
                   cache.modified.tv_nsec == st.st_mtim.tv_nsec))) {
    return cache.result;
  }

  std::shared_ptr<MachineConfig> overlaid;
  if (exists) {
    for (const NetConnection& connection : ReadConnections(base->rootDir)) {
      if (!connection.letter) continue;
      const size_t index = static_cast<size_t>(connection.letter - 'A');
      if (!base->drives[index].root.empty()) continue;
      if (!overlaid) overlaid = std::make_shared<MachineConfig>(*base);
      overlaid->drives[index] =
          DriveEntry{connection.linuxDir, kDriveRemote, connection.remoteName, true};
    }
  }
  cache.base = base;
  cache.result = overlaid ? std::shared_ptr<const MachineConfig>(std::move(overlaid)) : base;
  cache.fileExists = exists;
  cache.device = st.st_dev;
  cache.inode = st.st_ino;
  cache.size = st.st_size;
  cache.modified = st.st_mtim;
  return cache.result;
}

}  // namespace platform
