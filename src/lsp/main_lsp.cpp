// The language server `basic-lsp`: the protocol's messages on standard
// input, the answers on standard output, what it has to say about the
// client's stream on standard error (lsp/lsp.h). It ends when the client
// sends exit (status 0 after shutdown, 1 without), or when standard input
// ends (status 1).
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "lsp/lsp.h"
#include "main.h"

namespace {

constexpr const char MAIN_LSP_HELP[] =
    "usage: basic-lsp [--stdio]\n"
    "The language server of the BASIC that basic runs, for editors: speaks the\n"
    "Language Server Protocol on standard input and output, and shows the\n"
    "compile error and the warnings of each open program as it is typed, the\n"
    "code of a line and what a keyword does, where a jump goes and the jumps\n"
    "to a line, the line numbers as the outline, and renumbers the program.\n"
    "  --stdio      standard input and output (the only way; editors pass it)\n"
    "  -h, --help   this text\n"
    "  --version    the version\n"
    "Exit status: 0 after the client's shutdown and exit, 1 otherwise.\n"
    "The manual: man basic-lsp.\n";

// Writes all of `out` to standard output; 0 when it can't be written.
int MainLspWrite(std::string *out) {
  std::size_t done = 0;
  while (done < out->size()) {
    const ssize_t n = write(STDOUT_FILENO, out->data() + done, out->size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::fprintf(stderr, "basic-lsp: standard output: %s\n", std::strerror(errno));
      return 0;
    }
    done += static_cast<std::size_t>(n);
  }
  out->clear();
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  MainInit("basic-lsp");
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(MAIN_LSP_HELP, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      MainPrintVersion();
      return 0;
    }
    if (std::strcmp(argv[i], "--stdio") != 0) {
      std::fprintf(stderr, "basic-lsp: unknown option '%s'\n", argv[i]);
      std::fputs(MAIN_LSP_HELP, stderr);
      return 1;
    }
  }
  // A client that went away is a write error, not a signal.
  signal(SIGPIPE, SIG_IGN);
  LspInit(1);
  static char buf[1 << 16];
  while (!LspIsOver()) {
    const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      LspInputEnd();
      break;
    }
    LspFeed(buf, static_cast<std::size_t>(n));
    if (!MainLspWrite(&LspOut())) return 1;
  }
  return LspGetStatus();
}
