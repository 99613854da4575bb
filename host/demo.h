// `vantrel demo`: built-in material through every plug-in, with its defaults and with one
// automation showcase each, written as files beside the dry input.
#pragma once

#include <string>

// Returns the exit status; prints a table of what it wrote.
int RunDemo(const std::string& folder);
