// A private sound server for the tests of the device path: a PulseAudio
// daemon in a folder of its own with one null sink (the default sink) whose
// monitor is the default source, and nothing else. What is played on the
// sink can be recorded from the monitor. The process is pointed at it with
// PULSE_SERVER, so PortAudio's ALSA backend reaches it through the pulse
// plugin as its default device.
//
// Start it before anything in the process opens a sound device (ALSA reads
// its configuration once). Every test process gets its own daemon.
#pragma once

#include <string>

#include "TempDir.h"

namespace testing_support {

class PulseServer {
 public:
  PulseServer();
  ~PulseServer();
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  // False with Why() when the daemon could not start (then skip).
  bool Running() const { return running_; }
  const std::string& Why() const { return why_; }

  // The sink disappears (as when a device is unplugged) / comes back.
  bool RemoveSink();
  bool AddSink();
  // The whole server goes away / starts again at the same address.
  void Stop();
  bool Start();

 private:
  bool Pactl(const std::string& command, const std::string& argument = "");

  TempDir dir_;
  std::string runtime_;
  std::string socket_;
  std::string script_;
  bool running_ = false;
  std::string why_;
};

}  // namespace testing_support
