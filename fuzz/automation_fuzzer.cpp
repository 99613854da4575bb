// The automation file's parser on arbitrary text: envelopes with ordered, finite segments,
// or a one-line refusal naming the file that leaves the caller's list as it was.
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/automation_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // What the caller held before: a refusal must leave it.
  std::vector<AutomationEnvelope> envelopes(1);
  envelopes[0].param = "held before";
  std::string error;
  if (!ParseAutomation(text, "fuzz.json", &envelopes, &error)) {
    FUZZ_CHECK(envelopes.size() == 1 && envelopes[0].param == "held before");
    FUZZ_CHECK(error.starts_with("fuzz.json:"));
    FUZZ_CHECK(error.find('\n') == std::string::npos);
    return 0;
  }
  for (const AutomationEnvelope& envelope : envelopes) {
    FUZZ_CHECK(envelope.line >= 1);
    for (const EnvelopeSegment& segment : envelope.segments) {
      FUZZ_CHECK(segment.end >= segment.start);
      FUZZ_CHECK(std::isfinite(segment.startValue) && std::isfinite(segment.endValue));
      FUZZ_CHECK(segment.curve == MP_CURVE_JUMP || segment.curve == MP_CURVE_LINEAR || segment.curve == MP_CURVE_SQUARE ||
                 segment.curve == MP_CURVE_INVSQUARE || segment.curve == MP_CURVE_SINE);
      FUZZ_CHECK(segment.flags == 0);
    }
  }
  return 0;
}
