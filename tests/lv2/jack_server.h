// A JACK server of the test's own, with the dummy backend (no sound card, no realtime
// scheduling), under a name no other server on the machine has: started for a test suite
// and stopped after it. Clients of the process find it through JACK_DEFAULT_SERVER.
#pragma once

#include <sys/types.h>

#include <string>

class DummyJackServer {
 public:
  // Starts the server at `rate` in periods of `period` frames; logs into `folder`.
  DummyJackServer(const std::string& folder, unsigned rate, unsigned period);
  ~DummyJackServer();
  DummyJackServer(const DummyJackServer&) = delete;
  DummyJackServer& operator=(const DummyJackServer&) = delete;

  // Whether a client could list the server's ports before the start timed out.
  bool Running() const { return running_; }
  std::string Log() const;

 private:
  std::string folder_;
  pid_t pid_ = 0;
  bool running_ = false;
};
