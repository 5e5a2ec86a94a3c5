#include "support/faults.h"

#include <array>
#include <cstdlib>

#include "base/io_seam.h"

namespace faults {

namespace {

constexpr bool Same(Op op, base::IoOp ioOp) { return static_cast<int>(op) == static_cast<int>(ioOp); }
static_assert(Same(Op::Open, base::IoOp::Open) && Same(Op::Read, base::IoOp::Read) &&
                  Same(Op::Write, base::IoOp::Write) && Same(Op::Sync, base::IoOp::Sync) &&
                  Same(Op::Close, base::IoOp::Close) && Same(Op::Rename, base::IoOp::Rename) &&
                  Same(Op::Remove, base::IoOp::Remove),
              "each of base's operations keeps its number here");

enum class Action { Fail, Crash };

class Plan final : public base::IoObserver {
 public:
  Plan() { base::SetIoObserver(this); }
  ~Plan() { base::SetIoObserver(nullptr); }

  bool Before(base::IoOp ioOp) override {
    const Op op = static_cast<Op>(ioOp);
    ++counts_[static_cast<int>(op)];
    ++counts_[static_cast<int>(Op::Any)];
    if (nth_ == 0) return false;
    if (op_ != Op::Any && op_ != op) return false;
    if (counts_[static_cast<int>(op_)] != nth_) return false;
    nth_ = 0;  // one hit per plan: what follows (a rollback) runs normally
    switch (action_) {
      case Action::Crash:
        std::_Exit(code_);
      case Action::Fail:
        break;
    }
    return true;
  }

  void Set(Action action, Op op, long nth, int code = 0) {
    Reset();
    action_ = action;
    op_ = op;
    nth_ = nth;
    code_ = code;
  }

  void Reset() {
    counts_.fill(0);
    nth_ = 0;
  }

  long Count(Op op) const { return counts_[static_cast<int>(op)]; }

 private:
  std::array<long, static_cast<int>(Op::Any) + 1> counts_{};
  Action action_ = Action::Fail;
  Op op_ = Op::Any;
  long nth_ = 0;
  int code_ = 0;
};

// Installed when the program starts, so that counting covers every operation.
Plan plan;

}  // namespace

void FailAt(Op op, long nth) { plan.Set(Action::Fail, op, nth); }

void CrashAt(Op op, long nth, int code) { plan.Set(Action::Crash, op, nth, code); }

long Count(Op op) { return plan.Count(op); }

void Reset() { plan.Reset(); }

}  // namespace faults
