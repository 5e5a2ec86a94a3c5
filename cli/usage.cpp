#include "cli/usage.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

#include "say/detail.h"
#include "say/sentences.h"

namespace cli {

namespace {

using Chain = std::vector<const CLI::App*>;

// The program and the commands chosen under it, outermost first.
Chain ChosenCommands(const CLI::App& app) {
  Chain chain{&app};
  while (!chain.back()->get_subcommands().empty()) chain.push_back(chain.back()->get_subcommands().front());
  return chain;
}

std::string CommandNames(const CLI::App& app) {
  std::string names;
  for (const CLI::App* sub : app.get_subcommands({})) {
    if (!names.empty()) names += ", ";
    names += sub->get_name();
  }
  return names;
}

// The option a word names as CLI11 classifies it ("--name=value", "-x", "-xVALUE"), or
// nothing for a word that it takes for an argument ("-4" among them).
std::optional<std::string> OptionIn(const std::string& word) {
  std::string name, value;
  if (CLI::detail::split_long(word, name, value)) return "--" + name;
  if (CLI::detail::split_short(word, name, value) && !(name[0] >= '0' && name[0] <= '9')) return "-" + name;
  return std::nullopt;
}

// After "--" every word is an argument, whatever it looks like.
bool AfterSeparator(const std::string& word, const std::vector<std::string>& args) {
  const auto at = std::find(args.begin(), args.end(), word);
  return std::find(args.begin(), at, "--") != at;
}

// CLI11 checks what is required before it looks at the words it could not place, so a
// mistyped option or command would read as a command missing; the word is the fault.
std::optional<std::string> LeftOver(const Chain& chain, const std::vector<std::string>& args) {
  for (const CLI::App* command : chain) {
    for (const std::string& word : command->remaining()) {
      if (word == "--") continue;
      // A command that takes no more arguments hands those after "--" back to the one above it.
      if (AfterSeparator(word, args)) return say::Fill(say::kExtraArgument, {word});
      if (const auto option = OptionIn(word)) return say::Fill(say::kUnknownOption, {*option});
      // k2tool's commands that have commands under them take no arguments.
      if (!command->get_subcommands({}).empty()) return say::Fill(say::kUnknownCommand, {word, CommandNames(*command)});
      return say::Fill(say::kExtraArgument, {word});
    }
  }
  return std::nullopt;
}

// In CLI11's own order: a level's arguments, then its command, then the level below.
std::optional<std::string> Missing(const Chain& chain) {
  for (const CLI::App* command : chain) {
    for (const CLI::Option* option : command->get_options()) {
      if (option->get_required() && option->count() == 0) return say::Fill(say::kArgumentMissing, {option->get_name()});
    }
    if (command->get_require_subcommand_min() > command->get_subcommands().size())
      return say::Fill(say::kCommandMissing, {CommandNames(*command)});
  }
  return std::nullopt;
}

std::optional<std::string> WrongCount(const Chain& chain, const std::vector<std::string>& args) {
  for (const CLI::App* command : chain) {
    for (const CLI::Option* option : command->get_options()) {
      const std::size_t least = static_cast<std::size_t>(std::max(option->get_items_expected_min(), 0));
      const int most = option->get_items_expected_max();
      if (option->count() > 0 && option->count() < least) {
        return say::Fill(say::kTooFewValues,
                         {option->get_name(), std::to_string(least), std::to_string(option->count())});
      }
      if (most >= 1 && option->count() > static_cast<std::size_t>(most))
        return say::Fill(say::kOptionRepeated, {option->get_name()});
    }
  }
  // Otherwise the parse ran out of words: the last one is an option that wanted a value.
  const std::optional<std::string> last = args.empty() ? std::nullopt : OptionIn(args.back());
  for (const CLI::App* command : chain) {
    for (const CLI::Option* option : command->get_options()) {
      if (last && option->check_name(*last)) return say::Fill(say::kValueMissing, {option->get_name()});
    }
  }
  return std::nullopt;
}

// For options that exclude or need one another: the first pair the command line breaks.
std::optional<std::string> BrokenPair(const Chain& chain, bool exclusion) {
  for (const CLI::App* command : chain) {
    for (const CLI::Option* option : command->get_options()) {
      if (option->count() == 0) continue;
      for (const CLI::Option* other : exclusion ? option->get_excludes() : option->get_needs()) {
        if ((other->count() > 0) == exclusion)
          return say::Fill(exclusion ? say::kOptionsExclusive : say::kOptionNeeds,
                           {option->get_name(), other->get_name()});
      }
    }
  }
  return std::nullopt;
}

// Numbers have checks of their own, so what fails to convert is a flag's value (--long=maybe).
std::optional<std::string> BadFlag(const Chain& chain) {
  for (const CLI::App* command : chain) {
    for (const CLI::Option* option : command->get_options()) {
      if (option->get_expected_max() != 0) continue;
      for (const std::string& value : option->results()) {
        bool flag = false;
        if (!CLI::detail::lexical_cast(value, flag))
          return say::Fill(say::kBadValue, {option->get_name(), value, say::kNotTrueOrFalse});
      }
    }
  }
  return std::nullopt;
}

// A check of option's value; why says what is wrong with a value (nothing: it is taken, as
// why may have rewritten it). It throws rather than returns, since what CLI11 makes of a
// returned reason is English.
CLI::Validator Refusal(const CLI::Option& option, std::string description,
                       std::function<std::string(std::string&)> why) {
  return CLI::Validator(
      [name = option.get_name(), why = std::move(why)](std::string& text) {
        const std::string given = text;
        const std::string reason = why(text);
        if (!reason.empty()) throw UsageError(say::Fill(say::kBadValue, {name, given, reason}));
        return std::string();
      },
      std::move(description));
}

// CLI11 pads its columns by bytes, which puts the descriptions out of line after a Russian
// label; this pads by characters, and is CLI11's own layout otherwise.
class RussianFormatter : public CLI::Formatter {
 public:
  std::string make_option(const CLI::Option* option, bool positional) const override {
    return Row(make_option_name(option, positional) + make_option_opts(option), make_option_desc(option));
  }
  std::string make_subcommand(const CLI::App* command) const override {
    return Row(command->get_display_name(true), command->get_description());
  }

 private:
  std::string Row(const std::string& name, const std::string& description) const {
    std::string row = "  " + name;
    const std::size_t width = static_cast<std::size_t>(
        std::count_if(row.begin(), row.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    const std::string indent(column_width_, ' ');
    if (width < column_width_) row.append(column_width_ - width, ' ');
    if (!description.empty()) {
      if (width >= column_width_) row += "\n" + indent;
      for (char c : description) {
        row += c;
        if (c == '\n') row += indent;
      }
    }
    return row + "\n";
  }
};

}  // namespace

void RussianLabels(CLI::App& app) {
  app.formatter(std::make_shared<RussianFormatter>());
  auto formatter = app.get_formatter();
  formatter->label("Usage", "Вызов");
  formatter->label("OPTIONS", "ПАРАМЕТРЫ");
  formatter->label("SUBCOMMAND", "КОМАНДА");
  formatter->label("SUBCOMMANDS", "КОМАНДЫ");
  formatter->label("Positionals", "Аргументы");
  formatter->label("Options", "Параметры");
  formatter->label("Subcommands", "Команды");
  formatter->label("REQUIRED", "обязательный");
  formatter->label("Excludes", "Исключает");
  formatter->label("Needs", "Требует");
  formatter->label("Env", "Переменная среды");
  // Type names are labels too; the numbers name their own (see Decimal).
  formatter->label("TEXT", "ТЕКСТ");
  formatter->column_width(40);
}

CLI::Option* Decimal(CLI::Option* option, long long least, long long greatest) {
  option->type_name(least >= 0 ? "ЧИСЛО:НЕОТРИЦАТЕЛЬНОЕ" : "ЧИСЛО");
  return option->transform(Refusal(*option, "", [least, greatest](std::string& text) {
    std::string_view digits = text;
    const bool negative = digits.starts_with('-');
    if (negative || digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
      return std::string(say::kNotDecimal);
    digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size() - 1));
    const std::string written = (negative ? "-" : "") + std::string(digits);
    long long value = 0;
    const auto [end, error] = std::from_chars(written.data(), written.data() + written.size(), value);
    if (error == std::errc() && value < 0 && least == 0) return std::string(say::kNegative);
    if (error != std::errc() || value < least || value > greatest)
      return say::Fill(say::kOutOfRange, {std::to_string(least), std::to_string(greatest)});
    text = written;
    return std::string();
  }));
}

CLI::Option* Even(CLI::Option* option) {
  return option->check(Refusal(*option, "ЧЁТНОЕ", [](std::string& text) {
    long long value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value % 2 != 0 ? std::string(say::kOddLength) : std::string();
  }));
}

std::optional<std::pair<int, int>> ParseSize(std::string_view text, int greatest) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto side = [greatest](std::string_view digits) -> std::optional<int> {
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || value < 1 || value > greatest)
      return std::nullopt;
    return value;
  };
  const auto w = side(text.substr(0, x));
  const auto h = side(text.substr(x + 1));
  if (!w || !h) return std::nullopt;
  return std::pair{*w, *h};
}

std::string UsageFailure(const CLI::App& app, const CLI::ParseError& error, const std::vector<std::string>& args) {
  if (dynamic_cast<const UsageError*>(&error)) return error.what();
  const Chain chain = ChosenCommands(app);
  std::optional<std::string> line;
  if (dynamic_cast<const CLI::RequiredError*>(&error) || dynamic_cast<const CLI::ExtrasError*>(&error)) {
    line = LeftOver(chain, args);
    if (!line) line = Missing(chain);
  } else if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
    line = WrongCount(chain, args);
  } else if (dynamic_cast<const CLI::ExcludesError*>(&error)) {
    line = BrokenPair(chain, true);
  } else if (dynamic_cast<const CLI::RequiresError*>(&error)) {
    line = BrokenPair(chain, false);
  } else if (dynamic_cast<const CLI::ConversionError*>(&error)) {
    line = BadFlag(chain);
  }
  return line ? *line : std::string(say::kCommandLineRefused);
}

}  // namespace cli
