// SPDX-License-Identifier: MIT
#include "import/import.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "formats/board_info.h"
#include "formats/capture.h"
#include "formats/file_marks.h"
#include "formats/message_codes.h"
#include "formats/message_details.h"
#include "formats/new_files.h"
#include "formats/qwk_packet.h"
#include "formats/reply_store.h"
#include "formats/system_db.h"
#include "formats/threads.h"
#include "import/file_merge.h"
#include "import/import_note.h"
#include "import/kept_members.h"
#include "import/message_append.h"
#include "import/system_import.h"
#include "platform/dos_names.h"
#include "platform/runtime_error.h"
#include "platform/text_field.h"

namespace twk {

namespace {

std::string CaptureName(std::string_view key, std::string_view extension) {
  return std::string(key) + std::string(extension);
}

std::string KeyOf(std::string_view entry) {
  return std::string(entry.substr(0, entry.find('.')));
}

// A file of a system that is there but cannot serve its import, and why.
struct Unusable {
  std::string name;
  std::string cause;
};

// Looks at every file of the system before anything is read or written. A capture or a database
// file that is there but cannot be read is never taken as absent: importing without it would
// start the system afresh or drop its captures. A file the import writes (the database files and
// the import note) that is a symbolic link, or has a second name by a hard link, is refused,
// since the import would write outside the working directory, or into another file, through it;
// a capture that is a link is read through it, and only the link is deleted.
std::optional<Unusable> FirstUnusable(Dos& dos, const std::vector<std::string>& inputs,
                                      std::string_view key) {
  for (const std::string& name : inputs) {
    FileState state = dos.Examine(name);
    if (state.kind == FileState::kUnreadable) {
      return Unusable{name, MessageOf(state.cause)};
    }
  }
  for (const std::string& name :
       {ImportNoteName(key), SystemFileName(key), FileIndexName(key), FileDetailsName(key),
        MessageIndexName(key), MessageTextName(key), MessageDetailsName(key),
        MessageDetailsTextName(key), BoardInfoName(key), ThreadIndexName(key),
        MessageCodesIndexName(key), MessageCodesName(key)}) {
    FileState state = dos.Examine(name);
    if (state.link) {
      return Unusable{name, "Is a symbolic link"};
    }
    if (state.kind == FileState::kUnreadable) {
      return Unusable{name, MessageOf(state.cause)};
    }
    if (state.hard_linked) {
      return Unusable{name, "Is a hard link"};
    }
  }
  return std::nullopt;
}

// A list of new files (the file capture, or a packet's NEWFILES.DAT) read once and sorted.
struct ListedNewFiles {
  explicit ListedNewFiles(Dos& dos) : sorted(dos.directory()) {}

  std::optional<FileCapture> listing;
  NewFileSort sorted;
  std::int64_t counted = 0;  // the lines that count as new files
};

std::unique_ptr<ListedNewFiles> ReadNewFiles(Dos& dos, TextIn lines) {
  auto listed = std::make_unique<ListedNewFiles>(dos);
  listed->counted = ReadListedFiles(listed->listing.emplace(std::move(lines)), listed->sorted);
  return listed;
}

// A board's NEWFILES.DAT, in the layouts boards write; a file without its own date gets the
// packet's.
std::unique_ptr<ListedNewFiles> ReadBoardNewFiles(Dos& dos, TextIn lines,
                                                  const std::string& packet_date) {
  auto listed = std::make_unique<ListedNewFiles>(dos);
  NewFilesList list(std::move(lines), packet_date);
  listed->counted = ReadListedFiles(list, listed->sorted);
  return listed;
}

// The records of a file index whose next record is `next`.
std::int64_t FileRecords(std::int64_t next) {
  return std::max<std::int64_t>(0, next - 1);
}

// "no new files", "1 new file", "1,880 new files".
std::string Counted(std::int64_t count, std::string_view what) {
  if (count == 0) {
    return "no " + std::string(what) + "s";
  }
  return Grouped(count) + " " + std::string(what) + (count == 1 ? "" : "s");
}

// Merges a list of new files into a new sorted file index, written but not yet put in place.
// False when there was no list or it held no line that counts.
bool FileStep(Dos& dos, ImportProgress& progress, SystemImport& system, ListedNewFiles* listed) {
  progress.Status("Searching for new files");
  if (listed == nullptr || listed->counted == 0) {
    progress.Status("No new files");
    progress.Status("");
    return false;
  }
  progress.Status(std::to_string(listed->counted) + " new files found");
  progress.Status("Appending new files");
  // A board's listing keeps its files' whole names and areas in the details file.
  system.next_file_record =
      WriteMergedIndex(dos, FileIndexName(system.key), listed->sorted, system.file_index,
                       listed->sorted.board_listing ? system.key : "", system.file_details) +
      1;
  // The disk can take the new index while the messages are read.
  system.file_index->StartWriteBack();
  if (system.file_details) {
    system.file_details->StartWriteBack();
  }
  progress.Status("");
  return true;
}

// Appends the captured messages beyond the old counters and puts them on the disk: the helper
// started before the file step has written them by now, or finishes while the status says so.
void MessageStep(Dos& dos, ImportProgress& progress, SystemImport& system, std::int64_t announced,
                 std::optional<MessageAppend<MessageCapture>>& messages) {
  progress.Status("Searching for new messages");
  std::string capture = CaptureName(system.key, ".MSG");
  if (announced == 0) {
    progress.Status("No new messages available");
    if (dos.CanOpen(capture)) {
      progress.Note(capture + ": " + CaptureName(system.key, ".USR") +
                    " announces no new messages, left in place");
    }
    return;
  }
  progress.Status(std::to_string(announced) + " new messages found");
  if (!messages) {
    progress.Status("No message capture found");
    return;
  }
  progress.Status("Appending new messages");
  messages->Finish(system);
  system.message_capture_read = true;
}

// A board's threads, made again over every message it holds once new ones came; none where no
// message came. They are put in place before the system file: an index that does not match the
// system file's count of messages (a crash between the two) is made again by its reader.
std::optional<SafeFile> ThreadsFile(Dos& dos, const SystemImport& system) {
  if (system.message_count == system.messages_before ||
      !dos.Examine(MessageDetailsName(system.key)).Present()) {
    return std::nullopt;
  }
  std::optional<SafeFile> threads(dos.Replace(ThreadIndexName(system.key)));
  threads->Write(MakeThreadIndex(dos, system.key, system.message_count));
  return threads;
}

// Finishes a board's messages and makes its threads over them (ThreadsFile) on a thread of its
// own, from construction until Join, which raises the helper's failure. The helper touches only
// the messages' parts of `system`; it reads and writes through `quiet`, a Dos that never polls
// the screen and outlives the threads' file.
class ThreadsMaker {
 public:
  ThreadsMaker(Dos& quiet, SystemImport& system, MessageAppend<PacketMessages>* append,
               std::optional<SafeFile>& threads) {
    if (append != nullptr) {
      helper_ = std::jthread([&quiet, &system, append, &threads, this] {
        try {
          append->Finish(system);
          threads = ThreadsFile(quiet, system);
        } catch (...) {
          failure_ = std::current_exception();
        }
      });
    }
  }

  void Join() {
    if (helper_.joinable()) {
      helper_.join();
    }
    if (failure_) {
      std::rethrow_exception(failure_);
    }
  }

 private:
  std::exception_ptr failure_;
  std::jthread helper_;  // last: joined before the rest goes
};

// Gives the synced files their names, in order, with one directory sync for all of them.
void PutInPlace(std::span<SafeFile* const> files) {
  SafeFile* last = nullptr;
  for (SafeFile* file : files) {
    if (file != nullptr) {
      if (last != nullptr) {
        last->Commit(SafeFile::DirectorySync::kWithNextCommit);
      }
      last = file;
    }
  }
  if (last != nullptr) {
    last->Commit();
  }
}

// Puts everything the import wrote in place (the message files it appended to, the new file
// index and its details, a board's file, the threads made over its messages, the kept members) and
// the system file last, then gives the kept members their names and deletes the inputs the system's
// import consumed, which `note` names.
//
// Every file reaches the disk in one pass before any of them takes its name, then the files
// take their names, the note last, which one directory sync puts on the disk; only then is the
// system file, the commit point, put in place. The details are found by name field, and the
// board's file stands alone, so that a crash between two of the renames loses nothing the next
// import cannot give again; the note names what the new system file stands for, so that a crash
// from there on can neither import the inputs twice nor lose them.
void CommitSystem(Dos& dos, ImportProgress& progress, SystemImport& system,
                  const SystemFile& updated, ImportNote note, std::optional<SafeFile> threads,
                  std::string_view waiting = {}, KeptMembers* kept = nullptr) {
  note.SetSystemFile(SystemFileBytes(updated));
  if (kept != nullptr) {
    note.kept = kept->Names();
  }
  SafeFile note_file = ImportNoteFile(dos, system.key, note);
  SafeFile system_file = SystemFileReplacement(dos, SystemFileName(system.key), updated);
  SafeFile* const placed[] = {system.file_details ? &system.file_details->file() : nullptr,
                              system.file_index ? &*system.file_index : nullptr,
                              system.board_file ? &*system.board_file : nullptr,
                              threads ? &*threads : nullptr, &note_file};
  std::vector<DiskSync> syncs = std::move(system.appended);
  for (SafeFile* file : placed) {
    if (file != nullptr) {
      syncs.push_back(file->ToSync());
    }
  }
  syncs.push_back(system_file.ToSync());
  if (kept != nullptr) {
    std::ranges::move(kept->ToSync(), std::back_inserter(syncs));
  }
  SyncTogether(syncs);
  PutInPlace(placed);
  if (kept != nullptr) {
    kept->SyncFolder();
  }
  try {
    system_file.Commit();
  } catch (const RuntimeError&) {
    // The old system file stands, so the note is stale: nothing of it may stay behind.
    dos.DeleteIfPresent(ImportNoteName(system.key));
    throw;
  }
  system.committed = true;
  if (kept != nullptr) {
    kept->Release();  // the note puts them in place
  }
  for (const std::string& replaced : FinishImport(dos, system.key, note)) {
    progress.Note(replaced + ": replaced while it was imported, left for the next start");
  }
  progress.Brought(std::string(TrimmedView(updated.Line(1))) + ": " +
                   Counted(system.message_count - system.messages_before, "new message") + ", " +
                   Counted(FileRecords(system.next_file_record) - system.files_before, "new file") +
                   (waiting.empty() ? "" : "; " + std::string(waiting) + " for twkdial"));
}

// What waits for twkdial's next call of the board.
struct Waiting {
  std::size_t files = 0;
  std::size_t changes = 0;

  // "2 marked files and 1 conference change wait", for the line of the board; "" for nothing.
  std::string Line() const {
    if (files + changes == 0) {
      return {};
    }
    std::string text = files == 0 ? "" : Counted(static_cast<std::int64_t>(files), "marked file");
    if (changes > 0) {
      text += (text.empty() ? "" : " and ") +
              Counted(static_cast<std::int64_t>(changes), "conference change");
    }
    return text + (files + changes == 1 ? " waits" : " wait");
  }
  // "2 files, 1 change wait", short enough for the status window.
  std::string Status() const {
    auto counted = [](std::size_t count, std::string_view what) {
      return std::to_string(count) + " " + std::string(what) + (count == 1 ? "" : "s");
    };
    return counted(files, "file") + ", " + counted(changes, "change") +
           (files + changes == 1 ? " waits" : " wait");
  }
};

// Files of what waits that cannot be read say so where they are used, not here.
Waiting WaitingForTwkdial(Dos& dos, const PacketControl& control) {
  Waiting waiting;
  try {
    waiting.files = MarkedFiles(dos, control.Key()).size();
    waiting.changes = WaitingChanges(dos, control.Key()).size();
  } catch (const std::runtime_error&) {
    return {};
  }
  return waiting;
}

// The line for the notes of a system whose captures stay because one of its files is unusable.
std::string LeftInPlace(std::string_view name, std::string_view cause, std::string_view key) {
  return std::string(name) + ": " + std::string(cause) + ", captures of " + std::string(key) +
         " left in place";
}

// A system of which nothing is stored, since one of its files cannot be read: the status window
// and the notes say which and why; its captures stay for a run that can read them.
void LeaveSystem(ImportProgress& progress, std::string_view key, const std::string& name,
                 const std::string& cause) {
  progress.Status(name);
  progress.Status(cause);
  progress.Status("Captures left in place");
  progress.Status("");
  progress.Note(LeftInPlace(name, cause, key));
}

// Reads the system's captures and stores what they bring. Each capture is opened once and read
// through that one open; the note names each by what was read.
void StoreSystem(Dos& dos, ImportProgress& progress, SystemImport& system,
                 const std::string& entry) {
  TextIn user_in = dos.OpenInput(entry);
  UserCapture user = ReadUserCapture(user_in);
  if (!user.Complete()) {
    // Its captures stay for a complete user capture to come.
    progress.Status("Incomplete: " + entry);
    progress.Status("");
    progress.Note(entry + ": fewer than 13 lines, captures left in place");
    return;
  }
  if (user.Line(4) == "None") {
    user.Line(4) = "0";
  }
  std::int64_t announced = NewMessageCount(user.Line(4));
  progress.Dates(user.Line(8), user.Line(11));
  progress.System(user.Line(1));

  std::string name = user.Line(1);
  std::string system_file = SystemFileName(system.key);
  if (dos.CanOpen(system_file)) {
    SystemFile old = ReadSystemFile(dos, system_file);
    name = TrimmedView(old.Line(1));
    system.message_count = old.MessageCount();
    system.messages_before = system.message_count;
    system.text_line_count = old.TextLineCount();
    system.next_file_record = old.NextFileRecord();
    system.files_before = FileRecords(system.next_file_record);
  }
  // The message capture is read while the file step runs.
  std::string message_capture = CaptureName(system.key, ".MSG");
  std::optional<MessageAppend<MessageCapture>> messages;
  if (announced != 0 && dos.CanOpen(message_capture)) {
    TextIn in = dos.OpenInput(message_capture);
    in.StopPolling();  // the helper reads it
    messages.emplace(dos, system, MessageCapture(std::move(in)));
  }
  std::string file_capture = CaptureName(system.key, ".FLS");
  bool listed = dos.CanOpen(file_capture);
  std::unique_ptr<ListedNewFiles> files;
  if (listed) {
    files = ReadNewFiles(dos, dos.OpenInput(file_capture));
  }
  system.file_capture_read = FileStep(dos, progress, system, files.get());
  if (listed && !system.file_capture_read) {
    progress.Note(file_capture + ": only empty lines, left in place");
  }
  MessageStep(dos, progress, system, announced, messages);
  progress.Status("");

  SystemFile updated;
  updated.lines = {name,
                   user.Line(8),
                   NumericText(system.message_count),
                   NumericText(system.text_line_count),
                   NumericText(system.next_file_record),
                   user.Line(5),
                   user.Line(6),
                   user.Line(7),
                   user.Line(9),
                   user.Line(10),
                   user.Line(11),
                   user.Line(12),
                   user.Line(13)};
  // What the inputs held is read to its end before anything is put in place, so that one that
  // cannot be read still stops the system whole.
  ImportNote note;
  if (system.message_capture_read) {
    note.AddInput(message_capture, messages->source());
  }
  if (system.file_capture_read) {
    note.AddInput(file_capture, *files->listing);
  }
  note.AddInput(entry, user_in);
  CommitSystem(dos, progress, system, updated, std::move(note), ThreadsFile(dos, system));
}

// A full disk stops the whole import: what is stored stays, and the program goes on to show it.
bool IsDiskFull(const RuntimeError& error) {
  return error.cause() == ErrorCause::kDiskFull;
}

// Imports one set of captures; false when the import must stop (the disk is full).
bool ImportSystem(Dos& dos, ImportProgress& progress, const std::string& entry) {
  SystemImport system;
  system.key = KeyOf(entry);
  if (auto unusable = FirstUnusable(
          dos, {entry, CaptureName(system.key, ".FLS"), CaptureName(system.key, ".MSG")},
          system.key)) {
    LeaveSystem(progress, system.key, unusable->name, unusable->cause);
    return true;
  }
  try {
    StoreSystem(dos, progress, system, entry);
  } catch (const ReadError& error) {
    // A file that fails half-way through: the system file was not replaced, so nothing of the
    // system is stored (the new index never went in place, the message files are put back).
    LeaveSystem(progress, system.key, error.file(), error.what());
  } catch (const RuntimeError& error) {
    if (!IsDiskFull(error)) {
      throw;
    }
    LeaveSystem(progress, system.key, error.file(), error.what());
    return false;
  }
  return true;
}

// A packet that stays where it is, nothing of it stored: the status window shows the file at
// fault (the packet, or a file of its board) and the cause; the note says it again, with the
// file where it is not the packet itself. A packet refused for what it would unpack to is no
// damaged one: its note says what it would unpack to, and that it is "left in place".
void LeavePacket(ImportProgress& progress, const std::string& entry, const std::string& file,
                 const std::string& cause, const std::string& detail, bool refused = false) {
  progress.Status(file);
  progress.Status(cause);
  progress.Status("Packet left in place");
  progress.Status("");
  progress.Note(entry + ": " + (file == entry ? detail : file + ": " + detail) +
                (refused ? ", left in place" : ", packet left in place"));
}

// The board's system file as the packet leaves it, but for the counters, which go into
// `system`. Since the last call means since the last packet: the latest update the system file
// held becomes the last connect date. What a packet does not carry stays as the system file has
// it, or 0 for a new system.
SystemFile PacketSystemFile(Dos& dos, const PacketControl& control, SystemImport& system) {
  SystemFile updated;
  updated.lines.fill("0");
  updated.Line(1) = control.Board();
  updated.Line(2) = control.date;
  std::string system_file = SystemFileName(system.key);
  if (dos.CanOpen(system_file)) {
    SystemFile old = ReadSystemFile(dos, system_file);
    updated = old;
    updated.Line(1) = TrimmedView(old.Line(1));
    if (!old.Line(11).empty()) {
      updated.Line(2) = old.Line(11);
    }
    system.message_count = old.MessageCount();
    system.messages_before = system.message_count;
    system.text_line_count = old.TextLineCount();
    system.next_file_record = old.NextFileRecord();
    system.files_before = FileRecords(system.next_file_record);
  }
  updated.Line(11) = control.date;
  updated.Line(12) = control.time;
  if (!control.user.empty()) {
    updated.caller = control.user;
  }
  if (!control.bbs_id.empty()) {
    updated.bbs_id = control.bbs_id;
  }
  return updated;
}

// What one packet's import has found of its board before anything is written.
struct PacketBoard {
  SystemImport system;
  SystemFile updated;
};

// The key boards were stored under before they were known by their BBS ID: the first eight
// characters of the name, each that a DOS file name cannot hold written "_".
std::string NameKey(std::string_view name) {
  std::string key(name.substr(0, 8));
  for (char& c : key) {
    if (!IsDosName(std::string(1, c))) {
      c = '_';
    }
  }
  return key;
}

// The key of a packet's board: its BBS ID. A board stored under the key of its name keeps it
// while its system file still names that board, so that its messages stay together.
std::string PacketBoardKey(Dos& dos, const PacketControl& control) {
  std::string key = control.Key();
  std::string by_name = NameKey(control.Board());
  if (dos.CanOpen(SystemFileName(key)) || SameFolded(key, by_name) ||
      !dos.CanOpen(SystemFileName(by_name))) {
    return key;
  }
  SystemFile stored = ReadSystemFile(dos, SystemFileName(by_name));
  return TrimmedView(stored.Line(1)) == control.Board() ? by_name : key;
}

// The board of a packet, when its files can take the import; the cause when one cannot.
std::optional<Unusable> FindBoard(Dos& dos, const PacketControl& control, PacketBoard& board) {
  board.system.key = PacketBoardKey(dos, control);
  if (auto unusable = FirstUnusable(dos, {}, board.system.key)) {
    return unusable;
  }
  board.updated = PacketSystemFile(dos, control, board.system);
  return std::nullopt;
}

// A board's packet, imported like a call of the dialer: the board is the system named by
// CONTROL.DAT, its messages and new files are appended, and the packet is the one input
// consumed. The packet is read once; its messages are written on helper threads, from the moment
// MESSAGES.DAT begins to come where the packet allows, while the rest is read and the new files
// are merged.
void StorePacket(Dos& dos, ImportProgress& progress, const std::string& entry) {
  PacketBoard board;
  // The members taken for nothing else wait in temporary files, removed should the import fail.
  KeptMembers kept(dos);
  // Any failure before the commit stops the helpers and puts the message files back.
  std::optional<MessageAppend<PacketMessages>> append;
  // The new files are read and sorted as the packet is read: a list too large to hold on this
  // thread, one that is held on a thread of its own as it is unpacked.
  std::unique_ptr<ListedNewFiles> files;
  std::exception_ptr files_failure;
  std::jthread files_reader;  // after `files`: joined before it goes
  QwkPacket packet(
      dos, entry,
      [&](TextIn lines, const PacketControl& control) {
        files = ReadBoardNewFiles(dos, std::move(lines), control.date);
      },
      [&](const PacketControl& control, PacketMessages messages) {
        if (!FindBoard(dos, control, board)) {
          append.emplace(dos, board.system, std::move(messages), true);
        }
      },
      [&](const MemberFile& new_files, const PacketControl& control) {
        files_reader = std::jthread([&dos, &files, &files_failure, new_files, date = control.date] {
          try {
            files = ReadBoardNewFiles(dos, new_files.Text(), date);
          } catch (...) {
            files_failure = std::current_exception();
          }
        });
      },
      [&](const std::string& name, const QwkPacket::MemberRead& read, const PacketControl*) {
        kept.Keep(entry, name, read);
      });
  if (files_reader.joinable()) {
    files_reader.join();
    if (files_failure) {
      std::rethrow_exception(files_failure);
    }
  }
  if (!append) {  // the board was not found while the packet was read
    if (auto unusable = FindBoard(dos, packet.control(), board)) {
      LeavePacket(progress, entry, unusable->name, unusable->cause, unusable->cause);
      return;
    }
  }
  if (packet.KeepsNewFiles()) {
    files = ReadBoardNewFiles(dos, packet.NewFiles(), packet.control().date);
  }
  SystemImport& system = board.system;
  system.board_file.emplace(dos.Replace(BoardInfoName(system.key)));
  system.board_file->Write(BoardInfoBytes(packet.Board()));
  SystemFile& updated = board.updated;
  progress.Dates(updated.Line(2), updated.Line(11));
  progress.System(packet.board());
  std::int64_t messages = packet.Verify();  // a packet cut short is found before the commit
  if (messages == 0) {
    append.reset();  // nothing to write: no message file is made
  } else if (!append) {
    append.emplace(dos, system, packet.Messages(), true);
  }
  // Only the messages not stored before count: those are the new ones.
  const std::int64_t stored = system.message_count;
  // The messages are finished and the threads made over them on a helper while the new files are
  // merged here; the two touch none of each other's parts of `system`.
  Dos quiet = dos;
  quiet.SetOnPoll({});
  std::optional<SafeFile> threads;  // after `quiet`, whose commit hook it calls
  {
    ThreadsMaker maker(quiet, system, append ? &*append : nullptr, threads);
    FileStep(dos, progress, system, files.get());
    maker.Join();
  }
  progress.Status("Searching for new messages");
  if (append) {
    // Since the last call means since the last packet: the packet's new messages are all new
    // mail, however old, so the last connect date goes back to the earliest of them.
    const std::string& earliest = append->earliest_date();
    if (!earliest.empty() && YearMonthDay(earliest) < YearMonthDay(updated.Line(2))) {
      updated.Line(2) = earliest;
    }
  }
  if (std::int64_t found = system.message_count - stored; found == 0) {
    progress.Status("No new messages available");
  } else {
    progress.Status(std::to_string(found) + " new messages found");
    progress.Status("Appending new messages");
  }
  progress.Status("");
  const Waiting waiting = WaitingForTwkdial(dos, packet.control());
  if (!waiting.Line().empty()) {
    progress.Status(waiting.Status());
    progress.Status("");
  }
  updated.Line(3) = NumericText(system.message_count);
  updated.Line(4) = NumericText(system.text_line_count);
  updated.Line(5) = NumericText(system.next_file_record);
  ImportNote note;
  note.inputs.push_back({entry, packet.fingerprint(), packet.identity()});
  kept.BoardIs(entry, system.key);
  CommitSystem(dos, progress, system, updated, std::move(note), std::move(threads), waiting.Line(),
               &kept);
}

// The one place where a packet's failures become what the user is told: what cannot be read of
// the packet or of its board's files leaves the packet in place with nothing of it stored.
// False when the import must stop (the disk is full).
bool ImportPacket(Dos& dos, ImportProgress& progress, const std::string& entry) {
  if (FileState state = dos.Examine(entry); state.kind == FileState::kUnreadable) {
    LeavePacket(progress, entry, entry, MessageOf(state.cause), MessageOf(state.cause));
    return true;
  }
  try {
    StorePacket(dos, progress, entry);
  } catch (const PacketError& e) {
    LeavePacket(progress, entry, entry, e.what(), e.detail(), e.refused());
  } catch (const ReadError& e) {
    LeavePacket(progress, entry, e.file(), e.what(), e.what());
  } catch (const RuntimeError& e) {
    if (e.file() != entry && !IsDiskFull(e)) {
      throw;  // a board's file that cannot be written ends the program, as for captures
    }
    LeavePacket(progress, entry, e.file(), e.what(), e.what());
    return !IsDiskFull(e);
  }
  return true;
}

// The names of the pattern that are there but no file join the names the search found, in name
// order. A user capture that is no file is a system too: its import stops at its first check,
// with the cause, and leaves it in place.
std::vector<std::string> WithNonFiles(const Dos& dos, std::vector<std::string> names,
                                      std::string_view pattern) {
  std::size_t found = names.size();
  for (std::string& name : dos.FindNonFiles(pattern)) {
    if (std::find(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(found), name) ==
        names.begin() + static_cast<std::ptrdiff_t>(found)) {
      names.push_back(std::move(name));
    }
  }
  if (names.size() > found) {
    std::sort(names.begin(), names.end());
  }
  return names;
}

}  // namespace

std::vector<std::string> FindUserCaptures(Dos& dos) {
  return dos.SearchNames("*.usr");
}

std::vector<std::string> FindPackets(Dos& dos) {
  return dos.ListNames(IsPacketName);
}

void NoteInputsThatAreNoFiles(Dos& dos, ImportProgress& progress) {
  for (const std::string& entry : WithNonFiles(dos, {}, "*.usr")) {
    progress.Note(LeftInPlace(entry, MessageOf(dos.Examine(entry).cause), KeyOf(entry)));
  }
  for (const std::string& entry : dos.ListNames(IsPacketName, false)) {
    progress.Note(entry + ": " + MessageOf(dos.Examine(entry).cause) + ", packet left in place");
  }
}

void ImportInputs(Dos& dos, ImportProgress& progress, std::vector<std::string> captures,
                  const std::vector<std::string>& found_packets) {
  progress.Status("Searching for systems");
  captures = WithNonFiles(dos, std::move(captures), "*.usr");
  std::vector<std::string> packets = found_packets;
  for (std::string& name : dos.ListNames(IsPacketName, false)) {
    packets.push_back(std::move(name));  // its import stops at its first check, with the cause
  }
  std::sort(packets.begin(), packets.end());
  progress.Status(std::to_string(captures.size() + packets.size()) + " systems found");
  progress.Status("");
  for (std::string& entry : captures) {
    entry = TrimmedView(entry);
  }
  for (const std::string& entry : captures) {
    if (!ImportSystem(dos, progress, entry)) {
      return;
    }
  }
  for (const std::string& entry : packets) {
    if (!ImportPacket(dos, progress, entry)) {
      return;
    }
  }
}

}  // namespace twk
