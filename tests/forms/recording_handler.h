// A page stand-in for the toolkit's tests: records what its dialog tells it (commands,
// scrolls, timers, slider drags) as short lines, in order, so a test compares sequences.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "forms/canvas.h"
#include "forms/dialog.h"

namespace forms_test {

class RecordingHandler : public forms::DialogHandler, public forms::SliderDragListener {
 public:
  std::vector<std::string> events;
  std::function<void(forms::Dialog&)> onInit;
  std::function<void(forms::Dialog&, int timerId)> onTimer;
  std::function<void(forms::Dialog&)> onDestroy;
  std::function<void(const forms::Control&, forms::ControlColours&)> colour;

  void OnInitDialog(forms::Dialog& dialog) override {
    events.push_back("init");
    if (onInit) onInit(dialog);
  }
  void OnCommand(forms::Dialog&, int controlId, int code) override {
    events.push_back("command " + std::to_string(controlId) + " " + std::to_string(code));
  }
  void OnScroll(forms::Dialog&, int controlId, int code, int position, bool vertical) override {
    events.push_back("scroll " + std::to_string(controlId) + " " + std::to_string(code) + " " +
                     std::to_string(position) + (vertical ? " v" : " h"));
  }
  void OnTimer(forms::Dialog& dialog, int timerId) override {
    events.push_back("timer " + std::to_string(timerId));
    if (onTimer) onTimer(dialog, timerId);
  }
  void OnControlColour(forms::Dialog&, const forms::Control& control, forms::ControlColours& colours) override {
    if (colour) colour(control, colours);
  }
  void OnDestroy(forms::Dialog& dialog) override {
    events.push_back("destroy");
    if (onDestroy) onDestroy(dialog);
  }
  void OnDragStart(int controlId, unsigned, int, int) override {
    events.push_back("drag-start " + std::to_string(controlId));
  }
  void OnDragEnd(int controlId, unsigned, int, int) override {
    events.push_back("drag-end " + std::to_string(controlId));
  }

  // The events since the last call.
  std::vector<std::string> Take() {
    std::vector<std::string> taken;
    taken.swap(events);
    return taken;
  }
};

// The centre of a control, where a click lands.
inline double CentreX(const forms::Control& control) { return control.Rect().x + control.Rect().width / 2; }
inline double CentreY(const forms::Control& control) { return control.Rect().y + control.Rect().height / 2; }

inline void Click(forms::Dialog& dialog, double x, double y) {
  dialog.MouseDown(x, y);
  dialog.MouseUp(x, y);
}
inline void Click(forms::Dialog& dialog, const forms::Control& control) {
  Click(dialog, CentreX(control), CentreY(control));
}

// Clears every control's pending drawing, as a backend's paint does.
inline void PaintAll(forms::Dialog& dialog) {
  dialog.Paint(*forms::MeasuringCanvas(), 1.0);
}

}  // namespace forms_test
