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
