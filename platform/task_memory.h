// The COM task allocator: memory handed across an interface (texts, arrays) is allocated
// here by the callee and freed here by the caller.
#pragma once

#include <cstddef>

void* CoTaskMemAlloc(std::size_t bytes);
void CoTaskMemFree(void* memory);
