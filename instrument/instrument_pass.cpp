// The processing pass of the MIDI-driven effects: each host buffer cut at the parameter
// change points into windows; before each window its events are scheduled, after it the
// finished notes retired; every connected output gets its own buffer. And the end of the
// stream, which lets the effect render windows without input until it has no more.
#include <algorithm>

#include "instrument/instrument_base.h"

// Releases each buffer reference held in blocks_ and resets the block and its silence interface,
// so the first `count` slots no longer hold any buffer.
void InstrumentBase::ReleaseOutputBuffers(std::int32_t count) {
  for (std::int32_t k = 0; k < count; ++k) {
    AudioBlock& block = blocks_[static_cast<std::size_t>(k)];
    if (block.buffer) block.buffer->Release();
    block = AudioBlock{};
    outputSilence_[static_cast<std::size_t>(k)].Reset();
  }
}

// Slots are dense over connected outputs only: with outputs A (connected), B (not) and C
// (connected), slot 0 is A, slot 1 is C, count is 2, and delivering_ maps each slot back to its
// pin. On failure, the buffers opened so far are released.
HRESULT InstrumentBase::OpenOutputBuffers(std::int32_t* count) {
  std::int32_t opened = 0;
  for (const Output& output : outputs_) {
    if (!output.pin->IsConnected()) continue;
    const auto k = static_cast<std::size_t>(opened);
    IMediaSample* buffer = nullptr;
    const HRESULT hr = output.pin->GetDeliveryBuffer(&buffer);
    if (FAILED(hr) || !buffer) {
      ReleaseOutputBuffers(opened);
      return FAILED(hr) ? hr : E_UNEXPECTED;
    }
    // The silence interface is optional; without it the block's silence pointer is null and no
    // silent mark is set.
    buffer->QueryInterface(IID_ISampleSilence, outputSilence_[k].PutVoid());
    // Every output starts as silence not yet written.
    if (outputSilence_[k]) outputSilence_[k]->SetSilent(1);
    const std::int32_t outAlign = OutputFormat().nBlockAlign;
    // Capacity in frames is the buffer size over the output block alignment: 4096 bytes at
    // alignment 8 give 512 frames. An alignment of 0 gives 0 frames, so ProcessBuffer rejects any
    // nonempty input.
    blocks_[k] = AudioBlock{outAlign ? buffer->GetSize() / outAlign : 0, 0, buffer, true, outputSilence_[k].Get()};
    delivering_[k] = output.pin.get();
    ++opened;
  }
  *count = opened;
  return S_OK;
}

// Events are scheduled before Process so the effect sees this window's notes in active_. The byte
// offsets and the MIDI position are then advanced, so the next window writes after this one and
// retirement judges notes at the window's end. A scheduling failure returns before Process and
// leaves `status` unchanged.
HRESULT InstrumentBase::RunWindow(std::int64_t position, AudioBlock* in, std::int32_t count, std::int32_t frames,
                                  HRESULT* status) {
  const std::int32_t inAlign = InputFormat().nBlockAlign;
  const std::int32_t outAlign = OutputFormat().nBlockAlign;
  for (std::int32_t k = 0; k < count; ++k) blocks_[static_cast<std::size_t>(k)].frames = frames;
  if (in) in->frames = frames;
  if (const HRESULT hr = ScheduleWindow(frames); FAILED(hr)) return hr;
  *status = Process(position, in, blocks_.data(), count, midiPosition_, active_);
  for (std::int32_t k = 0; k < count; ++k) {
    AudioBlock& block = blocks_[static_cast<std::size_t>(k)];
    // Written stretches are recorded only while Process has succeeded.
    if (SUCCEEDED(*status)) silences_[static_cast<std::size_t>(k)].Record(block, outAlign);
    block.byteOffset += frames * outAlign;
  }
  if (in) in->byteOffset += frames * inAlign;
  midiPosition_ += frames;
  return RetireEvents(false);
}

// Even with no connected output, the buffer is still processed, so the stream and MIDI clocks and
// the event stores keep advancing.
HRESULT InstrumentBase::Receive(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  const std::lock_guard streaming(StreamingLock());
  // The delivery buffers first, outside the filter lock: a downstream allocator may make us
  // wait until a paused renderer lets one of its buffers go.
  std::int32_t count = 0;
  if (const HRESULT hr = OpenOutputBuffers(&count); FAILED(hr)) return hr;
  HRESULT retired = S_OK;
  {
    FilterLockGuard guard(Lock());
    if (const HRESULT hr = ProcessBuffer(sample, count); FAILED(hr)) {
      ReleaseOutputBuffers(count);  // nothing delivered
      return hr;
    }
    // Its result becomes Receive's answer, which is returned only after delivery.
    retired = RetireEvents(false);
  }
  // Delivery runs outside the filter lock, for the same reason as opening the buffers: downstream
  // may block.
  PassOnAll(count);
  return retired;
}

HRESULT InstrumentBase::ProcessBuffer(IMediaSample* sample, std::int32_t count) {
  VT_FILTER_LOCK_HELD(Lock());
  const std::int32_t inAlign = InputFormat().nBlockAlign;
  if (inAlign == 0) return VFW_E_NOT_CONNECTED;  // no format yet

  const bool resynced = ResyncPosition(sample);
  // A trailing partial frame is dropped: 1003 bytes at alignment 8 give 125 frames.
  const std::int32_t length = std::clamp(sample->GetActualDataLength(), 0, sample->GetSize());
  const std::int32_t frames = length / inAlign;
  ComPtr<ISampleSilence> silence;
  sample->QueryInterface(IID_ISampleSilence, silence.PutVoid());
  const bool inputSilent = silence && silence->IsSilent() != 0;
  AudioBlock in{frames, 0, sample, inputSilent, silence.Get()};

  // Without change points, the loop below runs nothing and the tail window covers the whole
  // buffer.
  if (FAILED(Automation().BuildChangePoints(Position(), Position() + frames, changePoints_))) changePoints_.clear();

  REFERENCE_TIME start = 0;
  REFERENCE_TIME end = 0;
  // Outputs are stamped with the input's start only after a resync and only when the input carries
  // a time.
  const bool timed = resynced && SUCCEEDED(sample->GetTime(&start, &end));
  for (std::int32_t k = 0; k < count; ++k) {
    AudioBlock& block = blocks_[static_cast<std::size_t>(k)];
    // This runs before any window, so a too-small output aborts the buffer before the effect sees
    // it.
    if (block.frames < frames) return E_FAIL;  // an output that cannot hold the input: nothing delivered
    IMediaSample* buffer = block.buffer;
    buffer->SetSyncPoint(sample->IsSyncPoint() == S_OK);
    buffer->SetDiscontinuity(sample->IsDiscontinuity() == S_OK);
    buffer->SetPreroll(sample->IsPreroll() == S_OK);
    buffer->SetTime(timed ? &start : nullptr, nullptr);
    buffer->SetActualDataLength(sample->GetActualDataLength());
    block.frames = frames;
    silences_[static_cast<std::size_t>(k)].Begin();
  }

  // Windows between change points; a Process failure is only remembered (it decides the
  // delivery), while a scheduling failure abandons the buffer.
  HRESULT status = S_OK;
  std::int32_t done = 0;
  std::int64_t w = Position();
  // Parameters are set at each window's start. With Position 1000, 256 frames and points {1000,
  // 1100, 1400}: the first point gives no window; the next runs 100 frames from 1000; the last
  // runs min(300, 156) = 156 frames from 1100. done then reaches 256, so no tail runs.
  for (const std::int64_t point : changePoints_) {
    Automation().UpdateParams(w);
    if (point != w) {
      const auto u = static_cast<std::int32_t>(std::min<std::int64_t>(point - w, frames - done));
      if (u > 0) {
        // Each window starts from the input's own silence flag, whatever the previous Process left
        // in it.
        in.zeroPending = inputSilent;
        if (const HRESULT hr = RunWindow(w, &in, count, u, &status); FAILED(hr)) return hr;
        done += u;
      }
    }
    w = point;
  }
  // After a Process failure the remaining frames get no window.
  if (SUCCEEDED(status) && done < frames) {
    Automation().UpdateParams(w);
    in.zeroPending = inputSilent;
    if (const HRESULT hr = RunWindow(w, &in, count, frames - done, &status); FAILED(hr)) return hr;
  }

  // Each block is reset to describe the whole buffer, from offset 0, so its silence summary and
  // delivery cover every frame; `status` decides what is delivered.
  for (std::int32_t k = 0; k < count; ++k) {
    AudioBlock& block = blocks_[static_cast<std::size_t>(k)];
    block.frames = frames;
    block.byteOffset = 0;
    silences_[static_cast<std::size_t>(k)].Finish(block);
    passes_[static_cast<std::size_t>(k)] = ReadyToPassOn(delivering_[static_cast<std::size_t>(k)], block, status, true);
  }
  // Buffers are released only after passes_ has recorded each output.
  ReleaseOutputBuffers(count);
  AdvancePosition(frames);
  return S_OK;
}

// Every output is attempted even after a failure.
HRESULT InstrumentBase::PassOnAll(std::int32_t count) {
  HRESULT first = S_OK;
  for (std::int32_t k = 0; k < count; ++k) {
    const HRESULT hr = PassOn(passes_[static_cast<std::size_t>(k)]);
    if (FAILED(hr) && SUCCEEDED(first)) first = hr;
  }
  return first;
}

// Without any connected output, no end of stream is delivered. Each tail window is the first
// output's capacity, and an output larger than that aborts.
HRESULT InstrumentBase::EndOfStream() {
  const std::lock_guard streaming(StreamingLock());
  std::int32_t count = 0;
  if (const HRESULT hr = OpenOutputBuffers(&count); FAILED(hr)) return hr;
  if (count == 0) return S_OK;
  std::int32_t frames = 0;
  {
    FilterLockGuard guard(Lock());
    const std::int32_t outAlign = OutputFormat().nBlockAlign;
    frames = blocks_[0].frames;
    for (std::int32_t k = 0; k < count; ++k) {
      IMediaSample* buffer = blocks_[static_cast<std::size_t>(k)].buffer;
      if (blocks_[static_cast<std::size_t>(k)].frames > frames || outAlign == 0) {
        ReleaseOutputBuffers(count);
        return E_FAIL;  // outputs of unequal size: nothing delivered
      }
      // Tail buffers carry no time stamp and no flags.
      buffer->SetTime(nullptr, nullptr);
      buffer->SetSyncPoint(0);
      buffer->SetDiscontinuity(0);
      buffer->SetPreroll(0);
    }
  }

  HRESULT failure = S_OK;
  // Windows run with no input until Process answers something other than S_OK. S_FALSE ends
  // quietly; a failure ends with that failure.
  for (;;) {
    {
      FilterLockGuard guard(Lock());
      const std::int32_t outAlign = OutputFormat().nBlockAlign;
      for (std::int32_t k = 0; k < count; ++k) {
        AudioBlock& block = blocks_[static_cast<std::size_t>(k)];
        block.frames = frames;
        block.byteOffset = 0;
        // Each tail window starts as unwritten silence.
        block.zeroPending = true;
        if (block.silence) block.silence->SetSilent(1);
        silences_[static_cast<std::size_t>(k)].Begin();
      }
      if (const HRESULT hr = ScheduleWindow(frames); FAILED(hr)) {
        failure = hr;
        break;
      }
      const HRESULT status = Process(Position(), nullptr, blocks_.data(), count, midiPosition_, active_);
      if (status != S_OK) {
        if (FAILED(status)) failure = status;
        break;
      }
      for (std::int32_t k = 0; k < count; ++k) {
        AudioBlock& block = blocks_[static_cast<std::size_t>(k)];
        silences_[static_cast<std::size_t>(k)].Record(block, outAlign);
        silences_[static_cast<std::size_t>(k)].Finish(block);
        passes_[static_cast<std::size_t>(k)] = ReadyToPassOn(delivering_[static_cast<std::size_t>(k)], block, S_OK, false);
      }
      // The stream and MIDI clocks advance together by one window.
      AdvancePosition(frames);
      midiPosition_ += frames;
      failure = RetireEvents(false);
    }
    if (const HRESULT hr = PassOnAll(count); FAILED(hr) && SUCCEEDED(failure)) failure = hr;
    if (FAILED(failure)) break;
  }
  // One end of stream per output, however the tail ended.
  for (std::int32_t k = 0; k < count; ++k) delivering_[static_cast<std::size_t>(k)]->DeliverEndOfStream();
  ReleaseOutputBuffers(count);
  return failure;
}
