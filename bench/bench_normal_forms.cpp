// Determinants, Hermite and Smith normal forms of random square integer
// matrices (determinants and Hermite forms at 50 x 50 and 100 x 100 with
// entries of 10 and 100 decimal digits; the divisors of the Smith form at
// 50, 100 and 200 with entries of 3 digits) against FLINT (fmpz_mat_det,
// fmpz_mat_hnf, fmpz_mat_snf; Debian's libflint-dev:i386, built for
// the same 32-bit target and linked into this program) and sympy (det by
// Bareiss, hermite_normal_form; /usr/bin/python3 on the same matrices,
// written to a temporary file).  Prints seconds per call and the ratios; a
// sympy figure of n/a did not finish within the time allowed.  It
// measures, never asserts.
//
//   bench_normal_forms [seconds allowed to one sympy call, default 60]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "bench/bench.h"
#include "kernel/kernel.h"
#include "linalg/linalg.h"
#include "interpreter/interpreter.h"
#include "runtime/runtime.h"

#ifdef VESK_HAVE_FLINT
#include <flint/fmpz_mat.h>
#endif

using namespace vesk;

namespace {

using bench::clk;

// A random integer of exactly `digits` decimal digits, sign random.
std::string random_decimal(std::mt19937& rng, int digits) {
  std::string s = rng() & 1 ? "-" : "";
  s += (char)('1' + rng() % 9);
  for (int i = 1; i < digits; i++) s += (char)('0' + rng() % 10);
  return s;
}

struct matrix_text {
  long n;
  std::string wq, py;  // "[a,b;c,d]" and one row per line
};

matrix_text random_matrix(std::mt19937& rng, long n, int digits) {
  matrix_text m{n, "[", ""};
  for (long i = 0; i < n; i++) {
    for (long j = 0; j < n; j++) {
      std::string e = random_decimal(rng, digits);
      m.wq += e + (j + 1 < n ? "," : "");
      m.py += e + (j + 1 < n ? " " : "\n");
    }
    m.wq += i + 1 < n ? ";" : "]";
  }
  return m;
}

GEN parse_matrix(const matrix_text& m) { return eval_text(m.wq.c_str()); }

// A private directory for the matrix files, removed on every exit path.
struct temp_dir {
  std::string path;
  temp_dir() {
    const char* t = getenv("TMPDIR");
    std::string tmpl = std::string(t && *t ? t : "/tmp") + "/vesk_bench_XXXXXX";
    char* p = mkdtemp(&tmpl[0]);
    if (!p) {
      perror("mkdtemp");
      exit(1);
    }
    path = p;
  }
  ~temp_dir() {
    unlink((path + "/m.txt").c_str());
    unlink((path + "/out.txt").c_str());
    rmdir(path.c_str());
  }
};

void write_file(const std::string& name, const std::string& text) {
  unlink(name.c_str());
  int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  if (fd < 0 || write(fd, text.data(), text.size()) != (ssize_t)text.size()) {
    perror("write");
    exit(1);
  }
  close(fd);
}

// sympy's time for one operation, -1 when it does not finish in time.
double sympy_seconds(const temp_dir& d, const matrix_text& m, const char* op, int limit) {
  std::string mf = d.path + "/m.txt", of = d.path + "/out.txt";
  write_file(mf, m.py);
  unlink(of.c_str());
  std::string script =
      "import sys,time\n"
      "from sympy import Matrix, ZZ\n"
      "from sympy.matrices.normalforms import hermite_normal_form\n"
      "rows=[[int(t) for t in l.split()] for l in open(sys.argv[1])]\n"
      "M=Matrix(rows)\n"
      "t=time.perf_counter()\n"
      "(M.det(method='bareiss') if sys.argv[3]=='det' else hermite_normal_form(M))\n"
      "open(sys.argv[2],'w').write('%.6f' % (time.perf_counter()-t))\n";
  std::string sf = d.path + "/s.py";
  write_file(sf, script);
  std::string cmd = "timeout " + std::to_string(limit) + " /usr/bin/python3 " + sf + " " + mf + " " + of + " " + op;
  int rc = system(cmd.c_str());
  unlink(sf.c_str());
  FILE* f = rc == 0 ? fopen(of.c_str(), "r") : nullptr;
  double t = -1;
  if (f) {
    if (fscanf(f, "%lf", &t) != 1) t = -1;
    fclose(f);
  }
  return t;
}

#ifdef VESK_HAVE_FLINT
void to_fmpz_mat(fmpz_mat_t A, const matrix_text& m) {
  fmpz_mat_init(A, m.n, m.n);
  const char* p = m.py.c_str();
  for (long i = 0; i < m.n; i++)
    for (long j = 0; j < m.n; j++) {
      while (*p == ' ' || *p == '\n') p++;
      const char* q = p;
      while (*q && *q != ' ' && *q != '\n') q++;
      std::string tok(p, q);
      fmpz_set_str(fmpz_mat_entry(A, i, j), tok.c_str(), 10);
      p = q;
    }
}

// op 0 the determinant, 1 and 2 the Hermite form, 3 the Smith form.
double flint_seconds(const matrix_text& m, int op) {
  fmpz_mat_t A, H;
  to_fmpz_mat(A, m);
  fmpz_t d;
  fmpz_init(d);
  auto t0 = clk::now();
  if (op) {
    fmpz_mat_init(H, m.n, m.n);
    if (op == 3) fmpz_mat_snf(H, A);
    else fmpz_mat_hnf(H, A);
    fmpz_mat_clear(H);
  } else {
    fmpz_mat_det(d, A);
  }
  double t = bench::seconds_since(t0);
  fmpz_clear(d);
  fmpz_mat_clear(A);
  return t;
}
#else
double flint_seconds(const matrix_text&, int) { return -1; }
#endif

double vesk_seconds(const matrix_text& m, int op) {
  ulong av = avma;
  GEN M = parse_matrix(m);
  auto t0 = clk::now();
  if (op == 0) (void)det(M);
  else if (op == 1) (void)hnf0(M, 1);
  else if (op == 2) (void)mathnfmod(M, Z_abs_copy(det(M)));
  else (void)matsnf(M, 0);
  double t = bench::seconds_since(t0);
  avma = av;
  return t;
}

void cell(double t) {
  if (t < 0) printf(" %11s", "n/a");
  else printf(" %11.4f", t);
}

void ratio(double a, double b) {
  if (a < 0 || b <= 0) printf(" %8s", "n/a");
  else printf(" %8.1f", a / b);
}

}  // namespace

int main(int argc, char** argv) {
  int limit = argc > 1 ? atoi(argv[1]) : 60;
  vesk_init(256000000, 100000);
  temp_dir dir;
  std::mt19937 rng(20261227);
  printf("%-9s %4s %6s %11s %11s %8s %11s %8s\n", "op", "n", "digits", "vesk s", "flint s", "v/flint", "sympy s",
         "v/sympy");
  const char* names[] = {"matdet", "mathnf", "mathnfmod", "matsnf"};
  struct row {
    long n;
    int digits, op0, op1;
  };
  // the Smith form's divisors at the sizes where users waited; the
  // 100 x 100 Hermite forms of 100 digits are left out (minutes each)
  const row rows[] = {{50, 10, 0, 2}, {50, 100, 0, 2}, {100, 10, 0, 2}, {100, 100, 0, 0},
                      {200, 3, 0, 1}, {50, 3, 3, 3},  {100, 3, 3, 3},  {200, 3, 3, 3}};
  for (const row& r : rows) {
    long n = r.n;
    int digits = r.digits;
    {
      matrix_text m = random_matrix(rng, n, digits);
      for (int op = r.op0; op <= r.op1; op++) {
        double v = vesk_seconds(m, op);
        double f = flint_seconds(m, op);
        double s = op >= 2 || n > 100 ? -1 : sympy_seconds(dir, m, op == 0 ? "det" : "hnf", limit);
        printf("%-9s %4ld %6d", names[op], n, digits);
        cell(v);
        cell(f);
        ratio(v, f);
        cell(s);
        ratio(v, s);
        printf("\n");
        fflush(stdout);
      }
    }
  }
  vesk_close(INIT_ALL);
  return 0;
}
