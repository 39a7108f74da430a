// SPDX-License-Identifier: MIT
// The Viewer's views on large databases: the time from Enter on a menu option to the moment the
// first page is drawn and the view waits for its first key. The views that select from their
// file are held against reading that file raw (`cat FILE > /dev/null`, warm cache). On a board of
// 200,000 messages in 50 conferences, the keys of a message list that read the whole board, the
// conference window and a search that finds nothing, from the key to the next wait, are held
// against `grep -c WORD` over its message text file, in the same run. Thread order's first
// screen (T) and End on that board are held against the plain list's, and Y in the system list
// over ten such boards against `grep -c WORD` over their ten message text files. The reader
// opened on a message of 100 KB of ANSI art in colour, and a resize while it stands over the list
// of such a board, are held against the reader opening the same message as plain text.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "formats/ansi_text.h"
#include "formats/message_codes.h"
#include "formats/message_details.h"
#include "formats/read_marks.h"
#include "formats/system_db.h"
#include "formats/threads.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/scratch_dir.h"
#include "scan/viewer.h"

namespace twk {
namespace {

// Ends a view at its first wait for a key: by then its first page is on the screen.
struct FirstWait {};

class FirstWaitBackend : public test::NullBackend {
 public:
  std::optional<PcKey> ReadKey(int) override { throw FirstWait{}; }
};

// A working directory with one system, removed at the end of the run.
class Fixture {
 public:
  const std::string& directory() const { return scratch_.path(); }

  // Writes the records in one pass; `record(n)` encodes record n.
  template <typename Encode>
  void WriteRecords(const std::string& name, std::int64_t count, Encode record) {
    std::ofstream out(scratch_.PathOf(name), std::ios::binary);
    std::string chunk;
    for (std::int64_t n = 1; n <= count; ++n) {
      chunk += record(n);
      if (chunk.size() > (1 << 20)) {
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        chunk.clear();
      }
    }
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  }

  // The system BENCH, or `key` named `name`; a board of packets where `caller` names the user.
  void WriteSystem(std::int64_t messages, std::int64_t files, const std::string& caller = "",
                   const std::string& key = "BENCH", const std::string& name = "BENCH BBS") {
    FirstWaitBackend backend;
    Pc pc(backend, directory());
    SystemFile file;
    file.caller = caller;
    file.lines = {name,
                  "06-15-89",
                  NumericText(messages),
                  NumericText(messages),
                  NumericText(files + 1),
                  "",
                  "1",
                  "20",
                  "0",
                  "0",
                  "06-15-89",
                  "12:00",
                  "10"};
    WriteSystemFile(pc.dos, SystemFileName(key), file);
  }

 private:
  test::ScratchDir scratch_;
};

// Half of the records are dated before the last connect date (06-15-89), half on or after it.
std::string FileRecordNumber(std::int64_t n) {
  char name[16];
  std::snprintf(name, sizeof name, "F%07lldZIP", static_cast<long long>(n));
  return FileRecord{name, "  12345", n % 2 == 0 ? "890101" : "890701",
                    "A file of the benchmark index"}
      .Encode();
}

std::string MessageRecordNumber(std::int64_t n) {
  return MessageRecord{
      std::to_string(n % 1000000), n,          n % 2 == 0 ? "01-01-89" : "07-01-89",
      "Benchmark subject",         "JOHN DOE", "SYSOP"}
      .Encode();
}

// Runs one view of the BENCH system until its first wait for a key.
template <typename View>
void TimeView(benchmark::State& state, const Fixture& fixture, View view) {
  FirstWaitBackend backend;
  Pc pc(backend, fixture.directory());
  Viewer viewer(pc);
  viewer.user_name = "JOHN DOE";
  viewer.systems.push_back({"BENCH BBS", "06-15-89", "BENCH.001"});
  for (auto _ : state) {
    try {
      view(viewer);
    } catch (const FirstWait&) {
    }
  }
}

// The wall time of a command whose output goes to /dev/null, in seconds; its exit status must be
// 0 or `also_ok`.
double TimeCommand(std::vector<std::string> words, char** environment, int also_ok = 0) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (std::string& word : words) {
    args.push_back(word.data());
  }
  args.push_back(nullptr);
  auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  int status = 0;
  if (posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environment) != 0 ||
      waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != also_ok)) {
    std::perror(args[0]);
    std::abort();
  }
  posix_spawn_file_actions_destroy(&actions);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The wall time of `cat FILE > /dev/null`, in seconds: the raw read a view is held against.
double TimeCat(const std::string& path) {
  return TimeCommand({"cat", path}, environ);
}

// The wall time of `grep -c WORD FILE`, in seconds, in the C locale (grep's fastest).
double TimeGrep(const std::string& word, const std::string& path) {
  std::string locale = "LC_ALL=C";
  char* environment[] = {locale.data(), nullptr};
  return TimeCommand({"grep", "-c", word, path}, environment, 1);  // 1: no line holds it
}

// As TimeView, and in the same iterations the raw read of the file the view selects from (warm
// cache): prints that read's time and the view's ratio to it.
template <typename View>
void TimeViewAgainstRead(benchmark::State& state, const Fixture& fixture, const std::string& name,
                         View view) {
  FirstWaitBackend backend;
  Pc pc(backend, fixture.directory());
  Viewer viewer(pc);
  viewer.user_name = "JOHN DOE";
  viewer.systems.push_back({"BENCH BBS", "06-15-89", "BENCH.001"});
  const std::string path = fixture.directory() + "/" + name;
  TimeCat(path);  // the file in the cache
  double view_seconds = 0;
  double cat_seconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    try {
      view(viewer);
    } catch (const FirstWait&) {
    }
    view_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    cat_seconds += TimeCat(path);
    state.ResumeTiming();
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["cat_ms"] = 1000.0 * cat_seconds / iterations;
  state.counters["ratio"] = view_seconds / cat_seconds;
}

// One fixture per size, written once for all the runs of a benchmark.
template <typename Write>
const Fixture& FixtureOf(std::map<std::int64_t, std::unique_ptr<Fixture>>& fixtures,
                         std::int64_t size, Write write) {
  auto& fixture = fixtures[size];
  if (!fixture) {
    fixture = std::make_unique<Fixture>();
    write(*fixture);
  }
  return *fixture;
}

void BM_AllFilesListing(benchmark::State& state) {
  static Fixture fixture;
  static bool written = [] {
    fixture.WriteSystem(0, 1000000);
    fixture.WriteRecords(FileIndexName("BENCH"), 1000000, FileRecordNumber);
    return true;
  }();
  (void)written;
  TimeView(state, fixture, ListAllFiles);
}

void BM_NewFilesListing(benchmark::State& state) {
  static std::map<std::int64_t, std::unique_ptr<Fixture>> fixtures;
  const std::int64_t records = state.range(0);
  const Fixture& fixture = FixtureOf(fixtures, records, [&](Fixture& f) {
    f.WriteSystem(0, records);
    f.WriteRecords(FileIndexName("BENCH"), records, FileRecordNumber);
  });
  TimeViewAgainstRead(state, fixture, FileIndexName("BENCH"), ListNewFiles);
}

void BM_MessagesSinceLastOn(benchmark::State& state) {
  static std::map<std::int64_t, std::unique_ptr<Fixture>> fixtures;
  const std::int64_t records = state.range(0);
  const Fixture& fixture = FixtureOf(fixtures, records, [&](Fixture& f) {
    f.WriteSystem(records, 0);
    f.WriteRecords(MessageIndexName("BENCH"), records, MessageRecordNumber);
  });
  TimeViewAgainstRead(state, fixture, MessageIndexName("BENCH"),
                      [](Viewer& viewer) { ScanMessages(viewer, 5); });
}

// A board as packets leave it: 200,000 messages of ten text lines, grouped in 50 conferences
// (the first line "Conf: NAME (N)", the second the date), the rest sentences of common words.
constexpr std::int64_t kBoardMessages = 200000;
constexpr int kBoardConferences = 50;
constexpr int kLinesPerMessage = 10;
constexpr const char* kMissingWord = "doorknob";  // in no message

class Words {
 public:
  // A line of words, up to 72 characters.
  std::string Line() {
    static constexpr const char* kWords[] = {
        "the",  "of",    "and",   "to",     "in",     "is",      "you",   "that",  "it",
        "he",   "was",   "for",   "on",     "are",    "as",      "with",  "his",   "they",
        "at",   "be",    "this",  "have",   "from",   "or",      "one",   "had",   "by",
        "word", "but",   "not",   "what",   "all",    "were",    "we",    "when",  "your",
        "can",  "said",  "there", "use",    "an",     "each",    "which", "she",   "do",
        "how",  "their", "if",    "will",   "up",     "other",   "about", "out",   "many",
        "then", "them",  "these", "so",     "some",   "her",     "would", "make",  "like",
        "him",  "into",  "time",  "has",    "look",   "two",     "more",  "write", "go",
        "see",  "modem", "baud",  "sysop",  "upload", "network", "board", "BBS",   "QWK",
        "file", "door",  "knob",  "packet", "reader", "echo",    "mail",  "Amiga", "MSX"};
    std::string line;
    for (;;) {
      std::string_view word = kWords[Next() % std::size(kWords)];
      if (line.size() + word.size() + 1 > 72) {
        return line;
      }
      line += (line.empty() ? "" : " ") + std::string(word);
    }
  }

 private:
  std::uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }
  std::uint32_t state_ = 20;
};

// The board's conversations as a packet's HEADERS.DAT gives them: three messages in four answer
// one of the six before them by In-Reply-To, so that threads run long and interleave; KEY.THR
// made from them as the import makes it.
void WriteConversations(const Fixture& fixture, const std::string& key) {
  FirstWaitBackend backend;
  Pc pc(backend, fixture.directory());
  {
    RecordFile records = pc.dos.OpenRecords(MessageDetailsName(key), kMessageDetailsLength);
    RecordFile values = pc.dos.OpenRecords(MessageDetailsTextName(key), 1);
    MessageDetailsWriter details(records, values, 0);
    for (std::int64_t n = 1; n <= kBoardMessages; ++n) {
      MessageDetails d;
      d.number = n;
      d.conference = static_cast<int>((n - 1) / (kBoardMessages / kBoardConferences)) + 1;
      d.message_id = "<" + std::to_string(n) + "@bench.example>";
      if (n % 4 != 1) {
        d.in_reply_to = "<" + std::to_string(n - 1 - n % 6) + "@bench.example>";
      }
      details.Add(d);
    }
    details.Flush();
  }
  SafeFile threads = pc.dos.Replace(ThreadIndexName(key));
  threads.Write(MakeThreadIndex(pc.dos, key, kBoardMessages));
  threads.Commit();
}

const Fixture& Board() {
  static Fixture fixture;
  static bool written = [] {
    fixture.WriteSystem(kBoardMessages, 0, "A CALLER");
    const std::int64_t per_conference = kBoardMessages / kBoardConferences;
    fixture.WriteRecords(MessageIndexName("BENCH"), kBoardMessages, [](std::int64_t n) {
      static Words subjects;
      return MessageRecord{std::to_string(n),
                           (n - 1) * kLinesPerMessage + 1,
                           "01-15-26",
                           subjects.Line().substr(0, 23),
                           "ALL",
                           "A CALLER"}
          .Encode();
    });
    Words text;
    fixture.WriteRecords(
        MessageTextName("BENCH"), kBoardMessages * kLinesPerMessage, [&](std::int64_t r) {
          const std::int64_t message = (r - 1) / kLinesPerMessage;
          const std::int64_t line = (r - 1) % kLinesPerMessage;
          std::string shown;
          if (line == 0) {
            int conference = static_cast<int>(message / per_conference) + 1;
            shown = "Conf: DOVE-Net Area " + std::to_string(conference) + " (" +
                    std::to_string(conference) + ")";
          } else if (line == 1) {
            shown = "Date: 01-15-26 10:00";
          } else {
            shown = text.Line();
          }
          return TextRecord{shown, line + 1 < kLinesPerMessage ? r + 1 : 0}.Encode();
        });
    WriteConversations(fixture, "BENCH");
    return true;
  }();
  (void)written;
  return fixture;
}

// The keys of a script, one per wait; the time from handing out the key marked timed to the
// next wait. After the marked key, `during` keys are pressed from another thread a few
// milliseconds later, while the program works: they must come, in order, at the waits after it.
// The end of the script ends the view.
class TimedKeys : public test::NullBackend {
 public:
  TimedKeys(std::string_view script, std::size_t timed, std::string_view during)
      : keys_(test::ParseKeys(script)), timed_(timed), during_(test::ParseKeys(during)) {}
  ~TimedKeys() override {
    if (presser_.joinable()) {
      presser_.join();
    }
  }

  std::optional<PcKey> ReadKey(int) override {
    const auto now = std::chrono::steady_clock::now();
    if (handed_ == timed_ + 1) {
      elapsed = std::chrono::duration<double>(now - start_).count();
      presser_.join();
      pressed_during = pressed_at_ < now;
    }
    std::lock_guard lock(mutex_);
    if (keys_.empty()) {
      throw FirstWait{};
    }
    PcKey key = keys_.front();
    keys_.pop_front();
    if (handed_++ == timed_) {
      start_ = std::chrono::steady_clock::now();
      presser_ = std::thread([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        std::lock_guard press(mutex_);
        keys_.insert(keys_.end(), during_.begin(), during_.end());
        pressed_at_ = std::chrono::steady_clock::now();
      });
    }
    return key;
  }

  double elapsed = 0;
  bool pressed_during = false;

 private:
  std::mutex mutex_;
  std::deque<PcKey> keys_;
  std::size_t timed_;
  std::deque<PcKey> during_;
  std::size_t handed_ = 0;
  std::chrono::steady_clock::time_point start_, pressed_at_;
  std::thread presser_;
};

// Option 6 of the board with the keys; the time from key `timed` to the next wait, held against
// grep over the message text file in the same iterations. `check` looks at the screen at the
// end: false counts the iteration as one that lost keys.
void TimeBoardKeys(benchmark::State& state, std::string_view script, std::size_t timed,
                   std::string_view during, bool (*check)(const Video&)) {
  const Fixture& fixture = Board();
  const std::string text_file = fixture.directory() + "/" + MessageTextName("BENCH");
  TimeGrep(kMissingWord, text_file);  // the file in the cache
  double key_seconds = 0;
  double grep_seconds = 0;
  int lost = 0;
  int during_count = 0;
  for (auto _ : state) {
    TimedKeys keys(script, timed, during);
    Pc pc(keys, fixture.directory());
    Viewer viewer(pc);
    viewer.systems.push_back({"BENCH BBS", "06-15-89", "BENCH.001"});
    try {
      ScanMessages(viewer, 6);
    } catch (const FirstWait&) {
    }
    key_seconds += keys.elapsed;
    lost += check(pc.video) ? 0 : 1;
    during_count += keys.pressed_during ? 1 : 0;
    grep_seconds += TimeGrep(kMissingWord, text_file);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["key_ms"] = 1000.0 * key_seconds / iterations;
  state.counters["grep_ms"] = 1000.0 * grep_seconds / iterations;
  state.counters["ratio"] = key_seconds / grep_seconds;
  state.counters["lost"] = lost;
  state.counters["pressed_during"] = during_count / iterations;
}

// The bar on row 13, entry 3: both Downs pressed during the work were taken.
bool BarOnThirdEntry(const Video& video) {
  return video.AttrAt(12, 2) == AttributeOf(color::kBlack, color::kLightGray) &&
         video.CharAt(12, 2) == '3';
}

void BM_ConferenceWindow(benchmark::State& state) {
  // The window's bar on the third line after the two Downs, "DOVE-Net Area 2".
  TimeBoardKeys(state, "C", 0, "<Down><Down>", [](const Video& video) {
    return video.AttrAt(12, 16) == AttributeOf(color::kBlack, color::kLightGray) &&
           video.CharAt(12, 30) == '2';
  });
}

void BM_SearchFindingNothing(benchmark::State& state) {
  const std::string script = "/" + std::string(kMissingWord) + "<Enter>";
  TimeBoardKeys(state, script, test::ParseKeys(script).size() - 1, "<Down><Down>", BarOnThirdEntry);
}

// The board as a board of packets, last called before all its messages: option 5 lists them all.
SystemEntry BoardEntry() {
  return {"BENCH BBS", "01-01-26", "BENCH.001", true, kBoardMessages};
}

// Option `option` of the board from Enter to its first wait, in seconds.
double FirstScreenSeconds(const Fixture& fixture, int option) {
  FirstWaitBackend backend;
  Pc pc(backend, fixture.directory());
  Viewer viewer(pc);
  viewer.systems.push_back(BoardEntry());
  auto start = std::chrono::steady_clock::now();
  try {
    ScanMessages(viewer, option);
  } catch (const FirstWait&) {
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Option `option` of the board with the keys: the seconds from key `timed` to the next wait. Home,
// Down, Down are pressed 3 ms after it: `lost` counts a run where they did not all come (the bar
// not on row 13 then), `during` one where the work still ran when they were pressed.
double KeySeconds(const Fixture& fixture, int option, std::string_view script, std::size_t timed,
                  int& lost, int& during) {
  TimedKeys keys(script, timed, "<Home><Down><Down>");
  Pc pc(keys, fixture.directory());
  Viewer viewer(pc);
  viewer.systems.push_back(BoardEntry());
  try {
    ScanMessages(viewer, option);
  } catch (const FirstWait&) {
  }
  lost += pc.video.AttrAt(12, 2) == AttributeOf(color::kBlack, color::kLightGray) ? 0 : 1;
  during += keys.pressed_during ? 1 : 0;
  return keys.elapsed;
}

// Thread order on the board of 200,000 messages beside the plain list, in the same iterations:
// the first screen (Enter on the option, and T) and End in each; option 6 takes the board's
// order as it is, option 5 (every message of the board here) passes it over for its own.
void BM_ThreadOrder(benchmark::State& state) {
  const Fixture& fixture = Board();
  std::remove((fixture.directory() + "/" + ReadMarksName("BENCH")).c_str());
  double plain_first = 0, thread_first = 0, plain_end = 0, thread_end = 0;
  int lost = 0;
  int during = 0;
  const int option = static_cast<int>(state.range(0));
  for (auto _ : state) {
    plain_first += FirstScreenSeconds(fixture, option);
    thread_first += KeySeconds(fixture, option, "T", 0, lost, during);
    plain_end += KeySeconds(fixture, option, "<End>", 0, lost, during);
    thread_end += KeySeconds(fixture, option, "T<End>", 1, lost, during);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["plain_first_ms"] = 1000.0 * plain_first / iterations;
  state.counters["thread_first_ms"] = 1000.0 * thread_first / iterations;
  state.counters["first_ratio"] = thread_first / plain_first;
  state.counters["plain_end_ms"] = 1000.0 * plain_end / iterations;
  state.counters["thread_end_ms"] = 1000.0 * thread_end / iterations;
  state.counters["end_ratio"] = thread_end / plain_end;
  state.counters["lost"] = lost;
  state.counters["pressed_during"] = during / (3 * iterations);
}

// Ten boards of 200,000 messages (their message text and threads those of the board above,
// by hard links), a message in seven to the user, one in eleven from them.
constexpr int kYourBoards = 10;

const Fixture& TenBoards() {
  static Fixture fixture;
  static bool written = [] {
    const Fixture& board = Board();
    for (int b = 0; b < kYourBoards; ++b) {
      const std::string key = "BOARD" + std::to_string(b);
      fixture.WriteSystem(kBoardMessages, 0, "Dorian", key, "Board number " + std::to_string(b));
      fixture.WriteRecords(MessageIndexName(key), kBoardMessages, [&](std::int64_t n) {
        return MessageRecord{std::to_string(n),
                             (n - 1) * kLinesPerMessage + 1,
                             "01-15-26",
                             "Benchmark subject",
                             (n + b) % 7 == 0 ? "DORIAN" : "ALL",
                             n % 11 == 0 ? "JOHN DOE" : "A CALLER"}
            .Encode();
      });
      for (const auto& name : {MessageTextName(key), ThreadIndexName(key)}) {
        const std::string from =
            name.ends_with(".004") ? MessageTextName("BENCH") : ThreadIndexName("BENCH");
        if (link((board.directory() + "/" + from).c_str(),
                 (fixture.directory() + "/" + name).c_str()) != 0) {
          std::perror("link");
          std::abort();
        }
      }
    }
    return true;
  }();
  (void)written;
  return fixture;
}

// Y in the system list over the ten boards, from the key to the list's first wait, beside
// `grep -c WORD` over their ten message text files in the same iterations; two Downs pressed
// during the work must move the bar to the third message.
void BM_RepliesToYou(benchmark::State& state) {
  const Fixture& fixture = TenBoards();
  std::vector<std::string> grep = {"grep", "-c", kMissingWord};
  for (int b = 0; b < kYourBoards; ++b) {
    grep.push_back(fixture.directory() + "/" + MessageTextName("BOARD" + std::to_string(b)));
  }
  std::string locale = "LC_ALL=C";
  char* environment[] = {locale.data(), nullptr};
  TimeCommand(grep, environment, 1);  // the files in the cache
  double key_seconds = 0;
  double grep_seconds = 0;
  int lost = 0;
  int during = 0;
  for (auto _ : state) {
    TimedKeys keys("Y", 0, "<Down><Down>");
    Pc pc(keys, fixture.directory());
    Viewer viewer(pc);
    viewer.user_name = "JOHN DOE";
    try {
      RunSystemList(viewer);
    } catch (const FirstWait&) {
    }
    key_seconds += keys.elapsed;
    lost += pc.video.AttrAt(12, 2) == AttributeOf(color::kBlack, color::kLightGray) ? 0 : 1;
    during += keys.pressed_during ? 1 : 0;
    grep_seconds += TimeCommand(grep, environment, 1);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["key_ms"] = 1000.0 * key_seconds / iterations;
  state.counters["grep_ms"] = 1000.0 * grep_seconds / iterations;
  state.counters["ratio"] = key_seconds / grep_seconds;
  state.counters["lost"] = lost;
  state.counters["pressed_during"] = during / iterations;
}

// A board of 200,000 one-line messages whose first is 100 KB of ANSI art as sent: rows of
// glyphs in a new colour every eight columns, its stored text the same rows without codes.
const Fixture& ArtBoard() {
  static Fixture fixture;
  static bool written = [] {
    fixture.WriteSystem(kBoardMessages, 0, "A CALLER", "ART", "ART BBS");
    std::vector<std::string> sent;
    std::size_t bytes = 0;
    for (int row = 0; bytes < 100 * 1024; ++row) {
      std::string line;
      for (int column = 0; column < 80; column += 8) {
        const int colour = (row + column / 8) % 8;
        line += "\x1B[" + std::to_string(colour % 2) + ";3" + std::to_string(colour) + ";4" +
                std::to_string(7 - colour) + "m" + std::string(8, "\xB0\xB1\xB2\xDB"[row % 4]);
      }
      bytes += line.size() + 2;
      sent.push_back(std::move(line));
    }
    const auto lines = static_cast<std::int64_t>(sent.size());
    fixture.WriteRecords(MessageIndexName("ART"), kBoardMessages, [&](std::int64_t n) {
      return MessageRecord{std::to_string(n), n == 1 ? 1 : lines + n - 1, "01-15-26", "Art", "ALL",
                           "A CALLER"}
          .Encode();
    });
    fixture.WriteRecords(MessageTextName("ART"), lines + kBoardMessages - 1, [&](std::int64_t r) {
      if (r <= lines) {
        return TextRecord{WithoutCodes(sent[static_cast<std::size_t>(r - 1)]),
                          r < lines ? r + 1 : 0}
            .Encode();
      }
      return TextRecord{"A line of text", 0}.Encode();
    });
    FirstWaitBackend backend;
    Pc pc(backend, fixture.directory());
    RecordFile index = pc.dos.OpenRecords(MessageCodesIndexName("ART"), kMessageCodesLength);
    RecordFile texts = pc.dos.OpenRecords(MessageCodesName("ART"), 1);
    MessageCodesWriter codes(index, texts, 0);
    codes.Add(sent);
    codes.Flush();
    return true;
  }();
  (void)written;
  return fixture;
}

// Enter on the first entry of option 6 opens the reader; then, where `resize_to` is given, the
// terminal grows to that many rows. The time from Enter to the reader's first wait, and from
// the resize to the next wait.
class ReaderKeys : public test::NullBackend {
 public:
  explicit ReaderKeys(int resize_to) : resize_to_(resize_to) {}
  int Rows() const override { return rows_; }
  std::optional<PcKey> ReadKey(int) override {
    const auto now = std::chrono::steady_clock::now();
    switch (step_++) {
      case 0:
        start_ = now;
        return PcKey::Char(key::kEnter);
      case 1:
        open_seconds = std::chrono::duration<double>(now - start_).count();
        if (resize_to_ == 0) {
          throw FirstWait{};
        }
        rows_ = resize_to_;
        start_ = std::chrono::steady_clock::now();
        return std::nullopt;  // the wait ends for the new size
      default:
        resize_seconds = std::chrono::duration<double>(now - start_).count();
        throw FirstWait{};
    }
  }

  double open_seconds = 0;
  double resize_seconds = 0;

 private:
  int resize_to_;
  int rows_ = kRows;
  int step_ = 0;
  std::chrono::steady_clock::time_point start_;
};

// Opens the reader on the art of ArtBoard as plain text or in colour (then resized to `resize_to`
// rows where given): the times of ReaderKeys.
ReaderKeys ReadArt(bool colour, int resize_to) {
  ReaderKeys keys(resize_to);
  Pc pc(keys, ArtBoard().directory());
  Viewer viewer(pc);
  viewer.systems.push_back({"ART BBS", "06-15-89", "ART.001", true, kBoardMessages});
  viewer.draw_codes = colour;
  try {
    ScanMessages(viewer, 6);
  } catch (const FirstWait&) {
  }
  return keys;
}

// The reader opened on the 100 KB message of ANSI art in colour, and a resize from 80x25 to
// 120x40 while it stands over the list of 200,000 messages, each held against the reader opened
// on the same message as plain text, in the same iterations.
void BM_ReaderOnArt(benchmark::State& state) {
  ReadArt(false, 0);  // the files in the cache
  double plain = 0;
  double colour = 0;
  double resize = 0;
  for (auto _ : state) {
    plain += ReadArt(false, 0).open_seconds;
    ReaderKeys coloured = ReadArt(true, 40);
    colour += coloured.open_seconds;
    resize += coloured.resize_seconds;
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["plain_ms"] = 1000.0 * plain / iterations;
  state.counters["colour_ms"] = 1000.0 * colour / iterations;
  state.counters["resize_ms"] = 1000.0 * resize / iterations;
  state.counters["colour_ratio"] = colour / plain;
  state.counters["resize_ratio"] = resize / plain;
}

BENCHMARK(BM_AllFilesListing)->Unit(benchmark::kMillisecond);
// Half of the records are new: the sizes of the import benchmark's indexes and message counts.
BENCHMARK(BM_NewFilesListing)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MessagesSinceLastOn)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConferenceWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchFindingNothing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreadOrder)->Arg(6)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepliesToYou)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderOnArt)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace twk

BENCHMARK_MAIN();
