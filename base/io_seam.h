#pragma once
// The seam through which tests watch base's file operations. Every open, read, write,
// sync, close, rename (a link that gives a file its name counts as one), removal, write-back
// and copy of base tells the installed observer just before it happens, and fails as the system would
// when the observer says so; so does every wait for a lock that another holder keeps (a
// failed wait gives up at once): that is how the tests drive each failure path of each
// operation, and stop or hold a process at any point of a replacement. The program itself
// never installs an observer, so each operation costs one pointer check. Only base and
// the tests' support library include this.

#include <atomic>

namespace base {

// WriteBack is a request to start (and wait for) writing a file's data to disk while the
// file is still being written; Copy is a copy of bytes from one file to another inside
// the system.
enum class IoOp { Open, Read, Write, Sync, Close, Rename, Remove, LockWait, WriteBack, Copy };

class IoObserver {
 public:
  // Called just before each operation; true makes this one fail.
  virtual bool Before(IoOp op) = 0;
  // True makes base take the system for one that offers no unnamed files, so that the
  // named work files it falls back to are tested where the system does offer them.
  virtual bool RefusesUnnamedFiles() { return false; }
  // True makes base take the system for one without the kernel's copy between files, so
  // that the copy through a buffer it falls back to is tested.
  virtual bool RefusesKernelCopy() { return false; }
  // True makes base take the system for one that cannot write a file back while it is
  // written, so that the plain writes and the one flush at the end are tested alone.
  virtual bool RefusesWriteBack() { return false; }
  // True makes base take the system for one that cannot flush a whole file system and say
  // whether that failed, so that a batch of files is flushed one by one.
  virtual bool RefusesFileSystemSync() { return false; }

 protected:
  ~IoObserver() = default;
};

// Installs the observer (nullptr for none) and returns the one it replaces.
IoObserver* SetIoObserver(IoObserver* observer);

namespace io_seam {
extern std::atomic<IoObserver*> observer;

// base's operations ask this first; true when the operation must fail.
inline bool Fails(IoOp op) {
  IoObserver* o = observer.load(std::memory_order_acquire);
  return o != nullptr && o->Before(op);
}

inline bool RefusesUnnamedFiles() {
  IoObserver* o = observer.load(std::memory_order_acquire);
  return o != nullptr && o->RefusesUnnamedFiles();
}

inline bool RefusesKernelCopy() {
  IoObserver* o = observer.load(std::memory_order_acquire);
  return o != nullptr && o->RefusesKernelCopy();
}

inline bool RefusesWriteBack() {
  IoObserver* o = observer.load(std::memory_order_acquire);
  return o != nullptr && o->RefusesWriteBack();
}

inline bool RefusesFileSystemSync() {
  IoObserver* o = observer.load(std::memory_order_acquire);
  return o != nullptr && o->RefusesFileSystemSync();
}
}  // namespace io_seam

}  // namespace base
