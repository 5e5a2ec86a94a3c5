#include "slf/extract.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <system_error>

#include "base/path.h"
#include "base/replace.h"
#include "base/text.h"
#include "slf/names.h"

namespace fs = std::filesystem;

namespace slf {

namespace {

base::Status Refuse(const fs::path& path, const std::string& why) {
  return base::Status::Fail(base::ErrorKind::InvalidArgument, base::PathToUtf8(path) + ": " + why);
}

}  // namespace

// The game lives on Windows, so what Windows cannot hold (or would quietly change: a
// trailing dot or space, a device name with any extension) is refused on every system,
// and "." and ".." never leave the folder they are in. A stranger's archive must not
// plant a journal or a work file of our own beside an archive either.
bool IsSafeFileName(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || IsReservedFileName(name)) return false;
  for (unsigned char c : name) {
    if (c < 0x20 || std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos) return false;
  }
  if (name.back() == ' ' || name.back() == '.') return false;
  std::string stem = base::FoldCp1251(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  static constexpr std::string_view kDevices[] = {"con", "prn", "aux", "nul"};
  if (std::find(std::begin(kDevices), std::end(kDevices), stem) != std::end(kDevices)) return false;
  if (stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '0' && stem[3] <= '9')
    return false;
  return true;
}

std::optional<std::vector<std::string>> OutputNames(std::string_view memberName, bool keepFolders) {
  std::vector<std::string> parts;
  if (!keepFolders) {
    parts.emplace_back(base::BareName(memberName, base::Separators::Path));
  } else {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= memberName.size(); ++i) {
      if (i == memberName.size() || base::IsSeparator(memberName[i], base::Separators::Path)) {
        parts.emplace_back(memberName.substr(start, i - start));
        start = i + 1;
      }
    }
  }
  for (const std::string& p : parts) {
    if (!IsSafeFileName(p)) return std::nullopt;
  }
  return parts;
}

base::Status CopyMember(Archive& archive, const EntryView& entry, base::File& out) {
  return archive.ReadMember(entry, [&](std::int64_t done, std::span<const std::uint8_t> chunk) {
    return out.WriteAt(done, chunk.data(), chunk.size());
  });
}

base::Status MakeFolders(const fs::path& root, const std::vector<fs::path>& folders, fs::path& folder) {
  folder = root;
  for (const fs::path& part : folders) {
    folder /= part;
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(folder, ec);
    if (fs::is_symlink(st)) return Refuse(folder, "a symbolic link stands where a folder is to be");
    if (fs::exists(st)) {
      if (!fs::is_directory(st)) return Refuse(folder, "a file stands where a folder is to be");
      continue;
    }
    if (!fs::create_directory(folder, ec) && ec) return Refuse(folder, ec.message());
  }
  return base::Status::Ok();
}

base::Status ExtractMember(Archive& archive, const EntryView& entry, const fs::path& target) {
  if (base::Status st = archive.CheckRange(entry); !st) return st;
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(target, ec);
  // A link could lead the member out of the chosen folder.
  if (fs::is_symlink(status)) return Refuse(target, "a symbolic link stands where the file is to be");
  if (fs::is_directory(status)) return Refuse(target, "a folder stands where the file is to be");
  return base::WriteFileWhole(target, [&](base::File& out) { return CopyMember(archive, entry, out); });
}

}  // namespace slf
