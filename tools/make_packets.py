#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Builds QWK packets: the example packet of a made-up board beside the other examples, and the
small packets the tests read, one for each way a board's packet can trip a reader up.

    python3 tools/make_packets.py                 # (re)writes examples/packets/FERNHOLM.QWK
    python3 tools/make_packets.py --check         # fails when the example packet differs
    python3 tools/make_packets.py --fixtures DIR  # writes the test packets into DIR
    python3 tools/make_packets.py --listing N OUT.QWK  # a packet whose NEWFILES.DAT has N lines
    python3 tools/make_packets.py --big N FILE [FIRST]  # N messages numbered from FIRST (1), for the benchmarks
    python3 tools/make_packets.py --synchronet FILE  # a packet shaped like a busy board's
    python3 tools/make_packets.py --board LINES MESSAGES OUT.QWK  # both, and members to keep

Everything written is the same on every run. ZIP members are compared by content in --check, so
another zlib that packs the same bytes differently passes.
"""

import calendar
import datetime
import io
import itertools
import os
import random
import struct
import sys
import warnings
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
           right=False, time="21:04", reply=0):
    """One 128-byte header block; `right` right-justifies the number and the block count."""
    out = (status + field(number, 7, right) + field(date, 8) + field(time, 5) + field(to, 25) +
           field(sender, 25) + field(subject, 25) + field("", 12) + field(reply, 8, right) +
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
    # Messages in colour as a board sends them: ANSI art (colours, a box drawn with cursor moves, a
    # line wider than the screen), Ctrl-A attribute codes, and one without codes; the board's
    # HELLO screen, the same art after a clear screen.
    art = [
        b"\x1b[1;33mYellow\x1b[0m and \x1b[44mblue\x1b[0m",
        b"\x1b[1;36m\xc9\xcd\xcd\xbb\x1b[2B\x1b[4D\xc8\xcd\xcd\xbc\x1b[A\x1b[4D\xba\x1b[2C\xba\x1b[B\x1b[0m",
        b"\x1b[32m" + b"=" * 90 + b"\x1b[0m",
        b"\x1b[?25lHidden cursor and \x1b[38;5;200mtoday's colours\x1b[0m passed over",
    ]
    packets["COLOURS.QWK"] = zip_bytes([
        ("CONTROL.DAT", control),
        ("MESSAGES.DAT", messages_dat(
            message(21, D, USER, "ADA QUILL", "ANSI art", lines(*art)),
            message(22, D, USER, "ADA QUILL", "Attribute codes",
                    lines(b"\x01hHigh \x01rred\x01n and plain")),
            simple(23, lines("No codes here.")))),
        ("HELLO", b"\x1b[2J\x1b[H" + b"".join(line + b"\r\n" for line in art)),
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
    # New files in the layout of a board's own file listing: a heading, an area heading, a
    # separator, sizes in bytes and with K and M, a flag, a line's own date and none, a
    # continuation line, the count at the end.
    packets["SYNCFILE.QWK"] = zip_bytes([
        ("CONTROL.DAT", control),
        ("NEWFILES.DAT", crlf(
            "New files since: Sun Sep 01 2019 19:11:12",
            "",
            "(1) MAIN (1) Utilities",
            "----------------------",
            "unpack  .bas   12.8K unpack.bas",
            "termcfg .zip   27.6K No description given.",
            "allfiles.txt 3007769 List of all files on this board",
            "GAME_OK .ZIP+1861571 05/07/20  A game, patched to run past 1999.",
            "                     | and a second line about the game",
            "BIGDISK .ISO    1.2M 12-01-26  A disk image",
            "",
            "5 Files Listed.")),
    ])
    # Damage in the middle: a block count that is no number, with messages after it.
    damaged = messages_dat(simple(90, lines("Before the damage.")),
                           simple(91, lines("Hidden by the damage.")),
                           simple(92, lines("After the damage.")))
    at = 3 * BLOCK + 116  # the block count of the second message
    packets["MIDDLE.QWK"] = zip_bytes([
        ("CONTROL.DAT", control),
        ("MESSAGES.DAT", damaged[:at] + b"??????" + damaged[at + 6:])])
    # The same after the last message: a block that is no header and no padding.
    packets["FLAGEND.QWK"] = zip_bytes([
        ("CONTROL.DAT", control),
        ("MESSAGES.DAT", messages_dat(simple(97, lines("Before a stray block."))) +
         field(b"\x01 a door's stray block", BLOCK))])
    # Blanks, not NULs, after the messages: padding too.
    packets["BLANKEND.QWK"] = zip_bytes([
        ("CONTROL.DAT", control),
        ("MESSAGES.DAT", messages_dat(simple(93, lines("Blank padding follows."))) +
         b" " * (3 * BLOCK))])
    one = messages_dat(simple(94, lines("One of two.")))
    packets["TWOMSGS.QWK"] = zip_bytes([
        ("CONTROL.DAT", control), ("MESSAGES.DAT", one), ("messages.dat", one)])
    warnings.filterwarnings("ignore", "Duplicate name", UserWarning)  # wanted here
    packets["TWOCTRL.QWK"] = zip_bytes([
        ("CONTROL.DAT", control), ("MESSAGES.DAT", one),
        ("CONTROL.DAT", control_dat("Other Board", "OTHER", USER, CONFS))])
    # A message twice in one packet, and a later packet that brings one of them again beside
    # messages that differ from it only in conference or sender.
    packets["ONCE1.QWK"] = zip_bytes([
        ("CONTROL.DAT", control),
        ("MESSAGES.DAT", messages_dat(simple(1, lines("First.")), simple(2, lines("Second.")),
                                      simple(2, lines("Second.")), simple(3, lines("Third.")))),
    ])
    packets["ONCE2.QWK"] = zip_bytes([
        ("CONTROL.DAT", control),
        ("MESSAGES.DAT", messages_dat(
            simple(3, lines("Third.")), simple(3, lines("Third, elsewhere."), conference=1),
            message(3, D, USER, "EZRA MUNDELL", "A short note", lines("Third, by another.")),
            simple(4, lines("Fourth.")))),
    ])
    # Boards that know the caller by other names than the user's upper-case one: in mixed case,
    # and as a handle.
    for packet, name, bbs_id, user in (("CALLER1.QWK", "Caller Board One", "CALLER1",
                                        "Dorian Valecourt"),
                                       ("CALLER2.QWK", "Caller Board Two", "CALLER2",
                                        "Lamplighter")):
        rows = [(USER, "ADA QUILL"), (user, "ADA QUILL"), (user.lower(), "ADA QUILL"),
                ("ADA QUILL", user), ("ALL", "ADA QUILL")]
        packets[packet] = zip_bytes([
            ("CONTROL.DAT", control_dat(name, bbs_id, user, CONFS)),
            ("MESSAGES.DAT", messages_dat(*[
                message(n + 1, D, to, sender, "Note %d" % (n + 1), lines("Text."))
                for n, (to, sender) in enumerate(rows)])),
        ])
    # Two boards whose names begin alike, the second with code page 437 letters in its ID.
    for packet, name, bbs_id in (("ALIKE1.QWK", "Another Fine ViSiON/3 BBS", "AFV3"),
                                 ("ALIKE2.QWK", "Another World BBS", "\u00ab\u00abWORLD")):
        packets[packet] = zip_bytes([
            ("CONTROL.DAT", control_dat(name, bbs_id, USER, CONFS)),
            ("MESSAGES.DAT", messages_dat(simple(1, lines("Hello from " + name + ".")))),
        ])
    # Every kind of member a reader takes nothing from, and messages whose details the header
    # block, HEADERS.DAT and the kludges give; a second packet brings members of the same names.
    members = [
        ("BLT-0.1", crlf("Bulletin one: the node is back.")),
        ("HELLO", b"\x1b[1;33mWelcome\x1b[0m to the board\r\n"),
        ("NEWS", crlf("News of the week")),
        ("DOOR.ID", crlf("DOOR = Test Door", "CONTROLNAME = TESTDOOR", "CONTROLTYPE = ADD",
                         "CONTROLTYPE = DROP")),
        ("TOREADER.EXT", crlf("ALIAS Lamplighter", "AREA 0 aXP", "AREA 1 pOR")),
        ("VOTING.DAT", crlf("[poll]", "Question: yes?")),
        ("photo.jpg", bytes(range(256)) * 4),
        ("TOOLS.ZIP", zip_bytes([("TOOL.EXE", b"MZ tool")])),
        ("files/readme.txt", crlf("A requested file, with a path")),
        (".hidden", b"dot"),
        ("bad:name?.txt", b"odd name"),
        ("000.NDX", b"\0" * 5),
    ]
    detail_headers = crlf(
        "[80]", "Message-ID: <1.0@test.example>", "X-FTN-MSGID: 21:1/100 0001",
        "Subject: A whole subject that the header block cannot hold at all", "",
        "[180]", "Message-ID: <2.0@test.example>", "In-Reply-To: <1.0@test.example>",
        "X-FTN-REPLY: 21:1/100 0001")
    detail_messages = messages_dat(
        message(101, D, USER, "ADA QUILL", "A WHOLE SUBJECT THAT THE HEADER", lines("Private."),
                status=b"*"),
        message(102, D, "ADA QUILL", USER, "Re: A whole subject", lines("Read, private."),
                status=b"+", conference=1, reply=101),
        message(103, D, USER, "ADA QUILL", "Public",
                lines("@MSGID: 21:1/100 0103", b"\x01REPLY: 21:1/100 0101",
                      "To: the whole committee", "Text."), status=b"-"))
    packets["MEMBERS.QWK"] = zip_bytes(
        [("CONTROL.DAT", control), ("HEADERS.DAT", detail_headers),
         ("MESSAGES.DAT", detail_messages)] + members)
    packets["MEMBERS2.QWK"] = zip_bytes([
        ("BLT-0.1", crlf("Bulletin one, a week later.")),  # before CONTROL.DAT names the board
        ("CONTROL.DAT", control),
        ("hello", b"Hello again\r\n"),
        ("MESSAGES.DAT", messages_dat(simple(104, lines("Later."))))])
    packets.update(thread_pairs())
    return packets


# Conversations that run over two calls: for each case a first and a second packet of a board,
# THRnA.QWK and THRnB.QWK. A message is (number, conference, subject, Message-ID, In-Reply-To,
# X-FTN-MSGID, X-FTN-REPLY, the number it answers), the IDs given in HEADERS.DAT.
THREAD_CONFS = [(1, "One"), (2, "Two")]
THREAD_CASES = [
    # The parent first, the reply in the next packet, linked by In-Reply-To.
    ([(10, 1, "Lamp", "<10@thr>", "", "", "", 0)],
     [(11, 1, "Re: Lamp", "<11@thr>", "<10@thr>", "", "", 0)]),
    # The reply first, its parent in a later packet.
    ([(21, 1, "Re: Ferry", "<21@thr>", "<20@thr>", "", "", 0)],
     [(20, 1, "Ferry", "<20@thr>", "", "", "", 0)]),
    # A parent never sent.
    ([(30, 1, "Hello", "<30@thr>", "", "", "", 0)],
     [(31, 1, "Re: Gone", "<31@thr>", "<nowhere@thr>", "", "", 0)]),
    # By FTN REPLY, where In-Reply-To names nothing stored.
    ([(40, 1, "Echo", "", "", "1:2/3 00000040", "", 0)],
     [(41, 1, "Re: Echo", "", "<unknown@thr>", "1:2/3 00000041", "1:2/3 00000040", 0)]),
    # By the number answered only.
    ([(50, 1, "Tide", "", "", "", "", 0)],
     [(51, 1, "Re: Tide", "", "", "", "", 50)]),
    # Two conferences with the same numbers: the number answered is the one in the reply's own.
    ([(60, 1, "In one", "", "", "", "", 0), (60, 2, "In two", "", "", "", "", 0)],
     [(61, 2, "Re: In two", "", "", "", "", 60)]),
]


def thread_packet(rows):
    records, sections = [], []
    offset = BLOCK
    for number, conference, subject, ident, reply_to, ftn_id, ftn_reply, answers in rows:
        record = message(number, D, "ALL", "ADA QUILL", subject, lines("About " + subject),
                         conference=conference, reply=answers or "")
        section = ["[%x]" % offset]
        for key, value in (("Message-ID", ident), ("In-Reply-To", reply_to),
                           ("X-FTN-MSGID", ftn_id), ("X-FTN-REPLY", ftn_reply)):
            if value:
                section.append("%s: %s" % (key, value))
        sections.append(crlf(*section))
        records.append(record)
        offset += len(record)
    return zip_bytes([
        ("CONTROL.DAT", control_dat("Thread Board", "THREADS", USER, THREAD_CONFS)),
        ("HEADERS.DAT", b"".join(sections)),
        ("MESSAGES.DAT", messages_dat(*records)),
    ])


def thread_pairs():
    packets = {}
    for n, (first, second) in enumerate(THREAD_CASES, 1):
        packets["THR%dA.QWK" % n] = thread_packet(first)
        packets["THR%dB.QWK" % n] = thread_packet(second)
    return packets


def streamed_zip(path, members):
    """A ZIP written member by member from pieces (name, iterable of bytes), so that members of
    a gigabyte cost no memory to write."""
    with zipfile.ZipFile(path, "w") as archive:
        for name, pieces in members:
            info = zipfile.ZipInfo(name, date_time=WHEN)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            with archive.open(info, "w", force_zip64=True) as member:
                for piece in pieces:
                    member.write(piece)


def repeated(byte, count, chunk=1 << 20):
    while count > 0:
        yield byte * min(chunk, count)
        count -= chunk


def huge_fixtures(directory):
    """Packets of a few hundred kilobytes whose members unpack to 120 MB, more than the import
    may hold in memory, yet within what a packet of their size may unpack to (256 times its size
    and 64 MB more, which a member of random bytes, PADDING.DAT, raises): a CONTROL.DAT line, a
    HEADERS.DAT line, a NEWFILES.DAT of two million lines (400 names again and again), a run of
    100 MB of blanks in a message."""
    control = control_dat("Test Board", "TESTBRD", USER, CONFS)
    note = messages_dat(simple(95, lines("A message beside a huge member.")))
    padding = ("PADDING.DAT", [random.Random(350).randbytes(200 << 10)])
    big = 120 << 20
    streamed_zip(os.path.join(directory, "HUGECTRL.QWK"), [
        ("CONTROL.DAT", itertools.chain(repeated(b"N", big),
                                        [b"\r\n" + control.split(b"\r\n", 1)[1]])),
        ("MESSAGES.DAT", [note]), padding])
    streamed_zip(os.path.join(directory, "HUGEHDRS.QWK"), [
        ("CONTROL.DAT", [control]),
        ("HEADERS.DAT", itertools.chain([b"[80]\r\nSubject: "], repeated(b"S", big),
                                        [b"\r\n"])),
        ("MESSAGES.DAT", [note]), padding])
    streamed_zip(os.path.join(directory, "MANYFILE.QWK"), [
        ("CONTROL.DAT", [control]),
        ("NEWFILES.DAT", itertools.repeat(b"".join(
            b"F%07d.ZIP     1024 12-18-26  A file listed again and again\r\n" % i
            for i in range(400)), 5000)), padding])  # two million lines
    text = b"Before the blanks." + LINE_END + b" " * (100 << 20) + b"After them." + LINE_END
    streamed_zip(os.path.join(directory, "BLANKS.QWK"), [
        ("CONTROL.DAT", [control]),
        ("MESSAGES.DAT", [messages_dat(simple(96, text))]), padding])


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


def big_packet(count, first=1):
    """A packet of `count` messages of a few lines of varied words, so that it packs about as
    tightly as real mail does; their numbers start at `first`."""
    rng = random.Random(count)
    records = []
    for i in range(first - 1, first - 1 + count):
        body = [" ".join(rng.choice(WORDS) for _ in range(rng.randint(4, 14)))
                for _ in range(rng.randint(2, 9))]
        records.append(message(i + 1, D, USER if i % 7 == 0 else "ALL", "ADA QUILL",
                               "Big packet message %d" % i, lines(*body), conference=i % 5))
    confs = [(n, "Conference %d" % n) for n in range(5)]
    return zip_bytes([("CONTROL.DAT", control_dat("Big Board", "BIGBRD", USER, confs)),
                      ("MESSAGES.DAT", messages_dat(*records))])


def board_packet(path, lines_count, messages_count):
    """A board of `messages_count` messages, a HEADERS.DAT section for each, a NEWFILES.DAT of
    `lines_count` lines and members of the kinds a reader takes nothing from, written as it is
    made, for the import's peak memory."""
    rng = random.Random(messages_count)
    confs = [(n, "Conference %d" % n) for n in range(20)]

    def records():
        yield field(b"Produced by the Big Board door", BLOCK)
        for i in range(messages_count):
            body = [" ".join(rng.choice(WORDS) for _ in range(rng.randint(4, 14)))
                    for _ in range(rng.randint(2, 9))]
            yield message(i + 1, D, USER if i % 7 == 0 else "ALL", "ADA QUILL",
                          "Big board message %d" % i, lines(*body), conference=i % 20,
                          status=b"*" if i % 11 == 0 else b" ", reply=i if i % 3 else 0)

    def sections():
        offset = BLOCK
        # The offsets follow the records as they are made again with the same seed.
        again = random.Random(messages_count)
        for i in range(messages_count):
            body = [" ".join(again.choice(WORDS) for _ in range(again.randint(4, 14)))
                    for _ in range(again.randint(2, 9))]
            blocks = 1 + (len(lines(*body)) + BLOCK - 1) // BLOCK
            yield crlf("[%x]" % offset, "Message-ID: <%d.big@big.example>" % (i + 1),
                       "Subject: Big board message %d, with a subject longer than its field" % i,
                       "")
            offset += blocks * BLOCK

    def listing():
        for first in range(0, lines_count, 10000):
            yield b"".join(b"N%07d.ZIP   %6d 12-18-26  File number %d of the listing\r\n"
                           % (n, n % 999983, n)
                           for n in range(first, min(first + 10000, lines_count)))

    streamed_zip(path, [
        ("CONTROL.DAT", [control_dat("Big Board", "BIGBRD", USER, confs)]),
        ("DOOR.ID", [crlf("DOOR = Big Door", "CONTROLNAME = BIGDOOR", "CONTROLTYPE = ADD")]),
        ("TOREADER.EXT", [crlf("ALIAS Lamplighter", *["AREA %d aX" % n for n, _ in confs])]),
        ("BLT-0.1", [crlf("A bulletin of the big board") * 200]),
        ("HELLO", [b"\x1b[1;33mWelcome\x1b[0m\r\n" * 100]),
        ("HEADERS.DAT", sections()),
        ("MESSAGES.DAT", records()),
        ("NEWFILES.DAT", listing())])


# ---------------------------------------------------------------------------------------------
# A busy board's packet, shaped like the ones a Synchronet board hands out today: about 2,000
# messages in 15 conferences, a HEADERS.DAT section for each, text as today's editors write it
# (long unwrapped paragraphs, quoted replies, now and then ANSI colours or a UTF-8 message) and a
# NEWFILES.DAT of about 24,000 lines in the board's file-listing layout. For the benchmarks, and
# as a fixture of real proportions; it is written on demand, never stored.

SYNC_BOARD = "Quarrystone Relay"
SYNC_ID = "QUARRY"
SYNC_USER = "Dorian Valecourt"
SYNC_HOST = "quarrystone.example"
SYNC_MESSAGES = 2000
SYNC_CONFS = [  # number, name, share of the messages
    (0, "E-mail", 1), (1001, "General", 14), (1002, "Sysop Chat", 4), (1003, "Tech Support", 9),
    (1004, "Buy Sell Trade", 3), (2001, "RN-General", 16), (2002, "RN-Retro", 12),
    (2003, "RN-Programming", 9), (2004, "RN-Ham Radio", 5), (2005, "RN-BBS Ads", 2),
    (2006, "RN-Linux", 8), (3001, "WN Chatter", 7), (3002, "WN Games", 4), (3003, "WN Doors", 3),
    (3004, "WN Weather", 3)]

SYNC_PEOPLE = [
    "Ada Quill", "Tobias Wendell", "Greta Solway", "Ezra Mundell", "Nell Brackenridge",
    "Corwin Ashby", "Mira Thistlewood", "Holt Varga", "Juniper Okafor", "Silas Penhallow",
    "Rowan Kettering", "Imke Sorensen", "Barnaby Clough", "Talia Westergaard", "Osric Fenwick",
    "Petra Lindqvist", "Wystan Hale", "Noor Haddad", "Cyrus Blackmere", "Linnea Fairweather",
    "Emrys Caldwell", "Odalys Renteria", "Fergus Mallory", "Sunniva Dahl", "Quentin Harrow",
    "Bartholomew Quillfeather-Ashdown", "Marguerite Delacroix-Wynne", "Old Salt", "Bitflipper",
    "Captain Carrier", "Null Modem", "Phosphor Ghost", "The Lamplighter", "Zed", "Kilobaud",
    "Stormcrow", "Hexadecimal Harriet", "Wirewrap", "Sysop", "Dorian Valecourt"]

SYNC_WORDS = (
    "the of and to a in is it that for on with as was this be are have not at but by from or "
    "one all they we you he she there an which their can if will what about when would up out "
    "so no more time some like into just only other could than then now these its also two "
    "after first new way because any our most even over back where much through good still "
    "board modem packet reader door caller sysop message thread reply echo network node mail "
    "upload download archive file listing conference baud terminal telnet ansi screen "
    "keyboard floppy drive disk sector driver printer monitor serial port cable router "
    "firmware kernel compiler source patch release version bug crash restart backup restore "
    "weather storm rain wind snow coast harbour ferry lighthouse lantern brass rope chart "
    "radio antenna band signal contest license callsign repeater frequency tower "
    "game score level dungeon player quest tournament league ladder "
    "yesterday tonight tomorrow week month year morning evening weekend holiday "
    "think know remember believe guess suppose wonder hope try found tried fixed broke built "
    "bought sold traded sent received posted read wrote quoted asked answered "
    "old new fast slow small large cheap expensive working broken original spare genuine "
    "great fine awful strange useful simple hard easy quiet busy late early "
    "really probably maybe perhaps actually certainly already almost never always often "
    "computer machine system setup config option setting menu prompt command script "
    "power supply capacitor board socket chip memory card slot jumper switch fan").split()

SYNC_TOPICS = [
    "Modem strings for the new node", "Anyone still running a 286?", "Weekend weather",
    "Door game tournament results", "Recapping an old power supply", "Telnet versus SSH",
    "Which QWK reader do you use", "Looking for a serial cable", "Antenna on the roof",
    "Lost my password again", "Nodelist update", "Christmas net schedule",
    "Compiler errors on the new release", "Floppy drive alignment", "Best terminal font",
    "Selling spare keyboards", "Storm knocked the node off line", "Message base pack",
    "New file echo", "Kernel upgrade went badly", "Ladder standings", "Sysop meeting notes",
    "Restoring a backup from tape", "ANSI art pack released", "Dial-up still works",
    "The long thread about line noise", "Repeater outage on Tuesday", "Trading disk images",
    "What was your first BBS?", "Node 3 is down for maintenance",
    "A question about the file areas and the upload ratio rules this month"]


def sync_sentence(rng):
    words = [rng.choice(SYNC_WORDS) for _ in range(rng.randint(5, 18))]
    if rng.random() < 0.3:
        words[rng.randrange(1, len(words))] += ","
    return " ".join(words).capitalize() + rng.choice(".....?!")


def sync_paragraph(rng, sentences):
    return " ".join(sync_sentence(rng) for _ in range(sentences))


def wrapped(text, width, prefix=""):
    rows, row = [], ""
    for word in text.split(" "):
        if row and len(prefix) + len(row) + 1 + len(word) > width:
            rows.append(prefix + row)
            row = word
        else:
            row = row + " " + word if row else word
    return rows + [prefix + row]


def initials(name):
    return "".join(part[0] for part in name.replace("-", " ").split())[:2].upper()


def sync_body(rng, sender, quoted):
    """The text lines of one message and its paragraphs; `quoted` is the message answered as
    (subject, sender, to, when, paragraphs) or None. QWKE kludges are added by the caller."""
    rows, paragraphs = [], []
    unwrapped = rng.random() < 0.45  # today's editors leave paragraphs as one line
    if quoted is not None:
        subject, old_sender, old_to, when, old_paragraphs = quoted
        rows += ["  Re: " + subject, "  By: %s to %s on %s" % (old_sender, old_to, when), ""]
        mark = " %s> " % initials(old_sender)
        for paragraph in old_paragraphs[:rng.randint(1, 3)]:
            rows += wrapped(paragraph, 76, mark)
        rows.append("")
    for _ in range(rng.choice((1, 1, 2, 2, 3, 4, 6))):
        paragraphs.append(sync_paragraph(rng, rng.randint(1, 11)))
        rows += [paragraphs[-1]] if unwrapped else wrapped(paragraphs[-1], 76)
        rows.append("")
    if rng.random() < 0.7:
        rows.append(sender.split()[0])
    return rows, paragraphs


def sync_colour(rng, rows):
    """A few lines in ANSI colours, as a caller's signature block or a sysop's notice."""
    colours = ["\x1b[1;33m", "\x1b[0;36m", "\x1b[1;31;44m", "\x1b[0;32m", "\x1b[1;37;45m"]
    banner = ["\x1b[0m" + rng.choice(colours) + "\xdb\xdb\xb2\xb1\xb0 " + rng.choice(SYNC_TOPICS) +
              " \xb0\xb1\xb2\xdb\xdb\x1b[0m"]
    for i in rng.sample(range(len(rows)), min(3, len(rows))):
        if rows[i]:
            rows[i] = rng.choice(colours) + rows[i] + "\x1b[0m"
    return banner + [""] + rows


def sync_encode(rows, utf8):
    """The text of a message; rows that are not UTF-8 hold code page 437 bytes as the characters
    of the same numbers ("\xfe" is the square, "\xdb" the full block)."""
    return LINE_END.join(row.encode("utf-8") if utf8 else row.encode("latin-1")
                         for row in rows) + LINE_END


def synchronet_messages(rng):
    """MESSAGES.DAT and HEADERS.DAT: messages grouped by conference, as boards write them."""
    shares = [share for _, _, share in SYNC_CONFS]
    counts = [SYNC_MESSAGES * share // sum(shares) for share in shares]
    counts[1] += SYNC_MESSAGES - sum(counts)
    blocks = [field(b"Produced by Quarrystone Relay QWK door 3.20", BLOCK)]
    sections = []
    offset = BLOCK
    for (conference, _, _), count in zip(SYNC_CONFS, counts):
        number = rng.randint(1200, 48000)
        day, minute = 6, rng.randint(0, 600)
        threads = []  # (subject, sender, to, when, paragraphs, number, id) of earlier ones
        for _ in range(count):
            number += rng.choice((1, 1, 1, 2, 3))
            minute += rng.randint(3, 420)
            day, minute = day + minute // 1440, minute % 1440
            day = min(day, 20)
            when = (2026, 12, day, minute // 60, minute % 60, rng.randint(0, 59))
            sender = rng.choice(SYNC_PEOPLE)
            if conference == 0:
                to, sender = SYNC_USER, rng.choice(SYNC_PEOPLE[:-1])
            elif rng.random() < 0.12 and sender != SYNC_USER:
                to = SYNC_USER
            else:
                to = "All"
            quoted, reply, reply_id = None, 0, None
            if threads and rng.random() < 0.55:
                answered = rng.choice(threads[-30:])
                quoted, reply, reply_id = answered[:5], answered[5], answered[6]
                subject = quoted[0] if quoted[0].startswith("Re: ") else "Re: " + quoted[0]
                if to == "All" and rng.random() < 0.5 and quoted[1] != sender:
                    to = quoted[1]
            else:
                subject = rng.choice(SYNC_TOPICS)
            stamp = "%s Dec %02d %d %02d:%02d %s" % (  # in words of no locale
                "Mon Tue Wed Thu Fri Sat Sun".split()[datetime.date(*when[:3]).weekday()],
                when[2], when[0], (when[3] + 11) % 12 + 1, when[4], "ap"[when[3] >= 12] + "m")
            rows, paragraphs = sync_body(rng, sender, quoted)
            ident = "<%08X.%d.sub%d@%s>" % (calendar.timegm(when) & 0xFFFFFFFF, number,
                                            conference, SYNC_HOST)
            threads.append((subject, sender, to, stamp, paragraphs, number, ident))
            utf8 = rng.random() < 0.02
            if utf8:
                rows.insert(0, "Caf\u00e9 au lait \u2014 \u201cquoted\u201d, \u00bd price, \u2603")
            elif rng.random() < 0.04:
                rows = sync_colour(rng, rows)
            tagline = rng.choice(SYNC_TOPICS)
            rows += ["---", " \xfe Quarrystone Relay \xfe " + SYNC_HOST + " \xfe " + tagline[:40]]
            kludges = ["%s: %s" % (key, value) for key, value in
                       (("To", to), ("From", sender), ("Subject", subject)) if len(value) > 25]
            if kludges:
                rows = kludges + [""] + rows
            text = sync_encode(rows, utf8)
            status = b"*" if conference == 0 else rng.choice((b" ", b" ", b" ", b"-"))
            date = "%02d-%02d-%02d" % (when[1], when[2], when[0] % 100)
            record = message(number, date, to, sender, subject, text, conference=conference,
                             status=status, time="%02d:%02d" % when[3:5], reply=reply)
            blocks.append(record)
            zone = "-0500"
            written = "%04d%02d%02d%02d%02d%02d%s" % (when + (zone,))
            section = ["[%x]" % offset, "Utf8: %s" % ("true" if utf8 else "false"),
                       "Message-ID: " + ident]
            if reply_id:
                section.append("In-Reply-To: " + reply_id)
            section += ["WhenWritten: " + written, "WhenImported: " + written,
                        "WhenExported: 20261220211500-0500",
                        "ExportedFrom: %s %d %d" % (SYNC_ID, conference, number),
                        "Sender: " + sender, "Organization: " + SYNC_BOARD,
                        "Subject: " + subject, "To: " + to]
            if conference >= 2000:
                section.append("SenderNetAddr: %s" % rng.choice(("QUARRY", "LANTERN", "MOSSGATE",
                                                                  "TIDEPOOL", "WEIRHOUSE")))
            if rng.random() < 0.6:
                section += ["Editor: " + rng.choice(("fseditor.js", "SlyEdit", "web")),
                            "Columns: 80"]
            section.append("Conference: %d" % conference)
            sections.append(crlf(*section) + b"\r\n")
            offset += len(record)
    return b"".join(blocks), b"".join(sections)


SYNC_LIBRARIES = [
    ("MAIN", ["Uploads", "Utilities", "Text Files", "Graphics", "Sysop Picks"]),
    ("RETRO", ["DOS Games", "DOS Utilities", "Amiga", "C64", "Atari ST", "CP/M", "Manuals"]),
    ("BBS", ["BBS Software", "Doors", "ANSI Art", "Nodelists", "Mailers", "Offline Readers"]),
    ("DEV", ["Programming", "Libraries", "Source Code", "Compilers"]),
    ("LINUX", ["Distributions", "Tools", "Kernel"]),
    ("HAM", ["Logging", "Digital Modes", "Antennas"]),
    ("MEDIA", ["Music Modules", "Pictures", "Fonts", "Demoscene"])]
SYNC_STEMS = ("pkz arj lha zoo unp hex edit term tel mail pack door game mod s3m gif pcx font "
              "tool util kit fix patch disk copy sort list view find scan dump boot menu chat "
              "wx net ftp qwk ans art demo intro tiny mega super quick").split()
SYNC_EXTENSIONS = ("ZIP", "ZIP", "ZIP", "zip", "LZH", "ARJ", "TXT", "txt", "EXE", "GIF", "7z",
                   "tgz", "mod", "ans", "DOC", "bas", "c")
SYNC_DESCRIPTIONS = [
    "No description given.", "Shareware version, registration key not included",
    "Unregistered copy; works for thirty days", "Source code and makefile",
    "Patched to run past the year 1999", "Complete with manual and sample data",
    "ANSI art collection from the winter pack", "Nodelist for this week",
    "Terminal program with ZMODEM and ANSI music", "Text file about the history of the net",
    "Door game, multi-node, with a sysop editor", "Disk image of the original release",
    "Utility to sort and list archives", "Module tracked in four channels",
    "Font pack for the console", "Picture in 320x200, 256 colours"]


SYNC_LONG_NAMES = ("%s-release-%d.tar.gz", "CONTROLS.%.0s%d.S", "%s.v%d.readme", "%s_%d.tar.xz",
                   "%s+%d.zip")


def sync_name_columns(name):
    """A name as the board's listing prints it: the dot and the extension right-aligned so that
    they end in column 12, the base left-aligned and padded (an extension of 12 or more, or a
    name with no extension, whole); a longer name whole."""
    dot = name.rfind(".")
    if dot < 0 or len(name) - dot >= 12:
        return name.ljust(12)
    base, extension = name[:dot], name[dot:]
    if len(base) > 12 - len(extension):
        return name  # a board that allows long names prints them whole
    return base.ljust(12 - len(extension)) + extension


def sync_size(rng, style):
    size = int(rng.lognormvariate(11, 1.8)) + 100
    if style == "bytes" or (style == "mixed" and rng.random() < 0.3):
        return str(size)[-7:]
    if size < 1024 * 1024:
        return "%.1fK" % (size / 1024) if size < 100 * 1024 else "%dK" % (size // 1024)
    return "%.1fM" % (size / 1024 / 1024)


def name_field(name):
    """The 11-byte name field the Viewer's file index stores a name in: an 8.3 name as it is,
    any other cut as the import cuts a capture's names."""
    base, dot, extension = name.partition(".")
    if 1 <= len(base) <= 8 and len(extension) <= 3 and "." not in extension and (
            extension or not dot):
        return base.ljust(8) + extension.ljust(3)
    cut = name.find(".") if "." in name else 7
    return name[:cut][:8].ljust(8) + name[cut + 1:cut + 4].ljust(3)


def synchronet_newfiles(rng, wanted_lines=24000, listed_files=None):
    """NEWFILES.DAT in the board's file-listing layout, about `wanted_lines` lines. Where
    `listed_files` is a list, it gets each file's (name, area heading), every name field once."""
    areas = [(lib + 1, name, d + 1, dir_name) for lib, (name, dirs) in enumerate(SYNC_LIBRARIES)
             for d, dir_name in enumerate(dirs)]
    weights = [rng.randint(1, 12) for _ in areas]
    budget = wanted_lines - 4 - 4 * len(areas)
    out = ["New files since: Sun Dec 13 2026 21:09:55", ""]
    listed = 0
    fields = set()
    for (lib, lib_name, number, dir_name), weight in zip(areas, weights):
        heading = "(%d) %s (%d) %s" % (lib, lib_name, number, dir_name)
        out += [heading, ("\xc4" if lib == 6 else "-") * len(heading)]
        style = rng.choice(("bytes", "suffix", "mixed"))
        dated = rng.random() < 0.4
        area_lines = budget * weight // sum(weights)
        used = 0
        while used < area_lines:
            stem = rng.choice(SYNC_STEMS) + rng.choice(SYNC_STEMS)[:rng.randint(0, 3)]
            stem = (stem + str(rng.randint(0, 999)))[:8]
            extension = rng.choice(SYNC_EXTENSIONS)
            pick = rng.random()
            if pick < 0.03:  # a long name, printed whole
                name = rng.choice(SYNC_LONG_NAMES) % (stem, rng.randint(1, 99))
            elif pick < 0.04:  # bytes over 127 (code page 437 letters)
                name = rng.choice(("m\x81sik", "caf\x82", "\x9aber", "ni\xa4o")) + stem[:3] + ".zip"
            elif pick < 0.05:
                name = "-" + stem[:7] + "." + extension
            else:
                name = stem + "." + extension
            if extension.islower():
                name = name.lower()
            if listed_files is not None:
                if name_field(name) in fields:
                    continue
                fields.add(name_field(name))
                listed_files.append((name, heading))
            more = rng.choice((0,) * 12 + (1, 1, 2, 3))  # lines of an extended description
            flag = "+" if more or rng.random() < 0.02 else " "
            size = sync_size(rng, style)
            date = "%02d/%02d/%02d  " % (rng.randint(1, 12), rng.randint(1, 28),
                                         rng.randint(0, 99)) if dated else ""
            description = rng.choice(SYNC_DESCRIPTIONS)
            if rng.random() < 0.3:
                description = sync_sentence(rng)[:58]
            out.append("%s%s%7s %s%s" % (sync_name_columns(name), flag, size, date, description))
            used += 1
            listed += 1
            for _ in range(more):
                out.append(" " * 21 + sync_sentence(rng)[:58])
                used += 1
        out.append("")
    out += ["%d Files Listed." % listed]
    return crlf(*[row.encode("latin-1") for row in out])


def synchronet_packet():
    rng = random.Random(20261220)
    messages_data, headers_data = synchronet_messages(rng)
    confs = [(number, name) for number, name, _ in SYNC_CONFS]
    control = crlf(SYNC_BOARD, "Westmarch, Quarry County", "telnet://" + SYNC_HOST,
                   "Ada Quill, Sysop", "0," + SYNC_ID, "12-20-2026,21:15:00", SYNC_USER, "",
                   "0", "0", str(len(confs) - 1), *[x for c in confs for x in (str(c[0]), c[1])],
                   "HELLO", "BBSNEWS", "GOODBYE")
    door = crlf("DOOR = Quarrystone Relay QWK", "VERSION = 3.20", "SYSTEM = " + SYNC_BOARD,
                "CONTROLNAME = " + SYNC_ID, "CONTROLTYPE = ADD", "CONTROLTYPE = DROP",
                "MIXEDCASE = YES")
    # The board packs its work directory by name, so the members come in alphabetical order.
    return zip_bytes(sorted([
        ("CONTROL.DAT", control), ("DOOR.ID", door), ("HEADERS.DAT", headers_data),
        ("MESSAGES.DAT", messages_data), ("NEWFILES.DAT", synchronet_newfiles(rng))]))


def listing_fixture(directory):
    """LISTING.QWK, a packet whose NEWFILES.DAT is a small listing in the board's own layout (every
    layout of a file line, headings, separators of both kinds, extended descriptions, the count
    line), each name field once; and LISTING.TXT, each listed file's name and area heading,
    separated by a tab, a line each, in the order of the listing."""
    listed = []
    newfiles = synchronet_newfiles(random.Random(26), 700, listed)
    with open(os.path.join(directory, "LISTING.QWK"), "wb") as out:
        out.write(zip_bytes([("CONTROL.DAT", control_dat("Test Board", "TESTBRD", USER, CONFS)),
                             ("NEWFILES.DAT", newfiles)]))
    with open(os.path.join(directory, "LISTING.TXT"), "wb") as out:
        out.write(b"".join(("%s\t%s\n" % pair).encode("latin-1") for pair in listed))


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
        huge_fixtures(argv[2])
        listing_fixture(argv[2])
        return 0
    if len(argv) in (4, 5) and argv[1] == "--big":
        with open(argv[3], "wb") as out:
            out.write(big_packet(int(argv[2]), int(argv[4]) if len(argv) == 5 else 1))
        return 0
    if len(argv) == 4 and argv[1] == "--listing":
        count = int(argv[2])
        streamed_zip(argv[3], [
            ("CONTROL.DAT", [control_dat("Test Board", "TESTBRD", USER, CONFS)]),
            ("NEWFILES.DAT", (b"".join(b"N%07d.ZIP   %6d 12-18-26  File number %d of the listing\r\n"
                                       % (n, n % 999983, n)
                                       for n in range(first, min(first + 10000, count)))
                              for first in range(0, count, 10000)))])
        return 0
    if len(argv) == 5 and argv[1] == "--board":
        board_packet(argv[4], int(argv[2]), int(argv[3]))
        return 0
    if len(argv) == 3 and argv[1] == "--synchronet":
        with open(argv[2], "wb") as out:
            out.write(synchronet_packet())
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
