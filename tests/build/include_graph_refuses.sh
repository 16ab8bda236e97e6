#!/usr/bin/env bash
# include_graph.sh on small trees: each include below must be refused, the
# plain spellings beside it accepted.
# Usage: include_graph_refuses.sh INCLUDE_GRAPH_SH
set -euo pipefail
check=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# tree: a minimal source tree with one file holding the line given.
tree() {
  rm -rf "$tmp/t"
  mkdir -p "$tmp/t/src/core" "$tmp/t/src/ui" "$tmp/t/engine/core" "$tmp/t/engine/ui"
  printf '#pragma once\n' >"$tmp/t/src/core/a.h"
  printf '#pragma once\n' >"$tmp/t/engine/core/b.h"
  printf '#include "src/ui/c.h"\n#include "engine/core/b.h"\n' >"$tmp/t/src/ui/c.cpp"
  printf '#pragma once\n' >"$tmp/t/src/ui/c.h"
  printf '#include "engine/core/b.h"\n' >"$tmp/t/engine/ui/d.cpp"
  printf 'core:\nui:core\n' >"$tmp/graph"
  if [[ -n "${2:-}" ]]; then printf '%s\n' "$2" >>"$tmp/t/$1"; fi
}

fail=0
expect() {  # expect ok|refused FILE LINE
  tree "$2" "$3"
  local out rc=0
  out=$("$check" "$tmp/t" "$tmp/graph" 2>&1) || rc=$?
  if [[ $1 == ok && $rc -ne 0 ]] || [[ $1 == refused && $rc -eq 0 ]]; then
    echo "expected $1: $2: $3"
    echo "$out" | sed 's/^/  /'
    fail=1
  fi
}

expect ok src/ui/c.cpp '#include "src/core/a.h"'
expect ok src/ui/c.cpp '#include <vector>'
expect ok src/ui/c.cpp '#include "c.h"'
expect refused src/core/a.h '#include "src/ui/c.h"'
expect refused src/core/a.h '#include "../ui/c.h"'
expect refused src/ui/c.cpp '#include "../core/a.h"'
expect refused src/ui/c.cpp '#include "../../engine/core/b.h"'
expect refused src/core/a.h '#include <src/ui/c.h>'
expect refused src/ui/c.cpp '#include <src/core/a.h>'
expect refused src/ui/c.cpp '  #  include <engine/core/b.h>'
expect refused engine/ui/d.cpp '#include "../core/b.h"'
expect refused engine/ui/d.cpp '#include <engine/core/b.h>'
expect refused engine/core/b.h '#include <src/core/a.h>'
exit $fail
