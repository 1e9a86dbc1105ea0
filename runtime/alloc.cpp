// Wrappers around the run-time allocator, growing arrays, linked stacks of
// words and the timers that traces use.
#include <cstdlib>
#include <cstring>
#include <sys/time.h>

#include "runtime/runtime.h"

namespace vesk {

// Allocation, arrays, list nodes and timers share this file; the array and list routines get their
// memory from here. A request for 0 bytes returns null without an error, so null may simply mean
// an empty request.
void* vesk_malloc(size_t n) {
  if (!n) {
    if (debugmem_level) vesk_warn(e_WARN, "mallocing NULL object");
    return nullptr;
  }
  void* p = std::malloc(n);
  if (!p) vesk_error(e_MEM);
  return p;
}

void* vesk_realloc(void* p, size_t n) {
  if (!p) return vesk_malloc(n);
  // Asking for 1 byte when n is 0 avoids realloc(p, 0), which may free p and return null, and that
  // would be taken for a failure.
  void* q = std::realloc(p, n ? n : 1);
  if (!q) vesk_error(e_MEM);
  return q;
}

void vesk_free(void* p) { std::free(p); }

char* vesk_strdup(const char* s) {
  size_t n = std::strlen(s) + 1;
  char* t = (char*)vesk_malloc(n);
  std::memcpy(t, s, n);
  return t;
}

GEN gen_alloc_heap(long t, long n) {
  if (!n) {
    if (debugmem_level) vesk_warn(e_WARN, "mallocing NULL object");
    return nullptr;
  }
  ulong cw = codeword(t, (ulong)n);
  GEN x = (GEN)vesk_malloc((size_t)n * sizeof(long));
  x[0] = (long)cw;
  return x;
}

// ---------------------------------------------------------------------------

void growarray_init(growarray* a) {
  a->capacity = 4;
  a->count = 0;
  a->data = (void**)vesk_malloc(4 * sizeof(void*));
}

void growarray_push(growarray* a, void* v) {
  // Doubles while one slot is still free, so count stays below capacity: with capacity 4, the
  // fourth push finds count 3 and grows to 8 first.
  if (a->count == a->capacity - 1) {
    a->data = (void**)vesk_realloc(a->data, 2 * (size_t)a->capacity * sizeof(void*));
    a->capacity *= 2;
  }
  a->data[a->count++] = v;
}

// Copies only the pointers, so both arrays refer to the same elements. The old data of the target
// is overwritten, not freed.
void growarray_copy(const growarray* from, growarray* to) {
  to->capacity = from->capacity;
  to->count = from->count;
  to->data = (void**)vesk_malloc((size_t)from->capacity * sizeof(void*));
  std::memcpy(to->data, from->data, (size_t)from->count * sizeof(void*));
}

void growarray_free(growarray* a) {
  vesk_free(a->data);
  a->data = nullptr;
  a->capacity = a->count = 0;
}

void list_push(list_node** head, long value) {
  list_node* n = (list_node*)vesk_malloc(sizeof(list_node));
  n->value = value;
  n->next = *head;
  *head = n;
}

// An empty list gives 0, the same as a stored 0; test the head to tell them apart.
long list_pop(list_node** head) {
  list_node* n = *head;
  if (!n) return 0;
  long v = n->value;
  *head = n->next;
  vesk_free(n);
  return v;
}

// ---------------------------------------------------------------------------

static timer_rec timer1, timer2;

void timer_start(timer_rec* t) {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  t->s = (long)tv.tv_sec;
  t->us = (long)tv.tv_usec;
}

long timer_get(timer_rec* t) {
  timer_rec now;
  timer_start(&now);
  // The microsecond difference may be negative: from 5 s 900000 to 7 s 100000 gives 2000 - 800 =
  // 1200 ms.
  long ms = (now.s - t->s) * 1000 + (now.us - t->us) / 1000;
  *t = now;
  return ms;
}

// The two global timers count from start-up.
void timers_init() {
  timer_start(&timer1);
  timer_start(&timer2);
}

long timer_lap() { return timer_get(&timer1); }
// Shares its timer with timer_msg, so each call to either restarts the other's interval.
long timer_lap2() { return timer_get(&timer2); }

static void timer_vmsg(timer_rec* t, const char* fmt, va_list ap) {
  sink_guard g(err_sink);
  out_puts("Time ");
  vesk_vprintf(fmt, ap);
  vesk_printf(": %ld\n", timer_get(t));
  out_flush();
}

void timer_msg_at(timer_rec* t, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  timer_vmsg(t, fmt, ap);
  va_end(ap);
}

void timer_msg(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  timer_vmsg(&timer2, fmt, ap);
  va_end(ap);
}

}  // namespace vesk
