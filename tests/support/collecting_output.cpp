/*
 * Stands in for the downstream side. It hands out fresh buffers of the configured size, refusing
 * when not connected. Deliver counts every call. When keeping samples, Deliver also copies the
 * delivered floats unless the sample reports itself silent, and it returns deliverResult either
 * way. MakeInputSample builds the matching upstream buffers.
 */
#include "tests/support/collecting_output.h"

#include <cstring>

HRESULT CollectingOutput::GetDeliveryBuffer(IMediaSample** sample) {
  if (!connected) return VFW_E_NOT_CONNECTED;
  MemoryMediaSample* made = MemoryMediaSample::Create(bufferBytes_, offersSilenceFlag_);
  if (!made) return E_OUTOFMEMORY;
  *sample = made;
  return S_OK;
}

HRESULT CollectingOutput::Deliver(IMediaSample* sample) {
  ++deliveryCount;
  if (!keepSamples) return deliverResult;
  Delivery delivery{sample, {}, false, sample->GetActualDataLength()};
  ComPtr<ISampleSilence> silence;
  sample->QueryInterface(IID_ISampleSilence, silence.PutVoid());
  // A sample without the silence interface leaves silence empty and counts as not silent.
  delivery.flaggedSilent = silence && silence->IsSilent();
  if (!delivery.flaggedSilent) {
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    // The byte length is cut down to whole floats before copying.
    delivery.samples.resize(static_cast<std::size_t>(delivery.length) / sizeof(float));
    std::memcpy(delivery.samples.data(), data, delivery.samples.size() * sizeof(float));
  }
  deliveries.push_back(std::move(delivery));
  return deliverResult;
}

HRESULT CollectingOutput::DeliverEndOfStream() {
  ++endOfStreamCount;
  return S_OK;
}

ComPtr<MemoryMediaSample> MakeInputSample(const std::vector<float>& samples,
                                          bool offersSilenceFlag, bool silent) {
  const auto bytes = static_cast<std::int32_t>(samples.size() * sizeof(float));
  auto sample = ComPtr<MemoryMediaSample>::Adopt(MemoryMediaSample::Create(bytes, offersSilenceFlag));
  std::memcpy(sample->Samples(), samples.data(), static_cast<std::size_t>(bytes));
  sample->SetActualDataLength(bytes);
  if (silent) sample->SetSilent(1);
  return sample;
}
