// vantrel: the command-line host of the Vantrel plug-ins.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>

#include "host/commands.h"
#include "host/demo.h"
#include "host/page_commands.h"
#include "host/render.h"
#include "hosting/host_error.h"

int main(int argc, char** argv) {
  CLI::App app{"vantrel: register, inspect and run the Vantrel audio plug-ins"};
  // --version prints the program name with the version fixed when the program was built.
  app.set_version_flag("--version", "vantrel " VANTREL_VERSION);
  // Exactly one subcommand must be given, or parsing fails.
  app.require_subcommand(1);

  // Register and unregister fill the same list; only one of them runs.
  std::vector<std::string> libraries;
  CLI::App* registerCommand = app.add_subcommand("register", "run DllRegisterServer of each library");
  registerCommand->add_option("LIBRARY", libraries, "library path or name")->required();
  CLI::App* unregisterCommand = app.add_subcommand("unregister", "run DllUnregisterServer of each library");
  unregisterCommand->add_option("LIBRARY", libraries, "library path or name")->required();

  CLI::App* listCommand = app.add_subcommand("list", "the registered plug-ins and those of the plug-in folders");
  bool namesOnly = false;
  listCommand->add_flag("--names", namesOnly, "only the library names, one per line");

  std::string plugin;
  CLI::App* infoCommand = app.add_subcommand("info", "a plug-in's classes and parameters");
  infoCommand->add_option("PLUGIN", plugin, "library path, library name or display name")->required();
  // The info command's --names is bound apart from the list command's, and switches to
  // ShowSettable below.
  bool settableOnly = false;
  infoCommand->add_flag("--names", settableOnly,
                        "only what --set takes, a parameter per line: its name, units and value names, tab-separated");

  // Each render option writes straight into this struct, which Render then takes whole; an option
  // left out keeps the struct's own default.
  RenderOptions render;
  CLI::App* renderCommand = app.add_subcommand("render", "render an audio file through plug-ins");
  // Several plug-ins may be named; --set picks the N-th of them with N:NAME.
  renderCommand->add_option("PLUGIN", render.plugins, "library path, library name or display name")->required();
  renderCommand->add_option("-i,--input", render.input, "input audio file, - for standard input")->required();
  renderCommand->add_option("-o,--output", render.output,
                            "output audio file, - for standard output (the input's format unless asked otherwise)")
      ->required();
  // Can be given more than once; each NAME=VALUE is kept in render.sets in the order given.
  renderCommand->add_option("--set", render.sets, "NAME=VALUE (host value, or in a unit it reads in: 250ms, -6dB; N:NAME for the N-th plug-in)");
  renderCommand->add_option("--automation", render.automation, "envelopes in JSON");
  renderCommand->add_option("--preset", render.preset, "settings to load into the first plug-in");
  renderCommand->add_option("--save-preset", render.savePreset, "where to save the first plug-in's settings");
  renderCommand->add_option("--block", render.block, "frames per media sample (default 1024)");
  renderCommand->add_option("--tempo", render.tempo, "the host's tempo in BPM, for plug-ins that follow it (default 120)");
  renderCommand->add_option("--midi", render.midi,
                            "a Standard MIDI File: its notes to the MIDI-driven plug-ins, its tempo events as the host's tempo map");
  renderCommand->add_option("--format", render.outputFormat.format, "output container: wav, flac, aiff, caf, ogg, mp3, raw, ...");
  renderCommand->add_option("--bits", render.outputFormat.bits, "output samples: 16, 24, 32 or float");
  // The leading ! makes the flag store false when given, so --no-dither clears dither.
  renderCommand->add_flag("!--no-dither", render.outputFormat.dither, "round to integer samples without TPDF dither");
  renderCommand->add_option("--tail", render.tail, "SECONDS of silence after the input, or auto (until quiet, at most 60 s)");
  // These three describe only input that has no header of its own.
  renderCommand->add_option("--rate", render.inputRate, "headerless input: its sample rate in Hz");
  renderCommand->add_option("--channels", render.inputChannels, "headerless input: its channel count");
  renderCommand->add_option("--input-bits", render.inputBits, "headerless input: 16 (default), 24, 32 or float");

  // The page and edit commands fill the same struct; edit adds the options only it takes, such as
  // --record, -i and --device.
  PageOptions page;
  CLI::App* pageCommand = app.add_subcommand("page", "draw a plug-in's property page into a PNG (no display needed)");
  pageCommand->add_option("PLUGIN", page.plugin, "library path, library name or display name")->required();
  pageCommand->add_option("-o,--output", page.output, "the PNG file")->required();
  // The sets apply after the preset, so a --set wins over the same setting in the preset.
  pageCommand->add_option("--set", page.sets, "NAME=VALUE (host value, or in a unit it reads in), applied after the preset");
  pageCommand->add_option("--preset", page.preset, "settings to load first");
  pageCommand->add_option("--scale", page.scale, "pixels per pixel of the page, 0.5 to 8 (default 1)");

  CLI::App* editCommand = app.add_subcommand("edit", "open a plug-in's property page in a window and edit its settings");
  editCommand->add_option("PLUGIN", page.plugin, "library path, library name or display name")->required();
  editCommand->add_option("--preset", page.preset, "settings to load first");
  editCommand->add_option("--set", page.sets, "NAME=VALUE (host value, or in a unit it reads in), applied after the preset");
  editCommand->add_option("--save-preset", page.savePreset, "where to save the settings when the window closes");
  // With -i the recorded times are positions in the playing file rather than the time since the
  // window opened.
  editCommand->add_option("--record", page.record,
                          "where to write the edits as an automation file (JSON); with -i, at their positions in the file");
  editCommand->add_option("-i,--input", page.input, "an audio file played through the plug-in in a loop while editing");
  editCommand->add_option("--device", page.device, "where -i plays: default (the system's audio output) or null (silent)");
  editCommand->add_option("--scale", page.scale, "pixels per pixel of the page, 0.5 to 8 (default: the screen's)");

  // DIR is optional; without it the demo writes to demo-out.
  std::string demoFolder = "demo-out";
  CLI::App* demoCommand = app.add_subcommand("demo", "built-in material through every plug-in");
  demoCommand->add_option("DIR", demoFolder, "where to write (default demo-out)");

  // Help and version requests are printed by app.exit, which also returns their exit status; any
  // other parse error falls to the last handler.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForVersion& version) {
    return app.exit(version);
  } catch (const CLI::ParseError& error) {
    // One line, as every other error.
    std::fprintf(stderr, "vantrel: %s (see vantrel --help)\n", error.what());
    return kExitBadInput;
  }

  // Each command returns its own exit status; a HostError carries its own status, and any other
  // exception ends with 1.
  try {
    if (*registerCommand) return RegisterLibraries(libraries, false);
    if (*unregisterCommand) return RegisterLibraries(libraries, true);
    if (*listCommand) return ListPlugins(namesOnly);
    // settableOnly picks the tab-separated listing over the full one.
    if (*infoCommand) return settableOnly ? ShowSettable(plugin) : ShowInfo(plugin);
    if (*renderCommand) {
      // Progress is asked for only when standard error is a terminal.
      render.progress = isatty(STDERR_FILENO);
      const RenderReport report = Render(render);
      // Notices go to standard error before the summary, whatever the output.
      for (const std::string& notice : report.notices) std::fprintf(stderr, "vantrel: %s\n", notice.c_str());
      // Standard output carries the audio itself then.
      if (render.output == "-") return 0;
      // For example: out.wav: 132300 frames, 44100 Hz, 2 channels.
      std::printf("%s: %lld frames, %u Hz, %u channel%s\n", render.output.c_str(),
                  static_cast<long long>(report.frames), report.sampleRate, report.channels,
                  report.channels == 1 ? "" : "s");
      return 0;
    }
    if (*pageCommand) return DrawPage(page);
    if (*editCommand) return EditPage(page);
    if (*demoCommand) return RunDemo(demoFolder);
  } catch (const HostError& error) {
    std::fprintf(stderr, "vantrel: %s\n", error.what());
    return error.ExitCode();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vantrel: %s\n", error.what());
    return kExitProcessing;
  }
  // Reached only if none of the subcommands above was selected.
  return kExitBadInput;
}
