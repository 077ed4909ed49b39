#include "platform/dir_search_without_dots.h"

#include <utility>

namespace platform {
namespace {

bool IsDots(const std::string& name) { return name == "." || name == ".."; }

class WithoutDots final : public DirSearch {
 public:
  explicit WithoutDots(std::unique_ptr<DirSearch> inner) : inner_(std::move(inner)) {}
  bool Next(FindData& entry) override {
    while (inner_->Next(entry)) {
      if (!IsDots(entry.name)) return true;
    }
    return false;
  }

 private:
  std::unique_ptr<DirSearch> inner_;
};

}  // namespace

std::unique_ptr<DirSearch> FindFirstWithoutDots(Env& env, const std::string& path, FindSearchOp op,
                                                FindData& first, WinError& error) {
  std::unique_ptr<DirSearch> search = env.FindFirstFileEx(path, op, first, error);
  if (!search) return nullptr;
  auto listing = std::make_unique<WithoutDots>(std::move(search));
  if (IsDots(first.name) && !listing->Next(first)) {
    error = kErrorFileNotFound;
    return nullptr;
  }
  return listing;
}

}  // namespace platform
