/*
 * Builds the bundle's Turtle text from PluginDescriptions by string concatenation. ManifestTurtle
 * lists each plug-in and UI URI with the bridge binary and its library file. PluginTurtle writes
 * that file with the project, one plug-in node per offered variant via OnePlugin, and the X11 UI
 * node. OnePlugin places audio, event and control ports at indices from the description's
 * PortLayout, and control symbols come from PortSymbol against one shared taken list, so the call
 * order decides which duplicate gets a numeric suffix.
 */
#include "lv2/turtle_writer.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "lv2/bundle_uris.h"

namespace {
constexpr const char* kPrefixes =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
    "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix time: <http://lv2plug.in/ns/ext/time#> .\n"
    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
    "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "\n";

// The units the LV2 units extension names, by the unit text a plug-in publishes.
struct KnownUnit {
  const char* text;
  const char* uri;
};
// Units are matched by exact, case-sensitive text, so "HZ" or "msec" gets a unit node of its own.
constexpr KnownUnit kKnownUnits[] = {
    {"%", "units:pc"}, {"ms", "units:ms"}, {"s", "units:s"}, {"Hz", "units:hz"},
    {"kHz", "units:khz"}, {"dB", "units:db"}, {"BPM", "units:bpm"}, {"cents", "units:cent"},
    {"semitones", "units:semitone12TET"},
};

// Escapes each quote and backslash with a backslash and writes a newline as the two characters \n,
// wrapping the result in double quotes.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// The unit of a parameter: a known unit when the value is in it; where the plug-in says
// the value reads otherwise (tenths of a millisecond, a logarithmic scale) no unit is
// claimed and the reading goes into the port's comment; an unknown text becomes a unit of
// its own.
std::string UnitTurtle(const ParamDescription& param) {
  const std::string unit = param.Unit();
  // A non-empty reading means the published value does not read in its shown unit, so the unit is
  // withheld and ControlPort writes the reading as the comment instead.
  if (unit.empty() || !param.reading.empty()) return {};
  for (const KnownUnit& known : kKnownUnits) {
    if (unit == known.text) return "    units:unit " + std::string(known.uri) + " ;\n";
  }
  // An unrecognised text such as "steps" becomes an inline units:Unit whose label and symbol are
  // "steps" and whose render is "%f steps".
  return "    units:unit [ a units:Unit ; rdfs:label " + Quoted(unit) + " ; units:symbol " + Quoted(unit) +
         " ; units:render " + Quoted("%f " + unit) + " ] ;\n";
}

std::string ControlPort(const ParamDescription& param, std::uint32_t index, const std::string& symbol) {
  std::string port = "  [\n    a lv2:InputPort , lv2:ControlPort ;\n";
  port += "    lv2:index " + std::to_string(index) + " ;\n";
  port += "    lv2:symbol " + Quoted(symbol) + " ;\n";
  port += "    lv2:name " + Quoted(param.Label()) + " ;\n";
  port += "    lv2:default " + TurtleNumber(param.info.neutral) + " ;\n";
  port += "    lv2:minimum " + TurtleNumber(param.info.min) + " ;\n";
  port += "    lv2:maximum " + TurtleNumber(param.info.max) + " ;\n";
  // Slot 0 is every effect's switch: below 0.5 the input passes unchanged.
  if (param.index == 0) port += "    lv2:designation lv2:enabled ;\n";
  switch (param.info.type) {
    case MPT_BOOL: port += "    lv2:portProperty lv2:toggled ;\n"; break;
    case MPT_INT: port += "    lv2:portProperty lv2:integer ;\n"; break;
    case MPT_ENUM: {
      port += "    lv2:portProperty lv2:integer , lv2:enumeration ;\n";
      for (std::size_t k = 0; k < param.enumTexts.size(); ++k) {
        // Scale points count up from the minimum: with minimum 0 and texts Off, Slow, Fast they
        // get the values 0.0, 1.0 and 2.0.
        port += "    lv2:scalePoint [ rdfs:label " + Quoted(param.enumTexts[k]) + " ; rdf:value " +
                TurtleNumber(param.info.min + static_cast<float>(k)) + " ] ;\n";
      }
      break;
    }
    default: break;
  }
  port += UnitTurtle(param);
  if (!param.reading.empty()) port += "    rdfs:comment " + Quoted(param.reading) + " ;\n";
  // Every line above ends in " ;\n", and the default, minimum and maximum lines are always
  // written, so there is always such a suffix to cut.
  port.resize(port.size() - 3);  // the last " ;\n" becomes the node's end
  return port + "\n  ]";
}

std::string AudioPort(const char* direction, std::uint32_t index, const std::string& symbol, const std::string& name) {
  return "  [\n    a lv2:" + std::string(direction) + " , lv2:AudioPort ;\n    lv2:index " + std::to_string(index) +
         " ;\n    lv2:symbol " + Quoted(symbol) + " ;\n    lv2:name " + Quoted(name) + "\n  ]";
}

// The page as an X11 UI in the bridge library. It works on the plug-in object in place, so
// the host must hand it the instance (instance-access) and drive it with idle calls.
std::string PageUi(const PluginDescription& plugin) {
  return "<" + UiUri(plugin.library) + ">\n  a ui:X11UI ;\n  ui:binary <" + kBridgeLibrary +
         "> ;\n  lv2:requiredFeature <http://lv2plug.in/ns/ext/instance-access> , ui:idleInterface ;\n"
         "  lv2:optionalFeature ui:parent , ui:resize , ui:touch , opts:options , urid:map ;\n"
         "  opts:supportedOption ui:scaleFactor ;\n"
         "  lv2:extensionData ui:idleInterface .\n";
}

std::string OnePlugin(const PluginDescription& plugin, bool mono) {
  const PortLayout layout = plugin.Layout(mono);
  std::string out = "<" + PluginUri(plugin.library, mono) + ">\n";
  out += plugin.midi ? "  a lv2:Plugin , lv2:InstrumentPlugin ;\n" : "  a lv2:Plugin ;\n";
  out += "  doap:name " + Quoted(plugin.displayName + (mono ? " (mono)" : "")) + " ;\n";
  out += "  doap:license <https://vantrel.example/license> ;\n";
  out += "  lv2:project <https://vantrel.example/> ;\n";
  // Release versions are even in both numbers, as LV2 reads them; hosts keep the newest.
  out += "  lv2:minorVersion " + std::to_string(2 * (100 * VT_VERSION_MAJOR + VT_VERSION_MINOR)) +
         " ;\n  lv2:microVersion " + std::to_string(2 * VT_VERSION_PATCH) + " ;\n";
  out += "  lv2:optionalFeature lv2:hardRTCapable , bufsz:boundedBlockLength ;\n";
  // The URID map is needed for saved state (and events); without it a plug-in still runs.
  out += "  lv2:optionalFeature urid:map , <http://lv2plug.in/ns/ext/log#log> ;\n";
  out += "  lv2:extensionData state:interface ;\n";
  // The ui:ui link is written only when the description has a page, matching PageUi and the
  // manifest's UI entry.
  if (plugin.page) out += "  ui:ui <" + UiUri(plugin.library) + "> ;\n";
  std::vector<std::string> ports;
  std::vector<std::string> taken;
  const char* sides[2] = {"left", "right"};
  // Stereo symbols take the first letter of each side, giving in_l and in_r, while mono symbols
  // are plain in and out. Audio symbols join taken first, so no control can claim them.
  for (std::uint32_t c = 0; c < layout.channels; ++c) {
    const std::string symbol = mono ? "in" : std::string("in_") + sides[c][0];
    taken.push_back(symbol);
    ports.push_back(AudioPort("InputPort", layout.AudioIn(c), symbol, mono ? "In" : std::string("In ") + sides[c]));
  }
  for (std::uint32_t c = 0; c < layout.channels; ++c) {
    const std::string symbol = mono ? "out" : std::string("out_") + sides[c][0];
    taken.push_back(symbol);
    ports.push_back(AudioPort("OutputPort", layout.AudioOut(c), symbol, mono ? "Out" : std::string("Out ") + sides[c]));
  }
  if (layout.events) {
    taken.push_back("events");
    std::string port = "  [\n    a lv2:InputPort , atom:AtomPort ;\n    atom:bufferType atom:Sequence ;\n    atom:supports ";
    port += plugin.midi ? "midi:MidiEvent , time:Position" : "time:Position";
    // Hosts that send no events (a file renderer) may leave it unconnected.
    port += " ;\n    lv2:designation lv2:control ;\n    lv2:portProperty lv2:connectionOptional ;\n    lv2:index " + std::to_string(layout.Events()) +
            " ;\n    lv2:symbol \"events\" ;\n    lv2:name " + Quoted(plugin.midi ? "MIDI and time" : "Time") + "\n  ]";
    ports.push_back(port);
  }
  // Controls follow the description's order: layout.Control maps the k-th control to its port
  // index, and PortSymbol already sees the audio and event symbols as taken.
  for (std::size_t k = 0; k < plugin.params.size(); ++k) {
    const ParamDescription& param = plugin.params[k];
    ports.push_back(ControlPort(param, layout.Control(static_cast<std::uint32_t>(k)), PortSymbol(param.Label(), &taken)));
  }
  out += "  lv2:port\n";
  // Ports are separated by " ," and the last port closes the plug-in node with " .".
  for (std::size_t k = 0; k < ports.size(); ++k) out += ports[k] + (k + 1 < ports.size() ? " ,\n" : " .\n");
  return out;
}
}  // namespace

std::string TurtleNumber(float value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  std::string number(text, result.ptr);
  // to_chars gives the shortest round-trip form regardless of locale. So 5000 prints as "5000" and
  // gets ".0", while "0.5" and "1e+10" already carry a fraction or exponent and stay as they are.
  if (number.find_first_of(".e") == std::string::npos) number += ".0";
  return number;
}

std::string PortSymbol(const std::string& label, std::vector<std::string>* taken) {
  std::string symbol;
  for (const char c : label) {
    // Only ASCII letters, digits and underscore survive; every other byte, including each byte of
    // a non-ASCII character, becomes an underscore, so "Gain (dB)" gives "Gain__dB_".
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    symbol += word ? c : '_';
  }
  // An empty label gives "_", and a leading digit gets a prefix, so "2nd" becomes "_2nd".
  if (symbol.empty() || (symbol[0] >= '0' && symbol[0] <= '9')) symbol.insert(0, "_");
  const std::string stem = symbol;
  // Suffixes start at 2: a second "Gain" becomes "Gain_2" and a third "Gain_3", and the result is
  // appended to taken.
  for (int n = 2; std::find(taken->begin(), taken->end(), symbol) != taken->end(); ++n) {
    symbol = stem + "_" + std::to_string(n);
  }
  taken->push_back(symbol);
  return symbol;
}

std::string ManifestTurtle(const std::vector<PluginDescription>& plugins) {
  std::string out = kPrefixes;
  for (const PluginDescription& plugin : plugins) {
    for (const bool mono : {false, true}) {
      // Only the variants the description offers get an entry, matching the nodes PluginTurtle
      // writes.
      if (mono ? !plugin.mono : !plugin.stereo) continue;
      out += "<" + PluginUri(plugin.library, mono) + ">\n  a lv2:Plugin ;\n  lv2:binary <" + kBridgeLibrary +
             "> ;\n  rdfs:seeAlso <" + plugin.library + ".ttl> .\n\n";
    }
    if (plugin.page) {
      out += "<" + UiUri(plugin.library) + ">\n  a ui:X11UI ;\n  ui:binary <" + kBridgeLibrary + "> ;\n  rdfs:seeAlso <" +
             plugin.library + ".ttl> .\n\n";
    }
  }
  return out;
}

std::string PluginTurtle(const PluginDescription& plugin) {
  std::string out = kPrefixes;
  out += "<https://vantrel.example/>\n  a doap:Project ;\n  doap:name \"Vantrel\" ;\n  doap:maintainer [ foaf:name \"Vantrel\" ] .\n\n";
  for (const bool mono : {false, true}) {
    if (mono ? !plugin.mono : !plugin.stereo) continue;
    out += OnePlugin(plugin, mono) + "\n";
  }
  if (plugin.page) out += PageUi(plugin) + "\n";
  return out;
}

std::string ClassIndex(const std::vector<PluginDescription>& plugins) {
  std::string out;
  // Entries follow the order of plugins, one line each, with no header.
  for (const PluginDescription& plugin : plugins) out += plugin.library + " " + FormatGuid(plugin.filterClsid) + "\n";
  return out;
}
