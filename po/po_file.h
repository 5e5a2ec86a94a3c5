#pragma once
// Translation catalogues in the gettext PO format: reading one strictly, writing one.
// Only what a catalogue of our texts needs is accepted: single entries (msgctxt, msgid,
// msgstr) with their comments; plural forms, unknown keywords, stray text, bad escapes,
// invalid UTF-8 and a charset other than UTF-8 are refused with the line they are on.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace po {

struct Entry {
  std::size_t line = 0;  // of its first keyword (msgctxt, else msgid), from 1
  std::string context;   // msgctxt, UTF-8; empty when the entry has none
  bool hasContext = false;
  std::string id;                     // msgid, UTF-8
  std::string translation;            // msgstr, UTF-8
  bool fuzzy = false;                 // "#, fuzzy": a translation not yet confirmed
  std::vector<std::string> comments;  // "#." lines, without the mark
};

struct Catalogue {
  std::vector<Entry> entries;  // without the header entry, in file order
};

// What is wrong on a line that cannot be parsed.
enum class Syntax {
  QuoteExpected,
  NoClosingQuote,
  ControlInString,
  HexWithoutDigits,
  UnknownEscape,
  OctalTooLarge,
  TextAfterString,
  CommentInEntry,
  ContinuesNothing,
  PluralForms,
  ContextInEntry,
  IdInEntry,
  StrWithoutId,
  UnexpectedText,
  EntryWithoutId,
  EntryWithoutStr,
  EntryNotUtf8,
  RepeatedEntry,
  CharsetNotUtf8,
};

// A failure to parse: the line it was found on and what is wrong there.
struct ParseError {
  std::size_t line = 0;
  Syntax syntax = Syntax::UnexpectedText;
  char escape = 0;  // for UnknownEscape: the letter after the backslash
};

struct Parsed {
  Catalogue catalogue;
  std::vector<ParseError> errors;  // empty when the file was read whole
  bool ok() const { return errors.empty(); }
};

// Parses the bytes of a PO file. Obsolete entries ("#~") are skipped; the header (the entry
// without context whose msgid is empty) is checked for its charset and left out. Two entries
// with the same context and msgid are an error.
Parsed Parse(std::string_view bytes);

// One entry as written: "#." comment lines, msgctxt, msgid, an empty msgstr.
struct Outgoing {
  std::string context;
  std::string id;
  std::vector<std::string> comments;
};

// The whole file: a header that declares UTF-8, then every entry, each after an empty line.
// An empty msgid is written as "" and, having a context, is no header.
std::string Write(const std::vector<Outgoing>& entries);

// A string as a PO string literal, quotes included.
std::string Quote(std::string_view utf8);

}  // namespace po
