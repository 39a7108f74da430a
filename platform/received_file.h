// SPDX-License-Identifier: MIT
#pragma once
// A file received from outside (a board's packet) that no other program sees until it is
// complete: written without a name into the directory, read back for a check, synced, and only
// then given a name that no file has. A file is never replaced.
//
// Where the file system has no files without a name and no hard links (FAT, exFAT, some network
// file systems), the file is written under a temporary name in the directory and renamed into
// the free name: atomically where the system can refuse a taken name, else after a look that
// the name is free, under the directory lock of the program that receives. The environment
// variable TWK_RECEIVED_BY_RENAME=1 takes that way on any file system (for its tests).
//
// A thread of the file's own writes the bytes while the next ones are received (one after the
// other, receiving and writing a large packet took more than twice as long), and starts putting
// them on the disk as they come, so that the sync before the name has little left to wait for.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/file_io.h"
#include "platform/input_file.h"

namespace twk {

class ReceivedFile {
 public:
  // Opens the file in `directory`. Where the file system has no files without a name, it has a
  // temporary name of the safe replacements (.twk-XXXXXX), held locked, so that a starting
  // program removes it once its writer is gone. A failure is a RuntimeError for `display_name`.
  ReceivedFile(std::string directory, std::string display_name);
  // Destroyed before Publish, it leaves nothing behind.
  ~ReceivedFile();
  ReceivedFile(const ReceivedFile&) = delete;
  ReceivedFile& operator=(const ReceivedFile&) = delete;

  // Appends the bytes. A failure ("Disk full") is a RuntimeError, here or, for the last bytes,
  // in ReadBack or Publish.
  void Write(std::string_view bytes);
  std::int64_t size() const { return size_; }
  // The bytes written so far, once they are in the file, opened anew for reading.
  InputFile ReadBack();
  // Puts the file on the disk and gives it `name` in the directory, unless a file of that name
  // is there: false then, and the file stays unnamed for another name.
  bool Publish(const std::string& name);

 private:
  static constexpr std::size_t kPieceBytes = 256 << 10;
  static constexpr std::int64_t kWriteBackBytes = 8 << 20;

  void OpenNamed();  // where the file system has no files without a name
  // Gives the temporary name's file the name: a link where the file system has them, else a
  // rename that never replaces a file. False when the name is taken.
  bool NameTemporary(const std::string& path);
  void Discard();  // removes the temporary name
  [[noreturn]] void Fail(int error_number) const;
  // Hands the piece filled so far to the writer, once it has written the one before.
  void HandOver();
  // Waits until every byte is in the file and starts putting the last ones on the disk.
  void Drain();
  void WriteFile();  // the writer thread
  void StopWriter();

  std::string directory_;
  std::string display_name_;
  UniqueFd fd_;
  std::string temp_path_;  // empty while the file has no name
  bool links_ = true;      // the file system makes hard links
  std::int64_t size_ = 0;
  bool synced_ = false;
  std::string filling_;  // the bytes received after the piece being written

  // Shared with the writer, under the mutex.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string writing_;  // the piece the writer has to write; empty when it is done
  int error_ = 0;        // errno of a write that failed
  bool stopping_ = false;

  // The writer's, and the caller's while the writer waits for a piece.
  std::int64_t written_ = 0;       // bytes in the file
  std::int64_t written_back_ = 0;  // bytes whose writing to the disk was started
  std::thread writer_;
};

}  // namespace twk
