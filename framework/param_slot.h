// One parameter's live state: its value (set, or computed from its envelope), the per-frame
// differences of a running ramp, and its envelope.
//
// The value fields are read and written from any thread without a lock: each is one
// aligned atomic store, relaxed. The envelope (`segments`, `lastTime`) is guarded by the
// slot's own lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "framework/param_desc.h"

// What an effect reads at the start of a call: the value at its first frame and, for a
// running ramp, the per-frame differences (both 0 when the ramp is not valid).
struct ParamRamp {
  float value;
  double slope;
  double slope2;
};

struct ParamSlot {
  explicit ParamSlot(const ParamDesc& record);

  // any thread, lock-free: the internal value in force.
  float CurrentValue() const;
  // any thread, lock-free: the in-force value with the ramp that runs from it.
  ParamRamp ReadRamp() const;
  // any thread, lock-free: a host value holds from now until an envelope takes over.
  void Set(float hostValue);

  // any thread, takes the slot lock. Appends, drops what the host replaces, sorts and
  // removes exact repeats. `framesPer100ns` is the sample rate × 1e-7.
  HRESULT AddSegments(const EnvelopeSegment* added, std::uint32_t count, double framesPer100ns);
  // any thread, takes the slot lock: removes the segments that overlap [start, end].
  void Flush(std::int64_t start, std::int64_t end);
  // streaming thread, takes the slot lock: the envelope at the frame `position`, whose
  // time is `t` (100-ns units).
  void Evaluate(std::int64_t position, std::int64_t t, std::int32_t sampleRate);
  // streaming thread, takes the slot lock: the frames in [first, end) at which a segment
  // starts or ends, appended to `points`.
  void AppendChangePoints(std::int64_t first, std::int64_t end, std::int32_t sampleRate,
                          std::vector<std::int64_t>& points);
  // any thread, takes the slot lock: a copy of the envelope.
  std::vector<EnvelopeSegment> CopySegments() const;

  // The segment that holds at `t`: the last one starting at or before `t`, found by the
  // host interface's binary search; -1 when none has started. Slot lock held.
  int FindSegment(std::int64_t t) const;

  const ParamDesc desc;

  std::atomic<float> value;          // internal value last computed or set
  std::atomic<double> slope;         // per-frame first difference
  std::atomic<double> slope2;        // per-frame second difference
  std::atomic<bool> rampValid{true};
  std::atomic<bool> overridden{false};
  std::atomic<bool> captured{false};  // being dragged on the page
  std::atomic<float> overrideValue{0.0f};
  // The number of segments, readable without the lock, so that the pass skips slots
  // without an envelope at the cost of one load.
  std::atomic<std::uint32_t> segmentCount{0};

 private:
  void Park();
  void PublishCount();

  mutable std::mutex lock;
  std::vector<EnvelopeSegment> segments;  // sorted by start
  std::int64_t lastTime = 0;              // latest time evaluated, 100-ns units
};
