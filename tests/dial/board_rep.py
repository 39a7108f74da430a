# SPDX-License-Identifier: MIT
"""What the stand-in board does with a REP it was sent: it takes the packet in as today's most
used board program does (its REP import, read from its public source) and writes, per message,
what the board would do with it, so that a test asserts on the board's verdict, not on the
bytes it sent.

The board is the one whose packet the stand-in hands out: its QWK ID, its conferences (from
CONTROL.DAT), their flags (TOREADER.EXT's AREA lines, where the packet has them, else --area),
whether the caller has QWKE (the packet held TOREADER.EXT), whether conference 0 is e-mail
(DOOR.ID's CONTROLNAME = SBBS), the caller's alias (CONTROL.DAT line 7) and the board's users
(the names of its messages and SYSOP).

The report, in UTF-8, one verdict on the packet and one section per message:

    REP taken | REP refused: REASON | REP set aside: REASON
    MESSAGE 1 stored in conference 3 | stored as e-mail | dropped: REASON | skipped: REASON
    Private: yes|no
    To: ... / From: ... / Subject: ...
    Replied-To: N / In-Reply-To: ... / Message-ID: ...
    Charset: UTF-8|CP437
    Control-Bytes: N
    Text: LINE          (one per posted line; a control byte as \\xNN)
"""

import io
import zipfile
import zlib

BLOCK = 128
LINE_END = 0xE3
SUBJECT_LIMIT = 1023  # of a HEADERS.DAT value the board reads


class BoardRules:
    """What the board knows of itself and of the caller."""

    def __init__(self):
        self.qwk_id = ""
        self.alias = ""
        self.conferences = {}  # number: flags (TOREADER.EXT's letters)
        self.qwke = False
        self.email_zero = False
        self.users = {"SYSOP"}
        self.control = ""  # DOOR.ID's CONTROLNAME: messages to it are the board's commands
        self.seen_ids = set()

    @staticmethod
    def from_packet(path):
        """The board of a packet it hands out; the defaults where the packet does not read."""
        rules = BoardRules()
        try:
            with zipfile.ZipFile(path) as packet:
                rules.read_packet(packet)
        except (zipfile.BadZipFile, KeyError, ValueError, IndexError, OSError, EOFError,
                zlib.error):
            pass  # a packet made to trip the reader up: the board is what the options say
        return rules

    def read_packet(self, packet):
        members = {name.upper(): name for name in packet.namelist()}
        control = packet.read(members["CONTROL.DAT"]).decode("cp437").splitlines()
        self.qwk_id = control[4].split(",", 1)[1].strip()
        self.alias = control[6].strip()
        for i in range(int(control[10]) + 1):
            at = 11 + 2 * i
            if at + 1 < len(control):
                self.conferences[int(control[at])] = "aO"
        if "TOREADER.EXT" in members:
            self.qwke = True
            self.conferences = {}
            text = packet.read(members["TOREADER.EXT"]).decode("cp437")
            for line in text.splitlines():
                parts = line.split()
                if len(parts) >= 2 and parts[0].upper() == "AREA":
                    self.conferences[int(parts[1])] = parts[2] if len(parts) > 2 else ""
        if "DOOR.ID" in members:
            for line in packet.read(members["DOOR.ID"]).decode("cp437").splitlines():
                key, _, value = line.partition("=")
                if key.strip().upper() == "CONTROLNAME":
                    self.control = value.strip()
                    self.email_zero = self.control.upper() == "SBBS"
        if "MESSAGES.DAT" in members:
            self.read_users(packet.open(members["MESSAGES.DAT"]))

    def read_users(self, messages, most=1000):
        """The names of the first messages: users of the board."""
        messages.read(BLOCK)
        for _ in range(most):
            head = messages.read(BLOCK)
            if len(head) < BLOCK:
                return
            for field in (head[21:46], head[46:71]):
                name = field.decode("cp437").strip()
                if name and name.upper() != "ALL":
                    self.users.add(name.upper())
            try:
                blocks = int(head[116:122].decode("ascii").strip())
            except ValueError:
                return
            messages.read(max(blocks - 1, 0) * BLOCK)

    @staticmethod
    def from_state(board):
        """The board of a stateful stand-in (board_state.py's board.json)."""
        rules = BoardRules()
        rules.qwk_id = board["qwk_id"]
        rules.alias = board.get("caller", "")
        rules.qwke = board.get("qwke", True)
        rules.control = board.get("control") or ""
        rules.email_zero = rules.control.upper() == "SBBS"
        rules.conferences = {int(n): "aX" for n, _ in board["conferences"]}
        return rules

    def set_area(self, text):
        """--area "N FLAGS": the conference and its flags as TOREADER.EXT would give them."""
        number, _, flags = text.partition(" ")
        self.conferences[int(number)] = flags.strip()


def headers_of(data):
    """HEADERS.DAT: offset -> {key (lower case): value}."""
    sections = {}
    current = None
    for raw in data.split(b"\n"):
        line = raw.rstrip(b"\r")
        if line.startswith(b"[") and line.endswith(b"]"):
            try:
                current = sections.setdefault(int(line[1:-1], 16), {})
            except ValueError:
                current = None
            continue
        if current is None:
            continue
        colon = line.find(b":")
        equals = line.find(b"=")
        split = min(at for at in (colon, equals) if at >= 0) if max(colon, equals) >= 0 else -1
        if split > 0:
            key = line[:split].strip().decode("latin-1").lower()
            current[key] = line[split + 1:].strip()[:SUBJECT_LIMIT]
    return sections


def is_valid_utf8(data):
    try:
        data.decode("utf-8")
        return True
    except UnicodeDecodeError:
        return False


def charset_of(data, section):
    """How the board reads the text's characters, and the byte that ends a line: UTF-8 where
    HEADERS.DAT says Utf8 (its lines end with LF), else as X-FTN-CHRS says, else UTF-8 where
    non-ASCII text is valid UTF-8 (a guess), else CP437; lines end with 0xE3 but in the first."""
    if section.get("utf8", b"").lower() in (b"true", b"yes", b"1"):
        return "UTF-8", b"\n"
    charset = section.get("x-ftn-chrs", b"").split()
    if charset:
        return ("UTF-8" if charset[0].upper() == b"UTF-8" else "CP437"), bytes([LINE_END])
    if any(b > 127 for b in data) and is_valid_utf8(data):
        return "UTF-8", bytes([LINE_END])
    return "CP437", bytes([LINE_END])


def shown(text):
    """A line of the report: control characters as \\xNN."""
    return "".join("\\x%02X" % ord(c) if ord(c) < 32 or ord(c) == 127 else c for c in text)


class Verdict:
    def __init__(self, number):
        self.number = number
        self.outcome = ""
        self.fields = []
        self.text = []

    def lines(self):
        out = ["MESSAGE %d %s" % (self.number, self.outcome)]
        out += ["%s: %s" % pair for pair in self.fields]
        out += ["Text: " + shown(line) for line in self.text]
        return out


def take_kludges(lines, values, allowed):
    """The lines at the very top that the board takes for its own: a line beginning "@" is a
    kludge, "To:", "From:" and "Subject:" are header values (for QWKE callers and in e-mail),
    blank lines are dropped, in any order, until the first line of text."""
    while lines:
        first = lines[0]
        label, colon, value = first.partition(":")
        if first.startswith("@") or not first.strip():
            lines.pop(0)
        elif allowed and colon and label.lower() in ("to", "from", "subject"):
            values[label.lower()] = value.strip()
            lines.pop(0)
        else:
            break


def import_message(rules, rep, offset, section, verdict):
    """One message of the REP: its verdict, or an exception for the packet's."""
    if section is None:
        verdict.outcome = "dropped: no section in HEADERS.DAT"
        return
    head = rep[offset:offset + BLOCK]
    status = chr(head[0])
    try:
        conference = int(head[1:8].decode("latin-1").strip() or "0")
    except ValueError:
        conference = 0
    private = status in "*+"
    body = rep[offset + BLOCK:offset + BLOCK * int(head[116:122].strip())].replace(b"\0", b"")
    guessed = body + head[21:46] + head[71:96] + section.get("to", b"") + \
        section.get("subject", b"")
    charset, newline = charset_of(guessed, section)
    codec = "utf-8" if charset == "UTF-8" else "cp437"
    # The board cuts the blanks at the end of the text and one line end after them.
    body = body.rstrip(b" ")
    if body.endswith(newline):
        body = body[:-1]
    lines = [raw.decode(codec, errors="replace") for raw in body.split(newline)]
    to = head[21:46].decode(codec, errors="replace").strip()
    subject = head[71:96].decode(codec, errors="replace").strip()
    email = rules.email_zero and conference == 0
    if rules.control and to.upper() == rules.control.upper():
        verdict.outcome = "taken as a command: " + subject
        return
    values = {}
    take_kludges(lines, values, rules.qwke or email)
    if "to" in section:
        to = section["to"].decode(codec, errors="replace")
    if "subject" in section:
        subject = section["subject"].decode(codec, errors="replace")
    to = values.get("to", to)
    subject = values.get("subject", subject)
    replied = head[108:116].decode("latin-1").strip()
    message_id = section.get("message-id", b"").decode("latin-1")
    in_reply_to = section.get("in-reply-to", b"").decode("latin-1")
    if email:
        if to.upper() not in rules.users:
            verdict.outcome = "dropped: e-mail to %s, who is no user of the board" % to
            return
        verdict.outcome = "stored as e-mail"
    else:
        if conference not in rules.conferences:
            raise BadPacket("conference %d does not exist" % conference)
        flags = rules.conferences[conference]
        if "R" in flags:
            verdict.outcome = "dropped: conference %d is read-only for the caller" % conference
            return
        if private and not ("X" in flags or "P" in flags):
            verdict.outcome = "dropped: no private messages in conference %d" % conference
            return
        if (private or "P" in flags) and to.upper() in ("", "ALL"):
            verdict.outcome = "dropped: a private message to nobody"
            return
        if message_id and message_id in rules.seen_ids:
            verdict.outcome = "dropped: a duplicate of %s" % message_id
            return
        if message_id:
            rules.seen_ids.add(message_id)
        verdict.outcome = "stored in conference %d" % conference
    controls = sum(1 for line in lines for c in line if ord(c) < 32 or ord(c) == 127)
    verdict.fields = [("Private", "yes" if private else "no"), ("To", to),
                      ("From", rules.alias), ("Subject", subject),
                      ("Replied-To", replied if replied not in ("", "0") else ""),
                      ("In-Reply-To", in_reply_to), ("Message-ID", message_id),
                      ("Charset", charset), ("Control-Bytes", str(controls))]
    verdict.text = lines


class BadPacket(Exception):
    pass


def take_rep(rules, data):
    """The report of a REP as the board takes it in."""
    try:
        with zipfile.ZipFile(io.BytesIO(data)) as archive:
            names = {name.upper(): name for name in archive.namelist()}
            wanted = rules.qwk_id.upper() + ".MSG"
            if wanted not in names:
                return ["REP refused: no %s in the packet" % wanted]
            rep = archive.read(names[wanted])
            headers = headers_of(archive.read(names["HEADERS.DAT"])) \
                if "HEADERS.DAT" in names else None
    except zipfile.BadZipFile:
        return ["REP refused: no archive"]
    if len(rep) % BLOCK != 0:
        return ["REP refused: %s is no whole number of blocks" % wanted]
    if not rep[:len(rules.qwk_id)].decode("latin-1").upper() == rules.qwk_id.upper():
        return ["REP refused: block 0 does not begin with %s" % rules.qwk_id]
    verdicts = []
    fault = None
    offset = BLOCK
    number = 0
    while offset + BLOCK <= len(rep):
        number += 1
        verdict = Verdict(number)
        try:
            blocks = int(rep[offset + 116:offset + 122].strip())
        except ValueError:
            break
        if blocks < 2:
            verdict.outcome = "skipped: fewer than 2 blocks"
            verdicts.append(verdict)
            offset += BLOCK
            continue
        try:
            section = headers.get(offset) if headers is not None else {}
            import_message(rules, rep, offset, section, verdict)
        except BadPacket as bad:
            verdict.outcome = "not stored: " + str(bad)
            fault = fault or str(bad)
        verdicts.append(verdict)
        offset += blocks * BLOCK
    first = "REP set aside: " + fault if fault else "REP taken"
    return [first] + [line for verdict in verdicts for line in verdict.lines()]
