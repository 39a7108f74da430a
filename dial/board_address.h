// SPDX-License-Identifier: MIT
#pragma once
// Where a board of the dialing directory is called: the phone-number field holds its address on
// the internet (HOST, HOST:PORT, or a URL of ftp, ftps, http or https) or, for the boards of the
// telephone, a telephone number, which the dialer passes over.

#include <string>
#include <string_view>

namespace twk {

struct BoardAddress {
  enum class Kind { kInternet, kTelephone, kInvalid };
  enum class Scheme { kFtp, kFtps, kHttp, kHttps };

  Kind kind = Kind::kInvalid;
  Scheme scheme = Scheme::kFtp;
  std::string host;  // as given; an IPv6 address keeps its brackets
  int port = 0;
  // FTP: the directory to list ("/" when none was given); HTTP: the path of the packet
  // interface, "/qwk.ssjs" when none was given.
  std::string path;

  bool IsFtp() const { return scheme == Scheme::kFtp || scheme == Scheme::kFtps; }
  // Over TLS: FTP with AUTH TLS on the FTP port, or HTTPS.
  bool IsTls() const { return scheme == Scheme::kFtps || scheme == Scheme::kHttps; }
  // The URL of the path on the board, for the transfer library: ftp://host:port/path.
  std::string Url() const;
};

// Reads the phone-number field. Blanks around it are ignored; the scheme is matched in any
// case. An address that could carry more than a host, a port and a path into the URL (a user
// name, a query on an FTP address, blanks, bytes outside printable ASCII) is invalid.
BoardAddress ParseBoardAddress(std::string_view field);

}  // namespace twk
