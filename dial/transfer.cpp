// SPDX-License-Identifier: MIT
// The one file that uses libcurl, as its examples do: one easy handle per board, run on a multi
// handle of its own that keeps the connection, the bytes through a write callback, the progress
// through CURLOPT_XFERINFOFUNCTION, every option checked, every CURLcode turned into the cause a
// user reads, timeouts and certificate checks set explicitly.
#include "dial/transfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <exception>
#include <memory>
#include <optional>

#include "platform/text_field.h"

namespace twk {

namespace {

using Outcome = TransferResult::Outcome;

// Carries out the exchanges with one board over FTP or HTTP. A session method builds a Call on its
// stack, Prepare sets the handle's options from it, and Perform runs the transfer and turns
// libcurl's code and the server's status into a TransferResult. Meanwhile the callbacks share that
// Call: they pass bytes to the sink or collect a listing, keep the last server reply, feed uploads
// and ask whether to go on. Prepare wipes earlier options, so Call's http flag must be set before
// it and further options after it.
constexpr std::size_t kListingLimit = 1 << 20;  // a listing longer than this is no board's
// A long, because curl_easy_setopt is variadic and reads numeric options as long; an int would not
// be converted.
constexpr long kBufferBytes = 256 * 1024;

constexpr int kLongestWaitMs = 1000;  // for a library that names no socket and no time

CURL* Handle(void* curl) {
  return static_cast<CURL*>(curl);
}

CURLM* MultiHandle(void* multi) {
  return static_cast<CURLM*>(multi);
}

std::string_view WithoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
    line.remove_suffix(1);
  }
  return line;
}

// The file name of a Content-Disposition header's value: filename="NAME" or filename=NAME.
std::string DispositionName(std::string_view value) {
  for (std::size_t at = 0; (at = value.find('=', at)) != std::string_view::npos; ++at) {
    std::size_t start = value.find_last_of("; \t", at);
    std::string_view key = value.substr(start == std::string_view::npos ? 0 : start + 1,
                                        at - (start == std::string_view::npos ? 0 : start + 1));
    if (!SameFolded(key, "filename")) {
      continue;
    }
    std::string_view rest = value.substr(at + 1);
    if (!rest.empty() && rest.front() == '"') {
      return std::string(rest.substr(1, rest.find('"', 1) - 1));
    }
    return std::string(rest.substr(0, rest.find_first_of("; \t")));
  }
  return {};
}

// The seconds of a Retry-After value; 0 for none or for the date form.
long RetryAfterSeconds(std::string_view value) {
  std::string_view digits = TrimmedView(value);
  if (digits.empty() || digits.size() > 6 ||
      digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return 0;
  }
  return std::stol(std::string(digits));
}

std::string SecondsText(long seconds) {
  return seconds % 60 == 0 && seconds >= 60 ? std::to_string(seconds / 60) + " min"
                                            : std::to_string(seconds) + " s";
}

// Causes worth another try: the board cannot be reached, or dropped the transfer.
bool IsPassing(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
      return true;
    default:
      return false;
  }
}

// The pace of a transfer, from the progress function: given up when it brings too little for
// too long (tried again, as any cut transfer), when nothing comes before the first byte's limit,
// or when the call's time is out.
class Pace {
 public:
  Pace(const TransferSettings& settings, bool building)
      : settings_(settings), start_(TransferClock::now()), building_(building) {}

  // Why the transfer is to be given up now, or nothing.
  std::optional<TransferResult> Check(std::int64_t bytes, std::int64_t total) {
    auto now = TransferClock::now();
    if (now > Deadline(total)) {
      auto took =
          std::chrono::duration_cast<std::chrono::seconds>(Deadline(total) - settings_.call_start);
      return TransferResult{Outcome::kFailed, "the call took longer than " +
                                                  SecondsText(static_cast<long>(took.count()))};
    }
    if (bytes == 0) {
      return FirstByteLate(now);
    }
    if (total > 0 && bytes >= total) {
      samples_.clear();  // all there: what follows is the board's answer, under its own limit
      return std::nullopt;
    }
    if (samples_.empty() || now - samples_.back().first >= std::chrono::seconds(1)) {
      samples_.emplace_back(now, bytes);
    }
    const auto window = std::chrono::seconds(settings_.idle_timeout_s);
    while (samples_.size() > 1 && now - samples_[1].first >= window) {
      samples_.pop_front();
    }
    if (now - samples_.front().first >= window &&
        bytes - samples_.front().second <
            settings_.slowest_bytes_per_s * settings_.idle_timeout_s) {
      return TransferResult{Outcome::kBusy,
                            "slower than " + std::to_string(settings_.slowest_bytes_per_s) +
                                " bytes a second for " + SecondsText(settings_.idle_timeout_s)};
    }
    return std::nullopt;
  }

 private:
  // Before the first byte: the connect limit and the idle limit, or for a packet the board
  // builds, the build limit.
  std::optional<TransferResult> FirstByteLate(TransferClock::time_point now) const {
    long limit_s = building_ ? settings_.build_timeout_s : settings_.idle_timeout_s;
    if (now - start_ <= std::chrono::seconds(settings_.connect_timeout_s + limit_s)) {
      return std::nullopt;
    }
    if (building_) {
      return TransferResult{Outcome::kFailed,
                            "the board did not send the packet within " + SecondsText(limit_s)};
    }
    return TransferResult{Outcome::kNoAnswer,
                          "the board did not answer within " + SecondsText(limit_s)};
  }

  TransferClock::time_point Deadline(std::int64_t total) const {
    if (settings_.call_deadline == TransferClock::time_point::max() || total <= 0) {
      return settings_.call_deadline;
    }
    auto slowest =
        settings_.call_start + std::chrono::seconds(total / settings_.slowest_bytes_per_s);
    return std::max(settings_.call_deadline, slowest);
  }

  const TransferSettings& settings_;
  TransferClock::time_point start_;
  bool building_;
  std::deque<std::pair<TransferClock::time_point, std::int64_t>> samples_;
};

// What one call is and what it gathers while the library runs it.
struct Call {
  enum class Kind { kListing, kRetrieval, kStore, kGet, kConfirm, kPostFile };

  Call(CURL* handle, CURLM* runner, Kind what, const TransferSettings* given,
       const BoardSession* masking)
      : curl(handle),
        multi(runner),
        kind(what),
        http(what == Kind::kGet || what == Kind::kConfirm || what == Kind::kPostFile),
        uploading(what == Kind::kStore || what == Kind::kPostFile),
        settings(given),
        session(masking),
        pace(*given, what == Kind::kRetrieval) {}

  CURL* curl = nullptr;
  CURLM* multi = nullptr;  // runs it, and keeps the connection between calls
  Kind kind;
  bool http = false;
  bool uploading = false;  // the progress is that of the bytes sent
  const TransferSettings* settings = nullptr;
  const BoardSession* session = nullptr;  // masks what is traced
  Pace pace;
  const PacketSink* sink = nullptr;
  const InputFile* source = nullptr;  // an upload's
  std::int64_t sent = 0;
  std::int64_t received = 0;
  std::string body;            // a listing, where there is no sink
  std::string file_name;       // HTTP: Content-Disposition's
  std::string reply;           // the server's last reply line (FTP) or status line (HTTP)
  long retry_after_s = 0;      // HTTP: Retry-After's
  std::exception_ptr failure;  // thrown by the sink
  std::string refused;         // an option the library refused, or why a callback stopped it
  std::optional<TransferResult> given_up;  // by the pace
  bool stopped = false;                    // the progress function said stop
  char error[CURL_ERROR_SIZE] = {};
};

// Sets an option; the first one the library refuses is kept as the call's cause, and the call
// is not made.
template <typename Value>
void Set(Call& call, CURLoption option, Value value) {
  if (!call.refused.empty()) {
    return;
  }
  CURLcode code = curl_easy_setopt(call.curl, option, value);
  if (code != CURLE_OK) {
    const curl_easyoption* known = curl_easy_option_by_id(option);
    call.refused = "the transfer library refused its option " +
                   std::string(known != nullptr ? known->name : std::to_string(option)) + " (" +
                   curl_easy_strerror(code) + ")";
  }
}

std::int64_t AnnouncedLength(CURL* curl) {
  curl_off_t length = -1;
  curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  return length;
}

std::size_t WriteBytes(char* data, std::size_t size, std::size_t count, void* user) {
  auto& call = *static_cast<Call*>(user);
  std::size_t bytes = size * count;
  if (call.sink == nullptr) {
    if (call.body.size() + bytes > kListingLimit) {
      call.refused = "the board's listing is longer than 1 MiB";
      return 0;
    }
    call.body.append(data, bytes);
    return bytes;
  }
  if (call.http) {
    // Only a packet is stored: the text of an error reply is none.
    long status = 0;
    curl_easy_getinfo(call.curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
      return bytes;
    }
  }
  std::int64_t announced = AnnouncedLength(call.curl);
  call.received += static_cast<std::int64_t>(bytes);
  if (announced >= 0 && call.received > announced) {
    call.refused = "the board sent more than the " + Grouped(announced) + " bytes it announced";
    return 0;
  }
  if (call.received > kLargestPacket) {
    call.refused = "the packet is larger than 2 GiB";
    return 0;
  }
  try {
    (*call.sink)(std::string_view(data, bytes));
  } catch (...) {
    call.failure = std::current_exception();
    return 0;
  }
  return bytes;
}

std::size_t HeaderLine(char* data, std::size_t size, std::size_t count, void* user) {
  auto& call = *static_cast<Call*>(user);
  std::string_view line = WithoutLineEnd(std::string_view(data, size * count));
  if (call.http) {
    if (StartsFolded(line, "HTTP/")) {
      call.reply = std::string(line);
      call.retry_after_s = 0;
    } else if (StartsFolded(line, "Content-Disposition:")) {
      call.file_name = DispositionName(line.substr(20));
    } else if (StartsFolded(line, "Retry-After:")) {
      call.retry_after_s = RetryAfterSeconds(line.substr(12));
    }
  } else if (!line.empty() && std::isdigit(static_cast<unsigned char>(line.front()))) {
    call.reply = std::string(line);
  }
  return size * count;
}

std::size_t ReadBytes(char* data, std::size_t size, std::size_t count, void* user) {
  auto& call = *static_cast<Call*>(user);
  try {
    // A read of 0 bytes tells libcurl that the file has ended.
    std::size_t got = call.source->ReadAt(data, size * count, call.sent);
    call.sent += static_cast<std::int64_t>(got);
    return got;
  } catch (...) {
    call.failure = std::current_exception();
    // libcurl reports this abort with the same code as a stop by Progress; only the parked
    // exception tells them apart.
    return CURL_READFUNC_ABORT;
  }
}

int Progress(void* user, curl_off_t total, curl_off_t now, curl_off_t up_total, curl_off_t up_now) {
  auto& call = *static_cast<Call*>(user);
  const auto& progress = call.settings->progress;
  if (call.uploading) {
    total = up_total;
    now = up_now;
  }
  if (progress && !progress(now, total)) {
    call.stopped = true;
    return 1;
  }
  if ((call.given_up = call.pace.Check(now, total))) {
    return 1;
  }
  return 0;
}

int Trace(CURL*, curl_infotype type, char* data, std::size_t size, void* user) {
  auto& call = *static_cast<Call*>(user);
  const char* mark = type == CURLINFO_TEXT         ? "* "
                     : type == CURLINFO_HEADER_IN  ? "< "
                     : type == CURLINFO_HEADER_OUT ? "> "
                                                   : nullptr;
  if (mark == nullptr) {
    return 0;  // the data itself is not traced
  }
  std::string_view text(data, size);
  // One call may bring several lines. They are split before masking because Masked recognises
  // "PASS " and the authorization headers only at the start of its text, which is also why the
  // mark is added afterwards.
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = WithoutLineEnd(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty()) {
      call.settings->trace(mark + call.session->Masked(line));
    }
  }
  return 0;
}

// The options every call sets anew: the login, the timeouts, the checks of TLS, the proxies, the
// callbacks.
void Prepare(Call& call, const Login& login, const std::string& url, bool tls) {
  curl_easy_reset(call.curl);  // the connection stays
  const TransferSettings& settings = *call.settings;
  Set(call, CURLOPT_URL, url.c_str());
  Set(call, CURLOPT_PROTOCOLS_STR, call.http ? "http,https" : "ftp");
  Set(call, CURLOPT_FOLLOWLOCATION, 0L);
  Set(call, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
  Set(call, CURLOPT_USERNAME, login.user.c_str());
  Set(call, CURLOPT_PASSWORD, login.password.c_str());
  Set(call, CURLOPT_NOSIGNAL, 1L);
  Set(call, CURLOPT_ERRORBUFFER, call.error);
  Set(call, CURLOPT_CONNECTTIMEOUT, settings.connect_timeout_s);
  Set(call, CURLOPT_SERVER_RESPONSE_TIMEOUT,
      call.kind == Call::Kind::kRetrieval ? settings.build_timeout_s : settings.idle_timeout_s);
  Set(call, CURLOPT_SSL_VERIFYPEER, 1L);
  Set(call, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings.ca_file.empty()) {
    Set(call, CURLOPT_CAINFO, settings.ca_file.c_str());
  }
  // Through a proxy only inside a tunnel to the board, and only with TLS inside it.
  if (tls) {
    Set(call, CURLOPT_HTTPPROXYTUNNEL, 1L);
  } else {
    Set(call, CURLOPT_NOPROXY, "*");
  }
  if (!call.http) {
    Set(call, CURLOPT_USE_SSL, static_cast<long>(tls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
    // The path goes to the server whole, as listed: no CWD into what a name may hold.
    Set(call, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
  } else {
    Set(call, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
  }
  Set(call, CURLOPT_BUFFERSIZE, kBufferBytes);
  Set(call, CURLOPT_WRITEFUNCTION, WriteBytes);
  Set(call, CURLOPT_WRITEDATA, &call);
  Set(call, CURLOPT_HEADERFUNCTION, HeaderLine);
  Set(call, CURLOPT_HEADERDATA, &call);
  Set(call, CURLOPT_NOPROGRESS, 0L);
  Set(call, CURLOPT_XFERINFOFUNCTION, Progress);
  Set(call, CURLOPT_XFERINFODATA, &call);
  if (settings.trace) {
    Set(call, CURLOPT_VERBOSE, 1L);
    Set(call, CURLOPT_DEBUGFUNCTION, Trace);
    Set(call, CURLOPT_DEBUGDATA, &call);
  }
}

// The outcome of an HTTP reply that came whole, by what was asked.
TransferResult OfHttpStatus(const Call& call, long status) {
  std::string cause =
      "the board answered " + (call.reply.empty() ? std::to_string(status) : Printable(call.reply));
  bool confirming = call.kind == Call::Kind::kConfirm;
  if (status == 200) {
    return {Outcome::kDone, {}};
  }
  if (status == 204) {
    // To the GET: nothing new; to ?received=: "packet removed", the confirmation.
    return {confirming ? Outcome::kDone : Outcome::kNothingNew, {}};
  }
  if (status == 409 && call.kind == Call::Kind::kPostFile) {
    return {Outcome::kPending, cause};
  }
  if (status == 401 || status == 403) {
    return {Outcome::kLoginRefused, "login refused (" + Printable(call.reply) + ")"};
  }
  if (status == 400 && confirming) {
    return {Outcome::kFailed,
            "the board took the length for another packet's (" + Printable(call.reply) + ")"};
  }
  if (status == 408 || status == 429 || status == 502 || status == 503 || status == 504) {
    return {Outcome::kBusy, cause, call.retry_after_s};
  }
  return {Outcome::kFailed, cause};
}

// What the library's error comes to, in words where the words are ours.
TransferResult OfError(const Call& call, CURLcode code, long status) {
  const std::string library = call.error[0] != '\0' ? call.error : curl_easy_strerror(code);
  std::string reply = call.reply.empty() ? "" : " (" + Printable(call.reply) + ")";
  if (code == CURLE_LOGIN_DENIED || (!call.http && status == 530)) {
    return {Outcome::kLoginRefused, "login refused" + reply};
  }
  if (call.kind == Call::Kind::kRetrieval && status == 550) {
    return {Outcome::kNothingNew, {}};
  }
  if (code == CURLE_OPERATION_TIMEDOUT && call.reply.empty() && call.received == 0) {
    return {Outcome::kNoAnswer,
            "the board did not answer within " + SecondsText(call.settings->connect_timeout_s)};
  }
  if (code == CURLE_OPERATION_TIMEDOUT) {
    long limit = call.kind == Call::Kind::kRetrieval ? call.settings->build_timeout_s
                                                     : call.settings->idle_timeout_s;
    return {Outcome::kBusy, "the board did not answer within " + SecondsText(limit) + reply};
  }
  if (code == CURLE_UNSUPPORTED_PROTOCOL && call.http && status == 0) {
    return {Outcome::kFailed, "not an HTTP server"};  // an answer without an HTTP status line
  }
  if (code == CURLE_WEIRD_SERVER_REPLY) {
    return {Outcome::kFailed, call.http ? "not an HTTP server" : "not an FTP server" + reply};
  }
  if (code == CURLE_COULDNT_CONNECT) {
    return {Outcome::kBusy, "the board refused the connection"};
  }
  if (code == CURLE_PARTIAL_FILE) {
    std::int64_t announced = AnnouncedLength(call.curl);
    std::string what = call.kind == Call::Kind::kListing ? "the listing" : "the packet";
    return {Outcome::kBusy, what + " was cut short after " + Grouped(call.received) +
                                (announced > 0 ? " of " + Grouped(announced) : std::string()) +
                                " bytes"};
  }
  std::string cause = library;
  if (!call.http && status >= 400) {
    cause += reply;
  }
  return {IsPassing(code) ? Outcome::kBusy : Outcome::kFailed, Printable(cause)};
}

// Whether the library names no socket to wait on.
bool WaitsOnNoSocket(CURLM* multi) {
  fd_set read, write, error;
  FD_ZERO(&read);
  FD_ZERO(&write);
  FD_ZERO(&error);
  int highest = -1;
  return curl_multi_fdset(multi, &read, &write, &error, &highest) == CURLM_OK && highest < 0;
}

// Runs the handle's transfer on the multi handle to its end, waiting on the library's sockets
// and timers in between. After a board's answer to EPSV or PASV, the library may go on to the
// data connection only on its next run while naming nothing to wait on (curl_easy_perform then
// sleeps a whole second, on every small transfer of a loaded machine): such a pass is run again
// at once, and only a second one in a row waits for the library's time.
CURLcode RunTransfer(Call& call) {
  CURLM* multi = call.multi;
  CURLMcode failed = curl_multi_add_handle(multi, call.curl);
  bool nothing_named = false;
  for (int running = 1; failed == CURLM_OK && running > 0;) {
    failed = curl_multi_perform(multi, &running);
    if (failed != CURLM_OK || running == 0) {
      break;
    }
    if (WaitsOnNoSocket(multi) && !nothing_named) {
      nothing_named = true;
      continue;
    }
    nothing_named = false;
    long wait_ms = -1;
    curl_multi_timeout(multi, &wait_ms);
    if (wait_ms < 0 || wait_ms > kLongestWaitMs) {
      wait_ms = kLongestWaitMs;
    }
    failed = curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait_ms), nullptr);
  }
  CURLcode code = CURLE_OK;
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == call.curl) {
      code = message->data.result;
    }
  }
  curl_multi_remove_handle(multi, call.curl);
  if (failed != CURLM_OK && call.refused.empty()) {
    call.refused = "the transfer library failed (" + std::string(curl_multi_strerror(failed)) + ")";
  }
  return code;
}

// Runs the prepared call and says what it came to.
TransferResult Perform(Call& call) {
  if (!call.refused.empty()) {
    return {Outcome::kFailed, call.refused};
  }
  CURLcode code = RunTransfer(call);
  if (call.failure) {
    std::rethrow_exception(call.failure);
  }
  long status = 0;
  curl_easy_getinfo(call.curl, CURLINFO_RESPONSE_CODE, &status);
  if (call.stopped) {
    return {Outcome::kStopped, "stopped"};
  }
  if (call.given_up) {
    return *call.given_up;
  }
  if (!call.refused.empty()) {
    return {Outcome::kFailed, call.refused};
  }
  TransferResult result = code == CURLE_OK ? (call.http ? OfHttpStatus(call, status)
                                                        : TransferResult{Outcome::kDone, {}})
                                           : OfError(call, code, status);
  result.cause = call.session->Masked(result.cause);
  return result;
}

// An upload's outcome: done only when the server took every byte of the file.
TransferResult Uploaded(Call& call, TransferResult result) {
  curl_off_t sent = 0;
  curl_easy_getinfo(call.curl, CURLINFO_SIZE_UPLOAD_T, &sent);
  if (result.outcome == Outcome::kDone && sent != call.source->size()) {
    return {Outcome::kFailed,
            "the board took " + Grouped(sent) + " of " + Grouped(call.source->size()) + " bytes"};
  }
  return result;
}

void PrepareUpload(Call& call, const InputFile& file) {
  call.source = &file;
  Set(call, CURLOPT_READFUNCTION, ReadBytes);
  Set(call, CURLOPT_READDATA, &call);
}

std::string UrlEscapedAs(std::string_view text, const char* hex) {
  std::string out;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += hex[byte >> 4];
      out += hex[byte & 15];
    }
  }
  return out;
}

}  // namespace

TransferLibrary::TransferLibrary() : ready_(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {}

TransferLibrary::~TransferLibrary() {
  if (ready_) {
    curl_global_cleanup();
  }
}

BoardSession::BoardSession(Login login, TransferSettings settings)
    : login_(std::move(login)),
      settings_(std::move(settings)),
      curl_(curl_easy_init()),
      multi_(curl_multi_init()) {}

BoardSession::~BoardSession() {
  curl_multi_cleanup(MultiHandle(multi_));  // closes the connection it keeps
  curl_easy_cleanup(Handle(curl_));
}

std::string BoardSession::Masked(std::string_view text) const {
  // The password's own command and headers show no part of it, whatever else they hold.
  for (std::string_view prefix : {"PASS ", "Authorization:", "Proxy-Authorization:"}) {
    if (StartsFolded(text, prefix)) {
      return std::string(prefix) + (prefix.back() == ' ' ? "****" : " ****");
    }
  }
  std::string out(text);
  if (login_.password.empty()) {
    return out;
  }
  for (const std::string& form :
       {login_.password, UrlEscapedAs(login_.password, "0123456789ABCDEF"),
        UrlEscapedAs(login_.password, "0123456789abcdef")}) {
    for (std::size_t at = 0; (at = out.find(form, at)) != std::string::npos;) {
      out.replace(at, form.size(), "****");
      at += 4;
    }
  }
  return out;
}

namespace {

// A call of the session: a handle to run it on, or the cause why there is none.
TransferResult WithoutHandle() {
  return {Outcome::kFailed, "the transfer library could not start a transfer"};
}

}  // namespace

TransferResult BoardSession::ListNames(const std::string& url, bool tls,
                                       std::vector<std::string>& names) {
  names.clear();
  if (curl_ == nullptr || multi_ == nullptr) {
    return WithoutHandle();
  }
  Call call(Handle(curl_), MultiHandle(multi_), Call::Kind::kListing, &settings_, this);
  Prepare(call, login_, url, tls);
  Set(call, CURLOPT_DIRLISTONLY, 1L);
  TransferResult result = Perform(call);
  std::string_view body = call.body;
  while (!body.empty()) {
    std::size_t end = body.find('\n');
    std::string_view line = WithoutLineEnd(body.substr(0, end));
    body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
    if (!line.empty()) {
      names.emplace_back(line);
    }
  }
  return result;
}

TransferResult BoardSession::Retrieve(const std::string& url, bool tls, const PacketSink& sink,
                                      bool generated) {
  if (curl_ == nullptr || multi_ == nullptr) {
    return WithoutHandle();
  }
  Call call(Handle(curl_), MultiHandle(multi_), Call::Kind::kRetrieval, &settings_, this);
  call.sink = &sink;
  Prepare(call, login_, url, tls);
  if (generated) {
    Set(call, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
  }
  return Perform(call);
}

TransferResult BoardSession::GetPacket(const std::string& url, const PacketSink& sink,
                                       std::string& file_name) {
  if (curl_ == nullptr || multi_ == nullptr) {
    return WithoutHandle();
  }
  Call call(Handle(curl_), MultiHandle(multi_), Call::Kind::kGet, &settings_, this);
  call.sink = &sink;
  Prepare(call, login_, url, false);
  TransferResult result = Perform(call);
  file_name = call.file_name;
  return result;
}

TransferResult BoardSession::Post(const std::string& url) {
  if (curl_ == nullptr || multi_ == nullptr) {
    return WithoutHandle();
  }
  Call call(Handle(curl_), MultiHandle(multi_), Call::Kind::kConfirm, &settings_, this);
  Prepare(call, login_, url, false);
  Set(call, CURLOPT_POST, 1L);
  Set(call, CURLOPT_POSTFIELDS, "");
  Set(call, CURLOPT_POSTFIELDSIZE, 0L);
  return Perform(call);
}

TransferResult BoardSession::Store(const std::string& url, bool tls, const InputFile& file) {
  if (curl_ == nullptr || multi_ == nullptr) {
    return WithoutHandle();
  }
  Call call(Handle(curl_), MultiHandle(multi_), Call::Kind::kStore, &settings_, this);
  Prepare(call, login_, url, tls);
  PrepareUpload(call, file);
  Set(call, CURLOPT_UPLOAD, 1L);
  Set(call, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(file.size()));
  return Uploaded(call, Perform(call));
}

TransferResult BoardSession::PostFile(const std::string& url, const InputFile& file) {
  if (curl_ == nullptr || multi_ == nullptr) {
    return WithoutHandle();
  }
  Call call(Handle(curl_), MultiHandle(multi_), Call::Kind::kPostFile, &settings_, this);
  Prepare(call, login_, url, false);
  PrepareUpload(call, file);
  Set(call, CURLOPT_POST, 1L);
  Set(call, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(file.size()));
  // No wait for a "100 Continue" that a board may never send.
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(
      curl_slist_append(curl_slist_append(nullptr, "Content-Type: application/octet-stream"),
                        "Expect:"),
      curl_slist_free_all);
  Set(call, CURLOPT_HTTPHEADER, headers.get());
  return Uploaded(call, Perform(call));
}

std::string BytesIn(std::int64_t bytes, std::chrono::steady_clock::duration took) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f s", std::chrono::duration<double>(took).count());
  return Grouped(bytes) + " bytes in " + seconds;
}

std::string UrlEscaped(std::string_view name) {
  return UrlEscapedAs(name, "0123456789ABCDEF");
}

}  // namespace twk
