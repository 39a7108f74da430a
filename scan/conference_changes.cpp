// SPDX-License-Identifier: MIT
// The changes of the caller's conferences, made in the conference window of a packet board and
// kept beside the replies until twkdial tells the board: the marks the window shows and its
// keys "+", "-", "*" and "U".

#include <algorithm>
#include <memory>

#include "formats/board_info.h"
#include "formats/qwk_reply.h"
#include "formats/reply_store.h"
#include "lib/field_editor.h"
#include "lib/screen.h"
#include "scan/viewer.h"

namespace twk {

namespace {

using Kind = ConferenceChange::Kind;

constexpr char kInScan = '\xFE';  // a small square
constexpr Window kPromptWindow{22, 15, 57, 15};
constexpr int kPromptInputColumn = 48;
constexpr std::size_t kCountLength = 4;

bool IsKey(PcKey k, char upper) {
  return k == PcKey::Char(upper) || k == PcKey::Char(static_cast<char>(upper - 'A' + 'a'));
}

bool IsChangeKey(PcKey k) {
  return k == PcKey::Char('+') || k == PcKey::Char('-') || k == PcKey::Char('*') || IsKey(k, 'U');
}

class Changes {
 public:
  Changes(Viewer& viewer, BoardInfo info)
      : viewer_(viewer), info_(std::move(info)), key_(ReplyKey(viewer)) {
    Load();
  }

  char Mark(int number) const {
    if (const ConferenceChange* change = Waiting(number)) {
      return change->kind == Kind::kDrop ? '-' : change->kind == Kind::kAdd ? '+' : '*';
    }
    return info_.InScan(number) ? kInScan : ' ';
  }

  bool Take(PcKey k, const ConferenceLine& line) {
    if (!IsChangeKey(k)) {
      return false;
    }
    if (line.number < 0) {
      ShowStatusLine(viewer_, "Choose a conference to change");
      return false;
    }
    try {
      return Change(k, line);
    } catch (const std::runtime_error& e) {
      ShowStatusLine(viewer_, std::string(e.what()) + ": nothing changed");
      return false;
    }
  }

 private:
  const ConferenceChange* Waiting(int number) const {
    auto found = std::find_if(changes_.begin(), changes_.end(),
                              [&](const ConferenceChange& c) { return c.conference == number; });
    return found == changes_.end() ? nullptr : &*found;
  }

  void Load() {
    try {
      changes_ = WaitingChanges(viewer_.pc.dos, key_);
    } catch (const std::runtime_error&) {
      changes_.clear();  // the keys say why when they change something
    }
  }

  // Without TOREADER.EXT (no QWKE) the scan is not known: no conference is marked in it, and
  // a drop is kept whatever it is.
  bool Change(PcKey k, const ConferenceLine& line) {
    Dos& dos = viewer_.pc.dos;
    const int n = line.number;
    std::string done;
    bool redraw = true;
    if (IsKey(k, 'U')) {
      done = UndoChange(dos, key_, n) ? "change undone" : "no change waits";
    } else if (k == PcKey::Char('+') && info_.InScan(n)) {
      done = UndoChange(dos, key_, n) ? "stays in the scan" : "in the scan already";
    } else if (k == PcKey::Char('-') && info_.qwke && !info_.InScan(n)) {
      done = UndoChange(dos, key_, n) ? "stays out of the scan" : "not in the scan";
    } else if (k == PcKey::Char('*')) {
      std::optional<int> count = AskCount();
      if (!count) {
        return true;  // the prompt's rows are drawn again
      }
      KeepChange(dos, key_, {NewReplyId(), n, Kind::kAddLast, *count});
      done = "to be added with its last " + std::to_string(*count) + " messages";
    } else {
      const bool add = k == PcKey::Char('+');
      KeepChange(dos, key_, {NewReplyId(), n, add ? Kind::kAdd : Kind::kDrop, 0});
      done = add ? "to be added" : "to be dropped";
    }
    Load();
    std::size_t waiting = changes_.size();
    ShowStatusLine(viewer_, line.name + ": " + done + "; " + std::to_string(waiting) +
                                (waiting == 1 ? " change waits" : " changes wait") +
                                " for twkdial");
    return redraw;
  }

  // "Last how many messages:" in a prompt over the window; nothing after Esc or for no number.
  std::optional<int> AskCount() {
    Pc& pc = viewer_.pc;
    DrawWindow(pc, kPromptWindow, "", kFrameColor);
    pc.console.Color(kEmphasisColor);
    pc.console.Locate(kPromptWindow.top, kPromptWindow.left + 1);
    pc.console.Print("Last how many messages:");
    pc.console.Color(kTextColor);
    pc.console.Locate(kPromptWindow.top, kPromptInputColumn);
    std::optional<std::string> typed = EditField(pc, kCountLength, IsDigitKey, false);
    if (!typed || typed->empty() || std::stoi(*typed) < 1) {
      return std::nullopt;
    }
    return std::min(std::stoi(*typed), kMostAgain);
  }

  Viewer& viewer_;
  BoardInfo info_;
  std::string key_;
  std::vector<ConferenceChange> changes_;
};

}  // namespace

namespace {

// E on a conference's line writes a new message there, whether it holds messages or not; the
// other keys go to `take`.
ConferenceKeys WithNewMessages(Viewer& viewer, ConferenceKeys keys) {
  auto take = keys.take;
  keys.take = [&viewer, take](PcKey k, const ConferenceLine& line) {
    if ((k == PcKey::Char('E') || k == PcKey::Char('e')) && line.number >= 0) {
      WriteNewMessageIn(viewer, line.number);
      return false;
    }
    return take && take(k, line);
  };
  return keys;
}

}  // namespace

ConferenceKeys ConferenceChangeKeys(Viewer& viewer) {
  std::optional<BoardInfo> info = ReadBoardInfo(viewer.pc.dos, SystemKey(CurrentSystem(viewer)));
  if (!info || !IsPacketBoard(viewer)) {
    return {};
  }
  ConferenceKeys keys;
  keys.key_taken = [&viewer] { TakeStatusLine(viewer); };
  if (!info->TakesChanges()) {
    keys.take = [&viewer](PcKey k, const ConferenceLine&) {
      if (IsChangeKey(k)) {
        ShowStatusLine(viewer, "This board takes no changes from the reader");
      }
      return false;
    };
    return WithNewMessages(viewer, keys);
  }
  auto changes = std::make_shared<Changes>(viewer, std::move(*info));
  keys.mark = [changes](int number) { return changes->Mark(number); };
  keys.take = [changes](PcKey k, const ConferenceLine& line) { return changes->Take(k, line); };
  return WithNewMessages(viewer, keys);
}

}  // namespace twk
