// SPDX-License-Identifier: MIT
#pragma once
// The files marked in the Viewer's file listings, fetched after the packet from the board's file
// areas over FTP, with the caller's login: the area's heading names the library, whose 00index
// lists its directories by their long names, so the path is /<library>/<directory>/<file>; on a
// Mystic board, whose top directory lists its file bases by their FTP names, /<base>/<file>. A
// name that stands in several areas brings the file of the marked one. Each file is received
// as a packet is: whole, checked against the size the listing gives, synced, and only then
// given its name in the downloads folder, a name no file there has (NAME, NAME.1, NAME.2, ...).
// A file the board does not have keeps its mark for one more call.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dial/transfer.h"
#include "platform/dos_files.h"

namespace twk {

// The folder of the data directory the files go to, unless --downloads names another.
inline constexpr std::string_view kDownloadsFolder = "downloads";

struct FilesFetched {
  enum class Kind { kNone, kDone, kFailed, kStopped };
  Kind kind = Kind::kNone;  // kNone: no file was marked
  std::string text;         // for the board's line
};

// The folder of a library on the board's FTP server: its short name made path-safe, as the
// board makes it (blanks become ".", or "_" where the name holds a dot; "\" and "/" become "-").
std::string LibraryFolder(std::string_view library);
// The directory of a 00index whose long name is `long_name`; empty where none is.
std::string DirectoryOfIndex(std::string_view index, std::string_view long_name);
// The folder of a board's top directory that serves the file base of the name, on a board that
// lists its bases there by their FTP names: the name itself in any case, else one that spells
// its letters and digits with other signs between them ("Dos-Windows" for "Dos/Windows");
// empty where none does.
std::string BaseOfListing(const std::vector<std::string>& listing, std::string_view base);
// A board's file name as a name of the downloads folder: one name, no control codes, no
// leading dot.
std::string LocalFileName(std::string_view name);

// Fetches the files marked for the board of `key` into `downloads` (a folder of the data
// directory, or a whole path: see UserFolder). `url_of` gives the URL of a path on the board
// (the path's parts escaped already).
FilesFetched FetchMarkedFiles(Dos& dos, const std::string& key, BoardSession& session, bool tls,
                              const std::function<std::string(const std::string&)>& url_of,
                              const std::string& downloads = std::string(kDownloadsFolder));

// Of the files asked for by request (a board whose files cannot be fetched), those the packet
// just stored as `packet` holds: their marks go, the Viewer's import keeps them with the
// board's files. Those it does not hold count a call, as a file not on the board does.
FilesFetched TakeRequestedFiles(Dos& dos, const std::string& key, const std::string& packet);

}  // namespace twk
