// Every allocation of a test program, counted. The program lists counting_new.cpp among
// its own sources (replacing the global operator new must happen in the program itself);
// a program that exports its symbols (-rdynamic) counts its plug-ins' allocations too.
#pragma once

#include <cstddef>

long AllocationCount();

// From now on allocations of at least `bytes` bytes fail (the throwing forms throw
// std::bad_alloc, the others give none) and are not counted; 0 lets every one through.
void FailAllocationsFrom(std::size_t bytes);
