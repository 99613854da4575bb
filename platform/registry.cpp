#include "platform/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/reg_file.h"

struct RegistryKeyHandle {
  // Names below HKEY_CLASSES_ROOT, spelled as stored when the key was opened.
  std::vector<std::string> path;
};

namespace {

const RegistryKeyHandle kClassesRoot{};

thread_local std::string lastError;

constexpr const char* kNoRegistryFile =
    "no registry file: neither VANTREL_REGISTRY nor a home directory is set";

// Records why a call failed. Keeps the promise that nothing throws: out of memory here
// leaves an empty description rather than an exception.
LONG Fail(LONG code, std::string_view description) noexcept {
  try {
    lastError = description;
  } catch (...) {
    lastError.clear();
  }
  return code;
}

// The system's text for an errno value; unlike strerror, safe on any thread.
std::string ErrnoText(int error) { return std::generic_category().message(error); }

// "HKEY_CLASSES_ROOT\A\B", for messages.
std::string KeyDisplayName(const std::vector<std::string>& path) {
  std::string name(kClassesRootName);
  for (const std::string& part : path) name += '\\' + part;
  return name;
}

// Backslash-separated names; null or "" is no names. False when any name is empty (a
// leading, trailing or doubled backslash) or holds a line break.
bool SplitSubKey(const char* subKey, std::vector<std::string>* names) {
  if (subKey == nullptr || *subKey == '\0') return true;
  std::string_view rest(subKey);
  while (true) {
    const std::size_t end = std::min(rest.find('\\'), rest.size());
    if (!IsValidRegKeyName(rest.substr(0, end))) return false;
    names->emplace_back(rest.substr(0, end));
    if (end == rest.size()) return true;
    rest.remove_prefix(end + 1);
  }
}

template <typename Key>
Key* FindKey(Key* root, const std::vector<std::string>& path) {
  Key* key = root;
  for (const std::string& name : path) {
    key = key->FindSubkey(name);
    if (key == nullptr) return nullptr;
  }
  return key;
}

std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  // No HOME (a service, a stripped environment): the account's own entry still knows it.
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return {};
}

std::string ResolveRegistryPath() {
  if (const char* path = std::getenv("VANTREL_REGISTRY"); path != nullptr && *path != '\0') return path;
  // The XDG base-directory rules treat a relative XDG_CONFIG_HOME as unset.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
    return std::string(config) + "/vantrel/classes.reg";
  }
  const std::string home = HomeDirectory();
  return home.empty() ? std::string() : home + "/.config/vantrel/classes.reg";
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, for callers that must see close's error (a delayed write failure).
  int Close() {
    const int result = close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

int OpenRetrying(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Locks the file beside the registry and returns its descriptor (the lock lives as long as
// it), or -1 with *error set. The data file itself cannot carry the lock: each write
// replaces it by rename, so a lock on it would guard a file nobody opens again. Opened
// read-only so that a user who may read but not write the directory still shares the
// lock (flock does not care how the file was opened).
int LockRegistry(const std::string& file, int operation, int* error) {
  const int fd = OpenRetrying(file + ".lock", O_RDONLY | O_CREAT, 0666);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  int result;
  do {
    result = flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    *error = errno;
    close(fd);
    return -1;
  }
  return fd;
}

struct Snapshot {
  RegKey root{std::string(kClassesRootName), {}, {}};
  bool exists = false;
  mode_t mode = 0;
};

// Reads and parses the whole file; a missing file is an empty registry.
LONG Load(const std::string& file, Snapshot* snapshot) {
  const int fd = OpenRetrying(file, O_RDONLY);
  if (fd < 0) {
    if (errno == ENOENT) return ERROR_SUCCESS;
    const int error = errno;
    return Fail(error == EACCES || error == EPERM ? ERROR_ACCESS_DENIED : ERROR_BADDB,
                file + ": cannot read (" + ErrnoText(error) + ")");
  }
  FileDescriptor opened(fd);
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    return Fail(ERROR_BADDB, file + ": cannot read (not a regular file)");
  }
  std::string text;
  char buffer[8192];
  while (true) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return Fail(ERROR_BADDB, file + ": cannot read (" + ErrnoText(errno) + ")");
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  RegParseError error;
  std::optional<RegKey> root = ParseRegText(text, &error);
  if (!root) return Fail(ERROR_BADDB, file + ":" + std::to_string(error.line) + ": " + error.reason);
  snapshot->root = std::move(*root);
  snapshot->exists = true;
  snapshot->mode = status.st_mode & 07777;
  return ERROR_SUCCESS;
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// Writes the whole text beside the file, flushes it to disk, then renames it into place:
// a reader or a crash sees the old file or the new one, never part of one. Called with the
// exclusive lock held, which is what makes the fixed temporary name safe.
LONG Store(const std::string& file, const std::string& text, const Snapshot& old) {
  const std::string temporary = file + ".tmp";
  const auto failed = [&](int error) {
    unlink(temporary.c_str());
    return Fail(ERROR_WRITE_FAULT, file + ": cannot write (" + ErrnoText(error) + ")");
  };
  unlink(temporary.c_str());  // left behind by a writer that crashed
  const int fd = OpenRetrying(temporary, O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return Fail(ERROR_WRITE_FAULT, file + ": cannot write (" + ErrnoText(errno) + ")");
  FileDescriptor opened(fd);
  // Keep the permissions someone gave the old file.
  if (old.exists) fchmod(fd, old.mode);
  if (!WriteAll(fd, text) || fsync(fd) != 0 || opened.Close() != 0) return failed(errno);
  if (rename(temporary.c_str(), file.c_str()) != 0) return failed(errno);
  // Make the rename itself durable; the new file is complete whether or not this works.
  const std::string directory = std::filesystem::path(file).parent_path().string();
  const int directoryFd = OpenRetrying(directory.empty() ? "." : directory, O_RDONLY | O_DIRECTORY);
  if (directoryFd >= 0) {
    fsync(directoryFd);
    close(directoryFd);
  }
  return ERROR_SUCCESS;
}

// Runs look(root, file) on the registry as it is on disk now, under the shared lock.
template <typename Look>
LONG ReadRegistry(Look&& look) {
  const std::string file = ResolveRegistryPath();
  if (file.empty()) return Fail(ERROR_FILE_NOT_FOUND, kNoRegistryFile);
  // Readers may go on without the lock (a directory they cannot write, a file system
  // without flock): writers replace the file by rename, so a read is never torn anyway.
  int lockError = 0;
  const FileDescriptor lock(LockRegistry(file, LOCK_SH, &lockError));
  Snapshot snapshot;
  if (const LONG loaded = Load(file, &snapshot); loaded != ERROR_SUCCESS) return loaded;
  return look(static_cast<const RegKey&>(snapshot.root), file);
}

// Runs change(root, file, &changed) as one read-modify-write under the exclusive lock and
// writes the file back when something changed. A file that does not parse stops here,
// before anything is written.
template <typename Change>
LONG ChangeRegistry(Change&& change) {
  const std::string file = ResolveRegistryPath();
  if (file.empty()) return Fail(ERROR_WRITE_FAULT, kNoRegistryFile);
  const std::filesystem::path directory = std::filesystem::path(file).parent_path();
  std::error_code created;
  if (!directory.empty()) std::filesystem::create_directories(directory, created);
  if (created) {
    return Fail(ERROR_WRITE_FAULT,
                file + ": cannot create " + directory.string() + " (" + created.message() + ")");
  }
  int lockError = 0;
  const FileDescriptor lock(LockRegistry(file, LOCK_EX, &lockError));
  if (lock.get() < 0) {
    return Fail(ERROR_WRITE_FAULT, file + ".lock: cannot lock (" + ErrnoText(lockError) + ")");
  }
  Snapshot snapshot;
  if (const LONG loaded = Load(file, &snapshot); loaded != ERROR_SUCCESS) return loaded;
  bool changed = false;
  if (const LONG result = change(snapshot.root, file, &changed); result != ERROR_SUCCESS) return result;
  if (!changed) return ERROR_SUCCESS;
  return Store(file, FormatRegText(snapshot.root), snapshot);
}

// The no-throw boundary of every entry point. Only allocation can throw in here, so any
// exception is reported as running out of memory.
template <typename Body>
LONG Guarded(const char* function, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    try {
      return Fail(ERROR_OUTOFMEMORY, std::string(function) + ": out of memory");
    } catch (...) {
      return Fail(ERROR_OUTOFMEMORY, function);
    }
  }
}

LONG NoSuchKey(const std::string& file, const std::vector<std::string>& path) {
  return Fail(ERROR_FILE_NOT_FOUND, file + ": no key " + KeyDisplayName(path));
}

// A fresh handle to the key at path (in the spelling stored there).
LONG OpenKeyAt(const std::vector<std::string>& path, bool create, HKEY* result) {
  auto handle = std::make_unique<RegistryKeyHandle>();
  const auto follow = [&](auto& root, const std::string& file) {
    auto* key = &root;
    for (const std::string& name : path) {
      key = key->FindSubkey(name);
      if (key == nullptr) return NoSuchKey(file, path);
      handle->path.push_back(key->name);
    }
    return ERROR_SUCCESS;
  };
  LONG status;
  if (create) {
    status = ChangeRegistry([&](RegKey& root, const std::string& file, bool* changed) {
      RegKey* key = &root;
      for (const std::string& name : path) {
        bool added = false;
        key = &key->FindOrAddSubkey(name, &added);
        *changed = *changed || added;
      }
      return follow(root, file);
    });
  } else {
    status = ReadRegistry(follow);
  }
  if (status == ERROR_SUCCESS) *result = handle.release();
  return status;
}

LONG OpenOrCreate(const char* function, HKEY parent, const char* subKey, HKEY* result, bool create) {
  return Guarded(function, [&] {
    if (result == nullptr) return Fail(ERROR_INVALID_PARAMETER, std::string(function) + ": null result");
    *result = nullptr;
    if (parent == nullptr) return Fail(ERROR_INVALID_PARAMETER, std::string(function) + ": null key");
    std::vector<std::string> path = parent->path;
    if (!SplitSubKey(subKey, &path)) {
      return Fail(ERROR_INVALID_PARAMETER, std::string(function) + ": invalid key name \"" + subKey + "\"");
    }
    if (path.size() > kMaxRegKeyDepth) {
      return Fail(ERROR_INVALID_PARAMETER, std::string(function) + ": key nested deeper than " +
                                               std::to_string(kMaxRegKeyDepth) + " levels");
    }
    return OpenKeyAt(path, create, result);
  });
}

}  // namespace

constinit const HKEY HKEY_CLASSES_ROOT = &kClassesRoot;

LONG RegCreateKey(HKEY parent, const char* subKey, HKEY* result) {
  return OpenOrCreate("RegCreateKey", parent, subKey, result, true);
}

LONG RegOpenKey(HKEY parent, const char* subKey, HKEY* result) {
  return OpenOrCreate("RegOpenKey", parent, subKey, result, false);
}

LONG RegCloseKey(HKEY key) {
  if (key == nullptr) return Fail(ERROR_INVALID_PARAMETER, "RegCloseKey: null key");
  if (key != HKEY_CLASSES_ROOT) delete key;
  return ERROR_SUCCESS;
}

LONG RegSetValue(HKEY key, const char* name, const char* value) {
  return Guarded("RegSetValue", [&] {
    if (key == nullptr || value == nullptr) {
      return Fail(ERROR_INVALID_PARAMETER, "RegSetValue: null key or value");
    }
    const std::string_view valueName = name == nullptr ? "" : name;
    if (!IsValidRegValueText(valueName) || !IsValidRegValueText(value)) {
      return Fail(ERROR_INVALID_PARAMETER, "RegSetValue: a value name or value may not hold a line break");
    }
    return ChangeRegistry([&](RegKey& root, const std::string& file, bool* changed) {
      RegKey* found = FindKey(&root, key->path);
      if (found == nullptr) return NoSuchKey(file, key->path);
      *changed = found->SetValue(valueName, value);
      return ERROR_SUCCESS;
    });
  });
}

LONG RegQueryValue(HKEY key, const char* name, std::string* value) {
  return Guarded("RegQueryValue", [&] {
    if (key == nullptr || value == nullptr) {
      return Fail(ERROR_INVALID_PARAMETER, "RegQueryValue: null key or result");
    }
    const std::string_view valueName = name == nullptr ? "" : name;
    return ReadRegistry([&](const RegKey& root, const std::string& file) {
      const RegKey* found = FindKey(&root, key->path);
      if (found == nullptr) return NoSuchKey(file, key->path);
      const RegValue* stored = found->FindValue(valueName);
      if (stored == nullptr) {
        const std::string shown =
            valueName.empty() ? "default value" : "value \"" + std::string(valueName) + "\"";
        return Fail(ERROR_FILE_NOT_FOUND, file + ": no " + shown + " in " + KeyDisplayName(key->path));
      }
      *value = stored->data;
      return ERROR_SUCCESS;
    });
  });
}

LONG RegEnumKey(HKEY key, DWORD index, std::string* name) {
  return Guarded("RegEnumKey", [&] {
    if (key == nullptr || name == nullptr) {
      return Fail(ERROR_INVALID_PARAMETER, "RegEnumKey: null key or result");
    }
    return ReadRegistry([&](const RegKey& root, const std::string& file) {
      const RegKey* found = FindKey(&root, key->path);
      if (found == nullptr) return NoSuchKey(file, key->path);
      if (index >= found->subkeys.size()) {
        return Fail(ERROR_NO_MORE_ITEMS,
                    KeyDisplayName(key->path) + ": no subkey at index " + std::to_string(index));
      }
      *name = found->subkeys[index].name;
      return ERROR_SUCCESS;
    });
  });
}

LONG RegDeleteKey(HKEY parent, const char* subKey) {
  return Guarded("RegDeleteKey", [&] {
    if (parent == nullptr) return Fail(ERROR_INVALID_PARAMETER, "RegDeleteKey: null key");
    std::vector<std::string> path = parent->path;
    const std::size_t parentDepth = path.size();
    if (!SplitSubKey(subKey, &path) || path.size() == parentDepth) {
      return Fail(ERROR_INVALID_PARAMETER,
                  std::string("RegDeleteKey: invalid key name \"") + (subKey ? subKey : "") + "\"");
    }
    return ChangeRegistry([&](RegKey& root, const std::string& file, bool* changed) {
      const std::vector<std::string> above(path.begin(), path.end() - 1);
      RegKey* container = FindKey(&root, above);
      const RegKey* target = container == nullptr ? nullptr : container->FindSubkey(path.back());
      if (target == nullptr) return NoSuchKey(file, path);
      if (!target->subkeys.empty()) {
        return Fail(ERROR_ACCESS_DENIED,
                    file + ": " + KeyDisplayName(path) + " has subkeys; delete them first");
      }
      *changed = container->RemoveSubkey(path.back());
      return ERROR_SUCCESS;
    });
  });
}

LONG RegReadTree(RegKey* root) {
  return Guarded("RegReadTree", [&] {
    if (root == nullptr) return Fail(ERROR_INVALID_PARAMETER, "RegReadTree: null result");
    return ReadRegistry([&](const RegKey& tree, const std::string&) {
      *root = tree;
      return ERROR_SUCCESS;
    });
  });
}

LONG RegistryTransaction::Begin() {
  return Guarded("RegistryTransaction", [&] {
    Abort();
    previousSetting_.reset();
    file_ = ResolveRegistryPath();
    if (file_.empty()) return Fail(ERROR_FILE_NOT_FOUND, kNoRegistryFile);
    const LONG read = ReadRegistry([&](const RegKey& tree, const std::string&) {
      before_ = tree;
      return ERROR_SUCCESS;
    });
    if (read != ERROR_SUCCESS) return read;
    // In memory where the system offers it: the scratch copy is written on every change.
    for (const char* base : {"/dev/shm", "/tmp"}) {
      std::string pattern = std::string(base) + "/vantrel-registry-XXXXXX";
      if (mkdtemp(pattern.data())) {
        scratch_ = pattern;
        break;
      }
    }
    if (scratch_.empty()) return Fail(ERROR_WRITE_FAULT, "cannot make a scratch folder for the registry");
    const std::string copy = scratch_ + "/classes.reg";
    Snapshot none;
    if (const LONG stored = Store(copy, FormatRegText(before_), none); stored != ERROR_SUCCESS) {
      Abort();
      return stored;
    }
    if (const char* setting = std::getenv("VANTREL_REGISTRY")) previousSetting_ = setting;
    setenv("VANTREL_REGISTRY", copy.c_str(), 1);
    active_ = true;
    return ERROR_SUCCESS;
  });
}

LONG RegistryTransaction::Commit() {
  return Guarded("RegistryTransaction", [&] {
    if (!active_) return Fail(ERROR_INVALID_PARAMETER, "RegistryTransaction: nothing begun");
    RegKey after;
    const LONG read = RegReadTree(&after);
    const std::string file = file_;
    const RegKey before = before_;
    Abort();  // the process's calls go to the registry again
    if (read != ERROR_SUCCESS) return read;
    if (ResolveRegistryPath() != file) return Fail(ERROR_WRITE_FAULT, file + ": the registry moved during the change");
    return ChangeRegistry([&](RegKey& root, const std::string&, bool* wrote) {
      *wrote = ApplyRegChanges(before, after, &root);
      return ERROR_SUCCESS;
    });
  });
}

void RegistryTransaction::Abort() {
  if (!scratch_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(scratch_, ignored);
    scratch_.clear();
  }
  if (!active_) return;
  active_ = false;
  if (previousSetting_) {
    setenv("VANTREL_REGISTRY", previousSetting_->c_str(), 1);
  } else {
    unsetenv("VANTREL_REGISTRY");
  }
}

std::string RegistryPath() {
  try {
    return ResolveRegistryPath();
  } catch (...) {
    return {};
  }
}

std::string RegistryError() {
  try {
    return lastError;
  } catch (...) {
    return {};
  }
}
