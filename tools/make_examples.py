#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the example data of examples/: the two configuration files and the captures that the
dialer leaves after calling three BBS systems, plus a second call of one of them in
examples/second-call/. Every system, person and program in it is made up.

    python3 tools/make_examples.py            # (re)writes examples/
    python3 tools/make_examples.py --check    # fails when examples/ differs from what it writes

The output is the same on every run: all choices come from a seeded generator. Before anything
is written, every capture is checked against the rules the Viewer's import reads it by (columns of
a file line, the header keywords and the 79-blank separator of a message, the 13 account lines).
"""

import os
import random
import sys

CRLF = "\r\n"

USER_FIRST = "DORIAN"
USER_LAST = "VALECOURT"
USER = USER_FIRST + " " + USER_LAST

# ---------------------------------------------------------------------------------------------
# Made-up people of the message boards.
PEOPLE = [
    "HESTER MORLANDE", "CALLUM DREWITT", "PIPER ASHGROVE", "TOBIAS WENDELL", "MARISOL TEAGUE",
    "OSWIN HARTLEBURY", "IMOGEN FARRIDGE", "LUCAN PELLWORTH", "NELL BRACKENRIDGE",
    "RUFUS OAKSHOTT", "WINIFRED CALLOW", "EZRA MUNDELL", "GRETA SOLWAY", "AMBROSE KETTERING",
]

# Made-up programs: a name for the file and for the description.
PROGRAMS = [
    ("QWIKTERM", "QwikTerm", "terminal program with script language"),
    ("FASTDIAL", "FastDial", "auto-dialer with redial and call log"),
    ("ZMODEMX", "ZModemX", "external file transfer protocol driver"),
    ("DISKCAT", "DiskCat", "catalogs your floppies into one index"),
    ("DIRSORT", "DirSort", "sorts directories by name, date or size"),
    ("SNAPBAK", "SnapBak", "incremental hard disk backup utility"),
    ("MEMVIEW", "MemView", "shows what is loaded in memory and where"),
    ("KEYMACRO", "KeyMacro", "keyboard macro recorder, TSR, 6K"),
    ("TEXTPAL", "TextPal", "small text editor with word wrap"),
    ("VIRSCAN", "VirScan", "scans boot sectors and files for viruses"),
    ("CRUNCHR", "Cruncher", "squeezes EXE files, runs them unchanged"),
    ("QWKREAD", "QwkRead", "off-line mail reader for message packets"),
    ("LOGSTAT", "LogStat", "statistics from your terminal call logs"),
    ("PRNSET", "PrnSet", "printer setup menu for dot matrix printers"),
    ("CLOCKSET", "ClockSet", "sets the clock from a time service by modem"),
    ("HEXEDIT", "HexEdit", "hex file and disk sector editor"),
    ("FINDDUP", "FindDup", "finds duplicate files across all drives"),
    ("LABELMKR", "LabelMkr", "prints disk labels from directory lists"),
    ("CALNDR", "Calndr", "pop-up calendar and appointment list"),
    ("BATCHX", "BatchX", "batch file enhancer: menus, colours, boxes"),
]

GAMES = [
    ("STARLANE", "Star Lanes", "space trading game for one to four players"),
    ("DUNGEON9", "Dungeon Nine", "text adventure in a sunken abbey"),
    ("GOBLINS", "Goblin Run", "arcade maze game, CGA/EGA"),
    ("WORDHUNT", "WordHunt", "word search puzzle generator"),
    ("CHESSMTE", "ChessMate", "chess with 9 levels and opening book"),
    ("TANKWAR", "TankWar", "artillery duel for two players"),
    ("SOLITR", "Solitr", "seven solitaire card games in one"),
    ("MINEFLD", "Minefield", "find the mines before they find you"),
    ("PINBALL", "PinBall", "pinball with three tables, EGA"),
    ("BLOCKOUT", "BlockOut", "falling blocks puzzle, very addictive"),
    ("TRIVIA90", "Trivia 90", "1500 trivia questions in ten categories"),
    ("YAHTZE", "Dice Five", "dice poker against the computer"),
]

DOORS = [
    ("TRADEWAR", "Trade Routes", "multi-node space trading door"),
    ("LORDLAND", "Lord of the Land", "fantasy role playing door"),
    ("BBSPOLL", "BBS Poll", "voting booth door for callers"),
    ("ONELINER", "OneLiner", "callers leave a one line message"),
    ("DOORKIT", "DoorKit", "door programming library for Turbo C"),
    ("LOTTODR", "Lotto Door", "daily lottery for time credits"),
    ("QUIZDOOR", "QuizDoor", "trivia door with monthly high scores"),
]

GRAPHICS = [
    "SUNSET", "HARBOR", "LIGHTHSE", "MOUNTAIN", "EAGLE", "TIGER", "ORCHID", "SAILBOAT",
    "NEBULA", "CASTLE", "WATERFAL", "BRIDGE", "DESERT", "GLACIER", "VOLCANO", "FOREST",
]
GRAPHIC_WORDS = {
    "SUNSET": "sunset over the bay", "HARBOR": "fishing harbor at dawn",
    "LIGHTHSE": "lighthouse on a rocky point", "MOUNTAIN": "snow covered mountain range",
    "EAGLE": "eagle in flight", "TIGER": "tiger resting in tall grass",
    "ORCHID": "orchid close-up", "SAILBOAT": "sailboat on open water",
    "NEBULA": "nebula, false colour", "CASTLE": "castle ruin in the fog",
    "WATERFAL": "waterfall in a green gorge", "BRIDGE": "old stone bridge",
    "DESERT": "desert dunes at noon", "GLACIER": "glacier and blue ice",
    "VOLCANO": "volcano at night", "FOREST": "autumn forest path",
}

TEXTS = [
    ("MODEMFAQ", "TXT", "Answers to common modem questions, rev. 4"),
    ("ATCMDS", "TXT", "AT command set reference for 2400 baud modems"),
    ("BBSLIST", "TXT", "Local BBS list, updated monthly"),
    ("NEWUSER", "DOC", "Read this first: how to use this board"),
    ("ETIQUET", "TXT", "Message base etiquette for new callers"),
    ("DOSTIPS", "TXT", "Fifty tips for DOS 3.3 and 4.01"),
    ("HDGUIDE", "TXT", "Hard disk buying guide, MFM vs RLL"),
    ("PROTOCOL", "TXT", "File transfer protocols compared"),
    ("VIRUSES", "TXT", "What viruses do and how to stay clean"),
    ("ARCHIVES", "TXT", "Archive formats: ARC, ZOO, LZH explained"),
    ("GLOSSARY", "TXT", "Glossary of BBS and modem terms"),
    ("ANSICODE", "TXT", "ANSI escape codes for colour screens"),
]

SOURCES = [
    ("CRC16", "C", "CRC-16 routines in C"),
    ("XMODEM", "C", "Minimal XMODEM sender and receiver in C"),
    ("SORTS", "BAS", "Sorting algorithms in BASIC with timings"),
    ("FASTSCRN", "ASM", "Direct video writes, snow free on CGA"),
    ("MOUSELIB", "PAS", "Mouse unit for Turbo Pascal"),
    ("COMMLIB", "ZIP", "Interrupt driven serial port library"),
    ("WINDOWS", "BAS", "Text windows and menus for QuickBASIC"),
    ("DATECALC", "PAS", "Date arithmetic unit, leap years handled"),
    ("HELLO", "C", "The classic first program, with comments"),
    ("MATHPAK", "LIB", "Fixed point math library for C"),
]

EXTRA_LINES = [
    "Requires 512K and DOS 3.0 or later.",
    "Shareware, registration brings the printed manual.",
    "Fixes the bug with long file names in the log.",
    "Includes documentation and sample files.",
    "Works with Hercules, CGA, EGA and VGA.",
    "Uploaded by the author.",
    "Now with mouse support and a setup program.",
]


def fixed(text, width):
    return (text + " " * width)[:width]


def file_line(base, ext, size, date, description):
    """One line of a file listing: name to column 14, size in 15-21, date in 24-31, text from 34."""
    name = base + ("." + ext if ext else "")
    line = fixed(name, 14) + "%7d" % size + "  " + date + "  " + description
    return line


class Listing:
    """A file listing as a BBS shows it: headings, blank lines, files and continuation lines."""

    def __init__(self):
        self.lines = []
        self.files = []  # (base, ext, date)

    def heading(self, title):
        self.lines.append("")
        self.lines.append(" " * 24 + title)
        self.lines.append(" " * 24 + "-" * len(title))
        self.lines.append("")

    def add(self, base, ext, size, date, description, more=None):
        # A description longer than the line has room for goes on in continuation lines.
        words, first = description.split(), ""
        while words and len(first) + 1 + len(words[0]) <= 47:
            first = (first + " " + words.pop(0)).strip()
        self.lines.append(file_line(base, ext, size, date, first))
        self.files.append((base, ext, date))
        for extra in ([" ".join(words)] if words else []) + ([more] if more else []):
            self.lines.append(" " * 31 + "| " + extra)


def date_text(month, day, year):
    return "%02d-%02d-%02d" % (month, day, year)


def days_before(date, days):
    """date as (month, day, year); goes back `days` days (30-day months are close enough, but the
    result is always a real calendar date)."""
    import datetime
    month, day, year = date
    d = datetime.date(1900 + year, month, day) - datetime.timedelta(days=days)
    return (d.month, d.day, d.year - 1900)


def spread_date(rng, newest, oldest_days, newest_days=0):
    return date_text(*days_before(newest, rng.randint(newest_days, oldest_days)))


def version(rng):
    return "%d%d" % (rng.randint(1, 4), rng.randint(0, 9))


def days_between(older, newer):
    import datetime
    return (datetime.date(1900 + newer[2], newer[0], newer[1]) -
            datetime.date(1900 + older[2], older[0], older[1])).days


def build_listing(rng, sections, last_connect, call, new_count, old_days=700):
    """sections: list of (title, [(base, ext, size, description, more)]). `new_count` files picked
    at random are dated from the last connect date to the day of the call, the others before."""
    listing = Listing()
    all_files = [(si, fi) for si, (_, files) in enumerate(sections) for fi in range(len(files))]
    fresh = set(rng.sample(all_files, new_count))
    for si, (title, files) in enumerate(sections):
        listing.heading(title)
        for fi, (base, ext, size, description, more) in enumerate(files):
            if (si, fi) in fresh:
                date = spread_date(rng, call, days_between(last_connect, call))
            else:
                date = spread_date(rng, last_connect, old_days, 1)
            listing.add(base, ext, size, date, description, more)
    return listing


def program_files(rng, programs, count, exts=("ZIP", "ARC", "LZH", "ZOO")):
    files = []
    for base, title, what in rng.sample(programs, count):
        v = version(rng)
        name = (base[: 8 - len(v)] + v) if len(base) + len(v) > 8 else base + v
        ext = rng.choice(exts)
        description = "%s v%s.%s - %s" % (title, v[0], v[1], what)
        more = rng.choice(EXTRA_LINES) if rng.random() < 0.25 else None
        files.append((name, ext, rng.randint(18, 420) * 1024 + rng.randint(0, 1023), description,
                      more))
    return files


def game_files(rng, games, count):
    files = []
    for base, title, what in rng.sample(games, count):
        files.append((base, rng.choice(["ZIP", "ARC", "EXE"]),
                      rng.randint(30, 360) * 1024 + rng.randint(0, 1023),
                      "%s - %s" % (title, what), None))
    return files


def graphic_files(rng, count, prefix=""):
    files = []
    for base in rng.sample(GRAPHICS, count):
        name = (prefix + base)[:8]
        files.append((name, "GIF", rng.randint(40, 250) * 1024 + rng.randint(0, 1023),
                      "%s, 320x200x256" % GRAPHIC_WORDS[base].capitalize(), None))
    return files


def text_files(rng, texts, count):
    files = []
    for base, ext, what in rng.sample(texts, count):
        files.append((base, ext, rng.randint(2, 90) * 1024 + rng.randint(0, 1023), what, None))
    return files


def numbered_files(rng, stem, ext, count, what, start=1):
    files = []
    for n in range(start, start + count):
        files.append(("%s%02d" % (stem, n), ext, rng.randint(8, 120) * 1024 + rng.randint(0, 1023),
                      "%s, issue %d" % (what, n), None))
    return files


# ---------------------------------------------------------------------------------------------
# Messages

SUBJECTS = [
    ("HELLO FROM A NEW CALLER", [
        "Hi everyone, I found this board on the local BBS list last week.",
        "I run a 2400 baud modem on an old XT clone with a 20 meg drive.",
        "Looking forward to the file areas and the games.",
    ]),
    ("2400 BAUD DROPOUTS", [
        "My modem keeps dropping carrier after about ten minutes on line.",
        "It only happens at 2400; at 1200 it is solid as a rock.",
        "Does anyone know an init string that helps? I have tried ATS10=20.",
    ]),
    ("DOOR GAME SCORES", [
        "The monthly scores for Trade Routes are posted in bulletin 4.",
        "Congratulations to the top three, and thanks to all who played.",
        "Next month starts with a fresh universe on the first.",
    ]),
    ("UPLOAD RATIO", [
        "Is the upload ratio counted in files or in kilobytes?",
        "I uploaded three large archives but my ratio still shows 1:9.",
    ]),
    ("HARD DISK ADVICE", [
        "I am thinking about a 40 meg drive for my AT. MFM or RLL?",
        "The dealer says RLL gives more room on the same drive but I have",
        "heard stories about lost data. What has your experience been?",
    ]),
    ("SYSOP CHAT HOURS", [
        "The sysop is usually around for chat between 7 and 10 in the evening.",
        "Page once and wait; paging ten times will not make the sysop appear",
        "any faster.",
    ]),
    ("FOR SALE: 1200 BAUD MODEM", [
        "External 1200 baud modem, standard AT commands, cable included.",
        "Works fine, I only upgraded. Make an offer by private mail.",
    ]),
    ("QWK PACKETS", [
        "Off-line readers save a lot of phone time on long distance calls.",
        "Grab the packet, read at leisure, send the replies on the next call.",
        "The door is on the main menu under O.",
    ]),
    ("VIRUS WARNING", [
        "A friend's machine picked up a boot sector virus from a game disk.",
        "Scan every floppy before you boot from it, and keep a clean,",
        "write-protected boot disk in the drawer.",
    ]),
    ("PRINTER TROUBLE", [
        "My dot matrix prints everything double spaced since I changed the",
        "cable. DIP switch 3 maybe? Any help is welcome.",
    ]),
    ("THE NEW FILE AREA", [
        "There is a new file area for programming sources, number 6.",
        "Please upload sources there and not into the utilities area.",
    ]),
    ("MEETING SATURDAY", [
        "The user group meets Saturday at two in the library basement.",
        "Bring your disks; there will be a swap table and coffee.",
    ]),
]

REPLIES = [
    "Thanks, that did the trick.",
    "I had the same problem last year. Try another cable first.",
    "Good point. I will look into it over the weekend.",
    "Count me in.",
    "See the file area for the program I mentioned.",
    "Agreed, that is what I do too.",
    "Not sure about that one; maybe the sysop knows more.",
    "Works here without any change to the settings.",
]

SIGNATURES = ["", "-- ", "Regards,", "Cheers,"]


def message_header(date, time, number, to, sender, subject, conference="Main Board"):
    """The header lines of one message as the BBS shows it. The fields the import reads sit right
    after their keywords: 8 characters of date, 6 of number, 20 of to and from, 23 of subject."""
    return [
        "  Date: %s (%s)                  Number: %-6s       %s" % (date, time, number,
                                                                      conference),
        "    To: %s      Refer#: NONE" % fixed(to, 20),
        "  From: %s      Read: %s" % (fixed(sender, 20), "NO" if to == USER else "(N/A)"),
        "  Subj: %s   Status: PUBLIC MESSAGE" % fixed(subject, 23),
        " " * 79,
    ]


def newsletter(rng, board):
    lines = [
        "%s NEWSLETTER" % board,
        "",
        "Welcome to this month's newsletter. Here is what changed on the board:",
        "",
    ]
    items = [
        "The file areas were reorganised; see the new list with the F command.",
        "Two new door games are on line: Trade Routes and Lotto Door.",
        "Downloads are now free between midnight and six in the morning.",
        "The message bases were purged of messages older than ninety days.",
        "A second phone line is planned for next spring if the budget allows.",
        "Please keep your user record up to date; the address is used for",
        "    the user group mailing only, never given to anyone else.",
        "The upload/download ratio is now 1:10 for new callers and 1:20 after",
        "    the first month.",
        "QWK packets are limited to 400 messages per call.",
        "Remember that the board is run on a volunteer basis. Donations",
        "    toward the phone bill are welcome but never required.",
    ]
    for n, item in enumerate(items):
        lines.append(("  * " if not item.startswith("    ") else "  ") + item)
    lines += [
        "",
        "NEW CALLERS",
        "",
        "A warm welcome to the twenty-three new callers who signed on this month.",
        "Please read the bulletins and the new user guide before you post.",
        "",
        "TIPS",
        "",
        "  - Use the (J)oin command to switch message conferences.",
        "  - The (Z)ippy scan searches file descriptions for a word.",
        "  - Type (H)elp at any prompt for a list of commands.",
        "  - Expert mode (X) turns off the menus once you know them.",
        "",
        "That is all for this month. See you on line!",
        "",
        "The Sysop",
    ]
    return lines


def build_messages(rng, board, first_number, dates, count, to_user, from_user, newsletter_at=None):
    """count messages numbered from first_number, dated in `dates` (list of (m, d, y) in order);
    the messages at the indices in to_user are addressed to the user, those in from_user are
    written by the user. A subject seen before makes the message a reply that quotes it."""
    messages = []
    number = first_number
    seen = {}  # subject -> (sender, first line of its text)
    clock = {}
    subjects = list(SUBJECTS)
    rng.shuffle(subjects)
    for i in range(count):
        day = dates[min(i * len(dates) // count, len(dates) - 1)]
        date = date_text(*day)
        minute = clock.get(date, rng.randint(6 * 60, 12 * 60)) + rng.randint(5, 150)
        clock[date] = minute
        time = "%02d:%02d" % (min(minute // 60, 23), minute % 60)
        if newsletter_at is not None and i == newsletter_at:
            sender, to, subject = "SYSOP", "ALL", "MONTHLY NEWSLETTER"
            body = newsletter(rng, board)
        else:
            sender = USER if i in from_user else rng.choice(PEOPLE)
            reply = (i in to_user or i in from_user or rng.random() < 0.4) and seen
            if reply:
                candidates = [s for s in seen if seen[s][0] != sender]
                if i in to_user:
                    candidates = [s for s in candidates if seen[s][0] == USER] or candidates
                topic = rng.choice(candidates or list(seen))
                to = seen[topic][0]
                subject = ("RE: " + topic)[:23]
                body = ["  > " + seen[topic][1], "", rng.choice(REPLIES)]
            else:
                topic, body = subjects[len(seen) % len(subjects)]
                to = "ALL" if rng.random() < 0.7 else rng.choice(PEOPLE)
                subject = topic
                body = list(body)
            if i in to_user:
                to = USER
            if to == sender:
                to = "ALL"
            if topic not in seen:
                seen[topic] = (sender, body[0])
            sig = rng.choice(SIGNATURES)
            name = sender.split()[0].title()
            body = body + [""] + ([sig, name] if sig else [name])
        messages.append((date, time, number, to, sender, subject, body))
        number += rng.randint(1, 6)
    return messages


def message_capture(board, messages):
    lines = [
        "",
        "                 Welcome to %s" % board,
        "",
        "  Scanning the message conferences you have selected ...",
        "  Message capture begins.",
        "",
    ]
    for date, time, number, to, sender, subject, body in messages:
        lines += message_header(date, time, str(number), to, sender, subject)
        lines += body
        lines.append("")
    return lines


# ---------------------------------------------------------------------------------------------
# The systems


def user_capture(name, new_messages, connections, security, last_connect, uploads, downloads,
                 latest_update, connect_time, time_online):
    return [
        name,
        USER,
        "2400",
        new_messages,
        "60",
        str(connections),
        str(security),
        last_connect,
        str(uploads),
        str(downloads),
        latest_update,
        connect_time,
        time_online,
    ]


def bramblewood(rng):
    """The first call, and the second call a week later with a longer listing."""
    first_call = (12, 3, 90)
    second_call = (12, 10, 90)
    comm = program_files(rng, PROGRAMS[:8], 8)
    util = program_files(rng, PROGRAMS[8:], 11)
    games = game_files(rng, GAMES, 10)
    doors = game_files(rng, DOORS, 6)
    gifs = graphic_files(rng, 14)
    texts = text_files(rng, TEXTS, 10)
    news = numbered_files(rng, "BWNEWS", "TXT", 34, "Bramblewood newsletter")
    sources = text_files(rng, SOURCES, 8)
    sections = [
        ("Area 1 - Communications", comm),
        ("Area 2 - Utilities", util),
        ("Area 3 - Games", games),
        ("Area 4 - Door Programs", doors),
        ("Area 5 - Graphics (GIF)", gifs),
        ("Area 6 - Programming", sources),
        ("Area 7 - Text Files", texts),
        ("Area 8 - Newsletters", news),
    ]
    listing = build_listing(rng, sections, (11, 26, 90), first_call, 14)
    # A file offered in two areas is one file: the import keeps it once.
    twice = next(line for line in listing.lines if line[:20].strip())
    listing.lines.append(twice)

    # A week later: the same areas, each with a few new uploads dated after the first call.
    new_comm = program_files(rng, PROGRAMS, 3)
    new_comm = [f for f in new_comm if f[0] not in {c[0] for c in comm + util}]
    sections2 = [
        ("Area 1 - Communications", comm + new_comm),
        ("Area 2 - Utilities", util),
        ("Area 3 - Games", games + [("GOLFPRO", "ZIP", 201344, "Golf Pro - 18 holes in EGA",
                                      "Course designer included.")]),
        ("Area 4 - Door Programs", doors),
        ("Area 5 - Graphics (GIF)", gifs + graphic_files(rng, 3, "BW")),
        ("Area 6 - Programming", sources),
        ("Area 7 - Text Files", texts),
        ("Area 8 - Newsletters", news + numbered_files(rng, "BWNEWS", "TXT", 1,
                                                       "Bramblewood newsletter", 35)),
    ]
    old = {(b, e) for b, e, _ in listing.files}
    listing2 = Listing()
    old_dates = {(b, e): d for b, e, d in listing.files}
    for title, files in sections2:
        listing2.heading(title)
        for base, ext, size, description, more in files:
            if (base, ext) in old:
                date = old_dates[(base, ext)]
            else:
                date = spread_date(rng, second_call, 6, 1)
            listing2.add(base, ext, size, date, description, more)

    dates1 = [days_before(first_call, d) for d in range(12, -1, -1)]
    messages1 = build_messages(rng, "BRAMBLEWOOD BBS", 4102, dates1, 24, {5, 11, 17, 22},
                               {8, 19}, newsletter_at=14)
    dates2 = [days_before(second_call, d) for d in range(6, -1, -1)]
    messages2 = build_messages(rng, "BRAMBLEWOOD BBS", messages1[-1][2] + 3, dates2, 9, {2, 7},
                               {4})
    usr1 = user_capture("BRAMBLEWOOD BBS", str(len(messages1)), 141, 20, "11-26-90", 37, 212,
                        "12-02-90", "02:31:07", "00:24:18")
    usr2 = user_capture("BRAMBLEWOOD BBS", str(len(messages2)), 142, 20, "12-03-90", 37, 219,
                        "12-09-90", "02:30:44", "00:19:52")
    return {
        "BRAMBLEW.USR": usr1,
        "BRAMBLEW.FLS": listing.lines,
        "BRAMBLEW.MSG": message_capture("BRAMBLEWOOD BBS", messages1),
    }, {
        "BRAMBLEW.USR": usr2,
        "BRAMBLEW.FLS": listing2.lines,
        "BRAMBLEW.MSG": message_capture("BRAMBLEWOOD BBS", messages2),
    }


def mossbank(rng):
    call = (12, 3, 90)
    sections = [
        ("Files for Telecommunications", program_files(rng, PROGRAMS, 12)),
        ("Games and Amusements", game_files(rng, GAMES, 12)),
        ("Pictures, 256 colours", graphic_files(rng, 16, "M")),
        ("Articles and Help Files", text_files(rng, TEXTS, 12)),
        ("Sources: C, Pascal, BASIC, Assembler", text_files(rng, SOURCES, 10)),
        ("Club Newsletters", numbered_files(rng, "MOSSNL", "TXT", 40, "Mossbank club newsletter")),
        ("Door Games for Sysops", game_files(rng, DOORS, 7)),
    ]
    listing = build_listing(rng, sections, (11, 19, 90), call, 20, old_days=900)
    dates = [days_before(call, d) for d in range(20, -1, -1)]
    messages = build_messages(rng, "MOSSBANK EXCHANGE", 18840, dates, 32, {3, 9, 16, 25, 30},
                              {12, 21, 27}, newsletter_at=6)
    usr = user_capture("MOSSBANK EXCHANGE", str(len(messages)), 58, 30, "11-19-90", 12, 96,
                       "12-01-90", "02:44:51", "00:31:05")
    return {
        "MOSSBANK.USR": usr,
        "MOSSBANK.FLS": listing.lines,
        "MOSSBANK.MSG": message_capture("MOSSBANK EXCHANGE", messages),
    }


def wyrmnet(rng):
    call = (12, 3, 90)
    sections = [
        ("Utilities", program_files(rng, PROGRAMS, 14)),
        ("Games", game_files(rng, GAMES, 9)),
        ("Text Files", text_files(rng, TEXTS, 8)),
        ("Newsletters", numbered_files(rng, "WYRM", "TXT", 30, "Wyrmnet monthly")),
    ]
    listing = build_listing(rng, sections, (11, 30, 90), call, 6, old_days=500)
    usr = user_capture("WYRMNET", "None", 9, 10, "11-30-90", 0, 14, "11-29-90", "03:02:19",
                       "00:08:40")
    return {"WYRMNET.USR": usr, "WYRMNET.FLS": listing.lines}


def directory():
    """The dialing directory: twelve made-up systems, sorted by name."""
    entries = [
        ("AMBERLIGHT BOARD", "1-555-0112", 30, "2400"),
        ("BRAMBLEWOOD BBS", "555-0147", 30, "2400"),
        ("COPPER KETTLE NODE 2", "1-555-0163", 45, "2400"),
        ("DRIFTGLASS", "555-0181", 30, "1200"),
        ("EMBERHOLLOW", "1-555-0129", 60, "2400"),
        ("FOXGLOVE LANE", "555-0138", 30, "9600"),
        ("GANTRY NINE", "1-555-0174", 45, "2400"),
        ("HOLLOWMERE", "555-0105", 30, "1200"),
        ("MOSSBANK EXCHANGE", "555-0190", 30, "2400"),
        ("PIKESTAFF ONLINE", "1-555-0156", 90, "2400"),
        ("RIVETWORKS", "555-0121", 30, "2400"),
        ("WYRMNET", "1-555-0199", 45, "9600"),
    ]
    assert entries == sorted(entries, key=lambda e: e[0].encode("cp437"))
    lines = []
    for name, phone, delay, baud in entries:
        assert len(name) <= 25 and len(phone) <= 25 and len(baud) <= 4 and 0 <= delay <= 99
        lines += [name, phone, " %d " % delay, baud]
    return lines


def config():
    return {
        "twk.dt1": [USER_FIRST, USER_LAST, "QUILLPEN", "02:30:00", "3"],
        "twk.dt2": directory(),
    }


# ---------------------------------------------------------------------------------------------
# Checks: the captures as the import reads them.


class Bad(Exception):
    pass


def check_key(name):
    base, ext = name.split(".")
    if not (1 <= len(base) <= 8 and base.isalnum() and base.isupper() or base.isdigit()):
        raise Bad("%s: the key is not a DOS base name of letters and digits" % name)
    return base


def check_user(name, lines):
    key = check_key(name)
    if len(lines) != 13:
        raise Bad("%s: %d lines, the import reads 13" % (name, len(lines)))
    system = lines[0]
    if system[:8] != key:
        raise Bad("%s: system name %r does not begin with the key" % (name, system))
    if "," in system or system.startswith('"') or system != system.strip() or len(system) > 27:
        raise Bad("%s: system name %r would not read back from the system file" % (name, system))
    if lines[3] != "None" and not lines[3].isdigit():
        raise Bad("%s: line 4 must be None or a count" % name)
    for n in (8, 11):
        d = lines[n - 1]
        if len(d) != 8 or d[2] != "-" or d[5] != "-" or not (d[:2] + d[3:5] + d[6:]).isdigit():
            raise Bad("%s: line %d %r is not mm-dd-yy" % (name, n, d))
        if not 1 <= int(d[:2]) <= 12:
            raise Bad("%s: line %d has no month" % (name, n))
    for n in (6, 7, 9, 10, 12, 13):
        if len(lines[n - 1]) > 9:
            raise Bad("%s: line %d is wider than the statistics box" % (name, n))
    return int(lines[3]) if lines[3] != "None" else 0


def check_files(name, lines):
    """Returns the 11-character name fields of the file lines, in order."""
    names = []
    for number, line in enumerate(lines, 1):
        where = "%s line %d" % (name, number)
        if line == "" or line == " " or line[:20] == " " * 20:
            continue  # blank lines, headings and continuation lines are not files
        dot = line.find(".")
        if dot < 0 or dot > 8:
            raise Bad("%s: no file name with a dot: %r" % (where, line))
        if line[dot + 4:14].strip() or line[:dot].strip() != line[:dot]:
            raise Bad("%s: name does not fit columns 1-14" % where)
        size, date = line[14:21], line[23:31]
        if not size.strip().isdigit() or size != size.strip().rjust(7):
            raise Bad("%s: size not right-aligned in columns 15-21" % where)
        if line[21:23] != "  " or line[31:33] != "  " or line[33] == " ":
            raise Bad("%s: columns 22-23 or 32-33 not blank, or no description at 34" % where)
        if not (1 <= int(date[:2]) <= 12 and 1 <= int(date[3:5]) <= 31 and date[2] == date[5] == "-"):
            raise Bad("%s: %r is not a date mm-dd-yy" % (where, date))
        if len(line) > 80:
            raise Bad("%s: longer than a screen line" % where)
        names.append(fixed(line[:dot], 8) + line[dot + 1:dot + 4].ljust(3))
    return names


def check_messages(name, lines):
    """Returns (date, number, to, from, subject) of each message, read as the import reads them."""
    keywords = ("Date: ", "From: ", "Number: ", "Subj: ")
    i = 0
    while i < len(lines) and not any(k in lines[i] for k in keywords):
        i += 1
    if i == 0:
        raise Bad("%s: no banner before the first header" % name)
    messages = []
    while i < len(lines):
        if "Date: " not in lines[i]:
            raise Bad("%s line %d: a header must begin with a Date line" % (name, i + 1))
        block = ""
        while lines[i] != " " * 79:
            block += lines[i]
            i += 1
            if i == len(lines):
                raise Bad("%s: header without its 79-blank separator" % name)
        i += 1
        fields = []
        for keyword, width in (("Date: ", 8), ("Number: ", 6), ("To: ", 20), ("From: ", 20),
                               ("Subj: ", 23)):
            at = block.find(keyword)
            if at < 0:
                raise Bad("%s: header without %r" % (name, keyword))
            fields.append(block[at + len(keyword):at + len(keyword) + width])
        date = fields[0]
        if len(date) != 8 or date[2] != "-" or date[5] != "-":
            raise Bad("%s: message date %r" % (name, date))
        for f in fields[2:4]:
            if f != f.rstrip().ljust(len(f)) or f.strip() != f.rstrip():
                raise Bad("%s: name field %r runs into the next field" % (name, f))
        text = 0
        while i < len(lines) and "Date: " not in lines[i]:
            if len(lines[i]) > 79:
                raise Bad("%s line %d: text line wider than the reader" % (name, i + 1))
            text += 1
            i += 1
        if text == 0:
            raise Bad("%s: a message without text" % name)
        messages.append(tuple(fields))
    return messages


def check_set(files, user_name):
    """Checks one directory's worth of captures and configuration."""
    to_user = from_user = 0
    for name in sorted(files):
        lines = files[name]
        for line in lines:
            line.encode("cp437")
            if "\r" in line or "\n" in line or "\x1a" in line:
                raise Bad("%s: a line holds a line end or an end-of-file mark" % name)
        if name.endswith(".USR"):
            announced = check_user(name, lines)
            key = name[:-4]
            msg = files.get(key + ".MSG")
            if announced and msg is None:
                raise Bad("%s: messages announced but no message capture" % name)
            if msg is not None:
                messages = check_messages(key + ".MSG", msg)
                if announced != len(messages):
                    raise Bad("%s: announces %d messages, the capture holds %d"
                              % (name, announced, len(messages)))
                to_user += sum(1 for m in messages if m[2].strip() == user_name)
                from_user += sum(1 for m in messages if m[3].strip() == user_name)
            fls = files.get(key + ".FLS")
            if fls is not None:
                file_names = check_files(key + ".FLS", fls)
                if not file_names:
                    raise Bad("%s: no file lines" % key)
                last = lines[7][6:8] + lines[7][0:2] + lines[7][3:5]
                new = sum(1 for line in fls if line[:20].strip() and
                          line[29:31] + line[23:25] + line[26:28] >= last)
                if new == 0:
                    raise Bad("%s: no file on or after the last connect date" % key)
    return to_user, from_user


def check_all(first, second):
    dt1 = first["twk.dt1"]
    if len(dt1) != 5 or len(dt1[0]) > 17 or len(dt1[1]) > 17 or len(dt1[2]) > 15:
        raise Bad("twk.dt1: five values within the editor's limits")
    to_user, from_user = check_set(first, dt1[0] + " " + dt1[1])
    if not (to_user and from_user):
        raise Bad("no message to or from the user of twk.dt1")
    check_set(second, dt1[0] + " " + dt1[1])
    # The second call lists old files again and adds new ones.
    old = set(check_files("first", first["BRAMBLEW.FLS"]))
    again = check_files("second", second["BRAMBLEW.FLS"])
    if not (old & set(again)) or not (set(again) - old):
        raise Bad("the second call must list known files and new ones")
    if second["BRAMBLEW.USR"][7] <= first["BRAMBLEW.USR"][7]:
        raise Bad("the second call's last connect date must be later than the first's")


# ---------------------------------------------------------------------------------------------


def generate():
    rng = random.Random(19901203)
    first, second = bramblewood(rng)
    first.update(mossbank(rng))
    first.update(wyrmnet(rng))
    first.update(config())
    check_all(first, second)
    out = {}
    for name, lines in first.items():
        out[name] = lines
    for name, lines in second.items():
        out["second-call/" + name] = lines
    return {name: "".join(line + CRLF for line in lines).encode("cp437")
            for name, lines in out.items()}


def main():
    top = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")
    check = "--check" in sys.argv[1:]
    try:
        files = generate()
    except Bad as e:
        print("make_examples: %s" % e, file=sys.stderr)
        return 1
    stale = []
    for name, data in sorted(files.items()):
        path = os.path.join(top, name)
        if check:
            try:
                with open(path, "rb") as f:
                    if f.read() != data:
                        stale.append(name)
            except FileNotFoundError:
                stale.append(name)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    if check:
        present = set()
        for folder, _, names in os.walk(top):
            if os.path.relpath(folder, top).split(os.sep)[0] == "packets":
                continue  # tools/make_packets.py writes and checks those
            for n in names:
                present.add(os.path.relpath(os.path.join(folder, n), top))
        stale += sorted(present - set(files))
        if stale:
            print("make_examples: examples/ is not what the generator writes: %s"
                  % ", ".join(stale), file=sys.stderr)
            return 1
        print("make_examples: examples/ is up to date (%d files)" % len(files))
    return 0


if __name__ == "__main__":
    sys.exit(main())
