/*
 * Builds the numbered path from text alone; the file system is never consulted.
 */
#include "sti/frame_names.h"

#include <algorithm>
#include <string>

#include "base/path.h"

namespace sti {

std::filesystem::path NumberedFramePath(const std::filesystem::path& output, int frame, int frameCount) {
  const std::size_t digits = std::max<std::size_t>(3, std::to_string(frameCount).size());
  std::string number = std::to_string(frame);
  // Padding only lengthens: frame 7 of 12 gives 007, frame 7 of 1200 gives 0007.
  if (number.size() < digits) number.insert(0, digits - number.size(), '0');
  std::filesystem::path name = output.stem();
  name += base::PathFromUtf8("_" + number);
  name += output.extension();
  return output.parent_path() / name;
}

}  // namespace sti
