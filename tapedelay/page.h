// The tape delay's property page, as the library's class table creates it.
#pragma once

#include "platform/unknown.h"

HRESULT CreateTapeDelayPage(REFIID iid, void** object);
