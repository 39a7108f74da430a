#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A board's packet of N messages (default 20000) from the Viewer's start to its system list,
# beside
#   - the floor: unzip -p of the packet's MESSAGES.DAT to /dev/null plus a cp of the packet,
#   - MultiMail (mm, Debian's multimail, only when installed) opening the same packet to its
#     area list,
# and the peak memory of the Viewer for 1000, N and 100000 messages.
#
#   bash bench/packet_bench.sh [BUILD_DIR] [N]
#
# Both programs run in a real terminal under tmux; a run is timed from the start of its tmux
# session to the moment its list is on the screen, so the session's own cost is in both.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
count="${2:-20000}"
runs=10
work="$(mktemp -d "${TMPDIR:-/tmp}/twk-packet-bench-XXXXXX")"
trap 'tmux kill-session -t twk-bench 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"
python3 "$top/tools/make_packets.py" --big "$count" BIG.QWK
printf 'DORIAN\r\nVALECOURT\r\nSECRET\r\n08:00:00\r\n\r\n' >twk.dt1
echo "packet: $count messages, $(stat -c %s BIG.QWK) bytes," \
  "MESSAGES.DAT $(unzip -p BIG.QWK MESSAGES.DAT | wc -c) bytes"

echo "== floor: unzip -p of MESSAGES.DAT + cp of the packet"
hyperfine -N --warmup 3 --runs 20 --style basic \
  "bash -c 'unzip -p BIG.QWK MESSAGES.DAT >/dev/null; cp BIG.QWK COPY.QWK'" | grep -E "Time|Range"

echo "== twkscan headless, start to system list (bench/packet_bench.cpp)"
"$build/bench/packet_bench" "$work/BIG.QWK" 2>/dev/null | grep BM_

# Waits (at most 30 s) until the screen of the tmux session shows $1.
wait_for() {
  local tries=0
  until tmux capture-pane -p -t twk-bench 2>/dev/null | grep -q "$1"; do
    sleep 0.002
    tries=$((tries + 1))
    [ "$tries" -lt 15000 ] || { echo "gave up waiting for: $1" >&2; exit 1; }
  done
}

# Waits (at most 10 s) until the tmux session is over.
wait_end() {
  local tries=0
  while tmux has-session -t twk-bench 2>/dev/null && [ "$tries" -lt 1000 ]; do
    sleep 0.01
    tries=$((tries + 1))
  done
}

# Milliseconds from the start of a tmux session running $2 until the screen shows $1.
time_until() {
  local wanted="$1" command="$2"
  local start end
  tmux kill-session -t twk-bench 2>/dev/null || true
  start=$(date +%s%N)
  tmux new-session -d -s twk-bench -x 80 -y 25 "$command"
  wait_for "$wanted"
  end=$(date +%s%N)
  tmux kill-session -t twk-bench
  echo $(((end - start) / 1000000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "== in a terminal (median of $runs, ms)"
for _ in $(seq "$runs"); do
  rm -rf run && mkdir run && cp BIG.QWK twk.dt1 run/
  time_until "Systems ]" "cd $work/run && LC_ALL=C.UTF-8 $build/twkscan"
done | median | sed 's/^/twkscan to its system list: /'
if command -v mm >/dev/null; then
  mkdir -p mmhome
  # The first start writes MultiMail's settings and asks about them; answer once.
  tmux new-session -d -s twk-bench -x 80 -y 25 "HOME=$work/mmhome mm $work/BIG.QWK"
  sleep 1 && tmux send-keys -t twk-bench n && sleep 0.5 && tmux send-keys -t twk-bench Enter
  sleep 1 && tmux kill-session -t twk-bench
  for _ in $(seq "$runs"); do
    time_until "Active Areas" "HOME=$work/mmhome mm $work/BIG.QWK"
  done | median | sed 's/^/mm to its area list: /'
fi

# The peak resident set (KiB) of the command $3 run until its screen shows $1, then key $2.
peak_of() {
  tmux new-session -d -s twk-bench -x 80 -y 25 "/usr/bin/time -f %M -o $work/peak $3"
  wait_for "$1"
  tmux send-keys -t twk-bench "$2"
  wait_end
  cat "$work/peak"
}

echo "== peak memory (maximum resident set, KiB)"
for n in 1000 "$count" 100000; do
  python3 "$top/tools/make_packets.py" --big "$n" PEAK.QWK
  rm -rf run && mkdir run && cp PEAK.QWK twk.dt1 run/
  echo "twkscan, $n messages: $(peak_of "Systems ]" Escape "env -C $work/run $build/twkscan")"
  if [ "$n" = "$count" ] && command -v mm >/dev/null; then
    echo "mm, $n messages: $(peak_of "Active Areas" q "env HOME=$work/mmhome mm $work/PEAK.QWK")"
  fi
done
