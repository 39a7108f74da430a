// SPDX-License-Identifier: MIT
#pragma once
// QWK packets: the new mail a board hands its callers as one archive, <BBSID>.QWK. CONTROL.DAT
// names the board and its conferences, MESSAGES.DAT holds the messages in 128-byte blocks,
// HEADERS.DAT (where there is one) their full header fields, NEWFILES.DAT a list of new files.
// The reader turns every message into the fields of a message record and text lines of at most
// 80 characters, one message and one block at a time: no member is ever held whole.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "formats/board_info.h"
#include "formats/message_source.h"
#include "formats/message_text.h"
#include "formats/system_db.h"
#include "platform/archive.h"
#include "platform/dos_files.h"
#include "platform/input_file.h"

namespace twk {

inline constexpr std::size_t kPacketBlock = 128;

// A packet that cannot be imported: the cause, short enough for the status window; the file at
// fault (the packet); and what was found, in detail. A packet refused (it would unpack to more
// than its limit, or holds a compressed stream inside another) is no damaged one.
class PacketError : public std::runtime_error {
 public:
  PacketError(const std::string& cause, std::string file, std::string detail, bool refused = false)
      : std::runtime_error(cause),
        file_(std::move(file)),
        detail_(std::move(detail)),
        refused_(refused) {}
  const std::string& file() const { return file_; }
  const std::string& detail() const { return detail_; }
  bool refused() const { return refused_; }

 private:
  std::string file_;
  std::string detail_;
  bool refused_;
};

// The characters of a board's name that are kept: what the system file keeps of a name.
inline constexpr std::size_t kBoardNameLength = 80;

// A valid system key made of a board's BBS ID: its first eight characters, each character that a
// DOS file name cannot hold, and each byte over 127, written "_".
std::string BoardKey(std::string_view bbs_id);

// What CONTROL.DAT says of the board and the packet.
struct PacketControl {
  std::string board_name;  // line 1: blanks trimmed, cut before a comma, no leading quote, 80
  std::string bbs_id;      // line 5, after its first comma, trimmed
  std::string date;        // line 6's date as mm-dd-yy; empty when it is no date
  int year = 0;            // its year, four digits (two read as 1980-2079); 0 with no date
  std::string time;        // line 6's time as hh:mm:ss
  std::string user;        // line 7, the board's name for the caller: trimmed, 80 at most
  std::map<int, std::string> conferences;  // number to name, as listed

  // The line that shows a message's conference: "Conf: NAME (N)", or "Conf: N" when unlisted.
  std::string ConferenceLine(int number) const;
  // The board's system name: its name, else its BBS ID.
  const std::string& Board() const { return !board_name.empty() ? board_name : bbs_id; }
  // The board's system key: its BBS ID, else its name, made a valid key.
  std::string Key() const { return BoardKey(!bbs_id.empty() ? bbs_id : board_name); }
};

PacketControl ReadControl(TextIn& in);

// True when the name is that of a packet: *.QWK or *.QW0 to *.QW9, in any case, whatever comes
// before the extension (blanks and bytes above 127 included, control codes not).
bool IsPacketName(std::string_view name);

class PacketMessages;

// A packet in the working directory, read once when it is opened: the packet file is opened
// once and read through about once, every member is decompressed once. CONTROL.DAT is read
// then; MESSAGES.DAT, HEADERS.DAT and NEWFILES.DAT are kept in temporary files without a name,
// for the reads that follow. A packet that is no archive, is damaged, has no CONTROL.DAT or
// holds a packet instead of one is a PacketError; a read of the packet file that fails, its
// ReadError.
class QwkPacket {
 public:
  // Reads a NEWFILES.DAT too large to be held as it comes, when given: its lines, which `read`
  // reads through. One that can be held is kept for NewFiles.
  using NewFilesReader = std::function<void(TextIn lines, const PacketControl& control)>;
  // Gets the messages as soon as MESSAGES.DAT begins to be read, where CONTROL.DAT (naming the
  // board and the date) and HEADERS.DAT came before it and it is held in memory: they can be
  // read on another thread while the packet is read on, waiting for the blocks to come. Should
  // the packet fail, their reads fail too.
  using MessagesStart = std::function<void(const PacketControl& control, PacketMessages messages)>;
  // Gets a NEWFILES.DAT that is held as soon as it begins to be unpacked, to be read on another
  // thread as it comes (its lines wait for the bytes; should the packet fail, they fail).
  using NewFilesStart =
      std::function<void(const MemberFile& new_files, const PacketControl& control)>;
  // Gets every member the reader takes nothing from for messages or files (all but CONTROL.DAT,
  // MESSAGES.DAT, HEADERS.DAT and NEWFILES.DAT: bulletins, screens, DOOR.ID, TOREADER.EXT,
  // attachments, ...) as it is unpacked: its name as the archive stores it, and a read of its
  // bytes (up to `size` more, 0 at its end) to be called until it ends. `control` is null when
  // the member comes before CONTROL.DAT.
  using MemberRead = std::function<std::size_t(char* data, std::size_t size)>;
  using OtherMember = std::function<void(const std::string& name, const MemberRead& read,
                                         const PacketControl* control)>;

  QwkPacket(Dos& dos, std::string name, const NewFilesReader& read_new_files = nullptr,
            const MessagesStart& start_messages = nullptr,
            const NewFilesStart& start_new_files = nullptr,
            const OtherMember& other_member = nullptr);
  // The same for a packet already open (one received, not yet named): its temporary files go
  // into `directory`.
  QwkPacket(InputFile input, const std::string& directory,
            const NewFilesReader& read_new_files = nullptr,
            const MessagesStart& start_messages = nullptr,
            const NewFilesStart& start_new_files = nullptr,
            const OtherMember& other_member = nullptr);

  const std::string& name() const { return name_; }
  const PacketControl& control() const { return control_; }
  // The board's system name: CONTROL.DAT's name, else its BBS ID.
  const std::string& board() const { return control_.Board(); }
  bool HasNewFiles() const { return has_new_files_; }
  // What the board says of itself: CONTROL.DAT's conferences, DOOR.ID's and TOREADER.EXT's
  // lines.
  BoardInfo Board() const;
  // NEWFILES.DAT is kept for NewFiles.
  bool KeepsNewFiles() const { return new_files_.has_value(); }
  // The size and digest of the packet file as it was read, and which file that was.
  const Fingerprint& fingerprint() const { return print_; }
  const FileIdentity& identity() const { return identity_; }

  // The number of messages (killed and vote records are none), from the block counts; a
  // PacketError when a message runs past the end of MESSAGES.DAT.
  std::int64_t Verify() const;
  // Reads the packet as the constructor does and checks it as Verify does, keeping no member:
  // MESSAGES.DAT is walked as it is unpacked, the other members the packet would keep are only
  // read through. The number of messages, or the error the two would give; `control` (where
  // given) gets what CONTROL.DAT says.
  static std::int64_t Check(InputFile input, PacketControl* control = nullptr);
  // The messages, one by one.
  PacketMessages Messages() const;
  // The lines of NEWFILES.DAT, where it is kept.
  TextIn NewFiles() const;

 private:
  // Of a packet checked without keeping MESSAGES.DAT: the messages it walked, and why the walk
  // stopped short, which counts only once the archive has passed as a whole, as for Verify.
  struct Walk {
    std::int64_t messages = 0;
    std::optional<PacketError> fault;
  };
  // With a walk, MESSAGES.DAT is walked into it and no member is kept.
  QwkPacket(InputFile input, const std::string& directory, const NewFilesReader& read_new_files,
            const MessagesStart& start_messages, const NewFilesStart& start_new_files,
            const OtherMember& other_member, Walk* walk);
  // Hands the archive's current member to `other_member`; DOOR.ID and TOREADER.EXT are read
  // for what the board says of itself on the way.
  void OtherMemberOf(ArchiveIn& archive, const std::string& name, const OtherMember& other_member,
                     bool has_control);
  // Walks the archive's current member, MESSAGES.DAT, as Verify walks the one kept.
  void WalkMessages(ArchiveIn& archive, Walk& walk) const;

  std::string name_;
  PacketControl control_;
  Fingerprint print_;
  FileIdentity identity_;
  std::optional<MemberFile> messages_;
  std::optional<MemberFile> headers_;  // only a HEADERS.DAT in order of its sections
  std::optional<MemberFile> new_files_;
  bool has_new_files_ = false;
  BoardInfo door_;  // of DOOR.ID and TOREADER.EXT
};

// The blocks of MESSAGES.DAT in order, read ahead in large pieces.
class PacketBlocks {
 public:
  explicit PacketBlocks(MemberFile messages);
  // The blocks of the archive's current member, read as they are unpacked and not kept. The
  // archive must outlive the blocks and stay at that member.
  explicit PacketBlocks(ArchiveIn& archive);
  // The next whole block, or nothing when fewer than 128 bytes are left. The view holds until
  // the next call.
  std::optional<std::string_view> Next();
  // Byte offset of the block Next gives next.
  std::int64_t offset() const { return offset_; }
  // True when every byte from the start of the block Next gave last to the end is a NUL or a
  // blank: padding, no data. It reads on as far as it looks: Next is not called after it.
  bool PaddingToEnd();

 private:
  // Up to `size` more bytes of the member, fewer only at its end.
  std::size_t Fill(char* data, std::size_t size);

  std::optional<MemberFile> messages_;  // none where the blocks come from the archive
  ArchiveIn* archive_ = nullptr;
  std::optional<std::string_view> held_;  // of a member in memory, the stretch at hand
  std::string buffer_;
  std::size_t at_ = 0;
  std::size_t end_ = 0;
  std::int64_t read_ = 0;  // bytes of the member read into the buffer so far
  bool ended_ = false;
  std::int64_t offset_ = 0;
};

// The full header values of one message in HEADERS.DAT.
struct HeaderSection {
  std::int64_t offset = -1;  // of the message's header block in MESSAGES.DAT
  std::optional<std::string> to, from, subject;
  std::optional<std::string> message_id, in_reply_to, ftn_msgid, ftn_reply;
  bool utf8 = false;
};

// HEADERS.DAT read alongside MESSAGES.DAT, its sections in the order of the messages.
class HeaderSections {
 public:
  explicit HeaderSections(const MemberFile& headers);
  // The section of the message whose header block starts at the offset, if there is one;
  // offsets must come in ascending order.
  std::optional<HeaderSection> At(std::int64_t offset);
  // True when every section's offset is above the one before.
  static bool InOrder(const MemberFile& headers);

 private:
  bool ReadSection();

  TextIn in_;
  std::string held_;  // the start of a line that is not whole in the text's block
  std::optional<std::int64_t> next_offset_;  // of the section whose heading was read last
  std::optional<HeaderSection> current_;
  bool ended_ = false;
};

// The messages of a packet: NextMessage moves to the next message and answers its header
// fields, NextText the text lines of that message one by one. The first lines are the reader's
// own: "Conf: NAME (N)", "Date: mm-dd-yy hh:mm", and "From: ", "To: " and "Subject: " with the
// whole value where the message record cuts it.
class PacketMessages {
 public:
  // Either member may be missing (null): no messages, or no HEADERS.DAT to take values from.
  // The messages keep what they read from: they may outlive the packet. Without
  // `reader_lines` the text is the message's own, with none of the reader's lines before it.
  PacketMessages(PacketControl control, const MemberFile* messages, const MemberFile* headers,
                 bool reader_lines = true);
  // The messages of these blocks, without HEADERS.DAT.
  PacketMessages(PacketControl control, PacketBlocks blocks);

  std::optional<MessageHeader> NextMessage();
  // The same into `header`; false when there is no further message.
  bool NextMessage(MessageHeader& header);
  // The next text line, valid until the next call.
  std::optional<std::string_view> NextText();
  // Moves past the next message without reading its text; false when there is none.
  bool SkipMessage();
  // Of the message NextMessage moved to: its header block, and its section of HEADERS.DAT.
  std::string_view record() const { return record_; }
  const std::optional<HeaderSection>& section() const { return section_; }

 private:
  // The header block of the next message, killed and vote records passed over.
  std::optional<std::string> NextRecord(std::int64_t& offset);
  void SkipText();   // passes the rest of the current message's blocks
  bool FeedBlock();  // gives the message one more of its blocks
  void Lead(const MessageHeader& header, std::string_view time);  // the lines before the text
  void KeepCoded();  // the message's lines as sent, into coded_, when one held a code
  // What the message is beyond its record.
  MessageDetails Details(const MessageHeader& header, std::string_view block,
                         const std::optional<HeaderSection>& section) const;

  PacketControl control_;
  bool reader_lines_ = true;
  std::optional<PacketBlocks> blocks_;
  std::optional<HeaderSections> headers_;
  MessageText text_{"", "", "", false};  // of the current message, kept for its room
  // The lines the reader puts before the text: the conference, the date and time, and the
  // header values the record cuts.
  MessageText lead_{"", "", "", false};
  bool in_message_ = false;
  // The current message as sent, for its header's `coded`; filled once its text is read.
  std::shared_ptr<std::vector<std::string>> coded_;
  std::string record_;
  std::optional<HeaderSection> section_;
  std::int64_t blocks_left_ = 0;  // text blocks of the current message not yet read
  std::string_view rest_;         // of the block read last, what the text has not taken yet
  bool started_ = false;          // block 0 has been passed
  bool ended_ = false;
};

}  // namespace twk
