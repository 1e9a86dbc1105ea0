// User functions (definition, call, defaults, locals, return values,
// numerical derivatives) and the special forms if, while, until, O and
// global.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "generic/generic.h"
#include "interpreter/interpreter_local.h"

namespace vesk {

// Runs user functions and the special forms by moving the parse position P.pos over source text:
// bodies, defaults and loop tests are parsed again when they are needed. define_function packs
// variable numbers, body text and defaults into one block hung on the entree. user_function reads
// a call's arguments from the text and hands them to user_call, which binds the variables, runs
// the body with seq() and unbinds them on the way out. Parts that must not run are passed over
// with skipexpr or skipseq. An early exit travels in P.brk, so code that evaluates an expression
// here checks it before going on.
static inline bool is_separator(char c) { return c == ';' || (c == ':' && compatible_level); }

// P.pending is cleared before the kill, so a second call finds nothing to do. A static record is
// left in place.
void kill_pending_definition() {
  entree* ep = P.pending;
  if (!ep) return;
  P.pending = nullptr;
  if (!is_static(ep)) kill0(ep);
}

// The value of a body just evaluated from the mark av: the return value
// when return gave one, gnil when the body gave none, else the body's value,
// copied onto the stack at the mark.  A replaced stack stays reported.
GEN body_result(GEN res, ulong av) {
  if (P.brk) {
    // P.brk and avma stay as they are here, so the callers further out still see the state.
    if (P.brk == BR_ALLOCMEM) return res ? res : gnil;
    P.brk = 0;
    P.brk_count = 0;
    if (P.ret) {
      GEN r = P.ret;
      P.ret = nullptr;
      // The copy must come before bloc_kill_deep, which frees the block the return value lives in.
      avma = av;
      GEN z = gdup(r);
      bloc_kill_deep(r);
      return z;
    }
    // Leaving the body without a return value gives gnil, whatever was computed before.
    res = gnil;
  }
  if (!res || res == gnil) {
    avma = av;
    return gnil;
  }
  // A result off the stack may belong to a variable that the caller is about to unbind, so a copy
  // is handed back.
  if (!on_stack(res)) {
    avma = av;
    return gdup(res);
  }
  return gerepile_copy(av, res);
}

// gen_0 in a defaults slot means that no text was written. It is not a t_STR, so such a parameter
// gets the value 0.
GEN eval_default_text(GEN str) {
  if (!str || typ(str) != t_STR) return gen_0;
  return eval_text((const char*)(str + 1));
}

// ---------------------------------------------------------------------------
// Formal parameters: each a variable, with its default's text kept as a
// t_STR clone.

struct param_list {
  long* var = nullptr;
  GEN* def = nullptr;
  long n = 0, cap = 0;
  // Until this is set the list owns the text clones and its destructor frees them, which covers an
  // error in the middle of a definition.
  bool keep = false;  // the defaults went into a block
  ~param_list() {
    if (!keep)
      for (long i = 0; i < n; i++)
        if (def[i] != gen_0) bloc_kill(def[i]);
    vesk_free(var);
    vesk_free(def);
  }
  // Takes over the clone d. Capacity goes 8, 16, 32 and so on.
  void push(long v, GEN d) {
    if (n == cap) {
      cap = cap ? 2 * cap : 8;
      var = (long*)vesk_realloc(var, (size_t)cap * sizeof(long));
      def = (GEN*)vesk_realloc(def, (size_t)cap * sizeof(GEN));
    }
    var[n] = v;
    def[n++] = d;
  }
};

static GEN text_clone(const char* s, long len) {
  // One codeword, then the text in four-byte units with room for at least one zero byte: len 3
  // gives 2 words, len 4 gives 3 words, the last all zero.
  long words = 1 + (len + 4) / 4;
  GEN z = newbloc(words);
  z[0] = (long)(codeword(t_STR, (ulong)words) | CLONE_BIT);
  char* t = (char*)(z + 1);
  std::memcpy(t, s, (size_t)len);
  std::memset(t + len, 0, (size_t)(4 * (words - 1) - len));
  return z;
}

// Appends to out and returns the count of this one list, so a single param_list can take the
// parameters first and then the names of several local() lists.
static long read_params(param_list& out) {
  if (*P.pos != '(') err_expected_char('(');
  P.pos++;
  if (*P.pos == ')') {
    P.pos++;
    return 0;
  }
  long count = 0;
  for (;;) {
    P.ident_mark = P.pos;
    if (!std::isalpha((unsigned char)*P.pos)) {
      kill_pending_definition();
      positioned_error(3, P.ident_mark);
    }
    const char* s = P.pos;
    long n = ident_length(s);
    entree* ep = ident_lookup(s, main_hash);
    if (!ep) ep = ident_new(s, n, VAL_VAR, true, main_hash);
    else if (valence_of(ep) == VAL_GVAR)
      syntax_error("global variable: ", P.ident_mark);
    else if (valence_of(ep) != VAL_VAR) {
      kill_pending_definition();
      positioned_error(3, P.ident_mark);
    }
    P.pos = s + n;
    // An expression after a colon is passed over and leaves no trace in the list.
    if (*P.pos == ':') {
      P.pos++;
      skipexpr();
    }
    GEN d = gen_0;
    // A single '=' starts a default, while '==' does not. The text is kept unevaluated, to be
    // evaluated when a call needs it.
    if (*P.pos == '=' && P.pos[1] != '=') {
      P.pos++;
      const char* t = P.pos;
      skipexpr();
      d = text_clone(t, P.pos - t);
    }
    out.push(var_number(ep), d);
    count++;
    if (*P.pos != ',') break;
    P.pos++;
  }
  if (*P.pos != ')') err_expected_char(')');
  P.pos++;
  return count;
}

// ---------------------------------------------------------------------------
// Definitions.

GEN define_function(entree* ep) {
  ulong av = avma;
  GEN old_block = nullptr;
  if (valence_of(ep) == VAL_USER) {  // a redefinition: the old block goes at the end
    user_fn_record* fr = (user_fn_record*)ep->vstack;
    long k = fr->nparams + fr->nlocals;
    // The default texts are blocks of their own, which killing the function's block would not
    // free. fr lies inside that block, so it is read while the block still stands.
    for (long i = 0; i < k; i++)
      if (fr->defaults[i] != gen_0) bloc_kill(fr->defaults[i]);
    old_block = ep->value.val;
    ep->value.val = nullptr;
    ep->vstack = nullptr;
  }
  // The kind is the low byte of valence; the bits above it are kept.
  ep->valence = (ep->valence & ~0xffUL) | VAL_NEW;
  P.pending = ep;
  bool done = false;
  // Runs on success as well as on failure. The old block goes either way, so a redefinition that
  // fails does not bring the former function back.
  scope_exit on_failure([&] {
    if (old_block) bloc_kill(old_block);
    if (!done && P.pending == ep) kill_pending_definition();
  });
  param_list params;
  long np = read_params(params);
  if (*P.pos != '=' || P.pos[1] == '=') {
    if (!std::strcmp(ep->name, "local"))
      syntax_error_at_pos("local() bloc must appear before any other expression");
    static char msg[200];
    std::snprintf(msg, sizeof msg, "unknown function '%.128s', expected '=' instead of", ep->name);
    syntax_error_at_pos(msg);
  }
  P.pos++;
  P.skip_depth++;
  long nl = 0;
  while (!std::strncmp(P.pos, "local(", 6)) {
    // Moves past the five letters of local and stops on the parenthesis that read_params expects.
    P.pos += 5;
    nl += read_params(params);
    while (is_separator(*P.pos)) P.pos++;
  }
  // The stored body starts after the local() lists; the locals survive as variable numbers and
  // defaults.
  const char* body = P.pos;
  skipseq();
  long blen = P.pos - body;
  P.skip_depth--;
  long k = np + nl;
  if (k >= 2) {
    long* v = (long*)vesk_malloc((size_t)k * sizeof(long));
    scope_exit release([&] { vesk_free(v); });
    // A copy is sorted, because the order in params.var ties arguments to variables. Numbers 3, 1,
    // 3 become 1, 3, 3 and the equal neighbours show the clash. Parameters and locals are checked
    // together, so f(x)=local(x) is refused.
    std::memcpy(v, params.var, (size_t)k * sizeof(long));
    std::sort(v, v + k);
    for (long i = 1; i < k; i++)
      if (v[i] == v[i - 1])
        vesk_error(e_MISC, "user function %s: variable %Z declared twice", ep->name, pol_x(v[i]));
  }
  long bwords = (blen + 4) / 4;
  // The block holds a codeword, k variable numbers, the body text, a three-word user_fn_record and
  // k defaults. For f(x,y)=x+y, k is 2 and the text takes 1 word, so total is 9: variables in
  // words 1 and 2, text in 3, the record in 4 to 6, defaults in 7 and 8.
  long total = 1 + k + bwords + 3 + k;
  GEN blk = newbloc(total);
  blk[0] = (long)(codeword(t_STR, (ulong)total) | CLONE_BIT);
  for (long i = 0; i < k; i++) blk[1 + i] = params.var[i];
  char* t = (char*)(blk + 1 + k);
  std::memcpy(t, body, (size_t)blen);
  std::memset(t + blen, 0, (size_t)(4 * bwords - blen));
  user_fn_record* fr = (user_fn_record*)(blk + 1 + k + bwords);
  fr->nlocals = nl;
  fr->nparams = np;
  fr->defaults = (GEN*)(blk + 1 + k + bwords + 3);
  for (long i = 0; i < k; i++) fr->defaults[i] = params.def[i];
  // The block now owns the default clones, so the destructor of params must leave them alone.
  params.keep = true;
  ep->value.val = blk;
  ep->vstack = fr;
  ep->valence = (ep->valence & ~0xffUL) | VAL_USER;
  P.pending = nullptr;
  done = true;
  avma = av;
  return gnil;
}

// ---------------------------------------------------------------------------
// Calls.

static const char* fn_body(entree* ep) {
  // The body text follows the codeword and the variable numbers, parameters and locals alike.
  user_fn_record* fr = (user_fn_record*)ep->vstack;
  return (const char*)(ep->value.val + 1 + fr->nparams + fr->nlocals);
}

static GEN default_value(user_fn_record* fr, long i) { return eval_default_text(fr->defaults[i]); }

static GEN user_call(entree* ep, GEN* args) {
  depth_check();
  GEN blk = ep->value.val;
  user_fn_record* fr = (user_fn_record*)ep->vstack;
  long np = fr->nparams, k = np + fr->nlocals;
  const char* body = fn_body(ep);
  const long* vars = blk + 1;
  // The body may redefine or kill its own function. This reference keeps the text being parsed
  // alive until unbind gives it back.
  bloc_incref(blk);
  long bound = 0;
  entree* small[16];
  entree** recs = k <= 16 ? small : (entree**)vesk_malloc((size_t)k * sizeof(entree*));
  // bound counts the bindings made so far, so an exit halfway through the loop pops just those,
  // latest first.
  scope_exit unbind([&] {
    // a variable killed meanwhile has no cells left to pop
    for (long i = bound - 1; i >= 0; i--)
      if (var_entries[vars[i]] == recs[i]) var_pop(recs[i]);
    if (recs != small) vesk_free(recs);
    bloc_kill(blk);
  });
  for (long i = 0; i < k; i++) {
    entree* v = var_entries[vars[i]];
    if (!v) syntax_error("this function uses a killed variable", P.ident_mark ? P.ident_mark : P.pos);
    // A local's default is evaluated after the parameters and earlier locals are bound, so in
    // f(a)=local(b=a) the text a gives the argument's value.
    GEN x = i < np ? args[i] : default_value(fr, i);
    recs[i] = v;
    // vectors and strings are the function's own copies: changes inside
    // do not reach the caller's object
    if (i < np && typ(x) >= t_VEC) {
      // The push opens a new cell for var_assign to fill with a heap copy. Without it the
      // assignment would replace the value in the variable's outer cell.
      var_push(v, gen_0);
      var_assign(v, x);
    } else
      var_push(v, x);
    bound = i + 1;
  }
  // The mark is taken after the bindings, since pushed arguments may lie on the stack and must
  // outlive the cleanup in body_result.
  ulong av = avma;
  pin_scope pins;
  GEN res;
  {
    parse_guard g(body);
    res = seq();
    res = body_result(res, av);
  }
  return res;
}

// The argument list at the parse position is skipped to see what follows
// it; the count of arguments is returned.
static long count_arguments() {
  // Starts on the opening parenthesis and evaluates nothing. An empty place counts as an argument:
  // f() gives 0, f(,) gives 2.
  P.pos++;
  if (*P.pos == ')') {
    P.pos++;
    return 0;
  }
  long n = 0;
  for (;;) {
    if (*P.pos != ',' && *P.pos != ')') skipexpr();
    n++;
    if (*P.pos == ',') {
      P.pos++;
      continue;
    }
    if (*P.pos != ')') err_expected_char(')');
    P.pos++;
    return n;
  }
}

GEN user_function(entree* ep) {
  user_fn_record* fr = (user_fn_record*)ep->vstack;
  // f'(x) asks for the derivative; the quote is stepped over and the list is read as for a plain
  // call.
  bool deriv = P.pos[0] == '\'' && P.pos[1] == '(';
  if (deriv) P.pos++;
  long np = fr->nparams;
  GEN small[16];
  GEN* args = np <= 16 ? small : (GEN*)vesk_malloc((size_t)np * sizeof(GEN));
  scope_exit release([&] {
    if (args != small) vesk_free(args);
  });
  if (*P.pos != '(') {
    if (*P.pos == '=' && P.pos[1] != '=') err_expected_char('(');
    // A name without parentheses is a call with the default of each parameter.
    for (long i = 0; i < np; i++) args[i] = default_value(fr, i);
  } else {
    // The list is passed over once to see whether '=' follows, which makes it a definition, and
    // then read again from the same place. Evaluating first would run the parameter names of a
    // redefinition as arguments.
    const char* open = P.pos;
    long given = count_arguments();
    bool redefinition = *P.pos == '=' && P.pos[1] != '=';
    P.pos = open;
    if (redefinition && !deriv) return define_function(ep);
    if (given > np)
      syntax_error("too many parameters in user-defined function call", P.ident_mark ? P.ident_mark : P.pos);
    P.pos++;
    for (long i = 0; i < np; i++) {
      if (i) {
        // A short list is accepted: in f(1) with three parameters the position stays on the
        // closing parenthesis and the other two take their defaults.
        if (*P.pos == ',') P.pos++;
        else if (*P.pos != ')') err_expected_char(',');
      }
      if (*P.pos == ',' || *P.pos == ')') {
        // This runs before any parameter is bound, so in f(x,y=x) the default sees the x of the
        // caller.
        args[i] = default_value(fr, i);
        continue;
      }
      args[i] = expr();
      if (P.brk) break_error("break not allowed here (reading function args)");
    }
    if (*P.pos != ')') err_expected_char(')');
    P.pos++;
  }
  if (!deriv) return user_call(ep, args);
  if (!np) syntax_error("can't derive this", P.ident_mark);
  // The derivative is taken in the first argument. Each evaluation puts its own point into args[0]
  // and calls the function with the other arguments unchanged.
  return numerical_derivative(args[0], [&](GEN y) {
    args[0] = y;
    return user_call(ep, args);
  });
}

// ---------------------------------------------------------------------------
// Special forms.

struct form_guard {
  // The previous context comes back when the form ends, so nested forms report errors under their
  // own names.
  const char* saved;
  explicit form_guard(const char* name) : saved(error_context) { error_context = name; }
  ~form_guard() { error_context = saved; }
  form_guard(const form_guard&) = delete;
  form_guard& operator=(const form_guard&) = delete;
};

static void expect_close() {
  if (*P.pos != ')') err_expected_char(')');
  P.pos++;
}

static bool read_test() {
  ulong av = avma;
  GEN a = expr();
  if (P.brk) break_error("break not allowed in test expression");
  // The truth value is taken before avma is reset, which gives up the stack space of a.
  bool t = !gtestzero(a);
  avma = av;
  return t;
}

static GEN form_if() {
  GEN res = gnil;
  if (read_test()) {
    if (*P.pos == ',') {
      P.pos++;
      res = seq();
      // On a break the position is left where it stopped; the enclosing loop or call sets its own.
      if (P.brk) return res;
    }
    if (*P.pos == ',') {
      P.pos++;
      // The branch not taken is skipped so that it has no effects, yet the position still reaches
      // the closing parenthesis.
      skipseq();
    }
  } else {
    if (*P.pos == ',') {
      P.pos++;
      skipseq();
      if (*P.pos == ',') {
        P.pos++;
        res = seq();
        if (P.brk) return res;
      }
    }
  }
  expect_close();
  return res;
}

// After the loop: the parse position goes past the closing parenthesis.
static void skip_loop(const char* test) {
  // The loop can end with the position inside the body, so the whole form is skipped again from
  // its test.
  P.pos = test;
  skipexpr();
  if (*P.pos == ',') {
    P.pos++;
    skipseq();
  }
  expect_close();
}

static GEN form_while(bool until) {
  const char* test = P.pos;
  const char* body;
  ulong av = avma;
  pin_scope pins;  // each round gives back what it read
  if (until) {
    // until runs its body before the first test, so the test is skipped once here to find where
    // the body starts.
    skipexpr();
    body = *P.pos == ',' ? P.pos + 1 : nullptr;
  } else
    body = nullptr;
  for (;;) {
    if (!until) {
      P.pos = test;
      bool go = read_test();
      pin_release(pins.mark);
      if (!go) break;
      body = *P.pos == ',' ? P.pos + 1 : nullptr;
    }
    if (pending_interrupts) ctrlc_dispatch();
    if (body) {
      P.pos = body;
      seq();
      // The value of the body is dropped after each round, so a long loop does not fill the stack.
      // Assigned values are on the heap and remain.
      avma = av;
      pin_release(pins.mark);
      if (loop_status()) break;
    }
    if (until) {
      P.pos = test;
      bool stop = read_test();
      pin_release(pins.mark);
      if (stop) break;
    }
  }
  // A break or return meant for something further out is still set, so the position is not worth
  // moving.
  if (P.brk) return gnil;
  skip_loop(test);
  return gnil;
}

static GEN form_O() {
  ulong av = avma;
  // truc leaves a following '^' unread, so O(x^3) passes x and 3 separately to bigO_make, and O(x)
  // passes exponent 1.
  GEN x = truc();
  if (P.brk) break_error("break not allowed in O()");
  long n = 1;
  if (*P.pos == '^') {
    P.pos++;
    ulong av2 = avma;
    GEN e = expr();
    if (P.brk) break_error("break not allowed here (reading long)");
    if (typ(e) != t_INT) syntax_error_at_pos("this should be an integer");
    if (!int_fits_word(e)) syntax_error_at_pos("integer too big");
    n = int_to_word(e);
    avma = av2;
  }
  expect_close();
  GEN r = bigO_make(x, n);
  return gerepile_copy(av, r);
}

static GEN global_list() {
  long n = 0, count = named_var_count();
  for (long v = 0; v < count; v++)
    if (var_entries[v] && valence_of(var_entries[v]) == VAL_GVAR) n++;
  if (!n) return gnil;
  // The vector needs its length up front, hence the counting pass. Two globals give length 3, with
  // entries from index 1.
  GEN z = alloc_typed((ulong)n + 1, t_VEC);
  n = 0;
  for (long v = 0; v < count; v++)
    if (var_entries[v] && valence_of(var_entries[v]) == VAL_GVAR) z[++n] = (long)pol_x(v);
  return z;
}

static GEN form_global() {
  for (;;) {
    const char* at = P.pos;
    if (!std::isalpha((unsigned char)*at)) positioned_error(4, at);
    long n = ident_length(at);
    entree* ep = ident_lookup(at, main_hash);
    if (!ep) ep = ident_new(at, n, VAL_VAR, true, main_hash);
    else if (!is_variable(ep))
      syntax_error("symbol already in use", at);
    P.pos = at + n;
    if (*P.pos == '=' && P.pos[1] != '=') {
      P.pos++;
      ulong av = avma;
      GEN v = expr();
      if (P.brk) break_error("break not allowed here (defining global var)");
      var_assign(ep, v);
      avma = av;
    }
    // The mark is set after the initial value is stored. From then on read_params refuses the name
    // as a parameter or local.
    ep->valence = (ep->valence & ~0xffUL) | VAL_GVAR;
    if (*P.pos != ',') break;
    P.pos++;
  }
  expect_close();
  return gnil;
}

GEN special_form(entree* ep) {
  long val = valence_of(ep);
  if (val == VAL_GLOBAL) {
    form_guard g(ep->name);
    // Without arguments, with or without empty parentheses, global lists the global variables
    // instead of declaring any.
    if (*P.pos != '(') return global_list();
    if (P.pos[1] == ')') {
      P.pos += 2;
      return global_list();
    }
    P.pos++;
    return form_global();
  }
  if (*P.pos != '(') err_expected_char('(');
  P.pos++;
  form_guard g(ep->name);
  switch (val) {
    case VAL_IF: return form_if();
    case VAL_WHILE: return form_while(false);
    case VAL_UNTIL: return form_while(true);
    default: return form_O();
  }
}

}  // namespace vesk
