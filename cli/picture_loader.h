#pragma once
// Picture import and export, linked into k2tool (Windows) or loaded from the picture
// module beside the executable the first time a command needs them, so that every other
// command runs without Qt.

#include "base/status.h"
#include "cli/picture_io.h"

namespace cli {

// The picture calls. When the module cannot be used, the status names its path and why:
// Reason::PictureModuleMissing, PictureModuleNotLoadable (no library, not k2tool's, or short
// of a library it needs) or PictureModuleOtherBuild.
base::Result<const PictureCodec*> Pictures();

}  // namespace cli
