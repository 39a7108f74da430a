#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A busy board's packet (tools/make_packets.py --synchronet: 2,000 messages in 15 conferences, a
# HEADERS.DAT section for each, a NEWFILES.DAT of about 24,000 lines) from the Viewer's start to
# its system list, beside MultiMail (mm, Debian's multimail) opening the same packet to its area
# list; then what the Viewer's import does with the packet file: how often it opens it, how many
# bytes it reads of it, how often it opens the archive and which members it decompresses.
#
#   bash bench/board_bench.sh [BUILD_DIR] [RUNS] [PACKET]
#
# BUILD_DIR defaults to build/, RUNS (the repetitions of each timing; the median is shown) to 9;
# PACKET is a packet to use instead of the generated one. The tools: apt-get install -y tmux
# strace ltrace multimail (each part whose tool is missing is left out and says so).
#
# Both programs run in a real terminal under tmux (a server of this script's own), each run timed
# from the start of its tmux session until its list is on the screen (tmux capture-pane, polled):
# the session's own cost is in both, and the first row, a session that only prints a line, shows
# it. The Viewer starts in a fresh directory holding the packet and the examples' twk.dt1 and
# twk.dt2, and is ended with Esc; MultiMail is given the packet on its command line (which
# skips its packet menu) in a fresh scratch HOME, its settings written by a first start before the
# clock runs. packet_bench (bench/packet_bench.cpp), when built, adds the headless figure: the
# same import and system list without a terminal, the packet's copy not timed.
#
# The packet file's use comes from strace (openat of its name; read, pread64, readv on a file
# descriptor that strace -y shows to be it; lseek counted as seeks), the archive's from ltrace of
# the archive library's calls (archive_read_open_fd or archive_read_open1, archive_read_next_header,
# archive_entry_pathname for the member reached, archive_read_data for what is decompressed of
# it: a member counts once per open of the archive in which data of it was read), in two more
# runs in the terminal.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
runs="${2:-9}"
work="$(mktemp -d "${TMPDIR:-/tmp}/twk-board-bench-XXXXXX")"
socket="twk-board-bench-$$"
tm() { tmux -L "$socket" "$@"; }
trap 'tm kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
[ -x "$build/twkscan" ] || { echo "no $build/twkscan: build it first" >&2; exit 1; }
command -v tmux >/dev/null || { echo "needs tmux (apt-get install -y tmux)" >&2; exit 1; }

packet=QUARRY.QWK
if [ -n "${3:-}" ]; then
  cp "$3" "$work/$packet"
else
  python3 "$top/tools/make_packets.py" --synchronet "$work/$packet"
fi
cd "$work"
size=$(stat -c %s "$packet")
python3 - "$packet" <<'EOF'
import os, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    members = ", ".join("%s %d (%d packed)" % (i.filename, i.file_size, i.compress_size)
                        for i in z.infolist())
    newfiles = [i for i in z.infolist() if i.filename.upper() == "NEWFILES.DAT"]
    lines = z.read(newfiles[0]).count(b"\n") if newfiles else 0
print("packet: %s, %d bytes; NEWFILES.DAT %d lines" % (sys.argv[1], os.path.getsize(sys.argv[1]),
                                                      lines))
print("members: " + members)
EOF

# Waits (at most 30 s) until the screen of the tmux session, its rows joined into one line,
# matches the extended regular expression $1.
wait_for() {
  local tries=0 limit=12000
  until tm capture-pane -p -t bench 2>/dev/null | tr -d '\n' | grep -Eq "$1"; do
    sleep 0.0025
    tries=$((tries + 1))
    [ "$tries" -lt "$limit" ] || { echo "gave up waiting for: $1" >&2; exit 1; }
  done
}

# Waits (at most 10 s) until the tmux session is over.
wait_end() {
  local tries=0
  while tm has-session -t bench 2>/dev/null && [ "$tries" -lt 1000 ]; do
    sleep 0.01
    tries=$((tries + 1))
  done
  tm kill-session -t bench 2>/dev/null || true
}

# Milliseconds from the start of a tmux session running $2 until the screen shows $1; then Esc,
# as often as it takes (at most twice), ends the program when $3 says so, or the session is closed.
time_until() {
  local wanted="$1" command="$2" escape="${3:-}" start end
  start=$(date +%s%N)
  tm new-session -d -s bench -x 80 -y 25 "$command"
  wait_for "$wanted"
  end=$(date +%s%N)
  if [ -n "$escape" ]; then
    for _ in 1 2; do
      tm send-keys -t bench Escape 2>/dev/null || break
      sleep 0.3
    done
    wait_end
  else
    tm kill-session -t bench
  fi
  echo $(((end - start) / 1000000))
}

# A fresh directory for the Viewer: the packet and the examples' configuration.
fresh_viewer_dir() {
  rm -rf run && mkdir run && cp "$packet" "$top/examples/twk.dt1" "$top/examples/twk.dt2" run/
}

# A fresh scratch HOME for MultiMail whose settings its first start has written (it asks whether
# to edit them; the answer is no).
fresh_mm_home() {
  rm -rf mmhome && mkdir mmhome
  printf 'n\n' | HOME="$work/mmhome" mm "$work/none.qwk" >/dev/null 2>&1 || true
}

# "median min max" of the numbers on stdin.
stats() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)], v[1], v[NR] }'; }

# The system list: its frame's title, then a row of a system with its date.
system_list='Systems \].*║ [^ ].* [0-9]{2}-[0-9]{2}-[0-9]{2} ║'
viewer="cd $work/run && exec env LC_ALL=C.UTF-8 $build/twkscan"
has_mm=""
if command -v mm >/dev/null; then has_mm=yes; fi
echo "== timings, $runs runs each, taken in turns (ms)"
for _ in $(seq "$runs"); do
  time_until "READY" "echo READY; sleep 30" >>floor.ms
  fresh_viewer_dir
  time_until "$system_list" "$viewer" escape >>twk.ms
  [ ! -e "run/$packet" ] || { echo "the Viewer did not import the packet" >&2; exit 1; }
  if [ -n "$has_mm" ]; then
    fresh_mm_home
    time_until "Active Areas" "exec env HOME=$work/mmhome mm $work/$packet" >>mm.ms
  fi
done
floor=$(stats <floor.ms) twk=$(stats <twk.ms) mm="" ratio="-"
if [ -n "$has_mm" ]; then
  mm=$(stats <mm.ms)
  ratio=$(awk -v a="${twk%% *}" -v b="${mm%% *}" 'BEGIN { printf "%.2f", a / b }')
fi
headless="-"
if [ -x "$build/bench/packet_bench" ]; then
  headless=$("$build/bench/packet_bench" "$work/$packet" --benchmark_repetitions="$runs" \
    --benchmark_report_aggregates_only=true 2>/dev/null |
    awk '/_median/ { printf "%.0f", $2 }')
fi
row() { printf '%-44s %9s %13s\n' "$@"; }
range() { [ -n "$1" ] && echo "$1" | awk '{ print $2 "-" $3 }' || echo "-"; }
row "" "median" "min-max"
row "tmux session that prints a line (floor)" "${floor%% *}" "$(range "$floor")"
row "twkscan, start to its system list" "${twk%% *}" "$(range "$twk")"
row "twkscan headless (packet_bench), same" "$headless" ""
if [ -n "$mm" ]; then
  row "mm, start to its area list" "${mm%% *}" "$(range "$mm")"
  row "twkscan / mm (medians)" "$ratio" ""
else
  echo "mm: not installed (apt-get install -y multimail), left out"
fi

echo "== the packet file in twkscan's import (strace)"
if command -v strace >/dev/null; then
  fresh_viewer_dir
  time_until "$system_list" "cd $work/run && exec env LC_ALL=C.UTF-8 strace -f -y -qq -o \
$work/strace.out -e trace=open,openat,read,pread64,readv,preadv,preadv2,lseek $build/twkscan" \
    escape >/dev/null
  python3 - "$work/strace.out" "$packet" "$size" "$top/bench" <<'EOF'
import re, sys
sys.path.insert(0, sys.argv[4])
from trace_calls import calls
trace, name, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
opens = []  # per open of the packet: [read calls, bytes read, seeks]
for pid, call in calls(trace):
    found = re.match(r"(\w+)\((.*)\)\s+=\s+(-?\d+)", call)
    if not found:
        continue
    function, arguments, result = found.group(1), found.group(2), int(found.group(3))
    if function in ("open", "openat"):
        if result >= 0 and ("/" + name + "\"") in arguments:
            opens.append([0, 0, 0])
    elif opens and re.match(r"\d+<[^>]*/" + re.escape(name) + r"( \(deleted\))?>", arguments):
        if function == "lseek":
            opens[-1][2] += 1
        else:
            opens[-1][0] += 1
            opens[-1][1] += max(result, 0)
read = sum(o[1] for o in opens)
print("opens of %s: %d; read calls: %d; bytes read: %d, %.2f times its %d bytes"
      % (name, len(opens), sum(o[0] for o in opens), read, read / size, size))
print("each open, in order (bytes read/seeks): " +
      ", ".join("%d/%d" % (o[1], o[2]) for o in opens))
EOF
else
  echo "strace: not installed (apt-get install -y strace), left out"
fi

echo "== the archive in twkscan's import (ltrace of the archive library)"
if command -v ltrace >/dev/null; then
  cat >ltrace.conf <<'EOF'
int archive_read_open_fd(addr, int, long);
int archive_read_open1(addr);
int archive_read_next_header(addr, addr);
string archive_entry_pathname(addr);
long archive_read_data(addr, addr, ulong);
EOF
  fresh_viewer_dir
  time_until "$system_list" "cd $work/run && exec env LC_ALL=C.UTF-8 ltrace -f -F $work/ltrace.conf \
-o $work/ltrace.out -e archive_read_open_fd+archive_read_open1+archive_read_next_header+archive_entry_pathname+\
archive_read_data $build/twkscan" escape >/dev/null
  python3 - "$work/ltrace.out" "$packet" "$top/bench" <<'EOF'
import collections, re, sys, zipfile
sys.path.insert(0, sys.argv[3])
from trace_calls import calls
with zipfile.ZipFile(sys.argv[2]) as z:
    sizes = {i.filename: i.file_size for i in z.infolist()}
opens = headers = data_calls = 0
current = {}      # archive handle -> (its open, the member it stands on)
last_handle = {}  # thread -> the handle of its last archive_read_next_header
passes = collections.Counter()   # member -> times decompressed (data read after its header)
out = collections.Counter()      # member -> bytes decompressed
seen = set()
for pid, call in calls(sys.argv[1], strip=r"^\S+->"):
    found = re.match(r"(archive_\w+)\((0x[0-9a-f]+|nil)?[^)]*\)\s*=\s*(.*)", call)
    if not found:
        continue
    function, handle, result = found.groups()
    if function in ("archive_read_open_fd", "archive_read_open1"):
        opens += 1
        current[handle] = (opens, None)
    elif function == "archive_read_next_header":
        headers += 1
        last_handle[pid] = handle
    elif function == "archive_entry_pathname":
        handle = last_handle.get(pid)
        current[handle] = (current.get(handle, (0, None))[0], result.strip('"'))
    elif function == "archive_read_data":
        got = int(result) if re.match(r"-?\d+$", result) else 0
        data_calls += 1
        key = current.get(handle, (0, "?"))
        if got > 0:
            out[key[1]] += got
            if key not in seen:
                seen.add(key)
                passes[key[1]] += 1
print("archive opened for reading (archive_read_open_fd, archive_read_open1): %d" % opens)
print("member headers read (archive_read_next_header): %d" % headers)
print("members decompressed: %d, in %d archive_read_data calls:" % (len(seen), data_calls))
for member in sorted(passes):
    print("  %-14s %d times, %d bytes out (%.2f times its %d bytes)" % (
        member, passes[member], out[member], out[member] / max(sizes.get(member, 1), 1),
        sizes.get(member, 0)))
EOF
else
  echo "ltrace: not installed (apt-get install -y ltrace), left out"
fi
