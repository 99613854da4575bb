/*
 * Implements the register, unregister, list, info and settable commands. Each prints to standard
 * output and returns 0; failures are thrown as HostError carrying an exit status. Library names
 * pass through LibraryPath, which takes either a path or a name to look up in the plug-in folders.
 * Listing merges registered entries with folder entries. Info and settable load the plug-in and
 * read its parameter descriptions, published first and then the page's unpublished ones.
 * Registration wraps each library's self-registration in its own registry transaction.
 */
#include "host/commands.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "hosting/host_error.h"
#include "hosting/loaded_plugin.h"
#include "hosting/param_units.h"
#include "hosting/plugin_catalog.h"
#include "hosting/plugin_module.h"
#include "platform/host_interfaces.h"
#include "platform/instrument_interfaces.h"
#include "platform/registry.h"
#include "platform/task_memory.h"

namespace {
namespace fs = std::filesystem;

// A library named on the command line: a path, or a library of the plug-in folders.
std::string LibraryPath(const std::string& name) {
  // A slash or a .so extension marks a path, so "./VtEcho.so" is checked on disk while "VtEcho" is
  // searched for in the folders. canonical turns a relative path into an absolute one with links
  // resolved.
  if (name.find('/') != std::string::npos || fs::path(name).extension() == ".so") {
    if (!fs::exists(name)) throw HostError(kExitBadInput, name + ": no such library");
    return fs::canonical(name).string();
  }
  // An empty result means no folder held the library.
  const std::string library = FindLibraryInFolders(name);
  if (library.empty()) throw HostError(kExitBadInput, name + ": no such library in the plug-in folders");
  return library;
}

// The output pins by name, in the filter's order.
std::string OutputNames(IBaseFilter* filter) {
  std::string names;
  ComPtr<IEnumPins> pins;
  // A filter that cannot enumerate its pins yields an empty list rather than an error.
  if (FAILED(filter->EnumPins(pins.Put())) || !pins) return names;
  ComPtr<IPin> pin;
  ULONG fetched = 0;
  while (pins->Next(1, pin.Put(), &fetched) == S_OK && fetched == 1) {
    PIN_INFO info{};
    if (FAILED(pin->QueryPinInfo(&info))) continue;
    // QueryPinInfo hands back a reference to the owning filter. It is released at once, since only
    // the pin's name and direction are used.
    if (info.pFilter) info.pFilter->Release();
    if (info.dir != PINDIR_OUTPUT) continue;
    std::string name;
    // The pin name is UTF-16, and characters outside ASCII become '?', so "Sortie é" prints as
    // "Sortie ?".
    for (const char16_t* c = info.achName; *c; ++c) name.push_back(*c < 0x80 ? static_cast<char>(*c) : '?');
    names += (names.empty() ? "" : ", ") + name;
  }
  return names;
}

// The instrument's name and its name lists, for plug-ins played from MIDI.
void ShowInstrumentNames(IBaseFilter* filter) {
  ComPtr<IInstrumentInput> input = ComPtr<IBaseFilter>(filter).As<IInstrumentInput>(IID_IInstrumentInput);
  ComPtr<IInstrumentNames> names;
  // A plug-in without the instrument interface, or without names, prints nothing here.
  if (!input || FAILED(input->GetNames(0, names.Put())) || !names) return;
  char name[256] = {};
  if (SUCCEEDED(names->GetName(name, sizeof name))) std::printf("  instrument     %s (played from MIDI)\n", name);
  // These hold the patch, note, controller, RPN and NRPN lists. The getters' results are not
  // checked; a list left null is skipped in the loop below.
  ComPtr<INameList> lists[5];
  names->GetPatchNames(0, lists[0].Put());
  names->GetNoteNames(0, 0, lists[1].Put());
  names->GetControllerNames(lists[2].Put());
  names->GetRpnNames(lists[3].Put());
  names->GetNrpnNames(lists[4].Put());
  for (const ComPtr<INameList>& list : lists) {
    if (!list) continue;
    char title[256] = {};
    std::int32_t capacity = 0;
    std::int32_t named = 0;
    list->GetTitle(title, sizeof title);
    list->GetCapacity(&capacity);
    list->GetNamedCount(&named);
    std::printf("  name list      %s: %d slots, %d named\n", title, capacity, named);
  }
}

// Maps a parameter type to the word shown in the info table; any type outside the four known ones
// prints as unknown.
const char* TypeName(std::int32_t type) {
  switch (type) {
    case MPT_INT: return "integer";
    case MPT_FLOAT: return "float";
    case MPT_BOOL: return "boolean";
    case MPT_ENUM: return "enumeration";
    default: return "unknown";
  }
}
}  // namespace

int RegisterLibraries(const std::vector<std::string>& libraries, bool unregister) {
  const char* what = unregister ? "unregistration" : "registration";
  // Libraries are handled in order, each in its own transaction. A failure throws at once, leaving
  // earlier libraries committed and later ones untouched.
  for (const std::string& name : libraries) {
    const std::string path = LibraryPath(name);
    PluginModule module(path);
    // The library's own writes go to a scratch copy and reach the registry as one change,
    // so a kill halfway leaves it as it was.
    RegistryTransaction transaction;
    // The transaction begins before the library's own registration so that all its writes are
    // captured. A damaged registry (ERROR_BADDB) counts as bad input; any other refusal counts as
    // a processing failure.
    if (const LONG begun = transaction.Begin(); begun != ERROR_SUCCESS) {
      throw HostError(begun == ERROR_BADDB ? kExitBadInput : kExitProcessing,
                      path + ": " + what + " refused: " + RegistryError());
    }
    const HRESULT hr = unregister ? module.UnregisterServer() : module.RegisterServer();
    if (FAILED(hr)) {
      // Aborting drops the scratch copy, so a failed registration leaves none of its keys behind.
      transaction.Abort();
      throw HostError(kExitProcessing, StatusMessage(path, std::string(what) + " failed, the registry is unchanged", hr));
    }
    if (transaction.Commit() != ERROR_SUCCESS) {
      throw HostError(kExitProcessing, path + ": " + what + " failed: " + RegistryError());
    }
    std::printf("%s %s\n", unregister ? "unregistered" : "registered", path.c_str());
  }
  return 0;
}

int ListPlugins(bool namesOnly) {
  // The registered plug-ins, then those of the plug-in folders that are not registered.
  std::vector<PluginEntry> plugins = RegisteredPlugins();
  // A folder plug-in is dropped only when a registered entry has both the same filter class and
  // the same library path; the same class in another library is listed twice.
  for (PluginEntry& found : FolderPlugins()) {
    const bool known = std::any_of(plugins.begin(), plugins.end(), [&](const PluginEntry& entry) {
      return entry.filterClsid == found.filterClsid && entry.libraryPath == found.libraryPath;
    });
    if (!known) plugins.push_back(std::move(found));
  }
  // In names mode each library prints once, sorted, so a library holding two filters gives one
  // line.
  if (namesOnly) {
    std::vector<std::string> names;
    for (const PluginEntry& plugin : plugins) names.push_back(plugin.LibraryName());
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (const std::string& name : names) std::printf("%s\n", name.c_str());
    return 0;
  }
  if (plugins.empty()) {
    std::printf("no plug-ins registered in %s, and none in the plug-in folders\n", RegistryPath().c_str());
    return 0;
  }
  std::printf("%-30s %-40s %-10s %-45s %s\n", "display name", "filter class", "registered", "library", "host list key");
  for (const PluginEntry& plugin : plugins) {
    std::printf("%-30s %-40s %-10s %-45s %s%s\n", plugin.displayName.c_str(), FormatGuid(plugin.filterClsid).c_str(),
                plugin.registered ? "yes" : "no", plugin.libraryPath.c_str(), plugin.hostListKey.c_str(),
                FormatGuid(plugin.filterClsid).c_str());
  }
  return 0;
}

int ShowInfo(const std::string& name) {
  const PluginEntry entry = FindPlugin(name);
  LoadedPlugin plugin(entry);
  std::printf("%s\n", entry.displayName.c_str());
  std::printf("  library        %s%s\n", entry.libraryPath.c_str(), entry.registered ? "" : " (not registered)");
  std::printf("  filter class   %s\n", FormatGuid(entry.filterClsid).c_str());
  ComPtr<ISpecifyPropertyPages> pages = plugin.filter.As<ISpecifyPropertyPages>(IID_ISpecifyPropertyPages);
  CAUUID list{};
  // Property pages are optional. The class array the plug-in returns is freed with CoTaskMemFree,
  // as that interface requires.
  if (pages && SUCCEEDED(pages->GetPages(&list))) {
    for (ULONG k = 0; k < list.cElems; ++k) std::printf("  page class     %s\n", FormatGuid(list.pElems[k]).c_str());
    CoTaskMemFree(list.pElems);
  }
  std::printf("  outputs        %s\n", OutputNames(plugin.filter.Get()).c_str());
  ShowInstrumentNames(plugin.filter.Get());
  const auto& published = plugin.params->Published();
  std::printf("  parameters     %zu published, %u slots\n\n", published.size(), plugin.params->SlotCount());
  std::printf("  %5s  %-16s %-12s %-22s %-10s %-9s %s\n", "index", "label", "type", "range", "default", "unit",
              "values, or how the value reads");
  // Prints one table row. The range uses %g, so a 0 to 1 parameter reads "0 to 1" and 22050 stays
  // "22050".
  auto show = [](const ParamDescription& param) {
    char range[64];
    std::snprintf(range, sizeof range, "%g to %g", param.info.min, param.info.max);
    std::string values = param.reading;
    // The reading text and the enumeration names share the last column, separated by commas.
    for (const std::string& text : param.enumTexts) values += (values.empty() ? "" : ", ") + text;
    // The units a value may be typed in, where they are more than the unit column says.
    std::string units;
    for (const TypedUnit& unit : UnitsOf(param)) units += (units.empty() ? "" : ", ") + unit.name;
    // Units are appended only when they differ from the unit column. A parameter typed only in its
    // own unit adds nothing; one with unit "ms" that also takes "s" adds "; --set in ms, s".
    if (!units.empty() && units != param.Unit()) values += (values.empty() ? "" : "; ") + ("--set in " + units);
    std::printf("  %5u  %-16s %-12s %-22s %-10g %-9s %s\n", param.index, param.Label().c_str(), TypeName(param.info.type),
                range, param.info.neutral, param.Unit().c_str(), values.c_str());
  };
  for (const ParamDescription& param : published) show(param);
  // The second section is printed only when the page has settings beyond the published ones.
  if (!plugin.params->Unpublished().empty()) {
    std::printf("\n  settings of the plug-in's page, not automatable by a host (--set and presets only):\n");
    for (const ParamDescription& param : plugin.params->Unpublished()) show(param);
  }
  return 0;
}

int ShowSettable(const std::string& name) {
  LoadedPlugin plugin(FindPlugin(name));
  // Both lists are walked through pointers, so neither is copied.
  for (const auto* list : {&plugin.params->Published(), &plugin.params->Unpublished()}) {
    for (const ParamDescription& param : *list) {
      std::string units;
      for (const TypedUnit& unit : UnitsOf(param)) units += (units.empty() ? "" : " ") + unit.name;
      std::string line = param.Label() + "\t" + units;
      for (const std::string& text : param.enumTexts) line += "\t" + text;
      // Booleans have no value names of their own, so on and off are offered. A parameter
      // "Enabled" with no units gives "Enabled", an empty units field, then "on" and "off", all
      // tab-separated.
      if (param.info.type == MPT_BOOL) line += "\ton\toff";
      std::printf("%s\n", line.c_str());
    }
  }
  return 0;
}
