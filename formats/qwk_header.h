// SPDX-License-Identifier: MIT
#pragma once
// The 128-byte header block of a message in a QWK packet's MESSAGES.DAT and a REP's <QWKID>.MSG,
// field by field (offsets from 0). Text fields are blank-padded; numbers are ASCII, left- or
// right-justified, except the conference, which is binary.

#include <cstddef>

#include "formats/system_db.h"

namespace twk::qwk_header {

inline constexpr std::size_t kLength = 128;

inline constexpr RecordField kStatus{0, 1};  // ' ' '-' public, '*' '+' private, 'V' a vote, ...
// The board's message number; in a REP the conference number, as boards read it there.
inline constexpr RecordField kNumber{kStatus.end(), 7};
inline constexpr RecordField kDate{kNumber.end(), 8};  // mm-dd-yy
inline constexpr RecordField kTime{kDate.end(), 5};    // hh:mm
inline constexpr RecordField kTo{kTime.end(), 25};
inline constexpr RecordField kFrom{kTo.end(), 25};
inline constexpr RecordField kSubject{kFrom.end(), 25};
inline constexpr RecordField kPassword{kSubject.end(), 12};
inline constexpr RecordField kRepliedTo{kPassword.end(), 8};    // the number answered; 0: none
inline constexpr RecordField kBlockCount{kRepliedTo.end(), 6};  // the header block included
inline constexpr RecordField kActive{kBlockCount.end(), 1};     // 0xE1 active, 0xE2 killed
inline constexpr RecordField kConference{kActive.end(), 2};     // unsigned, little-endian
inline constexpr RecordField kRest{kConference.end(), 3};       // varies by program: ignored
static_assert(kRest.end() == kLength);

inline constexpr unsigned char kActiveMark = 0xE1;
inline constexpr unsigned char kKilledMark = 0xE2;
inline constexpr char kVote = 'V';

}  // namespace twk::qwk_header
