// The resampler's property page, as the library's class table creates it.
#pragma once

#include "platform/unknown.h"

HRESULT CreateResamplerPage(REFIID iid, void** object);
