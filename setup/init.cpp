// SPDX-License-Identifier: MIT
// A data directory from nothing: the two configuration files the System Manager needs, created
// only where neither exists, so that --init can never overwrite a user's parameters.

#include "formats/config_files.h"
#include "platform/runtime_error.h"
#include "setup/setup_state.h"

namespace twk {

InitOutcome InitDataDirectory(Dos& dos) {
  for (const char* name : {kUserParametersFile, kDialingDirectoryFile}) {
    if (dos.Examine(name).Present()) {
      return {false, std::string(name) + " already exists in " + dos.directory() +
                         "; --init changes nothing there (start twksetup there to edit it)\n"};
    }
  }
  // Empty names and password, which the user enters with C; no valid dialing time yet.
  WriteUserParameters(dos, UserParameters{"", "", "", "00:00:00", "0"});
  try {
    WriteDialingDirectory(dos, {});
  } catch (const RuntimeError&) {
    dos.Delete(kUserParametersFile);  // all or nothing
    throw;
  }
  return {true,
          std::string("created twk.dt1 and an empty twk.dt2 in ") + dos.directory() +
              "\n"
              "Next: start twksetup here, press C to enter your name, your BBS password and\n"
              "the time dialing begins, and A to add the systems to call (a board on the\n"
              "internet by its address). twkdial reads both files and leaves the boards' QWK\n"
              "packets in this same directory, beside any captures of a dialer; save the\n"
              "packets you download (*.QWK) here too. Start twkscan here to import and\n"
              "browse them.\n"};
}

}  // namespace twk
