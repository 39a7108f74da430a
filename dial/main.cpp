// SPDX-License-Identifier: MIT
// twkdial: the dialer for today's boards, a plain line program that runs unattended.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "dial/dialer.h"
#include "dial/netrc.h"
#include "dial/transfer.h"
#include "platform/directory_lock.h"
#include "platform/unattended.h"
#include "platform/version.h"

namespace {

// The options listed here are those ReadArguments takes, and the exit statuses are a promise kept
// in several places: UsageError gives 2, main gives 1 or 2 for what fails before the calls, and
// RunDialer's outcome gives the rest. A change in one of them needs a change in this text.
constexpr char kHelp[] =
    "Usage: twkdial [--now] [--verbose] [--cacert FILE] [--downloads DIR]\n"
    "The Tarnwick dialer: calls every board of the dialing directory (twk.dt2) on the\n"
    "internet and leaves the QWK packet each one has for the caller beside twkscan.\n"
    "\n"
    "It works in the current directory. It waits until the dialing time of twk.dt1,\n"
    "calls every board once and ends. The phone-number field of an entry holds the\n"
    "board's address: HOST, HOST:PORT, or ftp://, ftps://, http://, https:// and\n"
    "HOST[:PORT][/PATH]; an entry with a telephone number is passed over. The login\n"
    "is the first and last name of twk.dt1 with its password, or the board's entry in\n"
    "~/.netrc. A packet is stored as QWKID.QWK (.QW0 to .QW9 when that name is taken)\n"
    "only once it is complete and checked; no file is ever replaced. The replies\n"
    "written in twkscan (KEY.OUT) go first, as the board's REP packet, with the\n"
    "changes of the conferences; the files marked in twkscan come after the packet.\n"
    "\n"
    "  --now          call at once instead of at the dialing time\n"
    "  --verbose      show the exchange with each board on stderr (password masked)\n"
    "  --cacert FILE  trust the certificate authority in FILE for TLS as well\n"
    "  --downloads DIR  the folder of the marked files: a name in this directory\n"
    "                 (made where missing; downloads when not given) or a whole path\n"
    "  --help         show this help and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Plain FTP sends the password in the clear, as every board's FTP does; ftps://\n"
    "and https:// protect it. Exit status: 0 when every board on the internet was\n"
    "called (a packet or nothing new), 1 when one failed, twkdial was stopped or\n"
    "another twkdial runs in this directory, 2 for a missing or unreadable\n"
    "configuration file or a usage error. See twkdial(1).\n";

// Returns the status instead of ending the program, so ReadArguments can hand it on as its own
// result.
int UsageError(const std::string& text) {
  std::fprintf(stderr, "twkdial: %s\nTry 'twkdial --help'.\n", text.c_str());
  return 2;
}

// The options into `options`; an exit status when the program ends here.
std::optional<int> ReadArguments(int argc, char** argv, twk::DialOptions& options) {
  // Arguments are taken from left to right, and the first that ends the run decides: "--now
  // --help" prints the help and gives 0, while "--bogus --help" has already failed with 2. An
  // option given twice keeps its last value.
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("twkdial (Tarnwick) %s\n%s", TWK_VERSION, twk::kCopyright);
      return 0;
    }
    if (arg == "--now") {
      options.now = true;
    } else if (arg == "--verbose") {
      options.verbose = true;
    } else if (arg == "--cacert" && i + 1 < argc) {
      // The increment takes the value out of the loop's way, so it is not read as an option. With
      // "--cacert" as the last argument there is no value, and it ends in the usage error below.
      options.ca_file = argv[++i];
    } else if (arg.rfind("--cacert=", 0) == 0) {
      // 9 is the length of "--cacert=", so "--cacert=ca.pem" leaves "ca.pem".
      options.ca_file = arg.substr(9);
    } else if (arg == "--downloads" && i + 1 < argc && argv[i + 1][0] != '\0') {
      // An empty DIR fails the condition in both spellings and becomes a usage error, so the
      // command line cannot set an empty folder name.
      options.downloads = argv[++i];
    } else if (arg.rfind("--downloads=", 0) == 0 && arg.size() > 12) {
      options.downloads = arg.substr(12);
    } else {
      return UsageError("unexpected argument '" + arg + "'");
    }
  }
  // No value means the run goes on; it has to differ from 0, which --help and --version return to
  // end the program with success.
  return std::nullopt;
}

// Takes the directory's lock; false after one line when it cannot be held: twkdial never runs
// without it.
bool Lock(const std::optional<twk::DirectoryLock>& lock) {
  // The optional must hold a lock by now, as it is read without a check; main emplaces it just
  // before the call.
  switch (lock->outcome()) {
    case twk::DirectoryLock::Outcome::kHeld:
      return true;
    case twk::DirectoryLock::Outcome::kBusy:
      // A holder of 0 means there is no process number to show.
      if (lock->holder() != 0) {
        std::fprintf(stderr, "Another twkdial is running in this directory (process %ld)\n",
                     lock->holder());
      } else {
        std::fprintf(stderr, "Another twkdial is running in this directory\n");
      }
      return false;
    case twk::DirectoryLock::Outcome::kRefused:
      std::fprintf(stderr, "twkdial: TWKDIAL.LCK %s: remove it to start twkdial here\n",
                   lock->refusal().c_str());
      return false;
    case twk::DirectoryLock::Outcome::kUnlocked:
      // Leaves the switch for the message below, which ends in false like each outcome but kHeld.
      break;
  }
  std::fprintf(stderr,
               "twkdial: TWKDIAL.LCK cannot be made or locked in this directory: twkdial runs "
               "only with it\n");
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  twk::DialOptions options;
  // Done before the lock is taken, so --help, --version and usage errors answer even while another
  // twkdial runs in the directory.
  if (auto status = ReadArguments(argc, argv, options)) {
    return *status;
  }
  // Before anything reads a password: no core file, no other process reading its memory.
  if (!twk::ProtectSecrets()) {
    std::fprintf(stderr, "twkdial: cannot keep its memory from a core file: not started\n");
    return 1;
  }
  twk::IgnorePipeAndFileSizeSignals();
  // Stands in main's own scope, so it outlives the block below in which RunDialer works.
  twk::TransferLibrary library;  // before any other thread
  if (!library.ready()) {
    std::fprintf(stderr, "twkdial: the transfer library could not be set up\n");
    return 1;
  }
  std::error_code error;
  // With the error code a working directory that cannot be read is reported below instead of
  // throwing; lock and Dos both need this path.
  std::string directory = std::filesystem::current_path(error).string();
  if (error) {
    std::fprintf(stderr, "twkdial: cannot read the working directory\n");
    return 2;
  }
  options.netrc_path = twk::UserNetrcPath();
  options.on_terminal = twk::IsTerminal(stdout);
  options.utf8_terminal = twk::TerminalTakesUtf8();
  // Declared outside the block because it is read after it. The block's end destroys dos, then the
  // lock, then stops, so all three are gone before Die is called.
  twk::DialOutcome outcome;
  {
    twk::StopSignals stops;
    std::optional<twk::DirectoryLock> lock;
    lock.emplace(directory, "TWKDIAL.LCK");
    if (!Lock(lock)) {
      return 1;
    }
    // Made only once the lock is held, and on the same directory the lock covers.
    twk::Dos dos(directory);
    outcome = twk::RunDialer(dos, options, stdout, stderr);
  }
  // A stop_signal of 0 means no signal ended the run, and RunDialer's status goes out as it is.
  if (outcome.stop_signal != 0) {
    std::fprintf(stderr, "twkdial: stopped by %s\n", twk::StopSignals::NameOf(outcome.stop_signal));
    twk::StopSignals::Die(outcome.stop_signal);
  }
  return outcome.status;
}
