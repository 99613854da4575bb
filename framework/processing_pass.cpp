// The processing pass: each host buffer cut at the parameter change points into stretches,
// each stretch processed in place with parameters exact at its first frame, the buffer
// delivered downstream; and the end of the stream.
#include <algorithm>

#include "framework/effect_filter.h"

namespace {
// start × rate ÷ 10^7 truncated toward zero, as if the product were exact; an absurd time
// stamp saturates. 32-bit x86 has no 128-bit integers, so the start is
// split into whole and part units of 10^7: both parts carry the start's sign, so the
// truncated quotient is the whole part's product plus the part's quotient.
std::int64_t FrameOfTimeStamp(REFERENCE_TIME start, std::uint32_t rate) {
  constexpr std::int64_t kUnits = 10'000'000;
  const std::int64_t part = start % kUnits * rate / kUnits;  // |start % kUnits × rate| < 2^56
  std::int64_t frame = 0;
  if (__builtin_mul_overflow(start / kUnits, static_cast<std::int64_t>(rate), &frame) ||
      __builtin_add_overflow(frame, part, &frame)) {
    return start < 0 ? INT64_MIN : INT64_MAX;
  }
  return frame;
}
}  // namespace

HRESULT EffectFilter::Receive(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  const std::lock_guard streaming(streamingLock_);
  PendingPass pass;
  {
    FilterLockGuard guard(Lock());
    if (const HRESULT hr = ProcessBuffer(sample, &pass); FAILED(hr)) return hr;
  }
  PassOn(pass);
  return S_OK;
}

HRESULT EffectFilter::ProcessBuffer(IMediaSample* sample, PendingPass* pass) {
  VT_FILTER_LOCK_HELD(Lock());
  const std::int32_t inAlign = inputFormat_.nBlockAlign;
  const std::int32_t outAlign = outputFormat_.nBlockAlign;
  if (inAlign == 0 || outAlign == 0) return VFW_E_NOT_CONNECTED;  // no format yet

  ResyncPosition(sample);
  // Whole frames only; a length the buffer cannot hold is cut to its capacity.
  const std::int32_t length = std::clamp(sample->GetActualDataLength(), 0, sample->GetSize());
  const std::int32_t frames = std::min(length / inAlign, sample->GetSize() / outAlign);

  ComPtr<ISampleSilence> silence;
  sample->QueryInterface(IID_ISampleSilence, silence.PutVoid());
  const bool inputSilent = silence && silence->IsSilent() != 0;
  AudioBlock block{frames, 0, sample, inputSilent, silence.Get()};
  if (silence) silence->SetSilent(inputSilent ? 1 : 0);

  automation_->BuildChangePoints(position_, position_ + frames, changePoints_);
  sample->AddRef();  // the block's reference, dropped when the buffer has been passed on

  // One stretch: its input is the host's (pending zeros when the host said so).
  silence_.Begin();
  std::int32_t done = 0;
  auto run = [&](std::int64_t at, std::int32_t count) {
    block.frames = count;
    block.zeroPending = inputSilent;
    const HRESULT hr = Process(at, &block, &block);
    if (SUCCEEDED(hr)) {
      silence_.Record(block, outAlign);
      block.byteOffset += count * inAlign;
      done += count;
    }
    return hr;
  };

  HRESULT status = S_OK;
  std::int64_t w = position_;
  for (const std::int64_t point : changePoints_) {
    automation_->UpdateParams(w);
    if (point == w) continue;
    const auto count = static_cast<std::int32_t>(std::min<std::int64_t>(point - w, frames - done));
    if (count == 0) continue;
    status = run(w, count);
    if (FAILED(status)) break;
    w = point;
  }
  if (SUCCEEDED(status) && done < frames) {
    automation_->UpdateParams(w);
    status = run(w, frames - done);
  }

  block.frames = frames;
  block.byteOffset = 0;
  silence_.Finish(block);
  *pass = ReadyToPassOn(output_, block, status, true);
  position_ += frames;
  return S_OK;
}

bool EffectFilter::ResyncPosition(IMediaSample* sample) {
  VT_FILTER_LOCK_HELD(Lock());
  if (sample->IsDiscontinuity() != S_OK) return false;
  REFERENCE_TIME start = 0;
  REFERENCE_TIME end = 0;
  if (FAILED(sample->GetTime(&start, &end))) return false;
  position_ = FrameOfTimeStamp(start, inputFormat_.nSamplesPerSec);
  return true;
}

EffectFilter::PendingPass EffectFilter::ReadyToPassOn(SampleOutput* output, AudioBlock& block, HRESULT status,
                                                     bool release) {
  VT_FILTER_LOCK_HELD(Lock());
  PendingPass pass;
  pass.output = output;
  if (!block.buffer) {
    pass.refused = E_POINTER;
    return pass;
  }
  if (!output || !output->IsConnected()) {
    pass.refused = E_UNEXPECTED;
  } else if (status == S_OK) {
    if (block.zeroPending) {
      // A buffer with a silence flag tells the host by the flag, when the filter downstream
      // reads it (an in-place buffer from upstream may carry one it does not); any other
      // buffer gets zeros.
      if (!block.silence || !output->DownstreamReadsSilenceFlag()) ZeroStretch(block, outputFormat_.nBlockAlign);
      block.zeroPending = false;
    }
    block.buffer->SetActualDataLength(outputFormat_.nBlockAlign * block.frames);
    pass.buffer = ComPtr<IMediaSample>(block.buffer);
  } else if (status == S_FALSE) {
    pass.endOfStream = true;
  }
  // Even when nothing is to be delivered, the pass's reference must not leak.
  if (release) {
    block.buffer->Release();
    block.buffer = nullptr;
    block.silence = nullptr;
  }
  return pass;
}

HRESULT EffectFilter::PassOn(PendingPass& pass) {
  if (FAILED(pass.refused)) return pass.refused;
  HRESULT result = S_OK;
  if (pass.buffer) {
    result = pass.output->Deliver(pass.buffer.Get());
    pass.buffer.Reset();
  } else if (pass.endOfStream) {
    result = pass.output->DeliverEndOfStream();
  }
  return result;
}

HRESULT EffectFilter::EndOfStream() {
  const std::lock_guard streaming(streamingLock_);
  if (!output_) return VFW_E_NOT_CONNECTED;
  // The buffer is asked for before the filter lock is taken: a downstream allocator may
  // make us wait until a paused renderer lets one of its buffers go.
  ComPtr<IMediaSample> buffer;
  HRESULT hr = output_->GetDeliveryBuffer(buffer.Put());
  if (FAILED(hr)) return hr;
  ComPtr<ISampleSilence> silence;
  AudioBlock block{};
  {
    FilterLockGuard guard(Lock());
    const std::int32_t outAlign = outputFormat_.nBlockAlign;
    if (!buffer || outAlign == 0) return E_UNEXPECTED;
    buffer->SetTime(nullptr, nullptr);
    buffer->SetSyncPoint(0);
    buffer->SetDiscontinuity(0);
    buffer->SetPreroll(0);
    silence = buffer.As<ISampleSilence>(IID_ISampleSilence);
    block = AudioBlock{buffer->GetSize() / outAlign, 0, buffer.Get(), true, silence.Get()};
  }

  HRESULT failure = S_OK;
  for (;;) {
    PendingPass pass;
    {
      FilterLockGuard guard(Lock());
      const std::int32_t outAlign = outputFormat_.nBlockAlign;
      // Each round starts from silence, as a fresh buffer would.
      block.frames = outAlign ? buffer->GetSize() / outAlign : 0;
      block.byteOffset = 0;
      block.zeroPending = true;
      if (silence) silence->SetSilent(1);
      const HRESULT status = Process(position_, nullptr, &block);
      if (status != S_OK) {
        if (FAILED(status)) failure = status;
        break;
      }
      silence_.Begin();
      silence_.Record(block, outAlign);
      silence_.Finish(block);
      pass = ReadyToPassOn(output_, block, status, false);
      position_ += block.frames;
    }
    if (const HRESULT delivered = PassOn(pass); FAILED(delivered)) {
      failure = delivered;
      break;
    }
  }
  const HRESULT ended = output_->DeliverEndOfStream();
  return FAILED(failure) ? failure : ended;
}
