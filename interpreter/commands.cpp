// The command tables: every record with its valence, handler, help
// section, prototype code and help text.  This is the one place where
// handlers are attached to their records (VESK_CMD, interpreter/marshal.h);
// a record whose handler is not built yet has none and answers error 16.
#include "arith/arith.h"
#include "generic/generic.h"
#include "interpreter/marshal.h"
#include "interpreter/tables.h"
#include "runtime/print.h"

namespace vesk {

// Linked into main_hash by interp_init() when compatible_level is below 2. The records are used in
// place: linking and owned help texts change them, so the array cannot be const, and loops over it
// stop at the null name of the end entry. A code must agree with its handler, since call_builtin()
// fills the slots from its letters alone. With "GGDn", divrem(7,2) gives two values and then -1
// for the variable; "D1,L," makes break() pass 1. The S of kill and the r of alias take a name
// without evaluating it. VESK_FORM lines carry no code, and special_form() parses them.
entree current_commands[] = {
    // the language itself
    VESK_FORM("O", VAL_O, 7, "O(a^b): the zero power series or p-adic number of order b in a"),
    VESK_FORM("if", VAL_IF, 11, "if(a,{seq1},{seq2}): the value of seq1 when a is not zero, of seq2 otherwise"),
    VESK_FORM("while", VAL_WHILE, 11, "while(a,{seq}): repeats seq as long as the test a gives a nonzero value"),
    VESK_FORM("until", VAL_UNTIL, 11, "until(a,{seq}): repeats seq, testing a after each round, and stops when a is not zero"),
    VESK_FORM("global", VAL_GLOBAL, 11, "global(x,...): makes each name a global variable; without arguments, the vector of global variables"),
    VESK_CMD("addhelp", 1, addhelp, 11, "vSs", "addhelp(s,text): text becomes the help of the symbol s"),
    VESK_CMD("alias", 1, alias0, 11, "vrr", "alias(new,old): new names the same function as old"),
    VESK_CMD("allocatemem", 0, allocatemem0, 11, "vD0,L,",
             "allocatemem({n=0}): replaces the object stack by one of n bytes (twice the present size for 0); its contents are lost"),
    VESK_CMD("break", 0, break0, 11, "D1,L,", "break({n=1}): leaves the n loops that enclose it"),
    VESK_CMD("kill", 1, kill0, 11, "vS", "kill(s): removes the symbol s: a variable loses its values, a user function or alias disappears"),
    VESK_CMD("next", 0, next0, 11, "D1,L,", "next({n=1}): goes on with the next round of the n-th enclosing loop"),
    VESK_CMD("return", 0, return0, 11, "DG", "return({x}): leaves the user function that runs, with the value x"),
    VESK_CMD("trap", 0, trap0, 11, "D\"\",r,DIDI",
             "trap({e},{rec},{seq}): the value of seq, or, when seq raises the error named e (any error without e), the value of rec"),
    VESK_CMD("type", 1, type0, 11, "G", "type(x): the name of the type of x, as a string"),
    // built-ins of other directories
    VESK_CMD("I", 0, gen_I, 3, "", "I: the imaginary unit"),
    VESK_CMD("Str", 0, Str, 2, "s*", "Str(a,...): the texts of the arguments joined into one string"),
    VESK_CMD("Strchr", 1, Strchr, 2, "G", "Strchr(x): the string whose characters have the codes given by the integer or vector x"),
    VESK_CMD("Strtex", 0, Strtex, 2, "s*", "Strtex(a,...): the TeX texts of the arguments joined into one string"),
    VESK_CMD("getheap", 0, getheap, 11, "", "getheap(): [number of clones on the heap, words they take]"),
    VESK_CMD("divrem", 1, divrem, 1, "GGDn", "divrem(x,y,{v}): the column [quotient, remainder] of the Euclidean division of x by y (in the variable v)"),
    VESK_CMD("floor", 1, gfloor, 2, "G", "floor(x): the largest integer not above x"),
    VESK_CMD("prime", 1, prime, 4, "L", "prime(n): the n-th prime number"),
    VESK_CMD("primes", 1, primes, 4, "L", "primes(n): the vector of the first n prime numbers"),
    VESK_CMD("shift", 1, shift, 1, "GL", "shift(x,n): x times 2^n, truncated toward zero for negative n"),
    VESK_CMD("shiftmul", 1, shiftmul, 1, "GL", "shiftmul(x,n): x times 2^n"),
    VESK_CMD("sign", 1, gsigne, 1, "iG", "sign(x): -1, 0 or 1 as x is negative, zero or positive"),
    VESK_CMD("sqr", 1, sqr, 3, "G", "sqr(x): x times x"),
    VESK_CMD("valuation", 1, ggval, 2, "lGG", "valuation(x,p): the exponent of the highest power of p dividing x"),
    VESK_CMD("sizebyte", 1, sizebyte, 2, "lG", "sizebyte(x): the bytes taken by x and all its components"),
    VESK_TABLE_END,
};

// Linked into older_hash at each start, and also into main_hash in place of current_commands when
// compatible_level is 2 or more. At level 1 lookup_here() searches it second, so a name in both
// tables gets its current record, while o, i and bytesize, which are missing there, are found
// here; entry_find() then warns that the name is obsolete. From level 2 on, a command absent from
// this table, such as return or kill, is an ordinary unknown name. A name listed in both tables
// has two separate records, so a change of prototype or handler has to be made in each.
entree older_commands[] = {
    VESK_FORM("O", VAL_O, 7, "O(a^b): the zero power series or p-adic number of order b in a"),
    VESK_FORM("o", VAL_O, 7, "o(a^b): the same as O(a^b)"),
    VESK_FORM("if", VAL_IF, 11, "if(a,{seq1},{seq2}): the value of seq1 when a is not zero, of seq2 otherwise"),
    VESK_FORM("while", VAL_WHILE, 11, "while(a,{seq}): repeats seq as long as the test a gives a nonzero value"),
    VESK_FORM("until", VAL_UNTIL, 11, "until(a,{seq}): repeats seq, testing a after each round, and stops when a is not zero"),
    VESK_CMD("i", 0, gen_I, 2, "", "i: the imaginary unit"),
    VESK_CMD("getheap", 0, getheap, 2, "", "getheap(): [number of clones on the heap, words they take]"),
    VESK_CMD("divrem", 1, divrem, 1, "GGDn", "divrem(x,y,{v}): the column [quotient, remainder] of the Euclidean division of x by y (in the variable v)"),
    VESK_CMD("floor", 1, gfloor, 2, "G", "floor(x): the largest integer not above x"),
    VESK_CMD("prime", 1, prime, 4, "L", "prime(n): the n-th prime number"),
    VESK_CMD("primes", 1, primes, 4, "L", "primes(n): the vector of the first n prime numbers"),
    VESK_CMD("shift", 1, shift, 1, "GL", "shift(x,n): x times 2^n, truncated toward zero for negative n"),
    VESK_CMD("shiftmul", 1, shiftmul, 1, "GL", "shiftmul(x,n): x times 2^n"),
    VESK_CMD("sign", 1, gsigne, 1, "iG", "sign(x): -1, 0 or 1 as x is negative, zero or positive"),
    VESK_CMD("sqr", 1, sqr, 3, "G", "sqr(x): x times x"),
    VESK_CMD("valuation", 1, ggval, 2, "lGG", "valuation(x,p): the exponent of the highest power of p dividing x"),
    VESK_CMD("bytesize", 1, sizebyte, 2, "lG", "bytesize(x): the bytes taken by x and all its components"),
    VESK_TABLE_END,
};

// Linked into member_hash, apart from the function names, so sign can be both a built-in and a
// member. member_call() finds the record after the dot: with no handler, x.disc ends in the e_ARCH
// error under the member's name, and so does x.disc==1, which is a comparison and not a
// definition. A handler put here receives the value in front of the dot, and a result of it that
// lies on the stack is copied by member_call(), so it may return a part of its argument. A name
// missing from this table is free for a user's own member.
entree member_commands[] = {
    VESK_MEMBER("a1", nullptr),    VESK_MEMBER("a2", nullptr),    VESK_MEMBER("a3", nullptr),
    VESK_MEMBER("a4", nullptr),    VESK_MEMBER("a6", nullptr),    VESK_MEMBER("area", nullptr),
    VESK_MEMBER("b2", nullptr),    VESK_MEMBER("b4", nullptr),    VESK_MEMBER("b6", nullptr),
    VESK_MEMBER("b8", nullptr),    VESK_MEMBER("bid", nullptr),   VESK_MEMBER("bnf", nullptr),
    VESK_MEMBER("c4", nullptr),    VESK_MEMBER("c6", nullptr),    VESK_MEMBER("clgp", nullptr),
    VESK_MEMBER("codiff", nullptr), VESK_MEMBER("cyc", nullptr),  VESK_MEMBER("diff", nullptr),
    VESK_MEMBER("disc", nullptr),  VESK_MEMBER("e", nullptr),     VESK_MEMBER("eta", nullptr),
    VESK_MEMBER("f", nullptr),     VESK_MEMBER("fu", nullptr),    VESK_MEMBER("futu", nullptr),
    VESK_MEMBER("gen", nullptr),   VESK_MEMBER("group", nullptr), VESK_MEMBER("index", nullptr),
    VESK_MEMBER("j", nullptr),     VESK_MEMBER("mod", nullptr),   VESK_MEMBER("nf", nullptr),
    VESK_MEMBER("no", nullptr),    VESK_MEMBER("omega", nullptr), VESK_MEMBER("orders", nullptr),
    VESK_MEMBER("p", nullptr),     VESK_MEMBER("pol", nullptr),   VESK_MEMBER("r1", nullptr),
    VESK_MEMBER("r2", nullptr),    VESK_MEMBER("reg", nullptr),   VESK_MEMBER("roots", nullptr),
    VESK_MEMBER("sign", nullptr),  VESK_MEMBER("t2", nullptr),    VESK_MEMBER("tate", nullptr),
    VESK_MEMBER("tu", nullptr),    VESK_MEMBER("tufu", nullptr),  VESK_MEMBER("w", nullptr),
    VESK_MEMBER("zk", nullptr),    VESK_MEMBER("zkst", nullptr),
    VESK_TABLE_END,
};

}  // namespace vesk
