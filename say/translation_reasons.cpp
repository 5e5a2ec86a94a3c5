#include "say/translation_reasons.h"

#include "say/sentences.h"

namespace say {

std::string ReasonFor(const po::EntryProblem& problem) {
  switch (problem.problem) {
    case po::Problem::UnknownContext: return std::string(kUnknownText);
    case po::Problem::RepeatedContext: return std::string(kRepeatedText);
    case po::Problem::TooLong:
      return Fill(kTextTooLong, {std::to_string(problem.limit), std::to_string(problem.count)});
    case po::Problem::NotInCp1251: return Fill(kLetterNotCp1251, {problem.characterUtf8});
    case po::Problem::ControlCharacter: return Fill(kControlInText, {problem.characterUtf8});
    case po::Problem::WouldChange: return Fill(kTextWouldChange, {problem.characterUtf8, std::to_string(problem.limit)});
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
