// The output's container and sample format: by default the input's, else what --format,
// the output's extension or --bits ask for, within what libsndfile writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A sample format as --bits names it, or as an input holds it.
enum class SampleDepth { kInt8, kInt16, kInt24, kInt32, kFloat, kDouble };

// "16", "24", "32" or "float"; nothing for any other text.
std::optional<SampleDepth> ParseBits(const std::string& text);
// The libsndfile encoding of a depth, little-endian where byte order is free (headerless
// audio is read and written little-endian).
int RawFormatOf(SampleDepth depth);

struct OutputFormatRequest {
  std::string format;  // --format NAME; empty: from the output's extension, else the input's
  std::string bits;    // --bits 16|24|32|float; empty: the input's sample format
  bool dither = true;  // TPDF dither when samples are reduced to integers
};

struct OutputFormat {
  int sfFormat = 0;         // libsndfile's container | encoding | byte order
  int integerBits = 0;      // linear integer samples this wide (rounded, dithered), else 0
  bool keepsOvers = false;  // float samples keep values beyond full scale; others are clipped
  bool dither = true;
  std::string description;  // "16-bit WAV", "32-bit float CAF", ...
};

// Decides the format of `outputPath` ("-" for standard output). `inputFormat` is the
// input's libsndfile format, or 0 without an input (then float where the container holds
// it). On failure `error` is one line naming the path or the option and the reason.
bool DecideOutputFormat(const std::string& outputPath, int inputFormat, const OutputFormatRequest& request,
                        std::uint32_t sampleRate, std::uint16_t channels, OutputFormat* format, std::string* error);

// The names --format takes and output extensions may have, comma-separated.
std::string WritableFormatNames();
