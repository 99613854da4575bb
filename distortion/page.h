// The distortion's property page, as the library's class table creates it.
#pragma once

#include "platform/unknown.h"

HRESULT CreateDistortionPage(REFIID iid, void** object);
