// The vinyl model's property page, as the library's class table creates it.
#pragma once

#include "platform/unknown.h"

HRESULT CreateVinylPage(REFIID iid, void** object);
