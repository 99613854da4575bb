// The factory presets: a few per plug-in, each only the settings it changes from the
// defaults, as `vantrel render --set` takes them. The generator applies them to a fresh
// plug-in and writes every value and the whole settings stream the plug-in then holds, so
// nothing the plug-in derives (the tape delay's synced delays) is typed here.
#pragma once

#include <initializer_list>

struct FactoryPreset {
  const char* library;
  const char* slug;   // the preset's URI ends in it
  const char* label;  // the name hosts list
  std::initializer_list<const char*> settings;
};

inline const FactoryPreset kFactoryPresets[] = {
    {"VtEcho", "slapback", "Slapback",
     {"TempoSync=Off", "Link=0", "DelayL=1100", "DelayR=1300", "FeedbkL=8", "FeedbkR=8", "MixL=35", "MixR=35"}},
    {"VtEcho", "off-beat", "Off-beat echoes", {"TempoSync=Off", "Link=0", "DelayL=3700", "DelayR=5300", "FeedbkL=45", "FeedbkR=45"}},
    {"VtEcho", "worn-tape", "Worn tape", {"Saturation=400", "Wear=64", "Cutoff=6000", "FeedbkL=40", "FeedbkR=40"}},
    {"VtSweep", "warm", "Warm lowpass", {"CutoffLevel=12000"}},
    {"VtSweep", "resonant", "Resonant peak", {"CutoffLevel=14000", "Resonance=80", "VolumeOut=50"}},
    {"VtDrive", "warmth", "Gentle warmth", {"Drive=200"}},
    {"VtDrive", "saturated", "Hard saturation", {"Drive=1600", "VolumeOut=50"}},
    {"VtBandDrive", "low-grit", "Low-end grit", {"Drive1=800", "Drive2=400"}},
    {"VtBandDrive", "bright-edge", "Bright edge", {"Drive4=800", "Drive5=1200", "Shift=150"}},
    {"VtCrackle", "light", "Light stylus", {"Drive=50"}},
    {"VtCrackle", "heavy", "Heavy stylus", {"Drive=1200", "VolOut=90"}},
    {"VtCrusher", "telephone", "Telephone", {"Rate=4000"}},
    {"VtCrusher", "half-crushed", "Half crushed", {"Rate=2000", "Mix=50"}},
    {"VtChopper", "closed-gate", "Closed between notes", {"DefaultGain=0"}},
    {"VtChopper", "soft-edges", "Soft edges", {"DefaultGain=0", "AttackTime=1000", "ReleaseTime=3000"}},
    {"VtRinger", "bell", "Bright bell", {"Harmonics=4", "Resonance=800"}},
    {"VtRinger", "wet", "Resonance only", {"DryOut=0", "WetOut=1000"}},
};
