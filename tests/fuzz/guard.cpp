/*
 * Evaluates a text on the calling thread while a single detached thread times it. The two share
 * the text, its budget, its start and a running flag, all under one mutex: the caller arms the
 * watcher, silences both output sinks, evaluates, then disarms it and puts the sinks back. The
 * rest gives a run its settings from the environment and a temporary working directory.
 */
#include "tests/fuzz/guard.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <unistd.h>

#include "interpreter/interpreter.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

namespace fuzz {

namespace {

using clock_type = std::chrono::steady_clock;

// How long an interrupted text may still run before it counts as a loop
// that never reaches an interrupt check (the sanitizer build is slow).
constexpr long GRACE_MS = 5000;

void quiet_putc(char) {}
void quiet_puts(const char*) {}
void quiet_flush() {}
vesk::out_sink quiet = {quiet_putc, quiet_puts, quiet_flush, nullptr};

// One watcher thread for the process: it serves the call under way.
struct watcher {
  std::mutex m;
  std::condition_variable cv;
  bool running = false;
  clock_type::time_point started;
  long budget_ms = 0;
  std::string text;
  // Declared last because members are built in order: the thread enters loop at once and needs the
  // mutex, the condition and the flag ready.
  std::thread th;

  watcher() : th([this] { loop(); }) { th.detach(); }

  void loop() {
    std::unique_lock<std::mutex> lk(m);
    for (;;) {
      cv.wait(lk, [this] { return running; });
      while (running) {
        const auto ran = std::chrono::duration_cast<std::chrono::milliseconds>(
                             clock_type::now() - started).count();
        // With a budget of 50, interrupts start once 51 ms have passed and the process stops after
        // 5050.
        if (ran > budget_ms + GRACE_MS) {
          std::fprintf(stderr, "no interrupt check reached in %ld ms: %s\n", (long)ran,
                       text.c_str());
          std::fflush(stderr);
          std::abort();
        }
        if (ran > budget_ms) vesk::pending_interrupts = 1;
        // The wait releases m, which is what lets guarded_eval take it and clear running.
        cv.wait_for(lk, std::chrono::milliseconds(1));
      }
    }
  }
};

// Never destroyed: its thread waits for calls until the process ends.
watcher& the_watcher() {
  alignas(watcher) static unsigned char room[sizeof(watcher)];
  static watcher* w = ::new (room) watcher;
  return *w;
}

}  // namespace

std::string guarded_eval(const std::string& text, long budget_ms) {
  watcher& w = the_watcher();
  {
    std::lock_guard<std::mutex> lk(w.m);
    w.text = text;
    w.budget_ms = budget_ms;
    w.started = clock_type::now();
    w.running = true;
  }
  w.cv.notify_all();
  vesk::out_sink* saved_out = vesk::cur_sink;
  vesk::out_sink* saved_err = vesk::err_sink;
  vesk::cur_sink = vesk::err_sink = &quiet;
  const vesk::ulong av = vesk::avma;
  std::string r = testsupport::eval_text(text.c_str());
  {
    // Disarm before clearing pending_interrupts below. The watcher sets that flag only while
    // holding m with running true, so no late interrupt can follow this block; in the other order
    // one could leak into the next text.
    std::lock_guard<std::mutex> lk(w.m);
    w.running = false;
  }
  vesk::pending_interrupts = 0;
  vesk::cur_sink = saved_out;
  vesk::err_sink = saved_err;
  if (vesk::avma != av) {
    std::fprintf(stderr, "stack not given back: %s\n", text.c_str());
    std::abort();
  }
  return r;
}

uint32_t run_seed(const char* name, uint32_t fallback) {
  const char* e = std::getenv(name);
  uint32_t s = e ? (uint32_t)std::strtoul(e, nullptr, 0) : fallback;
  std::printf("seed %s=%u\n", name, s);
  // Flushed now, since an abort later in the run could lose buffered output and the seed with it.
  std::fflush(stdout);
  return s;
}

scratch_dir::scratch_dir() {
  old = std::filesystem::current_path();
  char tmpl[] = "/tmp/vesk-fuzz-XXXXXX";
  if (!mkdtemp(tmpl)) std::abort();
  dir = tmpl;
  std::filesystem::current_path(dir);
}

scratch_dir::~scratch_dir() {
  // Leave the directory before removing it, so the process is not left in a deleted one.
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
}

bool changes_session(const char* name) {
  for (const char* s : {"default", "allocatemem", "kill", "alias", "reorder", "trap"})
    if (!std::strcmp(s, name)) return true;
  return false;
}

long run_count(const char* name, long n) {
  const char* e = std::getenv(name);
  return e ? std::strtol(e, nullptr, 0) : n;
}

}  // namespace fuzz
