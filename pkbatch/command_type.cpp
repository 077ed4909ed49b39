#include "pkbatch/command_type.h"

#include <algorithm>

#include "pkbatch/marker_scan.h"

namespace pkbatch {
namespace {

// The host's value of `reference`, or nothing when it does not resolve it.
bool Resolve(IScriptVariables* variables, const std::string& reference, std::string& value) {
  if (variables == nullptr) return false;
  char buffer[kVariableBufferSize] = {};
  if (variables->GetVariable(reference.c_str(), buffer, kVariableBufferSize) <= 0) return false;
  buffer[kVariableBufferSize - 1] = '\0';  // a host that filled it all is cut, not overrun
  value.assign(buffer);
  return true;
}

// The text the scan has still to read: values put back to be scanned again,
// then what is left of the parameters. Text leaves at the front as the scan
// passes it and values enter at the front, into room kept there, so neither
// step copies the rest of a long parameter text.
class PendingText {
 public:
  explicit PendingText(std::string_view parameters)
      : text_(std::string(kWorkingTextMax, '\0').append(parameters)),
        head_(kWorkingTextMax),
        fromParameters_(parameters.size()) {}

  std::string_view view() const { return std::string_view(text_).substr(head_); }

  // How many characters from values would be left after dropping `count`.
  size_t ValuesLeftAfter(size_t count) const {
    const size_t left = text_.size() - head_ - count;
    return left - std::min(fromParameters_, left);
  }
  // True when the text left starts inside a value.
  bool AtValue() const { return ValuesLeftAfter(0) > 0; }

  void Drop(size_t count) {
    head_ += count;
    fromParameters_ = std::min(fromParameters_, text_.size() - head_);
  }

  // While values hold at most kWorkingTextMax characters, the room in front
  // takes them.
  void Prepend(std::string_view value) {
    if (value.size() > head_) {
      text_.insert(head_, value);
      return;
    }
    head_ -= value.size();
    text_.replace(head_, value.size(), value);
  }

 private:
  std::string text_;  // what is left starts at head_
  size_t head_;
  size_t fromParameters_;  // how many of the last characters are the parameters' own
};

}  // namespace

bool ExpandReferences(std::string_view parameters, IScriptVariables* variables,
                      int32_t& commandType, std::string& expanded) {
  expanded.clear();
  auto pass = [&expanded](std::string_view text) {
    expanded.append(text.substr(0, kWorkingTextMax - expanded.size()));
  };
  PendingText pending(parameters);
  int expansions = 0;
  for (;;) {
    std::string_view text = pending.view();
    const Marker m = FindMarker(text, MarkerKind::kVariable);
    if (!m.found()) break;
    if (!m.closed()) return false;
    const std::string reference(m.Whole(text));
    if (variables != nullptr) commandType &= variables->GetVariableFlags(reference.c_str());
    pass(text.substr(0, m.begin));
    pending.Drop(m.begin);
    text = pending.view();  // the reference is at its start now

    std::string value;
    if (!Resolve(variables, reference, value) || value == reference) {
      // Unresolved, or resolved to itself: the reference stays as written and
      // the scan moves one character on.
      pass(text.substr(0, 1));
      pending.Drop(1);
      continue;
    }
    size_t after = reference.size();
    // "C:\DIR\" followed by "\FILE" joins to "C:\DIR\FILE".
    if (!value.empty() && value.back() == '\\' && after < text.size() && text[after] == '\\') {
      ++after;
    }
    // A reference of the parameters is scanned once, but one inside a value
    // may be a step of an endless cycle.
    const bool nested = pending.AtValue();
    if (nested && expansions == kMaxExpansions) {
      // Past the bound a value is inserted but not scanned again.
      pass(value);
      pending.Drop(after);
    } else if (pending.ValuesLeftAfter(after) + value.size() > kWorkingTextMax) {
      // Values waiting to be scanned would outgrow their buffer: the
      // reference stays as written.
      pass(text.substr(0, 1));
      pending.Drop(1);
    } else {
      // A value may hold references itself: it is scanned next.
      if (nested) ++expansions;
      pending.Drop(after);
      pending.Prepend(value);
    }
  }
  pass(pending.view());
  return true;
}

}  // namespace pkbatch
