// The calling convention of interface methods and of a library's entry points: the
// platform's standard convention on 32-bit Windows, where a host calls us with it; on every
// other target there is only one, and the macro is empty.
#pragma once

#if defined(_WIN32) && defined(__i386__)
#define STDMETHODCALLTYPE __stdcall
#else
#define STDMETHODCALLTYPE
#endif
