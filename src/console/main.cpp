// The program entry's services.
#include "main.h"

#include <signal.h>  // sigaction
#include <sys/stat.h>
#include <time.h>    // clock_gettime, safe in a signal handler
#include <unistd.h>  // unlink, safe in a signal handler; isatty

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "basic.h"
#include "basic_version.h"
#include "console.h"

namespace {

// A stream is read in blocks that double from this size.
constexpr std::size_t MAIN_STREAM_BLOCK = std::size_t{64} << 10;
static_assert(MAIN_STREAM_MAX % MAIN_STREAM_BLOCK == 0 && MAIN_STREAM_MAX < LONG_MAX);

// The signals that end a run after flushing what it printed.
constexpr int MAIN_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// The run loop looks at the clock once every so many slices (a slice takes
// well below a microsecond), and flushes standard output when this much
// time has passed since the last flush.
// The clock is the C library's (std::chrono's would make every start load
// the C++ runtime library, several times the instructions of a short run).
constexpr int MAIN_CLOCK_SLICES = 256;
constexpr long long MAIN_FLUSH_PERIOD_NS = 50'000'000;
static_assert(MAIN_FLUSH_PERIOD_NS < 100'000'000, "pending output waits less than 100 ms");

// A signal that comes this soon after the first is the same request sent
// twice: timeout sends its signal to the process and then to its process
// group. A later one is a second request and ends the process at once.
constexpr long long MAIN_SIGNAL_AGAIN_NS = 50'000'000;

// The signal caught, 0 while none is, and when it came (for the handler
// only).
volatile std::sig_atomic_t MainSignal = 0;
long long MainSignalTime;

// The error of a failed write to standard output, 0 while none failed.
int MainWriteErr = 0;

// The name that opens the messages, the program's path as the messages
// give it, and its loaded text.
const char *MainProgram = "basic";
const char *MainPath = "";
const char *MainText = nullptr;
std::size_t MainSize = 0;

// The slice limit of the run, -1 for none.
long MainSlices = -1;

// Set, besides MainSignal, by a caught signal and by a stop that the host
// asks for (MainRunStop), so that the run loop tests one flag per slice.
volatile std::sig_atomic_t MainAttention = 0;
// The stop the host asked for, as MainEnd tells it: after MainStopCnt
// MainStopUnit ("frame"), in line MainStopLine; nullptr while none was
// asked.
long MainStopCnt = 0;
const char *MainStopUnit = nullptr;
int MainStopLine = 0;

// A file to remove before a signal ends the process (the picture's
// temporary file), or nullptr.
const char *volatile MainSignalRemove = nullptr;

// The file that the result is being written to after the run, which a
// signal names instead of the line; nullptr while the program runs.
const char *MainSignalWriting = nullptr;

// The monotonic clock in nanoseconds; safe in a signal handler.
long long MainClockGetNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

// Only what is safe in a handler: the first signal is noted for the run
// loop; a second request, of any of the signals, gets the default action
// back and is raised again, to be acted on once the handler returns (the
// signals are blocked while it runs). So it ends the process even in a
// write that blocks on a stalled pipe and never returns to the loop.
void MainSignalCatch(int sig) {
  const int err = errno;
  const long long now = MainClockGetNs();
  if (MainSignal == 0) {
    MainSignalTime = now;
    MainSignal = sig;
    MainAttention = 1;
  } else if (now - MainSignalTime >= MAIN_SIGNAL_AGAIN_NS) {
    if (MainSignalRemove != nullptr) unlink(MainSignalRemove);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
  }
  errno = err;
}

// A write into a closed pipe ends the process quietly by SIGPIPE, as its
// default action does, once the file to remove is gone.
void MainSignalPipe(int sig) {
  if (MainSignalRemove != nullptr) unlink(MainSignalRemove);
  std::signal(sig, SIG_DFL);
  std::raise(sig);  // blocked until the handler returns
}

}  // namespace

// SA_RESTART keeps a write going that a first signal interrupts. A signal
// the process was started with ignored (nohup) stays ignored. So does
// SIGPIPE: then a write into a closed pipe fails with EPIPE, which ends the
// run as any other write error; otherwise it ends the process quietly.
void MainSignalsCatch() {
  struct sigaction act {};
  act.sa_handler = MainSignalCatch;
  sigemptyset(&act.sa_mask);
  for (const int sig : MAIN_SIGNALS) sigaddset(&act.sa_mask, sig);
  act.sa_flags = SA_RESTART;
  for (const int sig : MAIN_SIGNALS) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &act, nullptr);
  }
  struct sigaction pipe {};
  if (sigaction(SIGPIPE, nullptr, &pipe) == 0 && pipe.sa_handler != SIG_IGN) {
    std::signal(SIGPIPE, MainSignalPipe);
  }
}

namespace {

// Flushes what the program printed, says where the run was, and ends the
// process by the signal caught, as its default action would have.
[[noreturn]] void MainSignalEnd() {
  const int sig = MainSignal;
  BasicConsoleFlush();
  if (MainSignalRemove != nullptr) unlink(MainSignalRemove);
  // A closed standard error must not end the process by SIGPIPE instead.
  std::signal(SIGPIPE, SIG_IGN);
  BasicConsoleLineEnd();
  if (MainSignalWriting != nullptr) {
    std::fprintf(stderr, "%s: interrupted while writing %s\n", MainProgram, MainSignalWriting);
  } else {
    std::fprintf(stderr, "%s: interrupted in line %d\n", MainProgram, BasicGetLine());
  }
  std::signal(sig, SIG_DFL);
  std::raise(sig);
  std::_Exit(128 + sig);  // only if the signal is blocked
}

// Flushes standard output. Returns 0, or the error of a failed write.
int MainFlush() { return BasicConsoleFlush(); }

// Why the program could not be loaded: an errno value, or MAIN_LOAD_LONG.
constexpr int MAIN_LOAD_LONG = -1;
int MainLoadErr = 0;

// Reads the `size` bytes from the stream's position on: at most that many
// are stored, even if the file grew meanwhile.
char *MainLoadSized(std::FILE *fp, std::size_t size, std::size_t *cnt) {
  char *buf = static_cast<char *>(std::calloc(size + 1, 1));
  if (buf == nullptr) {
    MainLoadErr = ENOMEM;
    return nullptr;
  }
  *cnt = std::fread(buf, 1, size, fp);
  return buf;
}

// Reads the stream to its end in a buffer that grows as it fills, keeping
// room for the zero that ends the text; past MAIN_STREAM_MAX bytes it gives
// up.
char *MainLoadStream(std::FILE *fp, std::size_t *cnt) {
  char *buf = nullptr;
  std::size_t cap = 0;
  std::size_t len = 0;
  for (;;) {
    if (len == cap) {
      if (cap > MAIN_STREAM_MAX) break;
      const std::size_t next = cap == 0                ? MAIN_STREAM_BLOCK
                               : cap < MAIN_STREAM_MAX ? 2 * cap
                                                       : cap + 1;
      char *grown = static_cast<char *>(std::realloc(buf, next + 1));
      if (grown == nullptr) {
        MainLoadErr = ENOMEM;
        break;
      }
      buf = grown;
      cap = next;
    }
    const std::size_t got = std::fread(buf + len, 1, cap - len, fp);
    len += got;
    if (got == 0 || std::feof(fp) || std::ferror(fp)) break;
  }
  if (buf == nullptr || len > MAIN_STREAM_MAX || !std::feof(fp)) {
    if (MainLoadErr == 0) MainLoadErr = len > MAIN_STREAM_MAX ? MAIN_LOAD_LONG : errno;
    std::free(buf);
    return nullptr;
  }
  buf[len] = '\0';
  *cnt = len;
  return buf;
}

// Standard error is the terminal that standard output is, so that what
// each writes shows in the one place.
bool MainIsOneTerminal() {
  struct stat out {};
  struct stat err {};
  return isatty(STDOUT_FILENO) && isatty(STDERR_FILENO) && fstat(STDOUT_FILENO, &out) == 0 &&
         fstat(STDERR_FILENO, &err) == 0 && out.st_rdev == err.st_rdev;
}

// Writes out what standard output holds and ends the line that it left
// open on the terminal that standard error shares: before a message on
// standard error, so that the message starts a line of its own, and at
// exit, so that the shell's prompt does.
void MainLineEnd() {
  BasicConsoleFlush();
  BasicConsoleLineEnd();
}

}  // namespace

void MainInit(const char *program) {
  MainProgram = program;
  BasicConsoleLineSet(isatty(STDOUT_FILENO));
  if (MainIsOneTerminal()) {
    BasicConsoleShareSet(1);
    std::atexit(MainLineEnd);
  }
}

void MainFail(const char *text) {
  BasicConsoleWrite(text, static_cast<int>(std::strlen(text)));
  MainLineEnd();
}

int MainLoad(const char *path, char **text, std::size_t *size) {
  const bool in = std::strcmp(path, "-") == 0;
  MainPath = in ? "<stdin>" : path;
  MainLoadErr = 0;
  errno = 0;
  std::FILE *fp = in ? stdin : std::fopen(path, "rb");
  std::size_t cnt = 0;
  char *buf = nullptr;
  struct stat st {};
  if (fp == nullptr) {
    MainLoadErr = errno;
  } else if (fstat(fileno(fp), &st) == 0 && S_ISDIR(st.st_mode)) {
    MainLoadErr = EISDIR;
  } else {
    long start = std::ftell(fp);
    long end = -1;
    if (start >= 0 && std::fseek(fp, 0, SEEK_END) == 0 && (end = std::ftell(fp)) >= start &&
        end < LONG_MAX && std::fseek(fp, start, SEEK_SET) == 0) {
      buf = MainLoadSized(fp, static_cast<std::size_t>(end - start), &cnt);
    } else {
      std::clearerr(fp);
      errno = 0;
      buf = MainLoadStream(fp, &cnt);
    }
    if (buf != nullptr && std::ferror(fp)) {
      MainLoadErr = errno;
      std::free(buf);
      buf = nullptr;
    }
  }
  if (fp != nullptr && !in) std::fclose(fp);
  if (buf == nullptr) {
    MainFail("err filename");
    if (MainLoadErr == MAIN_LOAD_LONG) {
      std::fprintf(stderr, "%s: %s: longer than %zu MiB\n", MainProgram, MainPath,
                   MAIN_STREAM_MAX >> 20);
    } else {
      std::fprintf(stderr, "%s: %s: %s\n", MainProgram, MainPath,
                   std::strerror(MainLoadErr != 0 ? MainLoadErr : EIO));
    }
    return 0;
  }
  MainText = buf;
  MainSize = cnt;
  *text = buf;
  *size = cnt;
  return 1;
}

int MainRun(long maxSlices) {
  MainSlices = maxSlices;
  MainSignalsCatch();
  const int compiled = MainParse();
  if (compiled) {
    long long flushed = MainClockGetNs();
    int look = MAIN_CLOCK_SLICES;
    // The slices up to the next look at the clock or the slice limit run in
    // one call; the flag is looked at after it.
    for (long n = 0; n != maxSlices && !BasicIsEnd();) {
      int chunk = look;
      if (maxSlices >= 0 && maxSlices - n < chunk) chunk = static_cast<int>(maxSlices - n);
      const int ran = BasicExecSlices(chunk, &MainAttention);
      n += ran;
      look -= ran;
      if (MainAttention != 0) {
        if (MainSignal != 0) MainSignalEnd();
        break;  // the host asked for the stop
      }
      if (look == 0) {
        look = MAIN_CLOCK_SLICES;
        const long long now = MainClockGetNs();
        if (now - flushed >= MAIN_FLUSH_PERIOD_NS) {
          flushed = now;
          MainWriteErr = MainFlush();
          if (MainWriteErr != 0) break;
        }
      }
    }
  }
  if (MainSignal != 0) MainSignalEnd();
  return compiled ? BasicGetStatus() : 2;
}

// The caret line copies the row's tabs and gives every other character
// one blank (the continuation bytes of a UTF-8 character none), so that it
// lines up as the row is shown.
void MainPlacePrint(const BasicErrorPlace &place, const char *kind, const char *text) {
  BasicConsoleLineEnd();
  std::fprintf(stderr, "%s:%d:%d: %s%s\n", MainPath, place.row, place.col, kind, text);
  const char *row = MainText + place.offset - (place.col - 1);
  const char *at = MainText + place.offset;
  const char *end = static_cast<const char *>(
      std::memchr(row, '\n', static_cast<std::size_t>(MainText + MainSize - row)));
  if (end == nullptr) end = MainText + MainSize;
  if (end > row && end[-1] == '\r') end--;
  std::string_view shown(row, static_cast<std::size_t>(end - row));
  // Standard error has no buffer of its own: the two lines go out in
  // blocks, so that a long row (a text that ends in a run of zero bytes)
  // takes a few writes and not one a byte.
  char block[4096];
  std::size_t cnt = 0;
  auto put = [&](char c) {
    if (cnt == sizeof block) {
      std::fwrite(block, 1, cnt, stderr);
      cnt = 0;
    }
    block[cnt++] = c;
  };
  for (const char c : std::string_view("   ")) put(c);
  for (const char c : shown) {
    const unsigned char b = static_cast<unsigned char>(c);
    put(static_cast<char>(b < 32 && b != '\t' ? '?' : b == 127 ? '?' : b));
  }
  for (const char c : std::string_view("\n   ")) put(c);
  for (const char *p = row; p < at; p++) {
    const unsigned char b = static_cast<unsigned char>(*p);
    if (b == '\t') {
      put('\t');
    } else if ((b & 0xC0) != 0x80) {
      put(' ');
    }
  }
  for (const char c : std::string_view("^\n")) put(c);
  std::fwrite(block, 1, cnt, stderr);
}

namespace {

// The location of a compile error.
void MainErrorPlacePrint() {
  BasicErrorPlace place;
  if (MainText == nullptr || !BasicGetErrorAt(&place)) return;
  char text[256];
  BasicGetErrorText(text, sizeof text);
  MainPlacePrint(place, "", text);
}

// Where a run-time error stopped the run ("prog.bas:2:10: Division by
// zero! in 20"), after its report on standard output or instead of one.
void MainStopPlacePrint() {
  char text[128];
  if (BasicGetStopText(text, sizeof text) == 0) return;
  BasicErrorPlace place;
  if (MainText != nullptr && BasicGetStopAt(&place)) {
    MainPlacePrint(place, "", text);
  } else {
    BasicConsoleLineEnd();
    std::fprintf(stderr, "%s: %s\n", MainProgram, text);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Warnings.

namespace {

int MainWarn = MAIN_WARN_SHOW;

}  // namespace

void MainWarnSet(int mode) { MainWarn = mode; }

int MainParse() {
  if (!BasicParse()) return 0;
  if (MainWarn == MAIN_WARN_NONE) return 1;
  const int cnt = BasicWarningCount();
  for (int i = 0; i < cnt; i++) {
    BasicErrorPlace place;
    char text[256];
    BasicGetWarning(i, &place, text, sizeof text);
    MainPlacePrint(place, MainWarn == MAIN_WARN_STRICT ? "error: " : "warning: ", text);
  }
  return MainWarn != MAIN_WARN_STRICT || cnt == 0;
}

int MainEnd(int status) {
  if (MainWriteErr == 0) MainWriteErr = MainFlush();
  if (status == 2) MainErrorPlacePrint();
  if (MainWriteErr == 0 && status == 3) MainStopPlacePrint();
  if (status < 0 && MainWriteErr == 0) {
    BasicConsoleLineEnd();
    const long cnt = MainStopUnit != nullptr ? MainStopCnt : MainSlices;
    std::fprintf(stderr, "%s: stopped after %ld %s%s, in line %d\n", MainProgram, cnt,
                 MainStopUnit != nullptr ? MainStopUnit : "slice", cnt == 1 ? "" : "s",
                 MainStopUnit != nullptr ? MainStopLine : BasicGetLine());
    status = 4;
  }
  if (MainWriteErr != 0) {
    BasicConsoleLineEnd();
    std::fprintf(stderr, "%s: standard output: %s\n", MainProgram, std::strerror(MainWriteErr));
    status = 1;
  }
  if (MainSignal != 0) MainSignalEnd();
  return status;
}

void MainRunStop(long count, const char *unit, int line) {
  MainStopCnt = count;
  MainStopUnit = unit;
  MainStopLine = line;
  MainAttention = 1;
}

void MainRemoveOnSignal(const char *path) { MainSignalRemove = path; }

void MainSignalWritingSet(const char *path) { MainSignalWriting = path; }

const volatile std::sig_atomic_t *MainSignalFlag() { return &MainSignal; }

void MainSignalCheck() {
  if (MainSignal != 0) MainSignalEnd();
}

void MainPrintVersion() { std::printf("%s %s\n", MainProgram, BASIC_VERSION_TEXT); }

int MainCountRead(const char *text, const char *end, long *out) {
  if (end == nullptr) end = text + std::strlen(text);
  if (text == end) return 0;
  long v = 0;
  bool large = false;
  for (const char *p = text; p < end; p++) {
    if (*p < '0' || *p > '9') return 0;
    const int digit = *p - '0';
    // Exact: v * 10 + digit > MAIN_COUNT_MAX, without overflowing.
    if (large || v > (MAIN_COUNT_MAX - digit) / 10) {
      large = true;
    } else {
      v = v * 10 + digit;
    }
  }
  if (large) return MAIN_COUNT_LARGE;
  *out = v;
  return 1;
}

void MainCountLargePrint(const char *option, const char *value) {
  std::fprintf(stderr, "%s: %s: '%s' is too large (at most %ld)\n", MainProgram, option, value,
               MAIN_COUNT_MAX);
}

namespace {

constexpr const char *MAIN_ENGINES[] = {"regions", "steps", "plain"};
static_assert(sizeof MAIN_ENGINES / sizeof MAIN_ENGINES[0] == BASIC_ENGINE_COUNT &&
                  BASIC_ENGINE_REGIONS == 0 && BASIC_ENGINE_STEPS == 1 && BASIC_ENGINE_PLAIN == 2,
              "one name for each engine, in its order");

}  // namespace

int MainEngineFind(const char *text) {
  for (int e = 0; e < BASIC_ENGINE_COUNT; e++) {
    if (std::strcmp(text, MAIN_ENGINES[e]) == 0) return e;
  }
  return -1;
}

const char *MainEngineNames() {
  static char names[64];
  if (names[0] == '\0') {
    int len = 0;
    for (int e = 0; e < BASIC_ENGINE_COUNT; e++) {
      const char *sep = e == 0 ? "" : e == BASIC_ENGINE_COUNT - 1 ? " or " : ", ";
      len += std::snprintf(names + len, sizeof names - static_cast<std::size_t>(len), "%s%s", sep,
                           MAIN_ENGINES[e]);
    }
  }
  return names;
}
