// The partials' loop, compiled once for each kind of processor: partial_bank.cpp for every
// x86-64 processor, partial_bank_avx512.cpp with AVX-512. One source, so one arithmetic in
// every copy; each copy keeps its own definitions (they live in an unnamed namespace), so
// none can stand in for another.
//
// A voice's partials of one channel sit in G vectors of N lanes: pairs of doubles, or, for
// more than four partials where the processor has them, registers of eight (measured: 256-bit
// registers gained nothing over pairs). Per pass of up to 32 frames the recursion runs through
// the frames keeping each frame's sums; then the sums go into the samples with N frames
// side by side in the lanes. Each sample's additions form a chain of roundings; taken
// across frames they overlap, and the recursion's own chain (four dependent steps per
// frame) is all that a voice waits for. Two voices over the same frames run their chains
// side by side.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "resonator/partial_bank.h"
#include "resonator/svf_step.h"

// The copies, one per file.
void RunPartialsPortable(const PartialRun& run, const PartialBank* banks, int bankCount);
void RunPartialsAvx512(const PartialRun& run, const PartialBank* banks, int bankCount);

namespace {

// N doubles in one register; rounding through float takes one instruction each way.
// AllFinite tells whether no lane of x − x (0 for a finite x) is a non-number. (Vectors go
// by reference: passed by value, wide ones would change the calling convention.)
template <int N>
struct Lanes;
template <>
struct Lanes<2> {
  using D = __m128d;
  static void Fill(D& v, double x) { v = _mm_set1_pd(x); }
  static void RoundToFloat(D& v) { v = _mm_cvtps_pd(_mm_cvtpd_ps(v)); }
  static bool AllFinite(const D& differences) {
    return _mm_movemask_pd(_mm_cmpunord_pd(differences, differences)) == 0;
  }
};
template <>
struct Lanes<8> {
  using D = __m512d;
  static void Fill(D& v, double x) { v = _mm512_set1_pd(x); }
  // (The zero-masking forms: the plain ones start from an undefined register.)
  static void RoundToFloat(D& v) { v = _mm512_maskz_cvtps_pd(0xFF, _mm512_maskz_cvtpd_ps(0xFF, v)); }
  static bool AllFinite(const D& differences) {
    return _mm512_cmp_pd_mask(differences, differences, _CMP_UNORD_Q) == 0;
  }
};

// rows[k] (lanes: partials) of N frames become rows[i] (lanes: frames), in place.
[[gnu::always_inline]] inline void Transpose(__m128d (&r)[2]) {
  const __m128d t0 = __builtin_shufflevector(r[0], r[1], 0, 2);
  r[1] = __builtin_shufflevector(r[0], r[1], 1, 3);
  r[0] = t0;
}
[[gnu::always_inline]] inline void Transpose(__m512d (&r)[8]) {
  __m512d u[8], v[8];
  for (int i = 0; i < 8; i += 2) {
    u[i] = __builtin_shufflevector(r[i], r[i + 1], 0, 8, 2, 10, 4, 12, 6, 14);
    u[i + 1] = __builtin_shufflevector(r[i], r[i + 1], 1, 9, 3, 11, 5, 13, 7, 15);
  }
  for (int i = 0; i < 8; i += 4) {
    for (int h = 0; h < 2; ++h) {
      v[i + h] = __builtin_shufflevector(u[i + h], u[i + h + 2], 0, 1, 8, 9, 4, 5, 12, 13);
      v[i + h + 2] = __builtin_shufflevector(u[i + h], u[i + h + 2], 2, 3, 10, 11, 6, 7, 14, 15);
    }
  }
  for (int i = 0; i < 4; ++i) {
    r[i] = __builtin_shufflevector(v[i], v[i + 4], 0, 1, 2, 3, 8, 9, 10, 11);
    r[i + 4] = __builtin_shufflevector(v[i], v[i + 4], 4, 5, 6, 7, 12, 13, 14, 15);
  }
}

// Frames per pass.
constexpr std::int32_t kPassFrames = 32;

// The gain of the stretch's frame `frame`: G, or during the fade G · (remaining − frame) / 256.
inline double Gain(const PartialBank& bank, double frame) {
  return bank.fading ? bank.gain * (bank.remaining / 256.0 - frame / 256.0) : bank.gain;
}

// Voice b's sums of frames [k, k + N) of the pass into channel c's samples (`stride` floats
// apart), one partial at a time in the partials' order, each addition rounded to the float
// sample; the frames side by side in the lanes. (Lanes are filled one by one in registers:
// a vector loaded from scalars just stored would wait for the stores.)
template <int N, int G, class Sums>
[[gnu::always_inline]] inline void AddFrames(const PartialBank& bank, const Sums& sums, std::int32_t k,
                                             std::int32_t frame, float* samples, int stride) {
  using D = typename Lanes<N>::D;
  D value{}, gain{};
  for (int i = 0; i < N; ++i) {
    value[i] = samples[i * stride];
    gain[i] = Gain(bank, frame + i);
  }
  for (int g = 0; g < G; ++g) {
    D rows[N];
    for (int i = 0; i < N; ++i) rows[i] = sums[g][k + i];
    Transpose(rows);
    for (int i = 0; i < N && g * N + i < bank.count; ++i) {
      value = value + gain * rows[i];
      Lanes<N>::RoundToFloat(value);
    }
  }
  for (int i = 0; i < N; ++i) samples[i * stride] = static_cast<float>(value[i]);
}

// B voices of C channels, each G vectors of N partials, through one stretch. The states
// are locals indexed by constants only, so that they stay in registers.
template <int N, int G, int C, int B>
[[gnu::always_inline]] inline void RunBank(const PartialRun& run, const PartialBank* banks) {
  using D = typename Lanes<N>::D;
  D F[B][G], q[B][G], low[B][C][G], band[B][C][G];
  // Lanes beyond a voice's partials keep F = q = 0 and rest states: they stay at 0 (or,
  // fed a non-number, restart like the others) and never reach a sample.
#pragma GCC unroll 16
  for (int b = 0; b < B; ++b) {
    double values[6][G * N] = {};
    for (int j = 0; j < banks[b].count; ++j) {
      const ResonatorPartial& p = banks[b].partials[j];
      values[0][j] = p.F;
      values[1][j] = p.q;
      values[2][j] = p.lowL;
      values[3][j] = p.bandL;
      values[4][j] = p.lowR;
      values[5][j] = p.bandR;
    }
#pragma GCC unroll 16
    for (int g = 0; g < G; ++g) {
      __builtin_memcpy(&F[b][g], &values[0][g * N], sizeof(D));
      __builtin_memcpy(&q[b][g], &values[1][g * N], sizeof(D));
#pragma GCC unroll 16
      for (int c = 0; c < C; ++c) {
        __builtin_memcpy(&low[b][c][g], &values[2 + 2 * c][g * N], sizeof(D));
        __builtin_memcpy(&band[b][c][g], &values[3 + 2 * c][g * N], sizeof(D));
      }
    }
  }

  D sums[B][C][G][kPassFrames];  // each frame's sums, for the pass
  for (std::int32_t first = 0; first < run.frames; first += kPassFrames) {
    const std::int32_t frames = run.frames - first < kPassFrames ? run.frames - first : kPassFrames;
    const float* in = run.in + first * C;
    // A non-finite sum leaves the frame loop, so that the restart is a branch the
    // recursion does not wait for (a select in the loop would sit on its path).
    for (std::int32_t k = 0; k < frames;) {
      bool finite = true;
      for (; k < frames && finite; ++k) {
        D check{};
#pragma GCC unroll 16
        for (int c = 0; c < C; ++c) {
          D x;
          Lanes<N>::Fill(x, in[k * C + c]);
#pragma GCC unroll 16
          for (int b = 0; b < B; ++b) {
#pragma GCC unroll 16
            for (int g = 0; g < G; ++g) {
              // Four steps with the input held; the sum takes the bandpass values in order.
              const D f = F[b][g];
              const D d = q[b][g];
              D l = low[b][c][g];
              D s = band[b][c][g];
              SvfStep(f, d, x, l, s);
              D sum = s;
              SvfStep(f, d, x, l, s);
              sum = sum + s;
              SvfStep(f, d, x, l, s);
              sum = sum + s;
              SvfStep(f, d, x, l, s);
              sum = sum + s;
              Lanes<N>::RoundToFloat(l);
              Lanes<N>::RoundToFloat(s);
              low[b][c][g] = l;
              band[b][c][g] = s;
              sums[b][c][g][k] = sum;
              check = check + (sum - sum);  // 0 for a finite sum, else a non-number
            }
          }
        }
        finite = Lanes<N>::AllFinite(check);
      }
      if (!finite) {
        // The lanes whose sum of the last frame is not finite restart from rest.
#pragma GCC unroll 16
        for (int b = 0; b < B; ++b) {
#pragma GCC unroll 16
          for (int c = 0; c < C; ++c) {
#pragma GCC unroll 16
            for (int g = 0; g < G; ++g) {
              const D sum = sums[b][c][g][k - 1];
              const auto kept = (sum - sum) == D{};
              low[b][c][g] = kept ? low[b][c][g] : D{};
              band[b][c][g] = kept ? band[b][c][g] : D{};
            }
          }
        }
      }
    }
    float* out = run.out + first * C;
    for (int b = 0; b < B; ++b) {
      for (int c = 0; c < C; ++c) {
        std::int32_t k = 0;
        for (; k + N <= frames; k += N) AddFrames<N, G>(banks[b], sums[b][c], k, first + k, out + k * C + c, C);
        // The pass's last frames, fewer than N: one by one.
        for (; k < frames; ++k) {
          float& sample = out[k * C + c];
          const double gain = Gain(banks[b], first + k);
          for (int j = 0; j < banks[b].count; ++j) {
            sample = static_cast<float>(double{sample} + gain * sums[b][c][j / N][k][j % N]);
          }
        }
      }
    }
  }

#pragma GCC unroll 16
  for (int b = 0; b < B; ++b) {
    double values[4][G * N];
#pragma GCC unroll 16
    for (int g = 0; g < G; ++g) {
#pragma GCC unroll 16
      for (int c = 0; c < C; ++c) {
        __builtin_memcpy(&values[2 * c][g * N], &low[b][c][g], sizeof(D));
        __builtin_memcpy(&values[2 * c + 1][g * N], &band[b][c][g], sizeof(D));
      }
    }
    for (int j = 0; j < banks[b].count; ++j) {
      ResonatorPartial& p = banks[b].partials[j];
      p.lowL = static_cast<float>(values[0][j]);
      p.bandL = static_cast<float>(values[1][j]);
      if constexpr (C == 2) {
        p.lowR = static_cast<float>(values[2][j]);
        p.bandR = static_cast<float>(values[3][j]);
      }
    }
  }
}

template <int N, int G>
[[gnu::always_inline]] inline void RunShape(const PartialRun& run, const PartialBank* banks, int bankCount) {
  if (run.channels == 2) {
    bankCount == 2 ? RunBank<N, G, 2, 2>(run, banks) : RunBank<N, G, 2, 1>(run, banks);
  } else {
    bankCount == 2 ? RunBank<N, G, 1, 2>(run, banks) : RunBank<N, G, 1, 1>(run, banks);
  }
}

// Pairs of lanes, or registers of eight for more than four partials where kWidest allows.
template <int kWidest>
[[gnu::always_inline]] inline void RunPartialLanes(const PartialRun& run, const PartialBank* banks, int bankCount) {
  int count = banks[0].count;
  if (bankCount == 2 && banks[1].count > count) count = banks[1].count;
  if (count <= 2) {
    RunShape<2, 1>(run, banks, bankCount);
  } else if (count <= 4) {
    RunShape<2, 2>(run, banks, bankCount);
  } else if constexpr (kWidest >= 8) {
    RunShape<8, 1>(run, banks, bankCount);
  } else {
    RunShape<2, 4>(run, banks, bankCount);
  }
}

}  // namespace
