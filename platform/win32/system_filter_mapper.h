// The platform's filter mapper: the list of filters (name, merit, pins) that graph builders
// and the system device enumerator read, written in its own form through its own service.
// Kept apart from our declarations as system_registry.h is; the identifier is the 16 bytes
// of a class identifier.
#pragma once

#include <cstdint>

// A filter with one audio input pin "Input" and one audio output pin "Output", listed in
// the category of DirectShow filters. Results are COM status codes.
std::int32_t RegisterWithSystemFilterMapper(const void* filterClsid, const char* nameUtf8, std::uint32_t merit);
// Not listed is success.
std::int32_t UnregisterFromSystemFilterMapper(const void* filterClsid);
