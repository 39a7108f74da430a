// SPDX-License-Identifier: MIT
// A newcomer's journeys through the built programs in a real terminal under tmux, on a scratch
// copy of the bundled examples: the Viewer imports the captures and opens every view of one
// system, a second call brings new files, and the System Manager's changes end up in the files
// and in what the Viewer shows. What the files must hold is worked out here from the examples
// themselves, not from the programs' code.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "formats/system_db.h"
#include "platform/headless/scratch_dir.h"
#include "tests/terminal/tmux_session.h"

namespace twk::test {
namespace {

namespace fs = std::filesystem;

const char* const kOptions[] = {"(1) List New Files Since Last On",
                                "(2) List All Files",
                                "(3) Scan Messages To You",
                                "(4) Scan Messages From You",
                                "(5) Scan Messages Since Last On",
                                "(6) Scan All Messages",
                                "(7) Display Statistics"};

// ---- What the examples hold -------------------------------------------------------------

std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      end = bytes.size();
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// `width` characters of `text` from `from` (0-based), padded with blanks.
std::string Cut(const std::string& text, std::size_t from, std::size_t width) {
  std::string part = from < text.size() ? text.substr(from, width) : "";
  return part + std::string(width - part.size(), ' ');
}

std::string Trimmed(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? ""
                                    : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// mm-dd-yy as yymmdd.
std::string YearFirst(const std::string& date) {
  return date.substr(6, 2) + date.substr(0, 2) + date.substr(3, 2);
}

std::string Counter(std::size_t count) {
  std::string digits = std::to_string(count);
  return "[ " + std::string(6 - digits.size(), ' ') + digits + " ] Available";
}

// The file index a listing makes, keyed by the 11-character name: of every file line, the
// first 71 bytes of its record (name, size, yymmdd date, description). The first line of a
// name counts; headings and continuation lines start with 20 blanks.
using FileIndex = std::map<std::string, std::string>;
void AddListing(FileIndex& index, const std::string& bytes) {
  for (const std::string& line : Lines(bytes)) {
    if (line.empty() || line == " " || line.compare(0, 20, std::string(20, ' ')) == 0) {
      continue;
    }
    std::size_t dot = line.find('.');
    ASSERT_NE(dot, std::string::npos) << line;  // every example file has an extension
    std::string name = Cut(line.substr(0, dot), 0, 8) + Cut(line, dot + 1, 3);
    std::string date = Cut(line, 29, 2) + Cut(line, 23, 2) + Cut(line, 26, 2);
    index.emplace(name, name + Cut(line, 14, 7) + date + Cut(line, 33, 47));
  }
}

std::string ShownName(const std::string& record) {
  return record.substr(0, 8) + "." + record.substr(8, 3);
}

// The records of `index` dated on or after the mm-dd-yy date, in name order.
std::vector<std::string> FilesSince(const FileIndex& index, const std::string& date) {
  std::vector<std::string> files;
  for (const auto& [name, record] : index) {
    if (record.substr(18, 6) >= YearFirst(date)) {
      files.push_back(record);
    }
  }
  return files;
}

struct Message {
  std::string number;  // the 6 characters after "Number: "
  std::string date, to, from;
  std::vector<std::string> text;  // every text line, trailing blank ones included
};

// The messages of a capture: a header from its first keyword line to the 79-blank line,
// then text lines up to the next "Date: " line.
std::vector<Message> Messages(const std::string& bytes) {
  std::vector<Message> messages;
  std::string header;
  bool in_header = false;
  auto field = [&](const char* keyword, std::size_t width) {
    return Cut(header, header.find(keyword) + std::string(keyword).size(), width);
  };
  for (const std::string& line : Lines(bytes)) {
    bool starts =
        line.find("Date: ") != std::string::npos ||
        (messages.empty() && !in_header &&
         (line.find("From: ") != std::string::npos || line.find("Number: ") != std::string::npos ||
          line.find("Subj: ") != std::string::npos));
    if (in_header) {
      if (line == std::string(79, ' ')) {
        in_header = false;
        messages.push_back({field("Number: ", 6),
                            field("Date: ", 8),
                            Trimmed(field("To: ", 20)),
                            Trimmed(field("From: ", 20)),
                            {}});
      } else {
        header += line;
      }
    } else if (starts) {
      header = line;
      in_header = true;
    } else if (!messages.empty()) {
      messages.back().text.push_back(line);
    }
  }
  return messages;
}

std::size_t TextLines(const std::vector<Message>& messages) {
  std::size_t lines = 0;
  for (const Message& m : messages) {
    lines += m.text.size();
  }
  return lines;
}

std::size_t CountIf(const std::vector<Message>& messages,
                    const std::function<bool(const Message&)>& holds) {
  return static_cast<std::size_t>(std::count_if(messages.begin(), messages.end(), holds));
}

std::string Number(std::size_t value) {
  return " " + std::to_string(value) + " ";
}

// The system file the import writes from a user capture and the three counters.
std::string SystemFileBytes(const std::vector<std::string>& usr, std::size_t messages,
                            std::size_t text_lines, std::size_t next_file) {
  std::string out;
  for (const std::string& line :
       {usr[0], usr[7], Number(messages), Number(text_lines), Number(next_file), usr[4], usr[5],
        usr[6], usr[8], usr[9], usr[10], usr[11], usr[12]}) {
    out += line + "\r\n";
  }
  return out;
}

void CopyExamples(const ScratchDir& dir) {
  fs::copy(kExamples, dir.path(), fs::copy_options::recursive);
}

// ---- The pane ---------------------------------------------------------------------------

// Polls the pane (with colours when asked) until `holds` is true of it.
bool WaitUntil(TmuxSession& tmux, const std::function<bool(const std::string&)>& holds,
               bool colours = false, int timeout_ms = 5000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < end) {
    if (holds(tmux.Capture(colours))) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Row 1-25 of a captured screen.
std::string RowOf(const std::string& screen, int row) {
  std::istringstream lines(screen);
  std::string line;
  for (int r = 1; r <= row && std::getline(lines, line); ++r) {
  }
  return line;
}

bool WaitForRow(TmuxSession& tmux, int row, const std::string& text) {
  return WaitUntil(tmux, [&](const std::string& screen) {
    return RowOf(screen, row).find(text) != std::string::npos;
  });
}

bool WaitForGone(TmuxSession& tmux, const std::string& text) {
  return WaitUntil(
      tmux, [&](const std::string& screen) { return screen.find(text) == std::string::npos; });
}

// A highlight bar (black on light grey) that starts with `text`.
bool WaitForBar(TmuxSession& tmux, const std::string& text) {
  return WaitUntil(
      tmux,
      [&](const std::string& screen) {
        return screen.find("\033[47m " + text) != std::string::npos;
      },
      true);
}

// Sends keys and waits for the text they bring up.
testing::AssertionResult Press(TmuxSession& tmux, const std::string& keys,
                               const std::string& shows) {
  tmux.SendKeys(keys);
  if (tmux.WaitFor(shows)) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "after " << keys << ", waiting for \"" << shows << "\"\n"
                                     << tmux.Capture();
}

void Type(TmuxSession& tmux, const std::string& text) {
  tmux.SendKeys("-l " + ShellQuote(text));
  tmux.SendKeys("Enter");
}

// The system menu, with the bar on `option`, over the system list with the bar on `system`.
testing::AssertionResult MenuShows(TmuxSession& tmux, int option, const std::string& system) {
  auto drawn = [&](const std::string& coloured) {
    if (coloured.find("\033[47m " + std::string(kOptions[option - 1])) == std::string::npos ||
        coloured.find("\033[47m " + system) == std::string::npos) {
      return false;
    }
    std::string screen = tmux.Capture();
    for (const char* text : kOptions) {
      if (screen.find(text) == std::string::npos) {
        return false;
      }
    }
    return RowOf(screen, 7).find("[ Systems ]") != std::string::npos &&
           RowOf(screen, 11).find("[ " + system + " ]") != std::string::npos;
  };
  if (WaitUntil(tmux, drawn, true)) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "the menu with option " << option << "\n" << tmux.Capture();
}

// ---- The journeys -----------------------------------------------------------------------

TEST(JourneyTest, TheViewerImportsTheExamplesAndOpensEveryViewOfASystem) {
  ScratchDir dir;
  CopyExamples(dir);
  const std::vector<std::string> keys = {"BRAMBLEW", "MOSSBANK", "WYRMNET"};
  std::map<std::string, std::vector<std::string>> usr;
  std::map<std::string, FileIndex> files;
  std::map<std::string, std::vector<Message>> messages;
  for (const std::string& key : keys) {
    usr[key] = Lines(dir.Read(key + ".USR"));
    AddListing(files[key], dir.Read(key + ".FLS"));
    if (dir.Exists(key + ".MSG")) {
      messages[key] = Messages(dir.Read(key + ".MSG"));
    }
  }
  ASSERT_EQ(usr["WYRMNET"][3], "None");  // no messages announced, and no message capture
  ASSERT_FALSE(dir.Exists("WYRMNET.MSG"));
  std::vector<std::string> user = Lines(dir.Read("twk.dt1"));
  const std::string you = user[0] + " " + user[1];

  TmuxSession tmux(dir.path(), kScan);
  ASSERT_TRUE(tmux.WaitFor("[ Systems ]", 10000)) << tmux.Capture();

  // The systems in name order, each with its last connect date.
  std::vector<std::string> names;
  for (const std::string& key : keys) {
    names.push_back(usr[key][0]);
  }
  std::sort(names.begin(), names.end());
  for (int i = 0; i < 3; ++i) {
    std::string date;
    for (const std::string& key : keys) {
      if (usr[key][0] == names[i]) {
        date = usr[key][7];
      }
    }
    EXPECT_TRUE(WaitForRow(tmux, 8 + i, "║ " + Fixed(names[i], 27) + date + " ║"))
        << tmux.Capture();
  }

  // The captures are consumed; the database is what the captures say. The Viewer still runs,
  // so its lock file is there.
  EXPECT_EQ(dir.Names(),
            (std::vector<std::string>{
                "BRAMBLEW.001", "BRAMBLEW.002", "BRAMBLEW.003", "BRAMBLEW.004", "MOSSBANK.001",
                "MOSSBANK.002", "MOSSBANK.003", "MOSSBANK.004", "TWKSCAN.LCK", "WYRMNET.001",
                "WYRMNET.002", "packets", "second-call", "twk.dt1", "twk.dt2"}));
  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    const std::vector<Message>& taken = messages[key];
    std::string system = dir.Read(key + ".001");
    EXPECT_EQ(system,
              SystemFileBytes(usr[key], taken.size(), TextLines(taken), files[key].size() + 1));
    std::string index = dir.Read(key + ".002");
    ASSERT_EQ(index.size() % kFileRecordLength, 0u);
    std::size_t records = index.size() / kFileRecordLength;
    EXPECT_EQ(records + 1, std::stoul(Lines(system)[4]));
    // In name order without a name twice, and each record as its first capture line says.
    std::vector<std::string> stored;
    for (std::size_t r = 0; r < records; ++r) {
      stored.push_back(index.substr(r * kFileRecordLength, 71));
    }
    auto out_of_order = std::adjacent_find(stored.begin(), stored.end(),
                                           [](const std::string& a, const std::string& b) {
                                             return a.substr(0, 11) >= b.substr(0, 11);
                                           });
    EXPECT_EQ(out_of_order, stored.end()) << "record " << out_of_order - stored.begin() + 1;
    std::vector<std::string> expected;
    for (const auto& [name, record] : files[key]) {
      expected.push_back(record);
    }
    EXPECT_EQ(stored, expected);
    if (!taken.empty()) {
      EXPECT_EQ(dir.Read(key + ".003").size(), taken.size() * kMessageRecordLength);
      EXPECT_EQ(dir.Read(key + ".004").size(), TextLines(taken) * kTextRecordLength);
    }
  }

  // The first system's menu, and every option opened and left.
  const std::string key = "BRAMBLEW";
  const std::string name = usr[key][0];
  const std::string last_on = usr[key][7];
  const std::vector<Message>& all = messages[key];
  ASSERT_EQ(names[0], name);
  tmux.SendKeys("Enter");
  ASSERT_TRUE(MenuShows(tmux, 1, name));

  std::vector<std::string> new_files = FilesSince(files[key], last_on);
  ASSERT_FALSE(new_files.empty());
  ASSERT_TRUE(Press(tmux, "Enter", "[ New Files for " + name + " ]"));
  EXPECT_TRUE(tmux.WaitFor(Counter(new_files.size()) + " Files")) << tmux.Capture();
  EXPECT_TRUE(WaitForRow(tmux, 11, ShownName(new_files[0]))) << tmux.Capture();
  tmux.SendKeys("Escape");
  ASSERT_TRUE(MenuShows(tmux, 1, name));

  tmux.SendKeys("2");
  ASSERT_TRUE(MenuShows(tmux, 2, name));
  ASSERT_TRUE(Press(tmux, "Enter", "[ Files for " + name + " ]"));
  EXPECT_TRUE(tmux.WaitFor(Counter(files[key].size()) + " Files")) << tmux.Capture();
  EXPECT_TRUE(WaitForRow(tmux, 11, ShownName(files[key].begin()->second))) << tmux.Capture();
  tmux.SendKeys("Escape");
  ASSERT_TRUE(MenuShows(tmux, 2, name));

  // Options 3 to 5 pick their messages; the first one listed stands on row 11.
  struct Pick {
    int option;
    const char* title;
    std::function<bool(const Message&)> holds;
  };
  const Pick picks[] = {
      {3, "[ Messages for ", [&](const Message& m) { return m.to == you; }},
      {4, "[ Messages for ", [&](const Message& m) { return m.from == you; }},
      {5, "[ New Messages for ",
       [&](const Message& m) { return YearFirst(m.date) >= YearFirst(last_on); }},
  };
  for (const Pick& pick : picks) {
    SCOPED_TRACE(pick.option);
    auto first = std::find_if(all.begin(), all.end(), pick.holds);
    ASSERT_NE(first, all.end());
    tmux.SendKeys(std::to_string(pick.option));
    ASSERT_TRUE(MenuShows(tmux, pick.option, name));
    ASSERT_TRUE(Press(tmux, "Enter", pick.title + name + " ]"));
    EXPECT_TRUE(tmux.WaitFor(Counter(CountIf(all, pick.holds)) + " Messages")) << tmux.Capture();
    EXPECT_TRUE(WaitForRow(tmux, 11, " " + Trimmed(first->number) + " ")) << tmux.Capture();
    tmux.SendKeys("Escape");
    ASSERT_TRUE(MenuShows(tmux, pick.option, name));
  }

  // Option 6: the longest message, found by scrolling the list, read and scrolled.
  tmux.SendKeys("6");
  ASSERT_TRUE(MenuShows(tmux, 6, name));
  ASSERT_TRUE(Press(tmux, "Enter", Counter(all.size()) + " Messages"));
  std::size_t longest = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].text.size() > all[longest].text.size()) {
      longest = i;
    }
  }
  const Message& message = all[longest];
  std::vector<std::string> text = message.text;
  while (!text.empty() && Trimmed(text.back()).empty()) {
    text.pop_back();
  }
  const std::size_t last_line = 3 + text.size();
  ASSERT_GT(last_line, 14u) << "the examples need a message longer than the reader's window";
  for (std::size_t i = 0; i < longest; ++i) {
    tmux.SendKeys("Down");
  }
  ASSERT_TRUE(WaitForBar(tmux, message.number + " ")) << tmux.Capture();
  std::string list = tmux.Capture();
  const std::string number = Trimmed(message.number);
  ASSERT_TRUE(Press(tmux, "Enter", "[ " + name + " Message #" + number + " ]"));
  EXPECT_TRUE(WaitForRow(tmux, 9, "From: " + message.from)) << tmux.Capture();
  for (std::size_t i = 14; i < last_line; ++i) {
    tmux.SendKeys("Down");
  }
  ASSERT_TRUE(WaitForRow(tmux, 22, text.back())) << tmux.Capture();
  EXPECT_TRUE(WaitForRow(tmux, 9, text[last_line - 13 - 4])) << tmux.Capture();
  std::string bottom = tmux.Capture();
  // The last line is on the bottom row already: Down does nothing, so after it Up shows the line
  // before the last at the bottom, and Down again the same screen as before.
  tmux.SendKeys("Down Up");
  ASSERT_TRUE(WaitForRow(tmux, 22, text[text.size() - 2])) << tmux.Capture();
  tmux.SendKeys("Down");
  EXPECT_TRUE(WaitUntil(tmux, [&](const std::string& screen) { return screen == bottom; }))
      << tmux.Capture();
  for (std::size_t i = 14; i < last_line; ++i) {
    tmux.SendKeys("Up");
  }
  ASSERT_TRUE(WaitForRow(tmux, 9, "From: " + message.from)) << tmux.Capture();
  EXPECT_TRUE(WaitForRow(tmux, 10, "To  : " + message.to)) << tmux.Capture();
  tmux.SendKeys("Escape");
  ASSERT_TRUE(WaitForBar(tmux, message.number + " ")) << tmux.Capture();
  EXPECT_TRUE(WaitUntil(tmux,
                        [&](const std::string& screen) {
                          for (int row = 7; row <= 24; ++row) {
                            if (RowOf(screen, row) != RowOf(list, row)) {
                              return false;
                            }
                          }
                          return true;
                        }))
      << "before the reader:\n"
      << list << "after it:\n"
      << tmux.Capture();
  tmux.SendKeys("Escape");
  ASSERT_TRUE(MenuShows(tmux, 6, name));

  tmux.SendKeys("7");
  ASSERT_TRUE(MenuShows(tmux, 7, name));
  ASSERT_TRUE(Press(tmux, "Enter", "[ Statistics ]"));
  EXPECT_TRUE(WaitForRow(tmux, 16, "Last Connect Date  : " + last_on)) << tmux.Capture();
  EXPECT_TRUE(WaitForRow(tmux, 24, "Total Connections  : " + usr[key][5])) << tmux.Capture();
  tmux.SendKeys("x");
  ASSERT_TRUE(MenuShows(tmux, 7, name));

  // Esc to the system list, Esc to the farewell.
  tmux.SendKeys("Escape");
  ASSERT_TRUE(WaitForGone(tmux, kOptions[0])) << tmux.Capture();
  EXPECT_TRUE(WaitForBar(tmux, name)) << tmux.Capture();
  tmux.SendKeys("Escape");
  ASSERT_EQ(tmux.WaitForExit(), 0) << tmux.Capture();
  EXPECT_NE(tmux.Capture().find("Thank you for using Tarnwick"), std::string::npos)
      << tmux.Capture();
}

TEST(JourneyTest, ASecondCallShowsTheFilesNewSinceTheFirst) {
  ScratchDir dir;
  CopyExamples(dir);
  const std::string key = "BRAMBLEW";
  FileIndex files;
  AddListing(files, dir.Read(key + ".FLS"));
  const FileIndex first_listed = files;
  AddListing(files, dir.Read("second-call/" + key + ".FLS"));
  ASSERT_GT(files.size(), first_listed.size());
  std::vector<Message> messages = Messages(dir.Read(key + ".MSG"));
  std::size_t text_lines = TextLines(messages);
  std::vector<Message> more = Messages(dir.Read("second-call/" + key + ".MSG"));
  std::vector<std::string> usr = Lines(dir.Read("second-call/" + key + ".USR"));
  {
    TmuxSession first(dir.path(), kScan);
    ASSERT_TRUE(first.WaitFor("[ Systems ]", 10000)) << first.Capture();
    first.SendKeys("Escape");
    ASSERT_EQ(first.WaitForExit(), 0) << first.Capture();
  }
  for (const char* extension : {".USR", ".FLS", ".MSG"}) {
    fs::copy_file(dir.PathOf("second-call/" + key + extension), dir.PathOf(key + extension));
  }

  TmuxSession tmux(dir.path(), kScan);
  ASSERT_TRUE(tmux.WaitFor("[ Systems ]", 10000)) << tmux.Capture();
  EXPECT_TRUE(WaitForRow(tmux, 8, Fixed(usr[0], 27) + usr[7])) << tmux.Capture();
  for (const char* extension : {".USR", ".FLS", ".MSG"}) {
    EXPECT_FALSE(dir.Exists(key + extension)) << extension;
  }
  EXPECT_EQ(dir.Read(key + ".001"),
            SystemFileBytes(usr, messages.size() + more.size(), text_lines + TextLines(more),
                            files.size() + 1));

  // Every file first listed by the second call is new, and so are older ones dated on the day
  // of the last call.
  std::vector<std::string> new_files = FilesSince(files, usr[7]);
  for (const auto& [name, record] : files) {
    if (!first_listed.count(name)) {
      EXPECT_NE(std::find(new_files.begin(), new_files.end(), record), new_files.end()) << name;
    }
  }
  ASSERT_TRUE(Press(tmux, "Enter", kOptions[0]));
  ASSERT_TRUE(Press(tmux, "Enter", "[ New Files for " + usr[0] + " ]"));
  ASSERT_TRUE(tmux.WaitFor(Counter(new_files.size()) + " Files")) << tmux.Capture();
  std::size_t shown = std::min<std::size_t>(new_files.size(), 13);
  for (std::size_t i = 0; i < shown; ++i) {
    EXPECT_TRUE(WaitForRow(tmux, 11 + static_cast<int>(i), ShownName(new_files[i]) + " "))
        << tmux.Capture();
  }
  for (std::size_t i = shown; i < new_files.size(); ++i) {
    tmux.SendKeys("Down");
  }
  ASSERT_TRUE(WaitForRow(tmux, 10 + static_cast<int>(shown), ShownName(new_files.back())))
      << tmux.Capture();
  EXPECT_TRUE(WaitForRow(tmux, 11, ShownName(new_files[new_files.size() - shown])))
      << tmux.Capture();
  tmux.SendKeys("Escape");
  ASSERT_TRUE(WaitForBar(tmux, kOptions[0])) << tmux.Capture();
  tmux.SendKeys("Escape");
  ASSERT_TRUE(WaitForGone(tmux, kOptions[0])) << tmux.Capture();
  tmux.SendKeys("Escape");
  EXPECT_EQ(tmux.WaitForExit(), 0) << tmux.Capture();
}

struct Entry {
  std::string name, phone, delay, baud;  // the delay as its line in twk.dt2
};

std::string DirectoryBytes(const std::vector<Entry>& entries) {
  std::string out;
  for (const Entry& e : entries) {
    out += e.name + "\r\n" + e.phone + "\r\n" + e.delay + "\r\n" + e.baud + "\r\n";
  }
  return out;
}

// A slot's line on the main screen.
std::string SlotLine(int slot, const Entry& e) {
  std::string number = (slot < 10 ? "0" : "") + std::to_string(slot);
  return number + "     " + Fixed(e.name, 28) + Fixed(e.phone, 20) + Fixed(e.baud, 10) +
         Trimmed(e.delay).insert(0, " ");
}

TEST(JourneyTest, TheSystemManagersChangesReachTheFilesAndTheViewer) {
  ScratchDir dir;
  CopyExamples(dir);
  std::vector<std::string> lines = Lines(dir.Read("twk.dt2"));
  ASSERT_EQ(lines.size() % 4, 0u);
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < lines.size(); i += 4) {
    entries.push_back({lines[i], lines[i + 1], lines[i + 2], lines[i + 3]});
  }
  auto by_name = [](const Entry& a, const Entry& b) { return a.name < b.name; };
  std::stable_sort(entries.begin(), entries.end(), by_name);
  ASSERT_GE(entries.size(), 11u);  // the directory runs onto a second page
  std::vector<std::string> user = Lines(dir.Read("twk.dt1"));
  ASSERT_EQ(user.size(), 5u);

  TmuxSession tmux(dir.path(), kSetup);
  ASSERT_TRUE(tmux.WaitFor(SlotLine(1, entries[0]), 10000)) << tmux.Capture();

  // An entry that sorts first.
  const Entry added{"ABBEY ROAD BBS", "1-555-0199", " 30 ", "9600"};
  ASSERT_LT(added.name, entries[0].name);
  ASSERT_TRUE(Press(tmux, "a", "[ Name ]"));
  Type(tmux, added.name);
  ASSERT_TRUE(tmux.WaitFor("[ Number ]")) << tmux.Capture();
  Type(tmux, added.phone);
  ASSERT_TRUE(tmux.WaitFor("[ Baud Rate ]")) << tmux.Capture();
  Type(tmux, added.baud);
  ASSERT_TRUE(tmux.WaitFor("[ Delay in Seconds ]")) << tmux.Capture();
  Type(tmux, "30");
  entries.insert(entries.begin(), added);
  ASSERT_TRUE(WaitForRow(tmux, 10, SlotLine(1, entries[0]))) << tmux.Capture();
  EXPECT_TRUE(WaitForRow(tmux, 11, SlotLine(2, entries[1]))) << tmux.Capture();

  // Entry 5 goes; the ones after it move up.
  ASSERT_TRUE(Press(tmux, "d", "[ Entry to Delete ]"));
  Type(tmux, "5");
  entries.erase(entries.begin() + 4);
  ASSERT_TRUE(WaitForRow(tmux, 14, SlotLine(5, entries[4]))) << tmux.Capture();

  // Paging, with the wrap from page 1 to page 10 and back.
  tmux.SendKeys("PageDown");
  ASSERT_TRUE(WaitForRow(tmux, 10, SlotLine(11, entries[10]))) << tmux.Capture();
  tmux.SendKeys("PageUp");
  ASSERT_TRUE(WaitForRow(tmux, 10, SlotLine(1, entries[0]))) << tmux.Capture();
  tmux.SendKeys("PageUp");
  ASSERT_TRUE(WaitForRow(tmux, 10, "║   91 ")) << tmux.Capture();
  EXPECT_TRUE(WaitForRow(tmux, 19, "║   100 ")) << tmux.Capture();
  tmux.SendKeys("PageDown");
  ASSERT_TRUE(WaitForRow(tmux, 10, SlotLine(1, entries[0]))) << tmux.Capture();

  // New user parameters, typed in lower case.
  ASSERT_TRUE(Press(tmux, "c", "[ User Parameters ]"));
  EXPECT_TRUE(tmux.WaitFor("First Name   : " + user[0])) << tmux.Capture();
  ASSERT_TRUE(Press(tmux, "c", "[ First Name ]"));
  Type(tmux, "marisol");
  ASSERT_TRUE(tmux.WaitFor("[ Last Name ]")) << tmux.Capture();
  Type(tmux, "teague");
  ASSERT_TRUE(tmux.WaitFor("[ Password ]")) << tmux.Capture();
  Type(tmux, "hollyhock");
  ASSERT_TRUE(tmux.WaitFor("[ Time to Begin Dialing ]")) << tmux.Capture();
  Type(tmux, "06:15:00");
  ASSERT_TRUE(tmux.WaitFor("Dialing Time : 06:15:00")) << tmux.Capture();
  EXPECT_TRUE(WaitForRow(tmux, 11, "First Name   : MARISOL ")) << tmux.Capture();
  EXPECT_TRUE(WaitForRow(tmux, 12, "Last Name    : TEAGUE ")) << tmux.Capture();
  EXPECT_TRUE(WaitForRow(tmux, 13, "Password     : ********* ")) << tmux.Capture();

  // Back on the same page of the directory, then saved.
  tmux.SendKeys("Escape");
  ASSERT_TRUE(WaitForRow(tmux, 10, SlotLine(1, entries[0]))) << tmux.Capture();
  EXPECT_NE(tmux.Capture().find("[ Dialing Directory ]"), std::string::npos);
  tmux.SendKeys("Escape");
  ASSERT_EQ(tmux.WaitForExit(), 0) << tmux.Capture();

  EXPECT_EQ(dir.Read("twk.dt2"), DirectoryBytes(entries));
  EXPECT_EQ(dir.Read("twk.dt1"),
            "MARISOL\r\nTEAGUE\r\nHOLLYHOCK\r\n06:15:00\r\n" + user[4] + "\r\n");
  struct stat info {};
  ASSERT_EQ(stat(dir.PathOf("twk.dt1").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // The Viewer takes the new name: messages to and from her, not to Dorian.
  std::vector<Message> messages = Messages(dir.Read("BRAMBLEW.MSG"));
  std::string name = Lines(dir.Read("BRAMBLEW.USR"))[0];
  TmuxSession scan(dir.path(), kScan);
  ASSERT_TRUE(scan.WaitFor("[ Systems ]", 10000)) << scan.Capture();
  scan.SendKeys("Enter");
  ASSERT_TRUE(MenuShows(scan, 1, name));
  for (int option : {3, 4}) {
    SCOPED_TRACE(option);
    std::vector<std::string> numbers;
    for (const Message& m : messages) {
      if ((option == 3 ? m.to : m.from) == "MARISOL TEAGUE") {
        numbers.push_back(Trimmed(m.number));
      }
    }
    ASSERT_FALSE(numbers.empty());
    scan.SendKeys(std::to_string(option));
    ASSERT_TRUE(MenuShows(scan, option, name));
    ASSERT_TRUE(Press(scan, "Enter", Counter(numbers.size()) + " Messages"));
    for (std::size_t i = 0; i < numbers.size() && i < 13; ++i) {
      EXPECT_TRUE(WaitForRow(scan, 11 + static_cast<int>(i), " " + numbers[i] + " "))
          << scan.Capture();
    }
    scan.SendKeys("Escape");
    ASSERT_TRUE(MenuShows(scan, option, name));
  }
  scan.SendKeys("Escape");
  ASSERT_TRUE(WaitForGone(scan, kOptions[0])) << scan.Capture();
  scan.SendKeys("Escape");
  EXPECT_EQ(scan.WaitForExit(), 0) << scan.Capture();
}

// A user with nothing: --init makes the two files, the System Manager starts on them, the
// Viewer says there is nothing yet and where to look, and a second --init changes nothing.
TEST(JourneysTest, AnEmptyDirectoryStartsWithInit) {
  ScratchDir dir;
  std::string in_dir = "cd " + ShellQuote(dir.path()) + " && ";
  int status = -1;
  std::string said = RunCommand(in_dir + kSetup + " --init", &status);
  ASSERT_EQ(status, 0) << said;
  EXPECT_NE(said.find("twksetup: created twk.dt1 and an empty twk.dt2 in " + dir.path()),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("Next: start twksetup here"), std::string::npos) << said;
  const std::string parameters = dir.Read("twk.dt1");
  EXPECT_EQ(parameters, "\r\n\r\n\r\n00:00:00\r\n0\r\n");
  EXPECT_EQ(dir.Read("twk.dt2"), "");

  TmuxSession setup(dir.path(), kSetup);
  ASSERT_TRUE(setup.WaitFor("[ESC]: Save & Exit")) << setup.Capture();
  EXPECT_NE(setup.Capture().find("Dialing Directory"), std::string::npos) << setup.Capture();
  setup.SendKeys("Escape");
  EXPECT_EQ(setup.WaitForExit(), 0) << setup.Capture();

  TmuxSession scan(dir.path(), kScan + " 2>&1");
  EXPECT_EQ(scan.WaitForExit(), 0) << scan.Capture();
  std::string screen = scan.Capture();
  EXPECT_NE(screen.find("Thank you for using Tarnwick"), std::string::npos) << screen;
  EXPECT_NE(screen.find("twkscan: no captures or system files in"), std::string::npos) << screen;

  said = RunCommand(in_dir + kSetup + " --init 2>&1", &status);
  EXPECT_EQ(status, 1) << said;
  EXPECT_EQ(said.find("twksetup: twk.dt1 already exists in " + dir.path() +
                      "; --init changes nothing there"),
            0u)
      << said;
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"twk.dt1", "twk.dt2"}));
  EXPECT_EQ(dir.Read("twk.dt1"), parameters);
  EXPECT_EQ(dir.Read("twk.dt2"), "");
}

}  // namespace
}  // namespace twk::test
