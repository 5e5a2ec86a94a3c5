/*
 * Turns PO text into checked entries and writes entries out as PO text. Reading is a state machine
 * driven line by line: Run cuts the lines, Line sorts each by how it begins, last_ records which
 * keyword the string literals currently feed, and Finish validates and stores an entry once the
 * next one starts or the input ends. The first error stops the loop, so a Parsed with an error may
 * still hold the entries stored before it. Writing needs no state, and every escape that Quote
 * produces is one that ReadLiteral accepts.
 */
#include "po/po_file.h"

#include <optional>
#include <set>
#include <tuple>

#include "base/text.h"

namespace po {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Run on whole strings from Finish, not on single literals: escapes produce raw bytes, so one
// character may be spread over several escapes or continuation lines and be valid only once they
// are joined.
bool ValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    if (!base::NextCodePoint(s, i)) return false;
  }
  return true;
}

// Both digit functions give -1 for any other character, which is what ends the digit loops in
// ReadLiteral.
int OctalDigit(char c) { return c >= '0' && c <= '7' ? c - '0' : -1; }
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// What is wrong with a string literal; escape is the letter of an unknown escape.
struct Bad {
  Syntax syntax;
  char escape = 0;
  Bad(Syntax s, char e = 0) : syntax(s), escape(e) {}  // NOLINT: a Syntax alone says it
};

// One string literal that makes up the whole of text (after its keyword), appended to out;
// on failure the reason.
std::optional<Bad> ReadLiteral(std::string_view text, std::string& out) {
  text = Trim(text);
  // A lone quote is refused here too, as there is no room for a closing one.
  if (text.size() < 2 || text.front() != '"') return Syntax::QuoteExpected;
  std::size_t i = 1;
  for (;;) {
    if (i >= text.size()) return Syntax::NoClosingQuote;
    const char c = text[i++];
    if (c == '"') break;
    // The cast matters where char is signed: bytes from 0x80 up, the parts of UTF-8 characters,
    // would be negative and count as control codes.
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return Syntax::ControlInString;
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash as the last character has nothing to escape, and the literal cannot have been
    // closed.
    if (i >= text.size()) return Syntax::NoClosingQuote;
    const char e = text[i++];
    switch (e) {
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case 'a':
        out += '\a';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'v':
        out += '\v';
        break;
      case '\\':
        out += '\\';
        break;
      case '"':
        out += '"';
        break;
      case 'x': {
        int value = 0, digits = 0;
        // Takes two digits at the most, so \x41B is the byte 0x41 ('A') followed by a plain 'B'.
        while (digits < 2 && i < text.size() && HexDigit(text[i]) >= 0)
          value = value * 16 + HexDigit(text[i++]), ++digits;
        if (digits == 0) return Syntax::HexWithoutDigits;
        out += static_cast<char>(value);
        break;
      }
      default: {
        if (OctalDigit(e) < 0) return Bad{Syntax::UnknownEscape, e};
        int value = OctalDigit(e), digits = 1;
        while (digits < 3 && i < text.size() && OctalDigit(text[i]) >= 0)
          value = value * 8 + OctalDigit(text[i++]), ++digits;
        // Three octal digits can exceed a byte: \101 is 65 and fits, \400 is 256 and is refused
        // rather than cut down.
        if (value > 0xFF) return Syntax::OctalTooLarge;
        out += static_cast<char>(value);
      }
    }
  }
  // One literal per line: "a" "b" on the same line is an error, not a concatenation.
  if (!Trim(text.substr(i)).empty()) return Syntax::TextAfterString;
  return std::nullopt;
}

enum class Keyword { None, Context, Id, Str };

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The charset the header's Content-Type names, or nothing when it names none.
std::optional<std::string> HeaderCharset(std::string_view header) {
  // Lowered first, so that the search and the comparison with "utf-8" in Finish ignore case.
  const std::string lower = LowerAscii(header);
  const std::size_t at = lower.find("charset=");
  if (at == std::string::npos) return std::nullopt;
  std::size_t end = at + 8;
  while (end < lower.size() && lower[end] != '\n' && lower[end] != ';' && !IsBlank(lower[end])) ++end;
  // The 8 is the length of "charset=". When nothing follows it the result is an empty string, not
  // nullopt, and Finish refuses that as a charset other than UTF-8.
  return lower.substr(at + 8, end - at - 8);
}

class Parser {
 public:
  Parsed Run(std::string_view bytes) {
    // A leading UTF-8 byte order mark would otherwise stick to the first line and spoil its
    // keyword.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    std::size_t lineNo = 0;
    while (!bytes.empty() && result_.ok()) {
      const std::size_t nl = bytes.find('\n');
      std::string_view line = bytes.substr(0, nl);
      // The last line may lack its newline; then everything left is consumed, which also ends the
      // loop.
      bytes.remove_prefix(nl == std::string_view::npos ? bytes.size() : nl + 1);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      Line(++lineNo, line);
    }
    // No further line will close the last entry, so the end of the input has to.
    if (result_.ok()) Finish(lineNo);
    return std::move(result_);
  }

 private:
  // The first fault ends the reading: what follows it would only be misread.
  void Error(std::size_t line, Bad bad) {
    if (result_.errors.empty()) result_.errors.push_back({line, bad.syntax, bad.escape});
  }

  // A comment or a keyword that starts an entry ends the one before it, once that has its msgstr.
  void EndIfComplete(std::size_t line) {
    if (last_ == Keyword::Str) Finish(line);
  }

  void Line(std::size_t no, std::string_view line) {
    const std::string_view t = Trim(line);
    // An empty line does not end an entry: a literal after it still continues the string before
    // it.
    if (t.empty()) return;
    if (t.starts_with("#")) {
      if (t.starts_with("#~")) return;  // an obsolete entry: not part of the catalogue
      EndIfComplete(no);
      if (!result_.ok()) return;
      // Only an entry without its msgstr is still open here, so the comment stands between its
      // keywords.
      if (last_ != Keyword::None) return Error(no, Syntax::CommentInEntry);
      started_ = true;
      if (t.starts_with("#,")) {
        // Flags are a comma-separated list: "#, fuzzy, c-format" is tried as "fuzzy" and then as
        // "c-format", each trimmed.
        std::string_view flags = t.substr(2);
        while (!flags.empty()) {
          const std::size_t comma = flags.find(',');
          if (Trim(flags.substr(0, comma)) == "fuzzy") current_.fuzzy = true;
          flags.remove_prefix(comma == std::string_view::npos ? flags.size() : comma + 1);
        }
      } else if (t.starts_with("#.")) {
        current_.comments.emplace_back(Trim(t.substr(2)));
      }
      return;
    }
    if (t.front() == '"') {
      std::string* target = Target();
      if (!target) return Error(no, Syntax::ContinuesNothing);
      if (auto bad = ReadLiteral(t, *target)) return Error(no, *bad);
      return;
    }
    // The word also ends at a quote, so msgid"x" reads like msgid "x". The rest keeps its
    // delimiter, because ReadLiteral needs the opening quote.
    const std::size_t space = t.find_first_of(" \t\"");
    const std::string_view word = t.substr(0, space);
    const std::string_view rest = space == std::string_view::npos ? std::string_view{} : t.substr(space);
    if (word == "msgid_plural" || word.starts_with("msgstr[")) return Error(no, Syntax::PluralForms);
    if (word == "msgctxt") {
      EndIfComplete(no);
      // If EndIfComplete failed, last_ is still Str and this reports again, but Error keeps only
      // the first fault. The same holds for msgid below.
      if (last_ != Keyword::None) return Error(no, Syntax::ContextInEntry);
      current_.line = no, started_ = true;
      current_.hasContext = true;
      last_ = Keyword::Context;
    } else if (word == "msgid") {
      EndIfComplete(no);
      if (last_ != Keyword::None && last_ != Keyword::Context) return Error(no, Syntax::IdInEntry);
      // With a msgctxt before it, the entry already has its line number.
      if (last_ == Keyword::None) current_.line = no;
      started_ = true;
      last_ = Keyword::Id;
    } else if (word == "msgstr") {
      if (last_ != Keyword::Id) return Error(no, Syntax::StrWithoutId);
      last_ = Keyword::Str;
    } else {
      return Error(no, Syntax::UnexpectedText);
    }
    // Target cannot be null here, since each branch that gets this far has just set last_.
    if (auto bad = ReadLiteral(rest, *Target())) return Error(no, *bad);
  }

  // The string that a literal is appended to, chosen by the latest keyword; null before an entry's
  // first keyword, when a literal has nothing to continue.
  std::string* Target() {
    switch (last_) {
      case Keyword::Context:
        return &current_.context;
      case Keyword::Id:
        return &current_.id;
      case Keyword::Str:
        return &current_.translation;
      case Keyword::None:
        return nullptr;
    }
    return nullptr;
  }

  void Finish(std::size_t line) {
    if (!started_ || last_ == Keyword::None) return;  // comments alone, at the end
    // Incomplete entries are reported at their first keyword, not at the line that revealed the
    // gap.
    if (last_ == Keyword::Context) return Error(current_.line, Syntax::EntryWithoutId);
    if (last_ == Keyword::Id) return Error(current_.line, Syntax::EntryWithoutStr);
    if (!ValidUtf8(current_.context) || !ValidUtf8(current_.id) || !ValidUtf8(current_.translation))
      return Error(current_.line, Syntax::EntryNotUtf8);
    // The flag is part of the key, so an empty msgctxt differs from none at all. The header is
    // recorded as well, which makes a second header a repeated entry.
    if (!seen_.emplace(current_.hasContext, current_.context, current_.id).second)
      return Error(current_.line, Syntax::RepeatedEntry);
    if (!current_.hasContext && current_.id.empty()) {
      // A header that names no charset is accepted; the strings have passed the UTF-8 check by now
      // anyway.
      const auto charset = HeaderCharset(current_.translation);
      if (charset && *charset != "utf-8") return Error(current_.line, Syntax::CharsetNotUtf8);
    } else {
      result_.catalogue.entries.push_back(std::move(current_));
    }
    (void)line;
    // A fresh Entry, so that comments and the fuzzy mark do not carry over to the next one.
    current_ = Entry{};
    started_ = false;
    last_ = Keyword::None;
  }

  Parsed result_;
  Entry current_;
  bool started_ = false;
  // The last keyword read in the current entry; None also while only its comments have been seen.
  Keyword last_ = Keyword::None;
  std::set<std::tuple<bool, std::string, std::string>> seen_;
};

}  // namespace

// A new Parser for each call: its state is never reset, and Run moves the result out.
Parsed Parse(std::string_view bytes) { return Parser{}.Run(bytes); }

std::string Quote(std::string_view utf8) {
  static constexpr char kOctal[] = "01234567";
  std::string out = "\"";
  for (const char c : utf8) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        // Always three octal digits, so a digit that follows in the text cannot be read as part of
        // the escape: 0x1F becomes \037. Bytes from 0x80 up are copied, as they belong to UTF-8
        // characters.
        if (u < 0x20 || u == 0x7F) {
          out += '\\';
          out += kOctal[u >> 6];
          out += kOctal[(u >> 3) & 7];
          out += kOctal[u & 7];
        } else {
          out += c;
        }
    }
  }
  return out + '"';
}

std::string Write(const std::vector<Outgoing>& entries) {
  std::string out =
      "msgid \"\"\n"
      "msgstr \"\"\n"
      "\"Project-Id-Version: k2tool\\n\"\n"
      "\"PO-Revision-Date: \\n\"\n"
      "\"Last-Translator: \\n\"\n"
      "\"Language-Team: \\n\"\n"
      "\"Language: ru\\n\"\n"
      "\"MIME-Version: 1.0\\n\"\n"
      "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
      "\"Content-Transfer-Encoding: 8bit\\n\"\n";
  for (const Outgoing& e : entries) {
    out += '\n';
    // Comments go out unescaped, so each must be a single line; the strings below may hold line
    // breaks, which Quote escapes.
    for (const std::string& c : e.comments) out += "#. " + c + '\n';
    out += "msgctxt " + Quote(e.context) + '\n';
    out += "msgid " + Quote(e.id) + '\n';
    out += "msgstr \"\"\n";
  }
  return out;
}

}  // namespace po
