#!/usr/bin/env bash
# Checks the arrows between the program's folders (docs/architecture.md):
#
#  - a room includes only its own room and the rooms listed before it below;
#    book/ and platform/ include nothing of the folders above them;
#  - book/ uses no part of Qt but QtCore;
#  - no two units (a header with its source) include each other, directly or
#    through others.
#
#   scripts/check-includes.sh      prints every wrong include and ends with 1
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# From the bottom up. A folder's files belong to the longest prefix listed.
rooms=(
  book/records book/file book/figures book/editing book/import
  platform
  forms/history forms/messages forms/help forms/print forms/cards forms/statement forms/household
  forms/import forms/main
  forms
  tools
  app
)

rank_of() {
  local path=$1 best=-1 best_len=0 i
  for i in "${!rooms[@]}"; do
    local room=${rooms[$i]}
    if [[ $path == "$room"/* ]] && [ ${#room} -gt $best_len ]; then
      best=$i
      best_len=${#room}
    fi
  done
  echo "$best"
}

# Platform sits beside book/, not above it: neither may include the other.
beside() { [[ $1 == book/* && $2 == platform* ]] || [[ $1 == platform* && $2 == book/* ]]; }

status=0
pairs=$(mktemp)
trap 'rm -f "$pairs"' EXIT

mapfile -t sources < <(git ls-files -- 'book/*.h' 'book/*.cpp' 'platform/*.h' 'platform/*.cpp' \
  'forms/*.h' 'forms/*.cpp' 'tools/*.h' 'tools/*.cpp' 'app/*.h' 'app/*.cpp')
for file in "${sources[@]}"; do
  [ -f "$file" ] || continue
  own=$(rank_of "$file")
  if [ "$own" -lt 0 ]; then
    echo "$file: in no room (scripts/check-includes.sh lists them)" >&2
    status=1
    continue
  fi
  unit=${file%.*}
  while IFS= read -r included; do
    [ -n "$included" ] || continue
    if [[ $file == book/* && $included =~ ^Q(Gui|Widgets|Print|Chart|Help) ]]; then
      echo "$file: includes <$included>, but book/ uses only QtCore" >&2
      status=1
      continue
    fi
    [[ $included == */* ]] || continue
    [ -f "$included" ] || continue
    other=$(rank_of "$included")
    [ "$other" -ge 0 ] || continue
    if [ "$other" -gt "$own" ] || beside "$file" "$included"; then
      echo "$file: includes $included, a room above or beside its own" >&2
      status=1
    fi
    [ "${included%.*}" = "$unit" ] || echo "$unit ${included%.*}" >>"$pairs"
  done < <(sed -n -E 's/^#include [<"]([^">]+)[">].*/\1/p' "$file")
done

# tsort names the units of every circle of includes.
if ! tsort "$pairs" >/dev/null 2>"$pairs.err"; then
  echo "These units include each other in a circle:" >&2
  grep -v 'input contains a loop' "$pairs.err" | sed 's/^tsort: /  /' >&2
  status=1
fi
rm -f "$pairs.err"
exit $status
