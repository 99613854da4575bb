// One channel's step of the stylus: the position it reaches from its last two positions
// under the input sample, through the force the groove puts on its mass. The plug-in runs
// it per frame; the benchmarks time the bare recursion through it.
#pragma once

#include <cmath>

namespace vinyl {

// Beyond this force (in either direction) the stylus can no longer follow the groove.
inline constexpr double kForceLimit = 0.25;

// The farthest position the plug-in keeps: input within ±1e4 (+80 dBFS) takes the stylus at
// most about 15 times as far at any mass, so only a runaway beyond that meets this bound.
inline constexpr float kPositionLimit = 1e8f;

// The new position y, unrounded (the output is y × g, rounded once). A mass of 0 or below
// (host value 0 of `Drive`), or not a number, is taken as the limit of an ever lighter
// stylus: it needs no force, so it tracks the input exactly. `limited` is set when the
// force was clipped.
inline double StylusStep(float x, float y1, float y2, float m, bool& limited) {
  if (!(m > 0.0f)) return x;
  const double mass = m;
  double a = mass * (double{x} - y1 - y1 + y2);  // the force that puts the stylus onto x
  if (a > kForceLimit) {
    a = 0.5 * std::sqrt(a);
    limited = true;
  } else if (a < -kForceLimit) {
    a = -0.5 * std::sqrt(-a);
    limited = true;
  }
  return a / mass + 2.0 * y1 - y2;
}

}  // namespace vinyl
