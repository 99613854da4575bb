/*
 * Keeps one ParamSlot per table record and answers the host's parameter interfaces from them.
 * Indices below the published count belong to the host; the ones above belong to the effect and
 * its page. Values from the host or the page go into the slots and are read back converted to the
 * host range. Envelopes are checked here and stored by the slots. The processing pass calls
 * BuildChangePoints to find the frames where a buffer must be split, then UpdateParams at each of
 * them. All of these share the atomically read sample rate, and the host's edit sink is guarded by
 * its own mutex.
 */
#include "framework/param_automation.h"

#include <cmath>

#include <algorithm>
#include <cstring>
#include <new>

#include "framework/envelope_curve.h"
#include "platform/task_memory.h"

ParamAutomation* ParamAutomation::Create(IUnknown* filter, const ParamTable& table) {
  try {
    // A bad_alloc from the object or from filling its slot deque in the constructor becomes
    // nullptr.
    return new ParamAutomation(filter, table);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

ParamAutomation::ParamAutomation(IUnknown* owner, const ParamTable& table)
    : filter(owner),
      published(std::min(table.published, static_cast<std::uint32_t>(table.records.size()))),
      readings(table.readings) {
  // Slots are built in table order, so a slot's index is its record's index.
  for (const ParamDesc& record : table.records) slots.emplace_back(record);
}

HRESULT ParamAutomation::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown) {
    *object = static_cast<IMediaParams*>(this);
    AddRef();
    return S_OK;
  }
  if (!filter) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Every other interface, including the ones this class implements, is asked of the owning
  // filter, which decides what to return.
  return filter->QueryInterface(iid, object);
}

ULONG ParamAutomation::AddRef() { return refs.Increment(); }

ULONG ParamAutomation::Release() {
  const ULONG left = refs.Decrement();
  // The object deletes itself when the count reaches zero; the count after the decrement is
  // returned.
  if (left == 0) delete this;
  return left;
}

HRESULT ParamAutomation::GetParam(DWORD index, MP_DATA* value) {
  // Any slot, published or not, can be read. Its value is converted back to the host range.
  if (index >= SlotCount()) return E_INVALIDARG;
  if (!value) return E_POINTER;
  const ParamSlot& slot = slots[index];
  *value = toExternal(slot.desc, slot.CurrentValue());
  return S_OK;
}

const ParamReading* ParamAutomation::ReadingOf(DWORD index) const {
  for (const ParamReading& reading : readings) {
    if (reading.index == index) return &reading;
  }
  return nullptr;
}

HRESULT ParamAutomation::GetReading(DWORD index, char* buffer, DWORD size) {
  if (!buffer) return E_POINTER;
  // A size of 0 leaves no room for the terminator. Emptying the buffer first means S_FALSE leaves
  // an empty string.
  if (!IsPublished(index) || size == 0) return E_INVALIDARG;
  buffer[0] = '\0';
  const ParamReading* reading = ReadingOf(index);
  if (!reading || !reading->text) return S_FALSE;
  // Long texts are cut to size - 1 characters: a 20-character text in an 8-byte buffer yields 7
  // characters and a zero.
  const std::size_t length = std::min<std::size_t>(std::strlen(reading->text), size - 1);
  std::memcpy(buffer, reading->text, length);
  buffer[length] = '\0';
  return S_OK;
}

HRESULT ParamAutomation::GetUnit(DWORD index, DWORD which, ParamUnitInfo* unit) {
  if (!unit) return E_POINTER;
  if (!IsPublished(index)) return E_INVALIDARG;
  const ParamReading* reading = ReadingOf(index);
  // A unit with no name is an empty entry, so `which` past the named units gives S_FALSE.
  if (!reading || which >= std::size(reading->units) || !reading->units[which].name) return S_FALSE;
  const ParamUnit& from = reading->units[which];
  *unit = ParamUnitInfo{from.factor, from.offset, from.scale, {}};
  // The name array is value-initialised, and at most its size - 1 characters are copied, so the
  // name stays zero-terminated even when the source is longer.
  std::strncpy(unit->name, from.name, sizeof unit->name - 1);
  return S_OK;
}

HRESULT ParamAutomation::GetGovernor(DWORD index, DWORD which, ParamGovernorInfo* governor) {
  if (!governor) return E_POINTER;
  if (!IsPublished(index)) return E_INVALIDARG;
  const ParamReading* reading = ReadingOf(index);
  // A governor whose index is kNoParam is an empty entry, as a default ParamGovernor is.
  if (!reading || which >= std::size(reading->governors) || reading->governors[which].index == kNoParam) {
    return S_FALSE;
  }
  const ParamGovernor& from = reading->governors[which];
  *governor = ParamGovernorInfo{from.index, from.from, from.to};
  return S_OK;
}

HRESULT ParamAutomation::SetParam(DWORD index, MP_DATA value) {
  if (index >= SlotCount()) return E_INVALIDARG;
  // A host's value is a number: infinity or not-a-number would reach every sample. The
  // unpublished slots belong to the effect and its page, and keep what they are given.
  if (IsPublished(index) && !std::isfinite(value)) return E_INVALIDARG;
  slots[index].Set(value);
  return S_OK;
}

HRESULT ParamAutomation::AddEnvelope(DWORD index, DWORD count, const EnvelopeSegment* segments) {
  // kAllParams gives the same segments to every published slot.
  if (!IsPublished(index) && index != kAllParams) return E_INVALIDARG;
  if (count == 0) return S_OK;
  if (!segments) return E_POINTER;
  for (DWORD k = 0; k < count; ++k) {
    // Every segment is checked before any is stored, so a bad value in the last one leaves all
    // slots unchanged.
    if (!std::isfinite(segments[k].startValue) || !std::isfinite(segments[k].endValue)) return E_INVALIDARG;
  }
  // The factor is taken once, so every slot converts segment times at the same rate.
  const double x = FramesPer100ns();
  if (index != kAllParams) return slots[index].AddSegments(segments, count, x);
  for (DWORD i = 0; i < published; ++i) {
    const HRESULT hr = slots[i].AddSegments(segments, count, x);
    // A failure stops the loop; the slots before the failing one keep the segments they were
    // given.
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT ParamAutomation::FlushEnvelope(DWORD index, std::int64_t start, std::int64_t end) {
  if ((!IsPublished(index) && index != kAllParams) || start > end) return E_INVALIDARG;
  if (index != kAllParams) {
    slots[index].Flush(start, end);
    return S_OK;
  }
  for (DWORD i = 0; i < published; ++i) slots[i].Flush(start, end);
  return S_OK;
}

HRESULT ParamAutomation::SetTimeFormat(GUID format, MP_TIMEDATA) {
  // Only reference time is accepted, and the time data is not read, so frame conversions depend on
  // the sample rate alone.
  return format == GUID_TIME_REFERENCE ? S_OK : E_INVALIDARG;
}

HRESULT ParamAutomation::GetParamCount(DWORD* count) {
  if (!count) return E_POINTER;
  *count = published;
  return S_OK;
}

HRESULT ParamAutomation::GetParamInfo(DWORD index, MP_PARAMINFO* info) {
  if (!IsPublished(index)) return E_INVALIDARG;
  if (!info) return E_POINTER;
  // Only the standard record is copied, whose layout param_desc.h checks; the internal range after
  // it is not handed out.
  std::memcpy(info, &slots[index].desc, sizeof(MP_PARAMINFO));
  return S_OK;
}

namespace {
std::size_t TextLength(const WCHAR* text) {
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

// Copies `length` units and a terminating zero; returns the position after the zero.
WCHAR* AppendText(WCHAR* to, const WCHAR* from, std::size_t length) {
  std::memcpy(to, from, length * sizeof(WCHAR));
  to[length] = 0;
  return to + length + 1;
}

// The record's label, unit, value names (comma-separated in the table) and the empty
// string that ends the list, in one block the caller frees with CoTaskMemFree.
HRESULT DescribeText(const ParamDesc& desc, WCHAR** text) {
  if (!text) return E_POINTER;
  const std::size_t labelLength = TextLength(desc.label);
  const std::size_t unitLength = TextLength(desc.unit);
  const std::size_t enumLength = desc.enumTexts ? TextLength(desc.enumTexts) : 0;
  // Each of the texts takes a terminating zero, and one more zero ends the list. Label "Gain" (4),
  // unit "dB" (2) and names "Off,On" (6) need 4 + 2 + 6 + 4 = 16 units; without names it is label
  // + unit + 3.
  const std::size_t units = labelLength + unitLength + (desc.enumTexts ? enumLength + 4 : 3);
  auto* list = static_cast<WCHAR*>(CoTaskMemAlloc(units * sizeof(WCHAR)));
  if (!list) {
    *text = nullptr;
    return E_OUTOFMEMORY;
  }
  WCHAR* at = AppendText(list, desc.label, labelLength);
  at = AppendText(at, desc.unit, unitLength);
  if (desc.enumTexts) {
    at = AppendText(at, desc.enumTexts, enumLength);
    // The names just copied begin enumLength + 1 units before `at`. Each comma among them becomes
    // a zero, which splits them into separate strings.
    for (WCHAR* name = at - enumLength - 1; name < at; ++name) {
      if (*name == u',') *name = 0;
    }
  }
  *at = 0;
  *text = list;
  return S_OK;
}
}  // namespace

HRESULT ParamAutomation::GetParamText(DWORD index, WCHAR** text) {
  if (!IsPublished(index)) return E_INVALIDARG;
  return DescribeText(slots[index].desc, text);
}

HRESULT ParamAutomation::GetSlotInfo(DWORD index, MP_PARAMINFO* info) {
  // Only unpublished slots with a label of their own are described; an unused slot's empty record
  // gives E_INVALIDARG.
  if (!IsDescribedUnpublished(index)) return E_INVALIDARG;
  if (!info) return E_POINTER;
  std::memcpy(info, &slots[index].desc, sizeof(MP_PARAMINFO));
  return S_OK;
}

HRESULT ParamAutomation::GetSlotText(DWORD index, WCHAR** text) {
  if (!IsDescribedUnpublished(index)) return E_INVALIDARG;
  return DescribeText(slots[index].desc, text);
}

HRESULT ParamAutomation::GetNumTimeFormats(DWORD* count) {
  if (!count) return E_POINTER;
  *count = 1;
  return S_OK;
}

HRESULT ParamAutomation::GetSupportedTimeFormat(DWORD index, GUID* format) {
  if (!format) return E_POINTER;
  if (index != 0) return E_INVALIDARG;
  *format = GUID_TIME_REFERENCE;
  return S_OK;
}

HRESULT ParamAutomation::GetCurrentTimeFormat(GUID* format, MP_TIMEDATA*) {
  if (!format) return E_POINTER;
  *format = GUID_TIME_REFERENCE;
  return S_OK;
}

ComPtr<IParamEditNotify> ParamAutomation::HostSink() {
  std::lock_guard guard(editNotifyLock);
  // The counted copy lets the caller use the sink after the mutex is released, even if
  // SetEditNotify replaces it meanwhile.
  return editNotify;
}

HRESULT ParamAutomation::SetCaptured(const DWORD* indices, DWORD count, bool held) {
  if (!indices && count > 0) return E_POINTER;
  for (DWORD k = 0; k < count; ++k) {
    // Indices past the slots are skipped; they do not fail the call.
    if (indices[k] < SlotCount()) slots[indices[k]].captured.store(held, std::memory_order_relaxed);
  }
  return S_OK;
}

HRESULT ParamAutomation::BeginEdit(const DWORD* indices, DWORD count) {
  if (const HRESULT hr = SetCaptured(indices, count, true); FAILED(hr)) return hr;
  const ComPtr<IParamEditNotify> sink = HostSink();
  // The host's sink gets the same indices, including any that were skipped here, and its result
  // becomes the call's.
  return sink ? sink->BeginEdit(indices, count) : S_OK;
}

HRESULT ParamAutomation::ValuesChanged(const DWORD* indices, DWORD count, const float* values) {
  if ((!indices || !values) && count > 0) return E_POINTER;
  for (DWORD k = 0; k < count; ++k) {
    // Each value goes through SetParam, so published values must be finite. The first failure
    // stops the loop, with earlier values already set and the host's sink not told.
    if (const HRESULT hr = SetParam(indices[k], values[k]); FAILED(hr)) return hr;
  }
  const ComPtr<IParamEditNotify> sink = HostSink();
  return sink ? sink->ValuesChanged(indices, count, values) : S_OK;
}

HRESULT ParamAutomation::EndEdit(const DWORD* indices, DWORD count) {
  if (const HRESULT hr = SetCaptured(indices, count, false); FAILED(hr)) return hr;
  const ComPtr<IParamEditNotify> sink = HostSink();
  return sink ? sink->EndEdit(indices, count) : S_OK;
}

HRESULT ParamAutomation::SetEditNotify(IParamEditNotify* sink) {
  // The new sink's reference is taken before locking, so the lock covers only the swap; a null
  // sink clears the host's sink.
  ComPtr<IParamEditNotify> previous(sink);
  {
    std::lock_guard guard(editNotifyLock);
    std::swap(previous, editNotify);
  }
  return S_OK;  // the previous sink is released here, outside the lock
}

HRESULT ParamAutomation::BuildChangePoints(std::int64_t first, std::int64_t end,
                                           std::vector<std::int64_t>& points) {
  points.clear();
  // The counts are summed first. With no segments in any published slot, the list stays empty, as
  // it does when end <= first.
  std::uint64_t segmentTotal = 0;
  for (DWORD i = 0; i < published; ++i) {
    segmentTotal += slots[i].segmentCount.load(std::memory_order_relaxed);
  }
  if (segmentTotal == 0 || end <= first) return S_OK;

  const std::int32_t rate = SampleRate();
  // At least one frame, so that a very low rate still gives a grid that advances.
  const std::int64_t step = std::max<std::int64_t>(1, static_cast<std::int64_t>(rate * gridStep));
  try {
    // The reservation counts the grid points, two per segment, and one more.
    points.reserve(static_cast<std::size_t>((end - first) / step + 2 * segmentTotal + 1));
    // Grid points are the multiples of the step at or after `first`: with first 1000 and step 882,
    // 882 is raised to 1764, then 2646 and so on, while below `end`.
    std::int64_t grid = first / step * step;
    if (grid < first) grid += step;
    for (; grid < end; grid += step) points.push_back(grid);
    // Lists may have grown since they were counted; then push_back grows the reservation.
    for (DWORD i = 0; i < published; ++i) {
      if (slots[i].segmentCount.load(std::memory_order_relaxed) != 0) {
        slots[i].AppendChangePoints(first, end, rate, points);
      }
    }
  } catch (const std::bad_alloc&) {
    points.clear();
    return E_OUTOFMEMORY;
  }
  // Sorting merges the grid with the slots' boundaries; duplicates are kept.
  std::sort(points.begin(), points.end());
  return S_OK;
}

void ParamAutomation::UpdateParams(std::int64_t position) {
  const std::int32_t rate = SampleRate();
  const std::int64_t t = TimeOfFrame(position, rate);
  // Slots are evaluated from what the stream knows of their envelopes where it can, in
  // groups of 64. One fence then orders all those lock-free evaluations before the checks
  // that no envelope changed meanwhile; a slot whose envelope did is evaluated again under
  // its lock, as if the change had come first.
  for (DWORD first = 0; first < published; first += 64) {
    const DWORD last = std::min<DWORD>(published, first + 64);
    // Bit k marks slot first + k as answered lock-free, so it needs the later check; groups of 64
    // fit the 64-bit mask.
    std::uint64_t answeredKnown = 0;
    auto slot = slots.begin() + first;  // walked, not indexed: a deque's index costs a division
    for (DWORD i = first; i < last; ++i, ++slot) {
      // A slot without segments is left exactly as it is.
      if (slot->segmentCount.load(std::memory_order_relaxed) == 0) continue;
      if (slot->EvaluateKnown(position, t, rate)) {
        answeredKnown |= std::uint64_t{1} << (i - first);
      } else {
        slot->Evaluate(position, t, rate);
      }
    }
    // A group with no lock-free answers needs neither the fence nor the check.
    if (answeredKnown == 0) continue;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    for (DWORD i = first; i < last; ++i) {
      if ((answeredKnown >> (i - first) & 1) && !slots[i].EvaluatedCurrent()) {
        slots[i].Evaluate(position, t, rate);
      }
    }
  }
}

void ParamAutomation::SetSampleRate(std::int32_t framesPerSecond) {
  if (framesPerSecond > 0) sampleRate.store(framesPerSecond, std::memory_order_relaxed);
}
