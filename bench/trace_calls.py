# SPDX-License-Identifier: MIT
"""The calls of an strace -f or ltrace -f log, one (pid, call) a call: a call that another
thread's line interrupted ("<unfinished ...>", then "<... f resumed>") comes whole."""
import re


def calls(path, strip=None):
    pending = {}
    for line in open(path, errors="replace"):
        pid, _, call = line.rstrip("\n").partition(" ")
        call = call.lstrip()
        if strip:
            call = re.sub(strip, "", call)
        if call.endswith("<unfinished ...>"):
            pending[pid] = call[:-len("<unfinished ...>")]
            continue
        resumed = re.match(r"<\.\.\. \w+ resumed>(.*)", call)
        if resumed:
            call = pending.pop(pid, "") + resumed.group(1)
        yield pid, call
