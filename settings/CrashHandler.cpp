#include "settings/CrashHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

#include "platform/Folders.h"
#include "platform/SignalStack.h"
#include "platform/Text.h"
#include "settings/SettingsStore.h"

namespace settings {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int kMaxFrames = 64;

// The handler never waits longer than this for its own work (a backtrace of
// a smashed stack, a dump folder on a hung disk): then SIGALRM ends the process.
constexpr unsigned kHandlerSeconds = 10;

struct CrashState {
  char dumpFolder[PATH_MAX] = {};
  char emergencySongPath[PATH_MAX] = {};
  char emergencyPartPath[PATH_MAX + 8] = {};
  long utcOffsetSeconds = 0;
  struct sigaction previous[sizeof(kFatalSignals) / sizeof(kFatalSignals[0])] = {};
  // The emergency song, prepared outside the handler; the handler only
  // writes these bytes. Owned by SetEmergencySnapshot.
  std::atomic<const std::string*> snapshot{nullptr};
  // The kernel id of the thread in the handler, 0 while none is.
  std::atomic<long> handlingThread{0};
};

CrashState gCrash;

// A fixed buffer that async-signal-safe code formats into.
class LineBuffer {
 public:
  void Text(const char* text) {
    while (*text && used_ < sizeof(data_)) data_[used_++] = *text++;
  }
  void Decimal(int64_t value, int width = 0) {
    char digits[24];
    int n = 0;
    const bool negative = value < 0;
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
      digits[n++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude && n < 23);
    while (n < width && n < 23) digits[n++] = '0';
    if (negative) Char('-');
    while (n) Char(digits[--n]);
  }
  void Hex(uint64_t value) {
    Text("0x");
    for (int shift = 60; shift >= 0; shift -= 4) Char("0123456789abcdef"[(value >> shift) & 0xF]);
  }
  void Char(char c) {
    if (used_ < sizeof(data_)) data_[used_++] = c;
  }
  void FlushTo(int fd) {
    size_t done = 0;
    while (done < used_) {
      const ssize_t n = ::write(fd, data_ + done, used_ - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    used_ = 0;
  }
  const char* CString() {
    data_[used_ < sizeof(data_) ? used_ : sizeof(data_) - 1] = '\0';
    return data_;
  }

 private:
  char data_[PATH_MAX + 256];
  size_t used_ = 0;
};

const char* SignalName(int signal) {
  switch (signal) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGABRT:
      return "SIGABRT";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
    default:
      return "?";
  }
}

void WriteRegister(LineBuffer& line, int fd, const char* name, uint64_t value) {
  line.Text("  ");
  line.Text(name);
  line.Char(' ');
  line.Hex(value);
  line.Char('\n');
  line.FlushTo(fd);
}

void WriteRegisters(LineBuffer& line, int fd, const void* context) {
  if (!context) return;
  const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  static const struct {
    const char* name;
    int index;
  } kRegisters[] = {{"rip", REG_RIP}, {"rsp", REG_RSP}, {"rbp", REG_RBP}, {"rax", REG_RAX}, {"rbx", REG_RBX},
                    {"rcx", REG_RCX}, {"rdx", REG_RDX}, {"rsi", REG_RSI}, {"rdi", REG_RDI}, {"r8", REG_R8},
                    {"r9", REG_R9},   {"r10", REG_R10}, {"r11", REG_R11}, {"r12", REG_R12}, {"r13", REG_R13},
                    {"r14", REG_R14}, {"r15", REG_R15}, {"eflags", REG_EFL}};
  for (const auto& reg : kRegisters)
    WriteRegister(line, fd, reg.name, static_cast<uint64_t>(uc->uc_mcontext.gregs[reg.index]));
#elif defined(__aarch64__)
  WriteRegister(line, fd, "pc", uc->uc_mcontext.pc);
  WriteRegister(line, fd, "sp", uc->uc_mcontext.sp);
  static const char* const kNames[] = {"x0",  "x1",  "x2",  "x3",  "x4",  "x5",  "x6",  "x7",
                                       "x8",  "x9",  "x10", "x11", "x12", "x13", "x14", "x15",
                                       "x16", "x17", "x18", "x19", "x20", "x21", "x22", "x23",
                                       "x24", "x25", "x26", "x27", "x28", "x29", "x30"};
  for (int i = 0; i < 31; ++i) WriteRegister(line, fd, kNames[i], uc->uc_mcontext.regs[i]);
#else
  (void)line;
  (void)fd;
#endif
}

// The process's mappings, so that the frames of position-independent code can
// be turned into source lines later (addr2line with the module's offset).
void CopyMemoryMap(int fd) {
  const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (maps < 0) return;
  LineBuffer line;
  line.Text("memory map:\n");
  line.FlushTo(fd);
  char chunk[4096];
  for (ssize_t n; (n = ::read(maps, chunk, sizeof(chunk))) > 0;) {
    if (::write(fd, chunk, static_cast<size_t>(n)) != n) break;
  }
  ::close(maps);
}

void WriteDump(int signal, const siginfo_t* info, const void* context) {
  const CivilTime t = CivilTimeFromEpoch(static_cast<int64_t>(::time(nullptr)) + gCrash.utcOffsetSeconds);
  ::mkdir(gCrash.dumpFolder, 0755);  // "exists" is fine

  LineBuffer path;
  path.Text(gCrash.dumpFolder);
  path.Char('/');
  path.Decimal(t.year);
  path.Decimal(t.month, 2);
  path.Decimal(t.day, 2);
  path.Char('-');
  path.Decimal(t.hour, 2);
  path.Decimal(t.minute, 2);
  path.Decimal(t.second, 2);
  path.Text(".dmp");
  const int fd = ::open(path.CString(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;

  LineBuffer line;
  line.Text("RiffBox crash dump\ntime: ");
  line.Decimal(t.year);
  line.Char('-');
  line.Decimal(t.month, 2);
  line.Char('-');
  line.Decimal(t.day, 2);
  line.Char(' ');
  line.Decimal(t.hour, 2);
  line.Char(':');
  line.Decimal(t.minute, 2);
  line.Char(':');
  line.Decimal(t.second, 2);
  line.Text("\nsignal: ");
  line.Decimal(signal);
  line.Char(' ');
  line.Text(SignalName(signal));
  line.Text("\ncode: ");
  line.Decimal(info ? info->si_code : 0);
  line.Text("\nfault address: ");
  line.Hex(info ? reinterpret_cast<uintptr_t>(info->si_addr) : 0);
  line.Text("\nprocess: ");
  line.Decimal(::getpid());
  line.Text("\nthread: ");
  line.Decimal(static_cast<int64_t>(::syscall(SYS_gettid)));
  line.Text("\nregisters:\n");
  line.FlushTo(fd);
  WriteRegisters(line, fd, context);

  line.Text("backtrace:\n");
  line.FlushTo(fd);
  void* frames[kMaxFrames];
  const int count = ::backtrace(frames, kMaxFrames);
  ::backtrace_symbols_fd(frames, count, fd);
  CopyMemoryMap(fd);
  ::close(fd);
}

void Unblock(int signal) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// Ends the process with the signal's default action, now.
[[noreturn]] void DieWithDefaultAction(int signal) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  Unblock(signal);
  ::raise(signal);
  ::_exit(128 + signal);
}

// Whatever hangs in the handler, SIGALRM's default action ends the process.
void BoundTheHandler() {
  struct sigaction alarmAction {};
  alarmAction.sa_handler = SIG_DFL;
  sigemptyset(&alarmAction.sa_mask);
  ::sigaction(SIGALRM, &alarmAction, nullptr);
  Unblock(SIGALRM);
  ::alarm(kHandlerSeconds);
}

// Writes the prepared snapshot beside the emergency song and renames it into
// place, so a half-written file never replaces a whole one.
void WriteEmergencySong() {
  const std::string* snapshot = gCrash.snapshot.load();
  if (snapshot == nullptr || gCrash.emergencySongPath[0] == '\0') return;
  const int fd = ::open(gCrash.emergencyPartPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const char* data = snapshot->data();
  size_t left = snapshot->size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data += n;
    left -= static_cast<size_t>(n);
  }
  ::close(fd);
  if (left == 0) ::rename(gCrash.emergencyPartPath, gCrash.emergencySongPath);
  else ::unlink(gCrash.emergencyPartPath);
}

void OnFatalSignal(int signal, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  const long self = static_cast<long>(::syscall(SYS_gettid));
  long none = 0;
  if (!gCrash.handlingThread.compare_exchange_strong(none, self)) {
    // A fault inside the handler itself: end at once.
    if (none == self) DieWithDefaultAction(signal);
    // Another thread is writing the dump; its alarm bounds the wait.
    for (;;) ::pause();
  }
  BoundTheHandler();
  // The song matters more than the dump: it goes first, and needs no
  // allocation, text conversion or cipher here.
  WriteEmergencySong();
  WriteDump(signal, info, context);

  // Hand the signal on: restore the handler that was there before and raise
  // again. The signal is blocked while this handler runs, so it arrives right
  // after the return (a hardware fault also recurs on the same instruction).
  for (size_t i = 0; i < sizeof(kFatalSignals) / sizeof(kFatalSignals[0]); ++i) {
    if (kFatalSignals[i] == signal) ::sigaction(signal, &gCrash.previous[i], nullptr);
  }
  errno = savedErrno;
  ::raise(signal);
}

bool CopyPath(char* target, size_t capacity, const std::string& path) {
  if (path.size() >= capacity) return false;
  std::memcpy(target, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

void PrepareThreadForCrashHandling() { platform::PrepareThreadSignalStack(); }

CivilTime CivilTimeFromEpoch(int64_t seconds) {
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Days to civil date (proleptic Gregorian), after H. Hinnant's algorithm.
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return CivilTime{static_cast<int>(year),      static_cast<int>(month),           static_cast<int>(day),
                   static_cast<int>(rest / 3600), static_cast<int>(rest % 3600 / 60), static_cast<int>(rest % 60)};
}

std::string DumpFileName(const std::tm& local) {
  return platform::Format("%d%02d%02d-%02d%02d%02d.dmp", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                          local.tm_hour, local.tm_min, local.tm_sec);
}

bool InstallCrashFilter(const std::string& dumpFolder, const std::string& emergencySongPath) {
  if (!CopyPath(gCrash.dumpFolder, sizeof(gCrash.dumpFolder), dumpFolder) ||
      !CopyPath(gCrash.emergencySongPath, sizeof(gCrash.emergencySongPath), emergencySongPath) ||
      !CopyPath(gCrash.emergencyPartPath, sizeof(gCrash.emergencyPartPath), emergencySongPath + ".part"))
    return false;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  gCrash.utcOffsetSeconds = local.tm_gmtoff;

  // Load the unwinder now: its first use may allocate.
  void* frames[2];
  ::backtrace(frames, 2);
  PrepareThreadForCrashHandling();

  struct sigaction action {};
  action.sa_sigaction = &OnFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  static bool installed = false;
  for (size_t i = 0; i < sizeof(kFatalSignals) / sizeof(kFatalSignals[0]); ++i) {
    // Installing twice must not record our own handler as the previous one.
    struct sigaction* previous = installed ? nullptr : &gCrash.previous[i];
    if (::sigaction(kFatalSignals[i], &action, previous) != 0) return false;
  }
  installed = true;
  return true;
}

bool InstallCrashFilter() {
  return InstallCrashFilter(platform::JoinPath(platform::ProgramFolder(), "dump"),
                            platform::JoinPath(SettingsFoldersOfThisModule().module, "RiffBox.tmp"));
}

void SetEmergencySnapshot(std::string bytes) {
  std::unique_ptr<const std::string> fresh;
  if (!bytes.empty()) fresh = std::make_unique<const std::string>(std::move(bytes));
  std::unique_ptr<const std::string> old(gCrash.snapshot.exchange(fresh.release()));
  // A handler that has started may be reading the old bytes: leave them be.
  if (gCrash.handlingThread.load() != 0) (void)old.release();
}

}  // namespace settings
