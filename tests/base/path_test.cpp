#include <gtest/gtest.h>

#include "base/path.h"
#include "base/text.h"
#include "support/archive_builder.h"

namespace {
namespace fs = std::filesystem;

// The path the request should give. Where the file system ignores case (Windows) the
// request's own spelling names the file already and is kept, so only the letters' case
// may differ there.
::testing::AssertionResult Names(const fs::path& got, const fs::path& expected) {
#ifdef _WIN32
  const auto a = base::Utf8ToCp1251(base::PathToUtf8(got));
  const auto b = base::Utf8ToCp1251(base::PathToUtf8(expected));
  if (a && b && base::EqualsIgnoreCaseCp1251(*a, *b)) return ::testing::AssertionSuccess();
#else
  if (got == expected) return ::testing::AssertionSuccess();
#endif
  return ::testing::AssertionFailure() << got << " is not " << expected;
}

TEST(ResolveGamePath, MatchesEachComponentIgnoringCase) {
  testsupport::TempDir game;
  // A folder with Cyrillic letters in its name, and a file whose case differs from the request.
  const fs::path root = game.path() / base::PathFromUtf8("Игры K2");
  fs::create_directories(root / "data");
  testsupport::WriteFile(root / "data" / "BinaryData.slf", {1});
  testsupport::WriteFile(root / "data" / base::PathFromUtf8("Файл.slf"), {2});
  const fs::path expected = root / "data" / "BinaryData.slf";
  for (const char* rel : {"\\Data\\Binarydata.slf", "\\Data\\BINARYDATA.SLf", "/data/binarydata.slf"}) {
    EXPECT_TRUE(Names(base::ResolveGamePath(root, rel), expected)) << rel;
  }
  // A trailing separator on the folder, as a registry value may have.
  for (const char* end : {"\\", "/"}) {
    EXPECT_TRUE(Names(base::ResolveGamePath(base::PathFromUtf8(base::PathToUtf8(root) + end), "\\Data\\Binarydata.slf"),
                      expected))
        << end;
  }
  EXPECT_TRUE(Names(base::ResolveGamePath(root, "\\DATA\\файл.SLF"), root / "data" / base::PathFromUtf8("Файл.slf")));
  // What matches nothing stays as written, so that opening it fails.
  EXPECT_TRUE(Names(base::ResolveGamePath(root, "\\Data\\Faces.slf"), root / "data" / "Faces.slf"));
  EXPECT_TRUE(Names(base::ResolveGamePath(root, "\\Nope\\Faces.slf"), root / "Nope" / "Faces.slf"));
}

TEST(ResolveGamePath, EmptyGameFolderGivesARootedPathThatDoesNotExist) {
  const fs::path p = base::ResolveGamePath(fs::path(), "\\Data\\Binarydata.slf");
  // From the root (of the current drive, on Windows).
  EXPECT_TRUE(p.has_root_directory());
  EXPECT_EQ(p.filename(), "Binarydata.slf");
}

}  // namespace
