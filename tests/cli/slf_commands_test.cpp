/*
 * Runs the tool's archive commands on small archives built byte by byte, and compares its output,
 * exit code and files with exact expectations. Most tests follow one path: a fixture writes an
 * archive, Tool runs a command in that folder, and the test reads the archive or the extracted
 * files back. A failing command has to give one known sentence and leave the archive's bytes
 * alone, which the parameterised suites repeat over many bad inputs. Later tests cover names with
 * control codes, an archive locked by another holder and recovery from journals. Offsets are
 * written out, so they depend on a 532-byte header and 280-byte directory entries.
 */
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>

#include "base/lock.h"
#include "base/text.h"
#include "cli/tool_runner.h"
#include "slf/archive.h"
#include "slf/journal.h"

namespace fs = std::filesystem;

namespace {

using clitest::Outcome;
using testsupport::ArchiveBuilder;
using testsupport::Bytes;
using testsupport::ReadFile;
using testsupport::WriteFile;

// The text must have a Windows-1251 form, as the result is dereferenced unchecked. Archives store
// names in that encoding, while the tool takes and prints UTF-8.
std::string Cp(const char* utf8) { return *base::Utf8ToCp1251(utf8); }
// Copies the bytes without converting them, so a Cyrillic literal stays UTF-8: "текст" is 10
// bytes, the length that the listings below expect.
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// One line on stderr that starts with the sentence and ": ", nothing on stdout.
void ExpectFailure(const Outcome& o, const std::string& sentence) {
  EXPECT_EQ(o.code, 1) << o.err;
  EXPECT_EQ(o.err.rfind(sentence + ": ", 0), 0u) << o.err;
  // The first line break is also the last character, so there is exactly one line. Empty text
  // would pass this check alone, but not the prefix check before it.
  EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
  EXPECT_EQ(o.out, "");
}

// Gives each test an archive of three members with 3, 3 and 10 bytes. Two of them share the bare
// name "02.sti" in different folders, and the third has a Cyrillic folder and name. The bytes are
// kept in original for comparison after a command.
class SlfCommands : public clitest::ToolTest, public ::testing::Test {
 protected:
  void SetUp() override {
    ArchiveBuilder b;
    b.catalog = Cp("Каталог демо");
    b.Add("BIGFACES\\02.sti", B("big")).Add("02.sti", B("top")).Add(Cp("Папка\\Файл.txt"), B("текст"));
    original = b.Build();
    WriteFile(dir / "a.slf", original);
  }
  // Reads the file anew at each call, so it shows what the last command left on disk.
  Bytes Archive() const { return ReadFile(dir / "a.slf"); }
  Bytes original;
};

TEST_F(SlfCommands, InfoAndListDescribeTheArchive) {
  // The directory follows the header and the members' data: 532 + 3 + 3 + 10 = 548. With three
  // entries of 280 bytes the file is 1388 bytes long.
  const int dirOffset = 532 + 3 + 3 + 10;
  auto o = Tool({"slf", "info", "a.slf"});
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out, "catalog: Каталог демо\nentries: 3\ndirectory: " + std::to_string(dirOffset) +
                       "\nsize: " + std::to_string(dirOffset + 3 * 280) + "\n");
  o = Tool({"slf", "list", "a.slf"});
  EXPECT_EQ(o.out, "BIGFACES\\02.sti\n02.sti\nПапка\\Файл.txt\n");
  o = Tool({"slf", "list", "a.slf", "--long"});
  // The columns are offset, length and name. Each offset is the one before plus its length: 532,
  // 535, 538.
  EXPECT_EQ(o.out, "532\t3\tBIGFACES\\02.sti\n535\t3\t02.sti\n538\t10\tПапка\\Файл.txt\n");
  EXPECT_EQ(o.err, "");
}

// An absolute path that begins with "/", as a user types it: on POSIX the path itself;
// under Wine the Unix name of the file, which Wine's programs take; on Windows the path
// from the root of the current drive.
std::string SlashedAbsolute(const fs::path& path) {
#ifdef _WIN32
  using UnixName = char*(__cdecl*)(const wchar_t*);
  // Wine's kernel32 exports this function and that of Windows does not, so a null result selects
  // the Windows form of the path below.
  if (auto unixName = reinterpret_cast<UnixName>(
          reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")))) {
    char* name = unixName(path.c_str());
    std::string text = name ? name : "";
    // The name was allocated on the process heap for the caller, so it is freed here, after its
    // text has been copied.
    HeapFree(GetProcessHeap(), 0, name);
    return text;
  }
  // Drops the drive: C:\\tmp\\a.slf becomes /tmp/a.slf, which names the same file only while that
  // drive is the current one.
  return "/" + path.relative_path().generic_string();
#else
  return path.string();
#endif
}

// Paths as users type them: absolute ones written with "/" (taken for options by a
// Windows-style parser), and Cyrillic folders and files, in and out.
TEST_F(SlfCommands, AbsoluteAndCyrillicPathsAreTakenAsGiven) {
  const fs::path absolute = dir / "a.slf";
  const std::string slashed = SlashedAbsolute(absolute);
  // Makes sure the path really has the form under test before the tool gets it.
  ASSERT_EQ(slashed.front(), '/');
  auto o = Tool({"slf", "list", slashed});
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out, "BIGFACES\\02.sti\n02.sti\nПапка\\Файл.txt\n");

  const fs::path cyrillic = dir.path() / base::PathFromUtf8("Игры") / base::PathFromUtf8("Архив ё.slf");
  fs::create_directories(cyrillic.parent_path());
  fs::copy_file(absolute, cyrillic);
  // The archive, the member and the output folder are all Cyrillic, and the folder does not exist
  // yet, so the tool has to create it under the right name.
  o = Tool({"slf", "extract", "Игры/Архив ё.slf", "Папка\\Файл.txt", "-C", "Вывод"});
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(ReadFile(dir.path() / base::PathFromUtf8("Вывод") / base::PathFromUtf8("Файл.txt")), B("текст"));
  o = Tool({"slf", "info", "Игры/нет.slf"});
  ExpectFailure(o, "Невозможно открыть файл!");
  EXPECT_NE(o.err.find("нет.slf"), std::string::npos) << o.err;
}

TEST_F(SlfCommands, ListingWhatCannotBeOpenedFails) {
  ExpectFailure(Tool({"slf", "info", "missing.slf"}), "Невозможно открыть файл!");
  ExpectFailure(Tool({"slf", "list", "missing.slf"}), "Невозможно открыть файл!");
}

// One command that is given a pipe in place of a file. The field what becomes part of the test's
// name, so it holds only letters, digits and underscores and differs in each case.
struct PipeInput {
  const char* what;
  std::vector<std::string> args;  // "pipe" names the pipe
  std::string sentence;
};

class PipeAsInput : public clitest::ToolTest, public ::testing::TestWithParam<PipeInput> {};

// A pipe that nobody writes to is refused at once as a file that cannot be opened; on
// Windows a device name stands in its place.
TEST_P(PipeAsInput, IsRefusedAtOnce) {
  std::vector<std::string> args = GetParam().args;
#ifdef _WIN32
  std::replace(args.begin(), args.end(), std::string("pipe"), std::string("NUL"));
#else
  // Opening a pipe for reading normally waits until someone opens it for writing. Nobody does so
  // here, so a tool that simply opened it would hang instead of failing.
  ASSERT_EQ(::mkfifo(P("pipe").c_str(), 0600), 0);
#endif
  WriteFile(dir / "a.slf", ArchiveBuilder{}.Add("x", B("x")).Build());
  const Bytes before = ReadFile(dir / "a.slf");
  ExpectFailure(Tool(args), GetParam().sentence);
  EXPECT_EQ(ReadFile(dir / "a.slf"), before);
}

// Covers the pipe as the archive, as a picture and as the source of an add or replace. The
// sentences differ since each command reports under its own one, with or without the exclamation
// mark.
INSTANTIATE_TEST_SUITE_P(
    K2tool, PipeAsInput,
    ::testing::Values(PipeInput{"slf_list", {"slf", "list", "pipe"}, "Невозможно открыть файл!"},
                      PipeInput{"slf_info", {"slf", "info", "pipe"}, "Невозможно открыть файл!"},
                      PipeInput{"slf_extract", {"slf", "extract", "pipe", "-C", "out"}, "Невозможно прочитать файл"},
                      PipeInput{"sti_info", {"sti", "info", "pipe"}, "Невозможно открыть файл"},
                      PipeInput{"sti_info_from", {"sti", "info", "x", "--from", "pipe"}, "Невозможно открыть файл"},
                      PipeInput{"edt_read", {"edt", "read", "pipe", "x", "0", "2"}, "Невозможно получить описания"},
                      PipeInput{"slf_add", {"slf", "add", "a.slf", "pipe"}, "Добавляемый файл не читается!"},
                      PipeInput{
                          "slf_replace", {"slf", "replace", "a.slf", "x", "pipe"}, "Невозможно модифицировать файл!"}),
    [](const auto& info) { return std::string(info.param.what); });

#ifndef _WIN32
// A pipe among the files to add or to make an archive of is told as what it is, not by the
// system's error number.
TEST_F(SlfCommands, APipeAmongTheSourcesIsToldAsNoOrdinaryFile) {
  ASSERT_EQ(::mkfifo(P("pipe").c_str(), 0600), 0);
  WriteFile(dir / "one", B("1"));
  // An ordinary file comes before the pipe, so the checks at the end also show that a good first
  // file is not added, or a new archive begun, when a later source is refused.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"slf", "add", "a.slf", "one", "pipe"},
                                               std::vector<std::string>{"slf", "create", "new.slf", "one", "pipe"}}) {
    SCOPED_TRACE(args[1]);
    const Outcome o = Tool(args);
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(o.err.find("pipe: это не обычный файл"), std::string::npos) << o.err;
  }
  EXPECT_EQ(Archive(), original);
  EXPECT_FALSE(fs::exists(dir / "new.slf"));
}
#endif

// Without --keep-folders the folder part of a member's name is dropped, and both levels of the
// missing output folder are created.
TEST_F(SlfCommands, ExtractWritesEveryMemberUnderItsBareNameIntoANewFolder) {
  const auto o = Tool({"slf", "extract", "a.slf", "-C", "out/deeper"});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out + o.err, "");
  // Both portraits share the bare name "02.sti": the later entry is the one left.
  EXPECT_EQ(ReadFile(dir / "out/deeper/02.sti"), B("top"));
  EXPECT_EQ(ReadFile(dir.path() / "out/deeper" / fs::path(u8"Файл.txt")), B("текст"));
  // Three members give two files, since the two portraits land on one name.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out/deeper"), fs::directory_iterator()), 2);
}

// Letter case is ignored for Cyrillic as well as Latin names. The files on disk are spelled as in
// the archive and not as typed, which matters where file names are case-sensitive.
TEST_F(SlfCommands, ExtractNamedMembersIgnoringCaseWithTheirFolders) {
  const auto o =
      Tool({"slf", "extract", "a.slf", "bigfaces\\02.STI", "папка\\файл.TXT", "-C", "out", "--keep-folders"});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(ReadFile(dir / "out/BIGFACES/02.sti"), B("big"));
  EXPECT_EQ(ReadFile(dir.path() / "out" / fs::path(u8"Папка") / fs::path(u8"Файл.txt")), B("текст"));
  // The member of that bare name outside the folder was not asked for.
  EXPECT_FALSE(fs::exists(dir / "out/02.sti"));
}

TEST_F(SlfCommands, ExtractIntoTheCurrentFolderByDefault) {
  ASSERT_EQ(Tool({"slf", "extract", "a.slf", "02.sti"}).code, 0);
  EXPECT_EQ(ReadFile(dir / "02.sti"), B("top"));
}

#ifndef _WIN32
// New files get what the umask leaves of 0666; a file already there keeps its mode.
TEST_F(SlfCommands, ExtractedFilesHaveTheModeTheUmaskLeaves) {
  struct Case {
    mode_t mask, mode;
    const char* folder;
  };
  // The expected modes are 0666 without the bits of the mask: 0666 & ~0077 is 0600, and 0666 &
  // ~0002 is 0664.
  for (const Case& c : {Case{0077, 0600, "private"}, Case{0002, 0664, "shared"}}) {
    SCOPED_TRACE(c.folder);
    {
      // The inner block limits the changed umask to the run of the tool.
      clitest::UmaskScope scope(c.mask);
      ASSERT_EQ(Tool({"slf", "extract", "a.slf", "-C", c.folder, "--keep-folders"}).code, 0);
    }
    EXPECT_EQ(clitest::ModeOf(dir / c.folder / "02.sti"), c.mode);
    EXPECT_EQ(clitest::ModeOf(dir / c.folder / "BIGFACES/02.sti"), c.mode);
  }
  // A new file would get 0664 under the umask set below, so finding 0640 afterwards proves that
  // the old mode was kept.
  ASSERT_EQ(::chmod(P("private/02.sti").c_str(), 0640), 0);
  clitest::UmaskScope scope(0002);
  ASSERT_EQ(Tool({"slf", "extract", "a.slf", "02.sti", "-C", "private"}).code, 0);
  EXPECT_EQ(clitest::ModeOf(dir / "private/02.sti"), 0640u);
}
#endif

TEST_F(SlfCommands, ExtractOfAMissingMemberWritesNothing) {
  // The first name exists and the second does not. The missing output folder shows that all names
  // are looked up before anything is created.
  ExpectFailure(Tool({"slf", "extract", "a.slf", "02.sti", "nothere.sti", "-C", "out"}), "Файл не найден в архиве");
  EXPECT_FALSE(fs::exists(dir / "out"));
}

// A member name to refuse, and whether the folder part of it counts, which is the case only with
// --keep-folders.
struct UnsafeName {
  std::string member;
  bool keepFolders;
};

class ExtractUnsafe : public clitest::ToolTest, public ::testing::TestWithParam<UnsafeName> {};

// A name that cannot be a file inside the folder is refused before anything is written.
TEST_P(ExtractUnsafe, IsRefusedAndNothingIsWritten) {
  // The tool works one folder below the test's own, so a name that climbs out of out/x still lands
  // where the search below can see it: "..\\..\\evil" would end up as game/evil.
  const fs::path root = dir / "game";
  fs::create_directories(root);
  // The harmless member stands first, so a tool that checked names one by one while writing would
  // already have left fine.txt behind.
  WriteFile(root / "a.slf", ArchiveBuilder{}.Add("fine.txt", B("ok")).Add(GetParam().member, B("evil")).Build());
  std::vector<std::string> args = {"slf", "extract", "a.slf", "-C", "out/x"};
  if (GetParam().keepFolders) args.push_back("--keep-folders");
  ExpectFailure(clitest::Run(args, root), "Невозможно сохранить файл!");
  EXPECT_FALSE(fs::exists(root / "out"));
  for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
    if (e.is_regular_file()) {
      // Searches by content, since an escaped file could have any name or place under the test's
      // folder.
      EXPECT_NE(ReadFile(e.path()), B("evil")) << e.path();
    }
  }
}

// With false the bare name itself is unusable: dots only, empty after a final separator, a drive,
// a Windows device name or the ending of a journal in any case. With true it is the folder part
// that climbs, starts at the root or looks like the tool's temporary name. Test names come from
// the index, as these names contain characters that a test name may not have.
INSTANTIATE_TEST_SUITE_P(K2tool, ExtractUnsafe,
                         ::testing::Values(UnsafeName{"..", false}, UnsafeName{"x\\..", false},
                                           UnsafeName{"x/.", false}, UnsafeName{"BIGFACES\\", false},
                                           UnsafeName{"c:", false}, UnsafeName{"..\\..\\evil", true},
                                           UnsafeName{"sub\\..\\..\\..\\evil", true}, UnsafeName{"\\evil", true},
                                           UnsafeName{"sub/../../evil", true}, UnsafeName{"x\\nul.txt", false},
                                           UnsafeName{"a.SLF.K2Journal", false},
                                           UnsafeName{"a.slf.k2tmp-0123456789abcdef\\x.txt", true}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// Only the part after the last separator is used here, so the same kind of prefix that is refused
// with --keep-folders does no harm and the file stays in out/x.
TEST_F(SlfCommands, ExtractKeepsAClimbingPrefixOutWithoutKeepFolders) {
  WriteFile(dir / "b.slf", ArchiveBuilder{}.Add("..\\..\\evil.txt", B("e")).Build());
  ASSERT_EQ(Tool({"slf", "extract", "b.slf", "-C", "out/x"}).code, 0);
  EXPECT_EQ(ReadFile(dir / "out/x/evil.txt"), B("e"));
}

TEST_F(SlfCommands, ExtractNeverWritesThroughASymbolicLink) {
  WriteFile(dir / "outside.txt", B("keep"));
  fs::create_directories(dir / "out");
  // The link sits exactly where the member is to be written; following it would overwrite
  // outside.txt.
  if (!testsupport::MakeSymlink(dir / "outside.txt", dir / "out/02.sti")) GTEST_SKIP() << "no symbolic links here";
  ExpectFailure(Tool({"slf", "extract", "a.slf", "02.sti", "-C", "out"}), "Невозможно сохранить файл!");
  EXPECT_EQ(ReadFile(dir / "outside.txt"), B("keep"));
}

TEST_F(SlfCommands, ExtractOfAMemberOutsideTheFileFails) {
  Bytes bad = original;
  // An entry holds its member's length at offset 260. The new value, 1048576, reaches far beyond
  // the 1388 bytes of the file, and no output folder may be made for the two members that are
  // still good.
  testsupport::PutI32(bad, bad.size() - 280 + 260, 1 << 20);  // the last entry's length
  WriteFile(dir / "bad.slf", bad);
  ExpectFailure(Tool({"slf", "extract", "bad.slf", "-C", "out"}), "Невозможно прочитать файл");
  EXPECT_FALSE(fs::exists(dir / "out"));
}

TEST_F(SlfCommands, AddAppendsTheFileUnderItsOwnOrTheGivenName) {
  WriteFile(dir / "new.sti", B("fresh"));
  ASSERT_EQ(Tool({"slf", "add", "a.slf", "new.sti"}).code, 0);
  // The longest name that is accepted; one character more is refused in the failure cases further
  // down.
  const std::string long255(255, 'n');
  ASSERT_EQ(Tool({"slf", "add", "a.slf", (dir / "new.sti").string(), "--as", "Портреты\\Ёж.sti"}).code, 0);
  ASSERT_EQ(Tool({"slf", "add", "a.slf", "new.sti", "--as", long255}).code, 0);
  // New data starts where the old directory began, at 548, and the directory moves behind it. The
  // three adds of 5 bytes each therefore stand at 548, 553 and 558.
  const int dirOffset = 532 + 16;
  EXPECT_EQ(Tool({"slf", "list", "a.slf", "--long"}).out,
            "532\t3\tBIGFACES\\02.sti\n535\t3\t02.sti\n538\t10\tПапка\\Файл.txt\n" + std::to_string(dirOffset) +
                "\t5\tnew.sti\n" + std::to_string(dirOffset + 5) + "\t5\tПортреты\\Ёж.sti\n" +
                std::to_string(dirOffset + 10) + "\t5\t" + long255 + "\n");
  // Each add costs its 5 bytes of data and one directory entry, with no gap left by the directory
  // that was moved.
  EXPECT_EQ(Archive().size(), original.size() + 3 * (5 + 280));
}

TEST_F(SlfCommands, AddTakesManyFilesAndAListInOneGo) {
  WriteFile(dir / "one", B("1"));
  WriteFile(dir.path() / fs::path(u8"два.txt"), B("22"));
  WriteFile(dir / "three", B("333"));
  // A list as Notepad saves it: a byte-order mark, Windows' line ends, an empty line.
  WriteFile(dir / "list.txt", B("\xEF\xBB\xBF"
                                "два.txt\r\n\r\nthree\r\n"));
  // Files named on the command line come first and those from the list after them, in the list's
  // order.
  const Outcome o = Tool({"slf", "add", "a.slf", "one", "--from-list", "list.txt"});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out + o.err, "");
  // Builds the expected archive one member at a time, so the batch has to give the same bytes as
  // three additions in turn.
  Bytes expected = testsupport::Added(original, "one", B("1"));
  expected = testsupport::Added(expected, Cp("два.txt"), B("22"));
  expected = testsupport::Added(expected, "three", B("333"));
  EXPECT_EQ(Archive(), expected);
}

TEST_F(SlfCommands, CreateMakesAnArchiveOfFilesAndFoldersSortedByTheirBytes) {
  fs::create_directories(dir.path() / fs::path(u8"мод/Папка"));
  fs::create_directories(dir.path() / fs::path(u8"мод/b"));
  WriteFile(dir.path() / fs::path(u8"мод/Папка/Ёж.sti"), B("hedgehog"));
  WriteFile(dir.path() / fs::path(u8"мод/b/z.txt"), B("z"));
  WriteFile(dir.path() / fs::path(u8"мод/A.txt"), B("a"));
  WriteFile(dir / "loose.bin", B("loose"));
  // A folder adds its files under their paths below it, without its own name: "мод/b/z.txt"
  // becomes b\\z.txt.
  const Outcome o = Tool({"slf", "create", "new.slf", "--catalog", "Мой мод", "мод", "loose.bin"});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out + o.err, "");
  // "A" < "b" < "П" as Windows-1251 bytes; the loose file after the folder, as named.
  EXPECT_EQ(Tool({"slf", "list", "new.slf"}).out, "A.txt\nb\\z.txt\nПапка\\Ёж.sti\nloose.bin\n");
  EXPECT_EQ(Tool({"slf", "info", "new.slf"}).out.rfind("catalog: Мой мод\nentries: 4\n", 0), 0u);

  // An existing archive, a name twice, a symbolic link below a folder: refused, nothing made.
  const Bytes made = ReadFile(dir / "new.slf");
  ExpectFailure(Tool({"slf", "create", "new.slf", "loose.bin"}), "Такой файл уже есть");
  EXPECT_EQ(ReadFile(dir / "new.slf"), made);
  // "./LOOSE.BIN" and "loose.bin" give the same member name once the folder is dropped and case
  // ignored. Where file names are case-sensitive the former does not even exist, so the clash has
  // to be found before the sources are read.
  ExpectFailure(Tool({"slf", "create", "other.slf", "loose.bin", "мод/A.txt", "./LOOSE.BIN"}), "Такой файл уже есть");
  ExpectFailure(Tool({"slf", "create", "other.slf", "--from-list", "absent.txt"}),
                "Невозможно прочитать список файлов");
#ifndef _WIN32
  // The link leads to a file that exists and could be read, so it is refused for being a link.
  fs::create_symlink("../loose.bin", dir.path() / fs::path(u8"мод/link"));
  ExpectFailure(Tool({"slf", "create", "other.slf", "мод"}), "Невозможно создать архив!");
#endif
  // One check for all the refused attempts on this name: none may leave a file behind.
  EXPECT_FALSE(fs::exists(dir / "other.slf"));
}

TEST_F(SlfCommands, DeleteRemovesEveryEntryOfTheNameInAnyCase) {
  WriteFile(dir / "c.slf", ArchiveBuilder{}.Add("a.txt", B("1")).Add("keep", B("22")).Add("A.TXT", B("3")).Build());
  ASSERT_EQ(Tool({"slf", "delete", "c.slf", "a.Txt"}).code, 0);
  // Both spellings are gone, and "keep" moved from offset 533 to 532, so the space of the deleted
  // member before it was closed.
  EXPECT_EQ(Tool({"slf", "list", "c.slf", "--long"}).out, "532\t2\tkeep\n");
}

TEST_F(SlfCommands, RepackDropsUnreferencedBytes) {
  ArchiveBuilder b;
  // Puts 100 bytes into the archive that no entry refers to.
  b.gapBefore = 100;
  b.Add("x", B("xyz")).Add("y", B("w"));
  WriteFile(dir / "gap.slf", b.Build());
  ASSERT_EQ(Tool({"slf", "repack", "gap.slf"}).code, 0);
  EXPECT_EQ(Tool({"slf", "list", "gap.slf", "--long"}).out, "532\t3\tx\n535\t1\ty\n");
  // What remains is the header, 3 + 1 bytes of data and two entries, 1096 bytes in all.
  EXPECT_EQ(ReadFile(dir / "gap.slf").size(), 532u + 4 + 2 * 280);
}

TEST_F(SlfCommands, ReplaceGivesTheContentAndTheNameAsSpelled) {
  WriteFile(dir / "new.sti", B("brand new"));
  ASSERT_EQ(Tool({"slf", "replace", "a.slf", "bigfaces\\02.STI", "new.sti"}).code, 0);
  // The content grew from 3 to 9 bytes, so the members after it moved by 6, from 535 to 541 and
  // from 538 to 544. The entry keeps its place and takes the name as it was typed.
  EXPECT_EQ(Tool({"slf", "list", "a.slf", "--long"}).out,
            "532\t9\tbigfaces\\02.STI\n541\t3\t02.sti\n544\t10\tПапка\\Файл.txt\n");
  ASSERT_EQ(Tool({"slf", "extract", "a.slf", "BIGFACES\\02.sti", "-C", "out"}).code, 0);
  EXPECT_EQ(ReadFile(dir / "out/02.STI"), B("brand new"));
}

// Names and a catalog with control codes, as a stranger's archive may hold them: an
// escape that would restyle the terminal, a bell, a tab, line breaks and a delete.
class ControlNames : public clitest::ToolTest, public ::testing::Test {
 protected:
  void SetUp() override {
    ArchiveBuilder b;
    b.catalog = "cat\x1B]0;title\x07log";
    // The tests pick names from the listing by position, so the order counts: 0 has the escape, 1
    // the bell, 2 the tab, 3 the line breaks, 4 the delete code, and 5 is plain.
    b.Add("esc\x1B[31m\\face.sti", B("red")).Add("bell\x07.txt", B("ding")).Add("tab\tname", B("tab"));
    b.Add("line\nfeed\rcr", B("lf")).Add("del\x7F.txt", B("del")).Add("plain.txt", B("plain"));
    WriteFile(dir / "c.slf", b.Build());
  }
  // Splits the output at its line breaks. A name printed with its raw line break would fall into
  // two pieces, so six results also mean that it was shown in another form.
  std::vector<std::string> Listed() {
    const Outcome o = Tool({"slf", "list", "c.slf"});
    EXPECT_EQ(o.code, 0) << o.err;
    std::vector<std::string> lines;
    std::istringstream in(o.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

// Only the line ends (and the columns' tabs of --long) are control codes of k2tool's own.
void ExpectNoControlCodes(const std::string& text, std::size_t lines, std::size_t tabs = 0) {
  std::size_t seenLines = 0, seenTabs = 0;
  // Reading the characters as unsigned keeps the bytes of UTF-8 text above 0x7F; as signed values
  // they could be negative and be taken for control codes.
  for (unsigned char c : text) {
    if (c == '\n') {
      ++seenLines;
    } else if (c == '\t') {
      ++seenTabs;
    } else {
      EXPECT_TRUE(c >= 0x20 && c != 0x7F) << "control code " << int(c) << " in " << text;
    }
  }
  EXPECT_EQ(seenLines, lines) << text;
  EXPECT_EQ(seenTabs, tabs) << text;
}

TEST_F(ControlNames, AreListedWithTheirControlCodesAsPictures) {
  // Each code is shown by its Unicode control picture, U+2400 plus the code: 0x1B becomes U+241B.
  // Delete, 0x7F, has its own picture, U+2421.
  EXPECT_EQ(Listed(), (std::vector<std::string>{"esc␛[31m\\face.sti", "bell␇.txt", "tab␉name", "line␊feed␍cr",
                                                "del␡.txt", "plain.txt"}));
  const Outcome longForm = Tool({"slf", "list", "c.slf", "--long"});
  // Six members with two tabs between three columns make 12 tabs; the tab inside a name must not
  // add a thirteenth.
  ExpectNoControlCodes(longForm.out, 6, 12);
  EXPECT_NE(longForm.out.find("\t2\tline␊feed␍cr\n"), std::string::npos) << longForm.out;
  const Outcome info = Tool({"slf", "info", "c.slf"});
  ExpectNoControlCodes(info.out, 4);
  EXPECT_EQ(info.out.rfind("catalog: cat␛]0;title␇log\n", 0), 0u) << info.out;
}

// A member with an ESC and one whose name spells "\x1b" out are listed apart, and each
// listed name deletes its own member only.
TEST_F(SlfCommands, AnEscapeAndItsSpelledOutFormStayTwoMembers) {
  ArchiveBuilder b;
  // The literal is split because a hexadecimal escape takes all the hex digits that follow it:
  // with the "b" joined on it would be read as one escape.
  b.Add(
       "a\x1B"
       "b",
       B("escape"))
      .Add("a\\x1bb", B("spelled"));
  WriteFile(dir / "pair.slf", b.Build());
  const Outcome listed = Tool({"slf", "list", "pair.slf"});
  ASSERT_EQ(listed.out, "a␛b\na\\x1bb\n");
  ASSERT_EQ(Tool({"slf", "delete", "pair.slf", "a␛b"}).code, 0);
  EXPECT_EQ(Tool({"slf", "list", "pair.slf"}).out, "a\\x1bb\n");
  // Builds the pair again, since the first delete already removed one of them, and then tries the
  // other name.
  WriteFile(dir / "pair.slf", b.Build());
  ASSERT_EQ(Tool({"slf", "delete", "pair.slf", "a\\x1bb"}).code, 0);
  EXPECT_EQ(Tool({"slf", "list", "pair.slf"}).out, "a␛b\n");
}

// Each listed name, typed back, is the member it stands for; so is the raw name.
TEST_F(ControlNames, AListedNameTypedBackNamesItsMember) {
  const std::vector<std::string> listed = Listed();
  ASSERT_EQ(listed.size(), 6u);
  ASSERT_EQ(Tool({"slf", "extract", "c.slf", listed[0], listed[4], "-C", "out"}).code, 0);
  EXPECT_EQ(ReadFile(dir / "out/face.sti"), B("red"));
  // The file on disk gets the raw delete code and not the picture that stands for it in the
  // listing.
  EXPECT_EQ(ReadFile(dir / "out" / "del\x7F.txt"), B("del"));
  ASSERT_EQ(Tool({"slf", "extract", "c.slf", "esc\x1B[31m\\face.sti", "-C", "raw"}).code, 0);
  EXPECT_EQ(ReadFile(dir / "raw/face.sti"), B("red"));
  // "edt read" finds members by their shown names just as the slf commands do.
  EXPECT_EQ(Tool({"edt", "read", "c.slf", listed[2], "0", "2"}).code, 0);

  ASSERT_EQ(Tool({"slf", "delete", "c.slf", listed[1], listed[3]}).code, 0);
  EXPECT_EQ(Listed(), (std::vector<std::string>{listed[0], listed[2], listed[4], listed[5]}));
}

// Replacing by the shown name keeps the member's raw name.
TEST_F(ControlNames, ReplaceByTheShownNameStoresTheRawBytes) {
  WriteFile(dir / "new.txt", B("dong!"));
  // The name is typed in another case and with the picture in place of the bell. The new entry
  // takes the typed case, but with the bell code itself.
  ASSERT_EQ(Tool({"slf", "replace", "c.slf", "BELL␇.TXT", "new.txt"}).code, 0);
  // Opens the archive with the library, because the tool's own listing would show the picture
  // whether the raw code or something else was stored.
  auto archive = slf::Archive::Open(dir / "c.slf");
  ASSERT_TRUE(archive.ok());
  const auto index = archive->Find("BELL\x07.TXT");
  ASSERT_TRUE(index.has_value());
  EXPECT_EQ(archive->Entry(*index).name(), "BELL\x07.TXT");
  EXPECT_EQ(archive->Entry(*index).dataLength(), 5);
}

// A name that cannot be a file is refused by its shown form, and a missing one is told so.
TEST_F(ControlNames, FailuresShowNamesWithoutTheirControlCodes) {
  for (const auto& args : {std::vector<std::string>{"slf", "extract", "c.slf", "-C", "out"},
                           {"slf", "extract", "c.slf", "bell␇.txt", "-C", "out"},
                           {"slf", "delete", "c.slf", "no\x1B[2Jsuch"}}) {
    // The first two runs meet names that cannot be files; in the third the unknown name itself
    // carries an escape code, which must not reach the terminal through the message.
    const Outcome o = Tool(args);
    EXPECT_EQ(o.code, 1);
    ExpectNoControlCodes(o.err, 1);
  }
  EXPECT_NE(Tool({"slf", "extract", "c.slf", "bell␇.txt"}).err.find("«bell␇.txt»"), std::string::npos);
  EXPECT_NE(Tool({"slf", "delete", "c.slf", "no\x1B[2Jsuch"}).err.find("no␛[2Jsuch"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "out"));
}

// One command that must fail on the archive built below, with the sentence it has to report. The
// field what names the case in the test's output.
struct FailedWrite {
  const char* what;
  std::vector<std::string> args;
  std::string sentence;
};

class WriteFailure : public clitest::ToolTest, public ::testing::TestWithParam<FailedWrite> {};

// Every writing command that fails leaves the archive byte for byte as it was.
TEST_P(WriteFailure, LeavesTheArchiveByteIdentical) {
  ArchiveBuilder b;
  // Aimbios.edt has 1120 bytes, so writing 288 bytes at offset 1000 would end at 1288, outside the
  // member, while the same length at offset 0 fits.
  b.Add("BIGFACES\\02.sti", B("big")).Add("02.sti", B("top")).Add("Aimbios.edt", Bytes(1120, 0));
  const Bytes before = b.Build();
  WriteFile(dir / "a.slf", before);
  WriteFile(dir / "new.sti", B("fresh"));
  ExpectFailure(Tool(GetParam().args), GetParam().sentence);
  EXPECT_EQ(ReadFile(dir / "a.slf"), before);
  // Nothing else may be left in the folder: no journal, no temporary file and no half-made
  // archive.
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_TRUE(e.path().filename() == "a.slf" || e.path().filename() == "new.sti") << e.path();
}

// One character over the 255 that an add accepts.
const std::string kTooLong(256, 'x');

// Where a command has several faults, the cases fix which one is told. Names are checked before
// files are read: a batch with a missing file and a repeated name reports the name, and
// "sub/02.STI" is a duplicate although no such file exists. In batches the bad item follows a good
// one, so a tool that wrote as it went would already have changed the archive. A control picture
// is refused in a new name, although it may be typed to find an existing member.
INSTANTIATE_TEST_SUITE_P(
    K2tool, WriteFailure,
    ::testing::Values(
        FailedWrite{
            "add_duplicate", {"slf", "add", "a.slf", "new.sti", "--as", "bigfaces\\02.STI"}, "Такой файл уже есть"},
        FailedWrite{
            "add_name_too_long", {"slf", "add", "a.slf", "new.sti", "--as", kTooLong}, "Невозможно добавить в архив!"},
        FailedWrite{"add_empty_name", {"slf", "add", "a.slf", "new.sti", "--as", ""}, "Невозможно добавить в архив!"},
        FailedWrite{"add_name_not_cp1251",
                    {"slf", "add", "a.slf", "new.sti", "--as", "€uro✓.sti"},
                    "Символ нельзя сохранить в кодировке Windows-1251"},
        FailedWrite{"add_name_control_picture",
                    {"slf", "add", "a.slf", "new.sti", "--as", "a␛b"},
                    "Символ нельзя сохранить в кодировке Windows-1251"},
        FailedWrite{"add_unreadable_file", {"slf", "add", "a.slf", "absent.sti"}, "Добавляемый файл не читается!"},
        FailedWrite{"add_a_folder", {"slf", "add", "a.slf", ".", "--as", "folder"}, "Добавляемый файл не читается!"},
        FailedWrite{"add_to_itself", {"slf", "add", "a.slf", "a.slf", "--as", "self"}, "Невозможно добавить в архив!"},
        FailedWrite{"add_twice_in_a_batch", {"slf", "add", "a.slf", "new.sti", "./NEW.STI"}, "Такой файл уже есть"},
        FailedWrite{
            "add_duplicate_in_a_batch", {"slf", "add", "a.slf", "new.sti", "sub/02.STI"}, "Такой файл уже есть"},
        FailedWrite{"add_long_name_in_a_batch",
                    {"slf", "add", "a.slf", "new.sti", kTooLong, "new.sti"},
                    "Невозможно добавить в архив!"},
        FailedWrite{"add_name_not_cp1251_in_a_batch",
                    {"slf", "add", "a.slf", "new.sti", "✓.sti"},
                    "Символ нельзя сохранить в кодировке Windows-1251"},
        FailedWrite{"add_names_checked_before_files",
                    {"slf", "add", "a.slf", "new.sti", "absent.sti", "new.sti"},
                    "Такой файл уже есть"},
        FailedWrite{"add_missing_in_a_batch",
                    {"slf", "add", "a.slf", "new.sti", "absent.sti"},
                    "Добавляемый файл не читается!"},
        FailedWrite{
            "add_a_folder_in_a_batch", {"slf", "add", "a.slf", "new.sti", "."}, "Добавляемый файл не читается!"},
        FailedWrite{"add_list_missing",
                    {"slf", "add", "a.slf", "--from-list", "absent.txt"},
                    "Невозможно прочитать список файлов"},
        FailedWrite{
            "delete_one_missing", {"slf", "delete", "a.slf", "02.sti", "absent.sti"}, "Файл не найден в архиве"},
        FailedWrite{
            "delete_not_cp1251", {"slf", "delete", "a.slf", "✓"}, "Символ нельзя сохранить в кодировке Windows-1251"},
        FailedWrite{
            "replace_missing_member", {"slf", "replace", "a.slf", "absent.sti", "new.sti"}, "Файл не найден в архиве"},
        FailedWrite{"replace_unreadable_file",
                    {"slf", "replace", "a.slf", "02.sti", "absent.sti"},
                    "Невозможно модифицировать файл!"},
        FailedWrite{
            "replace_with_a_folder", {"slf", "replace", "a.slf", "02.sti", "."}, "Невозможно модифицировать файл!"},
        FailedWrite{"edt_write_outside_member",
                    {"edt", "write", "a.slf", "Aimbios.edt", "1000", "288", "текст"},
                    "Невозможно изменить описания"},
        FailedWrite{"edt_write_missing_member",
                    {"edt", "write", "a.slf", "Mercbios.edt", "0", "288", "текст"},
                    "Невозможно изменить описания"},
        FailedWrite{"edt_write_not_cp1251",
                    {"edt", "write", "a.slf", "Aimbios.edt", "0", "288", "日本"},
                    "Символ нельзя сохранить в кодировке Windows-1251"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(SlfCommands, WritesToAMissingArchiveFail) {
  WriteFile(dir / "new.sti", B("fresh"));
  // Adding does not create an archive that is missing; the last check of this test confirms that
  // none of the four commands did.
  ExpectFailure(Tool({"slf", "add", "none.slf", "new.sti"}), "Невозможно добавить в архив!");
  ExpectFailure(Tool({"slf", "delete", "none.slf", "x"}), "Невозможно модифицировать файл!");
  ExpectFailure(Tool({"slf", "repack", "none.slf"}), "Невозможно модифицировать файл!");
  ExpectFailure(Tool({"slf", "replace", "none.slf", "x", "new.sti"}), "Невозможно модифицировать файл!");
  EXPECT_FALSE(fs::exists(dir / "none.slf"));
}

// While another program holds the archive, each command waits a little, then says so
// under its own sentence and changes nothing.
TEST_F(SlfCommands, ACommandGivesUpOnAnArchiveAnotherProgramHolds) {
  WriteFile(dir / "new.sti", B("fresh"));
  // The deadline is the present moment, so the test takes the lock at once or fails. It is
  // exclusive, which keeps readers out too, as the list case below expects.
  auto held = base::FileLock::Acquire(dir / "a.slf", base::LockMode::Exclusive, std::chrono::steady_clock::now());
  ASSERT_TRUE(held.ok());
  struct Case {
    std::vector<std::string> args;
    std::string sentence;
  };
  // One reader and two writers of different command groups, as each has its own sentence for the
  // same cause.
  const Case cases[] = {
      {{"slf", "list", "a.slf"}, "Невозможно открыть файл!"},
      {{"slf", "add", "a.slf", "new.sti"}, "Невозможно добавить в архив!"},
      {{"edt", "write", "a.slf", "02.sti", "0", "0", "x"}, "Невозможно изменить описания"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const Outcome o = Tool(c.args);
    ExpectFailure(o, c.sentence);
    // The sentence is the command's own, while the reason after it is the same in all three cases.
    EXPECT_EQ(o.err, c.sentence + ": Файл занят другой программой\n");
  }
  // Read once it is let go: on Windows nobody may read an archive that a writer holds.
  held->Release();
  EXPECT_EQ(Archive(), original);
}

// A journal as an add to another archive (or to this one before it was copied) leaves it.
void PlantJournal(const fs::path& beside, const Bytes& before, const fs::path& otherFile) {
  slf::Journal j;
  // The identity recorded in the journal is that of another file, which is what makes the journal
  // foreign to the archive it lies beside.
  j.archive = *base::IdentityOf(otherFile);
  j.oldSize = static_cast<std::int64_t>(before.size());
  // Describes an add of one member of 5 bytes, the size of "fresh", with its 280-byte entry. For
  // the fixture's archive that is 1388 + 285 = 1673.
  j.newSize = j.oldSize + 5 + 280;
  std::copy(before.begin(), before.begin() + 532, j.header.begin());
  // The journal keeps the old header and the old directory, which is cut from the end of the file
  // by the entry count at offset 512. An add overwrites both, so they are what undoing it needs.
  const std::size_t dirSize = static_cast<std::size_t>(testsupport::GetI32(before, 512)) * 280;
  j.directory.assign(before.end() - static_cast<std::ptrdiff_t>(dirSize), before.end());
  ASSERT_TRUE(slf::WriteJournal(beside, j).ok());
}

TEST_F(SlfCommands, AForeignJournalIsToldOfOnceAndLeftWhereItIs) {
  WriteFile(dir / "other.bin", B("x"));
  PlantJournal(dir / "a.slf", original, dir / "other.bin");
  const Bytes journal = ReadFile(dir / "a.slf.k2journal");
  const std::string told = "Рядом с архивом лежит чужой файл восстановления: a.slf.k2journal\n";

  auto o = Tool({"slf", "list", "a.slf"});
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.out, "BIGFACES\\02.sti\n02.sti\nПапка\\Файл.txt\n");
  // The notice goes to stderr, so the listing on stdout stays usable and the command still
  // succeeds.
  EXPECT_EQ(o.err, told);
  o = Tool({"edt", "read", "a.slf", "02.sti", "0", "2"});
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.err, told);
  // Writers refuse to build on it.
  o = Tool({"slf", "repack", "a.slf"});
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.err.rfind(told + "Невозможно модифицировать файл!: ", 0), 0u) << o.err;
  // The notice and the refusal take one line each; the notice is not repeated by the failing
  // command.
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 2);
  EXPECT_EQ(Archive(), original);
  EXPECT_EQ(ReadFile(dir / "a.slf.k2journal"), journal);
}

TEST_F(SlfCommands, RecoverAppliesANamedJournalThatFitsTheArchive) {
  WriteFile(dir / "new.sti", B("fresh"));
  // As an add to a.slf leaves it once the archive was moved here after a crash: the
  // archive complete, its journal kept aside and naming the file it was on.
  PlantJournal(dir / "saved", original, dir / "new.sti");
  // Brings a.slf to exactly the new size that the journal records. The journal lies under another
  // name, so this add does not meet it.
  ASSERT_EQ(Tool({"slf", "add", "a.slf", "new.sti"}).code, 0);
  const Bytes added = Archive();

  WriteFile(dir / "b.slf", ArchiveBuilder{}.Add("x", B("1")).Build());
  // A sound journal, but with the header, directory and sizes of b.slf, so it must be refused for
  // a.slf.
  PlantJournal(dir / "other", ReadFile(dir / "b.slf"), dir / "new.sti");
  WriteFile(dir / "garbage.k2journal", B("not a journal at all"));
  struct Refusal {
    const char* journal;
    std::string said;
  };
  const Refusal refusals[] = {
      {"other.k2journal", "Невозможно модифицировать файл!: журнал не относится к этому архиву\n"},
      {"garbage.k2journal", "Невозможно модифицировать файл!: garbage.k2journal: журнал обрезан\n"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.journal);
    const Bytes before = ReadFile(dir / r.journal);
    const Outcome o = Tool({"slf", "recover", "a.slf", r.journal});
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.err, r.said);
    // A refused journal changes nothing: the archive keeps its added member, and the journal file
    // stays for another attempt.
    EXPECT_EQ(Archive(), added);
    EXPECT_EQ(ReadFile(dir / r.journal), before);
  }

  const Outcome o = Tool({"slf", "recover", "a.slf", "saved.k2journal"});
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out + o.err, "");
  // Recovery undoes the add: the old header, directory and size come back, so the archive equals
  // the bytes from before it. The journal has then served its purpose and is removed.
  EXPECT_EQ(Archive(), original);
  EXPECT_FALSE(fs::exists(dir / "saved.k2journal"));
}

}  // namespace
