// SPDX-License-Identifier: MIT
#pragma once
// The import note: what makes the import of one system exactly-once across a crash.
//
// The inputs an import consumes (the user, file and message captures, and any other input file
// that is deleted once its contents are stored) go away only after the system file that holds
// their counters is in place. A process killed between the two would import them again. So,
// before it replaces the system file, the import writes and syncs a note, KEY.IMP, that names
// every input it will delete, each by name, size and digest, and the size and digest of the
// system file it is about to write. When the deletes are done the note goes.
//
// A note found later (FinishInterruptedImports, at start) is settled before anything is
// imported: when the system file is the one the note names, the import was committed and only
// the deletes are finished, for the inputs that are still the ones named (a capture the dialer
// has written anew since stays); otherwise the system file was never replaced, the note is
// stale and goes, and the inputs are imported again as if for the first time. While the system
// file or an input is there but cannot be read, the note stays as it is.
//
// How an import uses it:
//   ImportNote note;
//   note.AddInput("KEY.MSG", in);    // for every input read and to be deleted, after reading
//   note.SetSystemFile(bytes);       // the system file as it will be written
//   SafeFile out = ImportNoteFile(dos, "KEY", note);
//   ... sync the note, commit it, then replace the system file ...
//   FinishImport(dos, "KEY", note);  // deletes the inputs, then the note

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_files.h"

namespace twk {

// One input the import consumes: deleted once the system file holds what it brought.
struct ConsumedInput {
  std::string name;
  Fingerprint print;
  // The file that was read, while the import that read it runs; a note read back has none.
  std::optional<FileIdentity> identity;

  bool operator==(const ConsumedInput& other) const {
    return name == other.name && print == other.print;
  }
};

// A file of the board's folder to be put in place: the temporary file that holds it, and the
// name it is to have.
struct KeptName {
  std::string temp;
  std::string name;
  bool operator==(const KeptName&) const = default;
};

struct ImportNote {
  Fingerprint system_file;
  std::vector<ConsumedInput> inputs;
  // The members of a packet kept in the board's folder (import/kept_members.h): given their
  // names before the inputs are deleted.
  std::vector<KeptName> kept;

  // Names an input by the bytes read through its one open (read through to the end here) and by
  // the file that was: `read` is its TextIn, or a capture reader over one.
  template <typename Read>
  void AddInput(std::string_view name, Read& read) {
    Fingerprint print = read.Finish();
    inputs.push_back({std::string(name), print, read.identity()});
  }
  void SetSystemFile(std::string_view bytes) { system_file = FingerprintOfBytes(bytes); }
  bool operator==(const ImportNote&) const = default;
};

// The note's name for a system key: the key and ".IMP".
std::string ImportNoteName(std::string_view key);

// The note written by safe replacement, not yet in place: its commit (rename and directory sync)
// must be over before the system file is replaced.
SafeFile ImportNoteFile(Dos& dos, std::string_view key, const ImportNote& note);
// Reads a note back; nothing when it is not a note this program wrote.
std::optional<ImportNote> ReadImportNote(Dos& dos, std::string_view name);
// Gives the kept files their names in the board's folder (one named already is no error; a name
// another file took meanwhile becomes the next free one) and puts the folder on the disk, then
// deletes the note's inputs (one already gone is no error), then the note. An input whose name
// stands for another file than the one read (a download that arrived meanwhile under the same
// name) is not deleted: its name is in the answer.
std::vector<std::string> FinishImport(Dos& dos, std::string_view key, const ImportNote& note);
// Settles every note in the working directory, as above; the kept files of a stale note go with
// it.
void FinishInterruptedImports(Dos& dos);

}  // namespace twk
