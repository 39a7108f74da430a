#include "formats/config_files.h"

namespace twk {

UserNameLines ReadUserNameLines(Dos& dos) {
  TextIn in = dos.OpenInput(kUserParametersFile);
  UserNameLines lines;
  lines.first_name = in.ReadLine();
  lines.last_name = in.ReadLine();
  return lines;
}

}  // namespace twk
