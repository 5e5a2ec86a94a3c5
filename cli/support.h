#pragma once
// What every k2tool command shares: how a failure is told, the conversion of arguments
// at the edge (UTF-8 outside, Windows-1251 inside).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/file.h"
#include "base/status.h"
#include "say/sentences.h"

namespace cli {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kBadUsage = 2;

// Prints one line on stderr, "sentence: detail", and gives the failure's exit status.
int Fail(std::string_view sentence, std::string_view detail);
int Fail(std::string_view sentence, const base::Status& status);

// A NAME, MEMBER or TEXT argument in Windows-1251. When it cannot be held there, the
// failure is told (naming the first offending character) and nothing is returned.
std::optional<std::string> ArgToCp1251(std::string_view utf8, std::string_view what);

std::string ToUtf8(std::string_view cp1251);
std::filesystem::path PathArg(std::string_view utf8);
std::string ShowPath(const std::filesystem::path& path);

}  // namespace cli
