// What the sweep and fuzz programs share: an evaluation that must end in a
// value or an error within a time bound, and the seed of a run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace fuzz {

// Evaluates text as the entries do (filtered, under a trap for every
// error), with nothing printed.  Once it has run for the budget, an
// interrupt is raised every millisecond, which must end it in an error
// ("user interrupt"); a text that has not ended a few seconds later never
// reaches an interrupt check, and the process stops naming it.  The stack
// must be back at its level afterwards.  Returns the value's text or
// "error N".
std::string guarded_eval(const std::string& text, long budget_ms);

// The seed of a run: the environment variable name when set, else the
// given one; printed so that a failing run can be replayed.
uint32_t run_seed(const char* name, uint32_t fallback);

// The calls of a run: the environment variable name when set, else n.
long run_count(const char* name, long n);

// Commands that change the session for the texts after them, each covered
// by tests of its own: settings, the stack, variables and aliases, the
// variable order, and handlers recorded by trap.  Generated texts leave
// them out.
bool changes_session(const char* name);

// A small deterministic generator, so that a seed replays the same run.
struct rng {
  uint64_t s;
  explicit rng(uint32_t seed) : s(seed * 0x9E3779B97F4A7C15ULL + 1) {}
  uint32_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return (uint32_t)(s >> 16);
  }
  uint32_t below(uint32_t n) { return n ? next() % n : 0; }
};

// Files the texts write land in a directory of their own, the current one
// while it lives, removed at the end.
struct scratch_dir {
  std::filesystem::path old, dir;
  scratch_dir();
  ~scratch_dir();
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;
};

}  // namespace fuzz
