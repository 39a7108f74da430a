// SPDX-License-Identifier: MIT
// "Y" in the system list: every stored message, on every board, that answers a message from the
// user or is addressed to them, newest first, the board's name on each line. Enter reads it in
// its board.

#include <algorithm>

#include "formats/system_db.h"
#include "formats/system_records.h"
#include "formats/threads.h"
#include "lib/screen.h"
#include "platform/text_field.h"
#include "scan/viewer.h"

namespace twk {

namespace {

// One message of the list: its system (from 0), its record, its day (yyyymmdd).
struct Found {
  std::uint32_t system;
  std::uint32_t record;
  std::uint32_t day;
};

// The user's names on a system, as options 3 and 4 take them: the name of twk.dt1 as stored,
// and a board's name for the caller in any case, as far as the field holds it.
class YourNames {
 public:
  YourNames(const std::string& user, std::string_view caller)
      : user_(user), caller_(TrimmedView(caller.substr(0, message_record::kTo.width))) {}
  bool Yours(std::string_view field) const {
    std::string_view name = TrimmedView(field);
    return name == user_ || (!caller_.empty() && SameFolded(name, caller_));
  }

 private:
  const std::string& user_;
  std::string_view caller_;
};

// The messages of system `s` for the list: addressed to the user, or answering a message of
// theirs; none written by them.
void FindOnSystem(Viewer& viewer, std::uint32_t s, std::vector<Found>& found) {
  const SystemEntry& entry = viewer.systems[s];
  if (entry.messages < 1) {
    return;
  }
  const SystemFile file = ReadSystemFile(viewer.pc.dos, entry.file_name);
  const YourNames names(viewer.user_name, file.caller);
  const std::string key = SystemKey(entry);
  MessageIndex index = SystemRecords(viewer.pc.dos, key).OpenMessageIndex();
  std::vector<bool> from_you(static_cast<std::size_t>(entry.messages) + 1, false);
  std::vector<bool> to_you(from_you.size(), false);
  std::vector<std::uint32_t> days(from_you.size(), 0);
  index.ForEachStored(entry.messages, [&](std::int64_t n, std::string_view record) {
    auto at = static_cast<std::size_t>(n);
    from_you[at] = names.Yours(message_record::kFrom.In(record));
    to_you[at] = names.Yours(message_record::kTo.In(record));
    days[at] = WrittenDay(message_record::kDate.In(record));
  });
  std::optional<ThreadIndex> threads;
  if (entry.board) {
    threads.emplace(viewer.pc.dos, key, entry.messages);
  }
  for (std::size_t n = 1; n < from_you.size(); ++n) {
    if (from_you[n]) {
      continue;
    }
    auto parent =
        threads ? static_cast<std::size_t>(threads->Parent(static_cast<std::int64_t>(n))) : 0;
    if (to_you[n] || (parent != 0 && parent < from_you.size() && from_you[parent])) {
      found.push_back({s, static_cast<std::uint32_t>(n), days[n]});
    }
  }
}

constexpr const char* kTitle = " Messages to You on Every Board ";

class RepliesToYou : public BarList {
 public:
  explicit RepliesToYou(Viewer& viewer) : BarList(viewer) {}

  void Run() {
    pc_.console.Color(kTextColor);
    DrawFrame();
    for (std::uint32_t s = 0; s < viewer_.systems.size(); ++s) {
      FindOnSystem(viewer_, s, found_);
    }
    // Newest first: by day, then by board, the later message of a board first.
    std::sort(found_.begin(), found_.end(), [](const Found& a, const Found& b) {
      return std::tie(b.day, a.system, b.record) < std::tie(a.day, b.system, a.record);
    });
    indexes_.resize(viewer_.systems.size());
    if (found_.empty()) {
      ShowNothingAvailable(pc_, "No Messages Available", 30);
      return;
    }
    static constexpr KeyHelp kKeys[] = {{"Up, Down, PgUp,", "move the bar"},
                                        {"PgDn, Home, End", ""},
                                        {"Enter", "read it in its board"},
                                        {"N", "the next unread message"},
                                        {"?, F1", "these keys"},
                                        {"Esc", "back to the systems"}};
    RunKeys(kKeys);
    SaveMarks(viewer_);
  }

 private:
  static constexpr Heading kHeadings[] = {
      {3, "Board"}, {19, "Msg #"}, {26, "From"}, {46, "Subject"}, {74, "Date"}};

  std::int64_t Count() const override { return static_cast<std::int64_t>(found_.size()); }
  const Found& At(std::int64_t n) const { return found_[static_cast<std::size_t>(n - 1)]; }

  MessageRecord Record(const Found& f) const {
    MessageIndex& index = indexes_[f.system];
    if (!index.present()) {
      index = SystemRecords(pc_.dos, SystemKey(viewer_.systems[f.system])).OpenMessageIndex();
    }
    return index.Get(f.record);
  }

  bool Unread(const Found& f) const {
    const ReadMarks* marks = MarksOf(viewer_, viewer_.systems[f.system]);
    return marks != nullptr && !marks->IsRead(f.record);
  }

  void DrawFrame() { DrawListFrame(kTitle, 47, "Available Messages", kHeadings); }
  void Draw() override { DrawList(kTitle, 47, "Available Messages", kHeadings); }

  std::string EntryLine(std::int64_t n) const override {
    const Found& f = At(n);
    MessageRecord m = Record(f);
    return std::string(1, Unread(f) ? kUnreadSign : ' ') +
           Fixed(viewer_.systems[f.system].name, 15) + " " + Fixed(TrimmedView(m.number), 6) + " " +
           Fixed(m.from, 20) + Fixed(m.subject, 23) + "     " + MonthSlashDay(m.date) + " ";
  }

  // The first unread entry after the selected one, going round once.
  std::optional<std::int64_t> NextUnread() const {
    for (std::int64_t step = 1; step <= Count(); ++step) {
      std::int64_t n = (at_.selected - 1 + step) % Count() + 1;
      if (Unread(At(n))) {
        return n;
      }
    }
    return std::nullopt;
  }

  // The bar on entry n, the window moved as little as it takes.
  void MoveTo(std::int64_t n) {
    at_.selected = n;
    at_.top = std::clamp<std::int64_t>(at_.top, std::max<std::int64_t>(1, n - Rows() + 1), n);
  }

  // Enter: the reader in the message's own board, then on the entries it is left for.
  void Read() {
    const int current = viewer_.current;
    for (;;) {
      const Found& f = At(at_.selected);
      viewer_.current = static_cast<int>(f.system) + 1;
      if (ReadMarks* marks = MarksOf(viewer_, viewer_.systems[f.system])) {
        marks->Mark(f.record);
      }
      std::function<bool()> has_unread = [this] { return NextUnread().has_value(); };
      ReaderOptions options{at_.selected > 1, at_.selected < Count(), nullptr, true, has_unread,
                            f.record};
      ReaderExit exit = ReadMessage(viewer_, Record(f), 3, options);
      if (exit == ReaderExit::kList) {
        break;
      }
      MoveTo(exit == ReaderExit::kNext       ? at_.selected + 1
             : exit == ReaderExit::kPrevious ? at_.selected - 1
                                             : *NextUnread());
      DrawListingFrame(pc_, kTitle);
    }
    viewer_.current = current;
    Draw();
  }

  bool Take(PcKey k) override {
    if (k == PcKey::Char(key::kEnter)) {
      Read();
    } else if (k == PcKey::Char('N') || k == PcKey::Char('n')) {
      if (std::optional<std::int64_t> unread = NextUnread()) {
        MoveTo(*unread);
        DrawRows();
      } else {
        ShowStatusLine(viewer_, "No unread messages");
      }
    }
    return true;
  }

  std::vector<Found> found_;
  mutable std::vector<MessageIndex> indexes_;  // of each system, opened at its first line
};

}  // namespace

void ListRepliesToYou(Viewer& viewer) {
  RepliesToYou(viewer).Run();
}

}  // namespace twk
