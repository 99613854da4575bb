// A plug-in's settings as the commands apply them: a preset file loaded or saved, and
// `--set NAME=VALUE` assignments. Each throws HostError naming the file or parameter.
#pragma once

#include <string>
#include <utility>

#include "hosting/loaded_plugin.h"
#include "hosting/preset_file.h"

// The name hosts know a class by, or its identifier when no plug-in found has it.
std::string ClassName(const CLSID& clsid);
// Loads a preset into `plugin`: only a preset of its own class (or one that names none), and
// only when every published value it leaves is a number within its range.
void LoadPreset(LoadedPlugin& plugin, const PresetFile& preset, const std::string& path);
// Saves `plugin`'s settings as a preset file (written whole or not at all).
void SavePreset(const LoadedPlugin& plugin, const std::string& path);
// "NAME=VALUE" on `params` (NAME a label or slot index); throws HostError (exit 2). Returns
// the slot and the host value it was given.
std::pair<DWORD, float> ApplySetting(const PluginParams& params, const std::string& name, const std::string& value);
