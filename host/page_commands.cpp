/*
 * Implements the page and edit commands on one path: both check --scale, load the plug-in with its
 * preset and --set assignments, and open a PageHost over it. The page command ticks the dialog's
 * timer once, encodes it as PNG and writes the file; the edit command runs the dialog in a window,
 * optionally looping an input through the plug-in and recording parameter edits, then unhooks the
 * recorder and writes the preset and automation only after the window has closed.
 */
#include "host/page_commands.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "forms/offscreen.h"
#include "forms/window.h"
#include "host/edit_playback.h"
#include "host/edit_recorder.h"
#include "hosting/host_error.h"
#include "hosting/page_host.h"
#include "hosting/plugin_catalog.h"
#include "hosting/plugin_settings.h"
#include "hosting/same_text.h"
#include "hosting/whole_file.h"

namespace {
constexpr double kMinScale = 0.5;
constexpr double kMaxScale = 8;

void CheckScale(double scale) {
  // 0 stands for the default scale and passes; e.g. 0.4 gives "--scale: 0.4 is not a factor from
  // 0.5 to 8".
  if (scale == 0 || (scale >= kMinScale && scale <= kMaxScale)) return;
  char given[32];
  std::snprintf(given, sizeof given, "%g", scale);
  throw HostError(kExitBadInput, std::string("--scale: ") + given + " is not a factor from 0.5 to 8");
}

// The plug-in with the options' settings: the preset, then each --set in order.
std::unique_ptr<LoadedPlugin> LoadWithSettings(const PageOptions& options) {
  PresetFile preset;
  // The preset file is read before the plug-in is found, and applied before any --set, so a later
  // --set overrides the preset's value.
  if (!options.preset.empty()) preset = ReadPresetFile(options.preset);
  auto plugin = std::make_unique<LoadedPlugin>(FindPlugin(options.plugin));
  if (!options.preset.empty()) LoadPreset(*plugin, preset, options.preset);
  for (const std::string& assignment : options.sets) {
    // Only the first '=' splits: "gain=a=b" sets gain to "a=b".
    const std::size_t equals = assignment.find('=');
    if (equals == std::string::npos) throw HostError(kExitBadInput, "--set " + assignment + ": expected NAME=VALUE");
    ApplySetting(*plugin->params, assignment.substr(0, equals), assignment.substr(equals + 1));
  }
  return plugin;
}

// The dialog as PNG bytes.
std::string EncodePng(forms::Dialog& dialog, double scale, const std::string& path) {
  std::string bytes, error;
  if (!forms::EncodePng(dialog, scale, &bytes, &error)) {
    throw HostError(kExitProcessing, path + ": the page could not be drawn (" + error + ")");
  }
  return bytes;
}
}  // namespace

int DrawPage(const PageOptions& options) {
  CheckScale(options.scale);
  if (options.output.empty()) throw HostError(kExitBadInput, "page: name the image with -o FILE.png");
  // The page is drawn as PNG only: a name that asks for another image format is refused
  // rather than filled with PNG bytes under it. No extension, or standard output, is fine.
  const std::string extension = std::filesystem::path(options.output).extension().string();
  // The extension is compared with SameText: "out.PNG" and "out" pass, "out.jpg" is refused before
  // the plug-in is loaded.
  if (options.output != "-" && !extension.empty() && !SameText(extension, ".png")) {
    throw HostError(kExitBadInput, options.output + ": the page is drawn as PNG only; name the image FILE.png");
  }
  const std::unique_ptr<LoadedPlugin> plugin = LoadWithSettings(options);
  std::string bytes;
  {
    PageHost page(*plugin);
    // The page as it shows the plug-in's values after one tick of its refresh timer.
    page.Dialog().FireTimer(0);
    // A scale of 0 draws at factor 1.
    bytes = EncodePng(page.Dialog(), options.scale == 0 ? 1 : options.scale, options.output);
  }
  WriteWholeFile(options.output, bytes, "the page image");
  return 0;
}

int EditPage(const PageOptions& options) {
  CheckScale(options.scale);
  const std::unique_ptr<LoadedPlugin> plugin = LoadWithSettings(options);
  auto recorder = ComPtr<EditRecorder>::Adopt(new EditRecorder());
  ComPtr<IParamEditNotifyHost> editHost = plugin->filter.As<IParamEditNotifyHost>(IID_IParamEditNotifyHost);
  // Edit notifications are asked for only when recording; a plug-in without them is reported
  // through Check with E_NOINTERFACE.
  if (!options.record.empty()) {
    Check(editHost ? editHost->SetEditNotify(recorder.Get()) : E_NOINTERFACE, plugin->entry.displayName,
          "it offers no edit notifications to record");
  }
  {
    PageHost page(*plugin);
    std::string error;
    std::unique_ptr<forms::Window> window = forms::Window::Open(page.Dialog(), page.Title(), options.scale, &error);
    if (!window) throw HostError(kExitBadInput, "edit: " + error);
    std::unique_ptr<EditPlayback> playback;
    if (!options.input.empty()) {
      playback = std::make_unique<EditPlayback>(*plugin, options.input, options.device);
      EditPlayback* playing = playback.get();
      // With an input, each recorded edit is stamped by the playback position; without one the
      // recorder starts without a clock.
      recorder->Start([playing] { return playing->Position(); });
      std::printf("playing %s through %s in a loop; close the window to stop\n", options.input.c_str(),
                  plugin->entry.LibraryName().c_str());
      std::fflush(stdout);
    } else {
      recorder->Start();
    }
    window->Run();
    // A playback error is printed but the command still returns 0.
    if (playback && !playback->Error().empty()) std::fprintf(stderr, "vantrel: %s\n", playback->Error().c_str());
  }
  // The recorder is unhooked after the window and playback are gone, before the recorded edits are
  // read.
  if (editHost) editHost->SetEditNotify(nullptr);

  if (!options.savePreset.empty()) SavePreset(*plugin, options.savePreset);
  if (!options.record.empty()) {
    // The recorded edits become one envelope per parameter, counted separately from the edits in
    // the message below.
    const auto envelopes = EditRecorder::Envelopes(recorder->Edits(), *plugin->params);
    WriteWholeFile(options.record, FormatAutomation(envelopes), "the recorded automation");
    std::printf("%s: %zu edit%s of %zu parameter%s recorded\n", options.record.c_str(), recorder->Edits().size(),
                recorder->Edits().size() == 1 ? "" : "s", envelopes.size(), envelopes.size() == 1 ? "" : "s");
  }
  // Printed last, after the automation message, though the preset was saved first.
  if (!options.savePreset.empty()) std::printf("%s: settings saved\n", options.savePreset.c_str());
  return 0;
}
