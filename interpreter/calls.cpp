// Identifiers: finding their records, variables read and assigned, member
// functions, and the call of a built-in by the letters of its prototype
// code.
#include <cctype>
#include <cstring>

#include "generic/generic.h"
#include "interpreter/interpreter_local.h"
#include "interpreter/marshal.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Lookups.

static entree* find_in_bucket(entree* ep, const char* s, long n) {
  // strncmp() alone would accept a longer name, so the record's name must also end at n: "sig" (n
  // = 3) agrees with "sign" on three letters, but name[3] is 'n' and the record is passed over.
  for (; ep; ep = ep->next)
    if (!std::strncmp(ep->name, s, (size_t)n) && !ep->name[n]) return ep;
  return nullptr;
}

// The record of the identifier at the parse position, which moves past it;
// the older dialect answers too when compatible is 1.
static entree* lookup_here(const char*& s, long& n, bool warn) {
  s = P.pos;
  long b = ident_hash(P.pos);
  n = P.pos - s;
  entree* ep = find_in_bucket(main_hash[b], s, n);
  if (!ep && compatible_level == 1) {
    ep = find_in_bucket(older_hash[b], s, n);
    if (ep && warn) vesk_warn(e_WARN, "using obsolete function %s", ep->name);
  }
  return ep;
}

// An unknown name gets a record here, which is why skipping goes through entry_find() instead. The
// next character decides the kind: "f(" gives a function still to be defined, anything else a
// variable.
entree* entry_fetch() {
  const char* s;
  long n;
  if (entree* ep = lookup_here(s, n, false)) return ep;
  if (*P.pos == '(') return ident_new(s, n, VAL_NEW, false, main_hash);
  return ident_new(s, n, VAL_VAR, true, main_hash);
}

// Shared placeholders that entry_find() returns for unknown names, so that skipping a text adds no
// symbol. They are in no hash table, and skipidentifier() recognises the function one by its
// address.
static entree new_function_stub = {"", VAL_NEW, {nullptr}, 0, nullptr, nullptr, nullptr, nullptr};
static entree new_variable_stub = {"", VAL_VAR, {nullptr}, 0, nullptr, nullptr, nullptr, nullptr};

entree* entry_find() {
  const char* s;
  long n;
  if (entree* ep = lookup_here(s, n, true)) return ep;
  return *P.pos == '(' ? &new_function_stub : &new_variable_stub;
}

// An unknown name becomes a variable even when '(' follows. With must_be_variable false a known
// function is accepted too, as kill(s) and addhelp(s,text) need through the letter S.
entree* sym_fetch(bool must_be_variable) {
  P.sym_mark = P.pos;
  if (!std::isalpha((unsigned char)*P.pos)) {
    if (must_be_variable) syntax_error("not a variable:", P.sym_mark);
    positioned_error(4, P.pos);
  }
  const char* s;
  long n;
  entree* ep = lookup_here(s, n, false);
  if (!ep) return ident_new(s, n, VAL_VAR, true, main_hash);
  if (must_be_variable && !is_variable(ep)) syntax_error("not a variable:", P.sym_mark);
  return ep;
}

// ---------------------------------------------------------------------------
// Variables.

static GEN variable_access(entree* ep) {
  char c = *P.pos;
  if (c == '.') {
    P.pos++;
    GEN x = member_call(pin_value(ep->value.val));
    // The break is tested before null, because null means "a member definition starts here" when
    // no break is pending.
    if (P.brk) return x;
    if (!x) {
      define_member(ep);
      return gnil;
    }
    if (*P.pos == '[') {
      comp_ref r;
      return gdup(read_index(x, &r));
    }
    return x;
  }
  // the right side of an assignment must not free the record it goes to
  entree_holder hold(ep);
  if (c == '[') {
    comp_ref r;
    // the parent stays alive even if the right side reassigns the variable
    GEN comp = read_index(pin_value(ep->value.val), &r);
    GEN rhs;
    assign_op op = read_assign_op(&rhs);
    if (op == OP_NONE) return gdup(comp);
    return component_assign(apply_assign_op(op, comp, rhs), &r);
  }
  GEN rhs;
  assign_op op = read_assign_op(&rhs);
  if (op == OP_NONE) return pin_value(ep->value.val);
  // Unlike comp above, value.val is read after the right side has run, so an operator works on the
  // value the variable holds at that moment, including a change made by the right side itself.
  var_assign(ep, apply_assign_op(op, ep->value.val, rhs));
  return pin_value(ep->value.val);
}

// Dispatches on the record at the end of the alias chain. Variables and user functions come first,
// then a prototype code leads to call_builtin(), and the control forms, which have no code, come
// last. ident_mark is kept for messages such as "can't derive this".
GEN identifier() {
  P.ident_mark = P.pos;
  entree* ep = entry_fetch();
  while (valence_of(ep) == VAL_ALIAS) ep = alias_target(ep);
  switch (valence_of(ep)) {
    case VAL_VAR:
    case VAL_GVAR: return variable_access(ep);
    case VAL_USER: return user_function(ep);
    case VAL_NEW: return define_function(ep);
  }
  if (ep->code) return call_builtin(ep);
  switch (valence_of(ep)) {
    case VAL_O:
    case VAL_IF:
    case VAL_WHILE:
    case VAL_UNTIL:
    case VAL_GLOBAL: return special_form(ep);
  }
  vesk_error(32);
}

// ---------------------------------------------------------------------------
// Members.

static long member_len;

static GEN user_member_call(entree* m, GEN x) {
  GEN blk = m->value.val;
  // define_member() lays the block out as codeword, number of the variable that stands for the
  // object, then the text of the body from word 2.
  long v = blk[1];
  entree* var = v >= 0 && v < MAX_VARIABLES ? var_entries[v] : nullptr;
  if (!var || !is_variable(var)) syntax_error("this function uses a killed variable", P.member_mark);
  // The body may redefine this very member, which frees its record; the extra reference keeps the
  // text being parsed alive until the call ends.
  bloc_incref(blk);
  scope_exit release([&] { bloc_kill(blk); });
  var_push(var, x);
  scope_exit unbind([&] {
    // The body can kill the variable, and its slot then no longer holds var; the pushed value is
    // popped only while it does.
    if (var_entries[v] == var) var_pop(var);
  });
  ulong av = avma;
  pin_scope pins;
  GEN res;
  {
    parse_guard g((const char*)(blk + 2));
    res = seq();
    res = body_result(res, av);
  }
  return res;
}

// Serves both use and definition: for "x.f=" it returns null with P.pos on the '=', and
// variable_access() hands over to define_member(). "x.f==y" is a comparison and needs the member's
// value.
GEN member_call(GEN x) {
  P.member_mark = P.pos;
  if (!std::isalpha((unsigned char)*P.pos)) syntax_error("unknown member function", P.member_mark);
  const char* s = P.pos;
  long b = ident_hash(P.pos);
  long n = P.pos - s;
  member_len = n;
  entree* m = find_in_bucket(member_hash[b], s, n);
  bool definition = *P.pos == '=' && P.pos[1] != '=';
  if (!m) {
    if (definition) return nullptr;
    syntax_error("unknown member function", P.member_mark);
  }
  if (definition) {
    if (valence_of(m) != VAL_MEMBER) syntax_error("can't modify a pre-defined member: ", P.member_mark);
    // The old record is unlinked before it is freed, so that the bucket keeps no pointer to it;
    // define_member() then makes a new one.
    for (entree** q = &member_hash[b]; *q; q = &(*q)->next)
      if (*q == m) {
        *q = m->next;
        break;
      }
    ident_free(m);
    return nullptr;
  }
  if (valence_of(m) == VAL_MEMBER) return user_member_call(m, x);
  if (!m->value.member) {
    error_context = m->name;
    vesk_error(e_ARCH);
  }
  GEN r = m->value.member(x);
  return on_stack(r) ? gdup(r) : r;
}

// Relies on what member_call() left: P.pos on the '=', the name in member_mark and member_len.
// Both are copied before skipseq() walks the body, which is stored as text and parsed again at
// each call.
void define_member(entree* var) {
  const char* name = P.member_mark;
  long n = member_len;
  P.pos++;  // the "="
  const char* body = P.pos;
  skipseq();
  long len = P.pos - body;
  // (len + 4) / 4 counts four bytes a word and leaves room for at least one zero byte: len 6 gives
  // 2 text words with 2 zeros, len 8 gives 3 with 4 zeros.
  long words = 2 + (len + 4) / 4;
  GEN blk = newbloc(words);
  blk[0] = (long)(codeword(t_STR, (ulong)words) | CLONE_BIT);
  blk[1] = var_number(var);
  char* t = (char*)(blk + 2);
  std::memcpy(t, body, (size_t)len);
  std::memset(t + len, 0, (size_t)(4 * (words - 2) - len));
  bool ok = false;
  // Until the new record holds the block, an error in ident_new() has to release it here.
  scope_exit release([&] {
    if (!ok) bloc_kill(blk);
  });
  entree* m = ident_new(name, n, VAL_MEMBER, false, member_hash);
  m->value.val = blk;
  ok = true;
}

// ---------------------------------------------------------------------------
// Built-ins.

struct context_guard {
  // The former name is put back because a handler can evaluate text that calls other built-ins; an
  // error after such a call must again name the outer function.
  const char* saved;
  explicit context_guard(const char* name) : saved(error_context) { error_context = name; }
  ~context_guard() { error_context = saved; }
  context_guard(const context_guard&) = delete;
  context_guard& operator=(const context_guard&) = delete;
};

long read_long_arg(const char* what_break) {
  ulong av = avma;
  GEN v = expr();
  if (P.brk) break_error(what_break);
  if (typ(v) != t_INT) syntax_error_at_pos("this should be an integer");
  if (!int_fits_word(v)) syntax_error_at_pos("integer too big");
  long n = int_to_word(v);
  avma = av;
  return n;
}

static long read_variable_number() {
  ulong av = avma;
  const char* at = P.pos;
  GEN v = expr();
  if (P.brk) break_error("break not allowed here (reading arguments)");
  // Accepts a bare variable: length 4, constant term 0, leading coefficient +1. So x passes, while
  // x+1, 2*x and x^2 (length 5) give error 4, as does a variable that currently holds another
  // value, such as 3.
  if (typ(v) != t_POL || lg(v) != 4 || typ((GEN)v[2]) != t_INT || lgefint((GEN)v[2]) != 2 ||
      typ((GEN)v[3]) != t_INT || lgefint((GEN)v[3]) != 3 || sgn((GEN)v[3]) <= 0 || ((GEN)v[3])[2] != 1)
    positioned_error(4, at);
  long n = varn(v);
  avma = av;
  return n;
}

static GEN read_string_vector() {
  GEN small[16];
  GEN* a = small;
  long n = 0, cap = 16;
  scope_exit release([&] {
    if (a != small) vesk_free(a);
  });
  while (*P.pos && *P.pos != ')' && *P.pos != ';') {
    GEN x = expr();
    if (P.brk) break_error("break not allowed in print()");
    // The count is unknown until the arguments are read, so the pointers gather in an array that
    // doubles, from 16 to 32 at the seventeenth; the vector is allocated after the last one.
    if (n == cap) {
      GEN* b = (GEN*)vesk_malloc(2 * (size_t)cap * sizeof(GEN));
      std::memcpy(b, a, (size_t)n * sizeof(GEN));
      if (a != small) vesk_free(a);
      a = b;
      cap *= 2;
    }
    a[n++] = x;
    if (*P.pos != ',') break;
    P.pos++;
  }
  GEN v = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 0; i < n; i++) v[i + 1] = (long)a[i];
  return v;
}

// An argument given as "&name" or "&name[...]": the handler receives the
// address of a word that holds the current value; what it leaves there is
// stored back after the call.
struct ref_arg {
  entree* var;
  comp_ref ref;
  bool component;
  // The handler changes word through its address; before keeps the first value, so that
  // call_builtin() can tell whether there is something to store back.
  GEN word, before;
};

static void read_reference(ref_arg* r) {
  if (*P.pos != '&') err_expected_char('&');
  P.pos++;
  r->var = sym_fetch(true);
  r->component = *P.pos == '[';
  r->word = r->component ? read_index(r->var->value.val, &r->ref) : r->var->value.val;
  r->before = r->word;
}

static const char* empty_text() {
  GEN z = alloc_typed(2, t_STR);
  z[1] = 0;
  return (const char*)(z + 1);
}

// Reads the argument of one letter at the parse position.
static void read_letter(char ch, bool star, arg_slot* slot, ref_arg* refs, int* nref) {
  switch (ch) {
    case 'G': {
      GEN x = expr();
      if (P.brk) break_error("break not allowed here (reading arguments)");
      slot->g = x;
      return;
    }
    case '&': {
      ref_arg* r = &refs[(*nref)++];
      read_reference(r);
      // The slot points into refs, so that array must stay in place until the handler has returned
      // and the words are stored back.
      slot->pg = &r->word;
      return;
    }
    case 'L': slot->l = read_long_arg("break not allowed here (reading long)"); return;
    case 'n': slot->l = read_variable_number(); return;
    case 'V': slot->e = sym_fetch(true); return;
    case 'S': slot->e = sym_fetch(false); return;
    case 'E':
    case 'I':
      // The argument is passed unevaluated: the handler gets the place where its text starts and
      // can evaluate it as often as it needs, or not at all.
      slot->s = P.pos;
      skipseq();
      return;
    case 'r': slot->s = read_raw_text(nullptr); return;
    case 's':
      if (star) slot->g = read_string_vector();
      else slot->s = read_string_items(nullptr);
      return;
  }
  vesk_error(e_BUG, "identifier (unknown code)");
}

// The argument of an absent optional letter.
static void absent_letter(char ch, bool star, const char* deftext, arg_slot* slot, ref_arg* refs,
                          int* nref) {
  if (deftext) {  // read from the code's own text
    const char *saved = P.pos, *saved_start = P.start;
    scope_exit back([&] {
      P.pos = saved;
      P.start = saved_start;
    });
    // P.start moves too, so that an error is shown against the default's text. For break, "D1,L,"
    // without an argument makes expr() read the 1 inside the code.
    P.pos = P.start = deftext;
    read_letter(ch, star, slot, refs, nref);
    return;
  }
  switch (ch) {
    case 'n': slot->l = -1; return;
    case 'L': slot->l = 0; return;
    case 'r': slot->s = empty_text(); return;
    case 's':
      if (star) slot->g = alloc_typed(1, t_VEC);
      else slot->s = empty_text();
      return;
    // An absent '&' ends here with a null address and no ref_arg, so nothing is stored back for
    // it.
    default: slot->g = nullptr; return;
  }
}

GEN call_builtin(entree* ep) {
  if (!ep->value.call) {
    error_context = ep->name;
    vesk_error(e_ARCH);
  }
  bool deriv = P.pos[0] == '\'' && P.pos[1] == '(';
  if (deriv) P.pos++;
  bool paren = *P.pos == '(';
  if (!paren && valence_of(ep) != VAL_NOPAREN) err_expected_char('(');
  if (paren) P.pos++;
  code_cursor cur(ep->code);
  // result() has to run first: it steps over the letters of the return type, such as the "l" of
  // "lGG", and leaves the cursor on the first argument.
  cur.result();
  const char* first_letter = cur.c;
  arg_slot a[9];
  ref_arg refs[9];
  int n = 0, nref = 0;
  long flag_word = 0;
  bool need_sep = false;
  code_arg ca;
  while (cur.next(&ca)) {
    char ch = ca.letter;
    bool star = ca.star;
    if (ch == '=') {
      if (!paren) err_expected_char('(');
      if (*P.pos != '=') err_expected_char('=');
      P.pos++;
      need_sep = false;
      continue;
    }
    if (n >= 9 || !ca.kind()) vesk_error(e_BUG, "identifier (unknown code)");
    switch (ch) {  // the letters that read no text
      case 'p': a[n++].l = real_prec_words; continue;
      case 'P': a[n++].l = series_prec; continue;
      case 'f': a[n++].pl = &flag_word; continue;
    }
    bool present = false;
    if (!paren) {
      if (!ca.optional) err_expected_char('(');
    } else {
      bool at_end = false;  // the call's text has no argument left
      // The ')' is seen but not consumed, so each remaining optional letter takes its absent form:
      // divrem(x,y) with "GGDn" reads two values and then stores -1 for v.
      if (need_sep) {
        if (*P.pos == ',') P.pos++;
        else if (*P.pos == ')') at_end = true;
        else err_expected_char(',');
      }
      present = !at_end && *P.pos != ',' && *P.pos != ')';
      if (!present && (star || !ca.optional)) {
        if (at_end && !star) err_expected_char(',');
        present = true;  // an empty text: E, I, r, s and s* accept it, an expression does not
      }
    }
    if (present) read_letter(ch, star, &a[n], refs, &nref);
    else absent_letter(ch, star, ca.deftext, &a[n], refs, &nref);
    n++;
    need_sep = true;
  }
  if (paren) {
    if (*P.pos != ')') err_expected_char(')');
    P.pos++;
  }
  GEN r;
  if (deriv) {
    if (!paren || !n || *first_letter != 'G') syntax_error("can't derive this", P.ident_mark);
    GEN x = a[0].g;
    // Each evaluation gets a fresh copy of the slots with the first one replaced by y; the other
    // arguments were read once and are reused.
    r = numerical_derivative(x, [&](GEN y) {
      arg_slot b[9];
      std::memcpy(b, a, sizeof a);
      b[0].g = y;
      context_guard g(ep->name);
      return ep->value.call(b);
    });
  } else {
    context_guard g(ep->name);
    r = ep->value.call(a);
  }
  for (int i = 0; i < nref; i++) {
    ref_arg* ra = &refs[i];
    // Pointers are compared: a handler reports a new value by putting another address in word. A
    // value changed in place is not stored again, and null leaves the variable as it was.
    if (ra->word == ra->before || !ra->word) continue;
    if (ra->component) component_assign(ra->word, &ra->ref);
    else var_assign(ra->var, ra->word);
  }
  // Null is passed on while a break is pending, for the caller to see; otherwise it becomes gnil.
  if (!r && !P.brk) r = gnil;
  return r;
}

// Walks the prototype as call_builtin() does but evaluates nothing, so a change in how a letter is
// read has to be made in both, or skipped and evaluated text would end at different places.
void skip_builtin_args(entree* ep) {
  if (P.pos[0] == '\'' && P.pos[1] == '(') P.pos++;
  if (*P.pos != '(') return;
  P.pos++;
  code_cursor cur(ep->code);
  cur.result();
  bool need_sep = false;
  code_arg ca;
  while (cur.next(&ca)) {
    char ch = ca.letter;
    if (ch == '=') {
      if (*P.pos != '=') err_expected_char('=');
      P.pos++;
      need_sep = false;
      continue;
    }
    if (!ca.kind()) vesk_error(e_BUG, "skipidentifier (unknown code)");
    if (ch == 'p' || ch == 'P' || ch == 'f') continue;  // no text to skip
    if (need_sep) {
      // A ')' ends the walk even if mandatory arguments are missing; call_builtin() reports that
      // when the call is evaluated.
      if (*P.pos == ',') P.pos++;
      else if (*P.pos == ')') break;
      else err_expected_char(',');
    }
    need_sep = true;
    if (ca.optional && (*P.pos == ',' || *P.pos == ')')) continue;
    switch (ch) {
      case 'G': case 'L': case 'n': skipexpr(); break;
      case '&':
        if (*P.pos != '&') err_expected_char('&');
        P.pos++;
        skip_name();
        skip_index();
        break;
      case 'V': case 'S': skip_name(); break;
      case 'E': case 'I': skipseq(); break;
      case 'r':
        while (*P.pos && *P.pos != ',' && *P.pos != ')') {
          // A quoted part is skipped whole, so that a comma or ')' inside it does not end the
          // argument.
          if (*P.pos == '"') skip_string();
          else P.pos++;
        }
        break;
      case 's':
        if (ca.star) {
          while (*P.pos && *P.pos != ')' && *P.pos != ';') {
            skipexpr();
            if (*P.pos != ',') break;
            P.pos++;
          }
        } else
          while (*P.pos && *P.pos != ',' && *P.pos != ')') skipexpr();
        break;
    }
  }
  if (*P.pos != ')') err_expected_char(')');
  P.pos++;
}

void skipidentifier() {
  P.ident_mark = P.pos;
  entree* ep = entry_find();
  while (valence_of(ep) == VAL_ALIAS) ep = alias_target(ep);
  long val = valence_of(ep);
  // Tested before the switch, because the stub's valence is VAL_NEW and it would otherwise take
  // the path of an existing record, past the check for a pending definition.
  if (ep == &new_function_stub) {
    // a call of a function that does not exist yet, inside the body of a
    // definition: refused with the definition
    if (P.pending) {
      kill_pending_definition();
      positioned_error(3, P.ident_mark);
    }
    skip_arg_block();
    if (*P.pos == '=' && P.pos[1] != '=') {
      P.pos++;
      skipseq();
    }
    return;
  }
  switch (val) {
    case VAL_VAR:
    case VAL_GVAR:
      if (*P.pos == '[') skip_index();
      if (at_assignment()) skip_assign_op();
      return;
    case VAL_USER:
    case VAL_NEW:
      if (P.pos[0] == '\'' && P.pos[1] == '(') P.pos++;
      if (*P.pos == '(') skip_arg_block();
      if (*P.pos == '=' && P.pos[1] != '=') {
        P.pos++;
        skipseq();
      }
      return;
  }
  if (ep->code) {
    skip_builtin_args(ep);
    return;
  }
  // Without a code there is no prototype to follow, so the arguments are skipped as plain
  // sequences.
  if (*P.pos == '(') skip_arg_block();
}

// Each argument is skipped as a sequence, whatever the function expects, and their number is not
// checked. P.pos must be on the '('.
void skip_arg_block() {
  if (*P.pos != '(') err_expected_char('(');
  P.pos++;
  if (*P.pos == ')') {
    P.pos++;
    return;
  }
  for (;;) {
    skipseq();
    if (*P.pos == ',') {
      P.pos++;
      continue;
    }
    if (*P.pos != ')') err_expected_char(')');
    P.pos++;
    return;
  }
}

}  // namespace vesk
