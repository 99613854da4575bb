// Enumerators over a snapshot taken when they are made: the pins of a filter, the media
// types a pin proposes.
#pragma once

#include <new>
#include <utility>
#include <vector>

#include "platform/com_object.h"
#include "platform/com_ptr.h"
#include "platform/filter_interfaces.h"

// Item is what the snapshot stores and Out is what Next writes; Hand turns one into the other,
// with one overload for each enumerator defined below.
template <class Interface, class Item, class Out, const IID& kIid>
class SnapshotEnumerator final : public ComObject<Interface, kIid> {
 public:
  // One reference for the caller; nullptr when memory runs out.
  static SnapshotEnumerator* Create(std::vector<Item> items, std::size_t next = 0) {
    try {
      return new SnapshotEnumerator(std::move(items), next);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }

  // Fetched may be null only when a single item is asked for. The loop stops at the end of the
  // snapshot or at the first item Hand cannot copy, and S_FALSE means fewer than count were
  // written: count 3 with one item left writes one, sets fetched to 1 and returns S_FALSE.
  HRESULT STDMETHODCALLTYPE Next(ULONG count, Out* out, ULONG* fetched) override {
    if (!out || (count > 1 && !fetched)) return E_POINTER;
    ULONG handed = 0;
    while (handed < count && next_ < items_.size()) {
      if (!Hand(items_[next_], &out[handed])) break;
      ++handed;
      ++next_;
    }
    if (fetched) *fetched = handed;
    return handed == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    // next_ never passes items_.size(), so left cannot wrap; a skip past the end stops at the end
    // and reports S_FALSE.
    const std::size_t left = items_.size() - next_;
    next_ += std::min<std::size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    next_ = 0;
    return S_OK;
  }
  // The clone gets its own copy of the items at the same position, so the two advance
  // independently.
  HRESULT STDMETHODCALLTYPE Clone(Interface** copy) override {
    if (!copy) return E_POINTER;
    *copy = Create(items_, next_);
    return *copy ? S_OK : E_OUTOFMEMORY;
  }

 private:
  SnapshotEnumerator(std::vector<Item> items, std::size_t next) : items_(std::move(items)), next_(next) {}
  ~SnapshotEnumerator() override = default;

  // Pins go out with a reference the caller must release, and media types as fresh task-allocated
  // copies, so a failed allocation ends Next early.
  static bool Hand(const ComPtr<IPin>& pin, IPin** out) {
    *out = pin.Get();
    pin->AddRef();
    return true;
  }
  static bool Hand(const MediaType& type, AM_MEDIA_TYPE** out) {
    *out = CreateMediaType(&type.Get());
    return *out != nullptr;
  }

  std::vector<Item> items_;
  std::size_t next_;
};

using PinEnumerator = SnapshotEnumerator<IEnumPins, ComPtr<IPin>, IPin*, IID_IEnumPins>;
using MediaTypeEnumerator =
    SnapshotEnumerator<IEnumMediaTypes, MediaType, AM_MEDIA_TYPE*, IID_IEnumMediaTypes>;
