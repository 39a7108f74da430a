// SPDX-License-Identifier: MIT
#pragma once
// What a packet board says of itself, kept beside its database files and replaced whole at each
// packet: CONTROL.DAT's list of conferences, TOREADER.EXT's AREA lines (QWKE), DOOR.ID's
// CONTROLNAME and CONTROLTYPE lines, and whether the packet held TOREADER.EXT at all. And the
// folder of the board's files that the import keeps as the packet brought them.
//
// KEY.BRD, code page 437 text, CR LF line ends:
//
//   TARNWICK BOARD 1
//   QWKE yes                     (or no: the packet held no TOREADER.EXT)
//   CONTROLNAME SBBS             (only where DOOR.ID names a control name)
//   CONTROLTYPE ADD              (one line per CONTROLTYPE, in DOOR.ID's order)
//   CONFERENCE 0 E-mail          (one line per conference, in order of their numbers)
//   AREA 0 aXP                   (one line per AREA line of TOREADER.EXT, flags as given)

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_files.h"

namespace twk {

// The names of a board's file and folder: the key and ".BRD", the key and ".FIL".
std::string BoardInfoName(std::string_view key);
std::string BoardFolderName(std::string_view key);

struct BoardConference {
  int number = 0;
  std::string name;
  bool operator==(const BoardConference&) const = default;
};

struct BoardArea {
  int number = 0;
  std::string flags;  // TOREADER.EXT's letters: a p (scan), O X P (private), R (read-only), ...
  bool operator==(const BoardArea&) const = default;
};

struct BoardInfo {
  std::vector<BoardConference> conferences;  // in order of their numbers
  std::vector<BoardArea> areas;              // as TOREADER.EXT lists them
  std::string control_name;                  // DOOR.ID's CONTROLNAME, "" where none
  std::vector<std::string> control_types;    // DOOR.ID's CONTROLTYPE values
  bool qwke = false;                         // the packet held TOREADER.EXT

  // The AREA line of the conference, where TOREADER.EXT had one.
  const BoardArea* Area(int number) const;
  // In the caller's scan (flag a or p). Without an AREA line for it: false.
  bool InScan(int number) const;
  // The board drops what the caller posts there (flag R).
  bool ReadOnly(int number) const;
  // Private messages may be posted there (flag X or P). Without an AREA line nothing forbids
  // them: true.
  bool PrivateAllowed(int number) const;
  // Conference 0 on a board whose conference 0 is its e-mail (its name holds "mail", in any
  // case, as "E-mail" and "Email" do).
  bool IsEmail(int number) const;
  // The board takes changes of the caller's scan: by TODOOR.EXT (QWKE), or by messages to its
  // control name, which DOOR.ID names with the ADD or DROP control types.
  bool TakesChanges() const;
  // The conference's name, "" where CONTROL.DAT does not list it.
  std::string NameOf(int number) const;
  // A Mystic board (DOOR.ID's control name MYSTICQWK): its control messages are ADD and DROP
  // alone, and its FTP server lists the file bases it serves as folders of the top directory,
  // by the names the sysop gave them for FTP.
  bool IsMystic() const;

  bool operator==(const BoardInfo&) const = default;
};

// What TOREADER.EXT's lines give: its AREA lines. Lines of other kinds (ALIAS) are passed over.
std::vector<BoardArea> ReadToReader(TextIn& in);
// What DOOR.ID's lines give: the CONTROLNAME and CONTROLTYPE values, into `info`.
void ReadDoorId(TextIn& in, BoardInfo& info);

// The file's bytes, and the file read back; nothing where it is absent (a system of captures)
// or is no file of this program's.
std::string BoardInfoBytes(const BoardInfo& info);
std::optional<BoardInfo> ReadBoardInfo(Dos& dos, std::string_view key);
// Writes the file by safe replacement.
void WriteBoardInfo(Dos& dos, std::string_view key, const BoardInfo& info);

// The key the board of the QWK ID keeps its KEY.BRD under: the key of the QWK ID (RepliesKey),
// unless the Viewer keeps the board under the key of its name (a system first made of
// captures), whose system file names that QWK ID.
std::string BoardInfoKey(Dos& dos, std::string_view qwk_id);

}  // namespace twk
