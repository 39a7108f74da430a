// SPDX-License-Identifier: MIT
#include "import/kept_members.h"

#include "formats/board_info.h"
#include "platform/dos_names.h"
#include "platform/runtime_error.h"
#include "platform/text_field.h"

namespace twk {

namespace {

// Members are copied in pieces of 262,144 bytes, so the buffer stays this size however large a
// member is.
constexpr std::size_t kCopyPiece = 256 * 1024;

std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    c = UpperAscii(c);
  }
  return folded;
}

// The cause of a member that cannot be kept, as the status window and the note say it.
PacketError CannotKeep(const std::string& packet, const RuntimeError& e) {
  return PacketError("Members cannot be kept", packet,
                     e.file() + ": " + e.what() + ", its members cannot be kept");
}

// Raises again, from within its handler, the failure to write or sync a member: a full disk as it
// is (it stops the whole import), anything else as a member that cannot be kept.
[[noreturn]] void FailKeeping(const std::string& packet) {
  try {
    // A bare throw needs an exception in flight. Called outside a handler, it would end the
    // program.
    throw;
  } catch (const RuntimeError& e) {
    if (e.cause() == ErrorCause::kDiskFull) {
      throw;
    }
    throw CannotKeep(packet, e);
  }
}

}  // namespace

std::string SafeMemberName(std::string_view stored) {
  std::size_t slash = stored.find_last_of("/\\");
  std::string name(slash == std::string_view::npos ? stored : stored.substr(slash + 1));
  for (char& c : name) {
    auto byte = static_cast<unsigned char>(c);
    // The dot skips the one-character DOS test so that extensions survive. The cast to unsigned
    // keeps bytes from 128 up from counting as negative, and so as control codes.
    bool refused = byte < 32 || byte == 127 || (c != '.' && !IsDosName(std::string(1, c)));
    if (refused) {
      c = '_';
    }
  }
  // A name of dots alone, or an empty one, has no first non-dot, so the erase takes everything and
  // MEMBER stands in: "docs/.." gives ".." and then MEMBER.
  name.erase(0, name.find_first_not_of('.'));
  return name.empty() ? "MEMBER" : name;
}

// The number goes before the last dot: A.TAR.GZ with 2 becomes A.TAR~2.GZ. A name whose only dot
// leads it counts as having no extension.
std::string NumberedName(const std::string& name, int n) {
  std::size_t dot = name.rfind('.');
  if (dot == 0 || dot == std::string::npos) {
    dot = name.size();
  }
  return name.substr(0, dot) + "~" + std::to_string(n) + name.substr(dot);
}

// The set must hold folded names already. Each try numbers the original name, so README.TXT is
// followed by README~2.TXT and README~3.TXT, never README~2~3.TXT.
std::string FreeName(const std::string& name, const std::set<std::string>& taken_folded) {
  std::string free = name;
  for (int n = 2; taken_folded.contains(Folded(free)); ++n) {
    free = NumberedName(name, n);
  }
  return free;
}

// Needs the key set, since an empty optional is dereferenced otherwise.
std::string KeptMembers::Folder() const {
  return dos_.directory() + "/" + BoardFolderName(*key_);
}

void KeptMembers::Keep(const std::string& packet, const std::string& name,
                       const QwkPacket::MemberRead& read) {
  std::string safe = SafeMemberName(name);
  // Remembered for ToSync, whose failures come later and have no packet passed to them.
  packet_ = packet;
  try {
    KeptFile file(dos_.directory(), safe);
    std::string piece(kCopyPiece, '\0');
    while (std::size_t got = read(piece.data(), piece.size())) {
      file.Write(std::string_view(piece).substr(0, got));
    }
    // Reached only when the reader has returned 0, so a member that failed part-way never enters
    // the list.
    members_.push_back({std::move(safe), std::move(file)});
  } catch (const RuntimeError&) {
    FailKeeping(packet);
  }
}

void KeptMembers::BoardIs(const std::string& packet, const std::string& key) {
  if (key_ || members_.empty()) {
    key_ = key;
    return;
  }
  try {
    MakeFolder(dos_.directory(), BoardFolderName(key));
    // Set before the lines below, because Folder() builds its path from it.
    key_ = key;
    // A note still there (its system's files cannot be read) names temporary files that count.
    if (!dos_.Examine(ImportNoteName(key)).Present()) {
      RemoveStaleTemporariesIn(Folder());
    }
    for (Member& member : members_) {
      member.file.MoveTo(Folder());
    }
  } catch (const RuntimeError& e) {
    throw CannotKeep(packet, e);
  }
}

std::vector<KeptName> KeptMembers::Names() const {
  std::set<std::string> taken;
  if (key_) {
    for (const FolderEntry& entry : ListFolder(Folder())) {
      taken.insert(Folded(entry.name));
    }
  }
  std::vector<KeptName> names;
  for (const Member& member : members_) {
    std::string name = FreeName(member.name, taken);
    // Names given in this call count as taken too: members README.TXT and readme.txt become
    // README.TXT and readme~2.txt.
    taken.insert(Folded(name));
    names.push_back({member.file.temp_name(), name});
  }
  return names;
}

std::vector<DiskSync> KeptMembers::ToSync() {
  std::vector<DiskSync> syncs;
  for (Member& member : members_) {
    DiskSync sync = member.file.ToSync(dos_.commit_hook());
    // The original handler is moved into the new one, which calls it and turns what it throws into
    // the errors Keep raises. The lambda holds this, so the object must outlive the syncs it hands
    // out.
    sync.fail = [this, fail = std::move(sync.fail)](int error_number) {
      try {
        fail(error_number);
      } catch (const RuntimeError&) {
        FailKeeping(packet_);
      }
    };
    syncs.push_back(std::move(sync));
  }
  return syncs;
}

void KeptMembers::SyncFolder() const {
  if (key_ && !members_.empty()) {
    SyncDirectory(Folder());
  }
}

void KeptMembers::Release() {
  for (Member& member : members_) {
    member.file.Release();
  }
}

}  // namespace twk
