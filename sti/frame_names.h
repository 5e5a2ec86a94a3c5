#pragma once
// The files that every frame of an image is saved to: the output's name numbered.

#include <filesystem>

namespace sti {

// face.png for frame 2 of 12: face_002.png beside it; at least three digits, more when
// the frame count has more.
std::filesystem::path NumberedFramePath(const std::filesystem::path& output, int frame, int frameCount);

}  // namespace sti
