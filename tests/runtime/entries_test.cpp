// The three entries through a real 16-bit host buffer.  The evaluator is
// replaced by a small one that stands for the interpreter, so that the host
// boundary is tested on its own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "generic/generic.h"
#include "runtime/entries.h"
#include "runtime/runtime.h"

using namespace vesk;

namespace {

constexpr uint16_t SENTINEL = 0xABCD;
GEN kept;  // a value that outlives calls, as a variable's would

GEN fake_eval(const char* t) {
  std::string s(t);
  if (s == "1+1") return int_from_word(2);
  if (s == "\"word\"") {
    GEN z = alloc_typed(3, t_STR);
    std::strcpy((char*)(z + 1), "word");
    return z;
  }
  if (s == "1/0") vesk_error(e_DIVZERO);
  if (s == "error(\"x\")") vesk_error(e_USER, make_vec1(gen_1));
  if (s == "type") vesk_error(e_TYPE, "gfloor");
  if (s == "talk") vesk_error(e_MISC, "free text %ld", 5L);
  if (s == "deep") alloc_words((avma - bot) / 4 + 1);
  if (s == "set") {
    if (kept) bloc_kill(kept);
    kept = gtoheap(int_from_word(5));
    return gnil;
  }
  if (s == "get") return int_from_word(int_to_word(kept) + 1);
  if (s == "garbage") {
    for (int i = 0; i < 50; i++) int_from_word(i);
    return int_from_word(7);
  }
  if (s == "long") {
    GEN z = alloc_typed(2 + 1000001 / 4, t_STR);
    std::memset(z + 1, 'a', 1000001);
    ((char*)(z + 1))[1000001] = 0;
    return z;
  }
  if (s == "exact") {
    GEN z = alloc_typed(2 + 1000000 / 4, t_STR);
    std::memset(z + 1, 'b', 1000000);
    ((char*)(z + 1))[1000000] = 0;
    return z;
  }
  if (s.size() == 1000000) return int_from_word(1);
  return gnil;
}

struct host_call {
  std::vector<uint16_t> out = std::vector<uint16_t>(1000001, SENTINEL);
  int count = 0;
  std::string text() const {
    std::string r;
    for (int i = 0; i < count; i++) r += (char)(out[(size_t)i] & 0xff);
    return r;
  }
  // the units after the count and every high byte are as the host left them
  bool untouched_beyond() const {
    for (size_t i = 0; i < out.size(); i++) {
      if ((out[i] & 0xff00) != (SENTINEL & 0xff00)) return false;
      if ((int)i >= count && out[i] != SENTINEL) return false;
    }
    return true;
  }
};

host_call call(const std::vector<uint16_t>& in, uint32_t n) {
  host_call h;
  h.count = call_vesk(h.out.data(), in.data(), n);
  return h;
}

host_call call(const std::string& s) {
  std::vector<uint16_t> in(s.begin(), s.end());
  in.push_back(0);
  return call(in, (uint32_t)s.size());
}

class Entries : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    start_vesk();
    text_evaluator = fake_eval;
  }
};

}  // namespace

TEST_F(Entries, EmptyInputWritesNothing) {
  std::vector<uint16_t> in = {0x3100, '1'};  // first low byte 0
  host_call a = call(in, 0), b = call(in, 2);
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(b.count, 0);
  EXPECT_TRUE(a.untouched_beyond());
  EXPECT_TRUE(b.untouched_beyond());
}

TEST_F(Entries, HighBytesIgnoredAndKept) {
  std::vector<uint16_t> in = {0x4131, 0x772b, 0x0131};  // "1+1" under noise
  host_call h = call(in, 3);
  EXPECT_EQ(h.count, 1);
  EXPECT_EQ(h.out[0], (SENTINEL & 0xff00) | '2');
  EXPECT_TRUE(h.untouched_beyond());
}

TEST_F(Entries, StringsComeWithoutQuotes) {
  host_call h = call("\"word\"");
  EXPECT_EQ(h.text(), "word");
}

TEST_F(Entries, ErrorTexts) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"1/0", "[VESK error message]:\n  division by zero"},
      {"error(\"x\")", "[VESK error message]:\n  "},
      {"talk", "[VESK error message]:\n  "},
      {"type", "[VESK error message]:\n  incorrect type"},
      {"deep", "[VESK error message]:\n  the VESK stack overflows !"},
  };
  for (const auto& c : cases) {
    host_call h = call(c.text);
    EXPECT_EQ(h.text(), c.expected) << c.text;
    EXPECT_TRUE(h.untouched_beyond()) << c.text;
    EXPECT_EQ(trap_list_head(), nullptr);
  }
  EXPECT_EQ(call("error(\"x\")").count, 24);
}

TEST_F(Entries, LengthLimits) {
  std::vector<uint16_t> in(1000001, '1');
  host_call over = call(in, 1000001);
  EXPECT_EQ(over.count, 14);
  EXPECT_EQ(over.text(), "input too long");
  host_call at = call(in, 1000000);
  EXPECT_EQ(at.text(), "1");
  host_call lng = call("long");
  EXPECT_EQ(lng.count, 15);
  EXPECT_EQ(lng.text(), "result too long");
  EXPECT_EQ(call("exact").count, 1000000);
}

TEST_F(Entries, StatePersistsAndStackIsReleased) {
  call("set");
  EXPECT_EQ(call("get").text(), "6");
  ulong level = avma;
  std::vector<uint16_t> out(1000000);
  const uint16_t garbage[] = {'g', 'a', 'r', 'b', 'a', 'g', 'e'}, fail[] = {'1', '/', '0'};
  for (int i = 0; i < 20000; i++) call_vesk(out.data(), garbage, 7);
  for (int i = 0; i < 100; i++) call_vesk(out.data(), fail, 3);
  EXPECT_EQ(avma, level);
}

// A start-up that finds no memory is reported to the host, which goes on:
// start_vesk gives 0 and call_vesk the memory error.  In a child process
// whose address space is capped just above its current size.
TEST_F(Entries, StartUpWithoutMemoryIsReported) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' allocator does not return null at a limit";
#else
  host_call h;  // its buffer is taken before the cap
  std::vector<uint16_t> in = {'1', '+', '1', 0};
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    stop_vesk();
    long pages = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f || std::fscanf(f, "%ld", &pages) != 1) _exit(2);
    std::fclose(f);
    rlim_t cap = (rlim_t)pages * 4096 + (4u << 20);  // below the 16 MB stack
    struct rlimit r = {cap, cap};
    if (setrlimit(RLIMIT_AS, &r)) _exit(3);
    int started = start_vesk();
    h.count = call_vesk(h.out.data(), in.data(), 3);
    _exit(started == 0 && h.text() == "[VESK error message]:\n  not enough memory" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

TEST_F(Entries, StartStopRestart) {
  EXPECT_EQ(start_vesk(), 1);  // already started: nothing happens
  EXPECT_EQ(stop_vesk(), 0);
  EXPECT_EQ(stop_vesk(), 0);  // twice in a row
  kept = nullptr;             // released with the heap
  EXPECT_EQ(call("1+1").text(), "2");  // the call starts the library again
  EXPECT_EQ(next_bloc_number, 0);
  EXPECT_EQ(start_vesk(), 1);
}
