// Another program run to its end from a benchmark, with what it cost the machine.
#pragma once

#include <string>
#include <vector>

struct ChildRun {
  bool ok = false;          // started, and exited with 0
  double cpuSeconds = 0.0;  // user and system time of the program and its children
};

// Runs `arguments` (found on PATH) with the benchmark's environment plus `environment`
// ("NAME=value" entries, which override), its output and errors into `log`.
ChildRun RunProgram(std::vector<std::string> arguments, const std::vector<std::string>& environment = {},
                    const std::string& log = "/dev/null");
