#include "platform/file.h"

namespace platform {

FileException::FileException(int cause, int systemError, std::string fileName)
    : cause_(cause), systemError_(systemError), fileName_(std::move(fileName)) {
  message_ = "file error " + std::to_string(cause_) + " (system error " +
             std::to_string(systemError_) + ") on '" + fileName_ + "'";
}

}  // namespace platform
