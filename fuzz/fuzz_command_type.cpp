// GetCommandType and IsWorkstationOnly through Invoke, and the line and
// parameter splitting, over arbitrary texts. The input's first line is the
// command text; each further line "NAME=value" defines a host variable
// "%[NAME]" (values may reference each other, cycles included), and the
// flags of a reference come from its bytes.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "fuzz/batch_edit_calls.h"
#include "pkbatch/batch_edit.h"
#include "pkbatch/command_text.h"
#include "pkbatch/testing/fake_host.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t newline = input.find('\n');
  std::string text(input.substr(0, newline));

  pkbatch::test::FakeHost host;
  if (newline != std::string_view::npos) {
    std::string_view rest = input.substr(newline + 1);
    while (!rest.empty()) {
      size_t end = rest.find('\n');
      std::string_view line = rest.substr(0, end);
      size_t equals = line.find('=');
      if (equals != std::string_view::npos) {
        std::string reference = "%[" + std::string(line.substr(0, equals)) + "]";
        host.values[reference] = std::string(line.substr(equals + 1));
        host.flags[reference] = static_cast<int32_t>(line.size() * 2654435761u);
      }
      if (end == std::string_view::npos) break;
      rest = rest.substr(end + 1);
    }
  }

  platform::com::IDispatch* object = CreateBatchEditFor(host.unknown());
  if (object == nullptr) return 0;
  InvokeWithText(object, pkbatch::DISPID_GetCommandType, text);
  InvokeWithText(object, pkbatch::DISPID_IsWorkstationOnly, text);
  object->Release();

  std::string header, parameters, field;
  pkbatch::SplitCommandLine(text, header, parameters);
  pkbatch::ParameterReader reader(parameters);
  int rule = 0;
  while (reader.Next(static_cast<pkbatch::BlankRule>(rule++ % 3), field)) {
  }
  return 0;
}
