/*
 * Task allocator on the C heap: blocks from CoTaskMemAlloc go back through CoTaskMemFree.
 */
#include "platform/task_memory.h"

#include <cstdlib>

void* CoTaskMemAlloc(std::size_t bytes) { return std::malloc(bytes); }

void CoTaskMemFree(void* memory) { std::free(memory); }
