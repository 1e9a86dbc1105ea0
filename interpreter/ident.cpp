// Identifier records: the name hash, lookup, records made at run time,
// linking of the static tables, and the commands that remove, describe and
// alias records.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "interpreter/interpreter_local.h"

namespace vesk {

entree* main_hash[HASH_SIZE];
entree* member_hash[HASH_SIZE];
entree* older_hash[HASH_SIZE];

bool ident_char(char c) { return std::isalnum((unsigned char)c) || c == '_'; }

long ident_length(const char* p) {
  long n = 0;
  while (ident_char(p[n])) n++;
  return n;
}

// h = 2h xor c over the identifier's characters, as a signed 32-bit word
// would compute it, and the bucket |h| mod 135.  Unsigned arithmetic gives
// the same bits without relying on signed overflow.
long ident_hash(const char*& p) {
  uint32_t h = 0;
  while (ident_char(*p)) h = (h << 1) ^ (uint32_t)(unsigned char)*p++;
  uint32_t a = (h & 0x80000000u) ? 0u - h : h;
  return (long)(a % (uint32_t)HASH_SIZE);
}

long ident_hash_name(const char* name) {
  const char* p = name;
  return ident_hash(p);
}

entree* ident_lookup(const char* name, entree** table, long* bucket) {
  const char* p = name;
  long b = ident_hash(p);
  size_t n = (size_t)(p - name);
  if (bucket) *bucket = b;
  for (entree* ep = table[b]; ep; ep = ep->next)
    if (!std::strncmp(ep->name, name, n) && !ep->name[n]) return ep;
  return nullptr;
}

void ident_link(entree* ep, entree** table) {
  long b = ident_hash_name(ep->name);
  ep->valence |= REC_STATIC;
  ep->vstack = nullptr;
  ep->next = table[b];
  table[b] = ep;
}

void ident_unlink(entree* ep, long bucket) {
  for (entree** q = &main_hash[bucket]; *q; q = &(*q)->next)
    if (*q == ep) {
      *q = ep->next;
      return;
    }
}

static void unlink_from(entree* ep, entree** table) {
  long b = ident_hash_name(ep->name);
  for (entree** q = &table[b]; *q; q = &(*q)->next)
    if (*q == ep) {
      *q = ep->next;
      return;
    }
}

// One allocation: the record, a variable's polynomial block, the name.
entree* ident_new(const char* name, long len, long valence, bool variable, entree** table) {
  size_t extra = variable ? 7 * sizeof(long) : 0;
  char* mem = (char*)vesk_malloc(sizeof(entree) + extra + (size_t)len + 1);
  entree* ep = (entree*)mem;
  char* s = mem + sizeof(entree) + extra;
  std::memcpy(s, name, (size_t)len);
  s[len] = 0;
  ep->name = s;
  ep->valence = (ulong)valence;
  ep->value.ptr = nullptr;
  ep->menu = 0;
  ep->code = nullptr;
  ep->help = nullptr;
  ep->vstack = nullptr;
  ep->next = nullptr;
  if (variable) {
    // the number is taken before the record is linked, so that a refusal
    // leaves nothing behind
    bool ok = false;
    scope_exit release([&] {
      if (!ok) vesk_free(mem);
    });
    var_manage(0, ep);
    ok = true;
  }
  if (table) {
    const char* p = s;
    long b = ident_hash(p);
    ep->next = table[b];
    table[b] = ep;
  }
  return ep;
}

entree* alias_target(entree* ep) { return (entree*)((GEN)ep->value.val)[1]; }

// A user function's block: the variable numbers, the body, the function
// record and the defaults.
static void release_defaults(entree* ep) {
  user_fn_record* fr = (user_fn_record*)ep->vstack;
  if (!fr) return;
  long k = fr->nparams + fr->nlocals;
  for (long i = 0; i < k; i++) {
    GEN d = fr->defaults[i];
    if (d && isclone(d)) bloc_kill(d);
    fr->defaults[i] = gen_0;
  }
}

void ident_free(entree* ep) {
  if (is_static(ep)) return;
  if (ep->valence & REC_HELP_OWNED) vesk_free((void*)ep->help);
  switch (valence_of(ep)) {
    case VAL_USER:
      release_defaults(ep);
      if (ep->value.val) bloc_kill(ep->value.val);
      break;
    case VAL_ALIAS:
    case VAL_MEMBER:
      if (ep->value.val) bloc_kill(ep->value.val);
      break;
    case VAL_VAR:
    case VAL_GVAR:
      var_pop_all(ep);
      break;
    default:
      break;
  }
  vesk_free(ep);
}

// ---------------------------------------------------------------------------
// kill, addhelp, type.

static void kill_aliases_of(entree* target) {
  for (long b = 0; b < HASH_SIZE; b++) {
    entree** q = &main_hash[b];
    while (*q) {
      entree* ep = *q;
      if (valence_of(ep) == VAL_ALIAS && alias_target(ep) == target) {
        *q = ep->next;
        ident_free(ep);
      } else
        q = &ep->next;
    }
  }
}

void kill0(entree* ep) {
  if (is_static(ep) || entree_held(ep)) syntax_error("can't kill that", P.sym_mark ? P.sym_mark : P.pos);
  long val = valence_of(ep);
  if (val == VAL_USER || val == VAL_NEW) kill_aliases_of(ep);
  if (val == VAL_VAR || val == VAL_GVAR) {
    var_pop_all(ep);
    long v = var_number(ep);
    if (v == 0) return;  // x keeps its record and its polynomial
    var_entries[v] = nullptr;
    var_x_table[v] = gnil;
    var_one_table[v] = gnil;
    if (v + 1 < lg(var_named_pols)) var_named_pols[v + 1] = (long)gnil;
  }
  unlink_from(ep, main_hash);
  ident_free(ep);
}

void addhelp(entree* ep, const char* text) {
  char* s = vesk_strdup(text);
  if (ep->valence & REC_HELP_OWNED) vesk_free((void*)ep->help);
  ep->help = s;
  ep->valence |= REC_HELP_OWNED;
}

GEN type0(GEN x) { return gstr_new(type_name(typ(x))); }

// ---------------------------------------------------------------------------
// alias(new, old).

void alias0(const char* newname, const char* oldname) {
  const char* at = P.raw_mark ? P.raw_mark : P.pos;
  if (!*oldname || !*newname || ident_length(oldname) != (long)std::strlen(oldname) ||
      ident_length(newname) != (long)std::strlen(newname) || !std::isalpha((unsigned char)*newname))
    syntax_error("unknown function", at);
  entree* old = ident_lookup(oldname, main_hash);
  if (!old) syntax_error("unknown function", at);
  if (is_variable(old)) syntax_error("only functions can be aliased", at);
  while (valence_of(old) == VAL_ALIAS) old = alias_target(old);
  if (entree* ep = ident_lookup(newname, main_hash)) {
    if (valence_of(ep) != VAL_ALIAS) syntax_error("can't replace an existing symbol by an alias", at);
    kill0(ep);
  }
  GEN blk = newbloc(2);
  blk[0] = (long)(codeword(t_STR, 2) | CLONE_BIT);
  blk[1] = (long)old;
  bool ok = false;
  scope_exit release([&] {
    if (!ok) bloc_kill(blk);
  });
  entree* ep = ident_new(newname, (long)std::strlen(newname), VAL_ALIAS, false, main_hash);
  ep->value.val = blk;
  ok = true;
}

// ---------------------------------------------------------------------------
// The dialect in force: variables stay, everything else is dropped and the
// dialect's records linked anew.

void relink_commands() {
  for (long b = 0; b < HASH_SIZE; b++) {
    entree* keep = nullptr;
    entree** tail = &keep;
    for (entree* ep = main_hash[b]; ep;) {
      entree* nx = ep->next;
      if (is_variable(ep)) {
        *tail = ep;
        tail = &ep->next;
      } else if (!is_static(ep))
        ident_free(ep);
      ep = nx;
    }
    *tail = nullptr;
    main_hash[b] = keep;
  }
  // A record has one link word: the older dialect's records leave their own
  // table while they are linked into the main one.
  for (long b = 0; b < HASH_SIZE; b++) older_hash[b] = nullptr;
  entree* table = compatible_level >= 2 ? older_commands : current_commands;
  for (entree* ep = table; ep->name; ep++) ident_link(ep, main_hash);
  if (compatible_level < 2)
    for (entree* ep = older_commands; ep->name; ep++) ident_link(ep, older_hash);
  vesk_warn(e_WARN, "user functions re-initialized");
}

// ---------------------------------------------------------------------------
// Recovery after an error that no trap caught.

static long recover_mark;

long bloc_kill_since(entree* ep, long n) {
  GEN x = ep->value.val;
  if (!x || !isclone(x) || bloc_number(x) < n) return 0;
  if (debugmem_level > 2) err_printf("popping %s (bloc no %ld)\n", ep->name, bloc_number(x));
  bloc_kill_deep(x);
  return 1;
}

void vars_recover(long flag) {
  if (!flag) {
    recover_mark = next_bloc_number;
    return;
  }
  if (debugmem_level > 2) err_printf("entering recover(), loc = %ld\n", recover_mark);
  // nothing here allocates, so a pending interrupt waits for the next
  // allocation after recovery
  bool was = recovery_enabled;
  recovery_enabled = false;
  for (long b = 0; b < HASH_SIZE; b++) {
    entree* ep = main_hash[b];
    while (ep) {
      entree* nx = ep->next;
      long v = valence_of(ep);
      if (v == VAL_NEW && !is_static(ep)) {
        if (P.pending == ep) P.pending = nullptr;
        ident_unlink(ep, b);
        ident_free(ep);
      } else if (v == VAL_VAR || v == VAL_GVAR) {
        while (var_pop_since(ep, recover_mark)) {
        }
      }
      ep = nx;
    }
  }
  if (debugmem_level > 2) err_printf("leaving recover()\n");
  recovery_enabled = was;
}

}  // namespace vesk
