/*
 * Writes the demo game into the folder named and reports a failed write.
 */
#include "cli/commands.h"
#include "cli/support.h"
#include "demo/demo.h"

namespace cli {

int Demo(const std::string& dir) {
  if (base::Status st = demo::WriteDemoGame(PathArg(dir)); !st) return Fail(say::kCannotSave, st);
  return kDone;
}

}  // namespace cli
