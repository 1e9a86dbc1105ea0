// Decimal conversion of integers.
#include <cstring>

#include "kernel/kernel.h"
#include "runtime/print.h"

namespace vesk {

static const ulong TEN9 = 1000000000UL;

// Writes the 9 digits of a chunk below 10^9, leading zeros included.
static void put9(char* s, ulong c) {
  for (int i = 8; i >= 0; i--) {
    s[i] = (char)('0' + c % 10);
    c /= 10;
  }
}

// The decimal digits of the magnitude a[0..n-1] (most significant limb
// first, a[0] != 0) at s, exactly `width` digits with leading zeros when
// width > 0, else without them; returns the end of the digits.  Divides a
// copy by 10^9 over and over: the work grows as the square of n, which is
// the fastest way for short numbers.
static char* limbs_to_dec(const ulong* a, long n, char* s, long width) {
  ulong av = avma;
  ulong* w = (ulong*)alloc_words((ulong)n);
  std::memcpy(w, a, (size_t)n * sizeof(ulong));
  long nc_max = n * 32 / 29 + 2;  // 10^9 > 2^29
  ulong* ch = (ulong*)alloc_words((ulong)nc_max);
  long nc = 0, from = 0;
  while (from < n) {
    ulong r = 0;
    for (long i = from; i < n; i++) w[i] = word_divrem(r, w[i], TEN9, r);
    ch[nc++] = r;
    while (from < n && !w[from]) from++;
  }
  // ch holds the chunks, least significant first
  char top[10];
  put9(top, nc ? ch[nc - 1] : 0);
  long lead = 0;
  while (lead < 8 && top[lead] == '0') lead++;
  long digits = nc ? (nc - 1) * 9 + (9 - lead) : 0;
  if (width > 0)
    for (long k = width - digits; k > 0; k--) *s++ = '0';
  if (nc) {
    std::memcpy(s, top + lead, (size_t)(9 - lead));
    s += 9 - lead;
    for (long i = nc - 2; i >= 0; i--, s += 9) put9(s, ch[i]);
  }
  avma = av;
  return s;
}

char* int_to_decstr(GEN x, int minus) {
  long n = lgefint(x) - 2;
  // 9.633 digits per limb at most, the sign and the terminator
  long bytes = (long)(n * 9.6329598612473982) + 3;
  char* s = (char*)alloc_words((ulong)(bytes / 4 + 1));
  char* t = s;
  if (n == 0) {
    std::strcpy(s, "0");
    return s;
  }
  if (minus && sgn(x) < 0) *t++ = '-';
  t = limbs_to_dec((const ulong*)(x + 2), n, t, 0);
  *t = 0;
  return s;
}

}  // namespace vesk
