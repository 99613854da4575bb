/*
 * Writes and removes the registry entries under HKEY_CLASSES_ROOT by which a host finds a filter:
 * the in-process class key and the filter mapper's entry. OpenKey closes each opened key when it
 * leaves scope. WriteValues creates one key and sets its values, and the deletion helpers remove a
 * whole key tree or a key left empty. On Windows the system filter mapper writes the mapper entry.
 * Elsewhere it is written by hand under the legacy filter category, with name, CLSID, merit and
 * two pins.
 */
#include "framework/filter_registration.h"

#include <cstdio>
#include <string>

#if defined(_WIN32)
#include "platform/win32/system_filter_mapper.h"
#endif

namespace {
// Closes a key when it goes out of scope.
class OpenKey {
 public:
  OpenKey() = default;
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  ~OpenKey() {
    if (key_) RegCloseKey(key_);
  }
  // Hands out the slot for an open or create call to fill; a key already held is not closed first.
  HKEY* Put() { return &key_; }
  HKEY Get() const { return key_; }
  // Lets a caller release its handle before deleting the key; clearing it keeps the destructor
  // from closing it a second time.
  void Close() {
    if (key_) RegCloseKey(key_);
    key_ = nullptr;
  }

 private:
  HKEY key_ = nullptr;
};

std::string ClassKey(const CLSID& clsid) { return "CLSID\\" + FormatGuid(clsid); }

// Sets values in order under `path`, creating it; the first failure ends it.
LONG WriteValues(const std::string& path, std::initializer_list<std::pair<const char*, std::string>> values) {
  OpenKey key;
  if (const LONG error = RegCreateKey(HKEY_CLASSES_ROOT, path.c_str(), key.Put()); error != ERROR_SUCCESS) {
    return error;
  }
  for (const auto& [name, value] : values) {
    if (const LONG error = RegSetValue(key.Get(), name, value.c_str()); error != ERROR_SUCCESS) return error;
  }
  return ERROR_SUCCESS;
}
}  // namespace

#if defined(_WIN32)
// On Windows the system's filter mapper writes the entry, in its own form.
HRESULT RegisterWithFilterMapper(const FilterClass& filterClass) {
  return RegisterWithSystemFilterMapper(&filterClass.filterClsid, filterClass.displayName, kDoNotUseMerit);
}

HRESULT UnregisterFromFilterMapper(const FilterClass& filterClass) {
  return UnregisterFromSystemFilterMapper(&filterClass.filterClsid);
}
#else
namespace {
std::string MapperKey(const CLSID& clsid) {
  return ClassKey(CLSID_LegacyAmFilterCategory) + "\\Instance\\" + FormatGuid(clsid);
}
}  // namespace

HRESULT RegisterWithFilterMapper(const FilterClass& filterClass) {
  const std::string key = MapperKey(filterClass.filterClsid);
  char merit[16];
  // Eight hex digits: 0x200000 is written as "0x00200000".
  std::snprintf(merit, sizeof merit, "0x%08X", static_cast<unsigned>(kDoNotUseMerit));
  LONG error = WriteValues(key, {{"FriendlyName", filterClass.displayName},
                                 {"CLSID", FormatGuid(filterClass.filterClsid)},
                                 {"Merit", merit}});
  // Two pins, each exactly one instance, each taking audio of any subtype.
  struct Pin {
    const char* name;
    const char* direction;
    const char* connectsTo;
  };
  for (const Pin pin : {Pin{"Input", "Input", "Output"}, Pin{"Output", "Output", "Input"}}) {
    // The first failure, including one while writing the filter's own values, skips the remaining
    // pins and is returned.
    if (error != ERROR_SUCCESS) break;
    const std::string pinKey = key + "\\Pins\\" + pin.name;
    error = WriteValues(pinKey, {{"Direction", pin.direction},
                                 {"Rendered", "0"},
                                 {"AllowedZero", "0"},
                                 {"AllowedMany", "0"},
                                 {"ConnectsToPin", pin.connectsTo}});
    if (error == ERROR_SUCCESS) {
      error = WriteValues(pinKey + "\\Types\\0", {{"MajorType", FormatGuid(MEDIATYPE_Audio)},
                                                   {"SubType", FormatGuid(GUID{})}});
    }
  }
  return HRESULT_FROM_WIN32(error);
}

HRESULT UnregisterFromFilterMapper(const FilterClass& filterClass) {
  LONG error = DeleteKeyTree(HKEY_CLASSES_ROOT, MapperKey(filterClass.filterClsid).c_str());
  // A missing mapper entry is not an error, so unregistering twice succeeds.
  if (error == ERROR_FILE_NOT_FOUND) error = ERROR_SUCCESS;
  // The category's keys go with its last filter: in this registry nobody else keeps them.
  const std::string category = ClassKey(CLSID_LegacyAmFilterCategory);
  // Instance goes first so that the category key can then be found empty.
  if (error == ERROR_SUCCESS) error = DeleteKeyIfEmpty(HKEY_CLASSES_ROOT, (category + "\\Instance").c_str());
  if (error == ERROR_SUCCESS) error = DeleteKeyIfEmpty(HKEY_CLASSES_ROOT, category.c_str());
  return HRESULT_FROM_WIN32(error);
}
#endif

HRESULT RegisterClass(const CLSID& clsid, const char* name, const char* libraryPath) {
  LONG error = WriteValues(ClassKey(clsid), {{"", name}});
  if (error == ERROR_SUCCESS) {
    // The library key is written only if the class key succeeded; "Both" marks the library for
    // either threading model.
    error = WriteValues(ClassKey(clsid) + "\\InprocServer32", {{"", libraryPath}, {"ThreadingModel", "Both"}});
  }
  return HRESULT_FROM_WIN32(error);
}

HRESULT UnregisterClass(const CLSID& clsid) {
  const LONG error = DeleteKeyTree(HKEY_CLASSES_ROOT, ClassKey(clsid).c_str());
  // As with the mapper entry, a class that is already gone counts as removed.
  return error == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(error);
}

LONG DeleteKeyTree(HKEY parent, const char* subKey) {
  OpenKey key;
  if (const LONG error = RegOpenKey(parent, subKey, key.Put()); error != ERROR_SUCCESS) return error;
  for (;;) {
    std::string child;
    // Always index 0: each pass deletes that child's whole tree, so the next child moves to index
    // 0. Any enumeration failure, not only running out of children, closes the handle and deletes
    // the key itself.
    if (RegEnumKey(key.Get(), 0, &child) != ERROR_SUCCESS) {
      key.Close();
      return RegDeleteKey(parent, subKey);
    }
    if (const LONG error = DeleteKeyTree(key.Get(), child.c_str()); error != ERROR_SUCCESS) return error;
  }
}

LONG DeleteKeyIfEmpty(HKEY parent, const char* subKey) {
  OpenKey key;
  if (const LONG error = RegOpenKey(parent, subKey, key.Put()); error != ERROR_SUCCESS) {
    return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
  }
  std::string text;
  // Either a child key or a readable default value means the key is still in use and is kept.
  if (RegEnumKey(key.Get(), 0, &text) == ERROR_SUCCESS || RegQueryValue(key.Get(), "", &text) == ERROR_SUCCESS) {
    return ERROR_SUCCESS;
  }
  key.Close();
  const LONG error = RegDeleteKey(parent, subKey);
  // Another library's registration may have added an entry meanwhile: the list stays.
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_ACCESS_DENIED ? ERROR_SUCCESS : error;
}
