// The bridge's two copies between a host's per-channel port buffers and the interleaved
// media samples the plug-ins take. The buffers of one call never overlap.
#pragma once

#include <cstdint>

// out[2i] = left[i], out[2i + 1] = right[i] for i < frames.
void InterleaveStereo(const float* left, const float* right, float* out, std::uint32_t frames);
// left[i] = in[2i], right[i] = in[2i + 1] for i < frames.
void DeinterleaveStereo(const float* in, float* left, float* right, std::uint32_t frames);

