// SPDX-License-Identifier: MIT
#include "platform/received_file.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/headless/scratch_dir.h"
#include "platform/runtime_error.h"
#include "tests/support/file_size_limit.h"

namespace twk {
namespace {

// Bytes that differ from piece to piece, so that a piece written twice, left out or out of
// place shows.
std::string Bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t at = 0; at < size; ++at) {
    bytes[at] = static_cast<char>((at * 7 + at / 4093) & 0xFF);
  }
  return bytes;
}

std::string Contents(const InputFile& in) {
  std::string bytes(static_cast<std::size_t>(in.size()), '\0');
  bytes.resize(in.ReadAt(bytes.data(), bytes.size(), 0));
  return bytes;
}

// Written in pieces of every size, from a byte to more than the writer takes at once, a file
// of more than the bytes that go to the disk at a time comes back whole and in order; it has
// no name until it is published, and takes no name that a file has.
TEST(ReceivedFileTest, WholeAndInOrderNamedOnlyWhenPublished) {
  test::ScratchDir dir;
  const std::string bytes = Bytes((20 << 20) + 12345);
  ReceivedFile file(dir.path(), "BIG.QWK");
  std::size_t at = 0;
  for (std::size_t step = 1; at < bytes.size(); step = step * 3 % 700001 + 1) {
    std::size_t size = std::min(step, bytes.size() - at);
    file.Write(std::string_view(bytes).substr(at, size));
    at += size;
  }
  EXPECT_EQ(file.size(), static_cast<std::int64_t>(bytes.size()));
  EXPECT_TRUE(Contents(file.ReadBack()) == bytes);
  dir.Write("BIG.QWK", "there before");
  EXPECT_TRUE(dir.Names() == std::vector<std::string>{"BIG.QWK"});
  EXPECT_FALSE(file.Publish("BIG.QWK"));
  EXPECT_EQ(dir.Read("BIG.QWK"), "there before");
  ASSERT_TRUE(file.Publish("BIG.QW0"));
  EXPECT_TRUE(dir.Read("BIG.QW0") == bytes);
  EXPECT_TRUE(dir.Names() == (std::vector<std::string>{"BIG.QW0", "BIG.QWK"}));
}

// A write that fails is the cause of the call that comes next, and nothing is left: a file that
// fails in its last piece fails when it is read back, one that fails early while it is written,
// so that no more is received for it.
TEST(ReceivedFileTest, AFullDiskIsTheCauseAndLeavesNothing) {
  struct Case {
    rlim_t limit;
    std::size_t size;
    bool while_written;
  };
  for (const Case& c : {Case{1000, 2000, false}, Case{1 << 20, 4 << 20, true}}) {
    SCOPED_TRACE(c.size);
    test::ScratchDir dir;
    const std::string bytes = Bytes(c.size);
    std::optional<std::string> cause;
    std::size_t at = 0;
    {
      test::FileSizeLimit limit(c.limit);
      try {
        ReceivedFile file(dir.path(), "FULL.QWK");
        for (; at < bytes.size(); at += 1000) {
          file.Write(std::string_view(bytes).substr(at, 1000));
        }
        file.ReadBack();
      } catch (const RuntimeError& e) {
        cause = std::string(e.what()) + " (" + e.file() + ")";
      }
    }
    EXPECT_EQ(cause, "Disk full (FULL.QWK)");
    EXPECT_EQ(at < bytes.size(), c.while_written);
    EXPECT_TRUE(dir.Names().empty());
  }
}

}  // namespace
}  // namespace twk
