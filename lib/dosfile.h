// SPDX-License-Identifier: MIT
#pragma once
// File and string routines of both programs: the file-existence test, the directory search with
// its private find record and accessors, and the in-place string editors.
//
// The string editors change the characters of the caller's string but never its length: they
// answer the new length, and the caller keeps that many leading characters.
//
// The library keeps its whole routine set on purpose, also the routines neither program calls
// today (FoundAttr, FoundSize, FoundTime, FoundDate, RemoveChar, RemoveRange, LowerCase): it is
// the routine library both programs were written against, each routine tested at its own level,
// so that a screen can use any of them without reviving it first.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc.h"

namespace twk {

// True when the file can be opened for reading. The name ends at a zero byte when it has one.
bool FileExists(Pc& pc, std::string_view name);

// The program's one find record; it keeps the entry found until the next search call.
struct FindRecord {
  FindRecordBytes bytes{};
};

// 0 when an entry was found, -1 for an empty pattern (the record is left alone), otherwise the
// operating system's code: 2 file not found, 3 path not found, 18 no more files.
int FindFirst(Pc& pc, FindRecord& record, std::string_view pattern, int attributes);
int FindNext(Pc& pc, FindRecord& record);

int FoundAttr(const FindRecord& record);
// Copies the found name into the buffer's first characters and answers their number; -1 (and
// nothing copied) when the buffer is shorter than 12.
int FoundName(const FindRecord& record, std::string& buffer);
// The found name in its upper-case 8.3 form.
std::string FoundName(const FindRecord& record);
// The names a search finds, in its order: the one the record holds (FindFirst answered 0), then
// each FindNext finds.
std::vector<std::string> FoundNames(Pc& pc, FindRecord& record);

struct FoundSizeHalves {
  std::int16_t low;
  std::int16_t high;
  std::int64_t Size() const { return std::int64_t{high} * 65536 + (low & 65535); }
};
FoundSizeHalves FoundSize(const FindRecord& record);

struct FoundClock {
  int hour, minute, second;
};
FoundClock FoundTime(const FindRecord& record);

struct FoundDay {
  int month, day, year;
};
FoundDay FoundDate(const FindRecord& record);

// Removes every occurrence of the first character of `character`.
int RemoveChar(std::string& text, std::string_view character);
// Strips blanks (codes 32 and below): flags 1 leading, 2 trailing, 3 both.
int Trim(std::string& text, int flags);
// Removes every character whose code lies in low..high (low bytes, unsigned).
int RemoveRange(std::string& text, int low, int high);
void UpperCase(std::string& text);
void LowerCase(std::string& text);

// A trimmed copy (both ends), for callers that keep only the result.
std::string Trimmed(std::string_view text);

}  // namespace twk
