/*
 * Tests the file-backed registry layer, which keeps the classes root as .reg text in the file
 * named by VANTREL_REGISTRY. The Registry fixture points that variable at a fresh temporary folder
 * for each test and removes the folder afterwards. Its helpers turn query results and subkey
 * enumeration into plain strings and vectors. Forked children stand in for other processes,
 * checking that their edits survive transactions and concurrent writers. The remaining tests cover
 * case-insensitive names, escaping, malformed files, depth limits, permission failures and how
 * RegistryPath follows the environment.
 */
#include "platform/registry.h"

#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Every written file starts with this header; an empty registry is the header alone, as the
// round-trip test ends by showing.
constexpr const char* kHeader = "Windows Registry Editor Version 5.00\n\n";

// Builds deep key paths for the depth tests.
std::string Repeat(const std::string& text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// Win32 error codes convert to status codes at compile time: success stays S_OK, and a few codes
// map onto the named common failures.
static_assert(HRESULT_FROM_WIN32(ERROR_SUCCESS) == S_OK);
static_assert(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) == MakeStatus(0x80070002));
static_assert(HRESULT_FROM_WIN32(ERROR_BADDB) == MakeStatus(0x800703F1));
static_assert(HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER) == E_INVALIDARG);
static_assert(HRESULT_FROM_WIN32(ERROR_OUTOFMEMORY) == E_OUTOFMEMORY);

// Sets (or, for nullptr, unsets) an environment variable for one scope.
class ScopedEnv {
 public:
  // Saves any previous value so the destructor can put it back; nullptr unsets the variable for
  // the scope.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // Restores the saved value, or unsets the variable if it was unset before.
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name's storage must outlive this object.
  const char* name_;
  // Empty when the variable was unset before the scope began.
  std::optional<std::string> old_;
};

// Runs body in a forked child and returns what it wrote; the child never returns into the
// test framework, so a failure there cannot run the parent's remaining tests twice.
std::string RunInChild(const std::function<std::string()>& body) {
  // The child's text travels back through this pipe.
  int out[2];
  if (pipe(out) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    // body runs in the child's own copy of the process, so environment changes made there never
    // reach the parent.
    const std::string text = body();
    const ssize_t wrote = write(out[1], text.data(), text.size());
    // The exit code reports whether the whole text went into the pipe.
    _exit(wrote == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  // The parent closes its write end, so read sees end of file once the child's end closes at exit.
  close(out[1]);
  std::string text;
  char buffer[512];
  // Appends until end of file, which the child's exit brings.
  for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
  close(out[0]);
  int status = 0;
  // Reaps the child so it does not linger; only the text is returned.
  waitpid(pid, &status, 0);
  return text;
}

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place, hence the writable data() buffer.
    std::string pattern = ::testing::TempDir() + "vantrel-registry-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    file_ = dir_ + "/classes.reg";
    // The variable stays set for the whole test and is restored when env_ is destroyed along with
    // the fixture.
    env_.emplace("VANTREL_REGISTRY", file_.c_str());
  }

  void TearDown() override {
    // Restoring write permission lets remove_all delete the folder's contents.
    chmod(dir_.c_str(), 0700);  // a test may have made it read-only
    std::error_code ignored;
    // The error_code overload keeps a failed cleanup from throwing.
    std::filesystem::remove_all(dir_, ignored);
  }

  std::string ReadFile() const {
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Binary mode writes line endings exactly as given, which the hand-written file test relies on.
  void WriteFile(const std::string& text) const { std::ofstream(file_, std::ios::binary) << text; }

  // Creates or opens a key under the classes root; on failure it records the layer's message and
  // returns nullptr.
  static HKEY Create(const char* path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, path, &key), ERROR_SUCCESS) << path << ": " << RegistryError();
    return key;
  }

  // The value, or "error N" so a mismatch shows the code.
  static std::string Query(HKEY key, const char* name) {
    std::string value;
    const LONG status = RegQueryValue(key, name, &value);
    return status == ERROR_SUCCESS ? value : "error " + std::to_string(status);
  }

  // Stops at the first status other than success, normally ERROR_NO_MORE_ITEMS.
  static std::vector<std::string> Subkeys(HKEY key) {
    std::vector<std::string> names;
    std::string name;
    for (DWORD i = 0; RegEnumKey(key, i, &name) == ERROR_SUCCESS; ++i) names.push_back(name);
    return names;
  }

  std::string dir_;
  std::string file_;
  std::optional<ScopedEnv> env_;
};

TEST_F(Registry, RoundTripsThroughTheFile) {
  // Creating a nested path also creates each missing parent, which is why CLSID and the class key
  // get sections of their own below.
  HKEY server = Create("CLSID\\{720ACFBB-A83B-42EF-B218-5F7F44BB8164}\\InprocServer32");
  // A null name sets the default value, written as @; an empty name does the same, as the filter's
  // value below shows.
  EXPECT_EQ(RegSetValue(server, nullptr, "/usr/lib/vantrel/VtEcho.so"), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValue(server, "ThreadingModel", "Both"), ERROR_SUCCESS);
  HKEY filter = nullptr;
  ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "CLSID\\{720ACFBB-A83B-42EF-B218-5F7F44BB8164}", &filter),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValue(filter, "", "Vantrel Echo"), ERROR_SUCCESS);

  // Sections are written parent before child with a blank line after each, and the default value
  // comes before named values.
  EXPECT_EQ(ReadFile(), std::string(kHeader) +
                            "[HKEY_CLASSES_ROOT\\CLSID]\n\n"
                            "[HKEY_CLASSES_ROOT\\CLSID\\{720ACFBB-A83B-42EF-B218-5F7F44BB8164}]\n"
                            "@=\"Vantrel Echo\"\n\n"
                            "[HKEY_CLASSES_ROOT\\CLSID\\{720ACFBB-A83B-42EF-B218-5F7F44BB8164}\\InprocServer32]\n"
                            "@=\"/usr/lib/vantrel/VtEcho.so\"\n"
                            "\"ThreadingModel\"=\"Both\"\n\n");
  EXPECT_EQ(Query(server, nullptr), "/usr/lib/vantrel/VtEcho.so");
  EXPECT_EQ(Query(server, "ThreadingModel"), "Both");
  EXPECT_EQ(Query(filter, "Missing"), "error " + std::to_string(ERROR_FILE_NOT_FOUND));

  // Every call reads the file afresh: another process's edit shows through open handles.
  std::string text = ReadFile();
  // Edits the file directly, as another process would, while the handles stay open.
  text.replace(text.find("Both"), 4, "Apartment");
  WriteFile(text);
  EXPECT_EQ(Query(server, "ThreadingModel"), "Apartment");

  // An unchanged value leaves the file alone (every write renames a new file into place,
  // so a write would change its inode); deleting every key leaves just the header.
  const auto inode = [&] {
    struct stat status {};
    stat(file_.c_str(), &status);
    return status.st_ino;
  };
  // An unchanged value, and a create of an existing key spelled in another case, must both leave
  // the same inode in place.
  const ino_t before = inode();
  EXPECT_EQ(RegSetValue(server, "ThreadingModel", "Apartment"), ERROR_SUCCESS);
  HKEY same = nullptr;
  EXPECT_EQ(RegCreateKey(filter, "inprocserver32", &same), ERROR_SUCCESS);
  EXPECT_EQ(inode(), before);
  RegCloseKey(same);
  // Keys are removed leaf to root, since a key with subkeys cannot be deleted.
  EXPECT_EQ(RegDeleteKey(filter, "InprocServer32"), ERROR_SUCCESS);
  // The handle still exists, but its key does not, so the query reports ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(Query(server, nullptr), "error " + std::to_string(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "CLSID\\{720ACFBB-A83B-42EF-B218-5F7F44BB8164}"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "CLSID"), ERROR_SUCCESS);
  EXPECT_EQ(ReadFile(), kHeader);
  // Handles whose keys are gone still close successfully.
  for (HKEY key : {server, filter}) EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(Registry, EnumeratesDirectSubkeysInNameOrder) {
  // Created out of order and in mixed case, with one grandchild under Alpha.
  for (const char* path : {"Filters\\gamma", "Filters\\Alpha\\Deep", "Filters\\beta"}) RegCloseKey(Create(path));
  HKEY filters = Create("Filters");
  // Order ignores case (Alpha, beta, gamma), and only direct children are listed, not Alpha\Deep.
  EXPECT_EQ(Subkeys(filters), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
  std::string name;
  // Index 3 is one past the three subkeys.
  EXPECT_EQ(RegEnumKey(filters, 3, &name), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(Subkeys(HKEY_CLASSES_ROOT), std::vector<std::string>{"Filters"});
  RegCloseKey(filters);
}

TEST_F(Registry, KeysAndValueNamesIgnoreCaseAndKeepTheirSpelling) {
  HKEY first = Create("Vantrel\\Plugins");
  HKEY second = nullptr;
  // A different case reaches the same key.
  ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "VANTREL\\plugins", &second), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValue(first, "ThreadingModel", "Both"), ERROR_SUCCESS);
  // Writing under a differently cased name replaces the value but keeps the first spelling of its
  // name.
  EXPECT_EQ(RegSetValue(second, "THREADINGMODEL", "Apartment"), ERROR_SUCCESS);
  EXPECT_EQ(Query(first, "threadingmodel"), "Apartment");
  RegCloseKey(Create("vantrel\\PLUGINS\\Extra"));

  // The file keeps the spelling each key and value was first created with.
  EXPECT_EQ(ReadFile(), std::string(kHeader) +
                            "[HKEY_CLASSES_ROOT\\Vantrel]\n\n"
                            "[HKEY_CLASSES_ROOT\\Vantrel\\Plugins]\n"
                            "\"ThreadingModel\"=\"Apartment\"\n\n"
                            "[HKEY_CLASSES_ROOT\\Vantrel\\Plugins\\Extra]\n\n");
  EXPECT_EQ(Subkeys(second), std::vector<std::string>{"Extra"});
  // Deletion also matches names without regard to case.
  EXPECT_EQ(RegDeleteKey(second, "EXTRA"), ERROR_SUCCESS);
  EXPECT_EQ(Subkeys(first), std::vector<std::string>{});
  RegCloseKey(first);
  RegCloseKey(second);
}

TEST_F(Registry, QuotesAndBackslashesRoundTrip) {
  // The values stress escaping: backslashes, embedded quotes, a lone quote, a trailing backslash,
  // an empty string, text that looks like a section or value line, and non-ASCII bytes.
  const char* const kValues[] = {R"(C:\Program Files\Vantrel\VtEcho.dll)",
                                 R"(say "hi")",
                                 R"(\")",
                                 R"(ends in a backslash\)",
                                 R"("")",
                                 "",
                                 R"([HKEY_CLASSES_ROOT\Fake])",
                                 R"(@="not a value line")",
                                 "Gr\xC3\xBC\xC3\x9F" "e"};
  HKEY key = Create("Escapes");
  for (std::size_t i = 0; i < std::size(kValues); ++i) {
    // Names also carry quotes and a backslash, so value names go through the same escaping.
    const std::string name = "name \"" + std::to_string(i) + "\" \\ end";
    ASSERT_EQ(RegSetValue(key, name.c_str(), kValues[i]), ERROR_SUCCESS) << RegistryError();
  }
  for (std::size_t i = 0; i < std::size(kValues); ++i) {
    const std::string name = "name \"" + std::to_string(i) + "\" \\ end";
    EXPECT_EQ(Query(key, name.c_str()), kValues[i]);
  }
  // In the file a quote is written as \" and a backslash as \\, in names and values alike.
  EXPECT_NE(ReadFile().find(R"("name \"0\" \\ end"="C:\\Program Files\\Vantrel\\VtEcho.dll")"), std::string::npos);
  RegCloseKey(key);
}

TEST_F(Registry, ReadsAHandWrittenFile) {
  // Line endings from another system, the root's name in another case, a section that
  // implies its parent, a key named twice and escapes written by hand.
  WriteFile(
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[hkey_classes_root\\Media\\Echo]\r\n"
      "\"Path\"=\"C:\\\\VtEcho.dll\"\r\n"
      "\r\n"
      "[HKEY_CLASSES_ROOT\\media\\ECHO]  \r\n"
      "@=\"The \\\"Echo\\\"\"\r\n");
  HKEY media = nullptr;
  // Media appears only inside the Media\Echo section name, yet it opens and lists Echo as a
  // subkey.
  ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "Media", &media), ERROR_SUCCESS) << RegistryError();
  EXPECT_EQ(Subkeys(media), std::vector<std::string>{"Echo"});
  HKEY echo = nullptr;
  ASSERT_EQ(RegOpenKey(media, "echo", &echo), ERROR_SUCCESS);
  // Both sections name the same key in different cases, so their values merge: Path from the
  // first, the default from the second.
  EXPECT_EQ(Query(echo, "path"), "C:\\VtEcho.dll");
  EXPECT_EQ(Query(echo, nullptr), "The \"Echo\"");
  // The next change writes it back in the one form this layer writes.
  EXPECT_EQ(RegSetValue(echo, "Rate", "48000"), ERROR_SUCCESS);
  EXPECT_EQ(ReadFile(), std::string(kHeader) +
                            "[HKEY_CLASSES_ROOT\\Media]\n\n"
                            "[HKEY_CLASSES_ROOT\\Media\\Echo]\n"
                            "@=\"The \\\"Echo\\\"\"\n"
                            "\"Path\"=\"C:\\\\VtEcho.dll\"\n"
                            "\"Rate\"=\"48000\"\n\n");
  RegCloseKey(echo);
  RegCloseKey(media);
}

TEST_F(Registry, DeletesOnlyKeysWithoutSubkeys) {
  HKEY leaf = Create("Parent\\Child");
  EXPECT_EQ(RegSetValue(leaf, "Name", "value"), ERROR_SUCCESS);
  // A key with subkeys is refused with ERROR_ACCESS_DENIED, and RegistryError says why.
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "Parent"), ERROR_ACCESS_DENIED);
  EXPECT_NE(RegistryError().find("has subkeys"), std::string::npos) << RegistryError();
  EXPECT_EQ(Subkeys(HKEY_CLASSES_ROOT), std::vector<std::string>{"Parent"});
  // A missing leaf and a missing parent both give ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "Parent\\Missing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "Nowhere\\Child"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "Parent\\Child"), ERROR_SUCCESS);
  // A second delete finds nothing.
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "Parent\\Child"), ERROR_FILE_NOT_FOUND);
  // Its values went with it: the key comes back empty.
  RegCloseKey(Create("Parent\\Child"));
  // The old handle reaches the recreated key, whose values are gone.
  EXPECT_EQ(Query(leaf, "Name"), "error " + std::to_string(ERROR_FILE_NOT_FOUND));
  RegCloseKey(leaf);
}

TEST_F(Registry, AnOpenKeyOutlivesItsDeletion) {
  HKEY settings = Create("Plugin\\Settings");
  // The handle stays open after its key and its parent are deleted.
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "Plugin\\Settings"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "Plugin"), ERROR_SUCCESS);
  std::string text;
  // Every call through it then fails with ERROR_FILE_NOT_FOUND, and the message names the key's
  // full path.
  EXPECT_EQ(RegSetValue(settings, "Rate", "44100"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValue(settings, "Rate", &text), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegEnumKey(settings, 0, &text), ERROR_FILE_NOT_FOUND);
  EXPECT_NE(RegistryError().find("HKEY_CLASSES_ROOT\\Plugin\\Settings"), std::string::npos) << RegistryError();
  HKEY again = nullptr;
  // Creating with a null subkey through the stale handle brings its key back, parent included, and
  // both handles then work.
  ASSERT_EQ(RegCreateKey(settings, nullptr, &again), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValue(settings, "Rate", "44100"), ERROR_SUCCESS);
  EXPECT_EQ(Query(again, "Rate"), "44100");
  RegCloseKey(again);
  RegCloseKey(settings);
}

TEST_F(Registry, RefusesInvalidArgumentsWithoutTouchingTheFile) {
  HKEY key = nullptr;
  // Empty path components, leading or trailing separators and line breaks are refused, and the
  // out-handle stays null.
  for (const char* subKey : {"A\\\\B", "\\A", "A\\", "A\nB"}) {
    EXPECT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, subKey, &key), ERROR_INVALID_PARAMETER) << subKey;
    EXPECT_EQ(key, nullptr);
  }
  EXPECT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "A", nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegOpenKey(nullptr, "A", &key), ERROR_INVALID_PARAMETER);
  // Values are stored on single lines, so a line break is refused.
  EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Name", "two\nlines"), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Name", nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "Name", nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegEnumKey(HKEY_CLASSES_ROOT, 0, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, ""), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_PARAMETER);
  // The predefined key stays open whatever its callers do.
  EXPECT_EQ(RegCloseKey(HKEY_CLASSES_ROOT), ERROR_SUCCESS);
  // None of the refused calls created the file.
  EXPECT_FALSE(std::filesystem::exists(file_));
  RegCloseKey(Create("A"));
}

TEST_F(Registry, AMissingFileIsAnEmptyRegistry) {
  // The folders above this path do not exist yet; this ScopedEnv overrides the fixture's and is
  // destroyed first.
  const std::string nested = dir_ + "/not/yet/classes.reg";
  const ScopedEnv env("VANTREL_REGISTRY", nested.c_str());
  HKEY key = nullptr;
  std::string text;
  // With no file, opening a key fails, the root has no subkeys and it has no default value.
  EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "CLSID", &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegEnumKey(HKEY_CLASSES_ROOT, 0, &text), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, nullptr, &text), ERROR_FILE_NOT_FOUND);
  // Reading creates nothing; the first change creates the folders too.
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/not"));
  RegCloseKey(Create("CLSID"));
  EXPECT_TRUE(std::filesystem::exists(nested));
  // RegistryPath reports the path in effect now.
  EXPECT_EQ(RegistryPath(), nested);
}

TEST_F(Registry, MalformedFilesAreReportedAndNeverRewritten) {
  const std::string header = kHeader;
  struct Case {
    const char* what;
    std::string text;
    int line;
  };
  const Case kCases[] = {
      {"older header", "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\A]\n", 1},
      {"junk line", header + "[HKEY_CLASSES_ROOT\\A]\n@=\"x\"\njunk\n", 5},
      {"unterminated string", header + "[HKEY_CLASSES_ROOT\\A]\n\"Name\"=\"open\n", 4},
      {"unknown escape", header + "[HKEY_CLASSES_ROOT\\A]\n\"Name\"=\"a\\nb\"\n", 4},
      {"text after a value", header + "[HKEY_CLASSES_ROOT\\A]\n@=\"x\" y\n", 4},
      {"value before any section", header + "@=\"x\"\n", 3},
      {"section outside the classes root", header + "[HKEY_CLASSES_ROOT\\A]\n\n[HKEY_LOCAL_MACHINE\\B]\n", 5},
      {"unclosed section", header + "[HKEY_CLASSES_ROOT\\A\n", 3},
      {"empty key name", header + "[HKEY_CLASSES_ROOT\\A\\\\B]\n", 3},
      {"number value", header + "[HKEY_CLASSES_ROOT\\A]\n\"Size\"=dword:00000001\n", 4},
      {"a key nested too deep", header + "[HKEY_CLASSES_ROOT" + Repeat("\\k", 600) + "]\n", 3},
      {"a line too long", header + "[HKEY_CLASSES_ROOT\\A]\n@=\"" + std::string(70000, 'x') + "\"\n", 4},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    WriteFile(c.text);
    HKEY key = nullptr;
    // While the file is malformed, reads and writes alike fail with ERROR_BADDB.
    EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "A", &key), ERROR_BADDB);
    // The message must begin with "path:line: ".
    EXPECT_EQ(RegistryError().rfind(file_ + ":" + std::to_string(c.line) + ": ", 0), 0u) << RegistryError();
    EXPECT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "B", &key), ERROR_BADDB);
    EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Name", "value"), ERROR_BADDB);
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "A"), ERROR_BADDB);
    // None of the failing writes changed the file.
    EXPECT_EQ(ReadFile(), c.text);
  }
}

TEST_F(Registry, KeysNestAsDeepAsTheLimitAndNoDeeper) {
  // kMaxRegKeyDepth components: "k\" repeated depth − 1 times, then a final k.
  const std::string deepest = Repeat("k\\", kMaxRegKeyDepth - 1) + "k";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, deepest.c_str(), &key), ERROR_SUCCESS) << RegistryError();
  ASSERT_EQ(RegSetValue(key, nullptr, "bottom"), ERROR_SUCCESS);
  RegCloseKey(key);
  const std::string before = ReadFile();
  // One level more is refused as an invalid parameter, and the file is unchanged.
  EXPECT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, (deepest + "\\k").c_str(), &key), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(ReadFile(), before);
  std::string value;
  // The deepest key reads back, so the reader accepts the same depth the writer does.
  ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, deepest.c_str(), &key), ERROR_SUCCESS) << RegistryError();
  EXPECT_EQ(RegQueryValue(key, nullptr, &value), ERROR_SUCCESS);
  EXPECT_EQ(value, "bottom");
  RegCloseKey(key);
}

TEST_F(Registry, ATransactionIsOneChangeAndKeepsWhatOthersWroteMeanwhile) {
  HKEY key = Create("Old\\Gone");
  ASSERT_EQ(RegSetValue(key, "Stays", "1"), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValue(key, "Dropped", "1"), ERROR_SUCCESS);
  RegCloseKey(key);
  // After Begin, Reg* calls in this process go to a scratch copy until Commit or Abort.
  RegistryTransaction transaction;
  ASSERT_EQ(transaction.Begin(), ERROR_SUCCESS) << RegistryError();
  EXPECT_NE(RegistryPath(), file_) << "calls go to the scratch copy";
  key = Create("New\\Class");
  ASSERT_EQ(RegSetValue(key, nullptr, "made"), ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "Old\\Gone", &key), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValue(key, "Stays", "2"), ERROR_SUCCESS);
  RegCloseKey(key);
  // Deleting and recreating Old\Gone drops Dropped, so Commit must carry the deletion as well as
  // the additions.
  ASSERT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "Old\\Gone"), ERROR_SUCCESS);
  ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "Old\\Gone", &key), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValue(key, "Stays", "2"), ERROR_SUCCESS);
  RegCloseKey(key);
  // The real file still holds the state from before Begin.
  const std::string untouched = ReadFile();
  // Another process registers meanwhile, into the real file.
  const std::string other = RunInChild([this] {
    // The child sets the variable to the real file, so its key lands there and not in the scratch
    // copy.
    setenv("VANTREL_REGISTRY", file_.c_str(), 1);
    HKEY made = nullptr;
    const LONG created = RegCreateKey(HKEY_CLASSES_ROOT, "Other", &made);
    RegCloseKey(made);
    return std::to_string(created);
  });
  // "0" is ERROR_SUCCESS as text.
  ASSERT_EQ(other, "0");
  EXPECT_NE(ReadFile(), untouched);
  // Commit applies the transaction's changes to the file as it now stands: Other survives beside
  // New and Old, and Dropped is gone.
  ASSERT_EQ(transaction.Commit(), ERROR_SUCCESS) << RegistryError();
  EXPECT_EQ(RegistryPath(), file_);
  EXPECT_EQ(ReadFile(), std::string(kHeader) +
                            "[HKEY_CLASSES_ROOT\\New]\n\n[HKEY_CLASSES_ROOT\\New\\Class]\n@=\"made\"\n\n"
                            "[HKEY_CLASSES_ROOT\\Old]\n\n[HKEY_CLASSES_ROOT\\Old\\Gone]\n\"Stays\"=\"2\"\n\n"
                            "[HKEY_CLASSES_ROOT\\Other]\n\n");
  // An aborted one writes nothing.
  const std::string committed = ReadFile();
  // The same object can begin again after a commit.
  ASSERT_EQ(transaction.Begin(), ERROR_SUCCESS);
  RegCloseKey(Create("Never"));
  // Abort drops the scratch changes and points calls back at the real file.
  transaction.Abort();
  EXPECT_EQ(RegistryPath(), file_);
  EXPECT_EQ(ReadFile(), committed);
}

// Registering what is registered already, while another process unregisters it: the
// keys the transaction left as they were are not brought back empty, and a key whose value
// it changed comes back whole, never with that value alone.
TEST_F(Registry, ATransactionRestoresNoKeyItLeftAsItWas) {
  // Both keys exist before the transaction, each with the same two values.
  for (const char* name : {"Same\\Server", "Moved\\Server"}) {
    HKEY key = Create(name);
    ASSERT_EQ(RegSetValue(key, nullptr, "library"), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValue(key, "Model", "Both"), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  RegistryTransaction transaction;
  ASSERT_EQ(transaction.Begin(), ERROR_SUCCESS) << RegistryError();
  // Same\Server is written with the values it already has, so the transaction leaves it unchanged.
  HKEY key = Create("Same\\Server");
  ASSERT_EQ(RegSetValue(key, nullptr, "library"), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValue(key, "Model", "Both"), ERROR_SUCCESS);
  RegCloseKey(key);
  key = Create("Moved\\Server");
  // Only Moved\Server's default value changes; Model is not touched.
  ASSERT_EQ(RegSetValue(key, nullptr, "elsewhere"), ERROR_SUCCESS);
  RegCloseKey(key);
  const std::string other = RunInChild([this] {
    setenv("VANTREL_REGISTRY", file_.c_str(), 1);
    LONG result = ERROR_SUCCESS;
    // In the real file the child deletes both servers and their parents, leaf first.
    for (const char* name : {"Same\\Server", "Same", "Moved\\Server", "Moved"}) {
      if (const LONG deleted = RegDeleteKey(HKEY_CLASSES_ROOT, name); deleted != ERROR_SUCCESS) result = deleted;
    }
    return std::to_string(result);
  });
  ASSERT_EQ(other, "0");
  // Same stays deleted, since the transaction left it as it was, while Moved\Server comes back
  // whole: the new default and the Model it kept.
  ASSERT_EQ(transaction.Commit(), ERROR_SUCCESS) << RegistryError();
  EXPECT_EQ(ReadFile(), std::string(kHeader) +
                            "[HKEY_CLASSES_ROOT\\Moved]\n\n"
                            "[HKEY_CLASSES_ROOT\\Moved\\Server]\n@=\"elsewhere\"\n\"Model\"=\"Both\"\n\n");
}

TEST_F(Registry, AnUnwritableFolderIsReportedAndTheOldFileKept) {
  HKEY kept = Create("Kept");
  ASSERT_EQ(RegSetValue(kept, nullptr, "old"), ERROR_SUCCESS);
  RegCloseKey(kept);
  const std::string before = ReadFile();
  // Read and execute only: the file can be read, but no new file can be created in the folder.
  ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
  // Root writes through permissions, so the attempt runs in a child that gives them up.
  const std::string outcome = RunInChild([] {
    // As root, the child gives up its supplementary groups, group and user; if any step fails, the
    // test is skipped.
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
      return std::string("skip");
    }
    HKEY key = nullptr;
    const LONG created = RegCreateKey(HKEY_CLASSES_ROOT, "New", &key);
    const std::string error = RegistryError();
    HKEY reopened = nullptr;
    const LONG opened = RegOpenKey(HKEY_CLASSES_ROOT, "Kept", &reopened);
    // The create code, the open code and the message travel back as one line of text.
    return std::to_string(created) + " " + std::to_string(opened) + " " + error;
  });
  if (outcome == "skip") GTEST_SKIP() << "cannot give up root to test permissions";
  // The create fails with ERROR_WRITE_FAULT and a message naming the file and the system error,
  // while reading still succeeds.
  EXPECT_EQ(outcome, std::to_string(ERROR_WRITE_FAULT) + " " + std::to_string(ERROR_SUCCESS) + " " + file_ +
                         ": cannot write (Permission denied)");
  EXPECT_EQ(ReadFile(), before);
  // No .tmp file is left beside the registry.
  EXPECT_FALSE(std::filesystem::exists(file_ + ".tmp"));
}

TEST_F(Registry, ConcurrentProcessesLoseNoRegistration) {
  // Four processes with 40 keys each make 160 keys, each created and given a value, all racing on
  // one file.
  constexpr int kProcesses = 4;
  constexpr int kKeysEach = 40;
  // Every child waits on this pipe; closing its last write end starts them all at once.
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child closes its own write end; otherwise that end would stay open and its read would
      // never see end of file.
      close(start[1]);
      char go;
      // read returns 0 only once every write end is closed.
      while (read(start[0], &go, 1) > 0) {
      }
      int failures = 0;
      for (int i = 0; i < kKeysEach; ++i) {
        const std::string path = "Concurrent\\Process" + std::to_string(p) + "\\Key" + std::to_string(i);
        HKEY key = nullptr;
        if (RegCreateKey(HKEY_CLASSES_ROOT, path.c_str(), &key) != ERROR_SUCCESS) {
          ++failures;
          continue;
        }
        // The comparison adds 1 for each failed write.
        failures += RegSetValue(key, "Owner", path.c_str()) != ERROR_SUCCESS;
        RegCloseKey(key);
      }
      // _exit keeps the child out of the test framework; its status carries the result.
      _exit(failures == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  // Closing the parent's ends, the last write end among them, releases every child at once.
  close(start[0]);
  close(start[1]);
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Each child must exit normally with status 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  HKEY concurrent = nullptr;
  ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "Concurrent", &concurrent), ERROR_SUCCESS) << RegistryError();
  // Exactly one subtree per process under Concurrent.
  EXPECT_EQ(Subkeys(concurrent).size(), static_cast<std::size_t>(kProcesses));
  for (int p = 0; p < kProcesses; ++p) {
    for (int i = 0; i < kKeysEach; ++i) {
      const std::string path = "Process" + std::to_string(p) + "\\Key" + std::to_string(i);
      HKEY key = nullptr;
      ASSERT_EQ(RegOpenKey(concurrent, path.c_str(), &key), ERROR_SUCCESS) << path;
      // Each key holds its own path as Owner, so no process's write was lost to another's rewrite.
      EXPECT_EQ(Query(key, "Owner"), "Concurrent\\" + path);
      RegCloseKey(key);
    }
  }
  RegCloseKey(concurrent);
}

TEST(RegistryPath, FollowsTheEnvironment) {
  struct Case {
    const char* registry;
    const char* configHome;
    const char* home;
    const char* path;
  };
  // A set VANTREL_REGISTRY wins. When it is empty or unset, an absolute XDG_CONFIG_HOME is used;
  // an unset, empty or relative one falls back to HOME/.config. Under either folder the file is
  // vantrel/classes.reg.
  const Case kCases[] = {
      {"/srv/classes.reg", "/cfg", "/home/u", "/srv/classes.reg"},
      {"", "/cfg", "/home/u", "/cfg/vantrel/classes.reg"},
      {nullptr, nullptr, "/home/u", "/home/u/.config/vantrel/classes.reg"},
      {nullptr, "", "/home/u", "/home/u/.config/vantrel/classes.reg"},
      {nullptr, "relative/cfg", "/home/u", "/home/u/.config/vantrel/classes.reg"},
  };
  for (const Case& c : kCases) {
    // The three ScopedEnv objects restore the variables at the end of each iteration, in reverse
    // order.
    const ScopedEnv registry("VANTREL_REGISTRY", c.registry);
    const ScopedEnv configHome("XDG_CONFIG_HOME", c.configHome);
    const ScopedEnv home("HOME", c.home);
    EXPECT_EQ(RegistryPath(), c.path);
  }
}

}  // namespace
