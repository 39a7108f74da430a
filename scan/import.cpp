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
#include <numeric>
#include <optional>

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

constexpr std::size_t kNameLength = file_record::kName.width;
constexpr std::size_t kFileDataLength = file_record::kDataLength;

std::string CaptureName(std::string_view key, std::string_view extension) {
  return std::string(key) + std::string(extension);
}

// A mm-dd-yy date as the import shows it: "January 5, 1989".
std::string DisplayDate(std::string_view date) {
  double month = std::clamp(Val(Mid(date, 1, 2)), -1.0e6, 1.0e6);
  std::string_view day = Mid(date, 4, 1) == "0" ? Mid(date, 5, 1) : Mid(date, 4, 2);
  std::string_view year = date.substr(date.size() - std::min<std::size_t>(date.size(), 2));
  return std::string(MonthName(RoundHalfEven(month))) + " " + std::string(day) + ", 19" +
         std::string(year);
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

// The names of the stored file records in name order, without holding the records: the names
// themselves, contiguous, and the record numbers in name order when the file is not in order.
class StoredNames {
 public:
  void Load(const RecordFile& index) {
    count_ = static_cast<std::size_t>(index.Count());
    names_.reserve(count_ * kNameLength);
    for (std::size_t n = 1; n <= count_; ++n) {
      auto record = index.Get(static_cast<std::int64_t>(n));
      if (record) {
        names_.append(file_record::kName.In(*record));
      } else {
        names_.append(kNameLength, ' ');
      }
    }
    bool sorted = true;
    for (std::size_t i = 1; i < count_ && sorted; ++i) {
      sorted = Name(i - 1) <= Name(i);
    }
    if (!sorted) {
      // An index out of order is put in order; records of equal names keep their order.
      order_.resize(count_);
      std::iota(order_.begin(), order_.end(), 0u);
      std::stable_sort(order_.begin(), order_.end(),
                       [this](std::size_t a, std::size_t b) { return Name(a) < Name(b); });
    }
  }

  std::size_t size() const { return count_; }
  // The record number (from 1) of the i-th record in name order.
  std::int64_t RecordAt(std::size_t i) const {
    return static_cast<std::int64_t>(order_.empty() ? i : order_[i]) + 1;
  }
  std::string_view NameAt(std::size_t i) const { return Name(order_.empty() ? i : order_[i]); }
  bool Contains(std::string_view name) const {
    std::size_t low = 0;
    std::size_t high = count_;
    while (low < high) {
      std::size_t mid = low + (high - low) / 2;
      if (NameAt(mid) < name) {
        low = mid + 1;
      } else {
        high = mid;
      }
    }
    return low < count_ && NameAt(low) == name;
  }

 private:
  std::string_view Name(std::size_t i) const {
    return std::string_view(names_).substr(i * kNameLength, kNameLength);
  }

  std::size_t count_ = 0;
  std::string names_;
  std::vector<std::uint32_t> order_;
};

// The file records of the capture that the index does not hold yet, in capture order: only the
// bytes that carry data, contiguous.
class NewFiles {
 public:
  void Add(const FileRecord& record) { data_ += record.Encode().substr(0, kFileDataLength); }

  // Name order, the first of equal names kept.
  std::vector<std::uint32_t> Sorted() const {
    std::vector<std::uint32_t> order(data_.size() / kFileDataLength);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [this](std::size_t a, std::size_t b) { return Name(a) < Name(b); });
    order.erase(std::unique(order.begin(), order.end(),
                            [this](std::size_t a, std::size_t b) { return Name(a) == Name(b); }),
                order.end());
    return order;
  }
  std::string_view Name(std::size_t i) const { return file_record::kName.In(Data(i)); }
  std::string_view Data(std::size_t i) const {
    return std::string_view(data_).substr(i * kFileDataLength, kFileDataLength);
  }

 private:
  std::string data_;
};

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
  // One pass counts the lines and keeps the file lines the index does not hold yet.
  std::string index_name = FileIndexName(system.key);
  std::optional<RecordFile> old_index;
  StoredNames stored;
  if (FileExists(pc, index_name)) {
    old_index.emplace(pc.dos.OpenRecords(index_name, kFileRecordLength, false));
    stored.Load(*old_index);
  }
  std::int64_t counted = 0;
  NewFiles found;
  {
    TextIn in = std::move(*listing);
    while (auto line = in.NextLine()) {
      counted += IsCountedLine(*line) ? 1 : 0;
      if (IsFileLine(*line)) {
        FileRecord record = FileRecordOf(*line);
        if (!stored.Contains(record.name)) {
          found.Add(record);
        }
      }
    }
  }
  if (counted == 0) {
    ShowStatus(viewer, "No new files");
    ShowStatus(viewer, "");
    return false;
  }
  ShowStatus(viewer, std::to_string(counted) + " new files found");
  ShowStatus(viewer, "Appending new files");
  std::vector<std::uint32_t> order = found.Sorted();

  system.file_index.emplace(pc.dos.Replace(index_name));
  SafeFile& out = *system.file_index;
  const std::string padding(kFileRecordLength - kFileDataLength, ' ');
  std::size_t old_at = 0;
  std::size_t new_at = 0;
  while (old_at < stored.size() || new_at < order.size()) {
    if (new_at == order.size() ||
        (old_at < stored.size() && stored.NameAt(old_at) < found.Name(order[new_at]))) {
      auto record = old_index->Get(stored.RecordAt(old_at++));
      out.Write(record ? *record : std::string(kFileRecordLength, ' '));
    } else {
      out.Write(found.Data(order[new_at++]));
      out.Write(padding);
    }
  }
  system.next_file_record = static_cast<std::int64_t>(stored.size() + order.size()) + 1;
  ShowStatus(viewer, "");
  return true;
}

// Appends the messages of a capture or a packet beyond the old counters and puts them on the
// disk.
template <typename Messages>
void AppendMessages(Pc& pc, SystemImport& system, Messages& messages) {
  RecordFile index = pc.dos.OpenRecords(MessageIndexName(system.key), kMessageRecordLength);
  RecordFile text = pc.dos.OpenRecords(MessageTextName(system.key), kTextRecordLength);
  std::int64_t& count = system.message_count;
  std::int64_t& lines = system.text_line_count;
  while (auto header = messages.NextMessage()) {
    MessageRecord record{header->number,  lines + 1,  header->date,
                         header->subject, header->to, header->from};
    index.Put(++count, record.Encode());
    // Each line is written once its successor is known; the last one links to 0. A message
    // without a text line gets one blank line, so its text link names a record of its own.
    std::optional<std::string> pending;
    while (auto line = messages.NextText()) {
      if (pending) {
        ++lines;
        text.Put(lines, TextRecord{*pending, lines + 1}.Encode());
      }
      pending = std::move(line);
    }
    ++lines;
    text.Put(lines, TextRecord{pending.value_or(""), 0}.Encode());
  }
  index.Sync();
  text.Sync();
}

// Appends the captured messages beyond the old counters and puts them on the disk.
void MessageStep(Viewer& viewer, SystemImport& system, std::int64_t announced) {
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
  if (!FileExists(pc, capture)) {
    ShowStatus(viewer, "No message capture found");
    return;
  }
  ShowStatus(viewer, "Appending new messages");
  MessageCapture messages(pc.dos.OpenInput(capture));
  AppendMessages(pc, system, messages);
  system.message_capture_read = true;
}

// Puts the new file index and the system file in place, then deletes the inputs the system's
// import consumed.
void CommitSystem(Pc& pc, SystemImport& system, const SystemFile& updated,
                  const std::vector<std::string>& inputs) {
  if (system.file_index) {
    system.file_index->Commit();
  }
  // The note names what the new system file stands for, so that a crash from here on can
  // neither import the inputs twice nor lose them.
  ImportNote note;
  for (const std::string& input : inputs) {
    note.AddInput(pc.dos, input);
  }
  note.SetSystemFile(SystemFileBytes(updated));
  WriteImportNote(pc.dos, system.key, note);
  try {
    WriteSystemFile(pc.dos, SystemFileName(system.key), updated);
  } catch (const RuntimeError&) {
    // The old system file stands, so the note is stale: nothing of it may stay behind.
    pc.dos.DeleteIfPresent(ImportNoteName(system.key));
    throw;
  }
  FinishImport(pc.dos, system.key, note);
}

void ImportSystem(Viewer& viewer, const std::string& entry) {
  Pc& pc = viewer.pc;
  SystemImport system;
  system.key = entry.substr(0, entry.find('.'));
  if (auto unusable = FirstUnusable(
          pc.dos, {entry, CaptureName(system.key, ".FLS"), CaptureName(system.key, ".MSG")},
          system.key)) {
    // Nothing of the system is written; its captures stay for a run that can read them.
    ShowStatus(viewer, unusable->name);
    ShowStatus(viewer, unusable->cause);
    ShowStatus(viewer, "Captures left in place");
    ShowStatus(viewer, "");
    viewer.notes.push_back(unusable->name + ": " + unusable->cause + ", captures of " + system.key +
                           " left in place");
    return;
  }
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
  std::string file_capture = CaptureName(system.key, ".FLS");
  bool listed = FileExists(pc, file_capture);
  system.file_capture_read =
      FileStep(viewer, system,
               listed ? std::optional<TextIn>(pc.dos.OpenInput(file_capture)) : std::nullopt);
  if (listed && !system.file_capture_read) {
    viewer.notes.push_back(file_capture + ": only empty lines, left in place");
  }
  MessageStep(viewer, system, announced);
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

// A packet that stays where it is, nothing of it stored: the status window and the notes say why.
void LeavePacket(Viewer& viewer, const std::string& entry, const std::string& cause,
                 const std::string& detail) {
  ShowStatus(viewer, entry);
  ShowStatus(viewer, cause);
  ShowStatus(viewer, "Packet left in place");
  ShowStatus(viewer, "");
  viewer.notes.push_back(entry + ": " + detail + ", packet left in place");
}

// A board's packet, imported like a call of the dialer: the board is the system named by
// CONTROL.DAT, its messages and new files are appended, and the packet is the one input consumed.
// The whole packet is read once before anything is written, so that a damaged one is left as it
// is with nothing of it stored.
void ImportPacket(Viewer& viewer, const std::string& entry) {
  Pc& pc = viewer.pc;
  if (FileState state = pc.dos.Examine(entry); state.kind == FileState::kUnreadable) {
    LeavePacket(viewer, entry, MessageOf(state.cause), MessageOf(state.cause));
    return;
  }
  std::optional<QwkPacket> packet;
  std::int64_t messages = 0;
  try {
    packet.emplace(pc.dos, entry);
  } catch (const PacketError& e) {
    LeavePacket(viewer, entry, e.what(), e.detail());
    return;
  }
  SystemImport system;
  system.key = BoardKey(packet->board());
  if (auto unusable = FirstUnusable(pc.dos, {}, system.key)) {
    ShowStatus(viewer, unusable->name);
    LeavePacket(viewer, entry, unusable->cause, unusable->name + ": " + unusable->cause);
    return;
  }
  // Values a packet does not carry stay as the system file has them, or 0 for a new system.
  SystemFile updated;
  updated.lines.fill("0");
  updated.Line(1) = packet->board();
  updated.Line(2) = packet->control().date;
  std::string system_file = SystemFileName(system.key);
  if (FileExists(pc, system_file)) {
    SystemFile old = ReadSystemFile(pc.dos, system_file);
    updated = old;
    updated.Line(1) = Trimmed(old.Line(1));
    // Since the last packet: its date is the one the new packet's messages are new after.
    if (!old.Line(11).empty()) {
      updated.Line(2) = old.Line(11);
    }
    system.message_count = old.MessageCount();
    system.text_line_count = old.TextLineCount();
    system.next_file_record = old.NextFileRecord();
  }
  updated.Line(11) = packet->control().date;
  updated.Line(12) = packet->control().time;
  ShowDate(viewer, 16, updated.Line(2));
  ShowDate(viewer, 20, updated.Line(11));
  ShowSystemName(viewer, packet->board());
  try {
    messages = packet->Verify();
  } catch (const PacketError& e) {
    LeavePacket(viewer, entry, e.what(), e.detail());
    return;
  }
  try {
    FileStep(viewer, system,
             packet->HasNewFiles() ? std::optional<TextIn>(packet->NewFiles()->Extract())
                                   : std::nullopt);
    ShowStatus(viewer, "Searching for new messages");
    if (messages == 0) {
      ShowStatus(viewer, "No new messages available");
    } else {
      ShowStatus(viewer, std::to_string(messages) + " new messages found");
      ShowStatus(viewer, "Appending new messages");
      PacketMessages source = packet->Messages();
      AppendMessages(pc, system, source);
    }
  } catch (const PacketError& e) {
    // The packet changed since it was read through: what was written lies beyond the counters.
    LeavePacket(viewer, entry, e.what(), e.detail());
    return;
  } catch (const ArchiveError& e) {
    LeavePacket(viewer, entry, "Damaged archive", e.what());
    return;
  }
  ShowStatus(viewer, "");
  updated.Line(3) = NumericText(system.message_count);
  updated.Line(4) = NumericText(system.text_line_count);
  updated.Line(5) = NumericText(system.next_file_record);
  CommitSystem(pc, system, updated, {entry});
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

void ImportCaptures(Viewer& viewer, bool captures_found, const std::vector<std::string>& packets) {
  Pc& pc = viewer.pc;
  ShowStatus(viewer, "Searching for systems");
  std::vector<std::string> captures;
  if (captures_found) {
    captures = FoundNames(pc, viewer.find);
  }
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
