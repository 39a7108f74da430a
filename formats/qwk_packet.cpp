// SPDX-License-Identifier: MIT
#include "formats/qwk_packet.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "formats/lead_lines.h"
#include "formats/qwk_header.h"
#include "platform/cp437.h"
#include "platform/runtime_error.h"

namespace twk {

namespace {

// Also the size of PacketBlocks' buffer, which hands out whole blocks as views, so it must hold at
// least one block of MESSAGES.DAT.
constexpr std::size_t kReadAhead = 64 * 1024;
// Of a line of CONTROL.DAT or HEADERS.DAT, more than any value of it can take: the rest of a
// longer line is passed over unheld.
constexpr std::size_t kLineKept = 512;

// A whole number of decimal digits, or nothing.
std::optional<std::int64_t> Number(std::string_view text) {
  text = TrimmedView(text);
  // Nine digits at most, so the value stays under 1,000,000,000 and later casts to int hold it. A
  // sign or a blank between digits gives nothing, as does a tenth digit, even after leading zeros.
  if (text.empty() || text.size() > 9) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    value = value * 10 + (c - '0');
  }
  return value;
}

// The hexadecimal counterpart of Number, except that it does not trim: a blank inside the text
// gives nothing. Fifteen digits are 60 bits, so the sum cannot overflow. "1A80" gives 4096 + 2560
// + 128 = 6784.
std::optional<std::int64_t> HexNumber(std::string_view text) {
  if (text.empty() || text.size() > 15) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  for (char c : text) {
    // The cast keeps bytes over 127 from reaching isxdigit as negative values. The 0x20 bit folds
    // capitals to small letters, so 'B' and 'b' both give 11.
    int digit = std::isxdigit(static_cast<unsigned char>(c)) == 0 ? -1
                : c <= '9'                                        ? c - '0'
                                                                  : (c | 0x20) - 'a' + 10;
    if (digit < 0) {
      return std::nullopt;
    }
    value = value * 16 + digit;
  }
  return value;
}

// mm-dd-yyyy or mm-dd-yy (any separator) as mm-dd-yy; empty when it is no date.
std::string PacketDate(std::string_view text) {
  text = TrimmedView(text);
  auto digits = [&](std::size_t at, std::size_t count) {
    return text.size() >= at + count && Number(text.substr(at, count)).has_value();
  };
  // The length test must come before the last digits call: on a five-character text, size() - 6
  // would wrap round. "01/02/1999" passes with four digits from position 6 and becomes "01-02-99".
  if (!digits(0, 2) || !digits(3, 2) || !(text.size() == 8 || text.size() == 10) ||
      !digits(6, text.size() - 6)) {
    return "";
  }
  return std::string(text.substr(0, 2)) + "-" + std::string(text.substr(3, 2)) + "-" +
         std::string(text.substr(text.size() - 2));
}

// The year of a date PacketDate took (`date`, its mm-dd-yy): four digits, or two with their
// century between 1980 and 2079; 0 where there is no date.
int PacketYear(std::string_view text, std::string_view date) {
  if (date.empty()) {
    return 0;
  }
  text = TrimmedView(text);
  if (text.size() == 10) {
    return static_cast<int>(Number(text.substr(6)).value_or(0));
  }
  int yy = static_cast<int>(Number(date.substr(6)).value_or(0));
  // The pivot is 80: "79" gives 2079 and "80" gives 1980.
  return yy < 80 ? 2000 + yy : 1900 + yy;
}

// hh:mm:ss or hh:mm as hh:mm:ss.
std::string PacketTime(std::string_view text) {
  text = TrimmedView(text);
  // The length alone picks the form: "12:34" becomes "12:34:00", eight characters stay as they
  // are, and anything else, an empty text included, becomes midnight.
  if (text.size() == 5) {
    return std::string(text) + ":00";
  }
  return text.size() == 8 ? std::string(text) : "00:00:00";
}

// The member names a packet inside a packet would have.
bool IsArchiveName(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    return false;
  }
  std::string_view ext = name.substr(dot);
  return IsPacketName(name) || SameFolded(ext, ".ZIP") || SameFolded(ext, ".LZH") ||
         SameFolded(ext, ".LHA") || SameFolded(ext, ".ARJ") || SameFolded(ext, ".ARC") ||
         SameFolded(ext, ".RAR");
}

// Counts the messages that are left, as Verify does; a PacketError names the packet.
std::int64_t CountMessages(PacketMessages& messages, const std::string& packet) {
  std::int64_t count = 0;
  // PacketMessages does not know its packet and throws with an empty name. The error is thrown
  // again here with the name filled in and its cause and detail kept.
  try {
    while (messages.SkipMessage()) {
      ++count;
    }
  } catch (const PacketError& e) {
    throw PacketError(e.what(), packet, e.detail());
  }
  return count;
}

// Reads the rest of the archive's current member, for the archive's own checks of it.
void ReadThrough(ArchiveIn& archive) {
  std::string piece(kReadAhead, '\0');
  while (archive.Read(piece.data(), piece.size()) > 0) {
  }
}

// What the archive library found, or why the archive was refused, as the packet's cause.
PacketError PacketErrorOf(const ArchiveError& e, const std::string& packet) {
  switch (e.kind()) {
    case ArchiveError::Kind::kUnknownFormat:
      return PacketError("Unknown archive format", packet, e.what());
    case ArchiveError::Kind::kTooLarge:
      // The limit is in bytes; the shift by 20 makes it megabytes, so 536870912 reads as 512 MB.
      return PacketError("Unpacks to over " + std::to_string(e.limit() >> 20) + " MB", packet,
                         e.what(), true);
    case ArchiveError::Kind::kFilterInFilter:
      return PacketError("Compressed twice", packet, e.what(), true);
    case ArchiveError::Kind::kDamaged:
      break;
  }
  return PacketError("Damaged archive", packet, e.what());
}

PacketError CutShort(const std::string& packet) {
  return PacketError("MESSAGES.DAT cut short", packet,
                     "a message runs past the end of MESSAGES.DAT");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CONTROL.DAT

std::string PacketControl::ConferenceLine(int number) const {
  auto found = conferences.find(number);
  return ConferenceLeadLine(number, found == conferences.end() ? "" : found->second);
}

// Takes the first eleven lines by position, then the conference pairs, and leaves `in` wherever
// the pairs stopped. It does not throw for missing values itself: the QwkPacket constructor
// refuses a packet without a board or a date after the whole archive has been walked.
PacketControl ReadControl(TextIn& in) {
  PacketControl control;
  std::array<std::string, 11> lines;
  for (std::string& line : lines) {
    auto next = in.NextLineStart(kLineKept);
    // In a short file the remaining lines stay empty, so their fields come out empty and the
    // conference count below becomes 0.
    if (!next) {
      break;
    }
    line = std::move(*next);
  }
  std::string_view name = TrimmedView(lines[0]);
  // Without a comma find gives npos and the whole line is the name. A line `"Night Owl, Ohio` is
  // cut to `"Night Owl`, and the loop then drops the leading quote.
  name = TrimmedView(name.substr(0, name.find(',')));
  while (!name.empty() && name.front() == '"') {
    name = TrimmedView(name.substr(1));
  }
  control.board_name = TrimmedView(name.substr(0, kBoardNameLength));
  std::size_t comma = lines[4].find(',');
  if (comma != std::string::npos) {
    control.bbs_id = TrimmedView(
        TrimmedView(std::string_view(lines[4]).substr(comma + 1)).substr(0, kBoardNameLength));
  }
  control.user = TrimmedView(TrimmedView(lines[6]).substr(0, kBoardNameLength));
  std::string_view when = lines[5];
  std::size_t split = when.find(',');
  control.date = PacketDate(when.substr(0, split));
  control.year = PacketYear(when.substr(0, split), control.date);
  control.time = PacketTime(split == std::string_view::npos ? "" : when.substr(split + 1));
  // Line 11 is the number of conferences less one; the pairs that follow may be fewer.
  std::int64_t listed = Number(lines[10]).value_or(-1) + 1;
  for (std::int64_t i = 0; i < listed; ++i) {
    auto number = in.NextLineStart(kLineKept);
    auto conference = number ? Number(*number) : std::nullopt;
    auto title = conference ? in.NextLineStart(kLineKept) : std::nullopt;
    // The first pair that is incomplete, has no number or exceeds what the two conference bytes of
    // a message header can hold ends the list; the pairs before it stay. A title is present only
    // when its number was read, so *conference is valid here.
    if (!title || *conference > 65535) {
      break;
    }
    // Where a number is listed twice, the later title replaces the earlier one.
    control.conferences[static_cast<int>(*conference)] =
        std::string(TrimmedView(std::string_view(*title).substr(0, kQwkValueLimit)));
  }
  return control;
}

// Makes a key of at most eight characters by testing each byte alone and putting "_" for those a
// DOS name cannot hold. The length never changes within those eight, and an empty ID gives an
// empty key.
std::string BoardKey(std::string_view bbs_id) {
  std::string key(bbs_id.substr(0, 8));
  for (char& c : key) {
    // A byte over 127 is a letter to DOS but no character of a file name here.
    if (static_cast<unsigned char>(c) > 127 || !IsDosName(std::string(1, c))) {
      c = '_';
    }
  }
  return key;
}

bool IsPacketName(std::string_view name) {
  std::size_t dot = name.rfind('.');
  // A control code in a name would break the lines the import note names its inputs in.
  bool controls = std::any_of(name.begin(), name.end(),
                              [](char c) { return static_cast<unsigned char>(c) < 32; });
  // Asks for a non-empty base name and an extension of exactly three characters, which also keeps
  // ext[2] below within range. "BOARD.QW5" passes (9 - 5 = 4), while ".QWK" does not.
  if (dot == std::string_view::npos || dot == 0 || name.size() - dot != 4 || controls) {
    return false;
  }
  std::string_view ext = name.substr(dot + 1);
  return SameFolded(ext, "QWK") ||
         (SameFolded(ext.substr(0, 2), "QW") && ext[2] >= '0' && ext[2] <= '9');
}

// ---------------------------------------------------------------------------------------------
// The packet

QwkPacket::QwkPacket(Dos& dos, std::string name, const NewFilesReader& read_new_files,
                     const MessagesStart& start_messages, const NewFilesStart& start_new_files,
                     const OtherMember& other_member)
    : QwkPacket(dos.OpenFile(name), dos.directory(), read_new_files, start_messages,
                start_new_files, other_member) {}

QwkPacket::QwkPacket(InputFile input, const std::string& directory,
                     const NewFilesReader& read_new_files, const MessagesStart& start_messages,
                     const NewFilesStart& start_new_files, const OtherMember& other_member)
    : QwkPacket(std::move(input), directory, read_new_files, start_messages, start_new_files,
                other_member, nullptr) {}

BoardInfo QwkPacket::Board() const {
  BoardInfo info = door_;
  for (const auto& [number, name] : control_.conferences) {
    info.conferences.push_back({number, name});
  }
  return info;
}

// Hands a member the packet does not use itself to `other_member`, as a read function over the
// archive's stream. The control pointer is null when CONTROL.DAT has not come yet, since control_
// would still be blank then.
void QwkPacket::OtherMemberOf(ArchiveIn& archive, const std::string& name,
                              const OtherMember& other_member, bool has_control) {
  bool to_reader = SameFolded(name, "TOREADER.EXT");
  if (!to_reader && !SameFolded(name, "DOOR.ID")) {
    if (other_member) {
      other_member(
          name, [&](char* data, std::size_t size) { return archive.Read(data, size); },
          has_control ? &control_ : nullptr);
    }
    return;
  }
  // Small text files: read here, then handed on from the copy.
  MemberFile member = archive.Extract();
  TextIn lines = member.Text();
  if (to_reader) {
    door_.qwke = true;
    door_.areas = ReadToReader(lines);
  } else {
    ReadDoorId(lines, door_);
  }
  if (other_member) {
    // The parser above has already gone through the copy, so the callback gets a position of its
    // own, from byte 0, that moves on with each of its reads.
    std::int64_t at = 0;
    other_member(
        name,
        [&](char* data, std::size_t size) {
          std::size_t got = member.ReadAt(data, size, at);
          at += static_cast<std::int64_t>(got);
          return got;
        },
        has_control ? &control_ : nullptr);
  }
}

// Counts straight from the archive without a copy. A fault in the messages is held in `walk`, not
// thrown, so that the member is still read to its end and damage the archive finds there is
// reported in its place.
void QwkPacket::WalkMessages(ArchiveIn& archive, Walk& walk) const {
  PacketMessages messages(control_, PacketBlocks(archive));
  try {
    walk.messages = CountMessages(messages, name_);
  } catch (const PacketError& e) {
    walk.fault = e;
  }
  ReadThrough(archive);  // where it stopped short: the archive checks a member at its end
}

std::int64_t QwkPacket::Check(InputFile input, PacketControl* control) {
  Walk walk;
  // No member is copied out: no temporary file is made, and none needs a directory.
  QwkPacket packet(std::move(input), "", nullptr, nullptr, nullptr, nullptr, &walk);
  // Reached only when the constructor did not throw, so a damaged archive or a missing
  // CONTROL.DAT, board name or date takes precedence over a fault in the messages.
  if (walk.fault) {
    throw *walk.fault;
  }
  if (control != nullptr) {
    *control = packet.control();
  }
  return walk.messages;
}

// Walks the members once, in whatever order the archive holds them; the has_ flags record what has
// come so far and refuse a second copy of the four main members. With a `walk` the messages are
// only counted and nothing is kept but the control data and the identity; without one, members are
// copied out or handed to the callbacks.
QwkPacket::QwkPacket(InputFile input, const std::string& directory,
                     const NewFilesReader& read_new_files, const MessagesStart& start_messages,
                     const NewFilesStart& start_new_files, const OtherMember& other_member,
                     Walk* walk)
    : name_(input.name()) {
  // The one boundary where what the archive library found becomes the packet's cause.
  try {
    // A packet only checked has no use for its fingerprint.
    ArchiveIn archive(std::move(input), directory,
                      walk != nullptr ? ArchiveIn::Digest::kSkipped : ArchiveIn::Digest::kTaken);
    identity_ = archive.input().identity();
    bool has_control = false;
    bool has_messages = false;
    bool has_headers = false;
    bool nested = false;
    auto twice = [&](std::string_view member) {
      return PacketError("Two " + std::string(member), name_,
                         "Two " + std::string(member) + " in one packet");
    };
    while (auto member = archive.NextMember()) {
      if (SameFolded(*member, "CONTROL.DAT")) {
        if (has_control) {
          throw twice("CONTROL.DAT");
        }
        has_control = true;
        TextIn in = archive.Text();
        control_ = ReadControl(in);
        // ReadControl may stop before the end of the member. The rest is passed over, keeping no
        // text, before CheckRead asks whether the reading went well. An empty line is still a
        // value, so only the end stops the loop.
        while (in.NextLineStart(0)) {
        }
        archive.CheckRead();
      }
      if (SameFolded(*member, "MESSAGES.DAT")) {
        if (has_messages) {
          throw twice("MESSAGES.DAT");
        }
        has_messages = true;
        if (walk != nullptr) {
          WalkMessages(archive, *walk);
        } else {
          // An early reader needs everything settled beforehand: the control data, a board and
          // date that will pass the checks at the end, and HEADERS.DAT. If HEADERS.DAT has not
          // come it may still follow, so the start is given up and the messages are just kept.
          bool early = start_messages && has_control && has_headers && !control_.Board().empty() &&
                       !control_.date.empty();
          messages_.emplace(archive.Extract([&](const MemberFile& messages) {
            if (early) {
              start_messages(control_,
                             PacketMessages(control_, &messages, headers_ ? &*headers_ : nullptr));
            }
          }));
        }
      }
      if (SameFolded(*member, "HEADERS.DAT")) {
        if (has_headers) {
          throw twice("HEADERS.DAT");
        }
        has_headers = true;
        if (walk != nullptr) {
          ReadThrough(archive);
        } else {
          headers_.emplace(archive.Extract());
          // HeaderSections reads forward only, so sections out of order could not be matched. They
          // are dropped whole, and the messages fall back on kludge lines and header blocks;
          // has_headers stays set, so a second HEADERS.DAT is still refused.
          if (!HeaderSections::InOrder(*headers_)) {
            headers_.reset();
          }
        }
      }
      if (SameFolded(*member, "NEWFILES.DAT")) {
        if (has_new_files_) {
          throw twice("NEWFILES.DAT");
        }
        has_new_files_ = true;
        // A list too large to hold is read as it comes; one that is held is handed to its reader
        // as it is unpacked, or kept. Its readers need the packet's date: before CONTROL.DAT it
        // is kept.
        if (walk != nullptr) {
          ReadThrough(archive);
        } else if (!has_control) {
          new_files_.emplace(archive.Extract());
        } else if (read_new_files && archive.member_size().value_or(MemberFile::kHeldBytes + 1) >
                                         static_cast<std::int64_t>(MemberFile::kHeldBytes)) {
          // A member whose size the archive does not give counts as one byte over the limit and is
          // therefore streamed here too.
          read_new_files(archive.Text(), control_);
          archive.CheckRead();
        } else if (start_new_files) {
          archive.Extract([&](const MemberFile& lines) { start_new_files(lines, control_); });
        } else {
          new_files_.emplace(archive.Extract());
        }
      }
      bool read = SameFolded(*member, "CONTROL.DAT") || SameFolded(*member, "MESSAGES.DAT") ||
                  SameFolded(*member, "HEADERS.DAT") || SameFolded(*member, "NEWFILES.DAT");
      if (!read && walk == nullptr) {
        OtherMemberOf(archive, *member, other_member, has_control);
      }
      // Remembered for every member but used only when CONTROL.DAT is missing, to give the more
      // exact cause. A packet that merely carries an archive beside its own files is accepted.
      nested = nested || IsArchiveName(*member);
    }
    if (walk == nullptr) {
      // The fingerprint is taken only after the last member; a packet being checked was opened
      // with the digest skipped and has none.
      print_ = archive.Finish();
    }
    if (!has_control) {
      if (nested) {
        throw PacketError("Packet inside a packet", name_, "the archive holds another archive");
      }
      throw PacketError("No CONTROL.DAT", name_, "the archive holds no CONTROL.DAT");
    }
  } catch (const ArchiveError& e) {
    throw PacketErrorOf(e, name_);
  }
  if (board().empty()) {
    throw PacketError("No name in CONTROL.DAT", name_,
                      "CONTROL.DAT names neither board nor BBS ID");
  }
  if (control_.date.empty()) {
    throw PacketError("No date in CONTROL.DAT", name_, "CONTROL.DAT line 6 holds no mm-dd-yy date");
  }
}

// Reads the kept messages from the start on a reader of its own, leaving out HEADERS.DAT because
// counting needs no names. A packet without MESSAGES.DAT counts 0.
std::int64_t QwkPacket::Verify() const {
  PacketMessages messages(control_, messages_ ? &*messages_ : nullptr, nullptr);
  return CountMessages(messages, name_);
}

// Each call gives a new reader that begins at the first message, independent of earlier ones.
PacketMessages QwkPacket::Messages() const {
  return PacketMessages(control_, messages_ ? &*messages_ : nullptr,
                        headers_ ? &*headers_ : nullptr);
}

// Valid only when the list was kept: it came before CONTROL.DAT, or neither new-files callback
// took it. Otherwise new_files_ is empty and must not be dereferenced.
TextIn QwkPacket::NewFiles() const {
  return new_files_->Text();
}

// ---------------------------------------------------------------------------------------------
// MESSAGES.DAT blocks

PacketBlocks::PacketBlocks(MemberFile messages)
    : messages_(std::move(messages)),
      held_(messages_->HeldAt(0, 0)),
      buffer_(held_ ? 0 : kReadAhead, '\0') {}

// Holds only a pointer: the archive must outlive this object and stay on the same member while
// blocks are read.
PacketBlocks::PacketBlocks(ArchiveIn& archive) : archive_(&archive), buffer_(kReadAhead, '\0') {}

// Next takes a count below `size` as the end of the member, so short reads from the archive are
// joined here until the request is full or a read gives 0.
std::size_t PacketBlocks::Fill(char* data, std::size_t size) {
  std::size_t got = 0;
  if (messages_) {
    got = messages_->ReadAt(data, size, read_);
  } else {
    // The archive may give less than asked before the member's end.
    while (got < size) {
      std::size_t more = archive_->Read(data + got, size - got);
      if (more == 0) {
        break;
      }
      got += more;
    }
  }
  read_ += static_cast<std::int64_t>(got);
  return got;
}

std::optional<std::string_view> PacketBlocks::Next() {
  if (held_) {
    // A member in memory is read where it is, a stretch of blocks at a time.
    if (held_->size() < kPacketBlock) {
      // Shorter than a block only at the end: the wait is for the stretch or the member's end.
      held_ = messages_->HeldAt(static_cast<std::size_t>(offset_), kReadAhead);
      // Still less than a block after asking again means the end; a partial block there is not
      // handed out.
      if (held_->size() < kPacketBlock) {
        return std::nullopt;
      }
    }
    std::string_view block = held_->substr(0, kPacketBlock);
    held_->remove_prefix(kPacketBlock);
    offset_ += static_cast<std::int64_t>(kPacketBlock);
    return block;
  }
  // Moves the unread tail to the front and fills up behind it. This overwrites the bytes of blocks
  // handed out before, so a caller must be done with a view, or have copied it, before calling
  // Next again.
  if (end_ - at_ < kPacketBlock && !ended_) {
    std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(at_),
              buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
    end_ -= at_;
    at_ = 0;
    std::size_t wanted = buffer_.size() - end_;
    std::size_t got = Fill(buffer_.data() + end_, wanted);
    ended_ = got < wanted;
    end_ += got;
  }
  if (end_ - at_ < kPacketBlock) {
    return std::nullopt;
  }
  std::string_view block(buffer_.data() + at_, kPacketBlock);
  at_ += kPacketBlock;
  offset_ += static_cast<std::int64_t>(kPacketBlock);
  return block;
}

bool PacketBlocks::PaddingToEnd() {
  auto padding = [](std::string_view bytes) {
    // The explicit length of 2 is needed: as a plain C string the literal would end at its zero
    // byte and the set would be empty.
    return bytes.find_first_not_of(std::string_view("\0 ", 2)) == std::string_view::npos;
  };
  if (held_) {
    std::string piece(kReadAhead, '\0');
    // Next has already moved past the block in question, so the test starts one block back and
    // includes it.
    std::int64_t offset = offset_ - static_cast<std::int64_t>(kPacketBlock);
    while (std::size_t got = messages_->ReadAt(piece.data(), piece.size(), offset)) {
      if (!padding(std::string_view(piece).substr(0, got))) {
        return false;
      }
      offset += static_cast<std::int64_t>(got);
    }
    return true;
  }
  // The block is still in the buffer; what follows it there, then the rest of the member.
  std::string_view rest(buffer_.data() + at_ - kPacketBlock, end_ - at_ + kPacketBlock);
  // Marks the buffer as used up, so that Next gives nothing from here on. `rest` still views the
  // old bytes and must be tested before the first Fill overwrites them.
  at_ = end_ = 0;
  ended_ = true;
  if (!padding(rest)) {
    return false;
  }
  while (std::size_t got = Fill(buffer_.data(), buffer_.size())) {
    if (!padding(std::string_view(buffer_).substr(0, got))) {
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// HEADERS.DAT

namespace {

// The first kLineKept bytes of the next line, or nothing at the end: where the line is whole in
// the text's block, a view of it there, else its start kept in `held`.
std::optional<std::string_view> NextLineKept(TextIn& in, std::string& held) {
  TextIn::Piece piece;
  if (!in.NextPiece(piece)) {
    return std::nullopt;
  }
  // No copy for the common whole line; the view lasts only until the next read from `in`.
  if (piece.last) {
    return piece.text.substr(0, kLineKept);
  }
  // The loop runs to the line's last piece even when `held` is full; otherwise the tail of a long
  // line would come back as a line of its own and could pass for a heading.
  held.assign(piece.text.substr(0, kLineKept));
  while (!piece.last && in.NextPiece(piece)) {
    if (held.size() < kLineKept) {
      held.append(piece.text.substr(0, kLineKept - held.size()));
    }
  }
  return held;
}

// The offset a section heading "[hex]" names.
std::optional<std::int64_t> SectionHeading(std::string_view line) {
  // "[1A80]" gives 6784. "[]" is too short, and brackets around anything but hex digits, blanks
  // included, make an ordinary line.
  line = TrimmedView(line);
  if (line.size() < 3 || line.front() != '[' || line.back() != ']') {
    return std::nullopt;
  }
  return HexNumber(line.substr(1, line.size() - 2));
}

}  // namespace

HeaderSections::HeaderSections(const MemberFile& headers) : in_(headers.Text()) {}

// Offsets must rise strictly, so a repeated one fails as well. Starting from -1 lets a first
// section at offset 0 pass.
bool HeaderSections::InOrder(const MemberFile& headers) {
  TextIn in = headers.Text();
  std::int64_t last = -1;
  bool in_order = true;
  std::string held;
  while (auto line = NextLineKept(in, held)) {
    if (auto offset = SectionHeading(*line)) {
      in_order = in_order && *offset > last;
      last = *offset;
    }
  }
  return in_order;
}

// Reads one section into current_. Its end shows only when the next heading is read, so that
// heading's offset waits in next_offset_ for the following call. Lines before the first heading
// are passed over, and the end of the file closes the last section.
bool HeaderSections::ReadSection() {
  while (!next_offset_) {
    auto line = NextLineKept(in_, held_);
    if (!line) {
      ended_ = true;
      return false;
    }
    next_offset_ = SectionHeading(*line);
  }
  HeaderSection section;
  section.offset = *std::exchange(next_offset_, std::nullopt);
  while (auto line = NextLineKept(in_, held_)) {
    if ((next_offset_ = SectionHeading(*line))) {
      break;
    }
    std::string_view text = *line;
    // The first of either separator splits the line, so "Subject: Re: hello" keeps "Re: hello" as
    // its value.
    std::size_t split = text.find_first_of(":=");
    if (split == std::string_view::npos) {
      continue;
    }
    std::string_view key = TrimmedView(text.substr(0, split));
    std::string_view value = TrimmedView(text.substr(split + 1)).substr(0, kHeadersValueLimit);
    if (SameFolded(key, "To")) {
      section.to = value;
    } else if ((SameFolded(key, "From") || SameFolded(key, "Sender")) && !section.from) {
      // The first From or Sender stays, whichever comes first; for the other keys a later line
      // replaces an earlier one.
      section.from = value;
    } else if (SameFolded(key, "Subject")) {
      section.subject = value;
    } else if (SameFolded(key, "Message-ID")) {
      section.message_id = value;
    } else if (SameFolded(key, "In-Reply-To")) {
      section.in_reply_to = value;
    } else if (SameFolded(key, "X-FTN-MSGID")) {
      section.ftn_msgid = value;
    } else if (SameFolded(key, "X-FTN-REPLY")) {
      section.ftn_reply = value;
    } else if (SameFolded(key, "Utf8")) {
      section.utf8 = SameFolded(value, "true") || SameFolded(value, "yes") || value == "1" ||
                     SameFolded(value, "on");
    }
  }
  current_ = std::move(section);
  return true;
}

// Must be asked with rising offsets. Sections below the offset, such as those of killed messages
// that NextRecord passed over, are dropped on the way.
std::optional<HeaderSection> HeaderSections::At(std::int64_t offset) {
  while (!current_ || current_->offset < offset) {
    if (ended_ || !ReadSection()) {
      return std::nullopt;
    }
  }
  if (current_->offset == offset) {
    // Offsets come in ascending order: the section is not asked for again.
    return std::exchange(current_, std::nullopt);
  }
  // The section read belongs to a later message and stays in current_. With sections at 80 and 200
  // hex, asking for 100 gives nothing, and asking for 200 next still finds its section.
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Messages

PacketMessages::PacketMessages(PacketControl control, const MemberFile* messages,
                               const MemberFile* headers, bool reader_lines)
    : control_(std::move(control)), reader_lines_(reader_lines) {
  if (messages != nullptr) {
    blocks_.emplace(*messages);
  }
  if (headers != nullptr) {
    headers_.emplace(*headers);
  }
}

PacketMessages::PacketMessages(PacketControl control, PacketBlocks blocks)
    : control_(std::move(control)), blocks_(std::move(blocks)) {}

// Moves the text on by one step, taking a new block only when the last is used up; false means the
// message has no more. Callers repeat it until text_ has what they want.
bool PacketMessages::FeedBlock() {
  if (rest_.empty()) {
    if (blocks_left_ == 0) {
      return false;
    }
    auto block = blocks_->Next();
    if (!block) {
      throw CutShort("");
    }
    --blocks_left_;
    rest_ = *block;
  }
  // text_ may take only part of the block. The remainder stays a view into the block reader's
  // memory, which holds because Next is not called until rest_ is empty.
  rest_.remove_prefix(text_.Add(rest_));
  if (rest_.empty() && blocks_left_ == 0) {
    text_.Finish();
  }
  return true;
}

// Reads through the blocks left, since they can only be passed by taking them. This brings the
// reader to the next header block and also finds a message that runs past the end.
void PacketMessages::SkipText() {
  rest_ = {};
  for (; blocks_left_ > 0; --blocks_left_) {
    if (!blocks_->Next()) {
      throw CutShort("");
    }
  }
  in_message_ = false;
}

// Finds the next header block that is neither killed nor a vote, leaving blocks_left_ at the
// number of text blocks behind it. Whatever the caller left unread of the previous message is
// passed over first, so the text need not be read to its end.
std::optional<std::string> PacketMessages::NextRecord(std::int64_t& offset) {
  SkipText();
  if (!blocks_ || ended_) {
    return std::nullopt;
  }
  if (!started_) {
    started_ = true;
    if (!blocks_->Next()) {  // block 0 is the door's own text
      ended_ = true;
      return std::nullopt;
    }
  }
  for (;;) {
    // Taken before Next moves it on: this is the header block's own offset, by which HEADERS.DAT
    // names its sections. With block 0 behind it, the first message is at 128, or 80 hex.
    offset = blocks_->offset();
    auto found = blocks_->Next();
    auto count = found ? Number(qwk_header::kBlockCount.In(*found)) : std::nullopt;
    if (!count || *count < 1) {
      // The end, where only padding follows (the empty blocks some doors add after the
      // messages); anything else means the messages after it cannot be found.
      if (found && !blocks_->PaddingToEnd()) {
        throw PacketError("MESSAGES.DAT damaged", "",
                          "MESSAGES.DAT is damaged at block " +
                              std::to_string(offset / static_cast<std::int64_t>(kPacketBlock)));
      }
      ended_ = true;
      return std::nullopt;
    }
    blocks_left_ = *count - 1;
    if (static_cast<unsigned char>(qwk_header::kActive.In(*found)[0]) != qwk_header::kKilledMark &&
        qwk_header::kStatus.In(*found)[0] != qwk_header::kVote) {
      // Returned as a copy, because the view would not survive the buffer refills that reading the
      // text brings.
      return std::string(*found);
    }
    SkipText();
  }
}

// Passes over the text at once, so a message cut short throws here before CountMessages can count
// it.
bool PacketMessages::SkipMessage() {
  std::int64_t offset = 0;
  bool found = NextRecord(offset).has_value();
  SkipText();
  return found;
}

bool PacketMessages::NextMessage(MessageHeader& header) {
  auto next = NextMessage();
  if (next) {
    header = std::move(*next);
  }
  return next.has_value();
}

std::optional<MessageHeader> PacketMessages::NextMessage() {
  std::int64_t offset = 0;
  std::optional<std::string> found = NextRecord(offset);
  if (!found) {
    return std::nullopt;
  }
  // `block` below is a view of record_, so the header fields stay readable while FeedBlock moves
  // through the text.
  record_ = std::move(*found);
  std::string_view block = record_;
  std::optional<HeaderSection>& section = section_;
  section.reset();
  if (headers_) {
    section = headers_->At(offset);
  }
  bool utf8 = section && section->utf8;
  using namespace qwk_header;
  std::string_view conference_bytes = kConference.In(block);
  // Low byte first: 2C 01 hex gives 44 + 256 = 300. Without the casts a byte over 127 could be
  // negative and spoil the result.
  auto conference = static_cast<int>(static_cast<unsigned char>(conference_bytes[0]) |
                                     (static_cast<unsigned char>(conference_bytes[1]) << 8));
  text_.Start(kTo.In(block), kFrom.In(block), kSubject.In(block), utf8);
  in_message_ = true;
  // A message of a header block alone has nothing to feed, and FeedBlock would return false
  // without finishing the text, so it is finished here.
  if (blocks_left_ == 0) {
    text_.Finish();
  }
  // The kludge lines at the top of the text may hold the full header values.
  while (text_.AtTop() && FeedBlock()) {
  }
  // HEADERS.DAT has the fullest values, then the kludge lines, then the header block.
  auto pick = [&](const std::optional<std::string>& full, const std::optional<std::string>& kludge,
                  RecordField field) {
    if (full) {
      return utf8 ? Utf8ToCp437(*full) : *full;
    }
    if (kludge) {
      return *kludge;
    }
    // Header block text is converted only when the section in HEADERS.DAT says Utf8. A kludge
    // value is returned as text_ gives it, since text_ was told of utf8 at its start.
    std::string raw(TrimmedView(field.In(block)));
    return utf8 ? Utf8ToCp437(raw) : raw;
  };
  MessageHeader header;
  header.number = TrimmedView(kNumber.In(block));
  header.date = kDate.In(block);
  header.to = pick(section ? section->to : std::nullopt, text_.to(), kTo);
  header.from = pick(section ? section->from : std::nullopt, text_.from(), kFrom);
  header.subject = pick(section ? section->subject : std::nullopt, text_.subject(), kSubject);
  header.conference = conference;
  header.details = Details(header, block, section);
  Lead(header, TrimmedView(kTime.In(block)));
  // The header shares this list with the reader. It is still empty now and is filled by KeepCoded
  // once NextText reaches the end of the text; if the caller moves on earlier, it stays empty.
  coded_ = std::make_shared<std::vector<std::string>>();
  header.coded = coded_;
  return header;
}

// Call it once the header's names are picked and the top of the text has been read, because it
// copies the former and takes the FTN kludges from the latter. An unreadable message number
// becomes -1, an unreadable number answered 0.
MessageDetails PacketMessages::Details(const MessageHeader& header, std::string_view block,
                                       const std::optional<HeaderSection>& section) const {
  using namespace qwk_header;
  MessageDetails details;
  details.status = kStatus.In(block)[0];
  details.number = Number(kNumber.In(block)).value_or(-1);
  details.conference = header.conference;
  details.answers = Number(kRepliedTo.In(block)).value_or(0);
  bool utf8 = section && section->utf8;
  auto value = [&](const std::optional<std::string> HeaderSection::*field) {
    if (!section || !(*section.*field)) {
      return std::string();
    }
    return utf8 ? Utf8ToCp437(*(*section.*field)) : *(*section.*field);
  };
  details.message_id = value(&HeaderSection::message_id);
  details.in_reply_to = value(&HeaderSection::in_reply_to);
  details.ftn_msgid = value(&HeaderSection::ftn_msgid);
  details.ftn_reply = value(&HeaderSection::ftn_reply);
  // Where HEADERS.DAT has none, the kludge lines at the top of the text may.
  if (details.ftn_msgid.empty() && text_.ftn_msgid()) {
    details.ftn_msgid = *text_.ftn_msgid();
  }
  if (details.ftn_reply.empty() && text_.ftn_reply()) {
    details.ftn_reply = *text_.ftn_reply();
  }
  details.to = header.to;
  details.from = header.from;
  details.subject = header.subject;
  return details;
}

void PacketMessages::Lead(const MessageHeader& header, std::string_view time) {
  // Started afresh even when no lines are wanted, so that nothing of the previous message's lead
  // is left over.
  lead_.Start("", "", "", false);
  if (!reader_lines_) {
    return;
  }
  LeadValues values{control_.ConferenceLine(header.conference),
                    header.date,
                    std::string(time),
                    header.from,
                    header.to,
                    header.subject,
                    control_.year};
  for (const std::string& line : LeadLines(values)) {
    lead_.AddLine(line);
  }
}

// Gives the lead lines first, then the text, feeding blocks until a line is complete, as one line
// may span several blocks. The view should be used before the next call.
std::optional<std::string_view> PacketMessages::NextText() {
  if (!in_message_) {
    return std::nullopt;
  }
  if (lead_.HasLine()) {
    return lead_.NextLine();
  }
  while (!text_.HasLine()) {
    if (!FeedBlock()) {
      // Further calls at the end come here again and still return nothing; KeepCoded has let go of
      // its list by then and does no more.
      KeepCoded();
      return std::nullopt;
    }
  }
  return text_.NextLine();
}

// Joins the lead's lines and the text's in the order NextText gave them, but only when the text
// has codes; otherwise the header's list stays empty. Dropping coded_ afterwards keeps the lines
// from being added twice.
void PacketMessages::KeepCoded() {
  if (coded_ && text_.HasCodes()) {
    *coded_ = lead_.TakeCodedLines();
    std::vector<std::string> text = text_.TakeCodedLines();
    coded_->insert(coded_->end(), std::make_move_iterator(text.begin()),
                   std::make_move_iterator(text.end()));
  }
  coded_.reset();
}

}  // namespace twk
