// A parameter's value as one call runs it: what an engine reads at the start of a call and
// advances frame by frame. Plain C++ with no other include, so that every engine can take
// its parameters without reaching the parameter automation that produces them.
#pragma once

// What an effect reads at the start of a call: the value at its first frame and, for a
// running ramp, the per-frame differences (both 0 when the ramp is not valid).
struct ParamRamp {
  float value;
  double slope;
  double slope2;
};

// A parameter as it runs through one call: the value stays a float, as the slot stores it,
// and is advanced frame by frame by differences kept in double.
struct RunningParam {
  explicit RunningParam(const ParamRamp& ramp) : value(ramp.value), slope(ramp.slope), slope2(ramp.slope2) {}

  // After each frame: the value by its slope (summed in double, stored as float), then the
  // slope by its second difference.
  void Advance() {
    value = static_cast<float>(value + slope);
    slope += slope2;
  }
  // Moves during the call at all (a held value is left as it is by Advance).
  bool Ramping() const { return slope != 0.0 || slope2 != 0.0; }
  // At 0 for the whole call.
  bool HeldAtZero() const { return value == 0.0f && !Ramping(); }

  float value;
  double slope;
  double slope2;
};
