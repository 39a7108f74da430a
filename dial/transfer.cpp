// SPDX-License-Identifier: MIT
// The one file that uses libcurl, as its examples do: one easy handle per board, the bytes
// through a write callback, the progress through CURLOPT_XFERINFOFUNCTION, every CURLcode turned
// into the cause a user reads, timeouts and certificate checks set explicitly.
#include "dial/transfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <memory>

namespace twk {

namespace {

constexpr std::size_t kListingLimit = 1 << 20;  // a listing longer than this is no board's
constexpr long kBufferBytes = 256 * 1024;

CURL* Handle(void* curl) {
  return static_cast<CURL*>(curl);
}

bool StartsFolded(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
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
    if (!StartsFolded(key, "filename") || key.size() != 8) {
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

// Causes worth another try: the board cannot be reached, is slow, or dropped the transfer.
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
    case CURLE_FTP_WEIRD_SERVER_REPLY:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
      return true;
    default:
      return false;
  }
}

// What one call gathers while the library runs it.
struct Call {
  Call(CURL* handle, const TransferSettings* given, const BoardSession* masking)
      : curl(handle), settings(given), session(masking) {}

  CURL* curl = nullptr;
  const TransferSettings* settings = nullptr;
  const BoardSession* session = nullptr;  // masks what is traced
  bool http = false;
  bool retrieving = false;  // an FTP retrieval: 550 is "nothing new"
  bool uploading = false;   // the progress is that of the bytes sent
  const PacketSink* sink = nullptr;
  const InputFile* source = nullptr;  // an upload's
  std::int64_t sent = 0;
  std::string body;            // a listing, where there is no sink
  std::string file_name;       // HTTP: Content-Disposition's
  std::string reply;           // the server's last reply line (FTP) or status line (HTTP)
  std::exception_ptr failure;  // thrown by the sink
  bool too_long = false;
  char error[CURL_ERROR_SIZE] = {};
};

std::size_t WriteBytes(char* data, std::size_t size, std::size_t count, void* user) {
  auto& call = *static_cast<Call*>(user);
  std::size_t bytes = size * count;
  if (call.sink == nullptr) {
    if (call.body.size() + bytes > kListingLimit) {
      call.too_long = true;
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
    } else if (StartsFolded(line, "Content-Disposition:")) {
      call.file_name = DispositionName(line.substr(20));
    }
  } else if (!line.empty() && std::isdigit(static_cast<unsigned char>(line.front()))) {
    call.reply = std::string(line);
  }
  return size * count;
}

std::size_t ReadBytes(char* data, std::size_t size, std::size_t count, void* user) {
  auto& call = *static_cast<Call*>(user);
  try {
    std::size_t got = call.source->ReadAt(data, size * count, call.sent);
    call.sent += static_cast<std::int64_t>(got);
    return got;
  } catch (...) {
    call.failure = std::current_exception();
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
  return progress && !progress(now, total) ? 1 : 0;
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

// The options every call sets anew: the login, the timeouts, the checks of TLS, the callbacks.
void Prepare(Call& call, const Login& login, const std::string& url, bool tls) {
  CURL* curl = call.curl;
  curl_easy_reset(curl);  // the connection stays
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, call.http ? "http,https" : "ftp");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
  curl_easy_setopt(curl, CURLOPT_USERNAME, login.user.c_str());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, login.password.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, call.error);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, call.settings->connect_timeout_s);
  curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, call.settings->idle_timeout_s);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, call.settings->idle_timeout_s);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!call.settings->ca_file.empty()) {
    curl_easy_setopt(curl, CURLOPT_CAINFO, call.settings->ca_file.c_str());
  }
  if (!call.http) {
    curl_easy_setopt(curl, CURLOPT_USE_SSL,
                     static_cast<long>(tls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
    // The path goes to the server whole, as listed: no CWD into what a name may hold.
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
  }
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kBufferBytes);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBytes);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &call);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, HeaderLine);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &call);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &call);
  if (call.settings->trace) {
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, Trace);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &call);
  }
}

// The outcome of an HTTP reply that came whole.
TransferResult OfHttpStatus(long status, const std::string& reply) {
  using Outcome = TransferResult::Outcome;
  std::string cause = "the board answered " + (reply.empty() ? std::to_string(status) : reply);
  if (status == 200) {
    return {Outcome::kDone, {}};
  }
  if (status == 204) {
    return {Outcome::kNothingNew, {}};
  }
  if (status == 409) {
    return {Outcome::kPending, cause};
  }
  if (status == 401 || status == 403) {
    return {Outcome::kLoginRefused, "login refused (" + reply + ")"};
  }
  if (status == 408 || status == 429 || status >= 500) {
    return {Outcome::kBusy, cause};
  }
  return {Outcome::kFailed, cause};
}

// Runs the prepared call and says what it came to.
TransferResult Perform(Call& call) {
  using Outcome = TransferResult::Outcome;
  CURLcode code = curl_easy_perform(call.curl);
  if (call.failure) {
    std::rethrow_exception(call.failure);
  }
  long status = 0;
  curl_easy_getinfo(call.curl, CURLINFO_RESPONSE_CODE, &status);
  if (code == CURLE_ABORTED_BY_CALLBACK) {
    return {Outcome::kStopped, "stopped"};
  }
  if (call.too_long) {
    return {Outcome::kFailed, "the board's listing is longer than 1 MiB"};
  }
  if (call.http && code == CURLE_OK) {
    return OfHttpStatus(status, call.reply);
  }
  if (code == CURLE_OK) {
    return {Outcome::kDone, {}};
  }
  std::string cause = call.error[0] != '\0' ? call.error : curl_easy_strerror(code);
  if (!call.http && status >= 400 && !call.reply.empty()) {
    cause += " (" + call.reply + ")";
  }
  cause = call.session->Masked(cause);
  if (code == CURLE_LOGIN_DENIED || (!call.http && status == 530)) {
    return {Outcome::kLoginRefused,
            "login refused" +
                (call.reply.empty() ? "" : " (" + call.session->Masked(call.reply) + ")")};
  }
  if (call.retrieving && status == 550) {
    return {Outcome::kNothingNew, {}};
  }
  return {IsPassing(code) ? Outcome::kBusy : Outcome::kFailed, cause};
}

}  // namespace

BoardSession::BoardSession(Login login, TransferSettings settings)
    : login_(std::move(login)), settings_(std::move(settings)) {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)initialised;
  curl_ = curl_easy_init();
}

BoardSession::~BoardSession() {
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
  if (!login_.password.empty()) {
    for (std::size_t at = 0; (at = out.find(login_.password, at)) != std::string::npos;) {
      out.replace(at, login_.password.size(), "****");
      at += 4;
    }
  }
  return out;
}

// An upload's outcome: done only when the server took every byte of the file.
TransferResult Uploaded(Call& call, TransferResult result) {
  curl_off_t sent = 0;
  curl_easy_getinfo(call.curl, CURLINFO_SIZE_UPLOAD_T, &sent);
  if (result.outcome == TransferResult::Outcome::kDone && sent != call.source->size()) {
    return {TransferResult::Outcome::kFailed, "the board took " + std::to_string(sent) + " of " +
                                                  std::to_string(call.source->size()) + " bytes"};
  }
  return result;
}

void PrepareUpload(Call& call, const InputFile& file) {
  call.uploading = true;
  call.source = &file;
  curl_easy_setopt(call.curl, CURLOPT_READFUNCTION, ReadBytes);
  curl_easy_setopt(call.curl, CURLOPT_READDATA, &call);
}

TransferResult BoardSession::ListNames(const std::string& url, bool tls,
                                       std::vector<std::string>& names) {
  Call call(Handle(curl_), &settings_, this);
  Prepare(call, login_, url, tls);
  curl_easy_setopt(call.curl, CURLOPT_DIRLISTONLY, 1L);
  TransferResult result = Perform(call);
  names.clear();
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
  Call call(Handle(curl_), &settings_, this);
  call.retrieving = true;
  call.sink = &sink;
  Prepare(call, login_, url, tls);
  if (generated) {
    curl_easy_setopt(call.curl, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
  }
  return Perform(call);
}

TransferResult BoardSession::GetPacket(const std::string& url, const PacketSink& sink,
                                       std::string& file_name) {
  Call call(Handle(curl_), &settings_, this);
  call.http = true;
  call.sink = &sink;
  Prepare(call, login_, url, false);
  TransferResult result = Perform(call);
  file_name = call.file_name;
  return result;
}

TransferResult BoardSession::Post(const std::string& url) {
  Call call(Handle(curl_), &settings_, this);
  call.http = true;
  Prepare(call, login_, url, false);
  curl_easy_setopt(call.curl, CURLOPT_POST, 1L);
  curl_easy_setopt(call.curl, CURLOPT_POSTFIELDS, "");
  curl_easy_setopt(call.curl, CURLOPT_POSTFIELDSIZE, 0L);
  return Perform(call);
}

TransferResult BoardSession::Store(const std::string& url, bool tls, const InputFile& file) {
  Call call(Handle(curl_), &settings_, this);
  Prepare(call, login_, url, tls);
  PrepareUpload(call, file);
  curl_easy_setopt(call.curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(call.curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(file.size()));
  return Uploaded(call, Perform(call));
}

TransferResult BoardSession::PostFile(const std::string& url, const InputFile& file) {
  Call call(Handle(curl_), &settings_, this);
  call.http = true;
  Prepare(call, login_, url, false);
  PrepareUpload(call, file);
  curl_easy_setopt(call.curl, CURLOPT_POST, 1L);
  curl_easy_setopt(call.curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(file.size()));
  // No wait for a "100 Continue" that a board may never send.
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(
      curl_slist_append(curl_slist_append(nullptr, "Content-Type: application/octet-stream"),
                        "Expect:"),
      curl_slist_free_all);
  curl_easy_setopt(call.curl, CURLOPT_HTTPHEADER, headers.get());
  return Uploaded(call, Perform(call));
}

std::string UrlEscaped(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

}  // namespace twk
