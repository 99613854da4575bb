#include "framework/param_slot.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "framework/envelope_curve.h"

namespace {
constexpr auto kRelaxed = std::memory_order_relaxed;
}

ParamSlot::ParamSlot(const ParamDesc& record)
    : desc(record), value(toInternal(record, record.neutral)), slope(0.0), slope2(0.0) {
  Park();
}

float ParamSlot::CurrentValue() const {
  const bool held = overridden.load(kRelaxed) || captured.load(kRelaxed);
  return held ? overrideValue.load(kRelaxed) : value.load(kRelaxed);
}

ParamRamp ParamSlot::ReadRamp() const {
  if (!rampValid.load(kRelaxed)) return {CurrentValue(), 0.0, 0.0};
  return {CurrentValue(), slope.load(kRelaxed), slope2.load(kRelaxed)};
}

void ParamSlot::Set(float hostValue) {
  const float internal = toInternal(desc, hostValue);
  overridden.store(true, kRelaxed);
  overrideValue.store(internal, kRelaxed);
  value.store(internal, kRelaxed);
  slope.store(0.0, kRelaxed);
  slope2.store(0.0, kRelaxed);
}

// Without an envelope and without a set or dragged value, the value last reached holds.
void ParamSlot::Park() {
  if (segments.empty() && !overridden.load(kRelaxed) && !captured.load(kRelaxed)) {
    overrideValue.store(value.load(kRelaxed), kRelaxed);
    overridden.store(true, kRelaxed);
  }
}

void ParamSlot::PublishCount() {
  segmentCount.store(static_cast<std::uint32_t>(segments.size()), kRelaxed);
}

int ParamSlot::FindSegment(std::int64_t t) const {
  const int count = static_cast<int>(segments.size());
  if (count == 0) return -1;
  if (t >= segments[count - 1].start) return count - 1;
  int lo = 0;
  int hi = count;
  int mid = hi / 2;
  for (;;) {
    if (segments[mid].start == t) return mid;
    if (t < segments[mid].start) {
      hi = mid;
    } else {
      lo = mid;
    }
    mid = (lo + hi) / 2;
    if (mid == lo) {
      while (mid >= 0 && segments[mid].start > t) --mid;
      return mid;
    }
  }
}

void ParamSlot::BeginChange() {
  // The version moves before anything else changes, and the fence orders it before this
  // change reads or resets `lastTime`: a stream that wrote `lastTime` lock-free and then
  // finds the version unchanged after its own fence finished before this change.
  version.fetch_add(1);
  std::atomic_thread_fence(std::memory_order_seq_cst);
}

HRESULT ParamSlot::AddSegments(const EnvelopeSegment* added, std::uint32_t count,
                               double framesPer100ns) {
  std::lock_guard guard(lock);
  BeginChange();
  try {
    segments.reserve(segments.size() + count);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // The earliest new start, moved back onto the frame grid.
  std::int64_t earliest = INT64_MAX;
  for (std::uint32_t k = 0; k < count; ++k) {
    segments.push_back(added[k]);
    const std::int64_t frame = TruncateToInt64(static_cast<double>(added[k].start) * framesPer100ns);
    const std::int64_t snapped = TruncateToInt64(static_cast<double>(frame) / framesPer100ns + 0.5);
    earliest = std::min(earliest, snapped);
  }
  // New segments that begin before the latest evaluated time replace the ones found
  // before them (searched on the list as it stands: old ones sorted, new ones appended).
  const int found = FindSegment(earliest);
  if (found > 0 && earliest < lastTime.load(kRelaxed)) {
    segments.erase(segments.begin(), segments.begin() + found);
  }

  std::sort(segments.begin(), segments.end(),
            [](const EnvelopeSegment& a, const EnvelopeSegment& b) { return a.start < b.start; });
  const auto repeat = std::unique(segments.begin(), segments.end(),
                                  [](const EnvelopeSegment& a, const EnvelopeSegment& b) {
                                    return std::memcmp(&a, &b, sizeof a) == 0;
                                  });
  segments.erase(repeat, segments.end());
  PublishCount();
  return S_OK;
}

void ParamSlot::Flush(std::int64_t start, std::int64_t end) {
  std::lock_guard guard(lock);
  BeginChange();
  std::erase_if(segments, [&](const EnvelopeSegment& segment) {
    return !(segment.end <= start || segment.start >= end);
  });
  lastTime.store(0, kRelaxed);
  Park();
  PublishCount();
}

std::vector<EnvelopeSegment> ParamSlot::CopySegments() const {
  std::lock_guard guard(lock);
  return segments;
}

void ParamSlot::Evaluate(std::int64_t position, std::int64_t t, std::int32_t sampleRate) {
  std::lock_guard guard(lock);
  const int count = static_cast<int>(segments.size());
  if (count == 0) return;
  const int searched = FindSegment(t);
  int index = searched;
  // A segment has begun once the frame at which its start takes effect is reached, even
  // where that frame's time rounds to just before the start.
  while (index + 1 < count && ChangePointFrame(segments[index + 1].start, sampleRate) <= position) {
    ++index;
  }

  KnownSegment found;
  found.version = version.load(kRelaxed);
  found.sampleRate = sampleRate;
  found.hasSegment = index >= 0;
  if (found.hasSegment) found.shape = ShapeSegment(desc, segments[index], sampleRate);
  // The search gives this segment for every time strictly between its start and the next
  // start; a segment reached by the walk above is only ever used here.
  if (index == searched) {
    const bool hasNext = index + 1 < count;
    found.tAfter = found.hasSegment ? segments[index].start : INT64_MIN;
    found.tBefore = hasNext ? segments[index + 1].start : INT64_MAX;
    found.positionBefore = hasNext ? ChangePointFrame(segments[index + 1].start, sampleRate) : INT64_MAX;
  } else {
    found.tAfter = INT64_MAX;
    found.tBefore = INT64_MIN;
  }
  known = found;
  Apply(found, position, t);
  if (t > lastTime.load(kRelaxed)) lastTime.store(t, kRelaxed);
}

bool ParamSlot::EvaluateKnown(std::int64_t position, std::int64_t t, std::int32_t sampleRate) {
  if (known.version != version.load(kRelaxed) || known.sampleRate != sampleRate) return false;
  if (!(t > known.tAfter && t < known.tBefore && position < known.positionBefore)) return false;
  Apply(known, position, t);
  if (t > lastTime.load(kRelaxed)) lastTime.store(t, kRelaxed);
  return true;
}

void ParamSlot::Apply(const KnownSegment& found, std::int64_t position, std::int64_t t) {
  rampValid.store(true, kRelaxed);
  if (!found.hasSegment) {
    slope.store(0.0, kRelaxed);
    slope2.store(0.0, kRelaxed);
    return;
  }
  const SegmentShape& shape = found.shape;
  const std::int64_t at = std::max(t, shape.segment.start);  // a begun segment is never evaluated early
  if (at > shape.segment.end) {
    // After its end a segment holds its end value until the next one begins.
    value.store(shape.ve, kRelaxed);
    slope.store(0.0, kRelaxed);
    slope2.store(0.0, kRelaxed);
    return;
  }
  overridden.store(false, kRelaxed);  // a running envelope takes over from a set value
  const CurvePoint point = EvaluateSegment(shape, at, position);
  value.store(point.value, kRelaxed);
  if (point.hasRamp) {
    slope.store(point.slope, kRelaxed);
    slope2.store(point.slope2, kRelaxed);
  } else {
    rampValid.store(false, kRelaxed);
  }
}

void ParamSlot::AppendChangePoints(std::int64_t first, std::int64_t end, std::int32_t sampleRate,
                                   std::vector<std::int64_t>& points) {
  if (quiet.version == version.load(kRelaxed) && quiet.sampleRate == sampleRate &&
      first >= quiet.from && end <= quiet.to) {
    return;
  }
  std::lock_guard guard(lock);
  // Besides the points, find the frames around `end` free of boundaries, for the buffers
  // that follow.
  QuietFrames around{version.load(kRelaxed), sampleRate, INT64_MIN, INT64_MAX};
  for (const EnvelopeSegment& segment : segments) {
    for (const std::int64_t time : {segment.start, segment.end}) {
      const std::int64_t frame = ChangePointFrame(time, sampleRate);
      if (frame >= first && frame < end) points.push_back(frame);
      if (frame < end) {
        around.from = std::max(around.from, frame + 1);
      } else {
        around.to = std::min(around.to, frame);
      }
    }
  }
  quiet = around;
}
