/*
 * Turns a library's factory presets into LV2 preset Turtle: manifest entries that point to a
 * per-library presets file, and that file itself. The file holds one pset:Preset per preset,
 * carrying its control values by port symbol and its settings stream as base64 state. Both outputs
 * name each preset by PresetUri and apply it to whichever of the stereo and mono plug-in URIs the
 * description offers. The port symbols are rebuilt with PortSymbol in the plug-in's own port
 * order, so they match the plug-in file's symbols.
 */
#include "lv2/preset_turtle.h"

#include "lv2/bridge_state.h"
#include "lv2/bundle_uris.h"
#include "lv2/turtle_writer.h"

namespace {
constexpr const char* kPresetUriPrefix = "https://vantrel.example/presets/";

// The plug-in URIs a preset applies to: the stereo one and the mono variant.
std::string AppliesTo(const PluginDescription& plugin) {
  std::string out;
  for (const bool mono : {false, true}) {
    // A variant the plug-in lacks is skipped; with both variants the list reads "<stereo> ,
    // <mono>".
    if (mono ? !plugin.mono : !plugin.stereo) continue;
    out += (out.empty() ? "" : " , ") + std::string("<") + PluginUri(plugin.library, mono) + ">";
  }
  return out;
}

// The control ports' symbols, as the plug-in's Turtle names them: after the audio ports'
// and the event port's symbols (the stereo layout; the mono one takes the same).
std::vector<std::string> ControlSymbols(const PluginDescription& plugin) {
  // Seeding the audio and event symbols makes PortSymbol give each control the same deduplicated
  // symbol, so a control labelled "in_l" becomes "in_l_2" here too.
  std::vector<std::string> taken = {"in_l", "in_r", "out_l", "out_r"};
  if (plugin.hostTime) taken.push_back("events");
  std::vector<std::string> symbols;
  for (const ParamDescription& param : plugin.params) symbols.push_back(PortSymbol(param.Label(), &taken));
  return symbols;
}
}  // namespace

std::string PresetUri(const std::string& library, const std::string& slug) {
  return kPresetUriPrefix + library + "/" + slug;
}

std::string Base64(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    // Each group packs up to three bytes into 24 bits, with missing bytes as zero. A final group
    // of one byte yields two digits and "==", and one of two bytes yields three digits and "=", so
    // 5 bytes give 8 characters.
    const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (left > 1 ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                (left > 2 ? std::uint32_t{bytes[i + 2]} : 0);
    out += kDigits[(group >> 18) & 63];
    out += kDigits[(group >> 12) & 63];
    out += left > 1 ? kDigits[(group >> 6) & 63] : '=';
    out += left > 2 ? kDigits[group & 63] : '=';
  }
  return out;
}

std::string PresetManifest(const PluginDescription& plugin, const std::vector<PresetValues>& presets) {
  std::string out;
  for (const PresetValues& preset : presets) {
    out += "<" + PresetUri(plugin.library, preset.slug) + ">\n  a <http://lv2plug.in/ns/ext/presets#Preset> ;\n" +
           "  <http://lv2plug.in/ns/lv2core#appliesTo> " + AppliesTo(plugin) + " ;\n" +
           "  <http://www.w3.org/2000/01/rdf-schema#seeAlso> <" + plugin.library + "-presets.ttl> .\n\n";
  }
  return out;
}

std::string PresetTurtle(const PluginDescription& plugin, const std::vector<PresetValues>& presets) {
  std::string out =
      "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
      "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
      "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
      "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
      "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
      "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n";
  // The one property of the bridge's state, declared where the presets use it.
  out += "<" + std::string(kSettingsProperty) +
         ">\n  a rdf:Property ;\n  rdfs:label \"settings\" ;\n"
         "  rdfs:comment \"The plug-in's own settings stream, byte for byte as it saves it.\" ;\n"
         "  rdfs:range xsd:base64Binary .\n\n";
  const std::vector<std::string> symbols = ControlSymbols(plugin);
  for (const PresetValues& preset : presets) {
    out += "<" + PresetUri(plugin.library, preset.slug) + ">\n  a pset:Preset ;\n  lv2:appliesTo " + AppliesTo(plugin) +
           " ;\n  rdfs:label \"" + preset.label + "\" ;\n  lv2:port";
    // Values pair with symbols by position: a preset with more values than controls loses the
    // extras, and one with fewer leaves the later ports out.
    for (std::size_t k = 0; k < preset.values.size() && k < symbols.size(); ++k) {
      out += std::string(k ? " ,\n" : "\n") + "    [ lv2:symbol \"" + symbols[k] + "\" ; pset:value " +
             TurtleNumber(preset.values[k]) + " ]";
    }
    out += " ;\n  state:state [\n    <" + std::string(kSettingsProperty) + "> \"" + Base64(preset.stream) +
           "\"^^xsd:base64Binary\n  ] .\n\n";
  }
  return out;
}
