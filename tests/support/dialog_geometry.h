// The geometry of a dialog template, for the tests that hold every page's layout: which
// controls leave the dialog, and which pairs overlap other than a control inside its group.
#pragma once

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "forms/dialog_template.h"

namespace dialog_geometry {

// A drop-down list's template height includes its open list, which opens over the dialog;
// closed, it is the toolkit's 20-pixel box, 12.3 units down.
inline constexpr int kClosedListUnits = 13;

// A control as it sits in the dialog (a drop-down list closed).
inline forms::ControlTemplate Placed(const forms::ControlTemplate& c) {
  forms::ControlTemplate placed = c;
  if (c.kind == forms::ControlKind::kDropDownList) placed.height = std::min(c.height, kClosedListUnits);
  return placed;
}

inline bool InsideOf(const forms::ControlTemplate& inner, const forms::ControlTemplate& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

inline bool Overlap(const forms::ControlTemplate& a, const forms::ControlTemplate& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The identifiers of controls that do not lie wholly inside the dialog (or have no size).
inline std::vector<int> ControlsOutside(const forms::DialogTemplate& dialog) {
  std::vector<int> outside;
  for (const forms::ControlTemplate& entry : dialog.controls) {
    const forms::ControlTemplate c = Placed(entry);
    if (!(c.x >= 0 && c.y >= 0 && c.width > 0 && c.height > 0 && c.x + c.width <= dialog.width &&
          c.y + c.height <= dialog.height)) {
      outside.push_back(c.id);
    }
  }
  return outside;
}

// Overlapping pairs (smaller identifier first), a control inside a group it overlaps aside.
inline std::set<std::pair<int, int>> OverlapsOutsideGroups(const forms::DialogTemplate& dialog) {
  std::set<std::pair<int, int>> overlapping;
  const auto controls = dialog.controls;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      const forms::ControlTemplate c = Placed(controls[i]);
      const forms::ControlTemplate d = Placed(controls[j]);
      if (!Overlap(c, d)) continue;
      const bool inGroup = (c.kind == forms::ControlKind::kGroup && InsideOf(d, c)) ||
                           (d.kind == forms::ControlKind::kGroup && InsideOf(c, d));
      if (!inGroup) overlapping.insert({std::min(c.id, d.id), std::max(c.id, d.id)});
    }
  }
  return overlapping;
}

}  // namespace dialog_geometry
