#!/usr/bin/env bash
# Everything the configured build found (packages by find_package and
# pkg_check_modules, libraries, headers, tools) must come from a Debian
# package that a fresh machine gets from scripts/deps: one on its list, a
# dependency of one, or part of the base (git, g++, cmake, apt).
set -euo pipefail
src=$1
build=$2
cache="$build/CMakeCache.txt"

mapfile -t listed < <("$src/scripts/deps" --list)
base=(git g++ cmake apt)

# What installing the list on the base system brings in.
allowed=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts \
  --no-breaks --no-replaces --no-enhances "${listed[@]}" "${base[@]}" 2>/dev/null |
  sed -n 's/^\([a-z0-9][a-z0-9.+-]*\)\(:[a-z0-9]*\)\{0,1\}$/\1/p; s/^ *\(Pre\)\{0,1\}Depends: \([a-z0-9][a-z0-9.+-]*\).*/\2/p' |
  sort -u)

fail=0
checked=0
# Paths the cache recorded: config dirs (*_DIR), found libraries, headers
# and programs. Skip our own tree and anything not found.
while IFS= read -r path; do
  [[ -e "$path" ]] || continue
  case "$path" in "$src"*|"$build"*) continue ;; esac
  if [[ -d "$path" ]]; then
    # A package's config folder: judge it by its config file.
    cfg=$(ls "$path"/*[Cc]onfig.cmake 2>/dev/null | head -1 || true)
    [[ -n "$cfg" ]] || continue
    path=$cfg
  fi
  real=$(readlink -f "$path")
  owner=$(dpkg -S "$real" 2>/dev/null | head -1 | cut -d: -f1 | cut -d, -f1 || true)
  [[ -z "$owner" ]] && owner=$(dpkg -S "$path" 2>/dev/null | head -1 | cut -d: -f1 | cut -d, -f1 || true)
  if [[ -z "$owner" ]]; then
    # ccache is optional and used only when present.
    [[ "$(basename "$real")" == ccache ]] && continue
    echo "not from any Debian package: $path"
    fail=1
    continue
  fi
  checked=$((checked + 1))
  [[ -n "${VERBOSE:-}" ]] && echo "$path <- $owner"
  if ! grep -qx "$owner" <<<"$allowed"; then
    [[ "$owner" == ccache ]] && continue
    echo "$path comes from $owner, which scripts/deps does not install"
    fail=1
  fi
done < <(sed -n 's/^[A-Za-z0-9_.+-]*:\(FILEPATH\|PATH\)=\(\/.*\)$/\2/p' "$cache" | sort -u)

# pkg-config modules the build asked for.
while IFS= read -r mod; do
  pc=$(pkg-config --variable=pcfiledir "$mod" 2>/dev/null)/"$mod".pc
  owner=$(dpkg -S "$pc" 2>/dev/null | head -1 | cut -d: -f1 || true)
  checked=$((checked + 1))
  if [[ -z "$owner" ]] || ! grep -qx "$owner" <<<"$allowed"; then
    echo "pkg-config module $mod comes from '${owner:-nowhere}', which scripts/deps does not install"
    fail=1
  fi
done < <(grep -rhoE 'pkg_check_modules\([^)]*\)' "$src/CMakeLists.txt" "$src/cmake" "$src/engine" "$src/src" "$src/tools" "$src/tests" "$src/bench" 2>/dev/null |
  sed -E 's/pkg_check_modules\(([^)]*)\)/\1/' | tr ' ' '\n' | grep -vE '^(REQUIRED|QUIET|IMPORTED_TARGET|GLOBAL|NO_CMAKE_PATH|NO_CMAKE_ENVIRONMENT_PATH|$)' |
  grep -vE '^[A-Z_]+$' | sed -E 's/[<>=].*//' | sort -u)

# Tools the scripts call.
for tool in ninja pkg-config cmake ctest addr2line; do
  p=$(command -v "$tool" || true)
  [[ -n "$p" ]] || { echo "tool $tool not found"; fail=1; continue; }
  owner=$(dpkg -S "$(readlink -f "$p")" 2>/dev/null | head -1 | cut -d: -f1 || true)
  checked=$((checked + 1))
  if [[ -z "$owner" ]] || ! grep -qx "$owner" <<<"$allowed"; then
    echo "tool $tool comes from '${owner:-nowhere}', which scripts/deps does not install"
    fail=1
  fi
done

echo "checked $checked paths and tools"
[[ $checked -gt 0 ]] || { echo "nothing was checked: the cache has no paths"; exit 1; }
exit $fail
