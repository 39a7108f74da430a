#pragma once
// The configuration files shared with the dialer: twk.dt1 (user parameters) and twk.dt2 (the
// dialing directory).

#include <string>

#include "platform/dos_files.h"

namespace twk {

inline constexpr const char* kUserParametersFile = "twk.dt1";
inline constexpr const char* kDialingDirectoryFile = "twk.dt2";

// The first two lines of twk.dt1, whole (the Viewer trims them itself).
struct UserNameLines {
  std::string first_name;
  std::string last_name;
};
UserNameLines ReadUserNameLines(Dos& dos);

}  // namespace twk
