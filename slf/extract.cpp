#include "slf/extract.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <system_error>

#include "base/replace.h"
#include "base/text.h"

namespace fs = std::filesystem;

namespace slf {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

base::Status Refuse(const fs::path& path, const std::string& why) {
  return base::Status::Fail(base::ErrorKind::InvalidArgument, base::PathForMessage(path) + ": " + why);
}

}  // namespace

// The game lives on Windows, so what Windows cannot hold (or would quietly change: a
// trailing dot or space, a device name with any extension) is refused on every system,
// and "." and ".." never leave the folder they are in.
bool IsSafeFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name) {
    if (c < 0x20 || std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos) return false;
  }
  if (name.back() == ' ' || name.back() == '.') return false;
  std::string stem(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) c = static_cast<char>(base::FoldCp1251(static_cast<unsigned char>(c)));
  static constexpr std::string_view kDevices[] = {"con", "prn", "aux", "nul"};
  if (std::find(std::begin(kDevices), std::end(kDevices), stem) != std::end(kDevices)) return false;
  if (stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '0' && stem[3] <= '9')
    return false;
  return true;
}

std::string_view MemberBareName(std::string_view name) {
  const std::size_t cut = name.find_last_of("\\/:");
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

std::optional<std::vector<std::string>> OutputNames(std::string_view memberName, bool keepFolders) {
  std::vector<std::string> parts;
  if (!keepFolders) {
    parts.emplace_back(MemberBareName(memberName));
  } else {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= memberName.size(); ++i) {
      if (i == memberName.size() || IsSeparator(memberName[i])) {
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

base::Status CopyMember(base::File& archive, const Directory& dir, const SlfEntry& entry, base::File& out) {
  if (base::Status st = CheckMemberRange(dir, entry); !st) return st;
  const std::int64_t length = entry.DataLength;
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(
      std::min<std::int64_t>(std::max<std::int64_t>(length, 1), static_cast<std::int64_t>(kCopyChunk))));
  for (std::int64_t done = 0; done < length;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(length - done, buffer.size()));
    if (base::Status st = archive.ReadAt(entry.DataOffset + done, buffer.data(), n); !st) return st;
    if (base::Status st = out.WriteAt(done, buffer.data(), n); !st) return st;
    done += static_cast<std::int64_t>(n);
  }
  return base::Status::Ok();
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

base::Status ExtractMember(base::File& archive, const Directory& dir, const SlfEntry& entry, const fs::path& target) {
  if (base::Status st = CheckMemberRange(dir, entry); !st) return st;
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(target, ec);
  // A link could lead the member out of the chosen folder.
  if (fs::is_symlink(status)) return Refuse(target, "a symbolic link stands where the file is to be");
  if (fs::is_directory(status)) return Refuse(target, "a folder stands where the file is to be");
  return base::WriteFileWhole(target, [&](base::File& out) { return CopyMember(archive, dir, entry, out); });
}

}  // namespace slf
