// The framework's own check of a proposed audio type, before the effect's: uncompressed
// audio with a wave format of 16-bit PCM (plain or extensible) or 32-bit float, 1 or 2
// channels. The effect's own check then decides (every effect takes 32-bit float only).
#pragma once

#include "platform/media_type.h"

HRESULT CheckAudioType(const AM_MEDIA_TYPE* type);
