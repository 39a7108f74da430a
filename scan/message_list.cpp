// SPDX-License-Identifier: MIT
// The message views of the system menu: options 3 to 6 list the messages to the user, from the
// user, dated since the last call, or all of them, with a highlight bar; Enter opens the reader.

#include <algorithm>
#include <map>
#include <optional>

#include "formats/board_info.h"
#include "formats/conferences.h"
#include "formats/system_db.h"
#include "formats/system_records.h"
#include "formats/threads.h"
#include "lib/screen.h"
#include "platform/text_field.h"
#include "scan/viewer.h"

namespace twk {

namespace {

constexpr int kListTop = 11;
// The longest title the frame shows.
constexpr std::size_t kTitleLength = 75;

// The deepest level of a thread that moves the subject on: 16 columns.
constexpr int kDeepestIndent = 8;

// The number as the list shows it, and in the column after it (which a number of the record's
// six characters never reaches) the sign of a private message.
std::string NumberColumn(std::string_view number, bool is_private) {
  std::string column = Padded(number, 7);
  if (is_private) {
    column[6] = kPrivateSign;
  }
  return column;
}

// The line of a message in the list, with its number as the list shows it and the sign before
// it (a blank, or the unread sign), and after the number the sign of a private message; in
// thread order the subject is indented two columns a level.
std::string EntryLine(char sign, std::string_view number, bool is_private, const MessageRecord& m,
                      std::optional<int> depth = std::nullopt) {
  std::string subject =
      depth
          ? Fixed(std::string(2 * static_cast<std::size_t>(std::min(*depth, kDeepestIndent)), ' ') +
                      m.subject,
                  23) +
                " "
          : Padded(m.subject, 24);
  return std::string(1, sign) + NumberColumn(number, is_private) + Padded(m.from, 20) +
         Padded(m.to, 20) + subject + MonthSlashDay(m.date) + " ";
}

bool IsPageKey(PcKey k) {
  return k.IsExtended() && (k.scan == key::kPgUp || k.scan == key::kPgDn || k.scan == key::kHome ||
                            k.scan == key::kEnd);
}

// The last six characters of six blanks followed by the text.
std::string CountField(std::string_view text) {
  std::string field = "      " + std::string(text);
  return field.substr(field.size() - 6);
}

class MessageList {
 public:
  MessageList(Viewer& viewer, int option) : viewer_(viewer), pc_(viewer.pc), option_(option) {}

  void Run() {
    const SystemEntry& system = CurrentSystem(viewer_);
    marks_ = MarksOf(viewer_, system);
    SystemFile file = ReadSystemFile(pc_.dos, system.file_name);
    std::int64_t total = file.MessageCount();  // 0 when the line is not a number
    total_ = total;
    count_field_ = CountField(TrimmedView(file.Line(3)));
    title_ = option_ == 5 ? " New Messages for " + system.name + " " : MessagesTitle();
    DrawFrame(title_, kEmphasisColor);
    index_ = CurrentRecords(viewer_).OpenMessageIndex();
    if (option_ == 6) {
      // Only the records the index holds can be listed, whatever the system file promises.
      count_ = index_.present() ? std::min(total, index_.Count()) : 0;
    } else {
      Select(total, file.caller);
      count_field_ = CountField(" " + std::to_string(count_));
      WriteCountLine(option_ == 5 ? kTextColor : kEmphasisColor);
      pc_.console.Color(kTextColor);
    }
    if (count_ == 0) {
      index_.Close();
      ShowNothingAvailable(pc_, "No Messages Available", 30);
      return;
    }
    view_count_ = count_;
    view_count_field_ = count_field_;
    WriteFirstPage();
    selected_ = 1;
    bar_row_ = kListTop;
    ScreenLayer layer(pc_, [&] { Resized(); });
    Loop();
  }

 private:
  // The list's last row and its rows: 23 and 13 at 80x25, more in a taller terminal.
  int ListBottom() const { return ListingBottom(pc_); }
  int ListRows() const { return ListBottom() - kListTop + 1; }

  // After a resize: the frame, the bar on the same entry in a window as full as the entries
  // allow, and the scroll marks; the read buffer holds the selected entry again.
  void Resized() {
    const BarPlace at =
        FittedBar({selected_, selected_ - (bar_row_ - kListTop)}, count_, ListRows());
    bar_row_ = kListTop + static_cast<int>(at.selected - at.top);
    DrawFrame(title_, count_colour_);
    RedrawRows();
    DrawBar();
  }

  // The bar on the selected entry and the scroll marks, as each pass of the loop draws them.
  void DrawBar() {
    pc_.console.Color(kBarColor);
    WriteEntryLine(selected_, bar_row_);  // the read buffer holds its record
    bool more_below = selected_ + (ListBottom() - bar_row_) < count_;
    bool more_above = selected_ - (bar_row_ - kListTop) != 1;
    WriteScrollMarks(pc_, more_above, more_below);
  }

  void DrawFrame(const std::string& title, ColorPair count_colour) {
    DrawListingFrame(pc_, title);
    WriteCountLine(count_colour);
    pc_.console.Color(kTextColor);
    const Heading headings[] = {
        {3, "Msg #"}, {10, "From"}, {30, "To"}, {50, "Subject"}, {74, "Date"}};
    WriteHeadings(pc_, headings);
  }

  void WriteCountLine(ColorPair colour) {
    count_colour_ = colour;
    pc_.console.Color(colour);
    pc_.console.Locate(8, 47);
    pc_.console.Print("[ " + count_field_ + " ] Available Messages");
  }

  // Options 3 to 5: one pass over the index, in runs, keeping the record numbers of the messages
  // that pass the option's test, read from their bytes as they are stored; a record is decoded
  // only when its line is drawn. Each option has a loop of its own, with its test inlined.
  //
  // "To you" and "from you" mean the user's name of twk.dt1 as stored; on a board that names the
  // caller otherwise (mixed case, a handle), also that name in any case, as far as the field
  // holds it.
  void Select(std::int64_t total, std::string_view caller) {
    using namespace message_record;
    table_.clear();
    cut_off_ = YearMonthDay(CurrentSystem(viewer_).last_connect);
    auto keep = [&](auto passes) {
      index_.ForEachStored(total, [&](std::int64_t n, std::string_view bytes) {
        if (passes(bytes)) {
          table_.push_back(static_cast<std::uint32_t>(n));
        }
      });
    };
    const std::string& user = viewer_.user_name;
    std::string_view board_user = TrimmedView(caller.substr(0, kTo.width));
    auto yours = [&](std::string_view field) {
      std::string_view name = TrimmedView(field);
      return name == user || (!board_user.empty() && SameFolded(name, board_user));
    };
    switch (option_) {
      case 3:
        keep([&](std::string_view record) { return yours(kTo.In(record)); });
        break;
      case 4:
        keep([&](std::string_view record) { return yours(kFrom.In(record)); });
        break;
      default:
        keep([&](std::string_view record) {
          std::string_view date = kDate.In(record);
          const char year_month_day[] = {date[6], date[7], date[0], date[1], date[3], date[4]};
          return std::string_view(year_month_day, sizeof year_month_day) >= cut_off_;
        });
    }
    count_ = static_cast<std::int64_t>(table_.size());
  }

  // The record of entry n of the view: record n of the index (option 6) or the record of the
  // n-th selected message.
  std::int64_t ViewRecord(std::int64_t n) const {
    return option_ == 6 ? n : table_[static_cast<std::size_t>(n - 1)];
  }
  // The record of entry n of the list in the order of the index: of the view, or of the
  // messages of the conference it is limited to.
  std::int64_t PlainRecordOf(std::int64_t n) const {
    return limit_ == kNoConference ? ViewRecord(n) : limited_[static_cast<std::size_t>(n - 1)];
  }
  // The list takes every message of the board in the index's order: thread order is the board's.
  bool AllOfTheBoard() const { return option_ == 6 && limit_ == kNoConference; }
  // The record of entry n as the list shows it, in the index's order or in thread order.
  std::int64_t RecordOf(std::int64_t n) const {
    if (!threaded_) {
      return PlainRecordOf(n);
    }
    return AllOfTheBoard() ? threads_->At(n).record
                           : thread_records_[static_cast<std::size_t>(n - 1)];
  }
  // The depth of entry n in thread order; nothing in the index's order.
  std::optional<int> DepthOf(std::int64_t n) const {
    if (!threaded_) {
      return std::nullopt;
    }
    return AllOfTheBoard() ? threads_->At(n).depth
                           : static_cast<int>(thread_depths_[static_cast<std::size_t>(n - 1)]);
  }
  // The entry that shows the record, 0 for none.
  std::int64_t EntryOf(std::int64_t record) const {
    if (threaded_) {
      if (AllOfTheBoard()) {
        return threads_->PlaceOf(record);
      }
      auto at = std::find(thread_records_.begin(), thread_records_.end(), record);
      return at == thread_records_.end() ? 0 : at - thread_records_.begin() + 1;
    }
    if (AllOfTheBoard()) {
      return record;
    }
    const std::vector<std::uint32_t>& records = limit_ == kNoConference ? table_ : limited_;
    auto at = std::lower_bound(records.begin(), records.end(), record);
    return at == records.end() || *at != record ? 0 : at - records.begin() + 1;
  }

  // The list's entries in thread order, where it shows part of the board: the board's thread
  // order, passed over for the messages the list holds.
  void OrderThreads() {
    thread_records_.clear();
    thread_depths_.clear();
    if (AllOfTheBoard()) {
      return;
    }
    std::vector<std::uint8_t> listed(static_cast<std::size_t>(total_) + 1, 0);
    thread_records_.reserve(static_cast<std::size_t>(count_));
    thread_depths_.reserve(static_cast<std::size_t>(count_));
    for (std::int64_t n = 1; n <= count_; ++n) {
      auto record = static_cast<std::size_t>(PlainRecordOf(n));
      if (record < listed.size()) {
        listed[record] = 1;
      }
    }
    auto take = [&](std::int64_t record, int depth) {
      auto at = static_cast<std::size_t>(record);
      if (at < listed.size() && listed[at] != 0) {
        listed[at] = 0;  // once, whatever a damaged index says
        thread_records_.push_back(static_cast<std::uint32_t>(record));
        thread_depths_.push_back(static_cast<std::uint16_t>(std::min(depth, 0xFFFF)));
      }
    };
    threads_->ForEachPlace([&](ThreadPlace at) { take(at.record, at.depth); });
    // Those the index leaves out (it is damaged) follow, each a thread of its own.
    for (std::int64_t n = 1;
         n <= count_ && static_cast<std::int64_t>(thread_records_.size()) < count_; ++n) {
      take(PlainRecordOf(n), 0);
    }
  }

  // "T": thread order, or the index's order again; the bar stays on its message, at its row as
  // far as the ends of the list allow.
  void ToggleThreads() {
    if (marks_ == nullptr) {
      return;  // a system of captures has no threads
    }
    const std::int64_t record = RecordOf(selected_);
    threaded_ = !threaded_;
    if (threaded_) {
      if (!threads_) {
        threads_.emplace(pc_.dos, SystemKey(CurrentSystem(viewer_)), total_);
      }
      OrderThreads();
    }
    found_entry_ = 0;
    PlaceBar(std::clamp<std::int64_t>(EntryOf(record), 1, count_));  // a damaged index aside
    title_ = MessagesTitle();
    DrawFrame(title_, kTextColor);
    RedrawRows();
  }
  // Entry n of the list, read into the read buffer.
  const MessageRecord& Entry(std::int64_t n) {
    buffer_ = index_.Get(RecordOf(n));
    return buffer_;
  }

  // A message's number as the list shows it: as stored in the view of all messages, without
  // its blanks in the others.
  std::string_view ShownNumber(const MessageRecord& m) const {
    return option_ == 6 ? std::string_view(m.number) : TrimmedView(m.number);
  }

  void WriteFirstPage() {
    for (std::int64_t n = 1; n <= count_ && n <= ListRows(); ++n) {
      const MessageRecord& m = Entry(n);
      int row = kListTop - 1 + static_cast<int>(n);
      const std::pair<int, std::string> fields[] = {{3, std::string(ShownNumber(m))},
                                                    {10, m.from},
                                                    {30, m.to},
                                                    {50, m.subject},
                                                    {74, MonthSlashDay(m.date) + " "}};
      for (const auto& [column, text] : fields) {
        pc_.console.Locate(row, column);
        pc_.console.PrintGlyphs(text);
      }
      if (Sign(n) != ' ') {
        pc_.console.Locate(row, 2);
        pc_.console.PrintGlyphs(std::string(1, Sign(n)));
      }
      if (IsPrivate(n)) {
        pc_.console.Locate(row, 9);
        pc_.console.PrintGlyphs(std::string(1, kPrivateSign));
      }
    }
  }

  // True when entry n is a private message of a packet board.
  bool IsPrivate(std::int64_t n) const {
    std::optional<char> status = details_.Status(RecordOf(n));
    return status == '*' || status == '+';
  }

  // The sign of entry n: the unread sign on a board where it is not read.
  char Sign(std::int64_t n) const {
    return marks_ != nullptr && !marks_->IsRead(RecordOf(n)) ? kUnreadSign : ' ';
  }

  // The line of entry n, whose record `m` holds.
  void WriteEntryLine(const MessageRecord& m, std::int64_t n, int row) {
    pc_.console.Locate(row, 2);
    pc_.console.PrintGlyphs(EntryLine(Sign(n), ShownNumber(m), IsPrivate(n), m, DepthOf(n)));
  }
  void WriteEntryLine(std::int64_t n, int row) { WriteEntryLine(Entry(n), n, row); }

  // The title of the list once it is drawn again: " Messages for ...", and the conference it is
  // limited to.
  std::string MessagesTitle() const {
    const std::string name = CurrentSystem(viewer_).name;
    const std::string what = threaded_ ? " Threads of " : " Messages for ";
    if (limit_ == kNoConference) {
      return what + name + " ";
    }
    std::string title = what + name + " - ";
    std::size_t room = kTitleLength - std::min(kTitleLength, title.size() + 1);
    return title + ConferenceName(static_cast<std::size_t>(limit_)).substr(0, room) + " ";
  }

  // After the reader: the frame, now always titled " Messages for ...", and the rows around the
  // bar as they were.
  void Redraw() {
    pc_.console.Color(kTextColor);
    title_ = MessagesTitle();
    DrawFrame(title_, kTextColor);
    for (int row = kListTop; row < bar_row_; ++row) {
      WriteEntryLine(selected_ - (bar_row_ - row), row);
    }
    for (int row = bar_row_ + 1; row <= ListBottom(); ++row) {
      std::int64_t n = selected_ + (row - bar_row_);
      if (n <= count_) {
        WriteEntryLine(n, row);
      }
    }
  }

  // Rows 10 to 23 as the list stands, after a window over them or a move of the window.
  void RedrawRows() {
    pc_.console.Color(kTextColor);
    pc_.console.Locate(kListTop - 1, 2);
    pc_.console.Print(std::string(78, ' '));
    const std::int64_t top = selected_ - (bar_row_ - kListTop);
    for (int row = kListTop; row <= ListBottom(); ++row) {
      std::int64_t n = top + (row - kListTop);
      if (n <= count_) {
        WriteEntryLine(n, row);
      } else {
        pc_.console.Locate(row, 2);
        pc_.console.Print(std::string(78, ' '));
      }
    }
  }

  void MoveBar(const BarPlace& to) {
    selected_ = to.selected;
    bar_row_ = kListTop + static_cast<int>(to.selected - to.top);
    RedrawRows();
  }

  // Enter: the reader on the selected entry, then on the next or previous ones while it is left
  // for them; the list is drawn again on the entry last read.
  void Read() {
    bool found_here = found_entry_ == selected_;
    for (;;) {
      if (marks_ != nullptr) {
        marks_->Mark(RecordOf(selected_));
      }
      ReaderOptions options{selected_ > 1,
                            selected_ < count_,
                            found_here ? &*finder_ : nullptr,
                            limit_ != kNoConference,
                            UnreadQuestion(),
                            RecordOf(selected_),
                            details_.Read(RecordOf(selected_))};
      const MessageRecord message = buffer_;  // a resize redraws the list through the buffer
      ReaderExit exit = ReadMessage(viewer_, message, option_, options);
      if (exit == ReaderExit::kList) {
        break;
      }
      if (exit == ReaderExit::kNextUnread) {
        PlaceBar(*NextUnread());
      } else {
        const int step = exit == ReaderExit::kNext ? 1 : -1;
        selected_ += step;
        bar_row_ = std::clamp(bar_row_ + step, kListTop, ListBottom());
      }
      found_here = false;
      // The reader stands over the list's frame, as when it is opened from the list.
      DrawListingFrame(pc_, title_);
      Entry(selected_);
    }
    Redraw();
  }

  // "/": the bar to the next entry that holds the text.
  void Search() {
    std::optional<TextFinder> finder = search_.Ask();
    if (finder) {
      const std::vector<bool>& holding = search_.Holding(
          *finder, [&] { return MessagesHolding(CurrentRecords(viewer_), *finder, total_); });
      std::optional<std::int64_t> found = search_.Next(selected_, count_, [&](std::int64_t n) {
        auto record = static_cast<std::size_t>(RecordOf(n));
        return record < holding.size() && holding[record];
      });
      found_entry_ = found.value_or(0);
      finder_ = std::move(finder);
      if (found) {
        PlaceBar(*found);
      }
    }
    RedrawRows();
  }

  // The bar on entry n: in the window where it shows, else at the same row as far as the ends
  // of the list allow.
  void PlaceBar(std::int64_t n) {
    const std::int64_t top = selected_ - (bar_row_ - kListTop);
    std::int64_t new_top = top;
    if (n < top || n >= top + ListRows()) {
      new_top = std::clamp<std::int64_t>(n - (bar_row_ - kListTop), 1,
                                         std::max<std::int64_t>(1, count_ - ListRows() + 1));
    }
    selected_ = n;
    bar_row_ = kListTop + static_cast<int>(n - new_top);
  }

  // The first unread entry after the selected one, going round the list once.
  std::optional<std::int64_t> NextUnread() const {
    for (std::int64_t step = 1; marks_ != nullptr && step <= count_; ++step) {
      std::int64_t n = (selected_ - 1 + step) % count_ + 1;
      if (Sign(n) != ' ') {
        return n;
      }
    }
    return std::nullopt;
  }

  // For the reader: whether N has an unread entry to open; nothing for a system of captures.
  std::function<bool()> UnreadQuestion() const {
    if (marks_ == nullptr) {
      return nullptr;
    }
    return [this] { return NextUnread().has_value(); };
  }

  // "N": the bar to the next unread entry.
  void GoToUnread() {
    if (marks_ == nullptr) {
      return;
    }
    if (std::optional<std::int64_t> unread = NextUnread()) {
      PlaceBar(*unread);
      RedrawRows();
    } else {
      ShowStatusLine(viewer_, "No unread messages");
    }
  }

  // "M", then "Y": every entry of the list read.
  void MarkAllRead() {
    if (marks_ == nullptr) {
      return;
    }
    ShowStatusLine(viewer_, "Mark all " + Grouped(count_) + " messages of the list read? (Y/N)");
    PcKey k = pc_.keyboard.WaitKey();
    TakeStatusLine(viewer_);
    if (k != PcKey::Char('Y') && k != PcKey::Char('y')) {
      return;
    }
    for (std::int64_t n = 1; n <= count_; ++n) {
      marks_->Mark(RecordOf(n));
    }
    RedrawRows();
  }

  // The name of a conference as the window and the title show it.
  std::string ConferenceName(std::size_t position) const {
    const Conference& conference = conferences_->conferences[position];
    return conference.name.empty() ? "Conference " + std::to_string(conference.number)
                                   : conference.name;
  }

  std::int32_t ConferenceOf(std::int64_t record) const {
    const std::vector<std::int32_t>& of_record = conferences_->of_record;
    auto n = static_cast<std::size_t>(record);
    return n < of_record.size() ? of_record[n] : kNoConference;
  }

  // "C": the conference window; Enter on a conference limits the list to it, on "All
  // conferences" lifts the limit.
  void LimitToConference() {
    if (!conferences_) {
      conferences_ = ReadConferences(CurrentRecords(viewer_), total_);
    }
    std::vector<std::int64_t> counts(conferences_->conferences.size(), 0);
    for (std::int64_t n = 1; n <= view_count_; ++n) {
      std::int32_t conference = ConferenceOf(ViewRecord(n));
      if (conference != kNoConference) {
        ++counts[static_cast<std::size_t>(conference)];
      }
    }
    // The conferences with messages in the view, then every other one the board has, each in
    // the order of their numbers; with each line the conference's position, if it has messages
    // stored.
    std::vector<ConferenceLine> lines{{"All conferences", view_count_}};
    std::vector<std::int32_t> positions{kNoConference};
    std::map<int, std::pair<std::string, std::int32_t>> others;
    for (std::size_t k = 0; k < counts.size(); ++k) {
      const int number = conferences_->conferences[k].number;
      if (counts[k] > 0) {
        lines.push_back({ConferenceName(k), counts[k], number});
        positions.push_back(static_cast<std::int32_t>(k));
      } else {
        others[number] = {ConferenceName(k), static_cast<std::int32_t>(k)};
      }
    }
    if (std::optional<BoardInfo> board =
            ReadBoardInfo(pc_.dos, SystemKey(CurrentSystem(viewer_)))) {
      for (const BoardConference& conference : board->conferences) {
        bool stored =
            std::any_of(conferences_->conferences.begin(), conferences_->conferences.end(),
                        [&](const Conference& c) { return c.number == conference.number; });
        if (!stored) {
          others[conference.number] = {conference.name.empty()
                                           ? "Conference " + std::to_string(conference.number)
                                           : conference.name,
                                       kNoConference};
        }
      }
    }
    for (auto& [number, other] : others) {
      lines.push_back({std::move(other.first), 0, number});
      positions.push_back(other.second);
    }
    const auto start = static_cast<std::size_t>(
        std::find(positions.begin(), positions.end(), limit_) - positions.begin());
    std::optional<std::size_t> chosen = ChooseConference(
        pc_, lines, start < lines.size() ? start : 0, ConferenceChangeKeys(viewer_));
    if (!chosen || positions[*chosen] == limit_) {
      RedrawRows();
      return;
    }
    limit_ = positions[*chosen];
    limited_.clear();
    if (limit_ != kNoConference) {
      for (std::int64_t n = 1; n <= view_count_; ++n) {
        if (ConferenceOf(ViewRecord(n)) == limit_) {
          limited_.push_back(static_cast<std::uint32_t>(ViewRecord(n)));
        }
      }
    }
    count_ = limit_ == kNoConference ? view_count_ : static_cast<std::int64_t>(limited_.size());
    count_field_ =
        limit_ == kNoConference ? view_count_field_ : CountField(" " + std::to_string(count_));
    if (threaded_) {
      OrderThreads();
    }
    found_entry_ = 0;
    title_ = MessagesTitle();
    DrawFrame(title_, kTextColor);
    MoveBar({1, 1});
  }

  void ShowListKeys() {
    std::vector<KeyHelp> keys{{"Up, Down", "move the bar"},
                              {"PgUp, PgDn", "a page up or down"},
                              {"Home, End", "the first or the last message"},
                              {"Enter", "read the message"},
                              {"C", "the messages of a conference"},
                              {"/", "find a text; empty: the next"}};
    if (marks_ != nullptr) {
      keys.insert(keys.end(), {{"T", "thread order, or back"},
                               {"N", "the next unread message"},
                               {"M, then Y", "mark all of them read"}});
    }
    if (IsPacketBoard(viewer_)) {
      keys.insert(keys.end(), {{"E", "write a new message"}, {"O", "the replies waiting"}});
    }
    keys.insert(keys.end(), {{"?, F1", "these keys"}, {"Esc", "back to the menu"}});
    ShowKeys(pc_, keys);
  }

  void Loop() {
    for (;;) {
      DrawBar();
      const MessageRecord& current = buffer_;  // the selected entry's record
      PcKey k;
      std::optional<BarPlace> paged;
      for (;;) {
        k = pc_.keyboard.WaitKey();
        search_.KeyTaken();
        TakeStatusLine(viewer_);
        // Where the bar stands now: a resize while the key was awaited may have moved it.
        const BarPlace at{selected_, selected_ - (bar_row_ - kListTop)};
        bool arrow = k == PcKey::Extended(key::kDown) || k == PcKey::Extended(key::kUp);
        // PgUp, PgDn, Home and End stop at the ends as the arrows do.
        paged = arrow ? std::nullopt : MovedBar(at, k, count_, ListRows());
        bool dropped = (k == PcKey::Extended(key::kDown) && selected_ == count_) ||
                       (k == PcKey::Extended(key::kUp) && selected_ == 1) ||
                       (!arrow && !paged && IsPageKey(k));
        if (!dropped) {
          break;
        }
      }
      if (k == PcKey::Char(key::kEsc)) {
        index_.Close();
        SaveMarks(viewer_);
        return;
      }
      if (k == PcKey::Char(key::kEnter)) {
        Read();
        continue;
      }
      if (paged) {
        MoveBar(*paged);
        continue;
      }
      if (k == PcKey::Char('/')) {
        Search();
        continue;
      }
      if (k == PcKey::Char('C') || k == PcKey::Char('c')) {
        LimitToConference();
        continue;
      }
      if (k == PcKey::Char('N') || k == PcKey::Char('n')) {
        GoToUnread();
        continue;
      }
      if (k == PcKey::Char('T') || k == PcKey::Char('t')) {
        ToggleThreads();
        continue;
      }
      if (k == PcKey::Char('M') || k == PcKey::Char('m')) {
        MarkAllRead();
        continue;
      }
      if (IsHelpKey(k)) {
        ShowListKeys();
        continue;
      }
      if (k == PcKey::Char('E') || k == PcKey::Char('e')) {
        WriteNewMessage(viewer_, MessageRecord(current));
        continue;
      }
      if ((k == PcKey::Char('O') || k == PcKey::Char('o')) && ListWaitingReplies(viewer_)) {
        Redraw();
        continue;
      }
      const int previous_row = bar_row_;
      const std::int64_t previous_entry = selected_;
      if (k == PcKey::Extended(key::kDown)) {
        ++selected_;
        ++bar_row_;
      } else if (k == PcKey::Extended(key::kUp)) {
        --selected_;
        --bar_row_;
      }
      selected_ = std::clamp<std::int64_t>(selected_, 1, count_);
      pc_.console.Color(kTextColor);
      // The previous line comes from the read buffer, which still holds its record.
      WriteEntryLine(buffer_, previous_entry, previous_row);
      if (bar_row_ == kListTop - 1) {
        ScrollDown(pc_, 2, kListTop, 79, ListBottom(), 1);
        bar_row_ = kListTop;
      } else if (bar_row_ == ListBottom() + 1) {
        ScrollUp(pc_, 2, kListTop, 79, ListBottom(), 1);
        bar_row_ = ListBottom();
      }
    }
  }

  Viewer& viewer_;
  Pc& pc_;
  int option_;
  MessageIndex index_;
  ReadMarks* marks_ = nullptr;  // of a board; none for a system of captures
  // Thread order: the board's threads, read at the first "T"; of a list that shows part of the
  // board, its entries in that order and their depths.
  bool threaded_ = false;
  std::optional<ThreadIndex> threads_;
  std::vector<std::uint32_t> thread_records_;
  std::vector<std::uint16_t> thread_depths_;
  MessageDetailsFile details_{CurrentRecords(viewer_).OpenMessageDetails()};  // of a board
  std::vector<std::uint32_t> table_;  // options 3-5: the record numbers of the listed messages
  std::string cut_off_;               // option 5: the last connect date as yymmdd
  MessageRecord buffer_;
  std::int64_t total_ = 0;  // the message count of the system file
  std::int64_t count_ = 0;  // the entries listed
  std::string count_field_;
  ColorPair count_colour_ = kEmphasisColor;  // of the count line, as last written
  std::string title_;                        // as the frame shows it
  std::int64_t selected_ = 1;
  int bar_row_ = kListTop;
  // The entries of the view, whatever the conference: those the list shows when it is not
  // limited to one.
  std::int64_t view_count_ = 0;
  std::string view_count_field_;
  // The conferences, read at the first "C"; the one the list is limited to, and its records.
  std::optional<MessageConferences> conferences_;
  std::int32_t limit_ = kNoConference;
  std::vector<std::uint32_t> limited_;
  ListingSearch search_{pc_};
  std::optional<TextFinder> finder_;  // the last text searched for
  std::int64_t found_entry_ = 0;      // the entry the last search found, 0 for none
};

}  // namespace

void ScanMessages(Viewer& viewer, int option) {
  MessageList(viewer, option).Run();
}

}  // namespace twk
