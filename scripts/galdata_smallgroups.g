# Invariants of the groups of order up to 127 in the small-group catalogue,
# for the tables of the group identification (scripts/galdata_smallgroups.py
# reads the lines printed here).  Per group: order, index, s (sum of element
# orders), c (the same over the centre), t (sum of the orders of all
# subgroups), the sorted distinct indices of the subgroups of order 32 and
# 48, the indices of the quotients by the central involutions and of the
# subgroups of order 8, and generators of a small permutation representation.
SizeScreen([60000, 100]);
Ids := function(G, m)
  local cl;
  cl := Filtered(ConjugacyClassesSubgroups(G), c -> Size(Representative(c)) = m);
  return Set(List(cl, c -> IdGroup(Representative(c))[2]));
end;
for n in [1..127] do
  for i in [1..NrSmallGroups(n)] do
    G := SmallGroup(n, i);
    El := AsList(G);
    s := Sum(El, Order);
    c := Sum(AsList(Centre(G)), Order);
    t := 0; q := []; h32 := []; h48 := []; s8 := [];
    if n in [16, 32, 48, 54, 64, 72, 80, 81, 96, 100, 108, 112, 120] then
      cl := ConjugacyClassesSubgroups(G);
      t := Sum(cl, x -> Size(x) * Size(Representative(x)));
      h32 := Ids(G, 32); h48 := Ids(G, 48); s8 := Ids(G, 8);
      q := Set(List(Filtered(AsList(Centre(G)), g -> Order(g) = 2), g -> IdGroup(G / Subgroup(G, [g]))[2]));
    fi;
    P := Image(SmallerDegreePermutationRepresentation(Image(IsomorphismPermGroup(G))));
    gens := List(GeneratorsOfGroup(P), g -> ListPerm(g, LargestMovedPoint(P)));
    if gens = [] then gens := [[1]]; fi;
    Print("G ", n, " ", i, " ", s, " ", c, " ", t, " ", h32, " ", h48, " ", q, " ", s8, " ", gens, "\n");
  od;
od;
QUIT;
