// What the gapper plays beyond its parameters: a bank of 32 gain patterns, the note map
// that gives each MIDI key a pattern and its rates, the ratios the page offers for those
// rates, and the read-out through which the engine shows the page each key's step.
//
// The records keep the layout they are saved in: the saved settings hold their bytes as
// stored. The page edits them in place while the engine plays them, neither side
// locking: every 32-bit field is read and written whole through LoadField and StoreField,
// so the engine sees either the old or the new value of a field.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace gapper {

inline constexpr std::int32_t kSteps = 32;
inline constexpr std::int32_t kPatterns = 32;
inline constexpr std::int32_t kKeys = 128;

// Step flag bit 0: the gain jumps to the step's value when the step starts (else it glides).
inline constexpr std::int32_t kFixedStep = 1;

struct GatePattern {
  std::int32_t length;         // steps played, 1 .. 32
  float value[kSteps];         // linear gain of each step, 0 .. 1
  std::int32_t flags[kSteps];  // kFixedStep, or gliding
};
static_assert(sizeof(GatePattern) == 260);

using PatternBank = std::array<GatePattern, kPatterns>;
static_assert(sizeof(PatternBank) == 8320);

struct NoteMapEntry {
  std::int32_t pattern;  // index into the bank
  float speed;           // steps last 1 / speed times their nominal length
  float attackFactor;    // multiplies the glide time when the gain rises
  float releaseFactor;   // ... and when it falls
};
static_assert(sizeof(NoteMapEntry) == 16);

using NoteMap = std::array<NoteMapEntry, kKeys>;
static_assert(sizeof(NoteMap) == 2048);

// Engine to page; all zero when made.
struct StepReadout {
  std::int32_t currentStep[kKeys];  // the step the latest voice of each key rendered last
  std::int32_t lastLiveKey;         // the key of the latest live note
  std::uint8_t newLiveNote;         // set with lastLiveKey; the page clears it
};

// The ratios the page offers for speed and both factors, in the page's order.
struct RatioEntry {
  float value;
  const char* label;
};
using RatioTable = std::array<RatioEntry, 21>;
inline constexpr RatioTable kRatios{{{1.0f / 128, "x1/128"}, {1.0f / 64, "x1/64"}, {1.0f / 32, "x1/32"},
                                     {1.0f / 16, "x1/16"},   {1.0f / 8, "x1/8"},   {1.0f / 4, "x1/4"},
                                     {1.0f / 3, "x1/3"},     {1.0f / 2, "x1/2"},   {2.0f / 3, "x2/3"},
                                     {3.0f / 4, "x3/4"},     {1, "x1"},            {5.0f / 4, "x5/4"},
                                     {4.0f / 3, "x4/3"},     {3.0f / 2, "x3/2"},   {2, "x2"},
                                     {3, "x3"},              {4, "x4"},            {5, "x5"},
                                     {6, "x6"},              {7, "x7"},            {8, "x8"}}};

// The pattern a key plays when nothing else says: the keys run through the bank in turn.
constexpr std::int32_t DefaultPattern(std::int32_t key) { return key % kPatterns; }

// One field of a record shared with the page, read or written whole.
template <class T>
T LoadField(const T& field) {
  return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
}
template <class T>
void StoreField(T& field, T value) {
  std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}

}  // namespace gapper
