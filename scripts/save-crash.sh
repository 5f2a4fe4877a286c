#!/usr/bin/env bash
# Kills saves of a large book with kill -9 at random moments and checks what
# each one leaves, through the built program's own save (tests/tools/
# savecrash.cpp) and varnet-genbook's books:
#
#  - in place (a folder where the user may make no file, a file they may
#    write): the old book, the new one, or the new one offered by the next
#    start from its recovery file; never a lost book;
#  - replacing with a backup (a folder the user may write): the old book or
#    the new one, and once the book is opened again no file of the killed
#    save beside it;
#  - readers: varnet-report reading the book over and over while saves in
#    place run; every read must give one whole book.
#
#   scripts/save-crash.sh BUILD [TRANSACTIONS] [KILLS]
#
# BUILD is the build folder; TRANSACTIONS the size of the books (1,000,000 by
# default, a 67 MB file); KILLS the kills of each kind (50 by default).
# Permissions do not stop root: run as root, the saves run as the user nobody
# (setpriv). Ends with 1 when any outcome is wrong.
set -euo pipefail

build=$(cd "${1:?name the build folder}" && pwd)
transactions=${2:-1000000}
kills=${3:-50}
helper=$build/tests/tools/varnet-savecrash
genbook=$build/tools/varnet-genbook
report=$build/tools/varnet-report
for program in "$helper" "$genbook" "$report"; do
  [ -x "$program" ] || { echo "save-crash: $program is not built" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/varnet-save-crash.XXXXXX")
trap 'chmod -R u+w "$work" 2>/dev/null || true; rm -rf "$work"' EXIT
chmod 755 "$work"
# A plain command line, not a function: a save started in the background is
# then the process that $! names and kill -9 kills.
as_user=()
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || { echo "save-crash: as root it needs setpriv(1)" >&2; exit 2; }
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  export HOME=/tmp
  chown nobody "$work"
fi
as_user() { "${as_user[@]}" "$@"; }

old=$work/OLD.VNT
new=$work/NEW.VNT
as_user "$genbook" "$old" --cards 10 --years 5 --transactions "$transactions" --seed 1 --first-year 2001 >/dev/null
as_user "$genbook" "$new" --cards 10 --years 5 --transactions "$transactions" --seed 2 --first-year 2001 >/dev/null
echo "books of $transactions transactions, $(stat -c %s "$old") bytes"

failures=0

# The folder of one kind of save, with its book and its recovery folder.
prepare() { # KIND
  folder=$work/$1
  book=$folder/HOUSE.VNT
  data=$work/$1.data
  as_user mkdir -p "$folder" "$data"
}
reset() { # KIND
  as_user find "$data" -mindepth 1 -delete
  if [ "$1" = inplace ]; then
    as_user cp "$old" "$book" # the folder takes no new file; the file is written over
  else
    as_user find "$folder" -mindepth 1 -delete
    as_user cp "$old" "$book"
    as_user cp "$old" "$book.bak"
  fi
}

# Sleeps MS milliseconds.
sleep_ms() { sleep "$(printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)))"; }

kill_saves() { # KIND
  local kind=$1 out=$work/out duration i pid delay verdict
  prepare "$kind"
  reset "$kind"
  [ "$kind" = inplace ] && chmod 555 "$folder"
  # One whole save first: how long one takes, and that it goes the way meant.
  as_user "$helper" save "$book" "$new" "$data" >"$out"
  duration=$(sed -n 's/^saved //p' "$out")
  echo "$kind: one save takes $duration ms"
  declare -A outcomes=()
  for ((i = 1; i <= kills; i++)); do
    reset "$kind"
    : >"$out"
    "${as_user[@]}" "$helper" save "$book" "$new" "$data" >"$out" &
    pid=$!
    until grep -q saving "$out" 2>/dev/null || ! kill -0 "$pid" 2>/dev/null; do sleep 0.002; done
    delay=$((RANDOM % (duration * 12 / 10 + 1)))
    sleep_ms "$delay"
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    if verdict=$(as_user "$helper" check "$book" "$old" "$new" "$data"); then :; else
      failures=$((failures + 1))
      echo "  kill $i after $delay ms: $verdict" | tr '\n' ' '
      echo
    fi
    verdict=${verdict%%$'\n'*}
    outcomes[$verdict]=$((${outcomes[$verdict]:-0} + 1))
  done
  [ "$kind" = inplace ] && chmod 755 "$folder"
  printf '%s: %d kills:' "$kind" "$kills"
  for verdict in "${!outcomes[@]}"; do printf ' %s %d,' "$verdict" "${outcomes[$verdict]}"; done
  echo
}

readers() {
  local reads=0 wrong=0 pid
  prepare inplace
  reset inplace
  chmod 555 "$folder"
  "${as_user[@]}" "$helper" loop "$book" "$new" "$old" "$data" 40 &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    reads=$((reads + 1))
    if ! as_user "$report" "$book" cards >/dev/null 2>"$work/report.err"; then
      wrong=$((wrong + 1))
      [ "$wrong" = 1 ] && echo "  the first failed read: $(head -1 "$work/report.err")"
    fi
  done
  wait "$pid" || { echo "  the saves in place failed"; failures=$((failures + 1)); }
  chmod 755 "$folder"
  echo "readers: $reads reads of varnet-report during 40 saves in place, $wrong failed"
  failures=$((failures + wrong))
}

kill_saves inplace
kill_saves replace
readers
if [ "$failures" -gt 0 ]; then
  echo "save-crash: $failures wrong outcomes" >&2
  exit 1
fi
echo "save-crash: every outcome was the old book, the new one or its offered copy"
