// The mid/side pages, as the two libraries' class tables create them.
#pragma once

#include "platform/unknown.h"

HRESULT CreateEncoderPage(REFIID iid, void** object);
HRESULT CreateDecoderPage(REFIID iid, void** object);
