# Computes the facts behind the Galois tables: for every pair (N1, N2) of
# the descent trees, the target group H = T_N2^sigma, the coset list and the
# starting permutations; for every transitive group of degrees 8 to 11 its
# name, order, evenness and cycle types.  Run by scripts/galdata.py, which
# reads the lines printed here and writes data/galdata and the C++ tables.
#
# Permutations are printed as image lists; GAP multiplies left to right.

Cands := function(G, n, N2, ord)
  local found, todo, X, M, seen, known;
  found := []; todo := [G]; seen := [];
  while todo <> [] do
    X := Remove(todo);
    for M in MaximalSubgroupClassReps(X) do
      if Size(M) mod ord = 0 and IsTransitive(M, [1..n]) then
        if Size(M) = ord then
          if TransitiveIdentification(M) = N2 and
             ForAll(found, K -> not IsConjugate(G, K, M)) then
            Add(found, M);
          fi;
        elif ForAll(seen, K -> Size(K) <> Size(M) or not IsConjugate(G, K, M)) then
          Add(seen, M); Add(todo, M);
        fi;
      fi;
    od;
  od;
  return found;
end;

PrintPerm := function(tag, p, n)
  Print(tag, " ", JoinStringsWithSeparator(List(ListPerm(p, n), String), " "), "\n");
end;

DoEdge := function(n, N1, N2, sigma)
  local G, T, H, S, classes, K1, c, j, s, N, starts, tr, g, ok, Hc;
  G := TransitiveGroup(n, N1); T := TransitiveGroup(n, N2);
  S := SymmetricGroup(n);
  H := T^sigma;
  if IsNaturalSymmetricGroup(G) or IsNaturalAlternatingGroup(G) then
    classes := [H];
    if IsNaturalAlternatingGroup(G) and IsSubgroup(AlternatingGroup(n), Normalizer(S, H)) then
      Add(classes, H^(1,2));
    fi;
  else
    classes := Cands(G, n, N2, Size(T));
  fi;
  if classes = [] then Print("ERROR ", n, " ", N1, " ", N2, " no subgroup\n"); return; fi;
  K1 := classes[1];
  c := RepresentativeAction(S, H, K1);
  Print("EDGE ", n, " ", N1, " ", N2, " ", Length(classes), "\n");
  PrintPerm("SIGMA", sigma, n);
  for g in GeneratorsOfGroup(H) do PrintPerm("HGEN", g, n); od;
  # starting permutations: one per G-class of conjugates of T in G, from the
  # normaliser of G in S_n
  starts := [()];
  if Length(classes) > 1 then
    N := Normalizer(S, G);
    for j in [2..Length(classes)] do
      ok := false;
      for s in RightTransversal(N, G) do
        if IsConjugate(G, K1^s, classes[j]) then
          if ForAll(starts, t -> not IsConjugate(G, K1^t, classes[j])) then Add(starts, s); fi;
          ok := true; break;
        fi;
      od;
      if not ok then Print("UNFUSED ", n, " ", N1, " ", N2, " ", j, "\n"); fi;
    od;
  fi;
  for s in starts do PrintPerm("START", s, n); od;
  tr := RightTransversal(G, K1);
  Print("NCOS ", Length(tr), "\n");
  for g in tr do PrintPerm("C", c*g, n); od;
end;

DoGroups := function(n)
  local k, G, cl, types;
  for k in [1..NrTransitiveGroups(n)] do
    G := TransitiveGroup(n, k);
    types := Set(List(ConjugacyClasses(G), x -> Reversed(SortedList(CycleLengths(Representative(x), [1..n])))));
    Print("GROUP ", n, " ", k, " ", Size(G), " ", SignPermGroup(G), " ", Name(G), "\n");
    for cl in types do Print("TYPE ", JoinStringsWithSeparator(List(cl, String), " "), "\n"); od;
  od;
end;

# The pairs whose invariant F is built into the program: the subgroup H is
# the stabiliser of F in a conjugate G' of T_N1 that meets the stabiliser of
# F in a conjugate of T_N2; sigma takes T_N2 to H, c takes H into T_N1.
BuiltinRing := function(n)
  local R;
  R := PolynomialRing(Rationals, n);
  return IndeterminatesOfPolynomialRing(R);
end;
Dis := function(y) local r, i, j; r := y[1]^0; for i in [1..Length(y)] do for j in [i+1..Length(y)] do r := r * (y[i] - y[j]); od; od; return r; end;
Qf := function(y) return y[1]*(y[2]+y[5]-y[3]-y[4]) + y[2]*(y[3]-y[4]-y[5]) + y[3]*(y[4]-y[5]) + y[4]*y[5]; end;
Uf := function(y) return y[1]*(y[1]-y[2]-y[5])*(y[2]-y[5]) + y[3]*(y[3]-y[2]-y[4])*(y[4]-y[2]) + y[4]*y[5]*(y[4]-y[5]); end;
Vf := function(y) return y[1]*(y[1]-y[3]-y[4])*(y[3]-y[4]) + y[5]*(y[5]-y[2]-y[3])*(y[2]-y[3]) + y[2]*y[4]*(y[2]-y[4]); end;

# The stabiliser in S_n of the function F of n values, by orbit and
# Schreier generators, the orbit points told apart by the values of F at
# three random points modulo a large prime.
StabFormula := function(n, F)
  local p, pts, key, orbit, reps, todo, h, g, hg, k, r, gens, S, size;
  p := 2147483647;
  pts := List([1..3], i -> List([1..n], j -> Random([1..p-1]) * One(GF(p))));
  key := h -> List(pts, x -> F(List([1..n], i -> x[i^h])));
  S := SymmetricGroup(n);
  orbit := NewDictionary([], true);
  AddDictionary(orbit, key(()), ());
  todo := [()]; gens := [];
  while todo <> [] do
    h := Remove(todo);
    for g in GeneratorsOfGroup(S) do
      hg := h * g; k := key(hg);
      r := LookupDictionary(orbit, k);
      if r = fail then
        AddDictionary(orbit, k, hg); Add(todo, hg);
      elif hg * r^-1 <> () then
        AddSet(gens, hg * r^-1);
      fi;
    od;
  od;
  size := 0;
  for g in [1..Length(gens)] do size := size + 1; od;
  return Group(gens, ());
end;

DoBuiltinEdge := function(n, N1, N2, F, sigma)
  local G, T, S, SF, classes, Ls, L, K, x0, NK, NG, m, x, found, sig, c, tr, g, N, starts, s, j, ok, K1, rest;
  G := TransitiveGroup(n, N1); T := TransitiveGroup(n, N2); S := SymmetricGroup(n);
  SF := StabFormula(n, F);
  if IsNaturalSymmetricGroup(G) then
    classes := [T];
  elif IsNaturalAlternatingGroup(G) then
    classes := [T];
    if IsSubgroup(AlternatingGroup(n), Normalizer(S, T)) then Add(classes, T^(1,2)); fi;
  else
    classes := Cands(G, n, N2, Size(T));
  fi;
  if Size(SF) = Size(T) then
    Ls := [SF];
  else
    Ls := Cands(SF, n, N2, Size(T));
  fi;
  found := fail;
  NG := Normalizer(S, G);
  for L in Ls do
    if not IsTransitive(L, [1..n]) or TransitiveIdentification(L) <> N2 then continue; fi;
    for K in classes do
      x0 := RepresentativeAction(S, K, L);
      NK := Normalizer(S, K);
      for m in RightTransversal(NK, Intersection(NK, NG)) do
        x := m * x0;
        if Size(Intersection(G^x, SF)) = Size(L) then found := [L, K, x]; break; fi;
      od;
      if found <> fail then break; fi;
    od;
    if found <> fail then break; fi;
  od;
  if found = fail then Print("NOBUILTIN ", n, " ", N1, " ", N2, "\n"); return; fi;
  L := found[1]; K1 := found[2]; x := found[3];
  if T^sigma = L then sig := sigma; else sig := RepresentativeAction(S, T, L); fi;
  c := x^-1;
  Print("EDGE ", n, " ", N1, " ", N2, " ", Length(classes), "\n");
  PrintPerm("SIGMA", sig, n);
  for g in GeneratorsOfGroup(L) do PrintPerm("HGEN", g, n); od;
  starts := [()];
  rest := Filtered(classes, C -> not IsConjugate(G, C, K1));
  if rest <> [] then
    N := Normalizer(S, G);
    for j in [1..Length(rest)] do
      ok := false;
      for s in RightTransversal(N, G) do
        if IsConjugate(G, K1^s, rest[j]) then
          if ForAll(starts, t -> not IsConjugate(G, K1^t, rest[j])) then Add(starts, s); fi;
          ok := true; break;
        fi;
      od;
      if not ok then Print("UNFUSED ", n, " ", N1, " ", N2, " ", j, "\n"); fi;
    od;
  fi;
  for s in starts do PrintPerm("START", s, n); od;
  tr := RightTransversal(G, K1);
  Print("NCOS ", Length(tr), "\n");
  for g in tr do PrintPerm("C", c*g, n); od;
end;
