#pragma once
// A rebuild of an archive with a progress dialog that appears only when it takes a while.

#include <QString>

#include <functional>

#include "base/status.h"
#include "slf/rewrite.h"

class QWidget;

namespace app {

// Runs run, handing it a progress callback. After half a second a modal progress dialog
// without Cancel appears over parent, so that no other handler runs until it is done.
base::Status RunWithProgress(QWidget* parent, const QString& label,
                             const std::function<base::Status(const slf::Progress&)>& run);

}  // namespace app
