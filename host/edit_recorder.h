// The host's edit sink while a page is open in `vantrel edit --record`: every value the
// page's edits sent, at the time since the window opened (or, while a file plays, at the
// position in the file that was playing), written as an automation file of jump segments
// that `render --automation` plays back.
//
// page thread: the plug-in passes its page's edits on from the page's own thread.
#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include "host/automation_file.h"
#include "hosting/plugin_params.h"
#include "platform/com_object.h"
#include "platform/host_interfaces.h"

class EditRecorder final : public ComObject<IParamEditNotify, IID_IParamEditNotify> {
 public:
  struct Edit {
    std::int64_t time;  // 100-ns units since Start
    DWORD index;
    float value;  // host value
  };

  EditRecorder() = default;

  // Time zero: the window opened. With `clock`, an edit's time is what it returns then
  // (100-ns units; any thread).
  void Start(std::function<std::int64_t()> clock = {}) {
    start_ = std::chrono::steady_clock::now();
    clock_ = std::move(clock);
  }

  HRESULT STDMETHODCALLTYPE BeginEdit(const DWORD* indices, DWORD count) override;
  HRESULT STDMETHODCALLTYPE ValuesChanged(const DWORD* indices, DWORD count, const float* values) override;
  HRESULT STDMETHODCALLTYPE EndEdit(const DWORD* indices, DWORD count) override;

  const std::vector<Edit>& Edits() const { return edits_; }
  int OpenEdits() const { return openEdits_; }

  // One envelope per edited parameter (in the order of their first edit), named by label
  // (an unpublished slot by its index): each value a jump segment that holds until the
  // parameter's next value in time, the last one a jump at its own time. Edits made on
  // several rounds of a playing file fall in by their position, a later round's after an
  // earlier one's at the same position.
  static std::vector<AutomationEnvelope> Envelopes(const std::vector<Edit>& edits, const PluginParams& params);

 private:
  ~EditRecorder() override = default;

  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::function<std::int64_t()> clock_;
  std::vector<Edit> edits_;
  int openEdits_ = 0;  // begun and not yet ended
};
