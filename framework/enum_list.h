// A drop-down list filled with an enumeration's value names, in value order, from the
// parameter table's comma-separated enumeration text: a page lists exactly what the host
// is told, and the names are written once.
#pragma once

#include <string>

#include "forms/controls.h"
#include "platform/media_params.h"

namespace page {

// page thread: appends one entry per name of `texts` ("Off,Manual,Host"); the entry's
// index is the value. The names are ASCII; anything else shows as '?'.
inline void AddEnumTexts(forms::DropDownList& list, const WCHAR* texts) {
  if (!texts) return;
  std::string name;
  for (const WCHAR* at = texts;; ++at) {
    if (*at == u',' || *at == u'\0') {
      list.AddString(name);
      name.clear();
      if (*at == u'\0') return;
      continue;
    }
    name += *at < 0x80 ? static_cast<char>(*at) : '?';
  }
}

}  // namespace page
