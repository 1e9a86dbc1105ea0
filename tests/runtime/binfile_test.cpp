// Binary object files: the header, round trips of every type, and crafted
// images that must be refused before anything is relocated.
#include <string>

#include "tests/runtime/files_helpers.h"

namespace files_test {
namespace {

using Binary = Scratch;

// The explicit length of 4 keeps zero bytes, where building from a C string would stop at the
// first one. Bytes come out in the host's order, as in a file written on the same machine.
std::string word(ulong w) { return std::string((const char*)&w, 4); }
// Sixteen bytes: seven of magic, one for the word size (4), then the byte-order word and the
// version word. HeaderFaults cuts this string at bytes 7, 8 and 12 to spoil one field at a time.
std::string header() {
  return std::string("\x10\x01\x12\x09\x2D\x07\x10\x04", 8) + word(0x01020304) + word(1);
}
// An unnamed record of the words given, written as if the tree had been at
// base 0x1000; root is the word index of the root.
std::string record(const std::vector<ulong>& w, long root) {
  // The leading byte is the record code: 0 for an unnamed object, 1 when a name comes first. It is
  // built by count and character because the literal "\0" would give an empty string.
  std::string s(1, '\0');
  // The count of words comes first, then the root's old address, the old base, and the words
  // themselves. With root 3 the address written is 0x1000 + 12 = 0x100c, which the base turns back
  // into word 3.
  s += word((ulong)w.size());
  s += word(0x1000 + 4 * (ulong)root);
  s += word(0x1000);
  for (ulong x : w) s += word(x);
  return s;
}
ulong cw(long t, ulong l) { return codeword(t, l); }
// Components are stored as old addresses, not indices, so a crafted image has to name word i this
// way: at(7) is 0x101c.
ulong at(long i) { return 0x1000 + 4 * (ulong)i; }
ulong int1 = sign_field(1) | 3;  // word 1 of a positive one-limb integer

// Checks the exact bytes of a fresh file before reading it back, so a format change that writer
// and reader shared would still show here.
TEST_F(Binary, HeaderBytesAndZeroSharing) {
  std::string f = path("a.bin");
  writebin(f.c_str(), vec({Z(1), Z(0)}));
  std::string b = get("a.bin");
  ASSERT_GE(b.size(), 16u);
  EXPECT_EQ(b.substr(0, 16), header());
  EXPECT_EQ(b[16], '\0');  // an unnamed record
  GEN v = readvec(f.c_str());
  ASSERT_EQ(typ(v), t_VEC);
  ASSERT_EQ(lg(v), 3);
  EXPECT_EQ(text_of(v), "[1, 0]");
  EXPECT_EQ(comp(v, 2), gen_0);  // the shared zero, not a copy
  // The clone bit must be clear on an object that was read; CorruptedImages checks that an image
  // carrying it is refused.
  EXPECT_FALSE(isclone(v));
}

TEST_F(Binary, RoundTripOfEveryType) {
  // Length 5 is two header words and three limbs. The zero limb sits in the middle, so it has to
  // survive the trip without being taken for the end of the number.
  GEN big = alloc_int(5);
  big[1] = (long)(sign_field(-1) | 5);
  big[2] = 0x12345678;
  big[3] = 0;
  big[4] = 7;
  GEN wide = alloc_int(6);  // lg beyond lgefint
  wide[1] = (long)(sign_field(1) | 3);
  // Only words 0 to 2 are given values; words 3 to 5 stay as allocated, so the comparison can rest
  // only on the part lgefint covers.
  wide[2] = 9;
  GEN r = real_from_word(-3, 4);
  GEN x = pol(0, {Z(1), Z(2)});
  GEN lst = alloc_typed(5, t_LIST);
  // Word 1 of a list is its used length, here 4 of the 5 words allocated. Slots 2 and 3 hold
  // elements; slot 4 is never set and must not be followed as a pointer.
  lst[1] = 4;
  lst[2] = (long)Z(5);
  lst[3] = (long)str("in list");
  GEN vs = alloc_typed(4, t_VECSMALL);
  // These entries are plain words, not addresses. Relocating them like the components of a vector
  // would change the values, and -1 or 0x7fffffff would fall outside the image.
  vs[1] = -1, vs[2] = 0, vs[3] = 0x7fffffff;
  GEN padic = alloc_typed(5, t_PADIC);
  // Precision 2 and valuation 1 go with p = 3, p^2 = 9 and unit 4, which is 3 * 4 = 12 known
  // modulo 3^3.
  padic[1] = (long)(((ulong)2 << PRECP_SHIFT) | valp_field(1));
  padic[2] = (long)Z(3), padic[3] = (long)Z(9), padic[4] = (long)Z(4);
  GEN quadpol = pol(0, {Z(1), Z(0), Z(1)});
  GEN ser = alloc_typed(4, t_SER);
  ser[1] = (long)(sign_field(1) | varn_field(0) | valp_field(-2));
  ser[2] = (long)Z(1), ser[3] = (long)Z(2);
  GEN qfr = mk(t_QFR, {Z(1), Z(5), Z(-1), real_zero_expo(-64)});
  GEN objects[] = {
      Z(7), big, wide, r, real_zero_expo(-96), mk(t_INTMOD, {Z(7), Z(3)}),
      mk(t_FRAC, {Z(-1), Z(2)}), mk(t_COMPLEX, {Z(1), r}), padic,
      mk(t_QUAD, {quadpol, Z(0), Z(1)}), mk(t_POLMOD, {quadpol, x}), x, ser,
      mk(t_RFRAC, {Z(1), x}), qfr, mk(t_QFI, {Z(1), Z(1), Z(2)}),
      mk(t_COL, {Z(1), str("")}), mk(t_MAT, {mk(t_COL, {Z(1), Z(2)}), mk(t_COL, {Z(3), Z(0)})}),
      lst, str("a string of some length"), vs, vec({}), vec({vec({vec({Z(0)})})})};
  for (GEN o : objects) {
    std::string f = path("rt.bin");
    // writebin appends to a binary file that already exists. Without the removal, the second
    // object would join the first and readvec would return a vector of both.
    std::remove(f.c_str());
    writebin(f.c_str(), o);
    // The objects were built before this mark, so resetting avma to it after each comparison drops
    // only what was read back.
    ulong av2 = avma;
    GEN back = readvec(f.c_str());
    EXPECT_TRUE(same_tree(o, back)) << type_name(typ(o)) << ": " << text_of(o);
    avma = av2;
  }
}

// The number of records decides the shape of the result: exactly one gives the object itself,
// while none or several give a vector in file order.
TEST_F(Binary, SeveralRecords) {
  std::string f = path("m.bin");
  writebin(f.c_str(), Z(5));
  writebin(f.c_str(), vec({Z(2)}));
  GEN v = readvec(f.c_str());
  EXPECT_EQ(text_of(v), "[5, [2]]");
  // header only: no object, an empty vector
  put("e.bin", header());
  EXPECT_EQ(text_of(readvec(path("e.bin").c_str())), "[]");
  // one record: the object itself
  put("o.bin", header() + record({cw(t_INT, 3), int1, 42}, 0));
  EXPECT_EQ(text_of(readvec(path("o.bin").c_str())), "42");
}

TEST_F(Binary, HeaderFaults) {
  std::string good = header();
  // Each case keeps the rest of the header valid, so the message shows which field was refused.
  // The short one stops at 10 bytes, two into the byte-order word.
  struct {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"magic", "\x10\x01\x12\x09\x2D\x07\x11" + good.substr(7), "is not a WQ binary file"},
      {"word size 8", good.substr(0, 7) + "\x08" + good.substr(8),
       "not written for a 32 bit architecture"},
      {"order", good.substr(0, 8) + word(0x04030201) + word(1), "unexpected endianness in"},
      {"version", good.substr(0, 12) + word(2), "written by an incompatible version of WQ"},
      {"short", good.substr(0, 10), "read failed"},
  };
  for (auto& c : cases) {
    put("h.bin", c.bytes);
    std::string f = path("h.bin");
    long n;
    std::string msg = error_text([&] { readvec(f.c_str()); }, &n);
    EXPECT_EQ(n, e_MISC) << c.what;
    EXPECT_NE(msg.find(c.message), std::string::npos) << c.what << ": " << msg;
    EXPECT_EQ(files_newest, nullptr) << c.what;  // the input was popped
    // writebin appends only to a valid binary file (no trap: recovery
    // closes the file it was checking before the unwinding passes)
    error_text([&] { writebin(f.c_str(), Z(1)); }, &n);
    EXPECT_EQ(n, e_MISC) << c.what;
    EXPECT_EQ(files_newest, nullptr) << c.what;
    // Equal bytes show that the refused append wrote nothing, neither a record nor a repaired
    // header.
    EXPECT_EQ(get("h.bin"), c.bytes) << c.what;
  }
}

// Each image is refused with error 8 naming the file, and nothing of it is
// followed: under the sanitizers a single stray read would show.
TEST_F(Binary, CorruptedImages) {
  // A one-component vector and a one-limb integer, the pieces most cases are made of. In
  // "component outside" the integer fills words 0 to 2 and the vector words 3 and 4, so at(7)
  // points beyond the five words present.
  ulong vec2 = cw(t_VEC, 2), int3 = cw(t_INT, 3);
  // A component has to lie below its parent, which rules out cycles, and may be used once only:
  // even a sound integer named twice is refused, so an image is a tree. In "huge count" the size
  // in bytes, 4 * 0xffffffff, does not fit in 32 bits.
  struct {
    const char* what;
    std::string rec;
  } cases[] = {
      {"root outside", record({int3, int1, 1}, 3)},
      {"root before the image", std::string(1, '\0') + word(3) + word(0x0ff0) + word(0x1000) +
                                    word(int3) + word(int1) + word(1)},
      {"root between words", std::string(1, '\0') + word(3) + word(0x1002) + word(0x1000) +
                                 word(int3) + word(int1) + word(1)},
      {"component outside", record({int3, int1, 1, vec2, at(7)}, 3)},
      {"component far away", record({int3, int1, 1, vec2, 0xdeadbeef}, 3)},
      {"component between words", record({int3, int1, 1, vec2, at(0) + 1}, 3)},
      {"component is itself", record({vec2, at(0)}, 0)},
      {"cycle", record({vec2, at(2), vec2, at(0)}, 2)},
      {"component above", record({vec2, at(2), int3, int1, 1}, 0)},
      {"component overlapping its parent", record({int3, int1, vec2, at(1)}, 2)},
      {"shared component", record({int3, int1, 1, cw(t_VEC, 3), at(0), at(0)}, 3)},
      {"type code 0", record({cw(0, 2), 0}, 0)},
      {"type code 5", record({cw(5, 3), 0, 0}, 0)},
      {"type code 12", record({cw(12, 2), 0}, 0)},
      {"type code 14", record({cw(14, 2), 0}, 0)},
      {"type code 23", record({cw(23, 2), 0}, 0)},
      {"type code 127", record({cw(127, 2), 0}, 0)},
      {"clone bit", record({cw(t_INT, 3) | CLONE_BIT, int1, 1}, 0)},
      {"length 0", record({cw(t_VEC, 0), 0}, 0)},
      {"length past the end", record({int3, int1, 1, cw(t_VEC, 9), at(0)}, 3)},
      {"integer lgefint past lg", record({int3, sign_field(1) | 9, 1}, 0)},
      {"integer lgefint below 2", record({int3, sign_field(1) | 1, 1}, 0)},
      {"integer zero with a sign", record({cw(t_INT, 2), sign_field(1) | 2}, 0)},
      {"integer with no sign", record({int3, 3, 1}, 0)},
      {"integer sign 10", record({int3, (2UL << 30) | 3, 1}, 0)},
      {"integer top limb 0", record({int3, int1, 0}, 0)},
      {"real not normalised", record({cw(t_REAL, 3), sign_field(1) | EXPO_BIAS, 1}, 0)},
      {"real with no mantissa", record({cw(t_REAL, 2), sign_field(1) | EXPO_BIAS}, 0)},
      {"string without end", record({cw(t_STR, 2), 0x41414141}, 0)},
      {"string of one word", record({cw(t_STR, 1)}, 0)},
      {"list past its length", record({cw(t_LIST, 3), 9, 0}, 0)},
      {"list below 2", record({cw(t_LIST, 2), 1}, 0)},
      {"intmod too short", record({int3, int1, 1, cw(t_INTMOD, 2), at(0)}, 3)},
      {"intmod of a vector", record({cw(t_VEC, 1), int3, int1, 1, cw(t_INTMOD, 3), at(1), at(0)}, 4)},
      {"fraction of a string", record({cw(t_STR, 2), 0, int3, int1, 1, cw(t_FRAC, 3), at(2), at(0)}, 5)},
      {"padic too short", record({cw(t_PADIC, 3), 0, 0}, 0)},
      {"complex of a vector", record({cw(t_VEC, 1), cw(t_COMPLEX, 3), 0, at(0)}, 1)},
      {"polmod of an integer", record({int3, int1, 1, cw(t_POLMOD, 3), at(0), 0}, 3)},
      {"quad of a linear polynomial",
       record({cw(t_POL, 4), sign_field(1), 0, 0, cw(t_QUAD, 4), at(0), 0, 0}, 4)},
      {"qfi of a vector", record({cw(t_VEC, 1), cw(t_QFI, 4), at(0), 0, 0}, 1)},
      {"matrix of a row", record({cw(t_VEC, 1), cw(t_MAT, 2), at(0)}, 1)},
      {"matrix of unequal columns",
       record({cw(t_COL, 1), cw(t_COL, 2), 0, cw(t_MAT, 3), at(0), at(1)}, 3)},
      {"count past the end of the file", std::string(1, '\0') + word(1000) + word(0x1000) +
                                             word(0x1000) + word(cw(t_VEC, 1))},
      {"huge count", std::string(1, '\0') + word(0xffffffff) + word(0x1000) + word(0x1000)},
      {"short record", std::string(1, '\0') + word(3) + word(0x1000)},
      {"unknown code", std::string(1, '\2') + word(0)},
      {"name of length 0", std::string(1, '\1') + word(0)},
      {"name without end", std::string(1, '\1') + word(2) + "ab" + word(0)},
      {"name past the end", std::string(1, '\1') + word(1000000) + "ab"},
      {"name that is no identifier", std::string(1, '\1') + word(4) + std::string("a;b\0", 4) + word(0)},
      {"name with a zero inside", std::string(1, '\1') + word(4) + std::string("a\0b\0", 4) + word(0)},
  };
  for (auto& c : cases) {
    // The valid header in front takes the reader past the header checks, so the refusal comes from
    // the record.
    put("c.bin", header() + c.rec);
    std::string f = path("c.bin");
    ulong av2 = avma;
    long n;
    std::string msg = error_text([&] { readvec(f.c_str()); }, &n);
    EXPECT_EQ(n, e_MISC) << c.what << ": " << msg;
    EXPECT_EQ(files_newest, nullptr) << c.what;
    avma = av2;
  }
  // nesting: a chain of vectors one level too deep, and one that is not
  for (long depth : {10001L, 10000L}) {
    // Word 0 is an empty vector, and step i puts a two-word vector at word 2i - 1 pointing to the
    // one before: step 1 to word 0, step 2, at word 3, to word 1. The outermost is therefore at
    // size - 2, word 19999 for depth 10000.
    std::vector<ulong> w;
    w.push_back(cw(t_VEC, 1));
    for (long i = 1; i <= depth; i++) {
      w.push_back(cw(t_VEC, 2));
      w.push_back(at(i == 1 ? 0 : 2 * i - 3));
    }
    put("deep.bin", header() + record(w, (long)w.size() - 2));
    std::string f = path("deep.bin");
    if (depth > 10000)
      EXPECT_VESK_ERROR(readvec(f.c_str()), e_MISC);
    else {
      ulong av2 = avma;
      GEN x = readvec(f.c_str());
      // Stepping down exactly depth times must end at the empty vector, whose lg is 1, which shows
      // that no level was lost.
      for (long i = 0; i < depth; i++) x = comp(x, 1);
      EXPECT_EQ(lg(x), 1);
      avma = av2;
    }
  }
  // the same records after a valid one: refused as well
  put("c2.bin", header() + record({int3, int1, 1}, 0) + record({vec2, at(5)}, 0));
  // The second record has only two words, so at(5) is outside it; the sound integer in the first
  // record does not rescue the file.
  EXPECT_VESK_ERROR(readvec(path("c2.bin").c_str()), e_MISC);
  // and the file is named in the message
  put("named.bin", header() + record({vec2, at(0)}, 0));
  std::string f = path("named.bin");
  std::string msg = error_text([&] { readvec(f.c_str()); });
  EXPECT_NE(msg.find("named.bin"), std::string::npos) << msg;
}

// Objects whose words are sound but that break the rules of their type:
// written as they are, each must be refused on reading, never crash or
// loop in the arithmetic afterwards.
TEST_F(Binary, TypeRulesRefused) {
  // Variable 0 has priority over variable 1: y may be a coefficient of a polynomial in X, but x
  // inside a polynomial in variable 1 is refused.
  GEN x = pol(0, {Z(0), Z(1)}), y = pol(1, {Z(0), Z(1)});
  GEN nosign = alloc_typed(2, t_POL);
  nosign[1] = (long)(sign_field(1) | varn_field(0));  // nonzero, yet no coefficient
  GEN serzero = alloc_typed(2, t_SER);
  serzero[1] = (long)(sign_field(1) | varn_field(0) | valp_field(0));
  // flagged zero, with the coefficients of x
  GEN zeroflag = pol(0, {Z(0), Z(1)});
  zeroflag[1] = (long)varn_field(0);
  GEN serflag = alloc_typed(4, t_SER);
  serflag[1] = (long)(varn_field(0) | valp_field(0));
  serflag[2] = (long)Z(1), serflag[3] = (long)Z(2);
  // q is passed separately from p and r so that it can disagree with p^r: padic_of(3, 2, 10, 4)
  // stores 10 where 3^2 = 9 belongs.
  auto padic_of = [](long p, long r, long q, long u) {
    GEN z = alloc_typed(5, t_PADIC);
    z[1] = (long)(((ulong)r << PRECP_SHIFT) | valp_field(0));
    z[2] = (long)Z(p), z[3] = (long)Z(q), z[4] = (long)Z(u);
    return z;
  };
  // This value is above 2^31 = 2147483648 and would turn negative as a signed 32-bit word, hence
  // the unsigned constructor. As a residue modulo 7 it must be refused for its size.
  GEN big = int_from_uword(2481310991UL);
  // Several cases are right as values but not in the one form allowed: 2/4 should be 1/2, 3/1 an
  // integer, and X^2 modulo X^2 + 1 should be -1.
  struct {
    const char* what;
    GEN x;
  } cases[] = {
      {"residue above its modulus", mk(t_INTMOD, {Z(7), big})},
      {"negative residue", mk(t_INTMOD, {Z(7), Z(-1)})},
      {"modulus 0", mk(t_INTMOD, {Z(0), Z(0)})},
      {"negative modulus", mk(t_INTMOD, {Z(-7), Z(3)})},
      {"denominator 1", mk(t_FRAC, {Z(3), Z(1)})},
      {"negative denominator", mk(t_FRAC, {Z(1), Z(-2)})},
      {"fraction not reduced", mk(t_FRAC, {Z(2), Z(4)})},
      {"fraction of zero", mk(t_FRAC, {Z(0), Z(3)})},
      {"padic of p = 1", padic_of(1, 2, 1, 0)},
      {"padic of p = 0", padic_of(0, 1, 0, 0)},
      {"padic whose p^r is wrong", padic_of(3, 2, 10, 4)},
      {"padic unit past p^r", padic_of(3, 2, 9, 9)},
      {"padic of precision 0 with a unit", padic_of(3, 0, 1, 1)},
      {"polynomial flagged nonzero without coefficients", nosign},
      {"series flagged nonzero without coefficients", serzero},
      {"polynomial flagged zero with nonzero coefficients", zeroflag},
      {"residue flagged zero in a polmod", mk(t_POLMOD, {pol(0, {Z(1), Z(0), Z(1)}), zeroflag})},
      {"series flagged zero with nonzero coefficients", serflag},
      {"coefficient in a variable of higher priority", pol(1, {x, Z(1)})},
      {"rational function over an integer", mk(t_RFRAC, {Z(1), Z(2)})},
      {"rational function over the zero polynomial", mk(t_RFRAC, {Z(1), pol(0, {})})},
      {"rational function of a vector", mk(t_RFRAC, {vec({Z(1)}), x})},
      {"quadratic modulus not monic", mk(t_QUAD, {pol(0, {Z(1), Z(0), Z(2)}), Z(0), Z(1)})},
      {"quadratic modulus X^2 + 2X + 1", mk(t_QUAD, {pol(0, {Z(1), Z(2), Z(1)}), Z(0), Z(1)})},
      {"quadratic part a polynomial", mk(t_QUAD, {pol(0, {Z(1), Z(0), Z(1)}), x, Z(1)})},
      {"polmod of a constant modulus", mk(t_POLMOD, {pol(0, {Z(2)}), Z(1)})},
      {"polmod not reduced", mk(t_POLMOD, {pol(0, {Z(1), Z(0), Z(1)}), pol(0, {Z(0), Z(0), Z(1)})})},
      {"polmod of a vector", mk(t_POLMOD, {pol(0, {Z(1), Z(0), Z(1)}), vec({})})},
      {"polmod in a variable above its modulus", mk(t_POLMOD, {pol(1, {Z(1), Z(0), Z(1)}), x})},
  };
  for (auto& c : cases) {
    std::string f = path("t.bin");
    // A file left by the previous case would be appended to, and its bad record would be refused
    // first, hiding whether the present object is caught.
    std::remove(f.c_str());
    writebin(f.c_str(), c.x);
    ulong av2 = avma;
    long n;
    std::string msg = error_text([&] { readvec(f.c_str()); }, &n);
    EXPECT_EQ(n, e_MISC) << c.what;
    EXPECT_NE(msg.find("corrupted object in binary file"), std::string::npos) << c.what << ": " << msg;
    avma = av2;
  }
  // the edges of the rules are sound objects
  GEN sound[] = {mk(t_INTMOD, {Z(1), Z(0)}), mk(t_INTMOD, {Z(7), Z(6)}), mk(t_FRAC, {Z(-3), Z(4)}),
                 padic_of(3, 0, 1, 0), padic_of(2, 3, 8, 7), pol(0, {y, Z(1)}),
                 mk(t_RFRAC, {y, x}), mk(t_POLMOD, {pol(0, {Z(1), Z(0), Z(1)}), pol(0, {Z(1), y})}),
                 mk(t_QUAD, {pol(0, {Z(1), Z(-1), Z(1)}), mk(t_FRAC, {Z(1), Z(2)}), Z(1)})};
  // These sit just inside the limits: residue 0 modulo 1, residue 6 modulo 7, unit 7 below 2^3 =
  // 8, and precision 0 with p^0 = 1 and unit 0. A check off by one would refuse them.
  for (GEN o : sound) {
    std::string f = path("s.bin");
    std::remove(f.c_str());
    writebin(f.c_str(), o);
    ulong av2 = avma;
    EXPECT_TRUE(same_tree(o, readvec(f.c_str()))) << text_of(o);
    avma = av2;
  }
}

// Hand-made images with every pointer in place read back: the checks
// refuse the faults above and nothing sound.
TEST_F(Binary, CraftedImagesThatAreSound) {
  ulong int3 = cw(t_INT, 3);
  // A positive sign with the bare bias stands for exponent 0. With mantissa 0x80000000, whose top
  // bit is set as normalisation demands, the real is 1.
  ulong real1 = sign_field(1) | EXPO_BIAS;
  // In the first case the integer 2 is at word 0, "hi" at 3, the integer 1 at 5 and the vector at
  // 8. Its components point to 5, 3, null and 0, so they need not be in address order. The last
  // case stores the integer 1 three times because a shared component would be refused.
  struct {
    std::string rec;
    long type;
  } cases[] = {
      {record({int3, int1, 2, cw(t_STR, 2), 0x6968, int3, int1, 1, cw(t_VEC, 5), at(5), at(3), 0,
               at(0)},
              8),
       t_VEC},
      {record({int3, int1, 3, int3, int1, 7, cw(t_INTMOD, 3), at(3), at(0)}, 6), t_INTMOD},
      {record({cw(t_COL, 2), 0, cw(t_COL, 2), 0, cw(t_MAT, 3), at(0), at(2)}, 4), t_MAT},
      {record({cw(t_LIST, 2), 2}, 0), t_LIST},
      {record({cw(t_INT, 2), 2}, 0), t_INT},
      {record({cw(t_REAL, 3), real1, 0x80000000, cw(t_COMPLEX, 3), 0, at(0)}, 3), t_COMPLEX},
      {record({int3, int1, 1, int3, int1, 1, cw(t_POL, 5), sign_field(1), at(0), 0, at(3), int3,
               int1, 1, cw(t_QUAD, 4), at(6), 0, at(11)},
              14),
       t_QUAD},
  };
  for (auto& c : cases) {
    put("s.bin", header() + c.rec);
    ulong av2 = avma;
    GEN x = readvec(path("s.bin").c_str());
    EXPECT_EQ(typ(x), c.type);
    if (c.type == t_VEC) {
      EXPECT_EQ(text_of(x), "[1, \"hi\", 0, 2]");
    }
    if (c.type == t_COMPLEX) {
      EXPECT_EQ(comp(x, 1), gen_0);  // a null slot is the shared zero
    }
    avma = av2;
  }
}

TEST_F(Binary, WriteRefusesABinaryFile) {
  std::string f = path("w.bin");
  writebin(f.c_str(), Z(3));
  // The bytes are kept so that the later comparison shows the text writer was stopped before it
  // truncated or extended the file.
  std::string before = get("w.bin");
  long n;
  std::string msg = error_text([&] { write0(f.c_str(), vec({Z(1)})); }, &n);
  EXPECT_EQ(n, e_MISC);
  EXPECT_NE(msg.find("is a WQ binary file. Please use writebin"), std::string::npos) << msg;
  EXPECT_EQ(get("w.bin"), before);
  // A path whose directory does not exist fails with error 6 rather than e_MISC, which keeps a
  // file that cannot be opened apart from one with bad contents.
  EXPECT_VESK_ERROR(writebin(path("no/such/dir/f").c_str(), Z(1)), 6);
}

}  // namespace
}  // namespace files_test
