// The --set values a render gave, and after it one line for each that the plug-in changed on
// its own: the value set, the value it ended at, and the modes that explain it where the
// plug-in's readings list names them (the tape delay's tempo sync rewriting its delays).
#pragma once

#include <string>
#include <vector>

#include "hosting/loaded_plugin.h"

class SettingWatch {
 public:
  // `plugin` outlives the watch; `typed` is the value as the user gave it. A later value
  // for the same slot replaces an earlier one.
  void Given(const LoadedPlugin& plugin, DWORD index, float value, std::string typed);
  // An envelope moves the slot: its end is the envelope's, not a change to report.
  void Automated(const LoadedPlugin& plugin, DWORD index);

  // The lines, for the values now read from the plug-ins.
  std::vector<std::string> Changed() const;

 private:
  struct Watched {
    const LoadedPlugin* plugin;
    DWORD index;
    float value;
    std::string typed;
    bool automated;
  };
  Watched& Slot(const LoadedPlugin& plugin, DWORD index);

  std::vector<Watched> watched_;
};
