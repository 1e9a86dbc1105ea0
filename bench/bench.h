// The timing harness and the peer guards of the benchmark programs.  They
// measure, never assert.
//
// A peer linked into the program is announced by VESK_HAVE_GMP or
// VESK_HAVE_MPFR (bench/CMakeLists.txt); GMP_ONLY(...) and MPFR_ONLY(...)
// keep their argument only when that peer is there, so that a program
// without it still builds and prints "-" in the peer's column.
#pragma once

#include <time.h>

#include <chrono>

#ifdef VESK_HAVE_GMP
#include <gmp.h>
#define GMP_ONLY(...) __VA_ARGS__
#else
#define GMP_ONLY(...)
#endif

#ifdef VESK_HAVE_MPFR
#include <mpfr.h>
#define MPFR_ONLY(...) __VA_ARGS__
#else
#define MPFR_ONLY(...)
#endif

namespace bench {

using clk = std::chrono::steady_clock;

inline double seconds_since(clk::time_point t0) {
  return std::chrono::duration<double>(clk::now() - t0).count();
}

// The processor seconds of this process, for the programs whose runs are
// long enough that the other work of a shared machine would weigh in a
// wall-clock figure.
inline double cpu_seconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return (double)ts.tv_sec + 1e-9 * (double)ts.tv_nsec;
}

// Seconds per call of f, repeated until the budget is spent once.
template <class F>
double per_call(F f, double budget) {
  long long reps = 1;
  for (;;) {
    auto t0 = clk::now();
    for (long long i = 0; i < reps; i++) f();
    double dt = seconds_since(t0);
    if (dt >= budget) return dt / reps;
    reps = dt < budget / 64 ? reps * 8 : (long long)(reps * budget * 1.2 / dt) + 1;
  }
}

// Seconds per call of f: the best of five rounds, each about a fifth of the
// budget (the best round is the least disturbed by whatever else the
// machine runs).
template <class F>
double per_call_best(F f, double budget) {
  long reps = 1;
  double round = budget / 5, dt;
  for (;;) {
    auto t0 = clk::now();
    for (long i = 0; i < reps; i++) f();
    dt = seconds_since(t0);
    if (dt >= round) break;
    reps = dt < round / 8 ? reps * 2 : (long)(reps * round * 1.2 / dt) + 1;
  }
  double best = dt / reps;
  for (int k = 0; k < 4; k++) {
    auto t0 = clk::now();
    for (long i = 0; i < reps; i++) f();
    double t = seconds_since(t0) / reps;
    if (t < best) best = t;
  }
  return best;
}

// Milliseconds: the best single run of f among those that fit the budget
// (three at least).
template <class F>
double best_run_ms(F f, double budget) {
  double best = 1e300, spent = 0;
  for (int runs = 0; runs < 3 || spent < budget; runs++) {
    auto t0 = clk::now();
    f();
    double dt = seconds_since(t0);
    spent += dt;
    if (dt < best) best = dt;
    if (spent > budget) break;
  }
  return best * 1e3;
}

}  // namespace bench
