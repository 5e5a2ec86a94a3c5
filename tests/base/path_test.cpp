#include <gtest/gtest.h>

#include "base/path.h"
#include "support/archive_builder.h"

namespace {
namespace fs = std::filesystem;

TEST(ResolveGamePath, MatchesEachComponentIgnoringCase) {
  testsupport::TempDir game;
  // A folder with Cyrillic letters in its name, and a file whose case differs from the request.
  const fs::path root = game.path() / base::PathFromUtf8("Игры K2");
  fs::create_directories(root / "data");
  testsupport::WriteFile(root / "data" / "BinaryData.slf", {1});
  testsupport::WriteFile(root / "data" / base::PathFromUtf8("Файл.slf"), {2});
  const fs::path expected = root / "data" / "BinaryData.slf";
  for (const char* rel : {"\\Data\\Binarydata.slf", "\\Data\\BINARYDATA.SLf", "/data/binarydata.slf"}) {
    EXPECT_EQ(base::ResolveGamePath(root, rel), expected) << rel;
  }
  // A trailing separator on the folder, as a registry value may have.
  EXPECT_EQ(base::ResolveGamePath(fs::path(base::PathToUtf8(root) + "\\"), "\\Data\\Binarydata.slf"), expected);
  EXPECT_EQ(base::ResolveGamePath(fs::path(base::PathToUtf8(root) + "/"), "\\Data\\Binarydata.slf"), expected);
  EXPECT_EQ(base::ResolveGamePath(root, "\\DATA\\файл.SLF"),
            root / "data" / base::PathFromUtf8("Файл.slf"));
  // What matches nothing stays as written, so that opening it fails.
  EXPECT_EQ(base::ResolveGamePath(root, "\\Data\\Faces.slf"), root / "data" / "Faces.slf");
  EXPECT_EQ(base::ResolveGamePath(root, "\\Nope\\Faces.slf"), root / "Nope" / "Faces.slf");
}

TEST(ResolveGamePath, EmptyGameFolderGivesARootedPathThatDoesNotExist) {
  const fs::path p = base::ResolveGamePath(fs::path(), "\\Data\\Binarydata.slf");
  EXPECT_TRUE(p.is_absolute());
  EXPECT_EQ(p.filename(), "Binarydata.slf");
}

}  // namespace
