#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A marked file of 200 MB from the stateful stand-in FTP board on 127.0.0.1: twkdial --now, which
# fetches the board's (small) packet, reads the library's 00index and then the file into
# downloads/, against curl fetching the same file by its path, in the same run, alternating; the
# median of RUNS each, and twkdial's peak memory. twkdial's whole run includes what curl does not
# do: the packet, the 00index, the check of the size against the listing and the sync before the
# file is named; the time of the file itself, as twkdial's line gives it, is the median of its
# runs too.
#
#   bash bench/file_fetch_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
runs="${2:-5}"
size=$((200 * 1024 * 1024))
work="$(mktemp -d "${TMPDIR:-/tmp}/twk-fetch-bench-XXXXXX")"
server=""
trap '[ -n "$server" ] && kill "$server"; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
mkdir -p "$work/board" "$work/data"
cat >"$work/board/board.json" <<JSON
{"qwk_id": "TARNHALL", "name": "Tarnhall", "caller": "Lamplighter",
 "conferences": [[0, "E-mail"], [1, "General"]], "scan": [1], "messages": 5, "new_per_call": 1,
 "areas": [{"library": "MAIN", "directory": "Utilities", "folder": "UTILS",
            "files": [["big.bin", $size]]}]}
JSON
/usr/bin/python3 "$top/tests/dial/board_server.py" ftp --root "$work/board" --stateful \
  --list TARNHALL.qwk >"$work/port" &
server=$!
for _ in $(seq 600); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(head -1 "$work/port")
cd "$work/data"
printf 'DORIAN\r\nVALECOURT\r\nSECRET\r\n03:00:00\r\n0\r\n' >twk.dt1
printf 'Tarnhall\r\n127.0.0.1:%s\r\n 1 \r\n2400\r\n' "$port" >twk.dt2
mark() {
  printf 'File: big.bin\r\nArea: (1) MAIN (1) Utilities\r\nLibrary: MAIN\r\nDirectory: Utilities\r\nSize: %s\r\nMissed: 0\r\nRequested: no\r\n' "$size" >TARNHALL.GET
  rm -rf downloads TARNHALL.QWK
}
echo "file: $size bytes"
ms() { local start end; start=$(date +%s%N); "$@" >/dev/null; end=$(date +%s%N); echo $(((end - start) / 1000000)); }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
: >"$work/twkdial.ms"
: >"$work/file.ms"
: >"$work/curl.ms"
for _ in $(seq "$runs"); do
  mark
  start=$(date +%s%N)
  "$build/twkdial" --now >"$work/line"
  end=$(date +%s%N)
  echo $(((end - start) / 1000000)) >>"$work/twkdial.ms"
  [ -f downloads/big.bin ] || { echo "twkdial did not fetch the file: $(cat "$work/line")"; exit 1; }
  sed -n 's/.*1 file fetched, [0-9,]* bytes in \([0-9.]*\) s.*/\1/p' "$work/line" |
    awk '{ printf "%d\n", $1 * 1000 }' >>"$work/file.ms"
  rm -f CURL.BIN
  ms curl -s -u 'DORIAN VALECOURT:SECRET' -o CURL.BIN "ftp://127.0.0.1:$port/MAIN/UTILS/big.bin" >>"$work/curl.ms"
done
cmp -s downloads/big.bin CURL.BIN || { echo "the two copies differ"; exit 1; }
t=$(median <"$work/twkdial.ms")
f=$(median <"$work/file.ms")
c=$(median <"$work/curl.ms")
echo "twkdial --now: $t ms (the file itself: $f ms), curl: $c ms (medians of $runs)"
awk -v t="$t" -v f="$f" -v c="$c" 'BEGIN { printf "ratio %.2f (the file itself: %.2f)\n", t / c, f / c }'
mark
peak=$(/usr/bin/time -f %M "$build/twkdial" --now 2>&1 >/dev/null | tail -1)
echo "twkdial peak memory: $peak KiB"
