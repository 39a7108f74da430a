// SPDX-License-Identifier: MIT
#pragma once
// The members of a packet that the import takes nothing from (bulletins, the board's screens,
// DOOR.ID, TOREADER.EXT, attachments, requested files, anything else), kept byte for byte in the
// board's folder, KEY.FIL, under their own names made safe, never over a file already there.
//
// Each member is copied as it is unpacked into a temporary file (.twk-XXXXXX, held locked) in
// the working directory, moved into the folder once the board is known and its files can take
// the import, and synced with the commit's other files (a killed import leaves it to the removal of
// stale temporary files at start). The import note names each temporary file and the name it is to
// have; the names are given once the system file is in place, before the packet is deleted
// (import/import_note.h), so that a crash neither loses a member nor keeps it twice.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "formats/qwk_packet.h"
#include "import/import_note.h"
#include "platform/dos_files.h"
#include "platform/kept_file.h"

namespace twk {

// A member's name as the folder keeps it: without the path the archive gives it, without a
// leading dot, each control code and each character a DOS name cannot hold written "_".
std::string SafeMemberName(std::string_view stored);
// The n-th name of a file of that name: NAME~n.EXT (NAME~n without an extension).
std::string NumberedName(const std::string& name, int n);
// The name, or where a file has it already (compared without regard to case, as the Viewer
// finds files), the first of NAME~2.EXT, NAME~3.EXT, ... that none has.
std::string FreeName(const std::string& name, const std::set<std::string>& taken_folded);

class KeptMembers {
 public:
  explicit KeptMembers(Dos& dos) : dos_(dos) {}

  // Copies the member into a temporary file. A file that cannot be written is a PacketError of
  // `packet`; a full disk its RuntimeError.
  void Keep(const std::string& packet, const std::string& name, const QwkPacket::MemberRead& read);
  // The board is known and its import about to be committed: its folder is made where there are
  // members, temporary files a killed import left there go, and the members move into it.
  void BoardIs(const std::string& packet, const std::string& key);
  // The names the members are to have in the folder, none of them taken, for the note.
  std::vector<KeptName> Names() const;
  // The members' bytes, to be put on the disk with the commit's other files; a failure is as
  // for Keep.
  std::vector<DiskSync> ToSync();
  // Puts the folder's entries (the members moved in, before the note names them) on the disk.
  void SyncFolder() const;
  // The note has the temporary files: they stay when the import ends.
  void Release();

 private:
  struct Member {
    std::string name;  // made safe
    KeptFile file;
  };
  std::string Folder() const;

  Dos& dos_;
  std::string packet_;
  std::optional<std::string> key_;
  std::vector<Member> members_;
};

}  // namespace twk
