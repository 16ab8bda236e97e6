#!/usr/bin/env bash
# Every #include between folders must follow the dependency graph:
#  - src/: the graph src/CMakeLists.txt declares (written to the build
#    folder as "folder:dep;dep" lines); a folder may include itself and,
#    transitively, what it names.
#  - engine/: never anything from src/, and no cycle between its folders.
#  - both: our own headers are named "src/..." or "engine/...", so the checks
#    see them: no "../", no angle brackets.
# Usage: include_graph.sh SOURCE_DIR GRAPH_FILE
set -euo pipefail
src=$1
graph=$2

declare -A direct
while IFS= read -r line; do
  [[ -n "$line" ]] || continue
  direct["${line%%:*}"]="${line#*:}"
done <"$graph"

# Transitive closure of one folder, as " a b c ".
declare -A closure
close() {
  local name=$1
  [[ -n "${closure[$name]+x}" ]] && return
  closure[$name]=" "
  local acc=" " d
  IFS=';' read -ra deps <<<"${direct[$name]:-}"
  for d in "${deps[@]}"; do
    [[ -n "$d" ]] || continue
    close "$d"
    acc+="$d ${closure[$d]# }"
  done
  closure[$name]="$acc"
}

# The folder a path under src/ belongs to: liveops/<activity>, else the first.
folder_of() {
  local rest=${1#src/}
  if [[ $rest == liveops/*/* ]]; then
    rest=${rest#liveops/}
    echo "liveops/${rest%%/*}"
  else
    echo "${rest%%/*}"
  fi
}

fail=0
checked=0
cd "$src"

# Spellings the checks below would not see.
own=$(find src engine \( -name '*.h' -o -name '*.cpp' \) | sort)
while IFS= read -r hit; do
  [[ -n "$hit" ]] || continue
  echo "$hit: climbs folders; name the header from the top (\"src/...\", \"engine/...\")"
  fail=1
done < <(grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][^">]*\.\./' $own /dev/null || true)
while IFS= read -r hit; do
  [[ -n "$hit" ]] || continue
  echo "$hit: our own headers go in quotes"
  fail=1
done < <(grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(src|engine)/' $own /dev/null || true)
while IFS= read -r file; do
  from=$(folder_of "$file")
  if [[ -z "${direct[$from]+x}" ]]; then
    echo "$file: folder '$from' is not in the graph of src/CMakeLists.txt"
    fail=1
    continue
  fi
  close "$from"
  while IFS= read -r inc; do
    checked=$((checked + 1))
    to=$(folder_of "$inc")
    [[ "$to" == "$from" ]] && continue
    if [[ "${closure[$from]}" != *" $to "* ]]; then
      echo "$file: includes $inc, but $from may not use $to"
      fail=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\(src\/[^"]*\)".*/\1/p' "$file")
done < <(find src -name '*.h' -o -name '*.cpp' | sort)

# Engine: no src/, and the folder graph is acyclic (tsort reports a loop).
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
while IFS= read -r file; do
  from=${file#engine/}
  from=${from%%/*}
  echo "$from $from" >>"$edges"
  while IFS= read -r inc; do
    checked=$((checked + 1))
    if [[ $inc == src/* ]]; then
      echo "$file: the engine includes game code ($inc)"
      fail=1
      continue
    fi
    to=${inc#engine/}
    to=${to%%/*}
    [[ "$to" != "$from" ]] && echo "$from $to" >>"$edges"
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\(\(src\|engine\)\/[^"]*\)".*/\1/p' "$file")
done < <(find engine -name '*.h' -o -name '*.cpp' | sort)
if ! sort -u "$edges" | tsort >/dev/null 2>"$edges.err"; then
  # tsort names one loop per line group; the first is enough to act on.
  echo "engine folders include each other in a loop:"
  sed -n '2,/input contains a loop/p' "$edges.err" | grep -v 'input contains a loop' | sed 's/^tsort: /  /'
  fail=1
fi
rm -f "$edges.err"

if [[ $fail -ne 0 ]]; then exit 1; fi
echo "include graph: $checked includes follow the graph"
