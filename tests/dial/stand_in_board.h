// SPDX-License-Identifier: MIT
#pragma once
// The dialer's tests: a stand-in board (tests/dial/board_server.py, run by the system's Python,
// whose Debian packages hold the FTP server library) on 127.0.0.1, stopped when the object
// goes; and a data directory with the configuration that names it.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/config_files.h"
#include "formats/qwk_reply.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "platform/headless/scratch_dir.h"

namespace twk::test {

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string ExamplePacketPath() {
  return std::string(TWK_SOURCE_DIR) + "/examples/packets/FERNHOLM.QWK";
}
inline std::string FixturePacketPath(const std::string& name) {
  return std::string(TWK_BINARY_DIR) + "/packets/" + name;
}

// What the board did with one message of a REP, as its report says (tests/dial/board_rep.py).
struct BoardMessage {
  // "stored in conference N", "stored as e-mail", "dropped: REASON", "skipped: REASON", "not
  // stored: REASON".
  std::string outcome;
  std::map<std::string, std::string> fields;  // Private, To, From, Subject, Replied-To, ...
  std::vector<std::string> text;              // as posted, in UTF-8; a control byte as \xNN

  std::string Field(const std::string& name) const {
    auto found = fields.find(name);
    return found == fields.end() ? "(none)" : found->second;
  }
};

// What the board did with a REP: "REP taken", "REP refused: REASON" or "REP set aside: REASON",
// and with each of its messages.
struct BoardVerdict {
  std::string packet;
  std::vector<BoardMessage> messages;
};

inline BoardVerdict ReadVerdict(const std::string& report) {
  BoardVerdict verdict;
  std::istringstream lines(report);
  std::getline(lines, verdict.packet);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("MESSAGE ", 0) == 0) {
      verdict.messages.emplace_back().outcome = line.substr(line.find(' ', 8) + 1);
    } else if (line.rfind("Text: ", 0) == 0 && !verdict.messages.empty()) {
      verdict.messages.back().text.push_back(line.substr(6));
    } else if (std::size_t colon = line.find(": ");
               colon != std::string::npos && !verdict.messages.empty()) {
      verdict.messages.back().fields[line.substr(0, colon)] = line.substr(colon + 2);
    }
  }
  return verdict;
}

// What is wrong with the board's verdict on replies it should have taken as written: each
// stored in its conference, from the caller's name on the board (the alias of its packet),
// To and Subject whole, public, its text as typed with no control byte; "" when nothing is.
inline std::string NotAsWritten(const BoardVerdict& verdict, const std::vector<Reply>& replies,
                                const std::string& alias = "DORIAN VALECOURT") {
  std::ostringstream wrong;
  if (verdict.packet != "REP taken") {
    wrong << verdict.packet << "; ";
  }
  if (verdict.messages.size() != replies.size()) {
    wrong << verdict.messages.size() << " messages for " << replies.size() << " replies";
    return wrong.str();
  }
  for (std::size_t i = 0; i < replies.size(); ++i) {
    const Reply& reply = replies[i];
    const BoardMessage& got = verdict.messages[i];
    auto expect = [&](const std::string& what, const std::string& value, const std::string& want) {
      if (value != want) {
        wrong << "message " << i + 1 << " " << what << ": \"" << value << "\" for \"" << want
              << "\"; ";
      }
    };
    expect("outcome", got.outcome, "stored in conference " + std::to_string(reply.conference));
    expect("To", got.Field("To"), Cp437ToUtf8(reply.to));
    expect("From", got.Field("From"), alias);
    expect("Subject", got.Field("Subject"), Cp437ToUtf8(reply.subject));
    expect("Private", got.Field("Private"), "no");
    expect("Control-Bytes", got.Field("Control-Bytes"), "0");
    std::string text;
    std::string want;
    for (const std::string& line : got.text) {
      text += line + "|";
    }
    for (const std::string& line : reply.lines) {
      want += Cp437ToUtf8(line) + "|";
    }
    expect("text", text, want);
  }
  return wrong.str();
}

class StandInBoard {
 public:
  // `args`: the kind (ftp, http, silent) and the server's options; packets waiting are those
  // given, copied in order. With `board_json`, the board of tests/dial/board_state.py that it
  // describes, which builds its packets itself.
  explicit StandInBoard(std::vector<std::string> args, const std::vector<std::string>& packets = {},
                        const std::string& board_json = {}) {
    std::filesystem::create_directories(root_.PathOf("pending"));
    if (!board_json.empty()) {
      root_.Write("board.json", board_json);
      args.push_back("--stateful");
    }
    for (std::size_t i = 0; i < packets.size(); ++i) {
      std::filesystem::copy_file(packets[i], root_.PathOf("pending/" + std::to_string(i) + ".qwk"));
    }
    args.insert(args.end(), {"--root", root_.path(), "--log", root_.PathOf("log")});
    Start(args);
  }
  ~StandInBoard() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  StandInBoard(const StandInBoard&) = delete;
  StandInBoard& operator=(const StandInBoard&) = delete;

  int port() const { return port_; }
  // What the phone-number field holds for it: host and port.
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  // What the board saw: LOGIN, LOGIN FAILED, RETR, SENT, GET, POST, STOR, RECEIVED lines.
  std::string Log() const { return ReadText(root_.PathOf("log")); }
  int Count(const std::string& line_start) const {
    std::istringstream lines(Log());
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
      count += line.rfind(line_start, 0) == 0 ? 1 : 0;
    }
    return count;
  }
  // The uploads the board took whole, in the order they came.
  std::vector<std::string> Received() const {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(root_.PathOf("received"))) {
      if (entry.path().extension() != ".report") {
        paths.push_back(entry.path().string());
      }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
  }
  // A file of the board's folder: state.json, home/... .
  std::string PathOf(const std::string& name) const { return root_.PathOf(name); }
  // What the board did with each upload it took, in the order they came.
  std::vector<BoardVerdict> Verdicts() const {
    std::vector<BoardVerdict> verdicts;
    for (const std::string& path : Received()) {
      verdicts.push_back(ReadVerdict(ReadText(path + ".report")));
    }
    return verdicts;
  }
  std::size_t Pending() const {
    auto entries = std::filesystem::directory_iterator(root_.PathOf("pending"));
    return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
  }

 private:
  void Start(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) {
      throw std::runtime_error("pipe");
    }
    std::vector<std::string> command{TWK_SYSTEM_PYTHON,
                                     std::string(TWK_SOURCE_DIR) + "/tests/dial/board_server.py"};
    command.insert(command.end(), args.begin(), args.end());
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      std::vector<char*> argv;
      for (std::string& arg : command) {
        argv.push_back(arg.data());
      }
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    // The first line is the port; a server that does not start in 20 s fails the test.
    std::string line;
    pollfd wait{out[0], POLLIN, 0};
    char c = 0;
    while (poll(&wait, 1, 20000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') {
      line += c;
    }
    close(out[0]);
    port_ = line.empty() ? 0 : std::stoi(line);
    if (port_ == 0) {
      throw std::runtime_error("the stand-in board did not start: " + command[1]);
    }
  }

  ScratchDir root_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// A port on 127.0.0.1 that nothing listens on.
inline int ClosedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// The user parameters of the tests: DORIAN VALECOURT, password SECRET, dialing at 08:00:00.
inline void WriteConfiguration(Dos& dos, const std::vector<DirectoryEntry>& entries,
                               const std::string& password = "SECRET",
                               const std::string& dialing_time = "08:00:00") {
  WriteUserParameters(dos, UserParameters{"DORIAN", "VALECOURT", password, dialing_time, "0"});
  WriteDialingDirectory(dos, entries);
}

inline DirectoryEntry Board(const std::string& phone, const std::string& name = "HispaMSX BBS") {
  return DirectoryEntry{name, phone, "2400", 1};
}

// A certificate for 127.0.0.1 and its key, made by openssl in the directory: cert.pem, key.pem.
inline void MakeCertificate(const ScratchDir& dir) {
  std::string command =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
      "-nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 "
      "-keyout " +
      dir.PathOf("key.pem") + " -out " + dir.PathOf("cert.pem") + " 2>/dev/null";
  if (std::system(command.c_str()) != 0) {
    throw std::runtime_error("openssl could not make a certificate");
  }
}

}  // namespace twk::test
