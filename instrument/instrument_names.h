// The names object of a MIDI-driven plug-in: the instrument's name, its one bank, and the
// name lists a host asks for (patches per bank, notes per bank and patch, controllers,
// RPNs, NRPNs). The plug-ins name nothing, so every list is empty; each is made on its
// first request and the same object is handed out from then on.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "instrument/name_list.h"
#include "platform/com_object.h"
#include "platform/com_ptr.h"
#include "platform/instrument_interfaces.h"

class InstrumentNames final : public ComObject<IInstrumentNames, IID_IInstrumentNames> {
 public:
  // Slots of each list: MIDI's 128 patches, notes and controllers, and 14-bit parameter
  // numbers with the null number 16383 left out.
  static constexpr std::int32_t kPatchSlots = 128;
  static constexpr std::int32_t kNoteSlots = 128;
  static constexpr std::int32_t kControllerSlots = 128;
  static constexpr std::int32_t kParameterNumberSlots = 16383;
  static constexpr std::int32_t kHighestBank = 16383;
  static constexpr std::int32_t kHighestPatch = 127;

  // One reference for the caller; nullptr when memory runs out. `instrumentName` is the
  // plug-in's name ("VtChopper"); list titles append " Patches", " Notes" and so on.
  static InstrumentNames* Create(std::string_view instrumentName);

  // Every method: any thread, names lock. Callers reaching it through the plug-in already
  // hold the plug-in's filter lock, so the order is always filter lock first.

  // E_POINTER unless `size` holds the name and its terminator.
  HRESULT STDMETHODCALLTYPE GetName(char* buffer, std::uint32_t size) override;
  // One bank, 0, in an array the caller frees with CoTaskMemFree.
  HRESULT STDMETHODCALLTYPE GetBanks(std::int32_t** banks, std::int32_t* count) override;
  // Bank -1..16383 and patch -1..127 (-1: none given), else E_INVALIDARG. Probing answers
  // S_FALSE (nothing to load), validating S_OK.
  HRESULT STDMETHODCALLTYPE ProbePatch(std::int32_t bank, std::int32_t patch) override;
  HRESULT STDMETHODCALLTYPE ValidatePatch(std::int32_t bank, std::int32_t patch) override;
  // Bank -1..16383, else E_INVALIDARG; the list comes with a reference added.
  HRESULT STDMETHODCALLTYPE GetPatchNames(std::int32_t bank, INameList** names) override;
  // As GetPatchNames, one list per bank and patch (the patch unchecked, its low 16 bits
  // used), answered with S_FALSE: hosts read that as "no note names".
  HRESULT STDMETHODCALLTYPE GetNoteNames(std::int32_t bank, std::int32_t patch, INameList** names) override;
  HRESULT STDMETHODCALLTYPE GetControllerNames(INameList** names) override;
  HRESULT STDMETHODCALLTYPE GetRpnNames(INameList** names) override;
  HRESULT STDMETHODCALLTYPE GetNrpnNames(INameList** names) override;

 private:
  explicit InstrumentNames(std::string instrumentName) : instrumentName_(std::move(instrumentName)) {}
  ~InstrumentNames() override = default;

  // Hands out `list`, making it first if it is empty. Names lock held.
  HRESULT HandOut(ComPtr<NameList>& list, std::string_view titleSuffix, std::int32_t capacity,
                  INameList** names);

  std::mutex lock_;
  const std::string instrumentName_;
  // The lists made so far, released with this object.
  std::map<std::int32_t, ComPtr<NameList>> patchLists_;
  std::map<std::int64_t, ComPtr<NameList>> noteLists_;  // key: bank * 65536 + (patch & 0xFFFF)
  ComPtr<NameList> controllerList_;
  ComPtr<NameList> rpnList_;
  ComPtr<NameList> nrpnList_;
};
