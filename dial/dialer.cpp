// SPDX-License-Identifier: MIT
#include "dial/dialer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "dial/board_address.h"
#include "dial/file_fetch.h"
#include "dial/netrc.h"
#include "dial/packet_names.h"
#include "dial/reply_upload.h"
#include "dial/transfer.h"
#include "formats/config_files.h"
#include "formats/qwk_packet.h"
#include "formats/reply_store.h"
#include "platform/received_file.h"
#include "platform/runtime_error.h"
#include "platform/text_field.h"
#include "platform/unattended.h"

namespace twk {

namespace {

using Outcome = TransferResult::Outcome;
using Clock = std::chrono::steady_clock;

// Runs through the dialing directory in order and turns what each entry came to into one line and
// a share of the exit status. RunDialer hands a board to CallBoard, which repeats TryBoard while
// the board is busy; that opens a session and goes on by FTP or HTTP. Both ways send waiting
// replies first, then receive the packet into a ReceivedFile, which gets its final name only after
// Keep has checked it. Results travel back up as a BoardReport. A stop signal is looked for during
// transfers, between tries and after each entry.
constexpr int kTries = 3;
constexpr int kBarColumns = 79;

// What the call of one board came to, as its line says it.
struct BoardReport {
  BoardReport() = default;
  // Allows a return of {outcome, text}; the replies keep their default until the caller that sent
  // them fills them in.
  BoardReport(Outcome result, std::string line) : outcome(result), text(std::move(line)) {}

  Outcome outcome = Outcome::kFailed;
  std::string text;
  RepliesSent replies;     // what went before the packet was fetched (or after, on a first call)
  FilesFetched files;      // the marked files fetched after it
  long retry_after_s = 0;  // the wait the board asked for before another try, or 0
  std::string bbs_id;      // of the packet fetched, where it was checked
};

// The progress bar of a transfer on the terminal, drawn over itself a few times a second.
class ProgressBar {
 public:
  ProgressBar(std::FILE* out, bool shown, std::string_view board)
      : out_(out), shown_(shown), board_(Printable(board.substr(0, 20))) {}
  // Wipes the bar when a try ends, before RunDialer prints the board's line in the same place.
  ~ProgressBar() { Clear(); }

  void Show(std::int64_t now, std::int64_t total) {
    auto at = Clock::now();
    // At most ten drawings a second; a call that comes sooner is dropped, even if it is the last
    // one of the transfer.
    if (!shown_ || at - last_ < std::chrono::milliseconds(100)) {
      return;
    }
    last_ = at;
    std::string line = board_ + " ";
    // A total of 0 or less means the size is not known: only the count is shown, and nothing is
    // divided by it.
    if (total > 0) {
      constexpr int kWidth = 24;
      // With 512 of 2048 bytes, 512 * 24 / 2048 gives 6 marks and 25%. The cap at 24 keeps the
      // count of dots from going negative, which would wrap to a huge size in the cast below.
      int done = static_cast<int>(std::min<std::int64_t>(kWidth, now * kWidth / total));
      line += "[" + std::string(static_cast<std::size_t>(done), '#') +
              std::string(static_cast<std::size_t>(kWidth - done), '.') + "] " +
              std::to_string(now * 100 / total) + "% " + Grouped(now) + " of " + Grouped(total) +
              " bytes";
    } else {
      line += Grouped(now) + " bytes";
    }
    // The fixed width covers what a longer line left behind, and Clear blanks the same 79 columns.
    line.resize(kBarColumns, ' ');
    std::fprintf(out_, "\r%s\r", line.c_str());
    std::fflush(out_);
    drawn_ = true;
  }

  // Does nothing unless a bar is on the screen, so output that is no terminal gets no stray
  // carriage returns.
  void Clear() {
    if (drawn_) {
      std::fprintf(out_, "\r%s\r", std::string(kBarColumns, ' ').c_str());
      std::fflush(out_);
      drawn_ = false;
    }
  }

 private:
  std::FILE* out_;
  bool shown_;
  std::string board_;
  Clock::time_point last_{};
  bool drawn_ = false;
};

// A stop signal lets the upload in flight end, for as long as its idle limit at most: a REP
// cut off on our side may still reach the board whole (an FTP server takes what came before
// the data connection closed), while its replies, not marked sent, would go again.
class UploadGrace {
 public:
  explicit UploadGrace(long idle_timeout_s)
      : limit_(std::chrono::seconds(std::max(1L, idle_timeout_s))) {}

  // The upload, by `send`; none when a stop came before it began.
  TransferResult Upload(const std::function<TransferResult()>& send) {
    if (StopSignals::Caught() != 0) {
      return {Outcome::kStopped, "stopped"};
    }
    uploading_ = true;
    TransferResult result = send();
    uploading_ = false;
    return result;
  }
  // False when a stop signal ends the transfer in hand now.
  bool GoOn() {
    if (StopSignals::Caught() == 0) {
      return true;
    }
    if (!uploading_) {
      return false;
    }
    auto now = Clock::now();
    if (!stop_seen_) {
      stop_seen_ = now;
    }
    return now - *stop_seen_ < limit_;
  }

 private:
  Clock::duration limit_;
  bool uploading_ = false;
  std::optional<Clock::time_point> stop_seen_;
};

// One board's call: its entry, its address, the login, and what the dialer gives every call.
struct BoardCall {
  Dos& dos;
  const DialOptions& options;
  std::FILE* out;
  std::FILE* err;
  const DirectoryEntry& entry;
  const BoardAddress& address;
  Login login;
  Clock::time_point start;  // of the board's call, its first try
  UploadGrace& grace;
};

// When the board's call is over, whatever it is doing: its limit from its start.
Clock::time_point DeadlineOf(const BoardCall& call) {
  return call.start + std::chrono::seconds(call.options.call_limit_s);
}

TransferSettings SettingsFor(const BoardCall& call, ProgressBar& bar) {
  TransferSettings settings;
  settings.ca_file = call.options.ca_file;
  settings.connect_timeout_s = call.options.connect_timeout_s;
  settings.idle_timeout_s = call.options.idle_timeout_s;
  settings.build_timeout_s = call.options.build_timeout_s;
  settings.call_start = call.start;
  settings.call_deadline = DeadlineOf(call);
  if (call.options.verbose) {
    std::FILE* err = call.err;
    bool utf8 = call.options.utf8_terminal;
    settings.trace = [err, utf8](std::string_view line) {
      std::fprintf(err, "%s\n", Printable(line, utf8).c_str());
    };
  }
  settings.progress = [&bar, &grace = call.grace](std::int64_t now, std::int64_t total) {
    if (!grace.GoOn()) {
      return false;
    }
    bar.Show(now, total);
    return true;
  };
  return settings;
}

std::string TakenText(const std::string& key) {
  return key + ".QWK and " + key + ".QW0 to " + key +
         ".QW9 are all taken: start twkscan first, which imports them";
}

// True when one of the names the key gives is free.
bool AnyNameFree(Dos& dos, const std::string& key) {
  // This only looks and reserves nothing; Keep examines the names again when the packet is there.
  std::vector<std::string> names = PacketNames(key);
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& name) { return !dos.Examine(name).Present(); });
}

// The names a packet takes when the key's own are all taken (the Viewer imports a packet of any
// of them by its CONTROL.DAT): TWK00001.QWK, TWK00002.QWK, ...
std::string FallbackName(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "TWK%05d.QWK", n);
  return name;
}
constexpr int kFallbackNames = 99999;

// Checks the packet whole as the Viewer reads it, then gives it the first free name of the key,
// else any free name: a packet the board let go is never thrown away. The name and the BBS ID
// of CONTROL.DAT, or a report of why it is not kept.
std::optional<BoardReport> Keep(Dos& dos, ReceivedFile& file, const std::string& key,
                                std::string& stored, std::string* bbs_id = nullptr) {
  try {
    PacketControl control;
    QwkPacket::Check(file.ReadBack(), &control);
    if (bbs_id != nullptr) {
      *bbs_id = control.bbs_id;
    }
  } catch (const PacketError& e) {
    if (e.refused()) {  // it would fill the disk: no damage, nothing to keep either
      return BoardReport{Outcome::kFailed, "packet not kept: " + Printable(e.detail())};
    }
    return BoardReport{Outcome::kFailed, "damaged packet, not kept: " + std::string(e.what()) +
                                             " (" + Printable(e.detail()) + ")"};
  }
  for (const std::string& name : PacketNames(key)) {
    if (!dos.Examine(name).Present() && file.Publish(name)) {
      stored = name;
      return std::nullopt;
    }
  }
  for (int n = 1; n <= kFallbackNames; ++n) {
    if (std::string name = FallbackName(n); !dos.Examine(name).Present() && file.Publish(name)) {
      stored = name;
      return std::nullopt;
    }
  }
  return BoardReport{Outcome::kFailed, "not kept: " + TakenText(key)};
}

// The bytes of a packet into its file, within the room of the disk: a packet that would leave
// less than the reserve free is stopped.
class PacketWriter {
 public:
  explicit PacketWriter(ReceivedFile& file, const std::string& directory)
      : file_(file), directory_(directory) {}

  void operator()(std::string_view bytes) {
    if (file_.size() + static_cast<std::int64_t>(bytes.size()) >= checked_up_to_) {
      std::int64_t free = FreeBytes(directory_);
      if (free >= 0 && free < kReserve + kCheckEvery) {
        throw RoomError("the disk has no room for the packet beyond " + Grouped(file_.size()) +
                        " bytes (" + Grouped(free) + " bytes free)");
      }
      checked_up_to_ = file_.size() + kCheckEvery;
    }
    file_.Write(bytes);
  }

  // The packet stopped for the room of the disk.
  struct RoomError : std::runtime_error {
    using std::runtime_error::runtime_error;
  };

 private:
  static constexpr std::int64_t kReserve = 16 << 20;    // left free for everything else
  static constexpr std::int64_t kCheckEvery = 4 << 20;  // the room is looked at once so often
  ReceivedFile& file_;
  const std::string& directory_;
  std::int64_t checked_up_to_ = 0;
};

std::string StoredText(const std::string& name, std::int64_t size, Clock::duration elapsed) {
  return name + ", " + BytesIn(size, elapsed);
}

BoardReport FromTransfer(const TransferResult& result) {
  if (result.outcome == Outcome::kNothingNew) {
    return {Outcome::kNothingNew, "nothing new"};
  }
  BoardReport report{result.outcome, Printable(result.cause)};
  report.retry_after_s = result.retry_after_s;
  return report;
}

// A step that fetches the packet: whatever fails on our side (a full disk) said as its cause.
template <typename Step>
BoardReport PacketStep(Step step) {
  try {
    return step();
  } catch (const RuntimeError& e) {
    return {Outcome::kFailed, std::string(e.what()) + " (" + e.file() + "), nothing kept"};
  } catch (const PacketWriter::RoomError& e) {
    return {Outcome::kFailed, std::string(e.what()) + ", nothing kept"};
  }
}

BoardReport FetchFtpPacket(const BoardCall& call, BoardSession& session, const std::string& offered,
                           const std::string& key);

// The report of a call that a stop ended while, or after, its replies went: no packet is
// fetched after them.
std::optional<BoardReport> StoppedAfter(const RepliesSent& replies) {
  if (replies.kind != RepliesSent::Kind::kStopped && StopSignals::Caught() == 0) {
    return std::nullopt;
  }
  BoardReport report{Outcome::kStopped, replies.text};
  if (replies.kind != RepliesSent::Kind::kStopped) {
    report.replies = replies;
  }
  return report;
}

// Records the QWK ID of the packet the board handed out, which ties the replies to its entry.
// Where the record cannot be written (a disk that takes no lock), the line says so; the call
// stands, and its replies, tied to no entry, go to the one board of their QWK ID.
void KeepBoardId(const BoardCall& call, const std::string& qwk_id, BoardReport& report) {
  try {
    RememberBoardId(call.dos, call.address.Url(), qwk_id);
  } catch (const RuntimeError& e) {
    report.text += "; its QWK ID not kept for replies: " + CauseAndFile(e);
  }
}

BoardReport TryFtp(const BoardCall& call, BoardSession& session) {
  const BoardAddress& address = call.address;
  std::vector<std::string> listing;
  TransferResult listed = session.ListNames(address.Url(), address.IsTls(), listing);
  if (listed.outcome != Outcome::kDone) {
    return FromTransfer(listed);
  }
  std::vector<std::string> offered = OfferedPackets(listing);
  if (offered.empty()) {
    return {Outcome::kFailed, "no packet offered"};
  }
  if (offered.size() > 1) {
    return {Outcome::kFailed, "more than one packet offered (" + Printable(offered[0]) + ", " +
                                  Printable(offered[1]) + "): none retrieved"};
  }
  std::string key = PacketKey(offered[0], call.entry.name);
  // The replies go first, under the name the board gave its packet: <QWKID>.rep.
  std::string rep_name = offered[0].substr(0, offered[0].size() - 4) + ".rep";
  RepliesSent replies =
      SendReplies(call.dos, {address.Url(), key}, false, [&](const InputFile& rep) {
        return call.grace.Upload([&] {
          return session.Store(address.Url() + UrlEscaped(rep_name), address.IsTls(), rep);
        });
      });
  if (std::optional<BoardReport> stopped = StoppedAfter(replies)) {
    return *stopped;
  }
  BoardReport packet = PacketStep([&] { return FetchFtpPacket(call, session, offered[0], key); });
  packet.replies = std::move(replies);
  if (packet.outcome == Outcome::kDone) {
    KeepBoardId(call, key, packet);
  }
  if (packet.outcome == Outcome::kDone || packet.outcome == Outcome::kNothingNew) {
    packet.files = FetchMarkedFiles(
        call.dos, key, session, address.IsTls(),
        [&address](const std::string& path) {
          BoardAddress at = address;
          at.path = path;
          return at.Url();
        },
        call.options.downloads);
  }
  return packet;
}

BoardReport FetchFtpPacket(const BoardCall& call, BoardSession& session, const std::string& offered,
                           const std::string& key) {
  const BoardAddress& address = call.address;
  // Retrieving makes the board build the packet and move its pointers: only with a name for it.
  if (!AnyNameFree(call.dos, key)) {
    return {Outcome::kFailed, TakenText(key)};
  }
  ReceivedFile file(call.dos.directory(), key + ".QWK");
  auto start = Clock::now();
  PacketWriter writer(file, call.dos.directory());
  TransferResult got =
      session.Retrieve(address.Url() + UrlEscaped(offered), address.IsTls(), std::ref(writer));
  if (got.outcome != Outcome::kDone) {
    return FromTransfer(got);
  }
  auto elapsed = Clock::now() - start;
  std::string stored;
  if (auto refused = Keep(call.dos, file, key, stored)) {
    return *refused;
  }
  return {Outcome::kDone, StoredText(stored, file.size(), elapsed)};
}

// The last part of a URL's path: the name a packet has where the board gives none.
std::string LastPart(const std::string& path) {
  // "/bbs/qwk.ssjs?a=1" gives "qwk.ssjs". Without a slash, npos + 1 is 0 and the whole text is
  // used.
  std::string part = path.substr(path.find_last_of('/') + 1);
  return part.substr(0, part.find('?'));
}

BoardReport FetchHttpPacket(const BoardCall& call, BoardSession& session) {
  std::string url = call.address.Url();
  ReceivedFile file(call.dos.directory(), "packet");
  std::string given_name;
  auto start = Clock::now();
  PacketWriter writer(file, call.dos.directory());
  TransferResult got = session.GetPacket(url, std::ref(writer), given_name);
  if (got.outcome != Outcome::kDone) {
    return FromTransfer(got);
  }
  auto elapsed = Clock::now() - start;
  // The board keeps the packet until it is told that it arrived: one not kept is not lost.
  std::string key =
      PacketKey(given_name.empty() ? LastPart(call.address.path) : given_name, call.entry.name);
  std::string stored;
  std::string bbs_id;
  if (auto refused = Keep(call.dos, file, key, stored, &bbs_id)) {
    return *refused;
  }
  BoardReport report{Outcome::kDone, StoredText(stored, file.size(), elapsed)};
  report.files = TakeRequestedFiles(call.dos, key, stored);
  // The address names no packet: its replies go under the ID of the last one it handed out.
  KeepBoardId(call, bbs_id, report);
  report.bbs_id = bbs_id;
  std::string confirm = url + (url.find('?') == std::string::npos ? "?" : "&") +
                        "received=" + std::to_string(file.size());
  TransferResult told = session.Post(confirm);
  if (told.outcome != Outcome::kDone) {
    report.outcome = Outcome::kFailed;
    report.text += "; the board was not told that it arrived and may send it again: " +
                   FromTransfer(told).text;
  }
  return report;
}

BoardReport TryHttp(const BoardCall& call, BoardSession& session) {
  std::string url = call.address.Url();
  auto send = [&](const std::string& qwk_id) {
    return SendReplies(call.dos, {url, qwk_id}, true, [&](const InputFile& rep) {
      return call.grace.Upload([&] { return session.PostFile(url, rep); });
    });
  };
  // The replies go first, under the QWK ID of the packet the board handed out last; on the
  // first call, which learns the ID, after its packet.
  std::string known = BoardIdOf(call.dos, url);
  RepliesSent replies = known.empty() ? RepliesSent{} : send(known);
  if (std::optional<BoardReport> stopped = StoppedAfter(replies)) {
    return *stopped;
  }
  BoardReport packet = PacketStep([&] { return FetchHttpPacket(call, session); });
  if (known.empty() && !packet.bbs_id.empty() && StopSignals::Caught() == 0) {
    replies = send(packet.bbs_id);
  }
  packet.replies = std::move(replies);
  return packet;
}

// One try at the board, whatever fails on our side (a full disk) said as its cause.
BoardReport TryBoard(const BoardCall& call) {
  ProgressBar bar(call.out, call.options.on_terminal, call.entry.name);
  return PacketStep([&] {
    BoardSession session(call.login, SettingsFor(call, bar));
    return call.address.IsFtp() ? TryFtp(call, session) : TryHttp(call, session);
  });
}

// The wait before another try: the entry's delay (1 to 99 s, as the System Manager takes it), or
// the wait the board asked for, at most three times the delay.
std::chrono::milliseconds RetryWait(float delay, long retry_after_s) {
  double seconds = std::isfinite(delay) ? std::clamp(static_cast<double>(delay), 1.0, 99.0) : 1.0;
  if (retry_after_s > 0) {
    seconds = std::min(static_cast<double>(retry_after_s), 3 * seconds);
  }
  return std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000));
}

// Calls the board up to three times while it is busy, the entry's delay apart, within the time
// of its call.
BoardReport CallBoard(const BoardCall& call) {
  BoardReport report;
  RepliesSent replies;  // of the try that found replies waiting
  for (int tries = 1;; ++tries) {
    report = TryBoard(call);
    if (report.replies.kind != RepliesSent::Kind::kNone) {
      replies = report.replies;
    }
    report.replies = replies;
    if (report.outcome != Outcome::kBusy || StopSignals::Caught() != 0) {
      return report;
    }
    auto wait = RetryWait(call.entry.delay, report.retry_after_s);
    if (tries == kTries || Clock::now() + wait >= DeadlineOf(call)) {
      report.text += " (tried " + std::to_string(tries) + (tries == 1 ? " time)" : " times)");
      return report;
    }
    if (call.options.verbose) {
      std::fprintf(call.err, "twkdial: %s: %s; trying again in %.3g s\n",
                   Printable(call.entry.name).c_str(), report.text.c_str(),
                   std::chrono::duration<double>(wait).count());
    }
    if (!SleepFor(wait)) {
      report.outcome = Outcome::kStopped;
      return report;
    }
  }
}

// The name the board is given when the netrc file has no say: first and last name with one blank
// between, or the first name alone without a trailing blank.
Login UserLogin(const UserParameters& parameters) {
  std::string user = parameters.first_name;
  if (!parameters.last_name.empty()) {
    user += " " + parameters.last_name;
  }
  return {user, parameters.password};
}

// The address keeps its brackets for the URL; the login is looked up without them, "[::1]" as
// "::1".
std::string HostForNetrc(const std::string& host) {
  return host.size() > 2 && host.front() == '[' ? host.substr(1, host.size() - 2) : host;
}

// The address as a line may show it: a login typed into it (user:password@) as ****.
std::string WithoutLogin(std::string_view phone) {
  std::size_t scheme = phone.find("://");
  std::size_t start = scheme == std::string_view::npos ? 0 : scheme + 3;
  std::size_t host_end = std::min(phone.find('/', start), phone.size());
  std::size_t at = phone.substr(0, host_end).rfind('@');
  if (at == std::string_view::npos || at < start) {
    return std::string(phone);
  }
  return std::string(phone.substr(0, start)) + "****" + std::string(phone.substr(at));
}

// The line for an entry that is not called, or nothing when it is a board to call.
std::optional<BoardReport> NotCalled(const DirectoryEntry& entry, const BoardAddress& address) {
  if (address.kind == BoardAddress::Kind::kTelephone) {
    return BoardReport{Outcome::kDone,
                       "a telephone number, passed over: twkdial calls boards on the internet"};
  }
  if (address.kind == BoardAddress::Kind::kInvalid) {
    return BoardReport{Outcome::kFailed, "\"" + Printable(WithoutLogin(entry.phone)) +
                                             "\" is no board address (HOST, HOST:PORT or an "
                                             "ftp, ftps, http or https URL)"};
  }
  return std::nullopt;
}

// On failure the arguments may be partly replaced, as the parameters are read first; RunDialer
// ends with status 2 without using them.
bool ReadConfiguration(Dos& dos, std::FILE* err, UserParameters& parameters,
                       std::vector<DirectoryEntry>& entries) {
  try {
    parameters = ReadUserParameters(dos);
    entries = ReadDialingDirectory(dos);
    return true;
  } catch (const RuntimeError& e) {
    std::fprintf(err, "twkdial: %s: %s\n", e.what(), e.file().c_str());
    return false;
  }
}

// Waits for the dialing time; false when a stop came first.
bool WaitForDialingTime(const UserParameters& parameters, const DialOptions& options,
                        std::FILE* out, std::time_t when) {
  if (options.on_terminal) {
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", std::localtime(&when));
    std::fprintf(out, "twkdial: waiting until %s, the dialing time %s\n", text,
                 parameters.dialing_time.c_str());
    std::fflush(out);
  }
  return SleepUntil(std::chrono::system_clock::from_time_t(when));
}

}  // namespace

std::optional<std::time_t> NextDialingTime(std::string_view hhmmss, std::time_t now) {
  // Reads two digits at a position, or gives -1 when they are no digits or above the limit. It
  // does not check the length, so the test of size and colons has to run before its first use.
  auto two = [&](std::size_t at, int limit) -> int {
    char a = hhmmss[at];
    char b = hhmmss[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9' || (a - '0') * 10 + (b - '0') > limit) {
      return -1;
    }
    return (a - '0') * 10 + (b - '0');
  };
  if (hhmmss.size() != 8 || hhmmss[2] != ':' || hhmmss[5] != ':') {
    return std::nullopt;
  }
  int hour = two(0, 23);
  int minute = two(3, 59);
  int second = two(6, 59);
  if (hour < 0 || minute < 0 || second < 0) {
    return std::nullopt;
  }
  // At 23:00 a time of 06:30:00 has passed today, so the second round returns tomorrow's. A time
  // equal to now counts as today's.
  for (int day = 0; day < 2; ++day) {
    std::tm at = *std::localtime(&now);
    // May run past the end of the month; mktime carries day 32 over into the next one.
    at.tm_mday += day;
    at.tm_hour = hour;
    at.tm_min = minute;
    at.tm_sec = second;
    // Lets mktime find out whether daylight saving time holds on that day; the flag copied from
    // now could be an hour off for tomorrow.
    at.tm_isdst = -1;
    std::time_t when = std::mktime(&at);
    if (when >= now) {
      return when;
    }
  }
  return std::nullopt;
}

DialOutcome RunDialer(Dos& dos, const DialOptions& options, std::FILE* out, std::FILE* err) {
  UserParameters parameters;
  std::vector<DirectoryEntry> entries;
  if (!ReadConfiguration(dos, err, parameters, entries)) {
    return {2};
  }
  if (!options.now) {
    auto when = NextDialingTime(parameters.dialing_time, std::time(nullptr));
    if (!when) {
      std::fprintf(err, "twkdial: the dialing time \"%s\" of twk.dt1 is no time hh:mm:ss\n",
                   Printable(parameters.dialing_time).c_str());
      return {2};
    }
    if (!WaitForDialingTime(parameters, options, out, *when)) {
      return {1, StopSignals::Caught()};
    }
    // What was changed while it waited counts.
    if (!ReadConfiguration(dos, err, parameters, entries)) {
      return {2};
    }
  }
  NetrcFile netrc = ReadNetrcFile(options.netrc_path);
  if (!netrc.refusal.empty()) {
    std::fprintf(err, "twkdial: %s\n", Printable(netrc.refusal, options.utf8_terminal).c_str());
    return {2};
  }
  dos.RemoveStaleTemporaries();
  int status = 0;
  for (const DirectoryEntry& entry : entries) {
    BoardAddress address = ParseBoardAddress(entry.phone);
    std::optional<BoardReport> report = NotCalled(entry, address);
    if (!report) {
      BoardLogin login = LoginFor(HostForNetrc(address.host), UserLogin(parameters), netrc);
      UploadGrace grace(options.idle_timeout_s);
      report =
          CallBoard({dos, options, out, err, entry, address, login.login, Clock::now(), grace});
      if (login.netrc_without_password) {
        report->text += " (no password sent: the .netrc entry for " + Printable(address.host) +
                        " gives a login without one)";
      }
    }
    int stop = StopSignals::Caught();
    if (report->outcome == Outcome::kStopped) {
      report->text =
          "stopped by " + std::string(StopSignals::NameOf(stop)) +
          (report->replies.kind == RepliesSent::Kind::kSent ? ", no packet kept"
                                                            : ", nothing of this call kept");
    }
    const RepliesSent& replies = report->replies;
    const FilesFetched& files = report->files;
    std::string line = Printable(entry.name) + ": " +
                       (replies.text.empty() ? "" : replies.text + "; ") + report->text +
                       (files.text.empty() ? "" : "; " + files.text);
    std::fprintf(out, "%s\n", Printable(line, options.utf8_terminal).c_str());
    std::fflush(out);
    if ((report->outcome != Outcome::kDone && report->outcome != Outcome::kNothingNew) ||
        replies.kind == RepliesSent::Kind::kFailed || files.kind == FilesFetched::Kind::kFailed) {
      status = 1;
    }
    if (stop != 0 || report->outcome == Outcome::kStopped) {
      return {1, stop};
    }
  }
  return {status};
}

}  // namespace twk
