#pragma once
// k2tool's command line in Russian: CLI11's labels in its usage, checks of values that
// refuse in the table's words, and the one line that tells what is wrong with a command
// line CLI11 refused.

#include <CLI/CLI.hpp>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cli {

// A command line refused by k2tool's own checks: its what() is the line to show.
class UsageError : public CLI::ParseError {
 public:
  explicit UsageError(std::string line)
      : CLI::ParseError("UsageError", std::move(line), CLI::ExitCodes::ValidationError) {}
};

// The labels of CLI11's usage (its headings, type names, "Excludes:" and "Needs:").
void RussianLabels(CLI::App& app);

// The value of option is a decimal number from least to greatest: CLI11's conversion alone
// would read a leading 0 as octal (02240 as 1184), take 0x and 0b prefixes and refuse in
// English. Even: and even, after Decimal (a LENGTH counts bytes of 16-bit characters).
CLI::Option* Decimal(CLI::Option* option, long long least, long long greatest);
template <class T>
CLI::Option* Decimal(CLI::Option* option) {
  return Decimal(option, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
}
template <class T>
CLI::Option* NotNegative(CLI::Option* option) {
  return Decimal(option, 0, std::numeric_limits<T>::max());
}
CLI::Option* Even(CLI::Option* option);

// A size written as W "x" H, each in plain decimal digits from 1 to greatest; nothing else
// (no sign, no space, no other letter, nothing that overflows) is one.
std::optional<std::pair<int, int>> ParseSize(std::string_view text, int greatest);

// The line k2tool prints for error, app being the parser as the parse left it and args the
// arguments after the program's name.
std::string UsageFailure(const CLI::App& app, const CLI::ParseError& error, const std::vector<std::string>& args);

}  // namespace cli
