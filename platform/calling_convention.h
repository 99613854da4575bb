// The calling convention of interface methods and of a library's entry points: the
// platform's standard convention on 32-bit Windows, where a host calls us with it; on every
// other target there is only one, and the macro is empty.
// A file that also includes the system's headers includes them first and gets their
// definition, which means the same (defined here first, ours would break theirs).
#pragma once

#ifndef STDMETHODCALLTYPE
#if defined(_WIN32) && defined(__i386__)
#define STDMETHODCALLTYPE __stdcall
#else
#define STDMETHODCALLTYPE
#endif
#endif
