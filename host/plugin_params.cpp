/*
 * Builds a host-side catalogue of a plug-in's parameters and carries host values to them. The
 * constructor collects every parameter whose description can be read, with its value texts, and
 * takes the slot count from the plug-in's saved settings. Resolve turns a user's name or number
 * into a slot index below that count. Set and AddEnvelope pass values for that index to
 * IMediaParams and turn a refusal into HostError.
 */
#include "host/plugin_params.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "host/host_error.h"
#include "platform/memory_stream.h"
#include "platform/stream.h"
#include "platform/task_memory.h"

// Each UTF-16 code unit is encoded on its own: below 0x80 as one byte, below 0x800 as two, and
// otherwise as three; for example 0xE9 becomes 0xC3 0xA9.
std::string Narrow(const char16_t* text) {
  std::string out;
  for (; *text; ++text) {
    const char32_t c = *text;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string ParamDescription::Label() const { return Narrow(info.label); }
std::string ParamDescription::Unit() const { return Narrow(info.unit); }

float ParseHostValue(const std::string& text, const std::string& what) {
  float value = 0;
  const char* end = text.data() + text.size();
  // from_chars ignores the locale and takes no leading spaces or plus sign. A trailing character,
  // as in "1.5x", leaves stop short of end and is refused, and so are infinities and NaN.
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || !std::isfinite(value)) {
    throw HostError(kExitBadInput, what + ": \"" + text + "\" is not a number");
  }
  return value;
}

PluginParams::PluginParams(IUnknown* object, std::string pluginName) : pluginName_(std::move(pluginName)) {
  object->QueryInterface(IID_IMediaParams, params_.PutVoid());
  object->QueryInterface(IID_IMediaParamInfo, info_.PutVoid());
  if (!params_ || !info_) throw HostError(kExitProcessing, pluginName_ + ": offers no parameters");
  DWORD count = 0;
  info_->GetParamCount(&count);
  for (DWORD index = 0; index < count; ++index) {
    ParamDescription description{index, {}, {}};
    // A slot whose description fails is left out, so published_ can skip indices; each entry keeps
    // its own index.
    if (FAILED(info_->GetParamInfo(index, &description.info))) continue;
    WCHAR* text = nullptr;
    if (SUCCEEDED(info_->GetParamText(index, &text)) && text) {
      // label, unit, then the value names, ended by an empty string
      const WCHAR* at = text;
      // The first two parts are read even when empty. "Mode\0\0Off\0On\0\0" gives the label Mode,
      // an empty unit, then Off and On, and the loop stops at the empty string after On.
      for (int part = 0; *at || part < 2; ++part) {
        if (part >= 2) description.enumTexts.push_back(Narrow(at));
        at += std::char_traits<char16_t>::length(at) + 1;
      }
      CoTaskMemFree(text);
    }
    published_.push_back(description);
  }
  // The slot count is the first field after the version in the saved settings.
  ComPtr<IPersistStream> persist;
  object->QueryInterface(IID_IPersistStream, persist.PutVoid());
  auto stream = ComPtr<MemoryStream>::Adopt(MemoryStream::Create());
  // The count is a 32-bit integer at byte 24 of the saved stream, read only when at least 28 bytes
  // make it whole. A missing interface, a failed save or a value that is not positive falls back
  // to the published count.
  if (persist && stream && SUCCEEDED(persist->Save(stream.Get(), 0)) && stream->Bytes().size() >= 28) {
    std::int32_t slots = 0;
    std::memcpy(&slots, stream->Bytes().data() + 24, 4);
    slotCount_ = slots > 0 ? static_cast<DWORD>(slots) : count;
  } else {
    slotCount_ = count;
  }
}

DWORD PluginParams::Resolve(const std::string& name) const {
  for (const ParamDescription& description : published_) {
    const std::string label = description.Label();
    if (label.size() == name.size() &&
        std::equal(label.begin(), label.end(), name.begin(),
                   [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); })) {
      return description.index;
    }
  }
  DWORD index = 0;
  const auto [stop, error] = std::from_chars(name.data(), name.data() + name.size(), index);
  // Labels are tried first, so a label made of digits matches as a label. Otherwise only an
  // unbroken decimal number is an index, and it must lie below slotCount_, which can exceed the
  // published entries: with 8 slots, "7" resolves and "8" is refused.
  if (error == std::errc() && stop == name.data() + name.size() && !name.empty()) {
    if (index < slotCount_) return index;
    throw HostError(kExitBadInput, pluginName_ + ": parameter index " + name + " is out of range (the plug-in has " +
                                       std::to_string(slotCount_) + " slots)");
  }
  throw HostError(kExitBadInput, pluginName_ + ": unknown parameter \"" + name + "\"");
}

void PluginParams::Set(DWORD index, float value, const std::string& name) const {
  if (const HRESULT hr = params_->SetParam(index, value); FAILED(hr)) {
    throw HostError(kExitBadInput, StatusMessage(pluginName_ + ": " + name, "the value was refused", hr));
  }
}

void PluginParams::AddEnvelope(DWORD index, const std::vector<EnvelopeSegment>& segments, const std::string& name) const {
  const HRESULT hr = params_->AddEnvelope(index, static_cast<DWORD>(segments.size()), segments.data());
  if (FAILED(hr)) {
    throw HostError(kExitBadInput, StatusMessage(pluginName_ + ": " + name, "the envelope was refused", hr));
  }
}
