#include "host/interruption.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

// A signal handler reaches only static storage: these slots are the one process-wide state
// the host keeps. A slot is claimed by one thread, its path written, and only then marked
// ready for the handler.
struct Slot {
  std::atomic<bool> claimed{false};
  std::atomic<bool> ready{false};
  char path[PATH_MAX] = {};
};
constexpr int kSlots = 8;
Slot gSlots[kSlots];
std::once_flag gInstalled;

void RemoveAndDie(int signal) {
  // Only async-signal-safe calls: unlink, and raise with the default action restored
  // (SA_RESETHAND), so the process ends by this very signal.
  for (Slot& slot : gSlots) {
    if (slot.ready.load()) ::unlink(slot.path);
  }
  ::raise(signal);
}

void Install() {
  for (int signal : {SIGINT, SIGTERM}) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RemoveAndDie;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace

int RemoveOnInterruption(const std::string& path) {
  static_assert(std::atomic<bool>::is_always_lock_free, "the handler reads the flags");
  if (path.size() >= PATH_MAX) return -1;
  std::call_once(gInstalled, Install);
  for (int ticket = 0; ticket < kSlots; ++ticket) {
    Slot& slot = gSlots[ticket];
    bool expected = false;
    if (!slot.claimed.compare_exchange_strong(expected, true)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.ready.store(true);
    return ticket;
  }
  return -1;
}

void ForgetOnInterruption(int ticket) {
  if (ticket < 0 || ticket >= kSlots) return;
  gSlots[ticket].ready.store(false);
  gSlots[ticket].claimed.store(false);
}
