#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A 200 MB packet from the stand-in FTP board on 127.0.0.1: twkdial --now against curl fetching
# the same file into the same directory, in the same run, alternating; the median of RUNS each,
# and twkdial's peak memory, on both ways of putting a packet in place. twkdial's time includes
# what curl does not do: the check of the whole packet as the Viewer reads it and the sync to the
# disk before it is named.
#
#   bash bench/dial_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
runs="${2:-5}"
work="$(mktemp -d "${TMPDIR:-/tmp}/twk-dial-bench-XXXXXX")"
server=""
trap '[ -n "$server" ] && kill "$server"; rm -rf "$work"' EXIT
mkdir -p "$work/board/pending" "$work/data"
# A valid packet of 200 MB: CONTROL.DAT and a MESSAGES.DAT of ordinary messages, stored.
python3 - "$work/board/pending/BIG.QWK" <<'PY'
import sys, zipfile
block = lambda text: text.encode("cp437").ljust(128)[:128]
header = (b" " + b"1".ljust(7) + b"12-20-26" + b"21:04" + b"ALL".ljust(25) + b"ADA QUILL".ljust(25)
          + b"Benchmark".ljust(25) + b" " * 12 + b"0".ljust(8) + b"4".ljust(6) + b"\xe1\x00\x00   ")
text = block("Benchmark text " * 8) * 3
control = "\r\n".join(["Bench Board", "", "", "Sysop", "0,BENCH", "12-20-2026,21:15:00",
                       "DORIAN VALECOURT", "", "0", "0", "0", "0", "General", "", "", ""])
count = 200 * 1024 * 1024 // 512
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_STORED) as z:
    z.writestr("CONTROL.DAT", control)
    with z.open("MESSAGES.DAT", "w", force_zip64=True) as out:
        out.write(block("Produced by the benchmark"))
        chunk = (header + text) * 2048
        for _ in range(count // 2048):
            out.write(chunk)
PY
size=$(stat -c %s "$work/board/pending/BIG.QWK")
/usr/bin/python3 "$top/tests/dial/board_server.py" ftp --root "$work/board" --keep \
  --list BENCH.qwk >"$work/port" &
server=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(head -1 "$work/port")
cd "$work/data"
printf 'DORIAN\r\nVALECOURT\r\nSECRET\r\n03:00:00\r\n0\r\n' >twk.dt1
printf 'Bench Board\r\n127.0.0.1:%s\r\n 1 \r\n2400\r\n' "$port" >twk.dt2
echo "packet: $size bytes"
ms() { local start end; start=$(date +%s%N); "$@" >/dev/null; end=$(date +%s%N); echo $(((end - start) / 1000000)); }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Both ways a received file is put in place: the unnamed file linked into its name, and the
# temporary name renamed, as on a disk without hard links (FAT).
for path in link rename; do
  by_rename=0
  [ "$path" = rename ] && by_rename=1
  : >"$work/twkdial.ms"
  : >"$work/curl.ms"
  for _ in $(seq "$runs"); do
    rm -f BENCH.QWK CURL.QWK
    TWK_RECEIVED_BY_RENAME=$by_rename ms "$build/twkdial" --now >>"$work/twkdial.ms"
    ms curl -s -u 'DORIAN VALECOURT:SECRET' -o CURL.QWK "ftp://127.0.0.1:$port/BENCH.qwk" >>"$work/curl.ms"
  done
  cmp -s BENCH.QWK CURL.QWK || { echo "the two copies differ"; exit 1; }
  t=$(median <"$work/twkdial.ms")
  c=$(median <"$work/curl.ms")
  echo "$path: twkdial --now: $t ms, curl: $c ms (medians of $runs)"
  awk -v p="$path" -v t="$t" -v c="$c" 'BEGIN { printf "%s: ratio %.2f\n", p, t / c }'
  rm -f BENCH.QWK
  peak=$(TWK_RECEIVED_BY_RENAME=$by_rename /usr/bin/time -f %M "$build/twkdial" --now 2>&1 >/dev/null | tail -1)
  echo "$path: twkdial peak memory: $peak KiB"
  rm -f BENCH.QWK
done
