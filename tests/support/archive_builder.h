#pragma once
// Builds archives byte for byte in tests: header, member data, directory at the end.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

inline void PutI32(Bytes& b, std::size_t at, std::int32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * k));
}

inline std::int32_t GetI32(const Bytes& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(b[at + k]) << (8 * k);
  return static_cast<std::int32_t>(v);
}

struct Member {
  std::string name;  // Windows-1251
  Bytes data;
  Bytes tail = Bytes(16, 0);
};

// An archive with members back to back from 532 (or after `gap` spare bytes), a catalog
// text and a directory; count and copy can be set apart to build odd archives.
struct ArchiveBuilder {
  std::string catalog = "Catalog";
  std::vector<Member> members;
  std::size_t gapBefore = 0;     // unreferenced bytes between header and first member
  std::uint8_t headFill = 0x11;  // bytes 0..255 and the header's tail, to see them copied
  std::int32_t countCopy = -7;   // deliberately unlike the count

  ArchiveBuilder& Add(std::string name, Bytes data) {
    members.push_back({std::move(name), std::move(data)});
    return *this;
  }

  Bytes Build() const {
    Bytes out(532, 0);
    std::memset(out.data(), headFill, 256);
    std::memcpy(out.data() + 256, catalog.data(), catalog.size());
    PutI32(out, 512, static_cast<std::int32_t>(members.size()));
    PutI32(out, 516, countCopy);
    for (int i = 520; i < 532; ++i) out[i] = static_cast<std::uint8_t>(headFill + i);
    out.insert(out.end(), gapBefore, 0xEE);
    std::vector<std::int32_t> offsets;
    for (const auto& m : members) {
      offsets.push_back(static_cast<std::int32_t>(out.size()));
      out.insert(out.end(), m.data.begin(), m.data.end());
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
      Bytes e(280, 0);
      std::memcpy(e.data(), members[i].name.data(), members[i].name.size());
      PutI32(e, 256, offsets[i]);
      PutI32(e, 260, static_cast<std::int32_t>(members[i].data.size()));
      std::memcpy(e.data() + 264, members[i].tail.data(), 16);
      out.insert(out.end(), e.begin(), e.end());
    }
    return out;
  }
};

// What a rebuild makes of an archive: the members back to back from the header's end,
// the counts equal.
inline Bytes Repacked(ArchiveBuilder b) {
  b.gapBefore = 0;
  b.countCopy = static_cast<std::int32_t>(b.members.size());
  return b.Build();
}

// What an add makes of an archive: the member where the directory was, the old entries
// unchanged behind it, then the new entry with a zero tail; both counts old + 1.
inline Bytes Added(const Bytes& old, const std::string& name, const Bytes& data) {
  const std::int32_t count = GetI32(old, 512);
  const std::size_t dirOffset = old.size() - static_cast<std::size_t>(count) * 280;
  Bytes out(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(dirOffset));
  out.insert(out.end(), data.begin(), data.end());
  out.insert(out.end(), old.begin() + static_cast<std::ptrdiff_t>(dirOffset), old.end());
  Bytes entry(280, 0);
  std::memcpy(entry.data(), name.data(), name.size());
  PutI32(entry, 256, static_cast<std::int32_t>(dirOffset));
  PutI32(entry, 260, static_cast<std::int32_t>(data.size()));
  out.insert(out.end(), entry.begin(), entry.end());
  PutI32(out, 512, count + 1);
  PutI32(out, 516, count + 1);
  return out;
}

// The names of the entries of a folder.
inline std::set<std::string> FilesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

inline void WriteFile(const std::filesystem::path& p, const Bytes& b) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline Bytes ReadFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Makes link a symbolic link to target; false where the system will not make one (a
// Windows account without the right to), so that a test of links can skip.
inline bool MakeSymlink(const std::filesystem::path& target, const std::filesystem::path& link, bool folder = false) {
  std::error_code ec;
  if (folder) {
    std::filesystem::create_directory_symlink(target, link, ec);
  } else {
    std::filesystem::create_symlink(target, link, ec);
  }
  return !ec;
}

// A fresh, empty folder per test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    static int serial = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("k2test-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace testsupport
