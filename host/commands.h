// The smaller commands of vantrel: register, unregister, list, info. Each returns the
// exit status and throws HostError for what it reports as an error.
#pragma once

#include <string>
#include <vector>

int RegisterLibraries(const std::vector<std::string>& libraries, bool unregister);
int ListPlugins(bool namesOnly = false);
int ShowInfo(const std::string& plugin);
// What --set takes, for shell completion: a line per parameter (published, then the page's
// own), its label, its units space-separated and its value names, tab-separated.
int ShowSettable(const std::string& plugin);
