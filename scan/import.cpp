// SPDX-License-Identifier: MIT
// The capture import: every waiting set of captures becomes the system's database.
//
// Nothing of a system is lost when the import fails or stops half-way. Its writes come in this
// order: the new message and text records go beyond the old counters and reach the disk; the new
// file index replaces the old one whole; the system file with the new counters replaces the old
// one; last the captures are deleted. Until the system file is replaced its old counters cover
// only records that were there before; the new index holds every old record, and the next import
// of the same captures (still in place) takes all the records the index holds. Between the
// system file and the deletes an import note (formats/import_note.h) stands, so that a crash
// there neither imports the captures a second time nor loses them.

#include <algorithm>
#include <array>
#include <cctype>
#include <compare>
#include <cstring>
#include <exception>
#include <numeric>
#include <optional>
#include <stop_token>
#include <thread>
#include <tuple>

#include "formats/capture.h"
#include "formats/import_note.h"
#include "formats/qwk_packet.h"
#include "formats/system_db.h"
#include "platform/runtime_error.h"
#include "platform/text_field.h"
#include "platform/val.h"
#include "scan/viewer.h"

namespace twk {

namespace {

constexpr std::size_t kNameLength = kFileNameLength;

std::string CaptureName(std::string_view key, std::string_view extension) {
  return std::string(key) + std::string(extension);
}

// The century a two-digit year is shown in. The dialer's captures come from the 1980s and 1990s;
// a board that is still running dates its packets in this century, and "December 20, 1926" for a
// packet of 2026 would be plainly wrong. Years 00-79 are therefore 20xx; anything that is not two
// digits keeps the "19" the screen always showed.
std::string_view Century(std::string_view year) {
  bool two_digits = year.size() == 2 && std::isdigit(static_cast<unsigned char>(year[0])) &&
                    std::isdigit(static_cast<unsigned char>(year[1]));
  return two_digits && year < "80" ? "20" : "19";
}

// A mm-dd-yy date as the import shows it: "January 5, 1989".
std::string DisplayDate(std::string_view date) {
  double month = std::clamp(Val(Mid(date, 1, 2)), -1.0e6, 1.0e6);
  std::string_view day = Mid(date, 4, 1) == "0" ? Mid(date, 5, 1) : Mid(date, 4, 2);
  std::string_view year = date.substr(date.size() - std::min<std::size_t>(date.size(), 2));
  return std::string(MonthName(RoundHalfEven(month))) + " " + std::string(day) + ", " +
         std::string(Century(year)) + std::string(year);
}

// Blanks the box on the row and writes the date roughly centred, in the colour in force. The
// column is written 2 + (20 - n / 2), where ShowSystemName writes 12 + (20 - n) / 2 for the box
// above: the original's two spellings of one centring, kept as they were. They round alike,
// halves to even, since the two values differ by the even number 10 before rounding.
void ShowDate(Viewer& viewer, int row, std::string_view date) {
  Pc& pc = viewer.pc;
  std::string shown = DisplayDate(date);
  pc.console.Locate(row, 5);
  pc.console.Print(std::string(27, ' '));
  pc.console.Locate(row, 2 + RoundHalfEven(20.0 - static_cast<double>(shown.size()) / 2.0));
  pc.console.PrintGlyphs(shown);
}

// An 11-character name field packed into two words, so that comparing the words compares the
// names byte by byte.
struct PackedName {
  std::uint64_t high = 0;  // bytes 1-8, the first in the top byte
  std::uint32_t low = 0;   // bytes 9-11 in the low three bytes

  explicit PackedName(std::string_view name) {
    for (std::size_t i = 0; i < 8; ++i) {
      high = (high << 8) | static_cast<unsigned char>(name[i]);
    }
    for (std::size_t i = 8; i < kNameLength; ++i) {
      low = (low << 8) | static_cast<unsigned char>(name[i]);
    }
  }
  PackedName(std::uint64_t h, std::uint32_t l) : high(h), low(l) {}
  auto operator<=>(const PackedName&) const = default;
};

// A file line of the capture as the merge sorts it: its name field and where the line begins,
// packed so that keys sort by name and, for equal names, in capture order.
class NameKey {
 public:
  static constexpr int kOffsetBits = 40;

  NameKey(std::string_view name, std::int64_t offset) {
    PackedName packed(name);
    high_ = packed.high;
    low_ = (std::uint64_t{packed.low} << kOffsetBits) | static_cast<std::uint64_t>(offset);
  }
  static bool Fits(std::int64_t offset) { return offset >= 0 && (offset >> kOffsetBits) == 0; }

  PackedName Name() const { return {high_, static_cast<std::uint32_t>(low_ >> kOffsetBits)}; }
  std::int64_t Offset() const {
    return static_cast<std::int64_t>(low_ & ((std::uint64_t{1} << kOffsetBits) - 1));
  }
  std::array<char, kNameLength> NameBytes() const {
    std::array<char, kNameLength> out;
    std::uint64_t high = high_;
    for (std::size_t i = 8; i-- > 0; high >>= 8) {
      out[i] = static_cast<char>(high & 0xFF);
    }
    std::uint64_t low = low_ >> kOffsetBits;
    for (std::size_t i = kNameLength; i-- > 8; low >>= 8) {
      out[i] = static_cast<char>(low & 0xFF);
    }
    return out;
  }
  auto operator<=>(const NameKey&) const = default;

 private:
  std::uint64_t high_;
  std::uint64_t low_;
};

// The file lines of the capture in name order, the first of equal names kept.
std::vector<NameKey> SortedUnique(std::vector<NameKey> keys) {
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end(),
                         [](const NameKey& a, const NameKey& b) { return a.Name() == b.Name(); }),
             keys.end());
  return keys;
}

// The new file index, written through a buffer of about a megabyte.
class IndexOutput {
 public:
  explicit IndexOutput(SafeFile& file) : file_(file), buffer_(kRunRecords * kFileRecordLength) {}

  char* Next() {
    if (used_ == buffer_.size()) {
      Flush();
    }
    char* room = buffer_.data() + used_;
    used_ += kFileRecordLength;
    ++written_;
    return room;
  }
  void Flush() {
    file_.Write(std::string_view(buffer_.data(), used_));
    used_ = 0;
  }
  std::int64_t written() const { return written_; }

 private:
  static constexpr std::size_t kRunRecords = 8192;
  SafeFile& file_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  std::int64_t written_ = 0;
};

// The stored records in the order the merge takes them: straight from the file in runs of
// thousands, each read once, for an index in name order; else by the record numbers of a stable
// sort of its names, one record at a time.
class StoredRecords {
 public:
  static constexpr std::int64_t kRun = 8192;

  explicit StoredRecords(const RecordFile* index)
      : index_(index), count_(index ? index->Count() : 0) {}

  // The next stored record, or false at the end; `unsorted` is set, and false answered, at the
  // first record of a file read in order whose name is below the one before.
  bool Next(std::string_view& record, bool& unsorted) {
    if (!order_.empty()) {
      if (next_ == count_) {
        return false;
      }
      single_ = index_->Get(static_cast<std::int64_t>(order_[next_++]) + 1)
                    .value_or(std::string(kFileRecordLength, ' '));
      record = single_;
      return true;
    }
    if (at_ == run_.size()) {
      if (next_ == count_) {
        return false;
      }
      index_->GetRun(next_ + 1, std::min(kRun, count_ - next_), run_);
      at_ = 0;
      if (run_.empty()) {
        count_ = next_;  // the file ended early
        return false;
      }
    }
    record = std::string_view(run_).substr(at_, kFileRecordLength);
    at_ += kFileRecordLength;
    ++next_;
    PackedName name(record);
    if (next_ > 1 && name < previous_) {
      unsorted = true;
      return false;
    }
    previous_ = name;
    return true;
  }

  // Takes the records again from the first, in the order of a stable sort of their names.
  void SortNames() {
    std::string names;
    names.reserve(static_cast<std::size_t>(count_) * kNameLength);
    for (std::int64_t first = 1; first <= count_; first += kRun) {
      index_->GetRun(first, std::min(kRun, count_ - first + 1), run_);
      for (std::size_t at = 0; at < run_.size(); at += kFileRecordLength) {
        names.append(run_, at, kNameLength);
      }
    }
    run_.clear();
    at_ = 0;
    count_ = static_cast<std::int64_t>(names.size() / kNameLength);
    auto name = [&](std::uint32_t i) {
      return std::string_view(names).substr(i * kNameLength, kNameLength);
    };
    order_.resize(static_cast<std::size_t>(count_));
    std::iota(order_.begin(), order_.end(), 0u);
    std::stable_sort(order_.begin(), order_.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return name(a) < name(b); });
    next_ = 0;
  }

 private:
  const RecordFile* index_;
  std::int64_t count_;
  std::int64_t next_ = 0;  // records taken so far
  std::string run_;
  std::size_t at_ = 0;
  PackedName previous_{0, 0};
  std::vector<std::uint32_t> order_;
  std::string single_;
};

// Writes the merge of the stored records and the capture's new file lines: the stored records as
// they are, and in name order among them the record of every new name that no stored record
// has. Answers false, having written part, when the stored index turns out to be out of order.
bool Merge(StoredRecords& stored, const std::vector<NameKey>& keys, const FileCapture& capture,
           IndexOutput& out) {
  std::size_t k = 0;
  auto put_new = [&] {
    std::array<char, kNameLength> name = keys[k].NameBytes();
    capture.PutRecordAt(out.Next(), keys[k].Offset(), std::string_view(name.data(), name.size()));
    ++k;
  };
  std::string_view record;
  bool unsorted = false;
  while (stored.Next(record, unsorted)) {
    PackedName name(record);
    while (k < keys.size() && keys[k].Name() < name) {
      put_new();
    }
    while (k < keys.size() && keys[k].Name() == name) {
      ++k;  // already stored
    }
    std::memcpy(out.Next(), record.data(), kFileRecordLength);
  }
  if (unsorted) {
    return false;
  }
  while (k < keys.size()) {
    put_new();
  }
  out.Flush();
  return true;
}

// A file of a system that is there but cannot serve its import, and why.
struct Unusable {
  std::string name;
  std::string cause;
};

// Looks at every file of the system before anything is read or written. A capture or a database
// file that is there but cannot be read is never taken as absent: importing without it would
// start the system afresh or drop its captures. A database file that is a symbolic link is
// refused, since the import would write outside the working directory through it; a capture
// that is one is read through it, and only the link is deleted.
std::optional<Unusable> FirstUnusable(Dos& dos, std::vector<std::string> inputs,
                                      std::string_view key) {
  inputs.push_back(ImportNoteName(key));
  for (const std::string& name : inputs) {
    FileState state = dos.Examine(name);
    if (state.kind == FileState::kUnreadable) {
      return Unusable{name, MessageOf(state.cause)};
    }
  }
  for (const std::string& name :
       {SystemFileName(key), FileIndexName(key), MessageIndexName(key), MessageTextName(key)}) {
    FileState state = dos.Examine(name);
    if (state.link) {
      return Unusable{name, "Is a symbolic link"};
    }
    if (state.kind == FileState::kUnreadable) {
      return Unusable{name, MessageOf(state.cause)};
    }
  }
  return std::nullopt;
}

// What one system's import has read and is about to store.
struct SystemImport {
  std::string key;
  std::int64_t message_count = 0;
  std::int64_t text_line_count = 0;
  std::int64_t next_file_record = 0;
  std::optional<SafeFile> file_index;  // the new index, put in place after the messages
  bool file_capture_read = false;
  bool message_capture_read = false;
  bool committed = false;  // the new system file is in place
};

// Merges a list of new files (the file capture, or a packet's NEWFILES.DAT) into a new sorted
// file index, written but not yet put in place. False when there was no list or it held no line
// that counts.
bool FileStep(Viewer& viewer, SystemImport& system, std::optional<TextIn> listing) {
  Pc& pc = viewer.pc;
  ShowStatus(viewer, "Searching for new files");
  if (!listing) {
    ShowStatus(viewer, "No new files");
    ShowStatus(viewer, "");
    return false;
  }
  // One pass counts the lines and keeps the name and place of every file line.
  FileCapture capture(std::move(*listing));
  std::int64_t counted = 0;
  std::vector<NameKey> keys;
  FileCaptureLine line;
  while (capture.Next(line)) {
    counted += line.counted ? 1 : 0;
    if (line.file_line) {
      if (!NameKey::Fits(line.offset)) {
        throw RuntimeError(ErrorCause::kFileAccess, capture.name());
      }
      keys.emplace_back(line.Name(), line.offset);
    }
  }
  if (counted == 0) {
    ShowStatus(viewer, "No new files");
    ShowStatus(viewer, "");
    return false;
  }
  ShowStatus(viewer, std::to_string(counted) + " new files found");
  ShowStatus(viewer, "Appending new files");
  keys = SortedUnique(std::move(keys));

  std::string index_name = FileIndexName(system.key);
  std::optional<RecordFile> old_index;
  if (FileExists(pc, index_name)) {
    old_index.emplace(pc.dos.OpenRecords(index_name, kFileRecordLength, false));
  }
  StoredRecords stored(old_index ? &*old_index : nullptr);
  for (bool merged = false; !merged;) {
    system.file_index.emplace(pc.dos.Replace(index_name));
    IndexOutput out(*system.file_index);
    merged = Merge(stored, keys, capture, out);
    if (!merged) {
      // An index out of order is put in order; records of equal names keep their order.
      stored.SortNames();
    } else {
      system.next_file_record = out.written() + 1;
    }
  }
  // The disk can take the new index while the messages are read.
  system.file_index->StartWriteBack();
  ShowStatus(viewer, "");
  return true;
}

// Writes the messages of a capture or a packet beyond the counters, which it moves on; stops
// early when asked to.
template <typename Messages>
void WriteMessages(RecordFile& index, RecordFile& text, std::int64_t& count, std::int64_t& lines,
                   Messages& messages, std::stop_token stop = {}) {
  RecordWriter index_out(index, count + 1);
  RecordWriter text_out(text, lines + 1);
  MessageHeader header;
  auto next_message = [&] {
    if constexpr (requires { messages.NextMessage(header); }) {
      return messages.NextMessage(header);  // the header's strings keep their room
    } else {
      auto next = messages.NextMessage();
      if (next) {
        header = std::move(*next);
      }
      return next.has_value();
    }
  };
  std::array<char, kTextLineKept> pending;
  while (!stop.stop_requested() && next_message()) {
    PutMessageRecord(index_out.Next().data(), header.number, lines + 1, header.date, header.subject,
                     header.to, header.from);
    ++count;
    // Each line is written once its successor is known; the last one links to 0. A message
    // without a text line gets one blank line, so its text link names a record of its own.
    std::size_t pending_length = 0;
    bool has_pending = false;
    while (auto line = messages.NextText()) {
      if (has_pending) {
        ++lines;
        PutTextRecord(text_out.Next().data(), std::string_view(pending.data(), pending_length),
                      lines + 1);
      }
      pending_length = std::min(line->size(), pending.size());
      std::copy_n(line->data(), pending_length, pending.data());
      has_pending = true;
    }
    ++lines;
    PutTextRecord(text_out.Next().data(), std::string_view(pending.data(), pending_length), 0);
  }
  index_out.Flush();
  text_out.Flush();
}

// A system's message files, open for records beyond its counters. An import that stops before
// its system file is in place puts them back as they were: what it wrote lies beyond the
// counters and is no data, and a message file it created goes again. So a system whose import
// fails is left byte for byte as it was.
class MessageFiles {
 public:
  MessageFiles(Dos& dos, const SystemImport& system)
      : dos_(dos),
        system_(system),
        index_created_(!dos.Examine(MessageIndexName(system.key)).Present()),
        text_created_(!dos.Examine(MessageTextName(system.key)).Present()),
        index_(dos.OpenRecords(MessageIndexName(system.key), kMessageRecordLength)),
        text_(dos.OpenRecords(MessageTextName(system.key), kTextRecordLength)),
        index_size_(index_.Size()),
        text_size_(text_.Size()) {}
  MessageFiles(const MessageFiles&) = delete;
  MessageFiles& operator=(const MessageFiles&) = delete;
  ~MessageFiles() {
    if (!system_.committed) {
      PutBack();
    }
  }

  RecordFile& index() { return index_; }
  RecordFile& text() { return text_; }

 private:
  void PutBack() noexcept {
    try {
      for (auto [file, created, size] : {std::tuple{&index_, index_created_, index_size_},
                                         std::tuple{&text_, text_created_, text_size_}}) {
        if (created) {
          dos_.DeleteIfPresent(file->name());
        } else {
          file->CutTo(size);
        }
      }
    } catch (const RuntimeError&) {
      // Left as it is, it is still no data: the counters do not reach it.
    }
  }

  Dos& dos_;
  const SystemImport& system_;
  bool index_created_;
  bool text_created_;
  RecordFile index_;
  RecordFile text_;
  std::int64_t index_size_;
  std::int64_t text_size_;
};

// Appends the messages of a packet beyond the old counters and puts them on the disk.
void AppendMessages(SystemImport& system, MessageFiles& files, PacketMessages& messages) {
  WriteMessages(files.index(), files.text(), system.message_count, system.text_line_count,
                messages);
  files.index().Sync();
  files.text().Sync();
}

// The messages of a message capture, written by a helper thread while the file step runs: they
// go to files of their own, which the file step never touches. The helper only reads the capture
// and writes records; it never syncs, renames or deletes, and never polls the screen. The records
// are put on the disk, the commit point, by Finish on the main thread, in the order of the
// import's steps.
class MessageAppend {
 public:
  MessageAppend(Pc& pc, const SystemImport& system, TextIn capture)
      : files_(pc.dos, system),
        count_(system.message_count),
        lines_(system.text_line_count),
        messages_(Quiet(std::move(capture))) {
    files_.index().StopPolling();
    files_.text().StopPolling();
    worker_ = std::jthread([this](std::stop_token stop) {
      try {
        WriteMessages(files_.index(), files_.text(), count_, lines_, messages_, stop);
      } catch (...) {
        failure_ = std::current_exception();
      }
    });
  }
  MessageAppend(const MessageAppend&) = delete;
  MessageAppend& operator=(const MessageAppend&) = delete;

  // Waits for the helper, fails as it failed, puts the records on the disk and moves the
  // system's counters on.
  void Finish(SystemImport& system) {
    worker_.join();
    if (failure_) {
      std::rethrow_exception(failure_);
    }
    files_.index().Sync();
    files_.text().Sync();
    system.message_count = count_;
    system.text_line_count = lines_;
  }

 private:
  static TextIn Quiet(TextIn in) {
    in.StopPolling();
    return in;
  }

  MessageFiles files_;  // first: put back only once the helper has stopped
  std::int64_t count_;
  std::int64_t lines_;
  MessageCapture messages_;
  std::exception_ptr failure_;
  std::jthread worker_;  // last: an import that fails elsewhere stops and joins it first
};

// Appends the captured messages beyond the old counters and puts them on the disk: the helper
// started before the file step has written them by now, or finishes while the status says so.
void MessageStep(Viewer& viewer, SystemImport& system, std::int64_t announced,
                 std::optional<MessageAppend>& messages) {
  Pc& pc = viewer.pc;
  ShowStatus(viewer, "Searching for new messages");
  std::string capture = CaptureName(system.key, ".MSG");
  if (announced == 0) {
    ShowStatus(viewer, "No new messages available");
    if (FileExists(pc, capture)) {
      viewer.notes.push_back(capture + ": " + CaptureName(system.key, ".USR") +
                             " announces no new messages, left in place");
    }
    return;
  }
  ShowStatus(viewer, std::to_string(announced) + " new messages found");
  if (!messages) {
    ShowStatus(viewer, "No message capture found");
    return;
  }
  ShowStatus(viewer, "Appending new messages");
  messages->Finish(system);
  system.message_capture_read = true;
}

// Puts the new file index and the system file in place, then deletes the inputs the system's
// import consumed.
void CommitSystem(Pc& pc, SystemImport& system, const SystemFile& updated,
                  const std::vector<std::string>& inputs) {
  // The note names what the new system file stands for, so that a crash from here on can
  // neither import the inputs twice nor lose them. It reads the inputs once more, before
  // anything is put in place, so that one that cannot be read still stops the system whole.
  ImportNote note;
  for (const std::string& input : inputs) {
    note.AddInput(pc.dos, input);
  }
  note.SetSystemFile(SystemFileBytes(updated));
  if (system.file_index) {
    system.file_index->Commit();
  }
  WriteImportNote(pc.dos, system.key, note);
  try {
    WriteSystemFile(pc.dos, SystemFileName(system.key), updated);
  } catch (const RuntimeError&) {
    // The old system file stands, so the note is stale: nothing of it may stay behind.
    pc.dos.DeleteIfPresent(ImportNoteName(system.key));
    throw;
  }
  system.committed = true;
  FinishImport(pc.dos, system.key, note);
}

std::string KeyOf(std::string_view entry) {
  return std::string(entry.substr(0, entry.find('.')));
}

// The line for stderr of a system whose captures stay because one of its files is unusable.
void NoteLeftInPlace(Viewer& viewer, std::string_view name, std::string_view cause,
                     std::string_view key) {
  viewer.notes.push_back(std::string(name) + ": " + std::string(cause) + ", captures of " +
                         std::string(key) + " left in place");
}

// A system of which nothing is stored, since one of its files cannot be read: the status window
// and the notes say which and why; its captures stay for a run that can read them.
void LeaveSystem(Viewer& viewer, std::string_view key, const std::string& name,
                 const std::string& cause) {
  ShowStatus(viewer, name);
  ShowStatus(viewer, cause);
  ShowStatus(viewer, "Captures left in place");
  ShowStatus(viewer, "");
  NoteLeftInPlace(viewer, name, cause, key);
}

// Reads the system's captures and stores what they bring.
void StoreSystem(Viewer& viewer, SystemImport& system, const std::string& entry) {
  Pc& pc = viewer.pc;
  UserCapture user = ReadUserCapture(pc.dos, entry);
  if (!user.Complete()) {
    // Its captures stay for a complete user capture to come.
    ShowStatus(viewer, "Incomplete: " + entry);
    ShowStatus(viewer, "");
    viewer.notes.push_back(entry + ": fewer than 13 lines, captures left in place");
    return;
  }
  if (user.Line(4) == "None") {
    user.Line(4) = "0";
  }
  std::int64_t announced = NewMessageCount(user.Line(4));
  ShowDate(viewer, 16, user.Line(8));
  ShowDate(viewer, 20, user.Line(11));
  ShowSystemName(viewer, user.Line(1));

  std::string name = user.Line(1);
  std::string system_file = SystemFileName(system.key);
  if (FileExists(pc, system_file)) {
    SystemFile old = ReadSystemFile(pc.dos, system_file);
    name = Trimmed(old.Line(1));
    system.message_count = old.MessageCount();
    system.text_line_count = old.TextLineCount();
    system.next_file_record = old.NextFileRecord();
  }
  // The message capture is read while the file step runs.
  std::optional<MessageAppend> messages;
  if (std::string capture = CaptureName(system.key, ".MSG");
      announced != 0 && FileExists(pc, capture)) {
    messages.emplace(pc, system, pc.dos.OpenInput(capture));
  }
  std::string file_capture = CaptureName(system.key, ".FLS");
  bool listed = FileExists(pc, file_capture);
  system.file_capture_read =
      FileStep(viewer, system,
               listed ? std::optional<TextIn>(pc.dos.OpenInput(file_capture)) : std::nullopt);
  if (listed && !system.file_capture_read) {
    viewer.notes.push_back(file_capture + ": only empty lines, left in place");
  }
  MessageStep(viewer, system, announced, messages);
  ShowStatus(viewer, "");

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
  std::vector<std::string> inputs;
  if (system.message_capture_read) {
    inputs.push_back(CaptureName(system.key, ".MSG"));
  }
  if (system.file_capture_read) {
    inputs.push_back(file_capture);
  }
  inputs.push_back(entry);
  CommitSystem(pc, system, updated, inputs);
}

void ImportSystem(Viewer& viewer, const std::string& entry) {
  Pc& pc = viewer.pc;
  SystemImport system;
  system.key = KeyOf(entry);
  if (auto unusable = FirstUnusable(
          pc.dos, {entry, CaptureName(system.key, ".FLS"), CaptureName(system.key, ".MSG")},
          system.key)) {
    LeaveSystem(viewer, system.key, unusable->name, unusable->cause);
    return;
  }
  try {
    StoreSystem(viewer, system, entry);
  } catch (const ReadError& error) {
    // A file that fails half-way through: the system file was not replaced, so nothing of the
    // system is stored (the new index never went in place, the message files are put back).
    LeaveSystem(viewer, system.key, error.file(), error.what());
  }
}

void NotePacketLeft(Viewer& viewer, std::string_view entry, std::string_view detail) {
  viewer.notes.push_back(std::string(entry) + ": " + std::string(detail) +
                         ", packet left in place");
}

// A packet that stays where it is, nothing of it stored: the status window shows the file at
// fault (the packet, or a file of its board) and the cause; the notes say it again.
void LeavePacket(Viewer& viewer, const std::string& entry, const std::string& file,
                 const std::string& cause, const std::string& detail) {
  ShowStatus(viewer, file);
  ShowStatus(viewer, cause);
  ShowStatus(viewer, "Packet left in place");
  ShowStatus(viewer, "");
  NotePacketLeft(viewer, entry, detail);
}

// The board's system file as the packet leaves it, but for the counters, which go into
// `system`. Since the last call means since the last packet: the latest update the system file
// held becomes the last connect date. What a packet does not carry stays as the system file has
// it, or 0 for a new system.
SystemFile PacketSystemFile(Pc& pc, const QwkPacket& packet, SystemImport& system) {
  SystemFile updated;
  updated.lines.fill("0");
  updated.Line(1) = packet.board();
  updated.Line(2) = packet.control().date;
  std::string system_file = SystemFileName(system.key);
  if (FileExists(pc, system_file)) {
    SystemFile old = ReadSystemFile(pc.dos, system_file);
    updated = old;
    updated.Line(1) = Trimmed(old.Line(1));
    if (!old.Line(11).empty()) {
      updated.Line(2) = old.Line(11);
    }
    system.message_count = old.MessageCount();
    system.text_line_count = old.TextLineCount();
    system.next_file_record = old.NextFileRecord();
  }
  updated.Line(11) = packet.control().date;
  updated.Line(12) = packet.control().time;
  return updated;
}

// The file step and the message step of a packet that has been read through: `messages` is the
// number it holds. The message files stay open in `files` until the system is committed.
void StorePacket(Viewer& viewer, QwkPacket& packet, SystemImport& system, std::int64_t messages,
                 std::optional<MessageFiles>& files) {
  FileStep(
      viewer, system,
      packet.HasNewFiles() ? std::optional<TextIn>(packet.NewFiles()->Extract()) : std::nullopt);
  ShowStatus(viewer, "Searching for new messages");
  if (messages == 0) {
    ShowStatus(viewer, "No new messages available");
    return;
  }
  ShowStatus(viewer, std::to_string(messages) + " new messages found");
  ShowStatus(viewer, "Appending new messages");
  PacketMessages source = packet.Messages();
  AppendMessages(system, files.emplace(viewer.pc.dos, system), source);
}

// A board's packet, imported like a call of the dialer: the board is the system named by
// CONTROL.DAT, its messages and new files are appended, and the packet is the one input consumed.
// The whole packet is read through before anything is written, so that a damaged one is left as
// it is with nothing of it stored.
void ImportPacket(Viewer& viewer, const std::string& entry) {
  Pc& pc = viewer.pc;
  if (FileState state = pc.dos.Examine(entry); state.kind == FileState::kUnreadable) {
    LeavePacket(viewer, entry, entry, MessageOf(state.cause), MessageOf(state.cause));
    return;
  }
  std::optional<QwkPacket> packet;
  try {
    packet.emplace(pc.dos, entry);
  } catch (const PacketError& e) {
    LeavePacket(viewer, entry, entry, e.what(), e.detail());
    return;
  }
  SystemImport system;
  system.key = BoardKey(packet->board());
  if (auto unusable = FirstUnusable(pc.dos, {}, system.key)) {
    LeavePacket(viewer, entry, unusable->name, unusable->cause,
                unusable->name + ": " + unusable->cause);
    return;
  }
  SystemFile updated = PacketSystemFile(pc, *packet, system);
  ShowDate(viewer, 16, updated.Line(2));
  ShowDate(viewer, 20, updated.Line(11));
  ShowSystemName(viewer, packet->board());
  std::optional<MessageFiles> files;  // put back by any failure before the commit
  try {
    StorePacket(viewer, *packet, system, packet->Verify(), files);
    ShowStatus(viewer, "");
    updated.Line(3) = NumericText(system.message_count);
    updated.Line(4) = NumericText(system.text_line_count);
    updated.Line(5) = NumericText(system.next_file_record);
    CommitSystem(pc, system, updated, {entry});
  } catch (const PacketError& e) {
    // Found before anything is written; later only when the packet changed meanwhile.
    LeavePacket(viewer, entry, entry, e.what(), e.detail());
  } catch (const ArchiveError& e) {
    LeavePacket(viewer, entry, entry, "Damaged archive", e.what());
  } catch (const ReadError& e) {
    // A file of the board's (or the packet) that fails half-way: nothing committed.
    LeavePacket(viewer, entry, e.file(), e.what(), e.file() + ": " + e.what());
  }
}

}  // namespace

std::vector<std::string> FindPackets(Viewer& viewer) {
  Pc& pc = viewer.pc;
  std::vector<std::string> packets;
  FindRecord find;
  if (FindFirst(pc, find, "*.qw?", 0) != 0) {
    return packets;
  }
  for (std::string& name : FoundNames(pc, find)) {
    if (IsPacketName(name)) {
      packets.push_back(std::move(name));
    }
  }
  return packets;
}

namespace {

// The names of the pattern that are there but no file (`wanted` of them, when given) join the
// names the search found, in name order. A user capture or packet that is no file is a system
// too: its import stops at its first check, with the cause, and leaves it in place.
std::vector<std::string> WithNonFiles(const Pc& pc, std::vector<std::string> names,
                                      std::string_view pattern,
                                      bool (*wanted)(std::string_view) = nullptr) {
  std::size_t found = names.size();
  for (std::string& name : pc.dos.FindNonFiles(pattern)) {
    if ((wanted == nullptr || wanted(name)) &&
        std::find(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(found), name) ==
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

void NoteCapturesThatAreNoFiles(Viewer& viewer) {
  Pc& pc = viewer.pc;
  for (const std::string& entry : WithNonFiles(pc, {}, "*.usr")) {
    NoteLeftInPlace(viewer, entry, MessageOf(pc.dos.Examine(entry).cause), KeyOf(entry));
  }
  for (const std::string& entry : WithNonFiles(pc, {}, "*.qw?", IsPacketName)) {
    NotePacketLeft(viewer, entry, MessageOf(pc.dos.Examine(entry).cause));
  }
}

void ImportCaptures(Viewer& viewer, bool captures_found, const std::vector<std::string>& found) {
  Pc& pc = viewer.pc;
  ShowStatus(viewer, "Searching for systems");
  std::vector<std::string> captures;
  if (captures_found) {
    captures = FoundNames(pc, viewer.find);
  }
  captures = WithNonFiles(pc, std::move(captures), "*.usr");
  std::vector<std::string> packets = WithNonFiles(pc, found, "*.qw?", IsPacketName);
  ShowStatus(viewer, std::to_string(captures.size() + packets.size()) + " systems found");
  ShowStatus(viewer, "");
  for (std::string& entry : captures) {
    entry.resize(static_cast<std::size_t>(Trim(entry, 3)));
  }
  for (const std::string& entry : captures) {
    ImportSystem(viewer, entry);
  }
  for (const std::string& entry : packets) {
    ImportPacket(viewer, entry);
  }
}

}  // namespace twk
