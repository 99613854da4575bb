// The timed event list the bridge hands to a plug-in's instrument input: room for a fixed
// number of events made once, refilled on the audio thread without allocating.
#pragma once

#include <array>
#include <cstring>

#include "platform/com_object.h"
#include "platform/instrument_interfaces.h"

class FixedEventList final : public ComObject<ITimedEventList, IID_IUnknown> {
 public:
  static constexpr std::int32_t kCapacity = 256;

  // One reference for the caller; nullptr when memory runs out.
  static FixedEventList* Create() { return new (std::nothrow) FixedEventList(); }

  // audio thread.
  void Clear() { count_ = 0; }
  // False when the list is full (the event is not taken).
  bool Add(const MidiEvent& event) {
    if (count_ == kCapacity) return false;
    items_[static_cast<std::size_t>(count_++)] = event;
    return true;
  }

  // audio thread, inside AddTimedEvents.
  HRESULT STDMETHODCALLTYPE GetCount(std::int32_t* count) override {
    if (!count) return E_POINTER;
    *count = count_;
    return S_OK;
  }
  // Only the bytes a host fills.
  HRESULT STDMETHODCALLTYPE GetItem(std::int32_t index, MidiEvent* item) override {
    if (!item) return E_POINTER;
    if (index < 0 || index >= count_) return E_INVALIDARG;
    std::memcpy(item, &items_[static_cast<std::size_t>(index)], kHostEventBytes);
    return S_OK;
  }

 private:
  FixedEventList() = default;

  std::array<MidiEvent, kCapacity> items_{};
  std::int32_t count_ = 0;
};
