// Named temporary files that SIGINT and SIGTERM remove before the process ends by that
// signal, so an interrupted run leaves nothing behind and its parent still sees the signal
// (exit status 130 or 143 in a shell).
#pragma once

#include <string>

// Any thread. Returns a ticket for ForgetOnInterruption, or -1 when no slot is free (the
// file is then left to the caller alone). Installs the handlers on first use, except for
// a signal the process was told to ignore.
int RemoveOnInterruption(const std::string& path);
// The file was renamed or removed: a signal no longer touches it.
void ForgetOnInterruption(int ticket);
