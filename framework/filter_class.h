// What identifies an effect to hosts: its class, its display name, its property page, and
// the host list it registers under.
#pragma once

#include "platform/guid.h"

struct FilterClass {
  CLSID filterClsid;
  const char* displayName;   // "Vantrel ..."
  CLSID pageClsid;
  const char* pageName;      // "... Properties"
  const char* hostListKey;   // "CakewalkPlugIns\\" or "MfxSoftSynths\\"
};

inline constexpr const char* kEffectHostList = "CakewalkPlugIns\\";
inline constexpr const char* kInstrumentHostList = "MfxSoftSynths\\";
