// Every allocation of a test program, counted. The program lists counting_new.cpp among
// its own sources (replacing the global operator new must happen in the program itself);
// a program that exports its symbols (-rdynamic) counts its plug-ins' allocations too.
#pragma once

long AllocationCount();
