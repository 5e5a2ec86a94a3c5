/*
 * Holds one process-wide plan that is registered as the observer of base's file operations; it
 * counts and records the operations reported to it and can strike a chosen one by failing it,
 * ending the process or holding it at a gate file. The free functions and the two guard classes
 * only forward to that plan, so they share its state. Setting a new plan also clears the counts
 * and the trace, whereas the refusal switches stay as their guards left them.
 */
#include "support/faults.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "base/io_seam.h"

namespace faults {

namespace {

namespace fs = std::filesystem;

// Before turns base's operation into Op by a bare cast, so a reordering in either enum has to stop
// the build rather than shift the counts.
constexpr bool Same(Op op, base::IoOp ioOp) { return static_cast<int>(op) == static_cast<int>(ioOp); }
static_assert(Same(Op::Open, base::IoOp::Open) && Same(Op::Read, base::IoOp::Read) &&
                  Same(Op::Write, base::IoOp::Write) && Same(Op::Sync, base::IoOp::Sync) &&
                  Same(Op::Close, base::IoOp::Close) && Same(Op::Rename, base::IoOp::Rename) &&
                  Same(Op::Remove, base::IoOp::Remove) && Same(Op::LockWait, base::IoOp::LockWait) &&
                  Same(Op::WriteBack, base::IoOp::WriteBack) && Same(Op::Copy, base::IoOp::Copy),
              "each of base's operations keeps its number here");

constexpr auto kPoll = std::chrono::milliseconds(1);

enum class Action { Fail, Crash, Pause };

// Creating the gate tells WaitForPause that this process has arrived; its removal is the signal to
// go on.
void HoldAtGate(const fs::path& gate) {
  // Written with the standard library, not base's file: the gate is no operation under test.
  { std::ofstream{gate}; }
#ifndef _WIN32
  const pid_t parent = ::getppid();
#endif
  // With an error code, exists answers false on an error instead of throwing, so an error ends the
  // wait too.
  std::error_code ec;
  while (fs::exists(gate, ec)) {
#ifndef _WIN32
    // A process whose parent has ended gets a new parent, so a changed id means nobody is left to
    // remove the gate.
    if (::getppid() != parent) std::_Exit(1);
#endif
    std::this_thread::sleep_for(kPoll);
  }
}

class Plan final : public base::IoObserver {
 public:
  Plan() { base::SetIoObserver(this); }
  ~Plan() { base::SetIoObserver(nullptr); }

  bool Before(base::IoOp ioOp) override {
    const Op op = static_cast<Op>(ioOp);
    // Counting under both the kind and Any lets one comparison serve either sort of plan. With
    // FailAt(Op::Write, 2) and the operations Open, Write, Read, Write, the fourth is hit; with
    // Op::Any and 2 it is the first Write.
    ++counts_[static_cast<int>(op)];
    ++counts_[static_cast<int>(Op::Any)];
    trace_.push_back(op);
    if (nth_ == 0) return false;
    if (op_ != Op::Any && op_ != op) return false;
    if (counts_[static_cast<int>(op_)] != nth_) return false;
    nth_ = 0;  // one hit per plan: what follows (a rollback) runs normally
    switch (action_) {
      case Action::Crash:
        // _Exit runs no destructors and flushes no streams, so the files stay as they were just
        // before the operation.
        std::_Exit(code_);
      case Action::Pause:
        HoldAtGate(gate_);
        return false;
      case Action::Fail:
        break;
    }
    return true;
  }

  bool RefusesUnnamedFiles() override { return refuseUnnamed_; }
  void RefuseUnnamed(bool refuse) { refuseUnnamed_ = refuse; }
  bool RefusesKernelCopy() override { return plain_; }
  bool RefusesWriteBack() override { return plain_; }
  bool RefusesFileSystemSync() override { return plain_; }
  void Plain(bool plain) { plain_ = plain; }

  void Set(Action action, Op op, long nth, int code = 0, fs::path gate = {}) {
    // Must come first: it zeroes nth_, and cleared counts make nth count from this call.
    Reset();
    action_ = action;
    op_ = op;
    nth_ = nth;
    code_ = code;
    gate_ = std::move(gate);
  }

  void Reset() {
    counts_.fill(0);
    trace_.clear();
    nth_ = 0;
  }

  long Count(Op op) const { return counts_[static_cast<int>(op)]; }
  const std::vector<Op>& Trace() const { return trace_; }

 private:
  std::array<long, static_cast<int>(Op::Any) + 1> counts_{};
  std::vector<Op> trace_;
  Action action_ = Action::Fail;
  Op op_ = Op::Any;
  long nth_ = 0;
  int code_ = 0;
  fs::path gate_;
  bool refuseUnnamed_ = false;
  bool plain_ = false;
};

// Installed when the program starts, so that counting covers every operation.
Plan plan;

}  // namespace

void FailAt(Op op, long nth) { plan.Set(Action::Fail, op, nth); }

void CrashAt(Op op, long nth, int code) { plan.Set(Action::Crash, op, nth, code); }

void PauseAt(Op op, long nth, const fs::path& gate) { plan.Set(Action::Pause, op, nth, 0, gate); }

bool WaitForPause(const fs::path& gate, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::error_code ec;
  while (!fs::exists(gate, ec)) {
    // Tested after the gate, so even a zero limit looks once.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPoll);
  }
  return true;
}

long Count(Op op) { return plan.Count(op); }

std::vector<Op> Trace() { return plan.Trace(); }

void Reset() { plan.Reset(); }

// This sets a flag, not a nesting count, so the end of one guard switches the refusal off whatever
// other guards live.
NamedWorkFiles::NamedWorkFiles() { plan.RefuseUnnamed(true); }

NamedWorkFiles::~NamedWorkFiles() { plan.RefuseUnnamed(false); }

PlainWrites::PlainWrites() { plan.Plain(true); }

PlainWrites::~PlainWrites() { plan.Plain(false); }

}  // namespace faults
