// SPDX-License-Identifier: MIT
// The new files of a listing come in name order, each name once with its first line, whether the
// listing fits in memory or is sorted in runs on disk and merged.

#include "import/file_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>

#include "platform/headless/scratch_dir.h"

namespace twk {
namespace {

FileCaptureLine FileLine(int name, std::int64_t offset) {
  FileCaptureLine line;
  line.file_line = true;
  line.offset = offset;
  char field[kFileNameLength + 1];
  std::snprintf(field, sizeof field, "F%07dZIP", name);
  std::copy_n(field, kFileNameLength, line.name.begin());
  std::copy_n(field, kFileNameLength, line.record.begin());
  return line;
}

TEST(FileMergeTest, EachNameOnceWithItsFirstLineInNameOrderInMemoryOrInRuns) {
  // 3,000 lines of 700 names, in no order; the first line of each name is the one kept.
  std::mt19937 random(26);
  std::vector<FileCaptureLine> lines;
  std::map<std::string, std::int64_t> first;
  for (std::int64_t n = 0; n < 3000; ++n) {
    FileCaptureLine line = FileLine(static_cast<int>(random() % 700), n * 60);
    first.try_emplace(std::string(line.Name()), line.offset);
    lines.push_back(line);
  }
  struct Case {
    std::size_t budget_bytes;
    bool in_runs;
  };
  const Case cases[] = {{std::size_t{1} << 20, false},      // everything in memory
                        {sizeof(ListedFile) * 1000, true},  // a handful of runs
                        {1, true}};                         // two files a run: 1,500 runs
  test::ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.budget_bytes);
    NewFileSort sorted(dir.path(), c.budget_bytes);
    for (const FileCaptureLine& line : lines) {
      sorted.Add(line);
    }
    sorted.Finish();
    EXPECT_EQ(sorted.runs() > 1, c.in_runs);
    for (int pass = 0; pass < 2; ++pass) {  // a second time after Rewind, as for a stored index
      std::map<std::string, std::int64_t> given;
      std::string last;
      while (const ListedFile* file = sorted.Peek()) {
        std::array<char, kFileNameLength> name = file->key.NameBytes();
        std::string field(name.begin(), name.end());
        EXPECT_LT(last, field) << "in name order, each name once";
        given.emplace(field, file->key.Offset());
        last = field;
        sorted.Pop();
      }
      EXPECT_EQ(given, first);
      sorted.Rewind();
    }
  }
}

}  // namespace
}  // namespace twk
