#include "instrument/name_list.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

namespace {
// Copies `text` into `length` bytes the way hosts expect: cut short, the last byte always
// a terminator and the rest zeroed, so a host may read the whole buffer.
void CopyText(const std::string& text, char* buffer, std::int32_t length) {
  if (length <= 0) return;
  const auto bytes = static_cast<std::size_t>(length);
  const std::size_t copied = std::min(text.size(), bytes - 1);
  std::memcpy(buffer, text.data(), copied);
  std::memset(buffer + copied, 0, bytes - copied);
}

// A position is the named index + 1, so index 0 never encodes the null end position.
NamePosition PositionOf(std::int32_t index) {
  return reinterpret_cast<NamePosition>(static_cast<std::intptr_t>(index) + 1);
}

std::intptr_t IndexAt(NamePosition position) { return reinterpret_cast<std::intptr_t>(position) - 1; }
}  // namespace

NameList* NameList::Create(std::string title, std::int32_t capacity,
                           std::map<std::int32_t, std::string> names) {
  // Moving the strings and the map allocates nothing, so only the object itself can fail.
  return new (std::nothrow) NameList(std::move(title), capacity, std::move(names));
}

NameList::NameList(std::string title, std::int32_t capacity, std::map<std::int32_t, std::string> names)
    : title_(std::move(title)), capacity_(capacity), names_(std::move(names)) {
  // A named index outside the slots could never be reached by GetNameAt, and -1 would
  // encode the end position.
  assert(names_.empty() || (names_.begin()->first >= 0 && names_.rbegin()->first < capacity_));
}

HRESULT NameList::QueryInterface(REFIID iid, void** object) {
  // Hosts ask for the list by either identifier; both name this one interface.
  if (object && iid == IID_INameListAlias) {
    *object = static_cast<INameList*>(this);
    AddRef();
    return S_OK;
  }
  return ComObject::QueryInterface(iid, object);
}

HRESULT NameList::GetTitle(char* buffer, std::int32_t length) {
  if (!buffer) return E_POINTER;
  CopyText(title_, buffer, length);
  return S_OK;
}

HRESULT NameList::GetCapacity(std::int32_t* capacity) {
  if (!capacity) return E_POINTER;
  *capacity = capacity_;
  return S_OK;
}

HRESULT NameList::GetNameAt(std::int32_t index, char* buffer, std::int32_t length) {
  if (!buffer || length <= 0) return E_POINTER;
  if (index < 0 || index >= capacity_) return E_INVALIDARG;
  const auto named = names_.find(index);
  CopyText(named == names_.end() ? std::string() : named->second, buffer, length);
  return S_OK;
}

HRESULT NameList::GetNamedCount(std::int32_t* count) {
  if (!count) return E_POINTER;
  *count = static_cast<std::int32_t>(names_.size());
  return S_OK;
}

HRESULT NameList::GetFirstPosition(NamePosition* position) {
  if (!position) return E_POINTER;
  *position = names_.empty() ? nullptr : PositionOf(names_.begin()->first);
  return S_OK;
}

HRESULT NameList::GetNextName(NamePosition* position, std::int32_t* index, char* buffer,
                              std::int32_t length) {
  if (!buffer || length <= 0 || !position) return E_POINTER;
  if (!*position) return S_FALSE;
  // Only this list makes positions, and it never changes; anything else is the caller's
  // invention and is refused rather than walked from. The range check comes before the
  // narrowing, so no forged position wraps onto a real index.
  const std::intptr_t at = IndexAt(*position);
  if (at < 0 || at >= capacity_) return E_INVALIDARG;
  const auto named = names_.find(static_cast<std::int32_t>(at));
  if (named == names_.end()) return E_INVALIDARG;
  if (index) *index = named->first;
  CopyText(named->second, buffer, length);
  const auto next = std::next(named);
  *position = next == names_.end() ? nullptr : PositionOf(next->first);
  return S_OK;
}

HRESULT NameList::FindName(std::int32_t index, char* buffer, std::int32_t length) {
  if (!buffer || length <= 0) return E_POINTER;
  const auto named = names_.find(index);
  if (named == names_.end()) return S_FALSE;
  CopyText(named->second, buffer, length);
  return S_OK;
}
