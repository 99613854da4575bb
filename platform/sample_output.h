// The delivery side of an output pin, as a transform filter's processing pass uses it.
#pragma once

#include "platform/media_sample.h"

class SampleOutput {
 public:
  virtual bool IsConnected() const = 0;
  // A fresh buffer from the downstream allocator, without time stamps; one reference
  // for the caller.
  virtual HRESULT GetDeliveryBuffer(IMediaSample** sample) = 0;
  // Passes a buffer to the connected input downstream.
  virtual HRESULT Deliver(IMediaSample* sample) = 0;
  virtual HRESULT DeliverEndOfStream() = 0;
  // Whether the filter downstream reads the buffers' silence flag: it handed out the
  // buffers, so the flag is its own. Another sees only what the memory holds.
  virtual bool DownstreamReadsSilenceFlag() const { return true; }

 protected:
  ~SampleOutput() = default;
};
