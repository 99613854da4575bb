#include "instrument/instrument_names.h"

#include <cstring>
#include <new>
#include <utility>

#include "platform/task_memory.h"

namespace {
bool BankInRange(std::int32_t bank) { return bank >= -1 && bank <= InstrumentNames::kHighestBank; }

bool PatchInRange(std::int32_t bank, std::int32_t patch) {
  return BankInRange(bank) && patch >= -1 && patch <= InstrumentNames::kHighestPatch;
}
}  // namespace

InstrumentNames* InstrumentNames::Create(std::string_view instrumentName) {
  try {
    return new (std::nothrow) InstrumentNames(std::string(instrumentName));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// any thread, names lock
HRESULT InstrumentNames::GetName(char* buffer, std::uint32_t size) {
  std::lock_guard hold(lock_);
  if (!buffer || size < instrumentName_.size() + 1) return E_POINTER;
  std::memcpy(buffer, instrumentName_.c_str(), instrumentName_.size() + 1);
  return S_OK;
}

// any thread, names lock
HRESULT InstrumentNames::GetBanks(std::int32_t** banks, std::int32_t* count) {
  std::lock_guard hold(lock_);
  if (!banks || !count) return E_POINTER;
  *banks = static_cast<std::int32_t*>(CoTaskMemAlloc(sizeof(std::int32_t)));
  if (!*banks) {
    *count = 0;
    return E_OUTOFMEMORY;
  }
  (*banks)[0] = 0;
  *count = 1;
  return S_OK;
}

// any thread, names lock
HRESULT InstrumentNames::ProbePatch(std::int32_t bank, std::int32_t patch) {
  std::lock_guard hold(lock_);
  return PatchInRange(bank, patch) ? S_FALSE : E_INVALIDARG;
}

// any thread, names lock
HRESULT InstrumentNames::ValidatePatch(std::int32_t bank, std::int32_t patch) {
  std::lock_guard hold(lock_);
  return PatchInRange(bank, patch) ? S_OK : E_INVALIDARG;
}

// any thread, names lock
HRESULT InstrumentNames::GetPatchNames(std::int32_t bank, INameList** names) {
  std::lock_guard hold(lock_);
  if (!BankInRange(bank)) {
    if (names) *names = nullptr;
    return E_INVALIDARG;
  }
  if (!names) return E_POINTER;
  try {
    return HandOut(patchLists_[bank], " Patches", kPatchSlots, names);
  } catch (const std::bad_alloc&) {  // the map's new entry
    *names = nullptr;
    return E_OUTOFMEMORY;
  }
}

// any thread, names lock
HRESULT InstrumentNames::GetNoteNames(std::int32_t bank, std::int32_t patch, INameList** names) {
  std::lock_guard hold(lock_);
  if (!BankInRange(bank)) {
    if (names) *names = nullptr;
    return E_INVALIDARG;
  }
  if (!names) return E_POINTER;
  // The patch's low 16 bits sit below the bank's, so no two banks (-1 included) share a key.
  const std::int64_t key = std::int64_t{bank} * 65536 + (patch & 0xFFFF);
  try {
    const HRESULT hr = HandOut(noteLists_[key], " Notes", kNoteSlots, names);
    return FAILED(hr) ? hr : S_FALSE;
  } catch (const std::bad_alloc&) {  // the map's new entry
    *names = nullptr;
    return E_OUTOFMEMORY;
  }
}

// any thread, names lock
HRESULT InstrumentNames::GetControllerNames(INameList** names) {
  std::lock_guard hold(lock_);
  if (!names) return E_POINTER;
  return HandOut(controllerList_, " Controllers", kControllerSlots, names);
}

// any thread, names lock
HRESULT InstrumentNames::GetRpnNames(INameList** names) {
  std::lock_guard hold(lock_);
  if (!names) return E_POINTER;
  return HandOut(rpnList_, " RPNs", kParameterNumberSlots, names);
}

// any thread, names lock
HRESULT InstrumentNames::GetNrpnNames(INameList** names) {
  std::lock_guard hold(lock_);
  if (!names) return E_POINTER;
  return HandOut(nrpnList_, " NRPNs", kParameterNumberSlots, names);
}

HRESULT InstrumentNames::HandOut(ComPtr<NameList>& list, std::string_view titleSuffix,
                                 std::int32_t capacity, INameList** names) {
  *names = nullptr;
  if (!list) {
    try {
      std::string title = instrumentName_;
      title += titleSuffix;
      list = ComPtr<NameList>::Adopt(NameList::Create(std::move(title), capacity));
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    // An empty slot stays empty, so the next request tries again.
    if (!list) return E_OUTOFMEMORY;
  }
  list->AddRef();
  *names = list.Get();
  return S_OK;
}
