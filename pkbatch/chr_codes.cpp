#include "pkbatch/chr_codes.h"

#include "pkbatch/marker_scan.h"
#include "pkbatch/script_number.h"

namespace pkbatch {

void ConvertChr(std::string& text) {
  if (!FindMarker(text, MarkerKind::kChr).found()) return;
  const std::string_view input = text;
  std::string output;
  size_t pos = 0;
  for (;;) {
    const Marker m = FindMarker(input, MarkerKind::kChr, pos);
    if (!m.found()) break;
    output.append(input.substr(pos, m.begin - pos));
    pos = m.inner;
    if (!m.closed() || m.close == m.inner) {
      // Stays in the text, in one spelling whichever it was written in.
      output.append(MarkerOpening(MarkerKind::kChr));
      continue;
    }
    const int64_t code = ReadScriptNumber(m.Content(input));
    output.push_back(static_cast<char>(static_cast<uint8_t>(code & 0xFF)));
    pos = m.end();
  }
  output.append(input.substr(pos));
  text = std::move(output);
}

}  // namespace pkbatch
