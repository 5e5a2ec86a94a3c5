// Reading and writing translation files.
#include <gtest/gtest.h>

#include <string>

#include "po/po_file.h"

namespace {

constexpr const char* kHeader =
    "msgid \"\"\n"
    "msgstr \"\"\n"
    "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
    "\n";

TEST(PoParse, ReadsEntriesWithContinuationsEscapesCommentsAndFlags) {
  const std::string file = std::string("\xEF\xBB\xBF") + kHeader +
                           "# a translator's note\r\n"
                           "#. не длиннее 74 символов\n"
                           "#: somewhere:12\n"
                           "#, fuzzy, c-format\n"
                           "msgctxt \"weapon/3/short\"\n"
                           "msgid \"Нож\"\n"
                           "msgstr \"Кинжал \"\n"
                           "  \"\\\"острый\\\" \\\\ \\101\\x42\"\n"
                           "\n"
                           "#~ msgctxt \"weapon/4/short\"\n"
                           "#~ msgid \"old\"\n"
                           "#~ msgstr \"gone\"\n"
                           "msgctxt \"merc/1/bio\"\n"
                           "msgid \"\"\n"
                           "msgstr \"\"\n";
  const po::Parsed parsed = po::Parse(file);
  ASSERT_TRUE(parsed.ok()) << parsed.errors[0].line << ": " << static_cast<int>(parsed.errors[0].syntax);
  // Neither the header nor the obsolete entry counts as an entry.
  ASSERT_EQ(parsed.catalogue.entries.size(), 2u);
  const po::Entry& first = parsed.catalogue.entries[0];
  EXPECT_EQ(first.line, 9u);
  EXPECT_EQ(first.context, "weapon/3/short");
  EXPECT_EQ(first.id, "Нож");
  // The continuation is joined on without a break. In it, octal \101 is 65, 'A', and hexadecimal
  // \x42 is 66, 'B'.
  EXPECT_EQ(first.translation, "Кинжал \"острый\" \\ AB");
  EXPECT_TRUE(first.fuzzy);
  // Only the #. comment is kept here; the translator's note and the #: reference are not.
  EXPECT_EQ(first.comments, std::vector<std::string>{"не длиннее 74 символов"});
  const po::Entry& second = parsed.catalogue.entries[1];
  EXPECT_EQ(second.line, 17u);
  // An empty msgid marks the header only when there is no context, so this entry is an ordinary
  // one.
  EXPECT_TRUE(second.hasContext);
  EXPECT_EQ(second.id, "");
  EXPECT_FALSE(second.fuzzy);
}

TEST(PoParse, RefusesWhatItDoesNotKnowAndNamesTheLine) {
  struct Case {
    const char* name;
    std::string body;  // after the header, which ends on line 4
    std::size_t line;
  };
  const std::vector<Case> cases = {
      {"plural", "msgid \"a\"\nmsgid_plural \"b\"\nmsgstr[0] \"\"\n", 6},
      {"stray text", "msgid \"a\"\nmsgstr \"\"\nhello\n", 7},
      {"no closing quote", "msgid \"a\nmsgstr \"\"\n", 5},
      {"text after the string", "msgid \"a\" x\nmsgstr \"\"\n", 5},
      {"unknown escape", "msgid \"a\\q\"\nmsgstr \"\"\n", 5},
      {"raw control character", "msgid \"a\x01\"\nmsgstr \"\"\n", 5},
      {"msgstr without msgid", "msgctxt \"c\"\nmsgstr \"\"\n", 6},
      {"entry without msgstr", "msgctxt \"c\"\nmsgid \"a\"\n", 5},
      {"continuation of nothing", "#. note\n\"orphan\"\n", 6},
      {"comment inside an entry", "msgid \"a\"\n#. note\nmsgstr \"\"\n", 6},
      {"invalid UTF-8", "msgid \"\xC3\x28\"\nmsgstr \"\"\n", 5},
      {"invalid UTF-8 from an escape", "msgid \"a\"\nmsgstr \"\\303\"\n", 5},
      {"the same entry twice", "msgctxt \"c\"\nmsgid \"a\"\nmsgstr \"\"\n\nmsgctxt \"c\"\nmsgid \"a\"\nmsgstr \"\"\n",
       9},
  };
  for (const Case& c : cases) {
    const po::Parsed parsed = po::Parse(std::string(kHeader) + c.body);
    ASSERT_FALSE(parsed.ok()) << c.name;
    EXPECT_EQ(parsed.errors[0].line, c.line) << c.name << ": " << static_cast<int>(parsed.errors[0].syntax);
  }
}

TEST(PoParse, TheHeaderMustNotNameAnotherCharset) {
  const po::Parsed latin = po::Parse("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=CP1251\\n\"\n");
  ASSERT_FALSE(latin.ok());
  EXPECT_EQ(latin.errors[0].line, 1u);
  EXPECT_TRUE(po::Parse("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=utf-8\\n\"\n").ok());
  // A file without any header is accepted, so only a charset that is named and wrong is refused.
  EXPECT_TRUE(po::Parse("").ok());
}

TEST(PoParse, OneFaultGivesOneErrorWhateverFollows) {
  // This entry is sound and shares the context "c" with the broken one in the second case, but has
  // another msgid. It must not be counted as a repeat or as a second fault.
  const std::string next = "\nmsgctxt \"c\"\nmsgid \"b\"\nmsgstr \"\"\n";
  const std::string cases[] = {
      "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=CP1251\\n\"\n" + next,
      std::string(kHeader) + "msgctxt \"c\"\nmsgid \"\xC3\x28\"\nmsgstr \"\"\n" + next,
      std::string(kHeader) + "msgid \"a\"\nmsgstr \"\\303\"\n" + "msgid \"d\"\nmsgstr \"\"\n",
  };
  for (const std::string& text : cases) {
    const po::Parsed parsed = po::Parse(text);
    EXPECT_EQ(parsed.errors.size(), 1u) << text;
  }
}

TEST(PoWrite, WhatIsWrittenReadsBackWithEveryAwkwardCharacter) {
  // The parser refuses raw control characters, so the writer has to escape them. The second text
  // is empty and must still come back as an entry, not as a header.
  const std::vector<po::Outgoing> out = {
      {"merc/1/bio", "Кавычки \" и \\ обратная черта,\tтаб, \n, \r, \x01, \x1b и \x7f", {"не длиннее 380 символов"}},
      {"merc/1/extra", "", {}},
  };
  const std::string bytes = po::Write(out);
  const po::Parsed parsed = po::Parse(bytes);
  ASSERT_TRUE(parsed.ok()) << parsed.errors[0].line << ": " << static_cast<int>(parsed.errors[0].syntax);
  ASSERT_EQ(parsed.catalogue.entries.size(), 2u);
  for (std::size_t i = 0; i < out.size(); ++i) {
    EXPECT_EQ(parsed.catalogue.entries[i].context, out[i].context);
    EXPECT_EQ(parsed.catalogue.entries[i].id, out[i].id);
    EXPECT_EQ(parsed.catalogue.entries[i].comments, out[i].comments);
    // The game's text goes out as the msgid, and the msgstr stays empty for the translator to fill
    // in.
    EXPECT_EQ(parsed.catalogue.entries[i].translation, "");
  }
  // Reading back would not reveal a missing header, because the parser accepts a file without one.
  EXPECT_NE(bytes.find("charset=UTF-8"), std::string::npos);
}

}  // namespace
