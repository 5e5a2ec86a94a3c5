/*
 * Turns the problem codes of the po parser and entry checks into message text, taking fixed
 * sentences as they are and passing the others through Fill with values from the problem record.
 * ProblemLine puts the place in front of what ReasonFor returns, while SyntaxReason stands apart
 * and adds no file or line itself. Nothing is kept between calls, and each result is a string of
 * its own.
 */
#include "say/translation_reasons.h"

#include "say/sentences.h"

namespace say {

std::string ReasonFor(const po::EntryProblem& problem) {
  switch (problem.problem) {
    case po::Problem::UnknownContext:
      return std::string(kUnknownText);
    case po::Problem::RepeatedContext:
      return std::string(kRepeatedText);
    case po::Problem::TooLong:
      // The order of the values matters: the limit goes first, then the count.
      return Fill(kTextTooLong, {std::to_string(problem.limit), std::to_string(problem.count)});
    case po::Problem::NotInCp1251:
      return Fill(kLetterNotCp1251, {problem.characterUtf8});
    case po::Problem::ControlCharacter:
      return Fill(kControlInText, {problem.characterUtf8});
    case po::Problem::WouldChange:
      // Here limit is the second value, after the character; count is not used.
      return Fill(kTextWouldChange, {problem.characterUtf8, std::to_string(problem.limit)});
  }
  // A value outside the cases gives an empty reason, so ProblemLine would then end in ": ".
  return {};
}

std::string SyntaxReason(const po::ParseError& error) {
  switch (error.syntax) {
    case po::Syntax::UnknownEscape:
      // A view of exactly one char, which needs no closing zero; it points into error, which
      // outlives this call.
      return Fill(kPoUnknownEscape, {std::string_view(&error.escape, 1)});
    case po::Syntax::QuoteExpected:
      return std::string(kPoQuoteExpected);
    case po::Syntax::NoClosingQuote:
      return std::string(kPoNoClosingQuote);
    case po::Syntax::ControlInString:
      return std::string(kPoControlInString);
    case po::Syntax::HexWithoutDigits:
      return std::string(kPoHexWithoutDigits);
    case po::Syntax::OctalTooLarge:
      return std::string(kPoOctalTooLarge);
    case po::Syntax::TextAfterString:
      return std::string(kPoTextAfterString);
    case po::Syntax::CommentInEntry:
      return std::string(kPoCommentInEntry);
    case po::Syntax::ContinuesNothing:
      return std::string(kPoContinuesNothing);
    case po::Syntax::PluralForms:
      return std::string(kPoPluralForms);
    case po::Syntax::ContextInEntry:
      return std::string(kPoContextInEntry);
    case po::Syntax::IdInEntry:
      return std::string(kPoIdInEntry);
    case po::Syntax::StrWithoutId:
      return std::string(kPoStrWithoutId);
    case po::Syntax::UnexpectedText:
      return std::string(kPoUnexpectedText);
    case po::Syntax::EntryWithoutId:
      return std::string(kPoEntryWithoutId);
    case po::Syntax::EntryWithoutStr:
      return std::string(kPoEntryWithoutStr);
    case po::Syntax::EntryNotUtf8:
      return std::string(kPoEntryNotUtf8);
    case po::Syntax::RepeatedEntry:
      return std::string(kPoRepeatedEntry);
    case po::Syntax::CharsetNotUtf8:
      return std::string(kPoCharsetNotUtf8);
  }
  return {};
}

std::string ProblemLine(std::string_view file, const po::EntryProblem& problem) {
  std::string line(file);
  line += ':' + std::to_string(problem.line) + ": ";
  if (!problem.context.empty()) line += problem.context + ": ";
  return line + ReasonFor(problem);
}

}  // namespace say
