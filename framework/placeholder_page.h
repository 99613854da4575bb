// The property page object of a library until the page toolkit exists: creatable, so
// hosts find the class, and honest: every page operation answers E_NOTIMPL.
#pragma once

#include "platform/host_interfaces.h"

HRESULT CreatePlaceholderPage(REFIID iid, void** object);
