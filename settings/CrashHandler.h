// Crash handling: on a fatal signal (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL)
// the handler writes the emergency song snapshot that the engine keeps ready
// (the open song as a protected song file) to RiffBox.tmp, writes a small
// text dump into the dump folder, then hands the signal on to the handler
// that was there before (by default the process ends with that signal).
// The handler is bounded: after 10 s SIGALRM ends the process, and a fault
// inside the handler ends it at once with the signal's default action.
//
// Dump file: <dump folder>/YYYYMMDD-HHMMSS.dmp (local time), text:
//   RiffBox crash dump
//   time: YYYY-MM-DD HH:MM:SS
//   signal: <number> <name>        code: <si_code>
//   fault address: 0x...
//   process: <pid>  thread: <tid>
//   registers: one "name 0x..." per line (x86-64, AArch64)
//   backtrace: one frame per line
//   memory map: the process's mappings (/proc/self/maps)
//
// The handler itself only uses async-signal-safe calls: the paths are copied
// at install time, the local-time offset is taken then as well (a daylight
// saving change later in the run shifts the dump's name by that hour), and
// the backtrace machinery is loaded before any crash.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace settings {

// Installs the handler for the five fatal signals. dumpFolder: where dumps
// go (created on the first crash). False when a path is too long or a handler
// cannot be installed. Calling it again replaces the paths.
bool InstallCrashFilter(const std::string& dumpFolder, const std::string& emergencySongPath);
// The program's own places: the executable's folder + "/dump", and
// RiffBox.tmp in the control's folder.
bool InstallCrashFilter();

// Gives the calling thread its own signal stack, so that a stack overflow on
// it still reaches the handler. InstallCrashFilter does this for its caller;
// long-lived worker threads call it when they start.
void PrepareThreadForCrashHandling();

// The bytes a crash writes to the emergency song path, prepared outside the
// handler (which must not allocate, convert text or encipher: the heap may
// be corrupt). Replaces the earlier snapshot; empty removes it. Any thread.
void SetEmergencySnapshot(std::string bytes);

// "YYYYMMDD-HHMMSS.dmp" of a local date and time.
std::string DumpFileName(const std::tm& local);

struct CivilTime {
  int year, month, day, hour, minute, second;
};
// Calendar date and time of seconds since 1970-01-01 00:00:00 (no time zone
// applied). Async-signal-safe.
CivilTime CivilTimeFromEpoch(int64_t seconds);

}  // namespace settings
