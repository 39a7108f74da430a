// SPDX-License-Identifier: MIT
#pragma once
// A fatal error of the programs' runtime: the message for its cause and the file concerned.
// It unwinds to main, which restores the terminal, shows the message and exits with status 1.

#include <stdexcept>
#include <string>

namespace twk {

enum class ErrorCause {
  kFileNotFound,
  kInputPastEnd,
  kDiskFull,
  kPathNotFound,
  kBadFileName,
  kPermissionDenied,
  kFileAccess,
  kTooManyFiles,
  kDeviceIo,
  kBadRecordNumber,
  kDamagedFile,  // a file of ours that does not read as what it holds (a waiting reply cut short)
};

// The runtime's message for a cause, such as "File not found".
const char* MessageOf(ErrorCause cause);
// The cause for a failed system call's errno.
ErrorCause CauseOfErrno(int error_number);

class RuntimeError : public std::runtime_error {
 public:
  RuntimeError(ErrorCause cause, std::string file)
      : std::runtime_error(MessageOf(cause)), cause_(cause), file_(std::move(file)) {}
  ErrorCause cause() const { return cause_; }
  const std::string& file() const { return file_; }

 private:
  ErrorCause cause_;
  std::string file_;
};

// The cause and the file as a line says them: "Disk full (HISPAMSX.OUT)".
std::string CauseAndFile(const RuntimeError& error);

// A file that is there could not be read (an I/O error half-way, say). The import of a system
// stops with it and goes on with the next one, where any other failure ends the program.
class ReadError : public RuntimeError {
 public:
  using RuntimeError::RuntimeError;
};

// The end of a program (its END statement): unwinds to the program's entry with an exit status.
struct EndProgram {
  int status = 0;
};

}  // namespace twk
