// A network in memory for the path services and connection cache tests:
// drive letters with their types, connection names and volumes, servers
// that answer a probe, connections that are refused, and a log of every
// drive and network call. What it does not model (files, settings, the
// environment) goes to the Env it wraps.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/text.h"

namespace drbatch::test {

class FakeNetworkEnv : public platform::EnvWrapper {
 public:
  explicit FakeNetworkEnv(platform::Env& target) : EnvWrapper(target) {}

  struct Drive {
    platform::DriveType type = platform::kDriveFixed;
    std::string connection;  // what WNetGetConnection reports; "" = not connected
    bool volumeReady = true;
  };

  void SetDrive(char letter, platform::DriveType type, const std::string& connection = "",
                bool volumeReady = true) {
    drives_[Upper(letter)] = Drive{type, connection, volumeReady};
  }
  void RemoveDrive(char letter) { drives_.erase(Upper(letter)); }
  bool HasDrive(char letter) const { return drives_.count(Upper(letter)) != 0; }
  // A server whose containers can be enumerated.
  void AnswerProbes(const std::string& server) { answering_.insert(platform::ToUpper1252(server)); }
  // Connecting `remoteName` (any case) fails with `error`.
  void Refuse(const std::string& remoteName, platform::WinError error) {
    refused_[platform::ToUpper1252(remoteName)] = error;
  }
  // The platform GetPlatformId reports (2, Windows NT, unless set).
  void SetPlatformId(uint32_t id) { platformId_ = id; }
  bool HasDeviceless(const std::string& remoteName) const {
    return deviceless_.count(platform::ToUpper1252(remoteName)) != 0;
  }

  // "drives", "type x:\", "volume x:\", "get X:", "add X: \\SRV\VOL", "add \\SRV"
  // (deviceless), "cancel X:", "enum \\SRV".
  std::vector<std::string> calls;
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& call : calls) n += call.compare(0, prefix.size(), prefix) == 0;
    return n;
  }

  uint32_t GetPlatformId() override { return platformId_; }
  // Every letter that has a drive, whatever its type; a drive set under
  // another character is no letter of the mask.
  uint32_t GetLogicalDrives() override {
    calls.push_back("drives");
    uint32_t mask = 0;
    for (const auto& entry : drives_) {
      if (entry.first >= 'A' && entry.first <= 'Z') mask |= 1u << (entry.first - 'A');
    }
    return mask;
  }
  platform::DriveType GetDriveType(const std::string& root) override {
    calls.push_back("type " + root);
    const Drive* drive = Find(root);
    return drive ? drive->type : platform::kDriveNoRootDir;
  }
  platform::WinError GetVolumeInformation(const std::string& root,
                                          platform::VolumeInfo& info) override {
    calls.push_back("volume " + root);
    const Drive* drive = Find(root);
    if (!drive) return platform::kErrorPathNotFound;
    if (!drive->volumeReady) return platform::kErrorNotReady;
    info = platform::VolumeInfo{};
    return platform::kErrorSuccess;
  }
  platform::WinError WNetGetConnection(const std::string& localName,
                                       std::string& remoteName) override {
    calls.push_back("get " + localName);
    const Drive* drive = Find(localName);
    if (!drive || drive->connection.empty()) return platform::kErrorNotConnected;
    remoteName = drive->connection;
    return platform::kErrorSuccess;
  }
  platform::WinError WNetAddConnection2(const platform::NetResource& resource, const char*,
                                        const char*, uint32_t) override {
    calls.push_back("add " + (resource.localName.empty() ? "" : resource.localName + " ") +
                    resource.remoteName);
    auto refused = refused_.find(platform::ToUpper1252(resource.remoteName));
    if (refused != refused_.end()) return refused->second;
    if (resource.localName.empty()) {
      if (!deviceless_.insert(platform::ToUpper1252(resource.remoteName)).second) {
        return platform::kErrorAlreadyAssigned;
      }
      return platform::kErrorSuccess;
    }
    if (resource.localName.size() != 2 || resource.localName[1] != ':') {
      return platform::kErrorBadDevice;
    }
    // A drive needs a share: \\SERVER alone is no disk.
    if (resource.remoteName.find('\\', 2) == std::string::npos) return platform::kErrorBadNetName;
    if (Find(resource.localName)) return platform::kErrorAlreadyAssigned;
    SetDrive(resource.localName[0], platform::kDriveRemote, resource.remoteName);
    return platform::kErrorSuccess;
  }
  platform::WinError WNetCancelConnection2(const std::string& name, uint32_t, bool) override {
    calls.push_back("cancel " + name);
    if (name.size() == 2 && name[1] == ':') {
      const Drive* drive = Find(name);
      if (!drive || drive->connection.empty()) return platform::kErrorNotConnected;
      drives_.erase(Upper(name[0]));
      return platform::kErrorSuccess;
    }
    return deviceless_.erase(platform::ToUpper1252(name)) ? platform::kErrorSuccess
                                                          : platform::kErrorNotConnected;
  }
  platform::WinError WNetOpenEnum(uint32_t, uint32_t, uint32_t,
                                  const platform::NetResource* container,
                                  std::unique_ptr<platform::NetEnumeration>& enumeration) override {
    calls.push_back("enum " + (container ? container->remoteName : std::string()));
    enumeration.reset();
    if (!container || container->remoteName.compare(0, 2, "\\\\") != 0 ||
        !answering_.count(platform::ToUpper1252(container->remoteName.substr(2)))) {
      return platform::kErrorBadNetPath;
    }
    enumeration = std::make_unique<Empty>();
    return platform::kErrorSuccess;
  }

 private:
  class Empty : public platform::NetEnumeration {
   public:
    bool Next(platform::NetResource&) override { return false; }
  };

  static char Upper(char letter) { return platform::ToUpper1252(letter); }
  const Drive* Find(const std::string& root) const {
    if (root.size() < 2 || root[1] != ':') return nullptr;
    auto found = drives_.find(Upper(root[0]));
    return found == drives_.end() ? nullptr : &found->second;
  }

  std::map<char, Drive> drives_;
  std::set<std::string> answering_;
  std::map<std::string, platform::WinError> refused_;
  std::set<std::string> deviceless_;
  uint32_t platformId_ = 2;
};

}  // namespace drbatch::test
