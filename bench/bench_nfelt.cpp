// Products of number-field elements on fields with a power basis
// (cyclotomic fields of degree 4 and 16, and x^32 - 2), integral elements
// with coefficients of 10 and 100 decimal digits.  vesk's product through
// the multiplication table (element_mul) and its square are set against
// the generic product of polmods in the same library, against FLINT's
// fmpz_poly_mul followed by fmpz_poly_rem (Debian's libflint-dev:i386,
// built for the same 32-bit target and linked into this program) and
// against sympy's Poly product and remainder (/usr/bin/python3 on the same
// operands, written to a temporary file).  Prints microseconds per
// operation and the ratios; it measures, never asserts.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "interpreter/interpreter.h"
#include "numberfield/numberfield.h"
#include "runtime/runtime.h"

#ifdef VESK_HAVE_FLINT
#include <flint/fmpz_poly.h>
#endif

using namespace vesk;

namespace {

using clk = std::chrono::steady_clock;

double seconds_of(clk::time_point t0) { return std::chrono::duration<double>(clk::now() - t0).count(); }

std::string random_decimal(std::mt19937& rng, int digits) {
  std::string s = rng() & 1 ? "-" : "";
  s += (char)('1' + rng() % 9);
  for (int i = 1; i < digits; i++) s += (char)('0' + rng() % 10);
  return s;
}

struct field_case {
  const char* pol;    // WQ text
  const char* basis;  // the power basis
  long n;
};

// Microseconds per call of f, repeated for about a fifth of a second.
template <class F>
double micros(F f) {
  long reps = 0;
  auto t0 = clk::now();
  double t;
  do {
    ulong av = avma;
    f();
    avma = av;
    reps++;
  } while ((t = seconds_of(t0)) < 0.2);
  return 1e6 * t / (double)reps;
}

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
    unlink((path + "/in.txt").c_str());
    unlink((path + "/out.txt").c_str());
    unlink((path + "/s.py").c_str());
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

// sympy's microseconds for one product modulo P; -1 when it fails.
double sympy_micros(const temp_dir& d, const std::string& pol, const std::string& a, const std::string& b) {
  std::string in = d.path + "/in.txt", out = d.path + "/out.txt", sf = d.path + "/s.py";
  write_file(in, pol + "\n" + a + "\n" + b + "\n");
  unlink(out.c_str());
  write_file(sf,
             "import sys,time\n"
             "from sympy import Poly, symbols, sympify\n"
             "x=symbols('x')\n"
             "P,a,b=[Poly(sympify(l.replace('^','**')),x) for l in open(sys.argv[1])]\n"
             "n=0;t=time.perf_counter()\n"
             "while time.perf_counter()-t<0.2:\n"
             "  (a*b).rem(P); n+=1\n"
             "open(sys.argv[2],'w').write('%.3f' % (1e6*(time.perf_counter()-t)/n))\n");
  std::string cmd = "timeout 60 /usr/bin/python3 " + sf + " " + in + " " + out;
  int rc = system(cmd.c_str());
  FILE* f = rc == 0 ? fopen(out.c_str(), "r") : nullptr;
  double t = -1;
  if (f) {
    if (fscanf(f, "%lf", &t) != 1) t = -1;
    fclose(f);
  }
  return t;
}

#ifdef VESK_HAVE_FLINT
void to_fmpz_poly(fmpz_poly_t p, GEN x) {
  fmpz_poly_init(p);
  for (long i = 2; i < lg(x); i++) {
    char* s = gen_to_cstr(comp(x, i));
    fmpz_t c;
    fmpz_init(c);
    fmpz_set_str(c, s, 10);
    fmpz_poly_set_coeff_fmpz(p, i - 2, c);
    fmpz_clear(c);
    vesk_free(s);
  }
}

double flint_micros(GEN P, GEN a, GEN b) {
  fmpz_poly_t fp, fa, fb, prod, q, r;
  to_fmpz_poly(fp, P);
  to_fmpz_poly(fa, a);
  to_fmpz_poly(fb, b);
  fmpz_poly_init(prod);
  fmpz_poly_init(q);
  fmpz_poly_init(r);
  double t = micros([&] {
    fmpz_poly_mul(prod, fa, fb);
    fmpz_poly_divrem(q, r, prod, fp);
  });
  for (fmpz_poly_struct* p : {fp, fa, fb, prod, q, r}) fmpz_poly_clear(p);
  return t;
}
#else
double flint_micros(GEN, GEN, GEN) { return -1; }
#endif

void cell(double t) {
  if (t < 0) printf(" %10s", "-");
  else printf(" %10.2f", t);
}
void ratio(double a, double b) {
  if (a < 0 || b <= 0) printf(" %7s", "-");
  else printf(" %7.2f", a / b);
}

}  // namespace

int main() {
  vesk_init(256000000, 100000);
  temp_dir dir;
  std::mt19937 rng(20261227);
  const field_case fields[] = {
      {"polcyclo(5)", "vector(4,i,x^(i-1))", 4},
      {"polcyclo(17)", "vector(16,i,x^(i-1))", 16},
      {"x^32-2", "vector(32,i,x^(i-1))", 32},
  };
  printf("%-4s %6s %10s %10s %10s %7s %10s %7s %10s %7s\n", "n", "digits", "table us", "square us", "polmod us",
         "t/pm", "flint us", "t/fl", "sympy us", "t/sy");
  for (const field_case& f : fields) {
    std::string input = std::string("[") + f.pol + "," + f.basis + "]";
    nf_build_data D;
    nf_build_prepare(eval_text(input.c_str()), 0, nullptr, &D);
    GEN nf = nf_build_record(&D, nullptr, 4);
    GEN P = nf_get_pol(nf);
    for (int digits : {10, 100}) {
      ulong av = avma;
      std::string ta = "[", tb = "[";
      for (long i = 0; i < f.n; i++) {
        ta += random_decimal(rng, digits) + (i + 1 < f.n ? "," : "]~");
        tb += random_decimal(rng, digits) + (i + 1 < f.n ? "," : "]~");
      }
      GEN a = eval_text(ta.c_str()), b = eval_text(tb.c_str());
      GEN pa = basis_to_pol(nf, a), pb = basis_to_pol(nf, b);
      GEN ma = mod(pa, P), mb = mod(pb, P);
      double t = micros([&] { element_mul(nf, a, b); });
      double s = micros([&] { element_sqr(nf, a); });
      double pm = micros([&] { gtimes(ma, mb); });
      double fl = flint_micros(P, pa, pb);
      char* sp = gen_to_cstr(P);
      char* sa = gen_to_cstr(pa);
      char* sb = gen_to_cstr(pb);
      double sy = sympy_micros(dir, sp, sa, sb);
      vesk_free(sp);
      vesk_free(sa);
      vesk_free(sb);
      printf("%-4ld %6d", f.n, digits);
      cell(t);
      cell(s);
      cell(pm);
      ratio(t, pm);
      cell(fl);
      ratio(t, fl);
      cell(sy);
      ratio(t, sy);
      printf("\n");
      fflush(stdout);
      avma = av;
    }
  }
  return 0;
}
