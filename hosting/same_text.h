// Names as users type them: plug-in names, parameter labels and value texts compare without
// regard to ASCII case.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>

inline bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}
