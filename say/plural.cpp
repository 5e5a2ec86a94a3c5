/*
 * Picks the form of a Russian noun from the last digits of a number, its sign ignored, and can put
 * the number before it.
 */
#include "say/plural.h"

namespace say {

std::string_view PluralForm(std::int64_t count, const NounForms& forms) {
  const std::int64_t n = count < 0 ? -count : count;
  const std::int64_t lastTwo = n % 100;
  const std::int64_t last = n % 10;
  // Comes before the tests of the last digit: 112 ends in 2 yet takes many, while 122 takes few.
  if (lastTwo >= 11 && lastTwo <= 14) return forms.many;
  if (last == 1) return forms.one;
  if (last >= 2 && last <= 4) return forms.few;
  return forms.many;
}

std::string CountOf(std::int64_t count, const NounForms& forms) {
  std::string text = std::to_string(count);
  text += ' ';
  text += PluralForm(count, forms);
  return text;
}

}  // namespace say
