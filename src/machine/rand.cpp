// The additive feedback generator r[i] = r[i - 31] + r[i - 3] (mod 2^32),
// which yields r[i] >> 1. Its 31 words start from the seed 1 spread by the
// minimal standard generator (16807 x mod 2^31 - 1), and the first 310
// results are thrown away. That start is computed at compile time, so the
// generator is ready before the first BasicInit and a restart is a copy.
#include "rand.h"

#include <cstring>

namespace {

constexpr int RAND_DEG = 31;  // words of state
constexpr int RAND_SEP = 3;   // distance of the second tap

struct RandRecord {
  std::uint32_t state[RAND_DEG];
  int front;  // the word updated next: r[i - 3] becomes r[i] there
  int rear;   // the word added to it: r[i - 31]
};

constexpr std::int32_t RandStep(RandRecord &r) {
  r.state[r.front] += r.state[r.rear];
  const std::uint32_t result = r.state[r.front] >> 1;
  if (++r.front == RAND_DEG) r.front = 0;
  if (++r.rear == RAND_DEG) r.rear = 0;
  return static_cast<std::int32_t>(result);
}

constexpr RandRecord RandStart() {
  RandRecord r{};
  std::int32_t word = 1;
  r.state[0] = 1;
  for (int i = 1; i < RAND_DEG; i++) {
    // 16807 * word mod (2^31 - 1) without overflow (Schrage's method).
    const std::int32_t hi = word / 127773;
    const std::int32_t lo = word % 127773;
    word = 16807 * lo - 2836 * hi;
    if (word < 0) word += 2147483647;
    r.state[i] = static_cast<std::uint32_t>(word);
  }
  r.front = RAND_SEP;
  r.rear = 0;
  for (int i = 0; i < 10 * RAND_DEG; i++) RandStep(r);
  return r;
}

constexpr RandRecord RAND_START = RandStart();
static_assert(
    [] {
      RandRecord r = RAND_START;
      return RandStep(r);
    }() == 1804289383,
    "the sequence starts as the unseeded rand() of the GNU C library");

RandRecord Rand = RAND_START;

}  // namespace

void BasicRandInit() { Rand = RAND_START; }

std::int32_t BasicRandNext() { return RandStep(Rand); }

std::uint16_t BasicGetRand(std::uint16_t n) {
  if (n == 0) return 0;
  return static_cast<std::uint16_t>(BasicRandNext() % n);
}

int BasicRandGetSize() { return static_cast<int>(sizeof Rand); }

void BasicRandSave(void *out) { std::memcpy(out, &Rand, sizeof Rand); }

void BasicRandLoad(const void *in) { std::memcpy(&Rand, in, sizeof Rand); }
