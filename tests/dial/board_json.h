// SPDX-License-Identifier: MIT
#pragma once
// The boards the stateful stand-in (tests/dial/board_state.py) plays in the dialer's tests:
// Tarnhall, QWK ID TARNHALL, five conferences of which the caller scans 1 and 2, and file
// areas where the same name stands in two libraries and a directory's long name holds "/".

#include <string>

namespace twk::test {

struct BoardOptions {
  bool qwke = true;
  std::string control = "\"SBBS\"";  // JSON: a string, or null for no DOOR.ID control lines
  std::string control_types = "[\"ADD\", \"DROP\", \"RESET\", \"FREQ\"]";
  long big_file = 0;  // bytes of big.bin in MAIN/Utilities, 0 for none
  // The FTP names of the areas, for a board that serves them as Mystic does (board_server.py
  // --file-bases): the names of Utilities, Dos/Windows and Arcade as the sysop spelled them.
  const char* ftp_names[3] = {nullptr, nullptr, nullptr};
};

inline std::string FtpName(const char* name) {
  return name == nullptr ? std::string() : ", \"ftp_name\": \"" + std::string(name) + "\"";
}

inline std::string TarnhallJson(const BoardOptions& options = {}) {
  std::string big =
      options.big_file > 0 ? ", [\"big.bin\", " + std::to_string(options.big_file) + "]" : "";
  return "{\"qwk_id\": \"TARNHALL\", \"name\": \"Tarnhall\", \"caller\": \"Lamplighter\",\n"
         " \"qwke\": " +
         std::string(options.qwke ? "true" : "false") + ", \"control\": " + options.control +
         ", \"control_types\": " + options.control_types +
         ",\n"
         " \"conferences\": [[0, \"E-mail\"], [1, \"General\"], [2, \"Retro\"], [3, \"Trains\"],"
         " [260, \"Far Away\"]],\n"
         " \"scan\": [1, 2], \"messages\": 30, \"new_per_call\": 1,\n"
         " \"areas\": [\n"
         "  {\"library\": \"MAIN\", \"lib_number\": 1, \"directory\": \"Utilities\", "
         "\"dir_number\": 1,"
         "   \"folder\": \"UTILS\"" +
         FtpName(options.ftp_names[0]) +
         ", \"files\": [[\"unpack.bas\", 13107], [\"termcfg.zip\", 28262]" + big +
         "]},\n"
         "  {\"library\": \"MAIN\", \"lib_number\": 1, \"directory\": \"Dos/Windows\","
         "   \"dir_number\": 2, \"folder\": \"DOSWIN\"" +
         FtpName(options.ftp_names[1]) +
         ", \"files\": [[\"TOOLS.ZIP\", 5000]]},\n"
         "  {\"library\": \"Old Games\", \"lib_number\": 2, \"directory\": \"Arcade\","
         "   \"dir_number\": 1, \"folder\": \"ARCADE\"" +
         FtpName(options.ftp_names[2]) +
         ", \"files\": [[\"unpack.bas\", 2000]]}\n"
         " ]}\n";
}

}  // namespace twk::test
