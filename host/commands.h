// The smaller commands of vantrel: register, unregister, list, info. Each returns the
// exit status and throws HostError for what it reports as an error.
#pragma once

#include <string>
#include <vector>

int RegisterLibraries(const std::vector<std::string>& libraries, bool unregister);
int ListPlugins(bool namesOnly = false);
int ShowInfo(const std::string& plugin);
