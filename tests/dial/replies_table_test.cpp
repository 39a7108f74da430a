// SPDX-License-Identifier: MIT
// Replies as a board takes them: a packet of the board imported by the Viewer, a reply written
// through the Viewer's keys in the user's editor (a script as VISUAL), twkdial's next call, and
// what the stand-in board, which takes a REP by the board's own rules, did with each message.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "dial/dialer.h"
#include "formats/qwk_header.h"
#include "platform/archive.h"
#include "platform/headless/headless_backend.h"
#include "scan/viewer.h"
#include "tests/dial/dial_world.h"
#include "tests/dial/stand_in_board.h"
#include "tests/dial/viewed.h"
#include "tests/support/screen_text.h"

namespace twk {
namespace {

using test::StandInBoard;
using test::Viewed;
using test::World;

// One message of a packet the test builds.
struct PacketMessage {
  // One message in the fields a QWK header has; the defaults are a public message that rows answer
  // unchanged or alter in one or two fields.
  char status = ' ';
  int number = 17;
  int conference = 3;
  std::string to = "DORIAN VALECOURT";
  std::string from = "Ada Quill";
  std::string subject = "The lighthouse";
  std::vector<std::string> lines{"It shines again."};
  // Goes into HEADERS.DAT only. The row on In-Reply-To expects this same value back from the
  // board, so the two must change together.
  std::string message_id = "<17.lighthouse@tarnhall>";
};

// A board's packet: QWK ID TARNHALL, the caller DORIAN VALECOURT; QWKE where `areas` (the
// AREA lines of TOREADER.EXT) are given; Synchronet where `sbbs`.
struct BoardPacket {
  // Number and name, in the order CONTROL.DAT lists them. Conference 0 carries e-mail in these
  // tests. At least one entry is needed, because PacketBytes subtracts one from the unsigned size.
  std::vector<std::pair<int, std::string>> conferences{{0, "E-mail"}, {3, "Lighthouse"}};
  std::vector<std::string> areas;
  bool sbbs = true;
  PacketMessage message;
};

// A fixed-width field: a longer value is cut, a shorter one padded with spaces. Field("17", 7)
// gives 17 and five spaces; a subject of 26 characters in a width of 25 loses its last letter.
std::string Field(std::string_view value, std::size_t width) {
  std::string out(value.substr(0, width));
  out.resize(width, ' ');
  return out;
}

// The packet's bytes, as a board writes them.
std::string PacketBytes(const BoardPacket& p) {
  // CONTROL.DAT is read by line position, so the empty lines count too. Its last number here is
  // the count of conferences less one: the default two give 1.
  std::string control =
      "Tarnhall\r\n\r\n\r\nAda Quill, Sysop\r\n0,TARNHALL\r\n12-20-2026,21:15:00\r\n"
      "DORIAN VALECOURT\r\n\r\n0\r\n1\r\n" +
      std::to_string(p.conferences.size() - 1) + "\r\n";
  // Two lines for each conference, number then name, as many pairs as the count above announces.
  for (const auto& [number, name] : p.conferences) {
    control += std::to_string(number) + "\r\n" + name + "\r\n";
  }
  control += "HELLO\r\nNEWS\r\nGOODBYE\r\n";
  const PacketMessage& m = p.message;
  std::string text;
  for (const std::string& line : m.lines) {
    // QWK ends a line of text with the byte E3 instead of CR LF.
    text += line + "\xE3";
  }
  // Rounds up to whole 128-byte blocks. The default line is 16 characters and its end byte, 17 in
  // all: (17 + 127) / 128 = 1 block, which the resize fills up with spaces.
  std::size_t blocks = (text.size() + 127) / 128;
  text.resize(blocks * 128, ' ');
  // The widths must add up to exactly 128: 1 + 7 + 13 for date and time + 3 * 25 + 12 + 8 + 6 + 1
  // + 2 + 3. The block count includes the header itself, so one block of text is written as 2. The
  // conference number goes low byte first: 3 becomes 03 00.
  std::string header =
      std::string(1, m.status) + Field(std::to_string(m.number), 7) + "12-20-2621:15" +
      Field(m.to, 25) + Field(m.from, 25) + Field(m.subject, 25) + Field("", 12) + Field("0", 8) +
      Field(std::to_string(blocks + 1), 6) + "\xE1" + static_cast<char>(m.conference & 0xFF) +
      static_cast<char>(m.conference >> 8) + "   ";
  // MESSAGES.DAT opens with a 128-byte block of its own, so the one message header starts at
  // offset 128.
  std::string messages = Field("Produced by Tarnhall", 128) + header + text;
  // The section name is the header's offset in MESSAGES.DAT in hexadecimal: 80 is 128. To, From
  // and Subject stand here uncut, while the header above holds 25 characters of each; this is
  // where the packet carries a long subject whole.
  std::string headers = "[80]\r\nMessage-ID: " + m.message_id + "\r\nTo: " + m.to +
                        "\r\nSender: " + m.from + "\r\nSubject: " + m.subject + "\r\n\r\n";
  std::string door = p.sbbs ? "DOOR = Tarnhall QWK\r\nCONTROLNAME = SBBS\r\nCONTROLTYPE = ADD\r\n"
                            : "DOOR = Tarnhall Mail\r\n";
  std::string toreader = "ALIAS DORIAN VALECOURT\r\n";
  for (const std::string& area : p.areas) {
    toreader += "AREA " + area + "\r\n";
  }
  std::vector<ArchiveMember> members{{"CONTROL.DAT", control},
                                     {"MESSAGES.DAT", messages},
                                     {"HEADERS.DAT", headers},
                                     {"DOOR.ID", door}};
  // Without AREA lines the member is left out altogether, so the rows without QWKE get a packet
  // that has no TOREADER.EXT, not an empty one.
  if (!p.areas.empty()) {
    members.push_back({"TOREADER.EXT", toreader});
  }
  test::ScratchDir scratch;
  InputFile zip = WriteZip(scratch.path(), "TARNHALL.QWK", members);
  std::string bytes(static_cast<std::size_t>(zip.size()), '\0');
  // Cut to what ReadAt really delivered, so a short read leaves no zero bytes at the end.
  bytes.resize(zip.ReadAt(bytes.data(), bytes.size(), 0));
  return bytes;
}

// VISUAL as a shell script for one row: it keeps a copy of the draft and runs `edit` on "$1".
class Editor {
 public:
  // The copy is taken before the edit runs, so Given() shows the draft as the Viewer wrote it. The
  // edit is pasted in as shell text and finds the draft's path in "$1".
  explicit Editor(const std::string& edit) {
    dir_.Write("editor", "#!/bin/sh\ncp \"$1\" " + dir_.PathOf("given") + "\n" + edit + "\n");
    chmod(dir_.PathOf("editor").c_str(), 0755);
    setenv("VISUAL", dir_.PathOf("editor").c_str(), 1);
  }
  // VISUAL belongs to the whole process: one Editor at a time, and a value set before the test is
  // not put back.
  ~Editor() { unsetenv("VISUAL"); }
  // The copy exists only if the script was started, which makes it the sign that the Viewer opened
  // the editor.
  bool Ran() const { return dir_.Exists("given"); }
  std::string Given() const { return Ran() ? dir_.Read("given") : ""; }

 private:
  test::ScratchDir dir_;
};

const std::string kAnswer = "<Enter>6<Enter><Enter>R";  // R on the board's one message
const std::string kWrite = "<Enter>6<Enter>E";          // E beside it
// Appends, so the header lines and any quoted text of the draft stay above the new line.
const std::string kAddText = "printf 'Thanks.\\n' >> \"$1\"";
const std::string kSubject200(200, 's');
const std::string kSubject84 =
    "A subject of eighty-four characters, which the header and the lead lines both cut ok";
// 100 and 32 characters, 132 in all; with the "Re: " its row puts before it, 136.
const std::string kSubject128 = std::string(100, 'x') + " and more past one hundred chars";

// A row is filled by position, so the order of the members matters to every entry of the table. An
// empty map or text list means that nothing more is checked there.
struct Row {
  const char* what;
  BoardPacket packet;
  std::string keys;
  std::string edit;                           // the editor's work on the file
  std::string status;                         // what the status line begins with after the keys
  std::string outcome;                        // the board's, or "" for nothing sent
  std::map<std::string, std::string> fields;  // of the stored message
  std::vector<std::string> text;              // its first lines, as posted
};

// Starts from the defaults, so a row states only what differs from the plain public message in
// conference 3.
BoardPacket Packet(std::function<void(BoardPacket&)> change) {
  BoardPacket p;
  change(p);
  return p;
}

// R on a message of the subject, QWKE where `areas` are given: the whole subject reaches the
// board, and no kludge line shows in the text.
Row SubjectRow(const char* what, std::vector<std::string> areas, const std::string& subject) {
  // Without areas the packet has no QWKE part, yet the expectation is the same: the subject must
  // arrive uncut either way.
  BoardPacket p;
  p.areas = std::move(areas);
  p.message.subject = subject;
  return {what,
          p,
          kAnswer,
          kAddText,
          "Reply kept",
          "stored in conference 3",
          {{"Subject", "Re: " + subject}},
          {"On 12-20-26 Ada Quill wrote:"}};
}

TEST(RepliesTable, WhatTheBoardDoesWithEachReply) {
  // The inner lambda holds a copy of the areas, since it runs after this one has returned. Between
  // the rows that use it, the letter after the "a" decides: P gives the refusal for private
  // messages only, R the one for read-only.
  auto qwke = [](std::vector<std::string> areas) {
    return [areas](BoardPacket& p) { p.areas = areas; };
  };
  // Three kinds of rows: refused before the editor opens, kept but not sent, and sent. An empty
  // outcome covers the first two; the status text tells them apart.
  const Row rows[] = {
      {"a reply to a private message",
       Packet([](BoardPacket& p) {
         p.areas = {"0 aX", "3 aX"};
         p.message.status = '*';
       }),
       kAnswer,
       kAddText,
       "Reply kept; 1 reply waits",
       "stored in conference 3",
       {{"Private", "yes"}, {"To", "Ada Quill"}},
       {}},
      {"a new message in a conference of private ones only",
       Packet(qwke({"0 aX", "3 aP"})),
       kWrite,
       kAddText,
       "Conference 3 takes private messages only",
       "",
       {},
       {}},
      {"a read-only conference",
       Packet(qwke({"0 aX", "3 aR"})),
       kAnswer,
       kAddText,
       "Conference 3 is read-only for you",
       "",
       {},
       {}},
      {"e-mail to All",
       Packet([](BoardPacket& p) { p.message.conference = 0; }),
       kWrite,
       "sed -i 's/^Subject: .*/Subject: Hello/' \"$1\"; " + kAddText,
       "Reply kept, not sent while e-mail needs a person in To",
       "",
       {},
       {}},
      {"e-mail to a person",
       Packet([](BoardPacket& p) { p.message.conference = 0; }),
       kWrite,
       "sed -i 's/^To: .*/To: Ada Quill/; s/^Subject: .*/Subject: Hello/' \"$1\"; " + kAddText,
       "Reply kept; 1 reply waits",
       "stored as e-mail",
       {{"To", "Ada Quill"}},
       {}},
      {"a conference the board lacks",
       BoardPacket{},
       kAnswer,
       "sed -i 's/^Conference: .*/Conference: 77/' \"$1\"; " + kAddText,
       "Reply kept, not sent while conference 77 is not on the board",
       "",
       {},
       {}},
      SubjectRow("no QWKE, a subject of 26", {}, "Twenty-six characters long"),
      SubjectRow("QWKE, a subject of 200", {"0 aX", "3 aX"}, kSubject200),
      SubjectRow("no QWKE, a subject of 200", {}, kSubject200),
      {"a first line @name",
       BoardPacket{},
       kWrite,
       "sed -i 's/^Subject: .*/Subject: Hi/' \"$1\"; printf '@Ada\\nHello.\\n' >> \"$1\"",
       "Reply kept",
       "stored in conference 3",
       {},
       {" @Ada", "Hello."}},
      {"a first line To: x",
       BoardPacket{},
       kWrite,
       "sed -i 's/^Subject: .*/Subject: Hi/' \"$1\"; printf 'To: x\\nHello.\\n' >> \"$1\"",
       "Reply kept",
       "stored in conference 3",
       {},
       {" To: x", "Hello."}},
      {"characters beyond ASCII",
       BoardPacket{},
       kWrite,
       "sed -i 's/^Subject: .*/Subject: Hi/' \"$1\"; "
       "printf '\\303\\251 \\342\\224\\200 \\342\\200\\242 \\302\\266 \\342\\206\\222 \\317\\200 "
       "\\342\\202\\254 \\360\\237\\231\\202\\n' >> \"$1\"",
       "Reply kept",
       "stored in conference 3",
       {{"Control-Bytes", "0"}},
       {"\u00e9 \u2500 \u2022 \u00b6 \u2192 \u03c0 \u20ac \U0001F642"}},
      {"a subject of 84",
       Packet([&](BoardPacket& p) { p.message.subject = kSubject84; }),
       kAnswer,
       kAddText,
       "Reply kept",
       "stored in conference 3",
       {{"Subject", "Re: " + kSubject84}},
       {"On 12-20-26 Ada Quill wrote:", "> It shines again."}},
      {"a subject of 128, already a reply",
       Packet([&](BoardPacket& p) { p.message.subject = "Re: " + kSubject128; }),
       kAnswer,
       kAddText,
       "Reply kept",
       "stored in conference 3",
       {{"Subject", "Re: " + kSubject128}},
       {"On 12-20-26 Ada Quill wrote:", "> It shines again."}},
      {"E in the conference window, on a conference without messages",
       Packet([](BoardPacket& p) {
         // Added last on purpose: the row's <End> key has to land on it. The packet's only message
         // stays in conference 3, so 12 has none.
         p.conferences.push_back({12, "Swap Meet"});
       }),
       "<Enter>6<Enter>C<End>E",
       "sed -i 's/^Subject: .*/Subject: Lamp wanted/' \"$1\"; " + kAddText,
       "Reply kept",
       "stored in conference 12",
       {{"To", "All"}, {"Subject", "Lamp wanted"}},
       {"Thanks."}},
      {"the message answered, by its Message-ID",
       BoardPacket{},
       kAnswer,
       kAddText,
       "Reply kept",
       "stored in conference 3",
       {{"In-Reply-To", "<17.lighthouse@tarnhall>"}},
       {}},
  };
  // World, board and packet are made anew for each row, so no reply or verdict carries over to the
  // next.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    World w;
    const std::string packet = PacketBytes(row.packet);
    w.dir.Write("TARNHALL.QWK", packet);
    // The board serves the same bytes from a directory of its own, apart from the data directory
    // the Viewer works in.
    test::ScratchDir served;
    served.Write("TARNHALL.QWK", packet);
    StandInBoard board({"ftp", "--keep", "--list", "TARNHALL.qwk"},
                       {served.PathOf("TARNHALL.QWK")});
    test::WriteConfiguration(w.dos, {test::Board(board.Address(), "Tarnhall")});
    Viewed(w, "");  // the import
    std::string screen;
    {
      // The braces end the editor's life, and with it VISUAL, before the call; the screen is
      // declared outside to outlast them.
      Editor editor(row.edit);
      screen = Viewed(w, row.keys);
      // Checks both ways: a kept reply must have passed through the editor, and a refused one must
      // never have opened it.
      EXPECT_EQ(editor.Ran(), row.status.starts_with("Reply kept")) << editor.Given();
      if (row.packet.message.conference == 0) {  // E drafts e-mail to nobody yet
        EXPECT_TRUE(editor.Given().starts_with("To: \n")) << editor.Given();
      }
    }
    std::istringstream rows_of(screen);
    std::string status;
    // The loop needs no body: each getline overwrites status, which after 25 rounds holds the 25th
    // line of the screen, the status line.
    for (int n = 0; n < 25 && std::getline(rows_of, status); ++n) {
    }
    // Compares from column 1 on, and only as many characters as the row gives. The min keeps
    // substr from throwing on an empty line: it then starts at 0 and yields an empty string.
    EXPECT_EQ(status.substr(std::min<std::size_t>(1, status.size()), row.status.size()), row.status)
        << screen;
    test::Dialed dialed = w.Dial();
    std::vector<test::BoardVerdict> verdicts = board.Verdicts();
    // Nothing may have reached the board, whether the reply was refused or still waits; there is
    // no verdict to look into, so the row ends here.
    if (row.outcome.empty()) {
      EXPECT_TRUE(verdicts.empty()) << dialed.out;
      continue;
    }
    // Each row's checks go on to the next row where one fails.
    if (verdicts.size() != 1 || verdicts[0].messages.size() != 1) {
      // An ASSERT would leave the whole test; this records the failure and moves on, before the
      // [0] below could reach into an empty list.
      ADD_FAILURE() << verdicts.size() << " REPs taken: " << dialed.out << board.Log();
      continue;
    }
    EXPECT_EQ(verdicts[0].packet, "REP taken");
    const test::BoardMessage& got = verdicts[0].messages[0];
    EXPECT_EQ(got.outcome, row.outcome);
    // The name comes from the packet's CONTROL.DAT: the reply must go out under the caller the
    // board named there.
    EXPECT_EQ(got.Field("From"), "DORIAN VALECOURT");
    EXPECT_EQ(got.Field("Control-Bytes"), "0");
    for (const auto& [name, value] : row.fields) {
      EXPECT_EQ(got.Field(name), value) << name;
    }
    for (std::size_t i = 0; i < row.text.size(); ++i) {
      // A message shorter than expected shows up as "(no line)" instead of a read past its end.
      // Lines beyond the row's list are not compared.
      EXPECT_EQ(i < got.text.size() ? got.text[i] : "(no line)", row.text[i]);
    }
    // Nothing of the board's own lines shows as text: no kludge line, no lead line.
    for (const std::string& line : got.text) {
      // Looks at every line of the stored text, also in rows that expect no particular text; the
      // forms with "> " catch such lines quoted from the message answered.
      EXPECT_FALSE(line.starts_with("Subject:") || line.starts_with("> Subject:") ||
                   line.starts_with("> Conf:") || line.starts_with("> Date:"))
          << line;
    }
  }
}

}  // namespace
}  // namespace twk
