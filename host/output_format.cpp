#include "host/output_format.h"

#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <vector>

#include "hosting/same_text.h"

namespace {

// A name --format takes and an extension may carry.
struct NamedFormat {
  std::string name;
  int major;
  int pinned;  // the encoding the name stands for (".ogg" is Vorbis, ".mp3" Layer III), or 0
};

constexpr int kLinear[] = {SF_FORMAT_PCM_S8, SF_FORMAT_PCM_U8, SF_FORMAT_PCM_16, SF_FORMAT_PCM_24,
                           SF_FORMAT_PCM_32, SF_FORMAT_FLOAT,  SF_FORMAT_DOUBLE};

bool IsLinear(int subtype) { return std::find(std::begin(kLinear), std::end(kLinear), subtype) != std::end(kLinear); }

SF_FORMAT_INFO FormatInfo(int command, int index) {
  SF_FORMAT_INFO info{};
  info.format = index;
  sf_command(nullptr, command, &info, sizeof info);
  return info;
}

int Count(int command) {
  int count = 0;
  sf_command(nullptr, command, &count, sizeof count);
  return count;
}

// Everything libsndfile writes, from its own tables: its simple formats first (so "wav" is
// Microsoft WAV rather than NIST or WAVEX), then every container under its extension.
const std::vector<NamedFormat>& NamedFormats() {
  static const std::vector<NamedFormat> formats = [] {
    std::vector<NamedFormat> list;
    auto add = [&list](const std::string& name, int major, int pinned) {
      const bool known = std::any_of(list.begin(), list.end(), [&](const NamedFormat& f) { return f.name == name; });
      if (!known && !name.empty()) list.push_back({name, major, pinned});
    };
    std::vector<SF_FORMAT_INFO> majors;
    for (int i = 0; i < Count(SFC_GET_FORMAT_MAJOR_COUNT); ++i) majors.push_back(FormatInfo(SFC_GET_FORMAT_MAJOR, i));
    auto containerExtension = [&majors](int major) {
      for (const SF_FORMAT_INFO& info : majors) {
        if (info.format == major && info.extension != nullptr) return std::string(info.extension);
      }
      return std::string();
    };
    for (int i = 0; i < Count(SFC_GET_SIMPLE_FORMAT_COUNT); ++i) {
      const SF_FORMAT_INFO info = FormatInfo(SFC_GET_SIMPLE_FORMAT, i);
      if (info.extension == nullptr) continue;
      const int major = info.format & SF_FORMAT_TYPEMASK;
      const int subtype = info.format & SF_FORMAT_SUBMASK;
      // A name of its own (".ogg" where the container's is ".oga") stands for its encoding.
      const bool ownName = containerExtension(major) != info.extension;
      add(info.extension, major, ownName && !IsLinear(subtype) ? subtype : 0);
    }
    for (const SF_FORMAT_INFO& info : majors) add(info.extension != nullptr ? info.extension : "", info.format, 0);
    add("aif", SF_FORMAT_AIFF, 0);  // AIFF's usual short extension, which libsndfile does not list
    std::sort(list.begin(), list.end(), [](const NamedFormat& a, const NamedFormat& b) { return a.name < b.name; });
    return list;
  }();
  return formats;
}

const NamedFormat* FindNamed(const std::string& name) {
  for (const NamedFormat& format : NamedFormats()) {
    if (SameText(format.name, name)) return &format;
  }
  return nullptr;
}

bool Writable(int format, std::uint32_t sampleRate, std::uint16_t channels) {
  SF_INFO info{};
  info.samplerate = static_cast<int>(sampleRate);
  info.channels = channels;
  info.format = format;
  return sf_format_check(&info) != 0;
}

std::vector<int> LinearSubtypes(SampleDepth depth) {
  switch (depth) {
    case SampleDepth::kInt8: return {SF_FORMAT_PCM_S8, SF_FORMAT_PCM_U8};
    case SampleDepth::kInt16: return {SF_FORMAT_PCM_16};
    case SampleDepth::kInt24: return {SF_FORMAT_PCM_24};
    case SampleDepth::kInt32: return {SF_FORMAT_PCM_32};
    case SampleDepth::kFloat: return {SF_FORMAT_FLOAT};
    case SampleDepth::kDouble: return {SF_FORMAT_DOUBLE};
  }
  return {};
}

// What an encoding decodes to; lossy and companded audio counts as 16 bits, as it is
// usually decoded.
SampleDepth DepthOf(int subtype) {
  switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_DPCM_8: return SampleDepth::kInt8;
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_DWVW_24:
    case SF_FORMAT_ALAC_20:
    case SF_FORMAT_ALAC_24: return SampleDepth::kInt24;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_ALAC_32: return SampleDepth::kInt32;
    case SF_FORMAT_FLOAT: return SampleDepth::kFloat;
    case SF_FORMAT_DOUBLE: return SampleDepth::kDouble;
    default: return SampleDepth::kInt16;
  }
}

// Linear integer encodings whose integer samples libsndfile takes left-justified in 32 bits.
int IntegerBitsOf(int subtype) {
  switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return 8;
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_ALAC_16: return 16;
    case SF_FORMAT_ALAC_20: return 20;
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_ALAC_24: return 24;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_ALAC_32: return 32;
    default: return 0;
  }
}

std::string DepthLabel(SampleDepth depth) {
  switch (depth) {
    case SampleDepth::kInt8: return "8-bit";
    case SampleDepth::kInt16: return "16-bit";
    case SampleDepth::kInt24: return "24-bit";
    case SampleDepth::kInt32: return "32-bit";
    case SampleDepth::kFloat: return "32-bit float";
    case SampleDepth::kDouble: return "64-bit float";
  }
  return "";
}

// libsndfile's name of a container, without its parenthesis: "WAV", "FLAC", "OGG".
std::string ContainerTitle(int major) {
  const SF_FORMAT_INFO info = FormatInfo(SFC_GET_FORMAT_INFO, major);
  const std::string name = info.name != nullptr ? info.name : "this container";
  return name.substr(0, name.find(" ("));
}

std::string Describe(int format) {
  const int major = format & SF_FORMAT_TYPEMASK;
  const int subtype = format & SF_FORMAT_SUBMASK;
  if (IsLinear(subtype)) return DepthLabel(DepthOf(subtype)) + " " + ContainerTitle(major);
  for (int i = 0; i < Count(SFC_GET_SIMPLE_FORMAT_COUNT); ++i) {
    const SF_FORMAT_INFO info = FormatInfo(SFC_GET_SIMPLE_FORMAT, i);
    if ((info.format & (SF_FORMAT_TYPEMASK | SF_FORMAT_SUBMASK)) == major + subtype) return info.name;
  }
  const SF_FORMAT_INFO info = FormatInfo(SFC_GET_FORMAT_INFO, subtype);
  return ContainerTitle(major) + " " + (info.name != nullptr ? info.name : "encoded");
}

// The encoding a container without linear samples has (Vorbis in Ogg, Layer III in MPEG).
int CodecOf(int major) {
  for (int i = 0; i < Count(SFC_GET_SIMPLE_FORMAT_COUNT); ++i) {
    const SF_FORMAT_INFO info = FormatInfo(SFC_GET_SIMPLE_FORMAT, i);
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    if ((info.format & SF_FORMAT_TYPEMASK) == major && !IsLinear(subtype)) return subtype;
  }
  return 0;
}

// WAVEX is WAV for a name's purposes: ".wav" keeps an extensible input extensible.
int Family(int major) { return major == SF_FORMAT_WAVEX ? SF_FORMAT_WAV : major; }

}  // namespace

std::optional<SampleDepth> ParseBits(const std::string& text) {
  if (text == "16") return SampleDepth::kInt16;
  if (text == "24") return SampleDepth::kInt24;
  if (text == "32") return SampleDepth::kInt32;
  if (SameText(text, "float")) return SampleDepth::kFloat;
  return std::nullopt;
}

int RawFormatOf(SampleDepth depth) { return SF_FORMAT_RAW | LinearSubtypes(depth).front() | SF_ENDIAN_LITTLE; }

std::string WritableFormatNames() {
  std::string names;
  for (const NamedFormat& format : NamedFormats()) names += (names.empty() ? "" : ", ") + format.name;
  return names;
}

bool DecideOutputFormat(const std::string& outputPath, int inputFormat, const OutputFormatRequest& request,
                        std::uint32_t sampleRate, std::uint16_t channels, OutputFormat* format, std::string* error) {
  auto fail = [error](const std::string& message) {
    if (error != nullptr) *error = message;
    return false;
  };
  // The container: --format, else the extension, else the input's (WAV without an input).
  const NamedFormat* named = nullptr;
  std::string namedBy;  // how the container was named, for messages
  const std::string extension = std::filesystem::path(outputPath).extension().string();
  if (!request.format.empty()) {
    named = FindNamed(request.format);
    if (named == nullptr) {
      return fail("--format " + request.format + ": libsndfile writes no format of that name; it writes " +
                  WritableFormatNames());
    }
    namedBy = "--format " + request.format;
  } else if (outputPath != "-" && extension.size() > 1) {
    named = FindNamed(extension.substr(1));
    if (named == nullptr) {
      return fail(outputPath + ": libsndfile cannot write " + extension + " files; it writes " +
                  WritableFormatNames() + " (name the output so, or give --format)");
    }
    namedBy = extension;
  }
  const int inputMajor = inputFormat & SF_FORMAT_TYPEMASK;
  const int inputSubtype = inputFormat & SF_FORMAT_SUBMASK;
  int major = named != nullptr ? named->major : (inputMajor != 0 ? inputMajor : SF_FORMAT_WAV);
  // The input's own container keeps its variant, encoding and byte order unless asked otherwise.
  const bool inputContainer = inputFormat != 0 && Family(major) == Family(inputMajor) &&
                              (named == nullptr || named->pinned == 0 || named->pinned == inputSubtype);
  if (inputContainer) major = inputMajor;
  // Headerless audio has no byte order of its own: ours is little-endian.
  int byteOrder = major == SF_FORMAT_RAW ? SF_ENDIAN_LITTLE : SF_ENDIAN_FILE;
  if (inputContainer) byteOrder = inputFormat & SF_FORMAT_ENDMASK;
  // Encodings are chosen for the rate and one channel; the channel count is checked last so
  // its message names the encoding.
  auto holds = [&](int subtype) { return Writable(major | subtype | byteOrder, sampleRate, 1); };
  const std::string where = outputPath == "-" ? "standard output" : outputPath;

  std::optional<SampleDepth> bits;
  if (!request.bits.empty()) {
    bits = ParseBits(request.bits);
    if (!bits) return fail("--bits " + request.bits + ": choose 16, 24, 32 or float");
  }
  int subtype = 0;
  if (named != nullptr && named->pinned != 0 && !inputContainer) {
    subtype = named->pinned;
  } else if (bits) {
    for (int candidate : LinearSubtypes(*bits)) {
      if (subtype == 0 && holds(candidate)) subtype = candidate;
    }
    if (subtype == 0) {
      std::string depths;
      for (SampleDepth depth : {SampleDepth::kInt16, SampleDepth::kInt24, SampleDepth::kInt32, SampleDepth::kFloat}) {
        if (holds(LinearSubtypes(depth).front())) depths += (depths.empty() ? "" : ", ") + DepthLabel(depth);
      }
      if (depths.empty()) return fail(where + ": --bits does not apply to " + ContainerTitle(major) + ", which is encoded");
      return fail(where + ": " + ContainerTitle(major) + " cannot hold " + DepthLabel(*bits) + " samples (--bits " +
                  request.bits + "); it holds " + depths);
    }
  } else if (inputContainer) {
    subtype = inputSubtype;
  } else {
    // The input's depth where the container holds it, else the finest depth it holds.
    const SampleDepth wanted = inputFormat != 0 ? DepthOf(inputSubtype) : SampleDepth::kFloat;
    for (SampleDepth depth : {wanted, SampleDepth::kFloat, SampleDepth::kDouble, SampleDepth::kInt32,
                              SampleDepth::kInt24, SampleDepth::kInt16, SampleDepth::kInt8}) {
      for (int candidate : LinearSubtypes(depth)) {
        if (subtype == 0 && holds(candidate)) subtype = candidate;
      }
    }
    if (subtype == 0) subtype = CodecOf(major);
  }
  if (bits && named != nullptr && named->pinned != 0 && !IsLinear(subtype)) {
    return fail(where + ": --bits does not apply to " + Describe(major | subtype) + ", which is encoded");
  }

  const int chosen = major | subtype | byteOrder;
  const std::string description = subtype != 0 ? Describe(chosen) : ContainerTitle(major);
  if (subtype == 0 || !Writable(chosen, sampleRate, channels)) {
    return fail(where + ": libsndfile cannot write " + description + (namedBy.empty() ? "" : " (" + namedBy + ")") +
                " with " + std::to_string(channels) + " channels at " + std::to_string(sampleRate) + " Hz");
  }
  format->sfFormat = chosen;
  format->integerBits = IntegerBitsOf(subtype);
  format->keepsOvers = subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
  format->dither = request.dither;
  format->description = description;
  return true;
}
