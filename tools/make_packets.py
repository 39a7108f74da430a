#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Builds QWK packets: the example packet of a made-up board beside the other examples, and the
small packets the tests read, one for each way a board's packet can trip a reader up.

    python3 tools/make_packets.py                 # (re)writes examples/packets/FERNHOLM.QWK
    python3 tools/make_packets.py --check         # fails when the example packet differs
    python3 tools/make_packets.py --fixtures DIR  # writes the test packets into DIR
    python3 tools/make_packets.py --big N FILE    # a packet of N messages, for the benchmark

Everything written is the same on every run. ZIP members are compared by content in --check, so
another zlib that packs the same bytes differently passes.
"""

import io
import os
import random
import struct
import sys
import zipfile

BLOCK = 128
LINE_END = b"\xe3"
WHEN = (2026, 12, 20, 21, 15, 0)


def cp437(text):
    return text.encode("cp437")


# ---------------------------------------------------------------------------------------------
# MESSAGES.DAT


def field(value, width, right=False):
    value = value if isinstance(value, bytes) else cp437(str(value))
    value = value[:width]
    return value.rjust(width) if right else value.ljust(width)


def header(number, date, to, sender, subject, blocks, conference=0, status=b" ", active=0xE1,
           right=False, time="21:04"):
    """One 128-byte header block; `right` right-justifies the number and the block count."""
    out = (status + field(number, 7, right) + field(date, 8) + field(time, 5) + field(to, 25) +
           field(sender, 25) + field(subject, 25) + field("", 12) + field("0", 8, right) +
           field(blocks, 6, right) + bytes([active]) + struct.pack("<H", conference) + b"   ")
    assert len(out) == BLOCK
    return out


def message(number, date, to, sender, subject, text, conference=0, pad=b" ", **options):
    """A header block and its text blocks; `text` is bytes (lines already ended by 0xE3 where
    wanted), padded to whole blocks with `pad`."""
    blocks = (len(text) + BLOCK - 1) // BLOCK
    body = text + pad * (blocks * BLOCK - len(text))
    return header(number, date, to, sender, subject, blocks + 1, conference, **options) + body


def lines(*texts, last_end=True):
    body = LINE_END.join(t if isinstance(t, bytes) else cp437(t) for t in texts)
    return body + (LINE_END if last_end else b"")


def messages_dat(*records, first=b"Produced by the Fernholm mail door"):
    return field(first, BLOCK) + b"".join(records)


# ---------------------------------------------------------------------------------------------
# CONTROL.DAT and the other text members


def crlf(*rows):
    return b"".join((r if isinstance(r, bytes) else cp437(r)) + b"\r\n" for r in rows)


def control_dat(name, bbs_id, user, conferences, when="12-20-2026,21:15:00"):
    rows = [name, "Fernholm, Westmarch", "telnet fernholm.example", "Ada Quill, Sysop",
            "0," + bbs_id, when, user, "", "0", "0", str(len(conferences) - 1)]
    for number, title in conferences:
        rows += [str(number), title]
    rows += ["HELLO", "NEWS", "GOODBYE"]
    return crlf(*rows)


def file_line(name, size, date, description):
    return "%-13s %7d  %s  %s" % (name, size, date, description)


# ---------------------------------------------------------------------------------------------
# Archives


def zip_bytes(members):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as archive:
        for name, data in members:
            info = zipfile.ZipInfo(name, date_time=WHEN)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            archive.writestr(info, data)
    return out.getvalue()


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def lha_bytes(members):
    """An LHA archive of stored (-lh0-) members with level-0 headers."""
    dos_time = ((WHEN[3] << 11) | (WHEN[4] << 5) | (WHEN[5] // 2)) | (
        (((WHEN[0] - 1980) << 9) | (WHEN[1] << 5) | WHEN[2]) << 16)
    out = b""
    for name, data in members:
        raw = name.encode("ascii")
        rest = (b"-lh0-" + struct.pack("<IIIBB", len(data), len(data), dos_time, 0x20, 0) +
                bytes([len(raw)]) + raw + struct.pack("<H", crc16(data)))
        out += bytes([len(rest), sum(rest) & 0xFF]) + rest + data
    return out + b"\0"


# ---------------------------------------------------------------------------------------------
# The test packets: one pitfall each.

USER = "DORIAN VALECOURT"
CONFS = [(0, "Main Board"), (1, "Local Talk")]
D = "12-19-26"


def simple(number, text, **options):
    return message(number, D, USER, "ADA QUILL", "A short note", text, **options)


def fixtures():
    control = control_dat("Test Board", "TESTBRD", USER, CONFS)
    long_line = " ".join("word%03d" % i for i in range(112))  # 895 characters
    long_line += " " + "x" * 4                               # 900
    packets = {}

    packets["LOWER.QWK"] = zip_bytes([
        ("control.dat", control),
        ("Messages.Dat", messages_dat(simple(1, lines("Lower-case member names.")))),
    ])
    packets["JUSTIFY.QWK"] = zip_bytes([
        ("CONTROL.DAT", control),
        ("MESSAGES.DAT", messages_dat(
            simple(12, lines("Numbers to the right."), right=True),
            simple(13, lines("Numbers to the left.")),
            b"\0" * BLOCK)),  # a flag block after the messages ends the walk
    ])
    packets["NOEND.QWK"] = zip_bytes([
        ("CONTROL.DAT", control),
        ("MESSAGES.DAT", messages_dat(simple(
            2, lines("Inner blanks stay   ", "", "Last line", last_end=False)))),
    ])
    packets["NULPAD.QWK"] = zip_bytes([
        ("CONTROL.DAT", control),
        ("MESSAGES.DAT", messages_dat(simple(3, lines("Padded with NULs."), pad=b"\0"))),
    ])
    packets["LONG.QWK"] = zip_bytes([
        ("CONTROL.DAT", control),
        ("MESSAGES.DAT", messages_dat(simple(4, lines(long_line, "y" * 100)))),
    ])
    # Boards that write the header fields in capitals give the mixed case only in the kludges.
    full_subject = "A subject far longer than twenty-five characters"
    full_from = "Bartholomew Quillfeather-Ashdown"
    packets["KLUDGE.QWK"] = zip_bytes([
        ("CONTROL.DAT", control),
        ("MESSAGES.DAT", messages_dat(
            message(5, D, USER, full_from.upper(), full_subject.upper(), lines(
                "Subject: " + full_subject, "From: " + full_from, "Body after kludges.")),
            message(6, D, USER, "ADA QUILL", "Plain", lines(
                "@VIA: FERNHOLM", "To: " + USER, "", "Body after a blank line.")),
            message(7, D, USER, "ADA QUILL", "Plain", lines(
                "To: the whole committee", "This first line is text.")))),
    ])
    headers = crlf(
        "[80]", "Subject: The full subject that HEADERS.DAT keeps for us",
        "To: Dorian Valecourt of Westmarch", "Sender: Ada Quill", "",
        "[180]", "Utf8 = true", "Subject = Caf\u00e9 \u2013 na\u00efve".encode("utf-8"),
        "To = DORIAN VALECOURT")
    packets["HEADERS.QWK"] = zip_bytes([
        ("CONTROL.DAT", control),
        ("HEADERS.DAT", headers),
        ("MESSAGES.DAT", messages_dat(
            message(8, D, USER, "ADA QUILL", "THE FULL SUBJECT THAT HEADERS", lines("Plain text.")),
            message(9, D, USER, "ADA QUILL", "Caf\u00e9".encode("utf-8"),
                    lines("Snow \u2603 and caf\u00e9 \u2014 ok".encode("utf-8"))))),
    ])
    confs = [(1000, "Far Away"), (7, "Seven"), (300, "Three Hundred")]
    packets["CONFS.QWK"] = zip_bytes([
        ("CONTROL.DAT", control_dat("Test Board", "TESTBRD", USER, confs)),
        ("MESSAGES.DAT", messages_dat(
            simple(20, lines("In 300."), conference=300),
            simple(21, lines("In 7."), conference=7),
            simple(22, lines("In 1000."), conference=1000),
            simple(23, lines("In 42, not listed."), conference=42))),
    ])
    packets["KILLED.QWK"] = zip_bytes([
        ("CONTROL.DAT", control),
        ("MESSAGES.DAT", messages_dat(
            simple(30, lines("Kept.")),
            simple(31, lines("Killed."), active=0xE2),
            simple(32, lines("A vote."), status=b"V"),
            simple(33, lines("Kept too.")))),
    ])
    packets["EMPTY.QWK"] = zip_bytes([
        ("CONTROL.DAT", control),
        ("MESSAGES.DAT", messages_dat()),
        ("NEWFILES.DAT", crlf(file_line("TIDES.TXT", 1200, "12-18-26", "Tide tables"),
                              file_line("MAPS.ZIP", 56000, "12-19-26", "Maps of the coast"))),
    ])
    whole = messages_dat(simple(40, lines("Kept.")),
                         simple(41, lines("Cut " * 100)))
    packets["CUT.QWK"] = zip_bytes([
        ("CONTROL.DAT", control), ("MESSAGES.DAT", whole[:len(whole) - 2 * BLOCK])])
    good = zip_bytes([("CONTROL.DAT", control),
                      ("MESSAGES.DAT", messages_dat(*[simple(50 + i, lines(
                          "Message %d of many, with text that compresses." % i) * 8)
                          for i in range(40)]))])
    middle = len(good) // 2
    packets["DAMAGED.QWK"] = good[:middle] + bytes(b ^ 0x5A for b in good[middle:middle + 64]) + \
        good[middle + 64:]
    packets["LHA.QWK"] = lha_bytes([
        ("CONTROL.DAT", control),
        ("MESSAGES.DAT", messages_dat(simple(60, lines("From an LHA packet.")))),
    ])
    packets["NESTED.QWK"] = zip_bytes([("INNER.QWK", packets["LOWER.QWK"])])
    packets["NODATE.QWK"] = zip_bytes([
        ("CONTROL.DAT", control_dat("Test Board", "TESTBRD", USER, CONFS, when="soon")),
        ("MESSAGES.DAT", messages_dat(simple(70, lines("Undated packet.")))),
    ])
    # Sections out of order would need all of HEADERS.DAT at hand: the header fields serve.
    packets["UNSORTED.QWK"] = zip_bytes([
        ("CONTROL.DAT", control),
        ("HEADERS.DAT", crlf("[180]", "To: Second In Full", "[80]", "To: First In Full")),
        ("MESSAGES.DAT", messages_dat(simple(80, lines("One.")), simple(81, lines("Two.")))),
    ])
    return packets


# ---------------------------------------------------------------------------------------------
# The example: a made-up board's packet, in our own words.

BOARD = "Fernholm Station"
EXAMPLE = "FERNHOLM.QWK"
EXAMPLE_CONFS = [(0, "Main Board"), (3, "Lighthouse"), (12, "Swap Meet"), (260, "Retro Iron")]

EXAMPLE_MESSAGES = [
    (101, "12-18-26", "ALL", "ADA QUILL", 0, "Welcome back, callers",
     ["The station is on line again after the storm took the mast down.",
      "Mail comes in every night at two; packets are ready by half past.",
      "",
      "Ada"]),
    (102, "12-18-26", USER, "TOBIAS WENDELL", 3, "Lamp room schedule",
     ["Dorian, the lamp room is yours on Thursday if you still want it.",
      "Bring the brass polish; the keeper counts the rags now."]),
    (103, "12-19-26", "TOBIAS WENDELL", USER, 3, "Re: Lamp room schedule",
     ["Thursday suits me. I will bring polish and a thermos."]),
    (104, "12-19-26", "ALL", "GRETA SOLWAY", 12, "Selling: two 2400 baud modems",
     ["Both work, both have their manuals, one has a cracked case.",
      "Trade for a box of floppies or a decent keyboard."]),
    (105, "12-19-26", USER, "EZRA MUNDELL", 260,
     "Restoring an old XT: which power supply is safe to reuse after thirty years?",
     ["Subject: Restoring an old XT: which power supply is safe to reuse after thirty years?",
      "Dorian, you asked about the XT. Replace the filter capacitors first; the",
      "rest of the supply is usually fine. Mine has run for a month without a smell."]),
    (106, "12-20-26", "ALL", "NELL BRACKENRIDGE", 0, "Long lines from the web gateway",
     ["Posted through the web gateway, which never wraps its paragraphs, so this line runs "
      "on well past the eighty columns an old screen can show, and the reader must wrap it "
      "at a blank so that not one word of it is lost on the way to your screen."]),
    (107, "12-20-26", USER, "ADA QUILL", 0, "Your account",
     ["Your time limit is back to ninety minutes a day.", "", "Ada, sysop"]),
]

EXAMPLE_FILES = [
    ("TIDES27.TXT", 4812, "12-18-26", "Tide tables for the coming year"),
    ("LAMPLOG.ZIP", 23110, "12-19-26", "Keeper's log, scanned and typed up"),
    ("XTPSU.TXT", 2290, "12-20-26", "Notes on recapping an XT power supply"),
]


def example_members():
    records = []
    for number, date, to, sender, conf, subject, text in EXAMPLE_MESSAGES:
        records.append(message(number, date, to, sender, subject, lines(*text), conference=conf))
    return [
        ("CONTROL.DAT", control_dat(BOARD, "FERNHOLM", USER, EXAMPLE_CONFS)),
        ("DOOR.ID", crlf("DOOR = Fernholm Mail", "VERSION = 1.0", "SYSTEM = Fernholm Station")),
        ("MESSAGES.DAT", messages_dat(*records)),
        ("NEWFILES.DAT", crlf(*[file_line(*f) for f in EXAMPLE_FILES])),
    ]


WORDS = ("the keeper lamp tide harbour modem packet board caller night storm mast signal "
         "floppy keyboard screen reply quote thread sysop door mail echo net file upload "
         "download archive station coast ferry lantern brass rope chart compass weather").split()


def big_packet(count):
    """A packet of `count` messages of a few lines of varied words, so that it packs about as
    tightly as real mail does."""
    rng = random.Random(count)
    records = []
    for i in range(count):
        body = [" ".join(rng.choice(WORDS) for _ in range(rng.randint(4, 14)))
                for _ in range(rng.randint(2, 9))]
        records.append(message(i + 1, D, USER if i % 7 == 0 else "ALL", "ADA QUILL",
                               "Big packet message %d" % i, lines(*body), conference=i % 5))
    confs = [(n, "Conference %d" % n) for n in range(5)]
    return zip_bytes([("CONTROL.DAT", control_dat("Big Board", "BIGBRD", USER, confs)),
                      ("MESSAGES.DAT", messages_dat(*records))])


def members_of(data):
    with zipfile.ZipFile(io.BytesIO(data)) as archive:
        return [(info.filename, archive.read(info)) for info in archive.infolist()]


def main(argv):
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    example = os.path.join(top, "examples", "packets", EXAMPLE)
    if len(argv) == 3 and argv[1] == "--fixtures":
        os.makedirs(argv[2], exist_ok=True)
        for name, data in fixtures().items():
            with open(os.path.join(argv[2], name), "wb") as out:
                out.write(data)
        return 0
    if len(argv) == 4 and argv[1] == "--big":
        with open(argv[3], "wb") as out:
            out.write(big_packet(int(argv[2])))
        return 0
    if len(argv) == 2 and argv[1] == "--check":
        with open(example, "rb") as stored:
            if members_of(stored.read()) != example_members():
                print("%s differs from what tools/make_packets.py writes" % example)
                return 1
        return 0
    if len(argv) == 1:
        os.makedirs(os.path.dirname(example), exist_ok=True)
        with open(example, "wb") as out:
            out.write(zip_bytes(example_members()))
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
