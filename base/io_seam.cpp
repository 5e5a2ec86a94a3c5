/*
 * Holds the one observer pointer that every seam check loads.
 */
#include "base/io_seam.h"

namespace base {

namespace io_seam {
std::atomic<IoObserver*> observer{nullptr};
}

IoObserver* SetIoObserver(IoObserver* observer) { return io_seam::observer.exchange(observer); }

}  // namespace base
