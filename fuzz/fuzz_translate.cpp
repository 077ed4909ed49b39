// Translate through Invoke and the run-time substitution helpers over
// arbitrary texts. The input's first byte chooses the host's manner (bit 0:
// it fills every buffer without a terminator; bit 1: it offers no path
// mapping; bit 2: its agent is a "MAC" agent); the first line after it is
// the text; each further line "NAME=value" defines the host variable
// "%[NAME]", and "path>mapped" a path mapping in both directions.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/batch_edit_calls.h"
#include "pkbatch/batch_edit.h"
#include "pkbatch/chr_codes.h"
#include "pkbatch/testing/fake_host.h"
#include "pkbatch/substitution.h"
#include "pkbatch/translate_text.h"

namespace {

void DefineHost(std::string_view rest, pkbatch::test::FakeHost& host) {
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    size_t equals = line.find('=');
    size_t arrow = line.find('>');
    if (equals != std::string_view::npos) {
      host.values["%[" + std::string(line.substr(0, equals)) + "]"] =
          std::string(line.substr(equals + 1));
    } else if (arrow != std::string_view::npos) {
      std::string path(line.substr(0, arrow));
      std::string mapped(line.substr(arrow + 1));
      host.fromLetter[path] = mapped;
      host.toLetter[path] = mapped;
    }
    if (end == std::string_view::npos) break;
    rest = rest.substr(end + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t manner = data[0];
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  size_t newline = input.find('\n');
  std::string text(input.substr(0, newline));

  pkbatch::test::FakeHost host;
  host.fillWholeBuffer = (manner & 1) != 0;
  host.offerMapping = (manner & 2) == 0;
  if (manner & 4) host.values["AgentType"] = "MAC";
  if (newline != std::string_view::npos) DefineHost(input.substr(newline + 1), host);

  platform::com::IDispatch* object = CreateBatchEditFor(host.unknown());
  if (object == nullptr) return 0;
  InvokeWithText(object, pkbatch::DISPID_Translate, text);
  object->Release();

  pkbatch::IPathMapping* mapping = host.offerMapping ? &host : nullptr;
  std::string expanded = text;
  pkbatch::ExpandVariables(&host, expanded);
  std::string mapped = text;
  pkbatch::ResolveMapToLetter(&host, mapping, "WS", mapped);
  std::string converted = text;
  pkbatch::ConvertChr(converted);
  pkbatch::RebuildHeader(text);
  pkbatch::DoubleQuestionMarks(text);
  return 0;
}
