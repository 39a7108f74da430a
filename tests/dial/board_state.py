# SPDX-License-Identifier: MIT
"""What a stand-in board keeps between calls, for the dialer's tests: per caller the conferences
in the scan and the pointers, the packets it builds from them, what it does with the changes a
REP asks for, the file areas it serves over FTP, and the files requested by message.

The board is described by DIR/board.json, which the test writes; what it keeps is DIR/state.json.
It behaves as today's boards do (see the QWK notes of the project: "Telling the board"):

- Each packet: CONTROL.DAT lists every conference of the board; MESSAGES.DAT the messages of the
  scanned conferences past their pointers, which then move to the last; TOREADER.EXT (for a
  caller with QWKE) an AREA line for every conference, "a" only for those in the scan; DOOR.ID
  names the control name and the control types; NEWFILES.DAT lists the file areas in the board's
  listing layout; files requested by message are members under their own names. Before each
  packet every conference gets `new_per_call` new messages.
- A REP: block 0 must begin with the QWK ID, else it is refused whole. TODOOR.EXT lines
  "AREA n a|p" add, "AREA n D" drops, "RESET n N" sets the pointer N messages back. Messages to
  the control name: subject ADD, DROP, "ADD -N" (for the control name MYSTICQWK only ADD and DROP),
  and "FREQ NAME", which queues the first file of that name in the areas, for the next packet.
- The file areas: /<library>/<directory>/<file>, the library's folder its short name made
  path-safe, its directories listed in /<library>/00index, a file made as it is fetched. Or,
  with file_bases, as Mystic serves its file bases: /<ftp_name>/<file>, the folders listed in
  the top directory, no 00index; an area without an "ftp_name" is not served over FTP.

board.json: {"qwk_id", "name", "caller", "qwke", "control" (null for none), "control_types",
"conferences": [[n, name], ...], "scan": [n, ...], "messages": N (each conference's at the start),
"new_per_call": N, "areas": [{"library", "directory", "folder", "ftp_name" (file_bases),
"files": [[name, size], ...]}]}
"""

import io
import json
import os
import threading
import zipfile

ACTIVE = b"\xe1"
LINE_END = b"\xe3"


def library_folder(short_name):
    """The library's folder on the board's FTP server: its short name made path-safe."""
    name = short_name.replace("\\", "-").replace("/", "-")
    return name.replace(" ", "_" if "." in name else ".")


def file_block(name):
    """The 64 KiB the bytes of a file of the areas repeat: the same for the same name."""
    seed = (name.encode("latin-1", "replace") + b"|") * 4
    return (seed * (65536 // len(seed) + 1))[:65536]


def file_bytes(name, size):
    """The bytes of a file of the areas: the same for the same name and size, every time."""
    block = file_block(name)
    whole, rest = divmod(size, len(block))
    return block * whole + block[:rest]


def write_file(path, name, size):
    """The file of the areas written a block at a time, however large."""
    block = file_block(name)
    with open(path, "wb") as out:
        left = size
        while left > 0:
            out.write(block[:min(left, len(block))])
            left -= len(block)


class BoardState:
    def __init__(self, root, log, file_bases=False):
        self.root = root
        self.log = log
        self.file_bases = file_bases
        self.lock = threading.Lock()
        with open(os.path.join(root, "board.json")) as source:
            self.board = json.load(source)
        self.board.setdefault("control", "SBBS")
        self.board.setdefault("control_types", ["ADD", "DROP", "RESET", "FREQ"])
        self.board.setdefault("qwke", True)
        self.board.setdefault("messages", 5)
        self.board.setdefault("new_per_call", 1)
        self.board.setdefault("areas", [])
        self.state_path = os.path.join(root, "state.json")
        if os.path.exists(self.state_path):
            with open(self.state_path) as source:
                self.state = json.load(source)
        else:
            numbers = [str(n) for n, _ in self.board["conferences"]]
            self.state = {
                "scan": {str(n): "a" for n in self.board["scan"]},
                "last": {n: self.board["messages"] for n in numbers},
                "pointer": {n: self.board["messages"] for n in numbers},
                "freq": [],
                "packets": 0,
            }
            self.save()

    def save(self):
        with open(self.state_path + ".new", "w") as out:
            json.dump(self.state, out, indent=1, sort_keys=True)
        os.replace(self.state_path + ".new", self.state_path)

    # The file areas.

    def area_folder(self, area):
        """The path of the area's folder on the FTP server, or None for one not served."""
        if self.file_bases:
            return "/" + area["ftp_name"] if "ftp_name" in area else None
        return "/%s/%s" % (library_folder(area["library"]), area["folder"])

    def area_files(self):
        """(area, path, name, size) of every file, in the areas' order; the path None for a
        file not served over FTP."""
        for area in self.board["areas"]:
            folder = self.area_folder(area)
            for name, size in area["files"]:
                yield area, folder and folder + "/" + name, name, size

    def top_folders(self):
        """The folders the top directory lists beside the packet: the file bases."""
        if not self.file_bases:
            return []
        return [area["ftp_name"] for area in self.board["areas"] if "ftp_name" in area]

    def index_of(self, folder):
        """The 00index of the library whose folder is named, or None."""
        if self.file_bases:
            return None
        lines = [("%-15s %s\r\n" % (area["folder"], area["directory"]))
                 for area in self.board["areas"] if library_folder(area["library"]) == folder]
        seen = []
        for line in lines:
            if line not in seen:
                seen.append(line)
        return "".join(seen).encode("latin-1") if seen else None

    def make_files(self, home):
        """Puts the files of the areas in the FTP server's tree."""
        for _, path, name, size in self.area_files():
            if path is None:
                continue
            full = os.path.join(home, path.lstrip("/"))
            os.makedirs(os.path.dirname(full), exist_ok=True)
            if not os.path.exists(full):
                write_file(full, name, size)

    # The packet.

    def build_packet(self, directory):
        """The next packet, written into the directory; its path."""
        with self.lock:
            self.state["packets"] += 1
            for n in self.state["last"]:
                self.state["last"][n] += self.board["new_per_call"]
            messages = bytearray(b"Produced by the stand-in board".ljust(128))
            built = []
            for n, _ in sorted(self.board["conferences"]):
                key = str(n)
                if key not in self.state["scan"]:
                    continue
                first = self.state["pointer"][key] + 1
                last = self.state["last"][key]
                for number in range(max(first, 1), last + 1):
                    messages += self.message(n, number)
                built.append("%d:%d" % (n, max(0, last - first + 1)))
                self.state["pointer"][key] = last
            members = {
                "CONTROL.DAT": self.control_dat(),
                "MESSAGES.DAT": bytes(messages),
                "DOOR.ID": self.door_id(),
                "NEWFILES.DAT": self.new_files(),
            }
            if self.board["qwke"]:
                members["TOREADER.EXT"] = self.to_reader()
            for path in self.state["freq"]:
                members[os.path.basename(path)] = self.freq_bytes(path)
            self.log("BUILT %s%s" % (" ".join(built),
                                      "".join(" +" + os.path.basename(p) for p in self.state["freq"])))
            self.state["freq"] = []
            self.save()
        path = os.path.join(directory, "%04d.qwk" % self.state["packets"])
        buffer = io.BytesIO()
        with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
            for name, data in members.items():
                archive.writestr(name, data)
        with open(path, "wb") as out:
            out.write(buffer.getvalue())
        return path

    def freq_bytes(self, path):
        for _, listed, name, size in self.area_files():
            if listed == path:
                return file_bytes(name, size)
        return b""

    def message(self, conference, number):
        text = ("Message %d of conference %d." % (number, conference)).encode() + LINE_END
        text = text.ljust(128, b" ")
        header = bytearray(b" " * 128)

        def put(at, width, value):
            header[at:at + width] = value.encode("latin-1")[:width].ljust(width)

        put(1, 7, str(number))
        put(8, 8, "01-04-27")
        put(16, 5, "09:00")
        put(21, 25, "ALL")
        put(46, 25, "Ada Quill")
        put(71, 25, "Number %d" % number)
        put(108, 8, "0")
        put(116, 6, "2")
        header[122:123] = ACTIVE
        header[123:125] = conference.to_bytes(2, "little")
        return bytes(header) + text

    def control_dat(self):
        conferences = sorted(self.board["conferences"])
        lines = [self.board["name"], "Tarnwick", "000-000-0000", "Sysop, Sysop",
                 "00000," + self.board["qwk_id"], "01-04-2027,09:00:00", self.board["caller"],
                 "", "0", "0", str(len(conferences) - 1)]
        for n, name in conferences:
            lines += [str(n), name]
        lines += ["HELLO", "NEWS", "GOODBYE"]
        return ("\r\n".join(lines) + "\r\n").encode("latin-1")

    def to_reader(self):
        lines = ["ALIAS " + self.board["caller"]]
        for n, _ in sorted(self.board["conferences"]):
            lines.append("AREA %d %sX" % (n, self.state["scan"].get(str(n), "")))
        return ("\r\n".join(lines) + "\r\n").encode("latin-1")

    def door_id(self):
        lines = ["DOOR = Stand-in", "VERSION = 1"]
        if self.board["control"]:
            lines.append("CONTROLNAME = " + self.board["control"])
            lines += ["CONTROLTYPE = " + kind for kind in self.board["control_types"]]
        return ("\r\n".join(lines) + "\r\n").encode("latin-1")

    def new_files(self):
        lines = ["New files since: never", ""]
        count = 0
        for area in self.board["areas"]:
            heading = "(%d) %s (%d) %s" % (area.get("lib_number", 1), area["library"],
                                           area.get("dir_number", 1), area["directory"])
            lines += [heading, "-" * len(heading)]
            for name, size in area["files"]:
                lines.append("%-12s %7d A file of the area." % (name, size))
                count += 1
            lines.append("")
        lines.append("%d Files Listed." % count)
        return ("\r\n".join(lines) + "\r\n").encode("latin-1")

    # The REP.

    def apply_rep(self, path):
        """Does what the REP asks: False when it is refused whole."""
        with self.lock:
            try:
                with zipfile.ZipFile(path) as archive:
                    names = {name.upper(): name for name in archive.namelist()}
                    body = archive.read(names[self.board["qwk_id"].upper() + ".MSG"])
                    to_door = archive.read(names["TODOOR.EXT"]) if "TODOOR.EXT" in names else b""
            except (zipfile.BadZipFile, KeyError):
                self.log("REP REFUSED no %s.MSG" % self.board["qwk_id"])
                return False
            if len(body) % 128 or not body[:128].upper().startswith(
                    self.board["qwk_id"].upper().encode()):
                self.log("REP REFUSED block 0")
                return False
            for line in to_door.decode("latin-1").splitlines():
                self.door_line(line.split())
            at = 128
            while at + 128 <= len(body):
                header = body[at:at + 128]
                try:
                    blocks = int(header[116:122].decode("latin-1").strip())
                except ValueError:
                    break
                if blocks < 2:
                    at += 128 * max(blocks, 1)
                    continue
                conference = int(header[1:8].decode("latin-1").strip() or 0)
                to = header[21:46].decode("latin-1").strip()
                subject = header[71:96].decode("latin-1").rstrip()
                if self.board["control"] and to.upper() == self.board["control"].upper():
                    self.control(conference, subject)
                at += 128 * blocks
            self.save()
            return True

    def door_line(self, words):
        if len(words) == 3 and words[0] == "AREA" and words[1] in self.state["last"]:
            if words[2] in ("a", "p"):
                self.add(words[1], words[2])
            elif words[2] == "D":
                self.drop(words[1])
        elif len(words) == 3 and words[0] == "RESET" and words[1] in self.state["last"]:
            self.again(words[1], int(words[2]))

    def control(self, conference, subject):
        key = str(conference)
        mystic = self.board["control"].upper() == "MYSTICQWK"
        words = subject.split()
        if words[:1] == ["FREQ"] and len(words) == 2 and not mystic:
            self.request(words[1])
        elif key not in self.state["last"]:
            self.log("CONTROL %s: no conference %d" % (subject, conference))
        elif words == ["ADD"]:
            self.add(key, "a")
        elif words == ["DROP"]:
            self.drop(key)
        elif len(words) == 2 and words[0] == "ADD" and words[1].startswith("-") and not mystic:
            self.add(key, "a")
            self.again(key, int(words[1][1:]))
        else:
            self.log("CONTROL %s: not understood" % subject)

    def add(self, key, flag):
        self.state["scan"][key] = flag
        self.log("ADD %s" % key)

    def drop(self, key):
        self.state["scan"].pop(key, None)
        self.log("DROP %s" % key)

    def again(self, key, count):
        self.state["pointer"][key] = max(0, self.state["last"][key] - count)
        self.log("AGAIN %s %d" % (key, count))

    def request(self, name):
        for _, path, listed, _ in self.area_files():
            if listed.lower() == name.lower() and path is not None:
                self.state["freq"].append(path)
                self.log("FREQ %s QUEUED %s" % (name, path))
                return
        self.log("FREQ %s NOT FOUND" % name)
