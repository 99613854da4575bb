// The resonator's property page, as the library's class table creates it.
#pragma once

#include "platform/unknown.h"

HRESULT CreateResonatorPage(REFIID iid, void** object);
