// SPDX-License-Identifier: MIT
#pragma once
// The import: every waiting set of captures of the dialer's, and every QWK packet of a board,
// becomes a system's database, and the inputs it consumed are deleted.
//
// Nothing of a system is lost when the import fails or stops half-way. Its writes come in this
// order: the new message and text records go beyond the old counters and reach the disk; the new
// file index replaces the old one whole; the system file with the new counters replaces the old
// one; last the inputs are deleted. Until the system file is replaced its old counters cover
// only records that were there before; the new index holds every old record, and the next import
// of the same inputs (still in place) takes all the records the index holds. Between the
// system file and the deletes an import note (import/import_note.h) stands, so that a crash
// there neither imports the inputs a second time nor loses them.

#include <string>
#include <vector>

#include "import/import_progress.h"
#include "platform/dos_files.h"

namespace twk {

// The user captures waiting in the directory (*.USR), in the order of the search.
std::vector<std::string> FindUserCaptures(Dos& dos);
// The packets waiting in the directory (any name that ends in .QWK or .QW0 to .QW9, in any
// case), in name order.
std::vector<std::string> FindPackets(Dos& dos);

// Imports every set of captures, then every packet. `captures` are the user captures the
// directory search found (their 8.3 names); the captures and packets that are there but no file
// join them, so that their import stops at its first check with the cause.
void ImportInputs(Dos& dos, ImportProgress& progress, std::vector<std::string> captures,
                  const std::vector<std::string>& packets);

// Notes the user captures and packets the search for files passed over (a FIFO, a directory, a
// dangling link), when no import runs: they stay in place.
void NoteInputsThatAreNoFiles(Dos& dos, ImportProgress& progress);

}  // namespace twk
