// SPDX-License-Identifier: MIT
// The replies of a packet board: written in the user's editor, to which the terminal is handed
// for as long as it runs, kept beside the board's database files until twkdial takes them to
// the board, listed, opened again and deleted.

#include <algorithm>
#include <ctime>

#include "formats/board_info.h"
#include "formats/message_details.h"
#include "formats/qwk_packet.h"
#include "formats/reply_store.h"
#include "formats/reply_text.h"
#include "lib/screen.h"
#include "platform/cp437.h"
#include "platform/external_program.h"
#include "platform/text_field.h"
#include "scan/viewer.h"

namespace twk {

namespace {

// The board's name for the caller, which a reply goes from; empty for a system of captures.
std::string BoardCaller(Viewer& viewer) {
  return ReadSystemFile(viewer.pc.dos, CurrentSystem(viewer).file_name).caller;
}

std::string QwkIdOf(Viewer& viewer) {
  return ReadSystemFile(viewer.pc.dos, CurrentSystem(viewer).file_name).bbs_id;
}

// What went wrong, as the status line says it: the cause, and the file where there is one.
std::string Cause(const std::runtime_error& error) {
  const auto* runtime = dynamic_cast<const RuntimeError*>(&error);
  return runtime != nullptr ? CauseAndFile(*runtime) : error.what();
}

// What the current board says of itself; nothing for a board of an earlier version's files.
std::optional<BoardInfo> InfoOf(Viewer& viewer) {
  return ReadBoardInfo(viewer.pc.dos, SystemKey(CurrentSystem(viewer)));
}

std::string Waiting(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " reply waits" : " replies wait");
}

// The time of writing, mm-dd-yy and hh:mm.
void Stamp(Reply& reply) {
  std::time_t now = std::time(nullptr);
  char date[16];
  char time[8];
  std::strftime(date, sizeof date, "%m-%d-%y", std::localtime(&now));
  std::strftime(time, sizeof time, "%H:%M", std::localtime(&now));
  reply.date = date;
  reply.time = time;
}

// The draft in the user's editor, then kept among the waiting replies (in the place of the one
// it `replaces`), or not, as the status line says.
void Edit(Viewer& viewer, const Reply& draft, std::string_view conference_name,
          std::string_view replaces = {}) {
  Pc& pc = viewer.pc;
  const std::string key = ReplyKey(viewer);
  const std::string text = ReplyFileText(draft, conference_name);
  try {
    PrivateTextFile file(".txt", text);
    int status = pc.RunProgram(EditorCommand(file.path()));
    if (status != 0) {
      ShowStatusLine(viewer, status < 0 ? "The editor did not run: no reply kept"
                                        : "The editor ended with status " + std::to_string(status) +
                                              ": no reply kept");
      return;
    }
    std::string edited = file.Read();
    if (edited == text) {
      ShowStatusLine(viewer, replaces.empty() ? "Left unchanged: no reply kept"
                                              : "Left unchanged: the reply waits as it was");
      return;
    }
    EditedReply read = ReadReplyFile(edited, draft);
    if (!read.reply) {
      ShowStatusLine(viewer, replaces.empty() ? "No text: no reply kept"
                                              : "No text: the reply waits as it was");
      return;
    }
    Reply reply = std::move(*read.reply);
    reply.id = NewReplyId();
    reply.from = draft.from;
    // Tied to the board whose packet brought the messages: the one twkdial fetched that QWK ID
    // from last; a reply opened again stays with its own.
    reply.board = draft.board.empty() ? BoardOfId(pc.dos, QwkIdOf(viewer)) : draft.board;
    Stamp(reply);
    if (RepliesThatFit(QwkIdOf(viewer), {&reply, 1}) == 0) {
      file.Keep();
      ShowStatusLine(viewer,
                     "Too long for a reply packet (4 MiB): the text stays in " + file.path());
      return;
    }
    try {
      KeepReply(pc.dos, key, reply, replaces);
    } catch (const std::runtime_error& e) {
      file.Keep();  // the text is not lost with the file of replies
      ShowStatusLine(viewer, Cause(e) + ": the text stays in " + file.path());
      return;
    }
    std::size_t count = WaitingReplies(pc.dos, key).size();
    std::optional<BoardInfo> info = InfoOf(viewer);
    std::string said = read.conference_kept ? "Conference not understood, kept; " : "Reply kept; ";
    if (std::string reason = WaitsFor(reply, info); !reason.empty()) {
      said = "Reply kept, not sent while " + reason + "; ";
    } else if (NeedsAsciiStandIns(reply, ReplyTargetOf(info))) {
      said = "Reply kept, some characters as ASCII (the board reads no UTF-8); ";
    }
    ShowStatusLine(viewer, said + Waiting(count) + " for twkdial");
  } catch (const std::runtime_error& e) {
    ShowStatusLine(viewer, Cause(e) + ": no reply kept");
  }
}

// The waiting replies as a list in the message views' frame, a bar over them.
class WaitingList : public BarList {
 public:
  explicit WaitingList(Viewer& viewer) : BarList(viewer), key_(ReplyKey(viewer)) {}

  void Run() {
    if (!Load()) {
      return;
    }
    if (Count() == 0) {
      ShowNothingAvailable(pc_, "No Replies Waiting", 31);
      return;
    }
    static constexpr KeyHelp kKeys[] = {{"Up, Down, PgUp,", "move the bar"},
                                        {"PgDn, Home, End", ""},
                                        {"Enter", "open the reply again"},
                                        {"D, then Y", "delete the reply or change"},
                                        {"?, F1", "these keys"},
                                        {"Esc", "back to the messages"}};
    RunKeys(kKeys);
  }

 private:
  bool Take(PcKey k) override {
    if (k == PcKey::Char(key::kEnter) && CurrentChange() != nullptr) {
      ShowStatusLine(viewer_, "A change of the conferences: D deletes it");
    } else if (k == PcKey::Char(key::kEnter)) {
      const Reply& reply = Current();
      Edit(viewer_, reply, "", reply.id);
      return Reload();
    } else if (k == PcKey::Char('D') || k == PcKey::Char('d')) {
      Delete();
      return Reload();
    }
    return true;
  }

  // The replies, then the changes of the conferences, each on a line of its own.
  std::int64_t Count() const override {
    return static_cast<std::int64_t>(waiting_.replies.size() + waiting_.changes.size());
  }
  const Reply& Current() const {
    return waiting_.replies[static_cast<std::size_t>(at_.selected - 1)];
  }
  // The change under the bar, or null for a reply.
  const ConferenceChange* CurrentChange() const { return ChangeOf(at_.selected); }
  const ConferenceChange* ChangeOf(std::int64_t n) const {
    auto at = static_cast<std::size_t>(n - 1);
    return at < waiting_.replies.size() ? nullptr : &waiting_.changes[at - waiting_.replies.size()];
  }

  // What waits now; false after saying why it cannot be read.
  bool Load() {
    try {
      waiting_ = WaitingForBoard(pc_.dos, key_);
      if (!info_) {
        info_ = InfoOf(viewer_);
      }
    } catch (const std::runtime_error& e) {
      ShowStatusLine(viewer_, Cause(e));
      return false;
    }
    return true;
  }

  // After a change: the list again, the bar where it was as far as the list goes; false when
  // none is left.
  bool Reload() { return Load() && Refit(); }

  void Draw() override {
    const Heading headings[] = {{3, "To"}, {30, "Subject"}, {67, "Conference"}};
    DrawList(" Replies waiting for " + CurrentSystem(viewer_).name + " ", 47,
             waiting_.changes.empty() ? "Waiting Replies" : "Waiting", headings);
  }

  std::string EntryLine(std::int64_t n) const override {
    if (const ConferenceChange* change = ChangeOf(n)) {
      return " " + Fixed("Conference change", 26) + " " + Fixed(ChangeText(*change), 36) + " " +
             Fixed(std::to_string(change->conference), 12) + " ";
    }
    const Reply& reply = waiting_.replies[static_cast<std::size_t>(n - 1)];
    // Private ones marked "*" before To; one that cannot go says why in place of its subject.
    std::string reason = WaitsFor(reply, info_);
    return Fixed(reply.is_private ? "*" : " ", 1) + Fixed(Utf8ToCp437(reply.to), 26) + " " +
           Fixed(reason.empty() ? Utf8ToCp437(reply.subject) : "(waits: " + reason + ")", 36) +
           " " + Fixed(std::to_string(reply.conference), 12) + " ";
  }

  // "Add General", "Drop Retro", "Add Trains, its last 50 again".
  std::string ChangeText(const ConferenceChange& change) const {
    std::string name = info_ ? info_->NameOf(change.conference) : "";
    if (name.empty()) {
      name = "conference " + std::to_string(change.conference);
    }
    switch (change.kind) {
      case ConferenceChange::Kind::kAdd:
        return "Add " + name;
      case ConferenceChange::Kind::kDrop:
        return "Drop " + name;
      case ConferenceChange::Kind::kAddLast:
        break;
    }
    return "Add " + name + ", its last " + std::to_string(change.count) + " again";
  }

  // D, then Y: the reply or change under the bar is deleted; any other key keeps it.
  void Delete() {
    const ConferenceChange* change = CurrentChange();
    ShowStatusLine(viewer_, change != nullptr
                                ? "Delete the change \"" + ChangeText(*change) + "\"? (Y/N)"
                                : "Delete the reply to " + Current().to + "? (Y/N)");
    PcKey k = pc_.keyboard.WaitKey();
    TakeStatusLine(viewer_);
    if (k != PcKey::Char('Y') && k != PcKey::Char('y')) {
      return;
    }
    try {
      if (change != nullptr) {
        UndoChange(pc_.dos, key_, change->conference);
        ShowStatusLine(viewer_, "Change deleted");
        return;
      }
      DeleteReply(pc_.dos, key_, Current().id);
      ShowStatusLine(viewer_, "Reply deleted");
    } catch (const std::runtime_error& e) {
      ShowStatusLine(viewer_, Cause(e) + ": nothing deleted");
    }
  }

  std::string key_;
  WaitingEntries waiting_;
  std::optional<BoardInfo> info_;  // for the names of the conferences of the changes
};

}  // namespace

// The one twkdial looks them up by, even where the board's files keep an older key of its name.
std::string ReplyKey(Viewer& viewer) {
  return RepliesKey(QwkIdOf(viewer), SystemKey(CurrentSystem(viewer)));
}

bool IsPacketBoard(Viewer& viewer) {
  return !BoardCaller(viewer).empty();
}

// The draft, unless the board takes nothing in its conference: then the status line says why
// and no editor starts.
void EditIfTaken(Viewer& viewer, Reply& draft, const std::optional<BoardInfo>& info, bool reply,
                 std::string_view conference_name) {
  if (std::string refused = CannotWriteIn(info, draft.conference, reply); !refused.empty()) {
    std::string text = refused;
    text[0] = UpperAscii(text[0]);
    ShowStatusLine(viewer, text + ": nothing to write");
    return;
  }
  draft.from = BoardCaller(viewer);
  Edit(viewer, draft, conference_name);
}

bool AnswerMessage(Viewer& viewer, const MessageRecord& message, std::span<const std::string> text,
                   const MessageDetails* details) {
  if (BoardCaller(viewer).empty()) {
    return false;
  }
  std::optional<Reply> draft = ReplyTo(message, text, details);
  if (!draft) {
    return false;
  }
  EditIfTaken(viewer, *draft, InfoOf(viewer), true, ConferenceNameOf(text));
  return true;
}

bool WriteNewMessage(Viewer& viewer, const MessageRecord& beside) {
  std::string caller = BoardCaller(viewer);
  if (caller.empty()) {
    return false;
  }
  std::vector<std::string> text = CurrentRecords(viewer).MessageText(beside.text_link);
  std::optional<BoardInfo> info = InfoOf(viewer);
  std::optional<Reply> draft = NewMessageBeside(text, info);
  if (!draft) {
    return false;
  }
  EditIfTaken(viewer, *draft, info, false, ConferenceNameOf(text));
  return true;
}

void WriteNewMessageIn(Viewer& viewer, int number) {
  std::optional<BoardInfo> info = InfoOf(viewer);
  Reply draft = NewMessageIn(number, info);
  EditIfTaken(viewer, draft, info, false, info ? info->NameOf(number) : "");
}

bool ListWaitingReplies(Viewer& viewer) {
  if (BoardCaller(viewer).empty()) {
    return false;
  }
  WaitingList(viewer).Run();
  return true;
}

}  // namespace twk
