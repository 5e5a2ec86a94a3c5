#pragma once
// The journal that makes an add undoable. Adding writes into the archive itself (over
// its directory), so before the first byte of the archive changes, everything the add
// will overwrite is saved beside it; once the add is complete and on disk, the journal
// goes. A journal that is still there means an add was cut short, and the next open of
// the archive puts the old bytes back.
//
// The journal of "<folder>/<name>" is "<folder>/<name>.k2journal" (for a symbolic link,
// beside the file it points to). It is written as "<name>.k2journal.part", flushed and
// renamed, so that a journal under its real name is always whole; a ".part" left by a
// crash means the archive was not touched yet, and the next open removes it.
//
// An add holds the archive's exclusive lock from before its journal is written until
// after it is removed. So whoever holds a lock on the archive and still finds a journal
// knows that the add which wrote it is dead (or that the journal came from elsewhere), and
// only a holder of the exclusive lock puts the old bytes back or removes a ".part".
//
// Layout, little-endian:
//   offset  size  field
//        0     8  magic "K2ADDJN2" ("K2ADDJNL" in journals of earlier versions, which
//                 are read too)
//        8     8  device of the archive's file
//       16     8  inode of the archive's file: with the device, which file the add was
//                 changing; a copy of the archive, or the journal moved beside another
//                 one, is not that file
//       24     8  size of the archive before the add
//       32     8  size the add makes it (old size + member length + 280)
//       40   532  the archive's header before the add; bytes 512..519 are the counts
//                 a rollback writes back, the rest tell that the archive is the one
//                 the add was changing
//      572     8  D, the length of the old directory (old EntryCount * 280)
//      580     D  the old directory, as it lay at old size - D
//    580+D     8  checksum of every byte before it: the FNV-1a step (xor, multiply by
//                 0x100000001b3) on little-endian 8-byte words in four lanes that take
//                 them in turn, starting from 0xcbf29ce484222325, 0x84222325cbf29ce4,
//                 0xcbf29ce4 and 0x84222325; each lane then mixed (v ^= v >> 33,
//                 v *= 0xff51afd7ed558ccd, v ^= v >> 33), and the bytes short of a whole
//                 block of four words followed by the four lanes (8 bytes each, little-
//                 endian) summed byte-wise with FNV-1a 64. "K2ADDJNL" journals: FNV-1a 64
//                 of the bytes
//
// A rollback writes the old directory back at its old place, the old counts at 512, and
// cuts the archive to its old size. An open applies a journal only when all of these
// hold: the checksum; the identity names the archive's file; the archive's size lies
// between the old and the new size; its header is the saved one but for the counts. A
// journal that fails any of them was not written for this archive as it is: it is never
// applied and never removed, the archive opens as it is for reading, writers refuse it,
// and the open names the journal (Recovery::foreignJournal). ApplyJournal applies one
// named by the user without asking for the identity, for an archive that was moved after
// its add was cut short.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "base/file.h"
#include "base/lock.h"
#include "base/status.h"
#include "slf/format.h"

namespace slf {

struct Journal {
  base::FileIdentity archive;  // the file the add was changing
  std::int64_t oldSize = 0;
  std::int64_t newSize = 0;
  std::array<std::uint8_t, kHeaderSize> header{};
  std::vector<std::uint8_t> directory;
};

// target is the archive's real file (symbolic links followed).
std::filesystem::path JournalPath(const std::filesystem::path& target);

// Writes the journal beside target and makes it durable (file and folder flushed).
// On failure no journal and no part file is left.
base::Status WriteJournal(const std::filesystem::path& target, const Journal& journal);

// Reads a journal and checks its own integrity (magic, lengths, checksum). A journal
// that is not whole is Damaged; the system's failures keep their kinds.
base::Result<Journal> ReadJournal(const std::filesystem::path& journalPath);

// Puts target back as it was before the add, if it plainly is the archive the add was
// changing (its size and header; the identity is the caller's to check), and flushes it.
// Leaves the journal alone. The caller holds target's exclusive lock.
base::Status RollBack(const std::filesystem::path& target, const Journal& journal);

// Removes the journal and flushes the folder. Only the removal is reported: should the
// removal not survive a power cut, the journal's return rolls back a finished add, which
// leaves the old archive, as whole as the new one.
base::Status RemoveJournal(const std::filesystem::path& target);

struct Recovery {
  // The locked file is no longer the one the path names (renamed over meanwhile): the
  // caller lets its lock go and starts again.
  bool moved = false;
  // A journal beside the archive that was not applied, left where it is.
  std::optional<std::filesystem::path> foreignJournal;
};

// Every open of an archive runs this while it holds target's lock, in either mode: it
// rolls back an add that was cut short and removes a leftover ".part". A shared lock is
// turned exclusive for that and back to shared after; should the file have been replaced
// in between, moved is set.
base::Result<Recovery> RecoverInterruptedAdd(const std::filesystem::path& target, base::FileLock& lock,
                                             base::FileLock::Deadline deadline);

// Applies the journal at journalPath to the archive under its exclusive lock, whatever
// file the journal names, and removes the journal. Refused (and both left as they are):
// a journal that is not whole (Damaged), one whose sizes or header do not fit the
// archive (JournalInvalid), an archive that another program holds (Busy).
base::Status ApplyJournal(const std::filesystem::path& archive, const std::filesystem::path& journalPath);

}  // namespace slf
