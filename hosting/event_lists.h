// The host's event lists as a plug-in's instrument input reads them: a timed list of notes
// (the host fills the first bytes of each MidiEvent) and a list of live messages.
#pragma once

#include <cstring>
#include <new>
#include <vector>

#include "platform/com_object.h"
#include "platform/instrument_interfaces.h"

template <class Interface, class Item>
class HostEventList final : public ComObject<Interface, IID_IUnknown> {
 public:
  // One reference for the caller; nullptr when memory runs out.
  static HostEventList* Create(std::vector<Item> items) { return new (std::nothrow) HostEventList(std::move(items)); }

  // any thread: the list never changes.
  HRESULT STDMETHODCALLTYPE GetCount(std::int32_t* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<std::int32_t>(items_.size());
    return S_OK;
  }
  // Only the bytes a host fills: the rest of the receiver's record is left as it is.
  HRESULT STDMETHODCALLTYPE GetItem(std::int32_t index, Item* item) override {
    if (!item) return E_POINTER;
    if (index < 0 || index >= static_cast<std::int32_t>(items_.size())) return E_INVALIDARG;
    std::memcpy(item, &items_[static_cast<std::size_t>(index)], kFilledBytes);
    return S_OK;
  }

 private:
  static constexpr std::size_t kFilledBytes = std::is_same_v<Item, MidiEvent> ? kHostEventBytes : sizeof(Item);

  explicit HostEventList(std::vector<Item> items) : items_(std::move(items)) {}

  std::vector<Item> items_;
};

using TimedEventList = HostEventList<ITimedEventList, MidiEvent>;
using LiveMessageList = HostEventList<ILiveMessageList, LiveMessage>;
