// `vantrel page` (a plug-in's page drawn into a PNG, headless) and `vantrel edit` (the page
// in a window on a live plug-in object, its edits saved and recorded). Each returns the
// exit status and throws HostError for what it reports as an error.
#pragma once

#include <string>
#include <vector>

struct PageOptions {
  std::string plugin;
  std::string output;      // page: the PNG file
  std::string preset;      // settings loaded before the page opens
  std::string savePreset;  // edit: where the settings go when the window closes
  std::string record;      // edit: where the recorded edits go (an automation file)
  std::vector<std::string> sets;  // NAME=VALUE, after the preset
  std::string input;       // edit: a file played through the plug-in in a loop while editing
  std::string device = "default";  // edit: where it plays (AudioOutput's names)
  double scale = 0;        // 0: 1 for a PNG, the screen's for a window
};

int DrawPage(const PageOptions& options);
int EditPage(const PageOptions& options);
