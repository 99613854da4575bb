// The registry's list of plug-ins read while another process registers and unregisters
// others: every listing is one consistent view, so a plug-in registered all along is never
// left out.
#include "hosting/plugin_catalog.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/registry.h"

namespace {
// A host-list entry as registration writes it: its class key and its key in the list.
void Register(const std::string& clsid, const std::string& name) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, ("CLSID\\" + clsid + "\\InprocServer32").c_str(), &key), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValue(key, nullptr, ("/plugins/" + name + ".so").c_str()), ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, ("CakewalkPlugIns\\" + clsid).c_str(), &key), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValue(key, "Description", name.c_str()), ERROR_SUCCESS);
  RegCloseKey(key);
}

std::string Clsid(int n) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-0000-0000-0000-000000000000}", n);
  return text;
}
}  // namespace

TEST(PluginCatalog, AListingUnderConcurrentRegistrationLeavesNoneOut) {
  std::string folder = ::testing::TempDir() + "vantrel-catalog-XXXXXX";
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  setenv("VANTREL_REGISTRY", (folder + "/classes.reg").c_str(), 1);
  // Ten that stay, with identifiers that sort after every one the other process churns.
  for (int n = 0; n < 10; ++n) Register(Clsid(0x7F000000 + n), "Stable " + std::to_string(n));
  const pid_t churn = fork();
  ASSERT_GE(churn, 0);
  if (churn == 0) {
    // Entries that come and go in front of the stable ones, shifting their positions.
    for (int round = 0;; ++round) {
      HKEY key = nullptr;
      RegCreateKey(HKEY_CLASSES_ROOT, ("CakewalkPlugIns\\" + Clsid(round % 50)).c_str(), &key);
      RegCloseKey(key);
      if (round % 2) RegDeleteKey(HKEY_CLASSES_ROOT, ("CakewalkPlugIns\\" + Clsid((round + 25) % 50)).c_str());
    }
  }
  // The listings begin once the other process is changing the registry.
  HKEY first = nullptr;
  while (RegOpenKey(HKEY_CLASSES_ROOT, ("CakewalkPlugIns\\" + Clsid(0)).c_str(), &first) != ERROR_SUCCESS) usleep(1000);
  RegCloseKey(first);
  int incomplete = 0;
  for (int listing = 0; listing < 300; ++listing) {
    const std::vector<PluginEntry> entries = RegisteredPlugins();
    const auto stable = std::count_if(entries.begin(), entries.end(),
                                      [](const PluginEntry& entry) { return entry.displayName.starts_with("Stable"); });
    if (stable != 10) ++incomplete;
  }
  kill(churn, SIGKILL);
  waitpid(churn, nullptr, 0);
  unsetenv("VANTREL_REGISTRY");
  std::filesystem::remove_all(folder);
  EXPECT_EQ(incomplete, 0);
}
