/*
 * Implements the shared timing object by forwarding every conversion to the TempoMap and rounding
 * with Nearest, which saturates at the target integer range. ConvertTime goes through seconds:
 * frames are divided by the sample rate before TickAt, and SecondsAt is multiplied by it to give
 * frames. QueryInterface returns either interface on the one reference count, and Release deletes
 * the object when that count reaches zero.
 */
#include "hosting/host_timing.h"

#include <cmath>
#include <limits>
#include <new>

namespace {
// The nearest integer of `value`, kept within T's range (a non-number gives 0).
template <class T>
T Nearest(double value) {
  // NaN compares unequal to itself, so it returns 0 here, before any rounding or cast.
  if (!(value == value)) return 0;
  constexpr double lowest = static_cast<double>(std::numeric_limits<T>::min());
  constexpr double highest = static_cast<double>(std::numeric_limits<T>::max());
  const double rounded = std::nearbyint(value);
  // Comparing against the double bounds first keeps the cast in range. For int64 the max converts
  // to 2^63, so values at or past it saturate.
  if (rounded <= lowest) return std::numeric_limits<T>::min();
  if (rounded >= highest) return std::numeric_limits<T>::max();
  return static_cast<T>(rounded);
}
}  // namespace

HostTiming* HostTiming::Create(std::shared_ptr<const TempoMap> map, std::int32_t sampleRate) {
  return new (std::nothrow) HostTiming(std::move(map), sampleRate);
}

HostTiming::HostTiming(std::shared_ptr<const TempoMap> map, std::int32_t sampleRate)
    : map_(std::move(map)), sampleRate_(sampleRate) {}

HRESULT HostTiming::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (iid == IID_IUnknown || iid == IID_IHostTempoMap) {
    *object = static_cast<IHostTempoMap*>(this);
  } else if (iid == IID_IHostTimeConverter) {
    *object = static_cast<IHostTimeConverter*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG HostTiming::Release() {
  const ULONG left = refs_.Decrement();
  if (left == 0) delete this;
  return left;
}

std::int32_t HostTiming::TicksToMilliseconds(std::int32_t ticks) {
  return Nearest<std::int32_t>(map_->SecondsAt(ticks) * 1000.0);
}

std::int32_t HostTiming::MillisecondsToTicks(std::int32_t milliseconds) {
  return Nearest<std::int32_t>(map_->TickAt(milliseconds / 1000.0));
}

std::int32_t HostTiming::TempoAt(std::int32_t tick, std::int32_t* unused, std::int32_t* tempo) {
  if (unused) *unused = 0;
  if (tempo) *tempo = map_->TempoAt(tick);
  return 0;
}

HRESULT HostTiming::ConvertTime(HostTime* time, std::int32_t targetFormat) {
  if (!time) return E_POINTER;
  const bool known = (time->format == kFrames || time->format == kTicks) &&
                     (targetFormat == kFrames || targetFormat == kTicks);
  if (!known) return E_INVALIDARG;
  // The same format in and out leaves the value as it is.
  if (time->format != targetFormat) {
    const auto value = static_cast<double>(time->value);
    // With a 120 bpm ConstantTempoMap at 48000 Hz, 48000 frames are one second, two beats, 1920
    // ticks.
    time->value = targetFormat == kTicks ? Nearest<std::int64_t>(map_->TickAt(value / sampleRate_))
                                         : Nearest<std::int64_t>(map_->SecondsAt(value) * sampleRate_);
    time->format = targetFormat;
  }
  return S_OK;
}
