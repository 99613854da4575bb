// The platform's own registry, reached through its API: what platform/win32/registry.cpp
// builds our registry calls on. Kept apart because the system's headers declare names that
// ours also declare; only plain types cross here. Names and values are UTF-8 (the system
// stores them as UTF-16), results are the system's error codes.
#pragma once

#include <cstdint>
#include <string>

namespace system_registry {

using Key = std::uintptr_t;

Key ClassesRoot();
std::int32_t CreateKey(Key parent, const std::string& subKey, Key* result);
std::int32_t OpenKey(Key parent, const std::string& subKey, Key* result);
void CloseKey(Key key);
// An empty name is the key's default value; values are strings (REG_SZ).
std::int32_t SetString(Key key, const std::string& name, const std::string& value);
std::int32_t QueryString(Key key, const std::string& name, std::string* value);
std::int32_t EnumKey(Key key, std::uint32_t index, std::string* name);
std::int32_t DeleteKey(Key parent, const std::string& subKey);
// The system's text for an error code, for messages.
std::string ErrorText(std::int32_t error);

}  // namespace system_registry
