// The expression grammar, evaluated while it is read: sequences, the
// operator levels, factors with their postfix operators, terms, components
// and assignments; and the twin of every level that only skips text.
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

#include "arith/arith.h"
#include "generic/generic.h"
#include "interpreter/interpreter_local.h"
#include "linalg/linalg.h"
#include "runtime/settings.h"
#include "transcendental/transcendental.h"

namespace vesk {

// A colon ends a statement when compatible_level is nonzero and is ordinary text otherwise. seq
// and skipseq share this test, so that evaluating and skipping split a text at the same places.
static inline bool is_separator(char c) { return c == ';' || (c == ':' && compatible_level); }

// ---------------------------------------------------------------------------
// Sequences.

GEN seq() {
  // Both marks are taken before the first statement runs: the stack is compacted back to one and
  // pins are released back to the other, so a long sequence holds on to little more than its
  // latest value.
  stack_mark_t mark;
  long pins = pin_mark();
  GEN res = gnil;
  bool replaced = false, first = true;
  for (;;) {
    while (is_separator(*P.pos)) P.pos++;
    char c = *P.pos;
    // The closing character is left unread for the caller to check. An empty sequence, or one made
    // of separators alone, gives gnil.
    if (!c || c == ')' || c == ',') break;
    // the previous statement's value is dropped: so are the values it read
    if (!first) pin_release(pins);
    first = false;
    res = expr();
    if (P.brk) {
      // BR_ALLOCMEM is absorbed here so that the statements after allocatemem still run; a
      // different break leaves at once with the value that came with it.
      if (P.brk != BR_ALLOCMEM) break;
      // pointers into the old stack are gone: the mark is the new top
      P.brk = 0;
      replaced = true;
      avma = top;
      mark = stack_mark_t();
      res = gnil;
    }
    if (!is_separator(*P.pos)) break;
    // Past half of the stack, res is the one object here still needed, so it is copied down to the
    // mark and the rest is reclaimed.
    if (top - avma > (top - bot) / 2) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "seq");
      res = gerepile_copy(mark.get(), res);
    }
  }
  // The flag was cleared above to let the sequence go on, so it is raised again for the callers,
  // whose own stack pointers are just as stale. P.brk holds one reason at a time, so a second
  // break pending here is an error.
  if (replaced) {
    if (P.brk) break_error("can't allow allocatemem() in loops");
    P.brk = BR_ALLOCMEM;
  }
  return res;
}

// ---------------------------------------------------------------------------
// Expressions: logical, relational, additive and multiplicative levels.

static GEN truth(GEN x) { return gtestzero(x) ? gen_0 : gen_1; }

// Numbering starts at 1 because read_rel_op returns 0 for "no operator here".
enum { REL_LT = 1, REL_LE, REL_GT, REL_GE, REL_EQ, REL_NE };

// Moves P.pos past a relational operator, or leaves it in place and returns 0. A doubled "<<" or
// ">>" belongs to the multiplicative level, and a lone "=" is an assignment, so neither is taken.
// Both "<>" and "!=" give REL_NE.
static int read_rel_op() {
  const char* p = P.pos;
  int op = 0;
  switch (*p) {
    case '<':
      if (p[1] == '=') op = REL_LE, p += 2;
      else if (p[1] == '>') op = REL_NE, p += 2;
      else if (p[1] != '<') op = REL_LT, p++;
      break;
    case '>':
      if (p[1] == '=') op = REL_GE, p += 2;
      else if (p[1] != '>') op = REL_GT, p++;
      break;
    case '=':
      if (p[1] == '=') op = REL_EQ, p += 2;
      break;
    case '!':
      if (p[1] == '=') op = REL_NE, p += 2;
      break;
  }
  P.pos = p;
  return op;
}

static GEN relation(int op, GEN x, GEN y) {
  bool r;
  switch (op) {
    case REL_EQ: r = gtestequal(x, y); break;
    case REL_NE: r = !gtestequal(x, y); break;
    case REL_LT: r = gcompare(x, y) < 0; break;
    case REL_LE: r = gcompare(x, y) <= 0; break;
    case REL_GT: r = gcompare(x, y) > 0; break;
    default: r = gcompare(x, y) >= 0; break;
  }
  return r ? gen_1 : gen_0;
}

enum { MUL_TIMES = 1, MUL_DIV, MUL_MOD, MUL_EUCLID, MUL_ROUND, MUL_SHL, MUL_SHR };

// A single "<" or ">" gives 0 and stays unread for read_rel_op. The backslash needs a look at the
// next character, since "\/" is a different operator from "\" followed by an operand.
static int read_mul_op() {
  const char* p = P.pos;
  int op = 0;
  switch (*p) {
    case '*': op = MUL_TIMES, p++; break;
    case '/': op = MUL_DIV, p++; break;
    case '%': op = MUL_MOD, p++; break;
    case '\\':
      if (p[1] == '/') op = MUL_ROUND, p += 2;
      else op = MUL_EUCLID, p++;
      break;
    case '<':
      if (p[1] == '<') op = MUL_SHL, p += 2;
      break;
    case '>':
      if (p[1] == '>') op = MUL_SHR, p += 2;
      break;
  }
  P.pos = p;
  return op;
}

// The caller supplies the message for a count that does not fit a word, because the binary
// operators and the assignment operators word it differently.
static long shift_count(GEN n, const char* too_big) {
  if (typ(n) != t_INT) syntax_error_at_pos("not an integer");
  if (!int_fits_word(n)) syntax_error_at_pos(too_big);
  return int_to_word(n);
}

// The count of a right shift, negated; -2^31 has no opposite in a word and
// stands for 2^31 - 1, a shift no nonzero object survives either.
static long right_shift_count(GEN n, const char* too_big) {
  const long c = shift_count(n, too_big);
  return c == LONG_MIN ? LONG_MAX : -c;
}

// The default case is MUL_SHR. A right shift is a left shift by the negated count: for 8>>1 the
// count 1 becomes -1 and shift(8, -1) is called.
static GEN mul_level_op(int op, GEN x, GEN y) {
  switch (op) {
    case MUL_TIMES: return gtimes(x, y);
    case MUL_DIV: return gquotient(x, y);
    case MUL_MOD: return gremainder(x, y);
    case MUL_EUCLID: return gquotient_euclid(x, y);
    case MUL_ROUND: return gquotient_round(x, y);
    case MUL_SHL: return shift(x, shift_count(y, "shift operand too big"));
    default: return shift(x, right_shift_count(y, "shift operand too big"));
  }
}

// Shifts sit at the same level as products and group from the left: 2*3<<1 is 6<<1 = 12, while
// 1+2<<3 is 1+16 = 17. If an operand raises a break, its value is passed up and the pending
// operator is not applied.
static GEN expr_mul() {
  GEN v = factor();
  if (P.brk) return v;
  for (;;) {
    int op = read_mul_op();
    if (!op) return v;
    GEN w = factor();
    if (P.brk) return w;
    v = mul_level_op(op, v, w);
  }
}

static GEN expr_add() {
  ulong av = avma;
  GEN v = expr_mul();
  if (P.brk) return v;
  for (;;) {
    char c = *P.pos;
    if (c != '+' && c != '-') return v;
    P.pos++;
    GEN w = expr_mul();
    if (P.brk) return w;
    v = c == '+' ? gplus(v, w) : gminus(v, w);
    // Between two terms v is the one live value of this loop, so everything else allocated since
    // av can go. gerepile_all takes the address of v because the object moves.
    if (top - avma > (top - bot) / 2) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "expr");
      gerepile_all(av, 1, &v);
    }
  }
}

// Comparisons chain from the left on their 0 or 1 results: 3>2>1 first gives 1 for 3>2, then 1>1,
// which is 0.
static GEN expr_rel() {
  GEN v = expr_add();
  if (P.brk) return v;
  for (;;) {
    int op = read_rel_op();
    if (!op) return v;
    GEN w = expr_add();
    if (P.brk) return w;
    v = relation(op, v, w);
  }
}

GEN expr() {
  depth_check();
  GEN v = expr_rel();
  if (P.brk) return v;
  bool logical = false;
  for (;;) {
    char c = *P.pos;
    if (c != '&' && c != '|') break;
    logical = true;
    P.pos += P.pos[1] == c ? 2 : 1;
    // truth returns the shared gen_0 or gen_1, which is what lets the next test compare pointers
    // instead of values.
    v = truth(v);
    // a zero before "&" or a nonzero before "|" decides the whole rest
    if ((c == '&') == (v == gen_0)) {
      // "&" and "|" have equal priority, and skipexpr passes over both. In 0&1|1 the zero decides
      // at "&", the text 1|1 is skipped, and the result is 0. Skipped text is not evaluated, so
      // its side effects do not happen.
      skipexpr();
      return v;
    }
    v = expr_rel();
    if (P.brk) return v;
  }
  // A value that met no logical operator keeps its own form: 5 stays 5, but 5&7 becomes 1.
  return logical ? truth(v) : v;
}

// ---------------------------------------------------------------------------
// Factors and terms.

static long small_int_operand(GEN x) {
  if (typ(x) != t_INT) syntax_error_at_pos("this should be an integer");
  if (!int_fits_word(x)) syntax_error_at_pos("integer too big");
  return int_to_word(x);
}

// Reads an optional sign, a term and its postfix operators. The sign is applied last, so -2^2 is
// -(2^2) = -4. The exponent is itself read by factor, which makes powers group from the right,
// 2^3^2 = 2^9 = 512, and lets an exponent carry its own sign.
GEN factor() {
  depth_check();  // "!!!...", "###..." and "2^2^..." nest without expr
  bool neg = false;
  if (*P.pos == '-') {
    neg = true;
    P.pos++;
  } else if (*P.pos == '+')
    P.pos++;
  GEN v = truc();
  if (P.brk) return v;
  for (;;) {
    switch (*P.pos) {
      case '.':
        P.pos++;
        v = member_call(v);
        if (P.brk) return v;
        if (!v) syntax_error("not a proper member definition", P.member_mark);
        continue;
      case '^': {
        P.pos++;
        GEN e = factor();
        if (P.brk) break_error("break not allowed after ^");
        v = gpow(v, e, real_prec_words);
        continue;
      }
      case '\'':
        P.pos++;
        v = deriv(v, -1);
        continue;
      case '~':
        P.pos++;
        v = gtrans(v);
        continue;
      case '[': {
        comp_ref r;
        GEN c = read_index(v, &r);
        // An entry on the stack is a part of its parent there, so it is copied into an object of
        // its own; one stored elsewhere is used in place. The comp_ref is dropped because this
        // path reads and does not assign.
        v = on_stack(c) ? gdup(c) : c;
        continue;
      }
      case '!':
        // "!=" is left for read_rel_op, so 3!=6 compares 3 with 6 and does not take a factorial.
        // The break leaves the switch, and the one after it leaves the loop.
        if (P.pos[1] == '=') break;
        P.pos++;
        v = factorial_int(small_int_operand(v));
        continue;
    }
    break;
  }
  if (neg && v != gnil) v = negation(v);
  return v;
}

// A positive n is an absolute result number; zero or less counts back from the latest. With total
// 10 and size 4, results 7 to 10 are kept: n = -2 becomes 8 and is read from slot (8-1)%4 = 3,
// while 6 is refused. The caller gets a copy, so the ring keeps its own object.
static GEN history_value(long n) {
  const history_ring& h = interp_rec.hist;
  if (n > 0 && n > h.total) syntax_error_at_pos("I can't see into the future");
  if (n <= 0) n += h.total;
  if (n <= 0 || !h.res || h.size <= 0 || n <= h.total - h.size || !h.res[(n - 1) % h.size])
    syntax_error_at_pos("I can't remember before the big bang");
  return gdup(h.res[(n - 1) % h.size]);
}

static GEN history_term() {
  const char* p = P.pos + 1;
  if (*p == '#') {
    P.pos = p + 1;
    return int_from_word(interp_rec.hist.total);
  }
  // A bare "%" leaves n at 0, the latest result, and one backquote gives -1, the result before it.
  // Reading stops after nine digits so that n cannot overflow a 32-bit long. "%0" is refused
  // explicitly, since history_value would take 0 for the latest.
  long n = 0;
  if (*p == '`') {
    while (*p == '`') p++, n--;
  } else if (std::isdigit((unsigned char)*p)) {
    for (int i = 0; i < 9 && std::isdigit((unsigned char)*p); i++) n = 10 * n + (*p++ - '0');
    if (!n) syntax_error_at_pos("I can't remember before the big bang");
  }
  P.pos = p;
  return history_value(n);
}

static GEN number_literal() {
  ulong av = avma;
  const char* p = P.pos;
  GEN y = number_read(p);
  if (*p == '.' || *p == 'e' || *p == 'E') y = real_read(y, real_prec_words, p);
  P.pos = p;
  return gerepile_leaf(av, y);
}

// Gives the variable itself as a polynomial, not the value it holds, and creates the record if the
// name is new. A name that already belongs to something other than a variable is an error placed
// at the name.
static GEN quoted_variable() {
  P.pos++;
  const char* s = P.pos;
  entree* ep = ident_lookup(s, main_hash);
  long n = ident_length(s);
  if (!ep) ep = ident_new(s, n, VAL_VAR, true, main_hash);
  P.pos += n;
  if (!is_variable(ep)) positioned_error(4, s);
  return pol_x(var_number(ep));
}

// A growing array of entries from the allocator.
struct entry_array {
  GEN* a = nullptr;
  long n = 0, cap = 0;
  ~entry_array() { vesk_free(a); }
  void push(GEN x) {
    if (n == cap) {
      // The capacity goes 1024, 2048, 4096 and so on, so the cost of growing stays small per
      // entry.
      cap = cap ? 2 * cap : 1024;
      a = (GEN*)vesk_realloc(a, (size_t)cap * sizeof(GEN));
    }
    a[n++] = x;
  }
};

// Entries are collected in one flat array, row after row, and shaped at the end. ncols stays -1
// until the first ";" and so tells a vector from a matrix. For [1,2;3,4] the array is 1,2,3,4 with
// ncols 2 and rows 2; column 1 takes indices 0 and 2, that is 1 and 3.
static GEN vector_literal() {
  P.pos++;
  if (P.pos[0] == ';' && P.pos[1] == ']') {
    P.pos += 2;
    return alloc_typed(1, t_MAT);
  }
  if (*P.pos == ']') {
    P.pos++;
    if (*P.pos == '~') {
      P.pos++;
      return alloc_typed(1, t_COL);
    }
    return alloc_typed(1, t_VEC);
  }
  ulong av = avma;
  ulong limit = gc_limit(av, 2);
  entry_array e;
  long ncols = -1, in_row = 0;
  for (;;) {
    GEN x = expr();
    if (P.brk) break_error("break not allowed in array context");
    e.push(x);
    in_row++;
    // The entries seen so far are reachable only through the array, so the collector is handed the
    // array itself and can update its pointers.
    if (avma < limit) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "truc(): n = %ld", e.n);
      gerepile_arr(av, e.a, e.n);
    }
    char c = *P.pos;
    if (c == ',') {
      P.pos++;
      continue;
    }
    if (c == ';') {
      // every row of a matrix has as many entries as the first
      if (ncols < 0) ncols = in_row;
      else if (in_row != ncols) vesk_error(e_MISC, "incorrect vector or matrix");
      in_row = 0;
      P.pos++;
      continue;
    }
    break;
  }
  if (*P.pos != ']') vesk_error(e_MISC, "incorrect vector or matrix");
  P.pos++;
  long n = e.n;
  if (ncols < 0) {
    long t = t_VEC;
    if (*P.pos == '~') {
      P.pos++;
      t = t_COL;
    }
    GEN z = alloc_typed((ulong)n + 1, t);
    // A short vector gets a copy of each entry and leaves the originals on the stack. From 500
    // entries on, z first borrows the original pointers, and one gerepile_copy then copies the
    // whole and reclaims everything above av.
    if (n < 500) {
      for (long i = 0; i < n; i++) z[i + 1] = (long)gdup(e.a[i]);
      return z;
    }
    for (long i = 0; i < n; i++) z[i + 1] = (long)e.a[i];
    return gerepile_copy(av, z);
  }
  // The last row ends at "]" and not at ";", so the check in the loop has not seen it: [1,2;3]
  // arrives here with ncols 2 and in_row 1.
  if (in_row != ncols) vesk_error(e_MISC, "incorrect vector or matrix");
  long rows = n / ncols;
  GEN m = alloc_typed((ulong)ncols + 1, t_MAT);
  for (long j = 1; j <= ncols; j++) {
    GEN col = alloc_typed((ulong)rows + 1, t_COL);
    for (long i = 0; i < rows; i++) col[i + 1] = (long)gdup(e.a[i * ncols + j - 1]);
    m[j] = (long)col;
  }
  return m;
}

// The first character selects the kind of term. Position settles the double meanings: "%" here is
// a history reference and "!" a negation, while after a complete term they are the remainder
// operator and the factorial.
GEN truc() {
  char c = *P.pos;
  if (std::isalpha((unsigned char)c)) return identifier();
  if (std::isdigit((unsigned char)c) || c == '.') return number_literal();
  switch (c) {
    case '!': {
      P.pos++;
      GEN x = factor();
      if (P.brk) break_error("break not allowed after !");
      return gtestzero(x) ? gen_1 : gen_0;
    }
    case '#': {
      P.pos++;
      GEN x = factor();
      if (P.brk) break_error("break not allowed after #");
      return int_from_word(length(x));
    }
    case '\'':
      if (std::isalpha((unsigned char)P.pos[1])) return quoted_variable();
      break;
    case '(': {
      P.pos++;
      GEN x = expr();
      // After a break the text up to ")" has not been read, so the bracket is not checked for.
      if (P.brk) return x;
      if (*P.pos != ')') err_expected_char(')');
      P.pos++;
      return x;
    }
    case '"': return read_string_literal();
    case '%': return history_term();
    case '[': return vector_literal();
  }
  positioned_error(2, P.pos);
}

// ---------------------------------------------------------------------------
// Components.

static long read_index_long() {
  ulong av = avma;
  GEN v = expr();
  if (P.brk) break_error("break not allowed here (reading long)");
  long i = small_int_operand(v);
  // The result is a plain word, so all the stack used by the index expression can be given back.
  avma = av;
  return i;
}

// Returns quietly for 1 <= i <= max. Index 5 with max 3 reports "array index (5) out of allowed
// range [1-3]".
static void index_check(long i, long max) {
  if (i >= 1 && i <= max) return;
  static char msg[96];
  int k = std::snprintf(msg, sizeof msg, "array index (%ld) out of allowed range ", i);
  if (max <= 0) std::snprintf(msg + k, sizeof msg - k, "[none]");
  else if (max == 1) std::snprintf(msg + k, sizeof msg - k, "[1]");
  else std::snprintf(msg + k, sizeof msg - k, "[1-%ld]", max);
  syntax_error_at_pos(msg);
}

static void expect(char c) {
  if (*P.pos != c) err_expected_char(c);
  P.pos++;
}

// Follows a chain of indices, starting with P.pos on a "[". The comp_ref is refilled on each pass
// and so describes the last index: for v[2][3] the parent ends up as v[2] and the cell as its
// third entry. The cell points into the parent, so it is valid only while the parent stays in
// place.
GEN read_index(GEN x, comp_ref* r) {
  GEN c = nullptr;
  for (;;) {
    r->parent = x;
    r->full_col = 0;
    r->row = 0;
    r->cell = nullptr;
    const char* open = P.pos;
    P.pos++;
    switch (typ(x)) {
      case t_VEC:
      case t_COL: {
        long i = read_index_long();
        index_check(i, lg(x) - 1);
        expect(']');
        r->cell = (GEN*)&x[i];
        c = (GEN)x[i];
        break;
      }
      case t_LIST: {
        // the entries in use follow the two header words
        long i = read_index_long();
        index_check(i, lgeflist(x) - 2);
        expect(']');
        r->cell = (GEN*)&x[i + 1];
        c = (GEN)x[i + 1];
        break;
      }
      case t_VECSMALL: {
        long i = read_index_long();
        index_check(i, lg(x) - 1);
        expect(']');
        r->cell = (GEN*)&x[i];
        // The entries are bare words, so an integer object is made for the result while the cell
        // still addresses the word itself. A word has no components, hence the refusal of a
        // further "[".
        c = int_from_word(x[i]);
        if (*P.pos == '[') positioned_error(2, P.pos);
        return c;
      }
      case t_MAT: {
        // A matrix is stored as an array of columns, and without columns there is no x[1] from
        // which to read the number of rows.
        if (lg(x) == 1) syntax_error_at_pos("a 0x0 matrix has no elements");
        long rows = lg((GEN)x[1]) - 1;
        if (*P.pos == ',') {
          P.pos++;
          long j = read_index_long();
          index_check(j, lg(x) - 1);
          expect(']');
          r->cell = (GEN*)&x[j];
          r->full_col = 1;
          c = (GEN)x[j];
          break;
        }
        long i = read_index_long();
        index_check(i, rows);
        expect(',');
        // For m[i,] the entries lie in different columns, so a row vector has to be built. No
        // single cell can stand for it: cell stays null and r->row tells component_assign which
        // row is meant.
        if (*P.pos == ']') {
          P.pos++;
          long l = lg(x);
          GEN row = alloc_typed((ulong)l, t_VEC);
          for (long j = 1; j < l; j++) row[j] = (long)mcoef(x, i, j);
          r->row = i;
          c = row;
          break;
        }
        long j = read_index_long();
        index_check(j, lg(x) - 1);
        expect(']');
        r->cell = (GEN*)&((GEN)x[j])[i];
        c = *r->cell;
        break;
      }
      default: positioned_error(2, open);
    }
    if (*P.pos != '[') return c;
    x = c;
  }
}

GEN component_assign(GEN value, comp_ref* r) {
  GEN p = r->parent;
  if (typ(p) == t_VECSMALL) {
    if (typ(value) != t_INT) syntax_error_at_pos("not a suitable VECSMALL component");
    *(long*)r->cell = int_to_word(value);
    return value;
  }
  // A whole row is replaced entry by entry, one in each column. The length is checked before the
  // first store, so a mismatch leaves the matrix unchanged.
  if (r->row) {
    long l = lg(p);
    if (typ(value) != t_VEC || lg(value) != l)
      syntax_error_at_pos("incorrect type or length in matrix assignment");
    for (long j = 1; j < l; j++) {
      GEN* cell = (GEN*)&((GEN)p[j])[r->row];
      GEN old = *cell;
      *cell = gtoheap((GEN)value[j]);
      bloc_kill_deep(old);
    }
    return value;
  }
  // A new column must be a t_COL as long as the one it replaces, which keeps the matrix
  // rectangular.
  if (r->full_col && (typ(value) != t_COL || lg(value) != lg(*r->cell)))
    syntax_error_at_pos("incorrect type or length in matrix assignment");
  // The old entry is freed only after the new copy is stored, because value may lie inside it, as
  // in v[1] = v[1][2].
  GEN old = *r->cell;
  *r->cell = gtoheap(value);
  bloc_kill_deep(old);
  return value;
}

// ---------------------------------------------------------------------------
// Assignments.

assign_op read_assign_op(GEN* rhs) {
  const char* p = P.pos;
  assign_op op = OP_NONE;
  switch (*p) {
    case '=':
      // "==" is a comparison and is left unread.
      if (p[1] != '=') op = OP_SET, p++;
      break;
    case '+':
      if (p[1] == '+') {
        P.pos = p + 2;
        *rhs = gen_1;
        return OP_ADD;
      }
      if (p[1] == '=') op = OP_ADD, p += 2;
      break;
    case '-':
      // "--" is reported as OP_ADD with gen_m1, so callers need no separate decrement case. Like
      // "++" it has no right-hand side, and so returns before expr is called.
      if (p[1] == '-') {
        P.pos = p + 2;
        *rhs = gen_m1;
        return OP_ADD;
      }
      if (p[1] == '=') op = OP_SUB, p += 2;
      break;
    case '*':
      if (p[1] == '=') op = OP_MUL, p += 2;
      break;
    case '/':
      if (p[1] == '=') op = OP_DIV, p += 2;
      break;
    case '%':
      if (p[1] == '=') op = OP_MOD, p += 2;
      break;
    case '\\':
      if (p[1] == '=') op = OP_EUCLID, p += 2;
      else if (p[1] == '/' && p[2] == '=') op = OP_ROUND, p += 3;
      break;
    case '<':
      if (p[1] == '<' && p[2] == '=') op = OP_SHL, p += 3;
      break;
    case '>':
      if (p[1] == '>' && p[2] == '=') op = OP_SHR, p += 3;
      break;
  }
  // Without an operator, neither P.pos nor *rhs has been touched.
  if (op == OP_NONE) return op;
  P.pos = p;
  *rhs = expr();
  if (P.brk) break_error("break not allowed in assignment");
  return op;
}

// Uses the same functions as the binary operators, so x \/= y agrees with x \/ y. OP_SET ignores
// old.
GEN apply_assign_op(assign_op op, GEN old, GEN rhs) {
  switch (op) {
    case OP_SET: return rhs;
    case OP_ADD: return gplus(old, rhs);
    case OP_SUB: return gminus(old, rhs);
    case OP_MUL: return gtimes(old, rhs);
    case OP_DIV: return gquotient(old, rhs);
    case OP_MOD: return gremainder(old, rhs);
    case OP_EUCLID: return gquotient_euclid(old, rhs);
    case OP_ROUND: return gquotient_round(old, rhs);
    case OP_SHL: return shift(old, shift_count(rhs, "integer too big"));
    case OP_SHR: return shift(old, right_shift_count(rhs, "integer too big"));
    default: return rhs;
  }
}

// Accepts the same operators as read_assign_op but neither moves P.pos nor evaluates anything. The
// two must be changed together.
bool at_assignment() {
  const char* p = P.pos;
  switch (*p) {
    case '=': return p[1] != '=';
    case '+': case '-': return p[1] == *p || p[1] == '=';
    case '*': case '/': case '%': return p[1] == '=';
    case '\\': return p[1] == '=' || (p[1] == '/' && p[2] == '=');
    case '<': case '>': return p[1] == *p && p[2] == '=';
    default: return false;
  }
}

void skip_assign_op() {
  const char* p = P.pos;
  // "++" and "--" are complete in themselves. The other assignment operators end in "=", so what
  // follows that character is the expression to skip. P.pos must already stand on an assignment
  // operator.
  if ((p[0] == '+' || p[0] == '-') && p[1] == p[0]) {
    P.pos += 2;
    return;
  }
  while (*P.pos != '=') P.pos++;
  P.pos++;
  skipexpr();
}

// ---------------------------------------------------------------------------
// Skipping.

void skipseq() {
  // Stops at the same characters as seq and leaves them unread, which is what lets sequence_text
  // measure a sequence by the distance P.pos has moved.
  for (;;) {
    while (is_separator(*P.pos)) P.pos++;
    char c = *P.pos;
    if (!c || c == ')' || c == ',') return;
    skipexpr();
    if (!is_separator(*P.pos)) return;
  }
}

// Finding the end of an expression does not depend on priorities, so one flat loop of factor,
// operator, factor replaces all the evaluating levels. A "=" or "!" not followed by "=" ends the
// expression.
void skipexpr() {
  depth_check();
  for (;;) {
    skipfactor();
    const char* p = P.pos;
    switch (*p) {
      case '*': case '/': case '%': case '+': case '-': p++; break;
      case '\\': p += p[1] == '/' ? 2 : 1; break;
      case '<': p += (p[1] == '<' || p[1] == '=' || p[1] == '>') ? 2 : 1; break;
      case '>': p += (p[1] == '>' || p[1] == '=') ? 2 : 1; break;
      case '=': case '!':
        if (p[1] != '=') return;
        p += 2;
        break;
      case '&': case '|': p += p[1] == *p ? 2 : 1; break;
      default: return;
    }
    P.pos = p;
  }
}

void skip_name() {
  if (!std::isalpha((unsigned char)*P.pos)) positioned_error(4, P.pos);
  P.pos += ident_length(P.pos);
}

void skip_index() {
  while (*P.pos == '[') {
    P.pos++;
    // Either side of the comma may be empty, so that m[i,] and m[,j] pass as well as m[i,j].
    if (*P.pos != ',') skipexpr();
    if (*P.pos == ',') {
      P.pos++;
      if (*P.pos != ']') skipexpr();
    }
    expect(']');
  }
}

void skipfactor() {
  depth_check();
  if (*P.pos == '-' || *P.pos == '+') P.pos++;
  skiptruc();
  for (;;) {
    switch (*P.pos) {
      case '.':
        P.pos++;
        skip_name();
        // A definition's body runs to the end of the sequence, so in x.f=a;b both a and b are
        // skipped. With "==" it is a comparison, left for skipexpr.
        if (*P.pos == '=' && P.pos[1] != '=') {  // a member definition
          P.pos++;
          skipseq();
        }
        continue;
      case '^':
        P.pos++;
        skipfactor();
        continue;
      case '\'': case '~':
        P.pos++;
        continue;
      case '[':
        skip_index();
        continue;
      case '!':
        if (P.pos[1] == '=') return;
        P.pos++;
        continue;
    }
    return;
  }
}

static void skip_number() {
  const char* p = P.pos;
  while (std::isdigit((unsigned char)*p)) p++;
  if (*p == '.') {
    char c = p[1];
    // A letter after the dot means a member name, as in 12.foo, and the dot is left for
    // skipfactor. An "e" is the exception: in 1.e5 the dot belongs to the number and e5 is its
    // exponent.
    if (!(std::isalpha((unsigned char)c) && c != 'e' && c != 'E')) {
      p++;
      while (std::isdigit((unsigned char)*p)) p++;
    }
  }
  if (*p == 'e' || *p == 'E') {
    p++;
    if (*p == '+' || *p == '-') p++;
    for (int i = 0; i < 9 && std::isdigit((unsigned char)*p); i++) p++;
  }
  P.pos = p;
}

// Mirrors truc case by case, so a new kind of term has to be added to both, or text that evaluates
// could not be skipped.
void skiptruc() {
  char c = *P.pos;
  if (std::isalpha((unsigned char)c)) {
    skipidentifier();
    return;
  }
  if (std::isdigit((unsigned char)c) || c == '.') {
    skip_number();
    return;
  }
  switch (c) {
    case '!': case '#':
      P.pos++;
      skipfactor();
      return;
    case '\'':
      if (!std::isalpha((unsigned char)P.pos[1])) break;
      P.pos++;
      skip_name();
      return;
    case '(':
      P.pos++;
      skipexpr();
      expect(')');
      return;
    case '"':
      skip_string();
      return;
    case '%': {
      const char* p = P.pos + 1;
      // Takes the same forms as history_term, including the limit of nine digits, but does not
      // check that the result exists.
      if (*p == '#') p++;
      else if (*p == '`')
        while (*p == '`') p++;
      else
        for (int i = 0; i < 9 && std::isdigit((unsigned char)*p); i++) p++;
      P.pos = p;
      return;
    }
    case '[':
      P.pos++;
      if (P.pos[0] == ';' && P.pos[1] == ']') {
        P.pos += 2;
        return;
      }
      if (*P.pos == ']') {
        P.pos++;
        return;
      }
      // Row lengths are not compared here: [1,2;3] is skipped without complaint and is refused
      // only when vector_literal evaluates it.
      for (;;) {
        skipexpr();
        char d = *P.pos;
        if (d == ',' || d == ';') {
          P.pos++;
          continue;
        }
        if (d == ']') {
          P.pos++;
          return;
        }
        syntax_error_at_pos("; or ] expected");
      }
  }
  positioned_error(2, P.pos);
}

}  // namespace vesk
