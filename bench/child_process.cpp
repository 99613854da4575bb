/*
 * Starts another program with a merged environment and its output sent to a log file, waits for
 * it, and reports whether it exited with 0 and how much user and system CPU time it used. A
 * failure to spawn or to wait returns the default ChildRun: not ok, at zero seconds.
 */
#include "bench/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace {
// The name of a "NAME=value" entry, with its '='.
std::string NameOf(const char* entry) {
  const char* equals = std::strchr(entry, '=');
  // An entry without '=' is its own name.
  return equals ? std::string(entry, equals + 1) : std::string(entry);
}
}  // namespace

ChildRun RunProgram(std::vector<std::string> arguments, const std::vector<std::string>& environment,
                    const std::string& log) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> entries = environment;
  for (char** entry = environ; *entry; ++entry) {
    const std::string name = NameOf(*entry);
    bool overridden = false;
    // An inherited entry is dropped when an added entry begins with its name and '=': "PATH="
    // matches "PATH=/x" but not "PATHX=1".
    for (const std::string& added : environment) overridden = overridden || added.rfind(name, 0) == 0;
    if (!overridden) entries.emplace_back(*entry);
  }
  std::vector<char*> envp;
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Added after the open, so stderr shares the log's descriptor.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ChildRun run;
  if (spawned != 0) return run;
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return run;
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
  run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}
