/*
 * Starts a jackd process with the dummy backend under a server name built from this process's id,
 * and exports that name as JACK_DEFAULT_SERVER so later JACK clients of the process reach it. The
 * constructor sends jackd's output to jackd.log in the folder, then runs jack_lsp every 100 ms, up
 * to 100 times, and marks the server running at the first success. The destructor terminates and
 * reaps the child, and Log reads the log back.
 */
#include "tests/lv2/jack_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

DummyJackServer::DummyJackServer(const std::string& folder, unsigned rate, unsigned period) : folder_(folder) {
  const std::string name = "vt-lv2-test-" + std::to_string(::getpid());
  ::setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
  const std::string rateText = std::to_string(rate);
  const std::string periodText = std::to_string(period);
  // Synchronous, with a long client timeout: on a loaded machine a late client is waited for
  // instead of having its cycle left silent.
  const char* args[] = {"jackd", "--no-realtime", "--sync", "--timeout", "5000", "-n", name.c_str(), "-d", "dummy",
                        "-r", rateText.c_str(), "-p", periodText.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string log = folder_ + "/jackd.log";
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The file opened as descriptor 1 must exist before this step, so both of jackd's streams end up
  // in the same log.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // A zero pid_ skips the polling loop and makes the destructor return at once.
  if (posix_spawnp(&pid_, "jackd", &actions, nullptr, const_cast<char**>(args), environ) != 0) pid_ = 0;
  posix_spawn_file_actions_destroy(&actions);
  // Up once a client can list its ports (at most 10 s).
  for (int tries = 0; pid_ != 0 && tries < 100; ++tries) {
    // jack_lsp inherits the JACK_DEFAULT_SERVER set above, so it queries this server only.
    const int status = std::system("jack_lsp > /dev/null 2>&1");
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      running_ = true;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

DummyJackServer::~DummyJackServer() {
  if (pid_ == 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

std::string DummyJackServer::Log() const {
  std::ifstream in(folder_ + "/jackd.log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
