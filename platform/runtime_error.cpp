// SPDX-License-Identifier: MIT
#include "platform/runtime_error.h"

#include <cerrno>

namespace twk {

// Turns a failed system call's errno into one of the runtime's causes, and a cause into its fixed
// text. The RuntimeError constructor takes its message from MessageOf, so what() holds that text
// alone, and CauseAndFile adds the file name for display. The functions share no state.
const char* MessageOf(ErrorCause cause) {
  switch (cause) {
    case ErrorCause::kFileNotFound:
      return "File not found";
    case ErrorCause::kInputPastEnd:
      return "Input past end of file";
    case ErrorCause::kDiskFull:
      return "Disk full";
    case ErrorCause::kPathNotFound:
      return "Path not found";
    case ErrorCause::kBadFileName:
      return "Bad file name";
    case ErrorCause::kPermissionDenied:
      return "Permission denied";
    case ErrorCause::kFileAccess:
      return "Path/File access error";
    case ErrorCause::kTooManyFiles:
      return "Too many files";
    case ErrorCause::kDeviceIo:
      return "Device I/O error";
    case ErrorCause::kBadRecordNumber:
      return "Bad record number";
    case ErrorCause::kDamagedFile:
      return "File damaged";
  }
  // Reached only by a value that is no enumerator; with no default label above, a compiler can
  // warn when a new cause lacks its message.
  return "Device I/O error";
}

std::string CauseAndFile(const RuntimeError& error) {
  return std::string(error.what()) + " (" + error.file() + ")";
}

// Many errno values share a cause, so the number cannot be had back: EACCES and EROFS both end as
// "Permission denied".
ErrorCause CauseOfErrno(int error_number) {
  switch (error_number) {
    case ENOENT:
      return ErrorCause::kFileNotFound;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ErrorCause::kDiskFull;
    case ENOTDIR:
      return ErrorCause::kPathNotFound;
    case ENAMETOOLONG:
    case EINVAL:
      return ErrorCause::kBadFileName;
    case EACCES:
    case EPERM:
    case EROFS:
      return ErrorCause::kPermissionDenied;
    case EISDIR:
    case EBUSY:
    case ETXTBSY:
      return ErrorCause::kFileAccess;
    case EMFILE:
    case ENFILE:
      return ErrorCause::kTooManyFiles;
    // Whatever is not listed, EIO or 0 included, lands here.
    default:
      return ErrorCause::kDeviceIo;
  }
}

}  // namespace twk
