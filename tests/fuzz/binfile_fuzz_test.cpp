// Binary object files written from sound objects of every type, then
// mutated from a fixed seed (words overwritten with edge values and with
// pointers into the image, bits flipped, the file cut): reading each must
// end in the objects or in an error, and whatever is read must then
// survive the arithmetic.  The seed is printed; VESK_FUZZ_SEED replays a
// run and VESK_FUZZ_FILES sets its length.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "runtime/runtime.h"
#include "tests/fuzz/guard.h"

namespace {

const char* const OBJECTS =
    "[Mod(3, 7), -2/3, x^2 + 1, 1/(x + 1), x + O(x^3), 3 + O(3^5), Mod(x, x^2 + 1), [1, 2; 3, 4],"
    " List([1, 2]), Vecsmall([1, -2]), 1.5, 2^100, \"str\", I + 1/2, 0, -1, [], [;], 2^-70 + 0.,"
    " Mod(x + y, y^2 + 2), (x + y)/(x^2 - y)]";

std::string slurp(const char* name) {
  std::ifstream f(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void spill(const char* name, const std::string& bytes) {
  std::ofstream f(name, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), (std::streamsize)bytes.size());
}

// One mutation of the words after the header.
void mutate(std::string& b, fuzz::rng& r, uint32_t base) {
  const size_t header = 16;
  if (b.size() <= header + 4) return;
  const size_t words = (b.size() - header) / 4;
  const size_t at = header + 4 * r.below((uint32_t)words);
  uint32_t w;
  switch (r.below(8)) {
    case 0: {  // a bit
      b[header + r.below((uint32_t)(b.size() - header))] ^= (char)(1u << r.below(8));
      return;
    }
    case 1: {  // cut the file
      b.resize(header + r.below((uint32_t)(b.size() - header)));
      return;
    }
    case 2: {  // a pointer into the image, maybe misaligned
      w = base + 4 * r.below((uint32_t)words) + (r.below(8) ? 0 : 1 + r.below(3));
      break;
    }
    case 3: {
      const uint32_t edges[] = {0, 1, 2, 3, 0x7fffffff, 0x80000000, 0xffffffff, 0x40000003, 0xc0000003};
      w = edges[r.below(sizeof edges / sizeof *edges)];
      break;
    }
    case 4: {  // a codeword of another type or length
      std::memcpy(&w, &b[at], 4);
      w = r.below(2) ? (w & 0x01ffffff) | (r.below(32) << 25) : (w & ~0xffffffu) | r.below(12);
      break;
    }
    case 5:
      w = r.next();
      break;
    default: {  // a nearby value: a limb, a length or a sign moves a little
      std::memcpy(&w, &b[at], 4);
      w += r.below(2) ? 1 + r.below(3) : -(1 + r.below(3));
      break;
    }
  }
  std::memcpy(&b[at], &w, 4);
}

}  // namespace

TEST(BinaryFuzz, MutatedImages) {
  fuzz::scratch_dir scratch;
  const std::string w = fuzz::guarded_eval(std::string("writebin(\"seed.bin\", ") + OBJECTS + ")", 5000);
  ASSERT_EQ(w.rfind("error", 0), std::string::npos) << w;
  const std::string seed_image = slurp("seed.bin");
  ASSERT_GT(seed_image.size(), 16u);
  // the base address the writer recorded: the third word of the record
  uint32_t base;
  std::memcpy(&base, &seed_image[16 + 1 + 8], 4);
  fuzz::rng r(fuzz::run_seed("VESK_FUZZ_SEED", 20261227));
  const long n = fuzz::run_count("VESK_FUZZ_FILES", 3000);
  long read = 0;
  for (long i = 0; i < n; i++) {
    std::string b = seed_image;
    for (uint32_t k = 1 + (r.below(4) ? 0 : r.below(4)); k; k--) mutate(b, r, base);
    spill("m.bin", b);
    std::string v = fuzz::guarded_eval("fz_v = readvec(\"m.bin\"); 1", 50);
    if (v != "1") continue;
    read++;
    // what was read meets the arithmetic and the printers
    for (const char* t : {"fz_v * fz_v", "fz_v + fz_v", "fz_v^2", "-fz_v", "Str(fz_v)",
                          "fz_v == fz_v", "[fz_v, 1] * 3", "fz_v / 2"})
      fuzz::guarded_eval(t, 50);
  }
  std::printf("%ld of %ld mutated files read\n", read, n);
}
