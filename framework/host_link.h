// The host's timing services as a plug-in holds them while the host is connected: the tempo
// map (required: holding it is what "connected" means), and optionally the time converter,
// the host's context object and its output notifier; and the conversions between host time
// and sample frames through them. Shared by every plug-in that follows the host's time.
#pragma once

#include <cstdint>

#include "platform/com_ptr.h"
#include "platform/host_interfaces.h"

class HostLink {
 public:
  // Filter lock held. Consumes the caller's reference to `host` in every case. E_POINTER
  // for no host, E_UNEXPECTED when already connected; a host without a tempo map leaves
  // the link unconnected with the host's refusal. The optional services are simply absent
  // when refused.
  HRESULT Connect(IUnknown* host);
  // Filter lock held: every host reference released.
  void Disconnect();
  bool Connected() const { return static_cast<bool>(tempoMap_); }

  // Filter lock held. Host time to frames and back at `sampleRate`: through the time
  // converter (format 3 host time, format 2 frames), else the tempo map's milliseconds
  // (truncated, 64-bit), else 0.
  std::int64_t ToSamples(std::int32_t hostTime, std::int64_t sampleRate) const;
  std::int32_t ToHostTime(std::int64_t samples, std::int64_t sampleRate) const;

  IHostTempoMap* TempoMap() const { return tempoMap_.Get(); }
  IHostOutputNotify* OutputNotify() const { return outputNotify_.Get(); }
  // The slot the host's context object fills; the host may also set it directly.
  ComPtr<IUnknown>& ContextSlot() { return context_; }

 private:
  ComPtr<IHostTempoMap> tempoMap_;
  ComPtr<IHostTimeConverter> converter_;
  ComPtr<IUnknown> context_;
  ComPtr<IHostOutputNotify> outputNotify_;
};
