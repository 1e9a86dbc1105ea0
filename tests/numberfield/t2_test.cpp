// The T2 form G~*G of a field with complex places, whose traces of 1 against
// x, x^2, x^3 vanish: those entries cancel to short reals, yet the form is
// known to the precision asked, and the multiprecision short-vector search
// must run at that precision instead of the one word of the cancelled
// entries.
#include <string>

#include "tests/support/support.h"

namespace {

using testsupport::eval_text;

const char* kField = "nf=nfinit(x^5+1234*x+17); T2=(nf[5][2])~*nf[5][2];";

std::string at(long digits, const char* rest) {
  std::string s = "default(realprecision," + std::to_string(digits) + ");" + kField + rest;
  return eval_text(s.c_str());
}

// Entries of T2 on the basis [1, x, x^2, x^3, x^4 + 987], from mpmath
// (60 digits, from the roots of the polynomial).
struct entry_case {
  int i, j;
  const char* value;
};
const entry_case kEntries[] = {
    {2, 2, "140.5135817979749205526543411563492710485"},
    {2, 3, "0.9678746995791669760371979868280671530578"},
    {3, 3, "4936.006667041657514706706883499099236302"},
    {3, 4, "50.9998622304925496195494567266752274827"},
    {4, 5, "2388.721211370032159795992619334349600095"},
    {5, 5, "1218237.908006472452681957805161687192338"},
};

TEST(T2Form, EntriesHaveThePrecisionAsked) {
  for (long d : {19L, 38L}) {
    for (const auto& c : kEntries) {
      // relative error below 10^-(d-3), measured against the largest entry
      std::string t = "e=abs(T2[" + std::to_string(c.i) + "," + std::to_string(c.j) + "]-" +
                      c.value + ");e<10^-" + std::to_string(d - 3) + "*1218237";
      EXPECT_EQ(at(d, t.c_str()), "1") << d << " digits, entry " << c.i << "," << c.j;
    }
    // the vanishing traces Tr(x^k), k = 1..3, and Tr(x^4 + 987) = -1
    std::string z = "vector(4,k,abs(T2[1,k+1]-[0,0,0,-1][k])<10^-" + std::to_string(d - 3) + "*1218237)";
    EXPECT_EQ(at(d, z.c_str()), "[1, 1, 1, 1]") << d;
  }
}

TEST(T2Form, ShortVectorsAtEveryPrecision) {
  for (long d : {19L, 38L, 100L, 300L}) {
    // only the rationals 1, 2, 3 (T2 = 5 a^2) lie below 50
    EXPECT_EQ(at(d, "r=qfminim(T2,50,10,2);[r[1],round(r[2]),r[3]]"),
              "[6, 45, [1, 2, 3; 0, 0, 0; 0, 0, 0; 0, 0, 0; 0, 0, 0]]")
        << d;
    // 958 vectors (with both signs) of T2 at most 6000 by a plain enumeration
    // in Python over the box given by the inverse form; the largest norm is
    // that of (-10, -2, 1, 0, 0). Each vector found lies below the bound and
    // the vectors and their negatives are 958 distinct ones, so with the
    // count the set is the same.
    std::string t =
        "r=qfminim(T2,6000,1000,2);L=r[3];"
        "ok=#L==479&&vector(#L,j,L[,j]~*T2*L[,j]<=6000)==vector(#L,j,1);"
        "S=Set(concat(vector(#L,j,L[,j]),vector(#L,j,-L[,j])));"
        "[r[1],ok,#S,abs(r[2]-5994.189495435240529013175456177184051883)<10^-" +
        std::to_string((d < 40 ? d : 40) - 8) + "]";  // the value has 40 digits
    EXPECT_EQ(at(d, t.c_str()), "[958, 1, 958, 1]")
        << d;
  }
}

}  // namespace
