// The archive operations, each beside what moving its bytes durably costs at the least:
//   replace, delete   a copy of the archive and one flush of the copy; among many small
//                     members, that copy renamed over an older one, and one read and one
//                     write of the directory
//   extract all       copying the same bytes into as many files and one flush of them;
//                     tar x and a flush of the file system
//   extract one       cp and a flush of that member, with much of another's data unwritten
//   add               a durable write of the member(s) and twice the directory
//   build             k2tool slf create of a folder, against tar c of it and a flush
//   list              one read of the directory's bytes
// Usage: archive_bench [--quick]   (--quick: small sizes only, to see that it runs)

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/endian.h"
#include "bench/measure.h"
#include "slf/archive.h"
#include "slf/extract.h"
#include "slf/rewrite.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kMiB = std::int64_t{1} << 20;
constexpr std::int64_t kHeader = 532;
constexpr std::int64_t kEntry = 280;

void Check(const base::Status& st) {
  if (!st) bench::Die(st.Describe());
}

// An archive of count members of memberSize bytes (the last one takes what is left of
// total when total is given), named "DATA\member-<i>.bin".
void WriteArchive(const fs::path& path, int count, std::int64_t memberSize) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bench::DieOnErrno(fd < 0, "cannot create", path);
  std::vector<std::uint8_t> header(kHeader, 0);
  base::WriteI32(header.data() + 512, count);
  base::WriteI32(header.data() + 516, count);
  bench::DieOnErrno(::write(fd, header.data(), header.size()) != kHeader, "cannot write", path);
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::min<std::int64_t>(memberSize, 8 * kMiB)));
  std::vector<std::uint8_t> dir(static_cast<std::size_t>(count * kEntry), 0);
  for (int i = 0; i < count; ++i) {
    bench::FillPattern(chunk.data(), chunk.size(), static_cast<std::uint64_t>(i) + 1);
    for (std::int64_t done = 0; done < memberSize;) {
      const auto n =
          static_cast<std::size_t>(std::min<std::int64_t>(memberSize - done, static_cast<std::int64_t>(chunk.size())));
      bench::DieOnErrno(::write(fd, chunk.data(), n) != static_cast<ssize_t>(n), "cannot write", path);
      done += static_cast<std::int64_t>(n);
    }
    const std::string name = "DATA\\member-" + std::to_string(i) + ".bin";
    std::uint8_t* e = dir.data() + static_cast<std::size_t>(i) * kEntry;
    std::memcpy(e, name.data(), name.size());
    base::WriteI32(e + 256, static_cast<std::int32_t>(kHeader + i * memberSize));
    base::WriteI32(e + 260, static_cast<std::int32_t>(memberSize));
  }
  bench::DieOnErrno(::write(fd, dir.data(), dir.size()) != static_cast<ssize_t>(dir.size()), "cannot write", path);
  bench::DieOnErrno(::close(fd) != 0, "cannot close", path);
}

// Replace and delete in an archive of `size` bytes: 16 members, the one replaced or
// deleted among them, each a sixteenth.
void Rewrites(bench::Table& table, std::int64_t size, int runs) {
  const std::string label = size >= 1024 * kMiB ? std::to_string(size / kMiB) + " MiB (2 GiB - 64 MiB)"
                                                : std::to_string(size / kMiB) + " MiB";
  const bench::RowName replaceRow{"replace 1 of 16 members, " + label, "copy + flush of the archive", "<= 1.05"};
  const bench::RowName deleteRow{"delete 1 of 16 members, " + label, "copy + flush of the archive", "<= 1.05"};
  bench::Scratch scratch("k2-archive-bench");
  // The archive, its rebuilt successor beside it and the reference's copy.
  if (bench::FreeBytes(scratch.path()) < 3 * size + 64 * kMiB) {
    const std::string why = "the disk lacks room for three copies (" + std::to_string(3 * size / kMiB) + " MiB)";
    table.Skip(replaceRow, why);
    table.Skip(deleteRow, why);
    return;
  }
  const fs::path archive = scratch / "game.slf";
  const fs::path copy = scratch / "copy.slf";
  const fs::path replacement = scratch / "member.bin";
  const std::int64_t member = (size - kHeader - 16 * kEntry) / 16;
  WriteArchive(archive, 16, member);
  bench::WritePatternFile(replacement, member, 99);
  // A rebuild frees the old archive's blocks when it takes its place; the reference copies
  // over its own earlier copy, which frees as many (on a file system mounted with discard
  // that is a good part of the time).
  const auto settle = [&] { bench::Settle(archive); };
  const bench::Work reference{settle, [&] { bench::CopyAndFlush(archive, copy); }};
  // The replacement has the member's size, so the archive keeps its size run after run.
  table.Compare(replaceRow, runs,
                {settle, [&] { Check(slf::ReplaceInSlf("DATA\\member-7.bin", replacement, archive)); }}, reference);
  // A delete makes the archive smaller: each run starts again from a fresh copy, made in
  // the set-up, and deletes a member of it.
  const fs::path original = scratch / "original.slf";
  fs::rename(archive, original);
  const auto fresh = [&] {
    bench::CopyFile(original, archive);
    bench::Settle(archive);
  };
  table.Compare(deleteRow, runs, {fresh, [&] { Check(slf::DeleteFromSlf(archive, {"DATA\\member-7.bin"})); }},
                {fresh, [&] { bench::CopyAndFlush(archive, copy); }});
}

// out made empty, and the archive's pages settled, before each run of an extraction.
void EmptyFolderFor(const fs::path& out, const fs::path& archive) {
  std::error_code ec;
  fs::remove_all(out, ec);
  fs::create_directory(out);
  bench::Settle(archive);
}

// Every member of the archive extracted into out as "member-<i>.bin", in one batch.
void ExtractAllInto(const fs::path& archive, const fs::path& out) {
  auto opened = slf::Archive::Open(archive);
  if (!opened) bench::Die(opened.status().Describe());
  std::vector<slf::ExtractJob> jobs;
  for (std::size_t i = 0; i < opened->EntryCount(); ++i)
    jobs.push_back({opened->Entry(i), out / ("member-" + std::to_string(i) + ".bin")});
  Check(slf::ExtractMembers(*opened, jobs).status);
}

// Extracting every member of count members of memberSize bytes into a folder, against
// copying the same bytes into as many files and flushing them once.
void ExtractAll(bench::Table& table, int count, std::int64_t memberSize, int runs) {
  const bench::RowName row{"extract all " + std::to_string(count) + " x " + std::to_string(memberSize / 1024) + " KiB",
                           "the same files written + one flush", "<= 1.5"};
  bench::Scratch scratch("k2-extract-bench");
  const std::int64_t size = count * (memberSize + kEntry) + kHeader;
  if (bench::FreeBytes(scratch.path()) < 3 * size + 64 * kMiB) {
    table.Skip(row, "the disk lacks room for three copies");
    return;
  }
  const fs::path archive = scratch / "game.slf";
  WriteArchive(archive, count, memberSize);
  const fs::path out = scratch / "out";
  const auto clean = [&] { EmptyFolderFor(out, archive); };
  std::vector<std::uint8_t> content(static_cast<std::size_t>(memberSize));
  const auto extract = [&] { ExtractAllInto(archive, out); };
  // The reference reads each member from the archive too, so that both move the same
  // bytes; then one flush of the file system holds them all.
  const auto reference = [&] {
    const int in = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
    bench::DieOnErrno(in < 0, "cannot open", archive);
    for (int i = 0; i < count; ++i) {
      bench::DieOnErrno(::pread(in, content.data(), content.size(), kHeader + i * memberSize) != memberSize,
                        "cannot read", archive);
      const fs::path file = out / ("member-" + std::to_string(i) + ".bin");
      const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      bench::DieOnErrno(fd < 0, "cannot create", file);
      bench::DieOnErrno(::write(fd, content.data(), content.size()) != memberSize, "cannot write", file);
      ::close(fd);
    }
    ::close(in);
    const int folder = ::open(out.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bench::DieOnErrno(folder < 0 || ::syncfs(folder) != 0, "cannot flush", out);
    ::close(folder);
  };
  table.Compare(row, runs, {clean, extract}, {clean, reference});
}

// Adding 4 KiB to an archive of 20,000 members, against a durable write of what the
// format makes an add move: the member and the directory twice (into the journal, and
// behind the member).
void Add(bench::Table& table, int count, int runs) {
  const bench::RowName row{"add 4 KiB at " + std::to_string(count) + " members",
                           "durable write of member + 2 x directory", "<= 1.5"};
  bench::Scratch scratch("k2-add-bench");
  const fs::path original = scratch / "original.slf";
  const fs::path archive = scratch / "game.slf";
  const fs::path source = scratch / "new.bin";
  const fs::path reference = scratch / "reference.bin";
  WriteArchive(original, count, 16);
  bench::WritePatternFile(source, 4096, 7);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(4096 + 2 * count * kEntry));
  bench::FillPattern(bytes.data(), bytes.size(), 3);
  const auto fresh = [&] {
    bench::CopyFile(original, archive);
    std::error_code ec;
    fs::remove(reference, ec);
    bench::Settle(archive);
  };
  table.Compare(row, runs, {fresh, [&] { Check(slf::AddFileToSlf(archive, "NEW\\new.bin", source)); }},
                {fresh, [&] { bench::WriteAndFlush(reference, bytes.data(), bytes.size()); }});
}

// Opening an archive of count members and reading every name, against one read of the
// directory's bytes from the same file.
void List(bench::Table& table, int count, int runs) {
  const bench::RowName row{"list " + std::to_string(count) + " members (open + every name)",
                           "one read of the directory bytes", "<= 1.5"};
  bench::Scratch scratch("k2-list-bench");
  const fs::path archive = scratch / "game.slf";
  WriteArchive(archive, count, 16);
  std::vector<std::uint8_t> dir(static_cast<std::size_t>(count * kEntry));
  std::size_t total = 0;
  // Each side repeats its work so that a run lasts long enough for the clock.
  constexpr int kRepeat = 20;
  const auto list = [&] {
    for (int r = 0; r < kRepeat; ++r) {
      auto opened = slf::Archive::Open(archive);
      if (!opened) bench::Die(opened.status().Describe());
      for (std::size_t i = 0; i < opened->EntryCount(); ++i) total += opened->Entry(i).name().size();
    }
  };
  const auto read = [&] {
    for (int r = 0; r < kRepeat; ++r) {
      const int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
      bench::DieOnErrno(fd < 0, "cannot open", archive);
      bench::DieOnErrno(::pread(fd, dir.data(), dir.size(), kHeader + count * 16) != static_cast<ssize_t>(dir.size()),
                        "cannot read", archive);
      ::close(fd);
      total += dir[0];
    }
  };
  table.Compare(row, runs, {{}, list}, {{}, read});
  if (total == 42) std::fputc(' ', stderr);  // keeps the loops from being optimised away
}

// Many small members: a folder of count files of fileSize bytes, as a mod's files are.
void WriteFolder(const fs::path& folder, int count, std::int64_t fileSize) {
  fs::create_directories(folder);
  for (int i = 0; i < count; ++i)
    bench::WritePatternFile(folder / ("file-" + std::to_string(i) + ".bin"), fileSize,
                            static_cast<std::uint64_t>(i) + 1);
}

// Building a new archive of a folder of count files: k2tool slf create, against tar of the
// same folder followed by a flush of what it wrote.
void Build(bench::Table& table, int count, std::int64_t fileSize, int runs) {
  const std::string size = fileSize >= kMiB ? std::to_string(fileSize / kMiB) + " MiB"
                                            : std::to_string(fileSize / 1024) + " KiB";
  const bench::RowName row{"build " + std::to_string(count) + " x " + size + " (k2tool slf create)", "tar c + sync",
                           "<= 1.2"};
  bench::Scratch scratch("k2-build-bench");
  const fs::path folder = scratch / "mod";
  const fs::path archive = scratch / "new.slf";
  const fs::path tarball = scratch / "new.tar";
  WriteFolder(folder, count, fileSize);
  const auto clean = [&] {
    std::error_code ec;
    fs::remove(archive, ec);
    fs::remove(tarball, ec);
    bench::Settle(folder);
  };
  const auto run = [](const std::vector<std::string>& argv) {
    if (!bench::RunProcess(argv)) bench::Die(argv[0] + " failed");
  };
  table.Compare(row, runs,
                {clean,
                 [&] {
                   run({K2TOOL_PATH, "slf", "create", archive.string(), folder.string()});
                 }},
                {clean, [&] {
                   run({"tar", "cf", tarball.string(), "-C", folder.string(), "."});
                   run({"sync", tarball.string()});
                 }});
}

// Adding count files of 4 KiB in one add to an archive of members members, against a
// durable write of their bytes and twice the directory.
void AddMany(bench::Table& table, int count, int members, int runs) {
  const bench::RowName row{"add " + std::to_string(count) + " x 4 KiB at " + std::to_string(members) + " members",
                           "durable write of the files + 2 x directory", "<= 1.3"};
  bench::Scratch scratch("k2-add-many-bench");
  const fs::path original = scratch / "original.slf";
  const fs::path archive = scratch / "game.slf";
  const fs::path folder = scratch / "mod";
  const fs::path reference = scratch / "reference.bin";
  WriteArchive(original, members, 16);
  WriteFolder(folder, count, 4096);
  std::vector<slf::NewMember> batch;
  for (int i = 0; i < count; ++i)
    batch.push_back({"NEW\\file-" + std::to_string(i) + ".bin", folder / ("file-" + std::to_string(i) + ".bin")});
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count * 4096 + 2 * (members + count) * kEntry));
  bench::FillPattern(bytes.data(), bytes.size(), 3);
  const auto fresh = [&] {
    bench::CopyFile(original, archive);
    std::error_code ec;
    fs::remove(reference, ec);
    bench::Settle(archive);
  };
  table.Compare(row, runs, {fresh, [&] { Check(slf::AddFilesToSlf(archive, batch)); }},
                {fresh, [&] { bench::WriteAndFlush(reference, bytes.data(), bytes.size()); }});
}

// Delete and replace of one member among count members of 1 KiB: the rebuild copies the
// members in runs but must rewrite every entry's offset; the reference copies the archive
// and renames it over an older copy (so both free a file's blocks), and reads and writes
// the directory once.
void RewritesAmongMany(bench::Table& table, int count, int runs) {
  const std::string among = " among " + std::to_string(count) + " x 1 KiB";
  const std::string reference = "copy + flush renamed over a copy + directory read and write";
  const bench::RowName deleteRow{"delete 1" + among, reference, "<= 1.2"};
  const bench::RowName replaceRow{"replace 1" + among, reference, "<= 1.2"};
  bench::Scratch scratch("k2-many-bench");
  const fs::path original = scratch / "original.slf";
  const fs::path archive = scratch / "game.slf";
  const fs::path copy = scratch / "copy.slf";
  const fs::path older = scratch / "older.slf";
  const fs::path replacement = scratch / "member.bin";
  WriteArchive(original, count, 1024);
  bench::WritePatternFile(replacement, 1024, 99);
  std::vector<std::uint8_t> dir(static_cast<std::size_t>(count * kEntry));
  const std::int64_t dirOffset = kHeader + std::int64_t{count} * 1024;
  const auto fresh = [&] {
    bench::CopyFile(original, archive);
    bench::CopyFile(original, older);
    bench::Settle(archive);
  };
  const auto copyOver = [&] {
    const int in = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
    bench::DieOnErrno(in < 0, "cannot open", archive);
    bench::DieOnErrno(::pread(in, dir.data(), dir.size(), dirOffset) != static_cast<ssize_t>(dir.size()), "cannot read",
                      archive);
    ::close(in);
    bench::CopyFile(archive, copy);
    const int out = ::open(copy.c_str(), O_WRONLY | O_CLOEXEC);
    bench::DieOnErrno(out < 0, "cannot open", copy);
    bench::DieOnErrno(::pwrite(out, dir.data(), dir.size(), dirOffset) != static_cast<ssize_t>(dir.size()),
                      "cannot write", copy);
    bench::DieOnErrno(::fsync(out) != 0, "cannot flush", copy);
    ::close(out);
    bench::DieOnErrno(::rename(copy.c_str(), older.c_str()) != 0, "cannot rename", copy);
    bench::Flush(scratch.path());
  };
  const std::string middle = "DATA\\member-" + std::to_string(count / 2) + ".bin";
  table.Compare(deleteRow, runs, {fresh, [&] { Check(slf::DeleteFromSlf(archive, {middle})); }}, {fresh, copyOver});
  table.Compare(replaceRow, runs, {fresh, [&] { Check(slf::ReplaceInSlf(middle, replacement, archive)); }},
                {fresh, copyOver});
}

// Extracting one small member while unwritten data of another program's waits in the
// system (dirty bytes of it), against cp of the member's bytes and a flush of the copy.
void ExtractOneUnderLoad(bench::Table& table, std::int64_t dirty, int runs) {
  const bench::RowName row{"extract 1 member of 16 bytes, " + std::to_string(dirty / kMiB) + " MiB of others unwritten",
                           "cp + fsync of the member", "<= 1.5"};
  bench::Scratch scratch("k2-extract-one-bench");
  const fs::path archive = scratch / "game.slf";
  const fs::path loose = scratch / "member.bin";
  const fs::path out = scratch / "out";
  const fs::path others = scratch / "others.bin";
  WriteArchive(archive, 100, 16);
  bench::WritePatternFile(loose, 16, 5);
  const auto load = [&] {
    std::error_code ec;
    fs::remove_all(out, ec);
    fs::create_directory(out);
    fs::remove(others, ec);
    bench::Settle(archive);
    bench::WritePatternFile(others, dirty, 11);  // left unwritten, as another program leaves it
  };
  const auto extract = [&] {
    auto opened = slf::Archive::Open(archive);
    if (!opened) bench::Die(opened.status().Describe());
    Check(slf::ExtractMembers(*opened, {{opened->Entry(50), out / "member-50.bin"}}).status);
  };
  table.Compare(row, runs, {load, extract}, {load, [&] { bench::CopyAndFlush(loose, out / "member.bin"); }});
}

// Extracting every member of an archive, against tar x of the same files and a flush of
// the file system.
void ExtractAllAgainstTar(bench::Table& table, int count, std::int64_t memberSize, int runs) {
  const bench::RowName row{"extract all " + std::to_string(count) + " x " + std::to_string(memberSize / 1024) + " KiB",
                           "tar x + sync -f", "<= 1.2"};
  bench::Scratch scratch("k2-extract-tar-bench");
  const fs::path archive = scratch / "game.slf";
  const fs::path tarball = scratch / "files.tar";
  const fs::path out = scratch / "out";
  WriteArchive(archive, count, memberSize);
  {
    const fs::path folder = scratch / "files";
    WriteFolder(folder, count, memberSize);
    if (!bench::RunProcess({"tar", "cf", tarball.string(), "-C", folder.string(), "."})) bench::Die("tar failed");
    fs::remove_all(folder);
  }
  const auto clean = [&] { EmptyFolderFor(out, archive); };
  const auto extract = [&] { ExtractAllInto(archive, out); };
  const auto reference = [&] {
    if (!bench::RunProcess({"tar", "xf", tarball.string(), "-C", out.string()})) bench::Die("tar failed");
    if (!bench::RunProcess({"sync", "-f", out.string()})) bench::Die("sync failed");
  };
  table.Compare(row, runs, {clean, extract}, {clean, reference});
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
  const int runs = bench::Runs(quick ? 3 : 7);
  bench::Table table("archive operations");
  List(table, 20000, runs);
  Add(table, 20000, runs);
  ExtractAll(table, 2000, 16 * 1024, runs);
  ExtractAllAgainstTar(table, 2000, 16 * 1024, runs);
  ExtractOneUnderLoad(table, 256 * kMiB, runs);
  Build(table, 2000, 16 * 1024, runs);
  Build(table, 200, kMiB, runs);
  Build(table, 20000, 1024, runs);
  AddMany(table, 1000, 20000, runs);
  RewritesAmongMany(table, quick ? 20000 : 100000, runs);
  if (quick) {
    Rewrites(table, 64 * kMiB, runs);
  } else {
    Rewrites(table, 64 * kMiB, runs);
    Rewrites(table, 256 * kMiB, runs);
    Rewrites(table, 2048 * kMiB - 64 * kMiB, bench::Runs(3));
  }
  table.Print();
  return 0;
}
