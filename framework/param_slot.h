// One parameter's live state: its value (set, or computed from its envelope), the per-frame
// differences of a running ramp, and its envelope.
//
// The value fields are read and written from any thread without a lock: each is one
// aligned atomic store, relaxed. The envelope is guarded by the slot's own lock.
//
// The streaming thread keeps what it last learnt of the envelope (the segment in force
// and the frames free of boundaries) together with the envelope's version, so that in the
// steady state it evaluates and cuts buffers without the slot's lock. Every change of the
// envelope takes the lock and first advances the version; a fence on each side makes the
// stream either see the new version or finish before the change reads or resets
// `lastTime` (see UpdateParams). The results are exactly those of the locked path.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "framework/envelope_curve.h"
#include "framework/param_desc.h"
#include "framework/running_param.h"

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
  // any thread, takes the slot lock: a copy of the envelope.
  std::vector<EnvelopeSegment> CopySegments() const;

  // streaming thread, filter lock held: the envelope at the frame `position`, whose time is
  // `t` (100-ns units), under the slot lock.
  void Evaluate(std::int64_t position, std::int64_t t, std::int32_t sampleRate);
  // streaming thread, filter lock held: the same from what the stream already knows, without
  // the lock; false when it does not know enough (then call Evaluate). After a true answer
  // the caller issues a sequentially consistent fence and calls EvaluatedCurrent.
  bool EvaluateKnown(std::int64_t position, std::int64_t t, std::int32_t sampleRate);
  // streaming thread: no change of the envelope began since the last EvaluateKnown used it.
  bool EvaluatedCurrent() const { return version.load(std::memory_order_relaxed) == known.version; }

  // streaming thread, filter lock held: the frames in [first, end) at which a segment starts
  // or ends, appended to `points`; takes the slot lock only when the stream does not know
  // that the range is free of them.
  void AppendChangePoints(std::int64_t first, std::int64_t end, std::int32_t sampleRate,
                          std::vector<std::int64_t>& points);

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
  // The segment in force, as the stream last found it: valid while the version and rate are
  // unchanged, for times strictly inside (tAfter, tBefore) and frames before positionBefore.
  struct KnownSegment {
    std::uint32_t version = UINT32_MAX;
    std::int32_t sampleRate = 0;
    std::int64_t tAfter = 0;
    std::int64_t tBefore = 0;
    std::int64_t positionBefore = 0;
    bool hasSegment = false;  // false: before every segment
    SegmentShape shape{};
  };
  // Frames in [from, to) hold no segment boundary, as the stream last found.
  struct QuietFrames {
    std::uint32_t version = UINT32_MAX;
    std::int32_t sampleRate = 0;
    std::int64_t from = 0;
    std::int64_t to = 0;
  };

  void Park();
  // Slot lock held: every change of the envelope begins here.
  void BeginChange();
  void PublishCount();
  // The evaluation proper, from the segment found (or none).
  void Apply(const KnownSegment& found, std::int64_t position, std::int64_t t);

  mutable std::mutex lock;
  std::vector<EnvelopeSegment> segments;    // sorted by start; slot lock
  std::atomic<std::int64_t> lastTime{0};    // latest time evaluated, 100-ns units
  std::atomic<std::uint32_t> version{0};    // advanced by every change of `segments`
  KnownSegment known;                       // streaming thread only
  QuietFrames quiet;                        // streaming thread only
};
