// SPDX-License-Identifier: MIT
#include "platform/terminal/terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/directory_lock.h"
#include "platform/external_program.h"
#include "platform/runtime_error.h"
#include "platform/terminal/colors.h"
#include "platform/terminal/key_map.h"

namespace twk {

namespace {

constexpr auto kRefreshInterval = std::chrono::milliseconds(5);

// The one terminal of the process, for the signal handlers: a handler can reach nothing else.
TerminalBackend::Impl* g_active = nullptr;
// Set by a resize; taken up when the program next draws or reads a key, so that a screen drawn
// during long work without key reads (the import) follows the terminal's size too.
volatile std::sig_atomic_t g_resized = 0;
struct sigaction g_old_winch {};

void OnResize(int signal_number, siginfo_t* info, void* context) {
  g_resized = 1;
  // curses keeps its own note of the resize for its next key read.
  if (g_old_winch.sa_flags & SA_SIGINFO) {
    if (g_old_winch.sa_sigaction != nullptr) {
      g_old_winch.sa_sigaction(signal_number, info, context);
    }
  } else if (g_old_winch.sa_handler != SIG_DFL && g_old_winch.sa_handler != SIG_IGN) {
    g_old_winch.sa_handler(signal_number);
  }
}

chtype AcsOf(std::uint8_t byte) {
  switch (byte) {
    case 196:
    case 205:
      return ACS_HLINE;
    case 179:
    case 186:
      return ACS_VLINE;
    case 218:
    case 201:
    case 213:
    case 214:
      return ACS_ULCORNER;
    case 191:
    case 187:
    case 184:
    case 183:
      return ACS_URCORNER;
    case 192:
    case 200:
    case 212:
    case 211:
      return ACS_LLCORNER;
    case 217:
    case 188:
    case 190:
    case 189:
      return ACS_LRCORNER;
    case 195:
    case 204:
    case 198:
    case 199:
      return ACS_LTEE;
    case 180:
    case 185:
    case 181:
    case 182:
      return ACS_RTEE;
    case 194:
    case 203:
    case 209:
    case 210:
      return ACS_TTEE;
    case 193:
    case 202:
    case 207:
    case 208:
      return ACS_BTEE;
    case 197:
    case 206:
    case 215:
    case 216:
      return ACS_PLUS;
    case 176:
    case 177:
    case 178:
      return ACS_CKBOARD;
    case 219:
    case 220:
    case 221:
    case 222:
    case 223:
      return ACS_BLOCK;
    case 24:
      return ACS_UARROW;
    case 25:
      return ACS_DARROW;
    case 26:
      return ACS_RARROW;
    case 27:
      return ACS_LARROW;
    case 248:
      return ACS_DEGREE;
    case 241:
      return ACS_PLMINUS;
    case 7:
    case 249:
    case 250:
    case 254:
      return ACS_BULLET;
    default:
      return static_cast<chtype>(static_cast<unsigned char>(Cp437ToAscii(byte)));
  }
}

bool HasCapability(const char* name) {
  const char* value = tigetstr(const_cast<char*>(name));
  return value != nullptr && value != reinterpret_cast<const char*>(-1) && *value != '\0';
}

bool HasAlternateScreen() {
  return HasCapability("smcup");
}

// The text in lines of at most `width` columns, broken between words; a word longer than a line
// is broken inside.
std::vector<std::string> WrapWords(const std::string& text, std::size_t width) {
  std::vector<std::string> wrapped;
  std::string line;
  std::size_t at = 0;
  while (at < text.size() && width > 0) {
    std::size_t end = text.find(' ', at);
    std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    while (word.size() > width) {
      if (!line.empty()) {
        wrapped.push_back(std::move(line));
        line.clear();
      }
      wrapped.push_back(word.substr(0, width));
      word.erase(0, width);
    }
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      wrapped.push_back(std::move(line));
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) {
    wrapped.push_back(std::move(line));
  }
  return wrapped;
}

}  // namespace

struct TerminalBackend::Impl {
  SCREEN* screen = nullptr;
  bool active = false;
  bool utf8 = false;
  bool notice_shown = false;
  // The size of the terminal when a key read ended the program from the notice.
  std::string ended_small;
  ColorDepth depth = ColorDepth::kNone;
  const Video* video = nullptr;
  std::uint64_t shown_generation = ~0ULL;
  bool pending = false;
  std::chrono::steady_clock::time_point last_show{};
  std::vector<std::uint16_t> drawn;  // what the terminal shows, per cell of the rows shown
  bool drawn_valid = false;
  int drawn_top = 0;  // the first row of video memory shown, as last drawn
  struct sigaction old_actions[4]{};
  KeyDecoder decoder{false};

  // The terminal cannot show the screens: narrower than 80 columns or shorter than 24 rows.
  static bool TooSmall() { return LINES < kRows - 1 || COLS < kColumns; }
  // The rows the screens have in this terminal.
  static int ScreenRows() { return LINES > kRows ? std::min(LINES, kMaxRows) : kRows; }
  // The first row of video memory the terminal shows: row 2 in a terminal of 24 rows, where row
  // 1 of every screen is blank.
  static int TopShownRow() { return LINES < kRows ? 1 : 0; }

  // Draws everything again at the terminal's new size (or the too-small notice).
  void Redraw() {
    drawn_valid = false;
    clearok(stdscr, TRUE);
    if (video != nullptr) {
      Show(*video);
    } else if (TooSmall()) {
      ShowTooSmall();
    }
  }

  // A resize that came while no key was read: curses learns the new size here.
  void TakeUpResize() {
    if (g_resized == 0) {
      return;
    }
    g_resized = 0;
    struct winsize size {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
      resize_term(size.ws_row, size.ws_col);
    }
    Redraw();
  }

  void DrawCell(int row, int col, std::uint8_t ch, std::uint8_t attr) {
    TermColor c = TermColorOf(attr, depth);
    attr_t attrs = (c.bold ? A_BOLD : 0) | (c.blink ? A_BLINK : 0) | (c.reverse ? A_REVERSE : 0);
    auto pair = static_cast<short>(PairOf(attr, depth));
    if (utf8) {
      wchar_t wide[2] = {static_cast<wchar_t>(kCp437[ch]), 0};
      cchar_t cell;
      setcchar(&cell, wide, attrs, pair, nullptr);
      mvadd_wch(row, col, &cell);
    } else {
      mvaddch(row, col, AcsOf(ch) | attrs | static_cast<chtype>(COLOR_PAIR(pair)));
    }
  }

  void ShowTooSmall() {
    if (!notice_shown) {
      notice_shown = true;
      drawn_valid = false;
    }
    attrset(static_cast<attr_t>(COLOR_PAIR(PairOf(0x07, depth))));
    erase();
    char notice[200];
    std::snprintf(notice, sizeof notice,
                  "This program needs a terminal of at least %dx%d; this one is %dx%d. "
                  "Enlarge it, or press Esc or q to end.",
                  kColumns, kRows - 1, COLS, LINES);
    // Broken into lines, so that all of it can be read in a narrow terminal too.
    std::vector<std::string> wrapped =
        WrapWords(notice, static_cast<std::size_t>(std::max(COLS, 0)));
    for (std::size_t row = 0; row < wrapped.size() && row < static_cast<std::size_t>(LINES);
         ++row) {
      mvaddnstr(static_cast<int>(row), 0, wrapped[row].c_str(), COLS);
    }
    refresh();
  }

  void Show(const Video& v) {
    video = &v;
    pending = false;
    last_show = std::chrono::steady_clock::now();
    if (TooSmall()) {
      ShowTooSmall();
      return;
    }
    const int top = TopShownRow();
    const int rows = std::min(LINES, v.Rows() - top);
    const auto cells = static_cast<std::size_t>(rows * kColumns);
    if (notice_shown || drawn.size() != cells || drawn_top != top) {
      // A new size or a new mode: what the terminal showed is no guide.
      notice_shown = false;
      drawn.assign(cells, 0);
      drawn_valid = false;
      drawn_top = top;
      erase();
    }
    for (int row = 0; row < rows; ++row) {
      for (int col = 0; col < kColumns; ++col) {
        std::uint8_t ch = v.CharAt(top + row, col);
        std::uint8_t attr = v.AttrAt(top + row, col);
        auto cell = static_cast<std::uint16_t>(ch | (attr << 8));
        auto& seen = drawn[static_cast<std::size_t>(row * kColumns + col)];
        if (!drawn_valid || seen != cell) {
          seen = cell;
          DrawCell(row, col, ch, attr);
        }
      }
    }
    drawn_valid = true;
    shown_generation = v.Generation();
    refresh();
  }

  // The last row of the screen with a character on it (from 0), -1 for a blank screen.
  int LastShownRow() const {
    int last = -1;
    for (int row = 0; row < video->Rows(); ++row) {
      for (int col = 0; col < kColumns; ++col) {
        if (video->CharAt(row, col) != ' ' && video->CharAt(row, col) != 0) {
          last = row;
        }
      }
    }
    return last;
  }

  // The row (from 0) at which what is printed after the program begins: where the program left
  // its cursor, as DOS left it for the prompt (row 17 after the Viewer's farewell), but never
  // above the row below the last text, so that nothing printed next covers any of it.
  int RowAfterScreen() const { return std::max(LastShownRow() + 1, video->CursorRow()); }

  // On a terminal without an alternate screen the last screen stays where it is; the cursor
  // goes to the row after it, so that what is printed next (the shell's prompt, the program's
  // last lines) pushes none of it off the top.
  void PlaceCursorBelowLastScreen() {
    const int row = video == nullptr ? 0 : RowAfterScreen() - drawn_top;
    if (video == nullptr || notice_shown || row >= LINES) {
      return;
    }
    std::fputs(tiparm(tigetstr(const_cast<char*>("cup")), row, 0), stdout);
    std::fflush(stdout);
  }

  // Prints the last screen with colours as plain text, for terminals whose alternate screen
  // took it away on exit.
  void PrintLastScreen() {
    if (video == nullptr) {
      return;
    }
    int last = LastShownRow();
    std::string out;
    char sgr[64];
    for (int row = drawn_top; row <= last; ++row) {
      int end = kColumns;
      while (end > 0 && (video->CharAt(row, end - 1) == ' ' || video->CharAt(row, end - 1) == 0) &&
             (video->AttrAt(row, end - 1) & 0x70) == 0) {
        --end;
      }
      int current = -1;
      for (int col = 0; col < end; ++col) {
        std::uint8_t attr = video->AttrAt(row, col);
        if (attr != current) {
          current = attr;
          out += "\033[";
          out += SgrOf(attr, depth, sgr, sizeof sgr);
          out += 'm';
        }
        std::uint8_t ch = video->CharAt(row, col);
        out += utf8 ? Cp437ToUtf8(ch) : std::string(1, Cp437ToAscii(ch));
      }
      out += "\033[0m\n";
    }
    out.append(
        static_cast<std::size_t>(std::max(0, RowAfterScreen() - std::max(last + 1, drawn_top))),
        '\n');
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
  }

  void Restore() {
    if (!active) {
      return;
    }
    active = false;
    g_active = nullptr;
    if (video != nullptr && drawn_valid) {
      Show(*video);  // what the program drew last reaches the terminal
    }
    bool alternate = HasAlternateScreen();
    endwin();
    RestoreSignals();
    if (alternate) {
      PrintLastScreen();
    } else {
      PlaceCursorBelowLastScreen();
    }
  }

  static constexpr int kSignals[4] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

  static void OnSignal(int signal_number) {
    if (g_active != nullptr) {
      g_active->active = false;
      endwin();
    }
    DirectoryLock::RemoveOnSignal();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
  }

  void InstallSignals() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 4; ++i) {
      sigaction(kSignals[i], &action, &old_actions[i]);
    }
    struct sigaction resize {};
    resize.sa_sigaction = OnResize;
    resize.sa_flags = SA_SIGINFO;  // no restart: a key wait wakes to redraw
    sigemptyset(&resize.sa_mask);
    sigaction(SIGWINCH, &resize, &g_old_winch);
  }

  void RestoreSignals() {
    for (int i = 0; i < 4; ++i) {
      sigaction(kSignals[i], &old_actions[i], nullptr);
    }
    sigaction(SIGWINCH, &g_old_winch, nullptr);
  }

  void SetUpColors() {
    if (!has_colors() || start_color() == ERR) {
      depth = ColorDepth::kNone;
      return;
    }
    if (COLORS >= 16 && COLOR_PAIRS >= 128) {
      depth = ColorDepth::k16;
    } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
      depth = ColorDepth::k8;
    } else {
      depth = ColorDepth::kNone;
      return;
    }
    // Pair 0 cannot be set with init_pair; black on black is what it must show.
    assume_default_colors(COLOR_BLACK, COLOR_BLACK);
    for (int attr = 1; attr < 128; ++attr) {
      auto a = static_cast<std::uint8_t>(attr);
      if (PairOf(a, depth) == 0) {
        continue;
      }
      TermColor c = TermColorOf(a, depth);
      init_pair(static_cast<short>(PairOf(a, depth)), static_cast<short>(c.foreground),
                static_cast<short>(c.background));
    }
  }
};

TerminalBackend::TerminalBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

TerminalBackend::~TerminalBackend() {
  Restore();
  if (impl_->screen != nullptr) {
    delscreen(impl_->screen);
  }
}

bool TerminalBackend::UsableType(std::string& error) {
  const char* term = std::getenv("TERM");
  std::string type = term != nullptr ? term : "";
  int status = 0;
  bool known = setupterm(nullptr, STDOUT_FILENO, &status) == OK;
  // setupterm itself refuses a hardcopy type, with status 1.
  bool usable = known && HasCapability("cup") && tigetflag(const_cast<char*>("hc")) <= 0;
  if (known) {
    del_curterm(cur_term);
  }
  if (!known && status != 1) {
    error = "unknown terminal type '" + type + "'";
  } else if (!usable) {
    error = "terminal type '" + type +
            "' cannot place the cursor: start it in a full-screen terminal (such as "
            "TERM=xterm-256color)";
  }
  return usable;
}

std::unique_ptr<TerminalBackend> TerminalBackend::Open(std::string& error) {
  std::setlocale(LC_ALL, "");
  auto impl = std::make_unique<Impl>();
  impl->utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  // Esc must answer at once; curses would wait a second for a sequence to follow it.
  set_escdelay(25);
  impl->screen = newterm(nullptr, stdout, stdin);
  if (impl->screen == nullptr) {
    const char* term = std::getenv("TERM");
    error = std::string("unknown terminal type '") + (term ? term : "") + "'";
    return nullptr;
  }
  set_term(impl->screen);
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  curs_set(0);
  int count = 0;
  const ExtraSequence* extra = ExtraSequences(count);
  for (int i = 0; i < count; ++i) {
    if (key_defined(extra[i].sequence) == 0) {
      define_key(extra[i].sequence, extra[i].curses_key);
    }
  }
  impl->SetUpColors();
  impl->decoder = KeyDecoder(impl->utf8);
  impl->active = true;
  g_active = impl.get();
  impl->InstallSignals();
  return std::unique_ptr<TerminalBackend>(new TerminalBackend(std::move(impl)));
}

void TerminalBackend::Changed(const Video& video) {
  if (!impl_->active) {
    return;
  }
  impl_->video = &video;
  impl_->TakeUpResize();
  if (video.Generation() == impl_->shown_generation) {
    return;
  }
  // Bursts of writes reach the terminal at most once per interval; the rest waits for the next
  // change, file operation or key wait.
  if (std::chrono::steady_clock::now() - impl_->last_show >= kRefreshInterval) {
    impl_->Show(video);
  } else {
    impl_->video = &video;
    impl_->pending = true;
  }
}

void TerminalBackend::Show(const Video& video) {
  if (impl_->active) {
    impl_->video = &video;
    impl_->TakeUpResize();
  }
  if (impl_->active &&
      (impl_->pending || video.Generation() != impl_->shown_generation || !impl_->drawn_valid)) {
    impl_->Show(video);
  }
}

std::optional<PcKey> TerminalBackend::ReadKey(int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  KeyDecoder& decoder = impl_->decoder;
  for (;;) {
    if (std::optional<PcKey> key = decoder.Next()) {
      if (!Impl::TooSmall()) {
        return key;
      }
      // Nothing can be seen: keys would act blind. Esc and q end the program, as the notice says.
      if (*key == PcKey::Char(key::kEsc) || *key == PcKey::Char('q') || *key == PcKey::Char('Q')) {
        impl_->ended_small = std::to_string(COLS) + "x" + std::to_string(LINES);
        throw EndProgram{kEndedTooSmall};
      }
      continue;
    }
    int wait = -1;
    if (decoder.Waiting()) {
      wait = 0;  // only what came together with an Esc belongs to it
    } else if (timeout_ms >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      wait = static_cast<int>(std::max<long>(0, left.count()));
    }
    timeout(wait);
    wint_t code = 0;
    int kind = get_wch(&code);
    if (kind == ERR) {
      if (g_resized != 0) {
        impl_->TakeUpResize();
        return std::nullopt;  // the screens may need laying out for the new size
      }
      if (decoder.Waiting()) {
        decoder.Idle();
        continue;
      }
      if (timeout_ms >= 0 && Clock::now() >= deadline) {
        return std::nullopt;
      }
      continue;  // interrupted by a signal (resume after Ctrl-Z, resize)
    }
    if (kind == KEY_CODE_YES && code == KEY_RESIZE) {
      g_resized = 0;
      impl_->Redraw();
      return std::nullopt;  // the screens may need laying out for the new size
    }
    decoder.Put(static_cast<int>(code), kind == KEY_CODE_YES);
  }
}

int TerminalBackend::RunProgram(const std::vector<std::string>& argv) {
  if (!impl_->active) {
    return RunExternalProgram(argv, true);
  }
  if (impl_->video != nullptr) {
    impl_->Show(*impl_->video);  // what was drawn before comes back after
  }
  // The terminal as the program expects it: out of curses' modes and screen, cursor shown.
  def_prog_mode();
  endwin();
  int status = RunExternalProgram(argv, true);
  reset_prog_mode();
  curs_set(0);
  // The program drew over everything: every cell again, from video memory.
  impl_->Redraw();
  return status;
}

void TerminalBackend::Restore() {
  impl_->Restore();
}

int TerminalBackend::Rows() const {
  return Impl::ScreenRows();
}

void TerminalBackend::WaitForRoom() {
  while (Impl::TooSmall()) {
    impl_->ShowTooSmall();
    ReadKey(-1);
  }
}

std::string TerminalBackend::EndNote() const {
  if (impl_->ended_small.empty()) {
    return "";
  }
  return "ended in a terminal of " + impl_->ended_small + ", smaller than the " +
         std::to_string(kColumns) + "x" + std::to_string(kRows - 1) + " the screens need";
}

}  // namespace twk
