// The filter's property page, as the library's class table creates it.
#pragma once

#include "platform/unknown.h"

HRESULT CreateFilterPage(REFIID iid, void** object);
