// The automation file: JSON envelopes the host adds to a plug-in's parameters before
// streaming.
//
//   {"envelopes": [{"param": "MixL", "segments": [
//      {"start": 0.0, "end": 1.0, "from": 0, "to": 100, "curve": "linear"}]}]}
//
// "param" is a label or a slot index (a JSON string or a whole number). Every segment
// needs all five fields: start and end in seconds (end not before start), from and to as
// host values, and curve, one of jump, linear, square, inverse-square, sine; a missing
// curve is an error rather than a silent default. Keys outside these are errors, so a
// misspelt field never passes unnoticed. An empty list of envelopes or of segments is
// accepted.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/media_params.h"

struct AutomationEnvelope {
  std::string param;  // as written: a label, or a slot index in decimal ("3")
  std::vector<EnvelopeSegment> segments;  // times in 100-ns units, flags 0
  int line = 0;       // where the envelope's object starts, for messages
};

// The largest automation file read: parsing holds about fifteen times the text, so this
// keeps a render's memory near 250 MB however large a file someone hands it.
inline constexpr std::size_t kMaxAutomationBytes = std::size_t{16} << 20;

// On failure `error` is one line, "<name>:<line>[:<column>]: <what and where>", and
// `envelopes` is left as it was. A file beyond kMaxAutomationBytes is refused unread.
bool ReadAutomationFile(const std::string& path, std::vector<AutomationEnvelope>* envelopes,
                        std::string* error);
bool ParseAutomation(std::string_view text, const std::string& nameForMessages,
                     std::vector<AutomationEnvelope>* envelopes, std::string* error);

// The text of an automation file holding `envelopes` (times written in seconds, values as
// the floats they are), which ParseAutomation reads back to the same envelopes.
std::string FormatAutomation(const std::vector<AutomationEnvelope>& envelopes);
