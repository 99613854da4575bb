// A downstream stand-in: hands out fresh buffers and keeps what is delivered to it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/memory_media_sample.h"
#include "platform/sample_output.h"

class CollectingOutput final : public SampleOutput {
 public:
  struct Delivery {
    IMediaSample* sample;  // identity only, not counted
    std::vector<float> samples;  // the delivered length, copied (empty when flagged silent)
    bool flaggedSilent;
    std::int32_t length;
  };

  explicit CollectingOutput(std::int32_t bufferBytes = 4096, bool offersSilenceFlag = true)
      : bufferBytes_(bufferBytes), offersSilenceFlag_(offersSilenceFlag) {}

  bool IsConnected() const override { return connected; }
  HRESULT GetDeliveryBuffer(IMediaSample** sample) override;
  HRESULT Deliver(IMediaSample* sample) override;
  HRESULT DeliverEndOfStream() override;

  bool connected = true;
  bool keepSamples = true;  // off for benchmarks: deliveries are only counted
  HRESULT deliverResult = S_OK;
  std::vector<Delivery> deliveries;
  std::int64_t deliveryCount = 0;
  int endOfStreamCount = 0;

 private:
  std::int32_t bufferBytes_;
  bool offersSilenceFlag_;
};

// A host buffer holding `samples`, with or without a silence flag, optionally flagged
// silent (its memory then still holds `samples`, as a host's uncleared buffer would).
ComPtr<MemoryMediaSample> MakeInputSample(const std::vector<float>& samples,
                                          bool offersSilenceFlag = true, bool silent = false);
