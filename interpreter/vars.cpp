// Numbered variables: the tables that describe them, the variable manager,
// and the stacks of values that bind and assign them.
#include <cstring>
#include <vector>

#include "interpreter/interpreter_local.h"

namespace vesk {

entree** var_entries;
long* var_order;
GEN var_named_pols;
GEN* var_x_table;
GEN* var_one_table;

static long next_named;         // number of the next named variable
static long lowest_temp = 16383; // number of the next temporary variable

long named_var_count() { return next_named; }

// The seven words of a variable's polynomials: x_v of degree 1, then 1 of
// degree 0 in v.
static void pol_block_init(GEN b, long v) {
  ulong w1 = sign_field(1) | varn_field(v);
  b[0] = (long)codeword(t_POL, 4);
  b[1] = (long)w1;
  b[2] = (long)gen_0;
  b[3] = (long)gen_1;
  b[4] = (long)codeword(t_POL, 3);
  b[5] = (long)w1;
  b[6] = (long)gen_1;
}

static inline GEN record_block(const entree* ep) { return (GEN)(ep + 1); }

long var_number(const entree* ep) { return varn(record_block(ep)); }

long var_manage(long mode, entree* ep) {
  switch (mode) {
    case 0: {
      if (next_named == lowest_temp)
        syntax_error("no more variables available", P.ident_mark ? P.ident_mark : P.pos);
      long v;
      GEN b;
      if (ep) {
        v = next_named++;
        b = record_block(ep);
        pol_block_init(b, v);
        ep->value.val = b;
        var_named_pols[v + 1] = (long)b;
        set_lg(var_named_pols, (ulong)v + 2);
        var_entries[v] = ep;
      } else {
        b = (GEN)vesk_malloc(7 * sizeof(long));
        v = lowest_temp--;
        pol_block_init(b, v);
        var_entries[v] = nullptr;
      }
      var_x_table[v] = b;
      var_one_table[v] = b + 4;
      return v;
    }
    case 1: {
      if (lowest_temp == 16382) return 0;  // variable 16383 stays
      lowest_temp++;
      long v = lowest_temp;
      if (entree* e = var_entries[v]) {  // a name given by var_name
        vesk_free(e);
        var_entries[v] = nullptr;
      }
      vesk_free(var_x_table[v]);
      var_x_table[v] = var_one_table[v] = gnil;
      return lowest_temp + 1;
    }
    case 2: next_named = 0; return 0;
    case 3: return next_named;
    case 4: return lowest_temp;
    case 5: {
      long v = ep ? var_number(ep) : -1;
      if (v != next_named - 1) vesk_error(e_MISC, "can't pop wq variable");
      set_lg(var_named_pols, (ulong)v + 1);
      next_named--;
      return v;
    }
    default: vesk_error(e_MISC, "panic");
  }
}

entree* var_entry_fetch(const char* name) {
  if (entree* ep = ident_lookup(name, main_hash)) {
    if (!is_variable(ep)) vesk_error(e_MISC, "%s already exists with incompatible valence", name);
    return ep;
  }
  return ident_new(name, (long)std::strlen(name), VAL_VAR, true, main_hash);
}

long var_of_name(const char* name) { return var_number(var_entry_fetch(name)); }

void var_name(long v, const char* name) {
  if (v < next_named) vesk_error(e_MISC, "renaming a WQ variable is forbidden");
  if (v >= MAX_VARIABLES) vesk_error(e_MISC, "variable number too big");
  entree* ep = ident_new(name, (long)std::strlen(name), VAL_VAR, false, nullptr);
  ep->value.val = gen_0;
  if (var_entries[v]) vesk_free(var_entries[v]);
  var_entries[v] = ep;
}

// ---------------------------------------------------------------------------
// Pins.  A variable's value read by an expression is a clone that the
// expression uses in place; an assignment to the variable later in the same
// expression must not free it under the expression's feet.  Each read adds a
// reference that the enclosing scope (a statement, a loop round, a call, an
// entry) gives back when it ends; the value goes with its last reference.

static GEN* pins;
static long npins, pins_cap;

void value_release(GEN x) {
  if (isclone(x) && bloc_refcount(x) > 1) bloc_kill(x);
  else bloc_kill_deep(x);
}

GEN pin_value(GEN x) {
  if (!isclone(x)) return x;
  if (npins == pins_cap) {
    pins_cap = pins_cap ? 2 * pins_cap : 256;
    pins = (GEN*)vesk_realloc(pins, (size_t)pins_cap * sizeof(GEN));
  }
  bloc_incref(x);
  pins[npins++] = x;
  return x;
}

long pin_mark() { return npins; }

void pin_release(long mark) {
  while (npins > mark) value_release(pins[--npins]);
}

void pins_free() {
  pin_release(0);
  vesk_free(pins);
  pins = nullptr;
  pins_cap = 0;
}

// ---------------------------------------------------------------------------
// Value cells.

struct value_cell {
  value_cell* next;
  GEN prev;
  char owns;  // the current value is a clone this cell owns
};

static value_cell* cell_push(entree* ep, GEN x, bool owns) {
  value_cell* c = (value_cell*)vesk_malloc(sizeof(value_cell));
  c->next = (value_cell*)ep->vstack;
  c->prev = ep->value.val;
  c->owns = owns;
  ep->vstack = c;
  ep->value.val = x;
  return c;
}

void var_push(entree* ep, GEN x) {
  if (isclone(x)) x = gdup(x);
  cell_push(ep, x, false);
}

void var_pop(entree* ep) {
  value_cell* c = (value_cell*)ep->vstack;
  if (!c) return;
  GEN cur = ep->value.val;
  ep->vstack = c->next;
  ep->value.val = c->prev;
  bool owns = c->owns;
  vesk_free(c);
  if (owns) value_release(cur);
}

void var_assign(entree* ep, GEN x) {
  GEN z = gtoheap(x);
  value_cell* c = (value_cell*)ep->vstack;
  if (!c) {
    cell_push(ep, z, true);
    return;
  }
  GEN old = ep->value.val;
  bool owned = c->owns;
  ep->value.val = z;
  c->owns = 1;
  if (owned) value_release(old);
}

void var_set(entree* ep, GEN x) {
  value_cell* c = (value_cell*)ep->vstack;
  if (!c) {
    var_push(ep, x);
    return;
  }
  GEN old = ep->value.val;
  bool owned = c->owns;
  ep->value.val = x;
  c->owns = 0;
  if (owned) value_release(old);
}

long var_pop_since(entree* ep, long n) {
  value_cell* c = (value_cell*)ep->vstack;
  if (!c) return 0;
  if (c->owns) {
    if (!bloc_kill_since(ep, n)) return 0;
    c->owns = 0;  // released already
  }
  var_pop(ep);
  return 1;
}

void var_pop_all(entree* ep) {
  while (ep->vstack) var_pop(ep);
}

long loop_binding_depth = 0;

// The holders nest, so the table is a stack; it stays a few entries deep.
static std::vector<entree*> held_entries;

void entree_hold(entree* ep) { held_entries.push_back(ep); }

void entree_release(entree* ep) {
  for (size_t i = held_entries.size(); i-- > 0;)
    if (held_entries[i] == ep) {
      held_entries.erase(held_entries.begin() + (long)i);
      return;
    }
}

bool entree_held(const entree* ep) {
  for (const entree* e : held_entries)
    if (e == ep) return true;
  return false;
}

// ---------------------------------------------------------------------------
// The tables themselves.

void vars_tables_init() {
  var_entries = (entree**)vesk_malloc(MAX_VARIABLES * sizeof(entree*));
  var_order = (long*)vesk_malloc(MAX_VARIABLES * sizeof(long));
  var_named_pols = (GEN)vesk_malloc(MAX_VARIABLES * sizeof(long));
  var_x_table = (GEN*)vesk_malloc(MAX_VARIABLES * sizeof(GEN));
  var_one_table = (GEN*)vesk_malloc(MAX_VARIABLES * sizeof(GEN));
  for (long i = 0; i < MAX_VARIABLES; i++) {
    var_entries[i] = nullptr;
    var_order[i] = i;
    var_x_table[i] = var_one_table[i] = gnil;
  }
  var_named_pols[0] = (long)codeword(t_VEC, 1);
  next_named = 0;
  lowest_temp = 16383;
}

void vars_tables_free() {
  if (!var_entries) return;
  // temporaries: their blocks, and the records var_name gave them
  for (long v = lowest_temp + 1; v < MAX_VARIABLES; v++) {
    if (var_entries[v]) vesk_free(var_entries[v]);
    if (var_x_table[v] != gnil) vesk_free(var_x_table[v]);
  }
  vesk_free(var_entries);
  vesk_free(var_order);
  vesk_free(var_named_pols);
  vesk_free(var_x_table);
  vesk_free(var_one_table);
  var_entries = nullptr;
  var_order = nullptr;
  var_named_pols = nullptr;
  var_x_table = var_one_table = nullptr;
  next_named = 0;
  lowest_temp = 16383;
}

}  // namespace vesk
