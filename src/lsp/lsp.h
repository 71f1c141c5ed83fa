// The language server `basic-lsp`: its handling of the client's messages,
// apart from where the bytes come from and where the answers go, so that
// the entry (main_lsp.cpp), the tests and the fuzz target drive the same
// code. It speaks the Language Server Protocol (JSON-RPC messages, each
// after a Content-Length header) and shows what the facade knows of each
// open document: the compile error and the warnings, the code of a line,
// the keywords, the jumps and the line numbers, and renumbering.
//
// One thread: nothing here is reentrant, and the facade holds the compile
// of one document at a time.
#pragma once

#include <cstddef>
#include <string>

// Resets the server to the state of a new process: no client, no
// document. With `log` 1, what the server has to say about the client's
// stream (bad framing, a notification it doesn't know, the end of the
// input) goes to standard error, one line each; with 0 nowhere.
void LspInit(int log);

// Takes the next `size` bytes of the client's stream, cut anywhere, and
// handles each message they complete, in order; what the server sends is
// added to LspOut(). Once the client sent exit, the rest is not read.
void LspFeed(const char *data, std::size_t size);

// The messages for the client, each framed with its header, in the order
// in which they are to be sent; the caller sends them and empties the text.
std::string &LspOut();

// 1 once the client sent exit. The exit status: 0 when shutdown came before
// exit, 1 otherwise (also while exit has not come, as at the end of the
// input).
int LspIsOver();
int LspGetStatus();

// Says on standard error (when LspInit was given 1) that the input ended
// before exit.
void LspInputEnd();
