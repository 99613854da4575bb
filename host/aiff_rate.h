// The sample rate an AIFF or AIFC file's COMM chunk gives, read from the header itself:
// libsndfile reports a rate of 0 there as 1 Hz, and a file that names no rate must be
// refused, not rendered as a 1 Hz file.
#pragma once

#include <optional>

// The rate of the open AIFF file `fd` (read with pread, the position untouched), or none
// when the header holds no COMM chunk to read.
std::optional<double> AiffSampleRate(int fd);
