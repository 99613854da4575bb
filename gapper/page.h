// The gapper's property page, as the library's class table creates it.
#pragma once

#include "platform/unknown.h"

HRESULT CreateGapperPage(REFIID iid, void** object);
