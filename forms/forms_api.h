// What libVtForms exports: every plug-in and the host share the one copy of the toolkit
// loaded in the process, so its types cross library boundaries.
#pragma once

#if defined(_WIN32)
#if defined(VT_FORMS_BUILDING)
#define FORMS_API __declspec(dllexport)
#else
#define FORMS_API __declspec(dllimport)
#endif
#else
#define FORMS_API __attribute__((visibility("default")))
#endif
