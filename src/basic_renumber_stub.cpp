// A STAND-IN for the renumbering of the facade (basic.h: BasicRenumber,
// BasicGetRenumberError), which is built elsewhere: it refuses every text
// with "can't renumber: not built yet", so that the hosts that offer
// renumbering build and show the refusal. It goes when the real
// renumbering comes in.
#include <cstdio>

#include "basic.h"

int BasicRenumber(const char *, std::size_t, int, int, char *out, std::size_t outSize,
                  std::size_t *outLen) {
  if (outSize > 0) out[0] = '\0';
  *outLen = 0;
  return 0;
}

int BasicGetRenumberError(BasicErrorPlace *place, char *out, int size) {
  *place = BasicErrorPlace{};
  if (size > 0) std::snprintf(out, static_cast<std::size_t>(size), "can't renumber: not built yet");
  return 1;
}
