// SPDX-License-Identifier: MIT
// The message reader: two header lines, an empty line and the message's text chain, fourteen
// lines at a time inside the message list's frame.

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <tuple>

#include "formats/ansi_text.h"
#include "formats/message_codes.h"
#include "formats/system_db.h"
#include "formats/system_records.h"
#include "formats/threads.h"
#include "lib/screen.h"
#include "platform/text_field.h"
#include "scan/viewer.h"

namespace twk {

namespace {

constexpr int kTextTop = 9;

// The text window's last row and its rows: 22 and 14 at 80x25, more in a taller terminal.
int TextBottom(const Pc& pc) {
  return 22 + ExtraRows(pc);
}
int TextRows(const Pc& pc) {
  return TextBottom(pc) - kTextTop + 1;
}

// The title on the frame's top line, between its corners at columns 1 and 80: the system name is
// cut so that the message number always shows.
std::string ReaderTitle(std::string_view system_name, std::string_view number) {
  constexpr std::size_t kWidth = 78;
  const std::string tail = " Message #" + std::string(number) + " ]" + std::string(4, '\xCD');
  std::size_t room = kWidth - std::min(kWidth, tail.size() + 2);
  return ("[ " + std::string(system_name.substr(0, room)) + tail).substr(0, kWidth);
}

// The line table, line 1 first: the header lines, an empty line, then, once read (AddText), the
// text chain as far as it holds (SystemRecords::MessageText).
struct MessageLines {
  std::vector<std::string> lines;
  // Where the header lines show the fields a search looks at: line (from 0), offset, field.
  struct Field {
    std::size_t line;
    std::size_t at;
    std::string_view text;
  };
  std::vector<Field> header;
};

// The header lines alone: the text chain is read at its first need (AddText).
MessageLines LoadHeader(const MessageRecord& message, bool is_private) {
  MessageLines loaded;
  std::vector<std::string>& lines = loaded.lines;
  const std::string from = "From: " + Padded(message.from, 40) + "Date: ";
  const std::string to = "To  : " + Padded(message.to, 40) + "Subj: ";
  // A private message says so after its date.
  lines.push_back(from + message.date + (is_private ? "  " + std::string(kPrivateWords) : ""));
  lines.push_back(to + message.subject);
  lines.emplace_back();
  loaded.header = {{0, 6, message.from},
                   {0, from.size(), message.date},
                   {1, 6, message.to},
                   {1, to.size(), message.subject}};
  return loaded;
}

void AddText(Viewer& viewer, const MessageRecord& message, MessageLines& loaded) {
  std::vector<std::string> text = CurrentRecords(viewer).MessageText(message.text_link);
  loaded.lines.reserve(3 + text.size());
  std::move(text.begin(), text.end(), std::back_inserter(loaded.lines));
}

// What the reader shows: the line table as plain text, or with its text lines drawn as the
// board's codes paint them, in a grid the width of the reader (then lines 4 on are its rows,
// each line's text its characters).
struct Shown {
  std::vector<std::string> lines;
  std::optional<ArtGrid> art;
  std::int64_t last = 3;  // the last line shown

  // Line n (from 1) at the row, from column 1; `whole` blanks the rest of the row.
  void Draw(Pc& pc, std::int64_t n, int row, bool whole) const {
    if (art && n >= 4 && n <= last) {
      WriteArtRow(pc, *art, static_cast<int>(n - 4), row);
      return;
    }
    std::string_view text =
        n <= last ? std::string_view(lines[static_cast<std::size_t>(n - 1)]) : "";
    pc.console.Locate(row, 1);
    pc.console.PrintGlyphs(whole ? Padded(text, kTextWidth) : std::string(text));
  }
};

// The stored text lines hold no codes: the import keeps a board's text with its codes beside
// them (formats/message_codes.h), and a capture's bytes are all characters.
// The characters of the art's rows are made only where a search looks at them (`searched`); the
// art needs the header lines alone of `message`.
Shown ShownLines(const MessageLines& message, const std::optional<std::string>& coded,
                 bool draw_codes, bool searched) {
  Shown shown;
  if (draw_codes && coded) {
    shown.art = DrawArtText(*coded, static_cast<int>(kTextWidth));
    shown.lines.assign(message.lines.begin(), message.lines.begin() + 3);
    shown.lines.resize(3 + static_cast<std::size_t>(shown.art->rows()));
    for (int r = 0; searched && r < shown.art->rows(); ++r) {
      shown.lines[3 + static_cast<std::size_t>(r)] = shown.art->RowText(r);
    }
    shown.last = static_cast<std::int64_t>(shown.lines.size());
    return shown;
  }
  shown.lines = message.lines;
  // Blank lines at the end (code 32 only: a line of form feeds or tabs is text like any other)
  // are neither shown nor scrolled to; line 3 stops the search.
  shown.last = static_cast<std::int64_t>(shown.lines.size());
  while (shown.last > 3 && IsBlankText(shown.lines[static_cast<std::size_t>(shown.last - 1)])) {
    --shown.last;
  }
  return shown;
}

// Where the message shows the text a search found: the line (from 1) and the offset in it.
struct FoundPlace {
  std::int64_t line;
  std::size_t at;
};

// The first place of the text in the header's fields, then in the text lines up to the last
// shown; nothing where only the message number (in the title) holds it.
std::optional<FoundPlace> FindShown(const MessageLines& message, const Shown& shown,
                                    const TextFinder& finder) {
  for (const MessageLines::Field& field : message.header) {
    std::size_t at = finder.Find(field.text);
    if (at != std::string_view::npos) {
      return FoundPlace{static_cast<std::int64_t>(field.line) + 1, field.at + at};
    }
  }
  for (std::int64_t n = 4; n <= shown.last; ++n) {
    std::size_t at = finder.Find(shown.lines[static_cast<std::size_t>(n - 1)]);
    if (at != std::string_view::npos) {
      return FoundPlace{n, at};
    }
  }
  return std::nullopt;
}

// P, ] and [ on a board: the message each opens from the one shown, 0 for none; the key that
// opened one, and its record.
struct ThreadKeys {
  std::function<std::int64_t(char)> target;
  char key = 0;
  std::int64_t record = 0;
};

// What a thread key says when there is no message for it.
std::string_view NoneFor(char key) {
  return key == 'P'   ? "Parent not stored"
         : key == ']' ? "No later message in this thread"
                      : "No earlier message in this thread";
}

// Shows the message until a key leaves it: for the list, or with `thread` for the message a
// thread key opens.
ReaderExit ShowMessage(Viewer& viewer, const MessageRecord& message, int option,
                       const ReaderOptions& options, ThreadKeys* thread) {
  Pc& pc = viewer.pc;
  MessageLines loaded = LoadHeader(message, options.details && options.details->Private());
  const std::optional<std::string> coded =
      MessageCodesFile(pc.dos, SystemKey(CurrentSystem(viewer))).ReadText(options.record);
  // The text chain is read where the plain text shows or R or S takes it: in colour the grid of
  // the codes shows, and a long message opens without reading it.
  bool text_read = false;
  auto whole = [&]() -> const MessageLines& {
    if (!text_read) {
      AddText(viewer, message, loaded);
      text_read = true;
    }
    return loaded;
  };
  auto shown_lines = [&] {
    return ShownLines(viewer.draw_codes && coded ? loaded : whole(), coded, viewer.draw_codes,
                      options.found != nullptr);
  };
  Shown shown = shown_lines();
  const std::int64_t& last = shown.last;
  auto line = [&](std::int64_t n) -> const std::string& {
    return shown.lines[static_cast<std::size_t>(n - 1)];
  };
  // Lines top .. top + 13 on rows 9 to 22 (more in a taller terminal), each row blanked first.
  auto write_window = [&](std::int64_t top) {
    for (int row = kTextTop; row <= TextBottom(pc); ++row) {
      shown.Draw(pc, top + (row - kTextTop), row, true);
    }
  };
  // A found text in the text lines opens the reader on the line that holds it, or as near as the
  // end allows; one on the first page leaves the header in view.
  std::optional<FoundPlace> found =
      options.found ? FindShown(loaded, shown, *options.found) : std::nullopt;
  auto last_top = [&] { return std::max<std::int64_t>(1, last - (TextRows(pc) - 1)); };
  std::int64_t top = found && found->line > TextRows(pc) ? std::min(found->line, last_top()) : 1;

  const std::string title = ReaderTitle(CurrentSystem(viewer).name, TrimmedView(message.number));
  auto draw_frame = [&] {
    pc.console.Color(kFrameColor);
    const int bottom = ListingBottom(pc) + 1;
    ClearRows(pc, 8, bottom - 1, 1);
    const std::tuple<int, int, char> corners[] = {
        {7, 1, '\xC9'}, {7, 80, '\xBB'}, {bottom, 1, '\xC8'}, {bottom, 80, '\xBC'}};
    for (const auto& [row, column, corner] : corners) {
      pc.console.Locate(row, column);
      pc.console.Print(std::string(1, corner));
    }
    if (options.whole_top_line) {
      pc.console.Locate(7, 2);
      pc.console.Print(std::string(78, '\xCD'));
    }
    pc.console.Locate(7, 2);
    pc.console.PrintGlyphs(title);
    pc.console.Color(kTextColor);
  };
  // The found text in the bar's colour while its line is in view.
  auto mark_found = [&] {
    if (found && found->line >= top && found->line < top + TextRows(pc)) {
      WriteAt(pc, line(found->line).substr(found->at, options.found->size()),
              kTextTop + static_cast<int>(found->line - top), 1 + static_cast<int>(found->at),
              AttributeOf(kBarColor.foreground, kBarColor.background));
    }
  };
  // The view of all messages writes its title once more, and its colour stays in force for the
  // lines that scrolling brings in.
  auto title_again = [&] {
    if (option == 6) {
      pc.console.Color(kFrameColor);
      pc.console.Locate(7, 2);
      pc.console.PrintGlyphs(title);
    }
  };
  draw_frame();
  if (top == 1) {
    for (std::int64_t n = 1; n <= last && n <= TextRows(pc); ++n) {
      shown.Draw(pc, n, kTextTop - 1 + static_cast<int>(n), false);
    }
  } else {
    write_window(top);
  }
  mark_found();
  title_again();
  // A resize shows the same top line, or as near as the end allows in the new window.
  ScreenLayer layer(pc, [&] {
    top = std::min(top, last_top());
    draw_frame();
    write_window(top);
    mark_found();
    title_again();
  });

  for (;;) {
    PcKey k = pc.keyboard.WaitKey();
    TakeStatusLine(viewer);
    if (k == PcKey::Char(key::kEsc)) {
      return ReaderExit::kList;
    }
    if (IsHelpKey(k)) {
      std::vector<KeyHelp> keys{{"Up, Down", "a line up or down"},
                                {"PgUp, PgDn", "a page up or down"},
                                {"Home, End", "the start or the end"},
                                {"Right, +", "the next message"},
                                {"Left, -", "the previous message"}};
      if (options.has_unread) {
        keys.push_back({"N", "the next unread message"});
      }
      if (thread != nullptr) {
        keys.insert(keys.end(), {{"P", "the message it answers"},
                                 {"], [", "the next, previous in its thread"}});
      }
      if (IsPacketBoard(viewer)) {
        keys.push_back({"R", "answer the message"});
      }
      keys.push_back({"S", "save it to a file"});
      if (IsPacketBoard(viewer)) {
        keys.push_back({"A", "colours as sent, or plain"});
      }
      keys.insert(keys.end(), {{"?, F1", "these keys"}, {"Esc", "back to the list"}});
      ShowKeys(pc, keys);
      continue;
    }
    if (thread != nullptr && (k == PcKey::Char('P') || k == PcKey::Char('p') ||
                              k == PcKey::Char(']') || k == PcKey::Char('['))) {
      const char wanted = k.ch == 'p' ? 'P' : static_cast<char>(k.ch);
      if (std::int64_t record = thread->target(wanted); record > 0) {
        thread->key = wanted;
        thread->record = record;
        return ReaderExit::kList;
      }
      ShowStatusLine(viewer, NoneFor(wanted));
      continue;
    }
    if ((k == PcKey::Char('A') || k == PcKey::Char('a')) && IsPacketBoard(viewer)) {
      SwitchColours(viewer);
      shown = shown_lines();
      found.reset();
      top = std::min(top, last_top());
      pc.console.Color(kTextColor);  // as the first page is drawn
      write_window(top);
      title_again();
      continue;
    }
    if (k == PcKey::Char('S') || k == PcKey::Char('s')) {
      SaveMessage(viewer, message, whole().lines);
      continue;
    }
    if (k == PcKey::Char('R') || k == PcKey::Char('r')) {
      // The screen comes back as it was from the editor; a status line says what came of it.
      AnswerMessage(viewer, message, std::span(whole().lines).subspan(3),
                    options.details ? &*options.details : nullptr);
      continue;
    }
    if ((k == PcKey::Char('N') || k == PcKey::Char('n')) && options.has_unread) {
      if (options.has_unread()) {
        return ReaderExit::kNextUnread;
      }
      ShowStatusLine(viewer, "No unread messages");
      continue;
    }
    if ((k == PcKey::Extended(key::kRight) || k == PcKey::Char('+')) && options.has_next) {
      return ReaderExit::kNext;
    }
    if ((k == PcKey::Extended(key::kLeft) || k == PcKey::Char('-')) && options.has_previous) {
      return ReaderExit::kPrevious;
    }
    if (last <= TextRows(pc) - 1) {
      continue;
    }
    bool up = k == PcKey::Extended(key::kUp);
    bool down = k == PcKey::Extended(key::kDown);
    if (!up && !down) {
      // PgUp, PgDn, Home and End turn the window as a whole.
      if (std::optional<std::int64_t> moved = MovedTop(top, k, last, TextRows(pc))) {
        top = *moved;
        write_window(top);
      }
      continue;
    }
    std::int64_t wanted = top + (down ? 1 : 0) - (up ? 1 : 0);
    if (wanted < 1 || wanted + (TextRows(pc) - 1) > last) {
      continue;
    }
    top = wanted;
    if (up) {
      ScrollDown(pc, 1, kTextTop, 80, TextBottom(pc), 1);
      shown.Draw(pc, top, kTextTop, false);
    } else {
      ScrollUp(pc, 1, kTextTop, 80, TextBottom(pc), 1);
      shown.Draw(pc, top + TextRows(pc) - 1, TextBottom(pc), false);
    }
  }
}

}  // namespace

void WriteArtRow(Pc& pc, const ArtGrid& art, int r, int row) {
  const std::span<const ArtCell> cells = art.Row(r);
  WriteCells(pc, row, 1, {reinterpret_cast<const std::uint8_t*>(cells.data()), cells.size() * 2});
}

void SwitchColours(Viewer& viewer) {
  viewer.draw_codes = !viewer.draw_codes;
  ShowStatusLine(viewer, viewer.draw_codes ? "Colours as sent" : "Plain text");
}

ReaderExit ReadMessage(Viewer& viewer, const MessageRecord& message, int option,
                       const ReaderOptions& options) {
  const SystemEntry& system = CurrentSystem(viewer);
  ReadMarks* marks = MarksOf(viewer, system);
  if (marks == nullptr || options.record < 1) {
    return ShowMessage(viewer, message, option, options, nullptr);
  }
  // The messages opened from the list's: P opens one more, ] and [ open another in the place of
  // the one shown, Esc goes back to the one before.
  struct Opened {
    std::int64_t record;
    MessageRecord message;
  };
  std::vector<Opened> opened{{options.record, message}};
  std::optional<ThreadIndex> threads;
  MessageIndex index;
  ThreadKeys keys;
  keys.target = [&](char key) -> std::int64_t {
    if (!threads) {
      threads.emplace(viewer.pc.dos, SystemKey(system), system.messages);
    }
    const std::int64_t record = opened.back().record;
    if (key == 'P') {
      return threads->Parent(record);
    }
    const std::int64_t place = threads->PlaceOf(record);
    if (key == ']') {
      ThreadPlace next = threads->At(place + 1);
      return next.depth > 0 ? next.record : 0;
    }
    return threads->At(place).depth > 0 ? threads->At(place - 1).record : 0;
  };
  for (;;) {
    ReaderOptions shown = options;
    if (opened.size() > 1 || opened.back().record != options.record) {
      shown.found = nullptr;  // the text a search found is in the list's message
    }
    keys.key = 0;
    ReaderExit exit = ShowMessage(viewer, opened.back().message, option, shown, &keys);
    if (exit != ReaderExit::kList || (keys.key == 0 && opened.size() == 1)) {
      return exit;
    }
    if (keys.key == 0) {
      opened.pop_back();
      continue;
    }
    if (!index.present()) {
      index = CurrentRecords(viewer).OpenMessageIndex();
    }
    Opened next{keys.record, index.Get(keys.record)};
    marks->Mark(keys.record);
    if (keys.key == 'P') {
      opened.push_back(std::move(next));
    } else {
      opened.back() = std::move(next);
    }
  }
}

}  // namespace twk
