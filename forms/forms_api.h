// What libVtForms exports: every plug-in and the host share the one copy of the toolkit
// loaded in the process, so its types cross library boundaries.
#pragma once

#define FORMS_API __attribute__((visibility("default")))
