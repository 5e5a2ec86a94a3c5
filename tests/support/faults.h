#pragma once
// Fault plans for tests: make base's file operations fail, stop the process dead, or hold
// it, at a chosen operation, so that every failure path and every point of a replacement
// can be reached. Linking this library installs its observer on base's file operations;
// from then on every operation is counted.

#include <chrono>
#include <filesystem>
#include <vector>

namespace faults {

// Any stands for whichever operation comes; it also counts all of them. LockWait is a
// wait for a lock that another holder keeps: failing it gives up the wait at once, and
// pausing at it holds a process that has found the file locked.
// WriteBack is a write-back started while a file is written, Copy a copy between two
// files inside the system.
enum class Op { Open, Read, Write, Sync, Close, Rename, Remove, LockWait, WriteBack, Copy, Any };

// Fail the nth operation of kind op (1-based) from now; 0 switches failing off.
void FailAt(Op op, long nth);
// End the process with _exit(code) just before the nth operation of kind op.
void CrashAt(Op op, long nth, int code = 86);
// Just before the nth operation of kind op, create the file gate and wait until someone
// else removes it; then the operation goes on. Meant for a child process that its parent
// holds at that point: a waiting process whose parent has ended ends too.
void PauseAt(Op op, long nth, const std::filesystem::path& gate);
// The other side of PauseAt: true once gate exists, false if it has not within limit.
bool WaitForPause(const std::filesystem::path& gate, std::chrono::milliseconds limit);
// Operations of each kind counted since the last Reset (or plan, which resets).
long Count(Op op);
// Every operation since the last Reset (or plan), in order.
std::vector<Op> Trace();
// Clears the counts and any plan.
void Reset();

// While one lives, base takes the system for one that offers no unnamed files, and its
// work files are the named ones it falls back to there.
class NamedWorkFiles {
 public:
  NamedWorkFiles();
  ~NamedWorkFiles();
  NamedWorkFiles(const NamedWorkFiles&) = delete;
  NamedWorkFiles& operator=(const NamedWorkFiles&) = delete;
};

// While one lives, base takes the system for one without the kernel's copy between files,
// without write-back while writing and without a flush of a whole file system: every copy
// goes through a buffer, a file's data reaches the disk at its one flush, and a batch of
// files is flushed one by one.
class PlainWrites {
 public:
  PlainWrites();
  ~PlainWrites();
  PlainWrites(const PlainWrites&) = delete;
  PlainWrites& operator=(const PlainWrites&) = delete;
};

}  // namespace faults
