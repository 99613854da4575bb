// The host's event lists as a plug-in's instrument input reads them: a timed list of notes
// (the host fills the first bytes of each MidiEvent) and a list of live messages.
#pragma once

#include <cstring>
#include <new>
#include <vector>

#include "platform/instrument_interfaces.h"
#include "platform/module_objects.h"
#include "platform/ref_count.h"

template <class Interface, class Item>
class HostEventList final : public Interface {
 public:
  // One reference for the caller; nullptr when memory runs out.
  static HostEventList* Create(std::vector<Item> items) { return new (std::nothrow) HostEventList(std::move(items)); }

  // any thread: the list never changes.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown) return E_NOINTERFACE;
    *object = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return refs_.Increment(); }
  ULONG Release() override {
    const ULONG left = refs_.Decrement();
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetCount(std::int32_t* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<std::int32_t>(items_.size());
    return S_OK;
  }
  // Only the bytes a host fills: the rest of the receiver's record is left as it is.
  HRESULT GetItem(std::int32_t index, Item* item) override {
    if (!item) return E_POINTER;
    if (index < 0 || index >= static_cast<std::int32_t>(items_.size())) return E_INVALIDARG;
    std::memcpy(item, &items_[static_cast<std::size_t>(index)], kFilledBytes);
    return S_OK;
  }

 private:
  static constexpr std::size_t kFilledBytes = std::is_same_v<Item, MidiEvent> ? kHostEventBytes : sizeof(Item);

  explicit HostEventList(std::vector<Item> items) : items_(std::move(items)) {}
  ~HostEventList() = default;

  ModuleObject counted_;
  RefCount refs_;
  std::vector<Item> items_;
};

using TimedEventList = HostEventList<ITimedEventList, MidiEvent>;
using LiveMessageList = HostEventList<ILiveMessageList, LiveMessage>;
