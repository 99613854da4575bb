// The COM task allocator: memory handed across an interface (texts, arrays) is allocated
// here by the callee and freed here by the caller.
#pragma once

#include <cstddef>

#include "platform/calling_convention.h"

#if defined(_WIN32)
// The system's own allocator (ole32): a host frees what we hand it with it.
extern "C" __declspec(dllimport) void* STDMETHODCALLTYPE CoTaskMemAlloc(std::size_t bytes);
extern "C" __declspec(dllimport) void STDMETHODCALLTYPE CoTaskMemFree(void* memory);
#else
void* CoTaskMemAlloc(std::size_t bytes);
void CoTaskMemFree(void* memory);
#endif
