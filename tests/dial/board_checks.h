// SPDX-License-Identifier: MIT
#pragma once
// The stateful stand-in board Tarnhall called, and what the dialer's tests read back of its
// work: a member of a packet or REP, and the board's log.

#include <memory>
#include <string>
#include <vector>

#include "platform/archive.h"
#include "platform/dos_files.h"
#include "platform/headless/scratch_dir.h"
#include "platform/text_field.h"
#include "tests/dial/board_json.h"
#include "tests/dial/dial_world.h"
#include "tests/dial/stand_in_board.h"

namespace twk::test {

// The member of the archive at `path`, or "" where it holds none of the name.
inline std::string MemberOf(const std::string& path, const std::string& name) {
  ScratchDir scratch;
  Dos dos(DirectoryOf(path));
  ArchiveIn archive(dos.OpenFile(path.substr(path.rfind('/') + 1)), scratch.path());
  while (auto member = archive.NextMember()) {
    if (SameFolded(*member, name)) {
      MemberFile file = archive.Extract();
      std::string bytes(static_cast<std::size_t>(file.size()), '\0');
      bytes.resize(file.ReadAt(bytes.data(), bytes.size(), 0));
      return bytes;
    }
  }
  return {};
}

// The last line the board logged that begins so.
inline std::string LastLogged(const StandInBoard& board, const std::string& start) {
  std::string log = board.Log();
  std::string found;
  for (std::size_t at = 0; (at = log.find(start, at)) != std::string::npos; ++at) {
    if (at == 0 || log[at - 1] == '\n') {
      found = log.substr(at, log.find('\n', at) - at);
    }
  }
  return found;
}

// The stateful Tarnhall on FTP, with more options of its server, named in the world's dialing
// directory.
inline std::unique_ptr<StandInBoard> Tarnhall(World& w, const BoardOptions& options = {},
                                              const std::vector<std::string>& more = {}) {
  std::vector<std::string> server{"ftp", "--list", "TARNHALL.qwk"};
  server.insert(server.end(), more.begin(), more.end());
  auto board =
      std::make_unique<StandInBoard>(server, std::vector<std::string>{}, TarnhallJson(options));
  WriteConfiguration(w.dos, {Board(board->Address(), "Tarnhall")});
  return board;
}

}  // namespace twk::test
