// Loops on vectors of 32-bit limbs, most significant first: sums and
// differences with their carry, and products by one limb.  The kernel's
// integers are built on them; other directories that keep residues in
// fixed limb arrays (the elliptic curve method) use them too.
#pragma once

#include <cstdint>

#include "runtime/vesk.h"

namespace vesk {

// r = a + b and r = a - b over n limbs; return the carry or borrow.
#if defined(__i386__) && defined(__OPTIMIZE__) && !defined(__SANITIZE_ADDRESS__)
inline ulong L_add_n(ulong* r, const ulong* a, const ulong* b, long n) {
  long i = n - 1;
  ulong c;
  if (i < 0) return 0;
  // dec leaves the carry flag alone, so one chain runs through the loop.
  __asm__ __volatile__(
      "clc\n\t"
      "1:\n\t"
      "movl (%[a],%[i],4), %[c]\n\t"
      "adcl (%[b],%[i],4), %[c]\n\t"
      "movl %[c], (%[r],%[i],4)\n\t"
      "decl %[i]\n\t"
      "jns 1b\n\t"
      "sbbl %[c], %[c]\n\t"
      "negl %[c]"
      : [i] "+r"(i), [c] "=&r"(c)
      : [a] "r"(a), [b] "r"(b), [r] "r"(r)
      : "memory", "cc");
  return c;
}
inline ulong L_sub_n(ulong* r, const ulong* a, const ulong* b, long n) {
  long i = n - 1;
  ulong c;
  if (i < 0) return 0;
  __asm__ __volatile__(
      "clc\n\t"
      "1:\n\t"
      "movl (%[a],%[i],4), %[c]\n\t"
      "sbbl (%[b],%[i],4), %[c]\n\t"
      "movl %[c], (%[r],%[i],4)\n\t"
      "decl %[i]\n\t"
      "jns 1b\n\t"
      "sbbl %[c], %[c]\n\t"
      "negl %[c]"
      : [i] "+r"(i), [c] "=&r"(c)
      : [a] "r"(a), [b] "r"(b), [r] "r"(r)
      : "memory", "cc");
  return c;
}
#else
inline ulong L_add_n(ulong* r, const ulong* a, const ulong* b, long n) {
  ulong c = 0;
  for (long i = n - 1; i >= 0; i--) {
    uint64_t s = (uint64_t)a[i] + b[i] + c;
    r[i] = (ulong)s;
    c = (ulong)(s >> 32);
  }
  return c;
}
inline ulong L_sub_n(ulong* r, const ulong* a, const ulong* b, long n) {
  ulong c = 0;
  for (long i = n - 1; i >= 0; i--) {
    uint64_t d = (uint64_t)a[i] - b[i] - c;
    r[i] = (ulong)d;
    c = (ulong)(d >> 63);
  }
  return c;
}
#endif
// r = a * b over n limbs; returns the high limb.  r += a * b and r -= a * b
// return the high limb of what was added or taken beyond the n limbs.  On
// i386 the three loops are written in assembly: the compiler's form of the
// 64-bit accumulator spills the carry to memory on this register-poor
// target.  (Without optimisation, or under the address sanitizer, too few
// registers are left for the operands and the plain loops are used.)
#if defined(__i386__) && defined(__OPTIMIZE__) && !defined(__SANITIZE_ADDRESS__)
inline ulong L_mul_1(ulong* r, const ulong* a, long n, ulong b) {
  ulong c = 0;
  long i = n - 1;
  if (i < 0) return 0;
  __asm__ __volatile__(
      "1:\n\t"
      "movl (%[a],%[i],4), %%eax\n\t"
      "mull %[b]\n\t"
      "addl %[c], %%eax\n\t"
      "adcl $0, %%edx\n\t"
      "movl %%eax, (%[r],%[i],4)\n\t"
      "movl %%edx, %[c]\n\t"
      "subl $1, %[i]\n\t"
      "jns 1b"
      : [i] "+r"(i), [c] "+r"(c)
      : [a] "r"(a), [r] "r"(r), [b] "m"(b)
      : "eax", "edx", "memory", "cc");
  return c;
}
inline ulong L_addmul_1(ulong* r, const ulong* a, long n, ulong b) {
  ulong c = 0;
  long i = n - 1;
  if (i < 0) return 0;
  __asm__ __volatile__(
      "1:\n\t"
      "movl (%[a],%[i],4), %%eax\n\t"
      "mull %[b]\n\t"
      "addl %[c], %%eax\n\t"
      "adcl $0, %%edx\n\t"
      "addl %%eax, (%[r],%[i],4)\n\t"
      "adcl $0, %%edx\n\t"
      "movl %%edx, %[c]\n\t"
      "subl $1, %[i]\n\t"
      "jns 1b"
      : [i] "+r"(i), [c] "+r"(c)
      : [a] "r"(a), [r] "r"(r), [b] "m"(b)
      : "eax", "edx", "memory", "cc");
  return c;
}
inline ulong L_submul_1(ulong* r, const ulong* a, long n, ulong b) {
  ulong c = 0;
  long i = n - 1;
  if (i < 0) return 0;
  __asm__ __volatile__(
      "1:\n\t"
      "movl (%[a],%[i],4), %%eax\n\t"
      "mull %[b]\n\t"
      "addl %[c], %%eax\n\t"
      "adcl $0, %%edx\n\t"
      "subl %%eax, (%[r],%[i],4)\n\t"
      "adcl $0, %%edx\n\t"
      "movl %%edx, %[c]\n\t"
      "subl $1, %[i]\n\t"
      "jns 1b"
      : [i] "+r"(i), [c] "+r"(c)
      : [a] "r"(a), [r] "r"(r), [b] "m"(b)
      : "eax", "edx", "memory", "cc");
  return c;
}
#else
inline ulong L_mul_1(ulong* r, const ulong* a, long n, ulong b) {
  ulong c = 0;
  for (long i = n - 1; i >= 0; i--) {
    uint64_t p = (uint64_t)a[i] * b + c;
    r[i] = (ulong)p;
    c = (ulong)(p >> 32);
  }
  return c;
}
inline ulong L_addmul_1(ulong* r, const ulong* a, long n, ulong b) {
  ulong c = 0;
  for (long i = n - 1; i >= 0; i--) {
    uint64_t p = (uint64_t)a[i] * b + r[i] + c;
    r[i] = (ulong)p;
    c = (ulong)(p >> 32);
  }
  return c;
}
inline ulong L_submul_1(ulong* r, const ulong* a, long n, ulong b) {
  ulong c = 0;
  for (long i = n - 1; i >= 0; i--) {
    uint64_t p = (uint64_t)a[i] * b + c;
    ulong lo = (ulong)p, t = r[i];
    r[i] = t - lo;
    c = (ulong)(p >> 32) + (t < lo);
  }
  return c;
}
#endif

}  // namespace vesk
