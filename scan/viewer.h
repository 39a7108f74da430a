// SPDX-License-Identifier: MIT
#pragma once
// The Viewer: start-up, the capture import, the system list, the system menu and its views.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/ansi_text.h"
#include "formats/read_marks.h"
#include "formats/system_db.h"
#include "formats/system_records.h"
#include "formats/text_search.h"
#include "lib/banner.h"
#include "lib/dosfile.h"
#include "lib/key_window.h"
#include "lib/screen.h"
#include "platform/pc.h"

namespace twk {

// The Viewer's colours and fixed windows.
inline constexpr ColorPair kFrameColor{color::kLightCyan, color::kBlack};  // every window
inline constexpr ColorPair kTextColor{color::kLightMagenta, color::kBlack};
inline constexpr ColorPair kBarColor{color::kBlack, color::kLightGray};  // the highlight bar
// The System box's name, and the message count of a view until its own count replaces it.
inline constexpr ColorPair kEmphasisColor{color::kYellow, color::kBlack};
// The farewell and the statistics' labels, in the banner's colour.
inline constexpr ColorPair kTitleColor = kBannerColor;
inline constexpr Window kStatusWindow{43, 12, 75, 20};

// The rows a terminal taller than 25 rows gives the screens beyond them: the lists and the
// reader grow by them, their frames and the status line moving down; the other screens stay
// where they are. 0 at 80x25 and 80x24.
inline int ExtraRows(const Pc& pc) {
  return pc.video.Rows() - kRows;
}
// The last row of the screen, where the status line stands: row 25 at 80x25.
inline int StatusRow(const Pc& pc) {
  return pc.video.Rows();
}
// The last row inside the frame of the file and message views: row 23 at 80x25.
inline int ListingBottom(const Pc& pc) {
  return 23 + ExtraRows(pc);
}
// One system of the system list.
struct SystemEntry {
  std::string name;           // line 1 of the system file
  std::string last_connect;   // line 2, mm-dd-yy
  std::string file_name;      // the system file's name as the directory search found it
  bool board = false;         // a board of packets: its system file names the board's caller
  std::int64_t messages = 0;  // line 3, the message count
};

// Everything the Viewer keeps for one run.
struct Viewer {
  explicit Viewer(Pc& p) : pc(p) {}

  Pc& pc;
  FindRecord find;
  std::string user_name;  // first name, one blank, last name
  std::vector<SystemEntry> systems;
  int current = 1;  // the entry under the highlight bar, from 1
  int previous = 1;
  int list_row = 8;
  int previous_row = 8;
  int selected_option = 1;
  int previous_option = 1;
  bool captures_found = false;  // start-up found a user capture or a packet
  // One line each for stderr once the terminal is restored, where the screens alone would leave
  // the user guessing: which captures stay in place and why ("BRAMBLEW.USR: fewer than 13
  // lines, captures left in place"), or that the directory held nothing to show. Whatever leaves
  // captures in place adds its reason here.
  std::vector<std::string> notes;
  // One line for stderr per system imported, after the notes: what it brought.
  std::vector<std::string> brought;
  bool status_shown = false;  // the last row holds a status line until the next key
  std::string status_text;
  // The reader draws a message's codes (ANSI, Ctrl-A) in colour, as the board sent them; A
  // turns it to the plain text and back, for the rest of the run.
  bool draw_codes = true;
  // The read marks of the boards opened in this run, by system key (see MarksOf).
  std::map<std::string, ReadMarks> read_marks;
};

// Runs the Viewer from start-up to its farewell; answers the exit status. The notes reach
// `notes` however the run ends.
int RunViewer(Pc& pc, std::vector<std::string>& notes);
// The same without the notes.
int RunViewer(Pc& pc);

// Replaces the search box by the import screen: the status window and three information boxes.
void DrawImportScreen(Viewer& viewer);
// The packets waiting in the directory (*.QWK, *.QW0 to *.QW9), in the order of the search.
std::vector<std::string> FindPackets(Viewer& viewer);
// Converts every waiting set of captures, then every packet; when captures were found the
// directory search for "*.usr" stands on its first match. The import screen is drawn.
void ImportCaptures(Viewer& viewer, bool captures_found = true,
                    const std::vector<std::string>& packets = {});
// Notes the user captures the search for files passed over (a FIFO, a directory, a dangling
// link), when no import runs: their captures stay in place.
void NoteCapturesThatAreNoFiles(Viewer& viewer);
// Builds the system list and runs it until the program ends.
[[noreturn]] void RunSystemList(Viewer& viewer);

// "Y" in the system list: every message of every system addressed to the user or answering a
// message of theirs, newest first; returns when Esc has left it, the caller drawing the system
// list again.
void ListRepliesToYou(Viewer& viewer);

// The browsing side: the system list, the system menu and its views.
//
// The key that names a system's files: the system file's name as the directory search found it,
// up to its dot.
std::string SystemKey(const SystemEntry& entry);
// A system name as the boxes show it: its first 27 characters, which end before the date column
// of the Systems box. The files and the titles use the full name.
inline constexpr std::size_t kShownNameLength = 27;
std::string_view ShownSystemName(std::string_view name);
// The entry under the system list's highlight bar.
const SystemEntry& CurrentSystem(const Viewer& viewer);
// Blanks rows 7 to 25.
void ClearLowerScreen(Viewer& viewer);
// Draws the Systems box, its entries and the highlight bar as they stand; leaves 13 on 0 set.
void RedrawSystemList(Viewer& viewer);
// The system menu of the current system, from option 1; returns when Esc has left it and the
// system list is drawn again.
void RunSystemMenu(Viewer& viewer);
// The views of the menu's options: 1 and 2, 7, and 3 to 6. Each returns when it is left.
void ListNewFiles(Viewer& viewer);
void ListAllFiles(Viewer& viewer);
void ShowStatistics(Viewer& viewer);
// "B" in a packet board's menu: the files kept of its packets; Enter shows one.
void ListBoardFiles(Viewer& viewer);
void ScanMessages(Viewer& viewer, int option);
// What the reader was left for: the list, or the next or the previous entry of the list.
enum class ReaderExit { kList, kNext, kPrevious, kNextUnread };
struct ReaderOptions {
  bool has_previous = false;  // Left and - leave for the previous entry
  bool has_next = false;      // Right and + for the next
  // The text a search found in the message: the reader opens where it shows, marked.
  const TextFinder* found = nullptr;
  // The list's title is longer than the reader's (it names a conference): the top line is drawn
  // whole, so that nothing of it shows past the reader's title.
  bool whole_top_line = false;
  // True when the list holds an unread message for N to open; N does nothing without it.
  std::function<bool()> has_unread;
  // The message's record in the index, for P, ] and [ on a board: the message it answers, the
  // next and the previous message of its thread; and the text with the board's codes.
  std::int64_t record = 0;
  // What the message is beyond its record, on a packet board: the reader marks it private, and
  // a reply takes its whole values.
  std::optional<MessageDetails> details = std::nullopt;
};
// "S" in the reader: the message's lines (the reader's line table) written in UTF-8 to a new
// file in the folder the user named at the first "S" (kept in twk.sav; "saved" in the working
// directory unless they name another); the status line names the file, or says why none was
// written.
void SaveMessage(Viewer& viewer, const MessageRecord& message, std::span<const std::string> lines);
// Reads the message's text chain and shows it until it is left.
ReaderExit ReadMessage(Viewer& viewer, const MessageRecord& message, int option,
                       const ReaderOptions& options = {});
// Row r (from 0) of a text drawn as its codes paint it, from column 1 of the screen's row.
void WriteArtRow(Pc& pc, const ArtGrid& art, int r, int row);
// "A" in the reader and in a board's file: the codes drawn in colour, or the plain text, for
// what is shown and what is read after it; the status line says which.
void SwitchColours(Viewer& viewer);
// The record files of the current system.
SystemRecords CurrentRecords(const Viewer& viewer);

// What the user has read of a packet board; a system of captures keeps no marks. The marks are
// read at the first call of the run for the board (nothing for a system of captures), and
// written when a message list is left and at the end of the run.
ReadMarks* MarksOf(Viewer& viewer, const SystemEntry& entry);
// The messages of the board not read yet; 0 for a system of captures.
std::int64_t UnreadCount(Viewer& viewer, const SystemEntry& entry);
// Writes the marks that changed. One that cannot be written is said on the status line, or
// with `at_end` in the notes.
void SaveMarks(Viewer& viewer, bool at_end = false);
// The sign of an unread message in the lists, in the column before its number.
inline constexpr char kUnreadSign = '\xFE';
// The sign of a private message in the lists, after its number, and the words in the reader.
inline constexpr char kPrivateSign = '*';
inline constexpr std::string_view kPrivateWords = "* Private";

// The frame the file and message views share: the box of rows 8-23 with its title, and on row 9
// the column headings (column, text), written in the colour in force.
struct Heading {
  int column;
  std::string_view text;
};
void DrawListingFrame(Pc& pc, std::string_view title);
// A message's date (mm-dd-yy) as the lists show it: "mm/dd".
std::string MonthSlashDay(std::string_view date);
void WriteHeadings(Pc& pc, std::span<const Heading> headings);
// The marks in column 80 of the rows that scroll (11 and 23): an arrow where more lines lie
// above or below, the frame's side where none do.
void WriteScrollMarks(Pc& pc, bool more_above, bool more_below);
// The same on the right side of a window, at its first and last row.
void WriteScrollMarks(Pc& pc, const Window& window, bool more_above, bool more_below);

// A highlight bar over entries 1 to `count`, `rows` of which show from entry `top` on.
struct BarPlace {
  std::int64_t selected;
  std::int64_t top;
  bool operator==(const BarPlace&) const = default;
};
// Where a key takes the bar: Up and Down one entry, PgUp and PgDn one window on, Home and End to
// the first and the last entry, the window following so that it stays full. Nothing for any
// other key, and for one that would not move the bar (at the end it moves to).
std::optional<BarPlace> MovedBar(BarPlace at, PcKey key, std::int64_t count, int rows);
// The same for a view without a bar, lines `top` to `top + rows - 1` of `count` on the screen:
// where the key takes its top line.
std::optional<std::int64_t> MovedTop(std::int64_t top, PcKey key, std::int64_t count, int rows);
// The bar where a window of `rows` rows (a new size of the terminal) keeps it: on the same entry,
// the window as full as the entries allow.
BarPlace FittedBar(BarPlace at, std::int64_t count, int rows);

// One line of the conference window: "All conferences" or a conference, and how many messages
// of the view it holds.
struct ConferenceLine {
  std::string name;
  std::int64_t count = 0;
  int number = -1;  // the conference's, -1 for "All conferences"
};
// What the conference window of a packet board does beyond choosing: a mark before each
// conference's name, and keys that change the caller's conferences.
struct ConferenceKeys {
  // The mark of a conference; null: the window shows none, and the board takes no changes.
  std::function<char(int number)> mark;
  // A key on the line under the bar; true when it was taken: the window is drawn again.
  std::function<bool(PcKey key, const ConferenceLine& line)> take;
  // Every key, before anything else is done with it.
  std::function<void()> key_taken;
};
// The conference window over the message list, its bar on line `start` (from 0), until Enter on
// a line with messages (its position) or Esc (nothing). The caller redraws what the window
// covered: rows 10 to 22, columns 15 to 66.
std::optional<std::size_t> ChooseConference(Pc& pc, std::span<const ConferenceLine> lines,
                                            std::size_t start, const ConferenceKeys& keys = {});
// The keys of the conference window of the current system: on a packet board, "+" adds the
// conference under the bar to the caller's scan, "-" drops it, "*" adds it with its last N
// messages again (N asked for), "U" undoes its waiting change; each change waits for twkdial
// beside the replies. Marks: in the scan, to be added, to be dropped, to be added with its last
// messages, or none. A board that takes no changes shows no marks and says so at those keys.
// Nothing for a system of captures.
ConferenceKeys ConferenceChangeKeys(Viewer& viewer);

// The search of a listing. "/" asks for the text in a prompt over the listing ("Find:", through
// the field editor); an empty answer repeats the last search. The entries are searched by their
// records, which the caller finds once per text.
class ListingSearch {
 public:
  explicit ListingSearch(Pc& pc) : pc_(pc) {}

  // Asks for the text: the text to find, or nothing after Esc or for an empty answer before any
  // search. The prompt stays on the screen (rows 14-16, columns 21-58) until the caller redraws
  // those rows.
  std::optional<TextFinder> Ask();
  // Which records hold the text: `find` runs when the text is not the one of the last call.
  const std::vector<bool>& Holding(const TextFinder& finder,
                                   const std::function<std::vector<bool>()>& find);
  // The first entry after `current` that `holds`, in 1 to `count`, wrapping once to end with
  // `current` itself; when there is none, says so on the status line, row 25 below the frame.
  std::optional<std::int64_t> Next(std::int64_t current, std::int64_t count,
                                   const std::function<bool(std::int64_t)>& holds);
  // A key was taken: the status line is cleared.
  void KeyTaken();

 private:
  Pc& pc_;
  std::string last_;
  bool said_not_found_ = false;
  std::optional<std::string> held_text_;
  std::vector<bool> held_;
};
// A list with a highlight bar over the listing's frame, its entries from row 11 (the waiting
// replies, the marked files).
class BarList {
 public:
  explicit BarList(Viewer& viewer) : viewer_(viewer), pc_(viewer.pc) {}
  virtual ~BarList() = default;
  BarList(const BarList&) = delete;
  BarList& operator=(const BarList&) = delete;

 protected:
  static constexpr int kListTop = 11;

  // Draws the list and runs its keys until Esc: ? and F1 show `help`, the moves of the bar
  // redraw its rows, a resize the whole list; any other key goes to Take, and the list ends
  // when it answers false.
  void RunKeys(std::span<const KeyHelp> help);
  virtual std::int64_t Count() const = 0;
  virtual void Draw() = 0;  // the frame and the rows, by DrawList
  // Entry n's line, 78 characters from column 2.
  virtual std::string EntryLine(std::int64_t n) const = 0;
  virtual bool Take(PcKey key) = 0;
  // The frame with its title, "[ count ] `counted`" on row 8 from `count_column`, the headings
  // and the rows.
  void DrawList(const std::string& title, int count_column, std::string_view counted,
                std::span<const Heading> headings);
  // The same without the rows: the frame a list stands in while its entries are found.
  void DrawListFrame(const std::string& title, int count_column, std::string_view counted,
                     std::span<const Heading> headings);
  // Rows 11 to the frame's last, the bar on its entry.
  void DrawRows();
  // The rows of the list: 13 at 80x25, more in a taller terminal.
  int Rows() const;
  // After a change of the entries: the list drawn again, the bar where it was as far as the
  // list goes, the status line kept; false when none is left.
  bool Refit();

  Viewer& viewer_;
  Pc& pc_;
  BarPlace at_{1, 1};
};

// The notice of a view with nothing to show ("No Files Available", its text at the column that
// centres it), until any key.
void ShowNothingAvailable(Pc& pc, std::string_view text, int column);

// The key window (lib/key_window.h) in the Viewer's colours.
void ShowKeys(Pc& pc, std::span<const KeyHelp> keys);

// A line on the last row (25 at 80x25), below the frame, saying what a key came to; it goes at the
// next key, when the screen's loop calls TakeStatusLine.
void ShowStatusLine(Viewer& viewer, std::string_view text);
void TakeStatusLine(Viewer& viewer);
// The status line again, when one is shown: after a resize.
void RedrawStatusLine(Viewer& viewer);

// Replies of a packet board (a system whose system file names the board's caller). R in the
// reader answers the message shown; E in a message list writes a new message in the conference
// of the entry under the bar; O lists the waiting replies. Each answers false, doing nothing,
// where the system or the message is no packet board's.
bool AnswerMessage(Viewer& viewer, const MessageRecord& message, std::span<const std::string> text,
                   const MessageDetails* details = nullptr);
bool WriteNewMessage(Viewer& viewer, const MessageRecord& beside);
// E in the conference window: a new message in conference `number` of the current board.
void WriteNewMessageIn(Viewer& viewer, int number);
// The list of waiting replies over the message list's frame, until Esc: the caller redraws.
bool ListWaitingReplies(Viewer& viewer);
// The files of the current board marked for twkdial (D in the file listings), over the
// listing's frame until Esc: area, name and size, a bar over them; Enter unmarks the one under
// it. The caller redraws.
void ListMarkedFiles(Viewer& viewer);
// True when the current system is a board of packets, whose messages can be answered.
bool IsPacketBoard(Viewer& viewer);
// The key under which what goes to the current board waits: replies, conference changes,
// marked files.
std::string ReplyKey(Viewer& viewer);

// Writes one progress line into the status window of the import screen.
void ShowStatus(Viewer& viewer, std::string_view message);
// Writes a system's name, roughly centred, into the System box of the import screen.
void ShowSystemName(Viewer& viewer, std::string_view name);
// Shows the thank-you box and ends the program.
[[noreturn]] void Farewell(Viewer& viewer);

// The month's name for a month number; the empty text for 0 and for any other number.
std::string_view MonthName(int month);
// The text of menu option 1-7.
std::string_view MenuOption(int option);
// Round to the nearest whole number, halves to the even neighbour, as the runtime rounds.
int RoundHalfEven(double value);

}  // namespace twk
