#include "cli/picture_loader.h"

#include <bit>
#include <cstdint>
#include <string>

#ifndef K2TOOL_PICTURES_LINKED
#include <dlfcn.h>
#include <elf.h>

#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "base/file.h"
#endif

namespace cli {

#ifdef K2TOOL_PICTURES_LINKED

namespace {

base::Result<std::vector<std::uint8_t>> Encode(const IndexedPicture& picture, PictureFormat format) noexcept {
  return EncodePicture(picture, format);
}

base::Result<IndexedPicture> Decode(std::span<const std::uint8_t> bytes) noexcept { return DecodePicture(bytes); }

base::Result<sti::TrueColourPicture> DecodeColours(std::span<const std::uint8_t> bytes) noexcept {
  return DecodeTrueColour(bytes);
}

base::Result<sti::TrueColourPicture> Fit(const sti::TrueColourPicture& picture, int width, int height) noexcept {
  return FitPicture(picture, width, height);
}

}  // namespace

base::Result<const PictureCodec*> Pictures() {
  static const PictureCodec codec{
      kPictureCodecInterface, sizeof(IndexedPicture), K2_PROGRAM_VERSION, &Encode, &Decode, &DecodeColours, &Fit};
  return &codec;
}

#else

namespace {

// Each failure names the module's path and why it cannot be used; the system's own text
// (dlerror's, in English) is not shown.
base::Status Unusable(base::Reason why, const std::filesystem::path& module) {
  return base::Status::Fail(base::ErrorKind::OpenFailed, why).In(module);
}

// True when the file is a whole ELF shared object of this machine's kind: its header, its
// program headers, every loaded segment and its section table lie inside the file. The
// system's loader maps a cut file's missing pages all the same and the process dies when
// it touches them, so a module that is not whole is never handed to it. (Stripping or
// relinking, as packaging does, leaves a module whole; no digest could survive that.)
bool WholeSharedObject(const std::filesystem::path& module) {
#if UINTPTR_MAX > 0xFFFFFFFFu
  using Header = Elf64_Ehdr;
  using Segment = Elf64_Phdr;
  constexpr unsigned char kClass = ELFCLASS64;
#else
  using Header = Elf32_Ehdr;
  using Segment = Elf32_Phdr;
  constexpr unsigned char kClass = ELFCLASS32;
#endif
  base::File file;
  if (!file.Open(module, "rb")) return false;
  auto size = file.Size();
  if (!size || *size < static_cast<std::int64_t>(sizeof(Header))) return false;
  const auto fileSize = static_cast<std::uint64_t>(*size);
  Header header;
  if (!file.ReadAt(0, &header, sizeof header)) return false;
  const bool little = std::endian::native == std::endian::little;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != kClass ||
      header.e_ident[EI_DATA] != (little ? ELFDATA2LSB : ELFDATA2MSB) || header.e_type != ET_DYN)
    return false;
  // [offset, offset + count * size) inside the file, with no sum that wraps.
  const auto inside = [fileSize](std::uint64_t offset, std::uint64_t count, std::uint64_t each) {
    return offset <= fileSize && (each == 0 || count <= (fileSize - offset) / each);
  };
  if (header.e_phentsize != sizeof(Segment) || header.e_phnum == 0 ||
      !inside(header.e_phoff, header.e_phnum, header.e_phentsize))
    return false;
  if (header.e_shoff != 0 && !inside(header.e_shoff, header.e_shnum, header.e_shentsize)) return false;
  for (std::uint64_t i = 0; i < header.e_phnum; ++i) {
    Segment segment;
    if (!file.ReadAt(static_cast<std::int64_t>(header.e_phoff + i * sizeof segment), &segment, sizeof segment))
      return false;
    if (segment.p_type == PT_LOAD && !inside(segment.p_offset, 1, segment.p_filesz)) return false;
  }
  return true;
}

base::Result<const PictureCodec*> Load() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    return Unusable(base::Reason::PictureModuleMissing, K2TOOL_PICTURE_MODULE).System(base::ErrorOf(ec));
  }
  // Beside k2tool first (the build tree, a copied folder), then where an install puts it.
  const std::filesystem::path besideSelf = self.parent_path() / K2TOOL_PICTURE_MODULE;
  const std::filesystem::path installed =
      (self.parent_path() / K2TOOL_PICTURE_MODULE_DIR / K2TOOL_PICTURE_MODULE).lexically_normal();
  std::filesystem::path module = besideSelf;
  if (!std::filesystem::exists(besideSelf, ec) && std::filesystem::exists(installed, ec)) module = installed;
  if (!std::filesystem::exists(module, ec)) {
    if (ec) return Unusable(base::Reason::PictureModuleNotLoadable, module).System(base::ErrorOf(ec));
    // Both places looked in are named, as "A, B".
    return Unusable(base::Reason::PictureModuleMissing, besideSelf.string() + ", " + installed.string());
  }
  if (!WholeSharedObject(module)) return Unusable(base::Reason::PictureModuleNotLoadable, module);
  // Loaded once and kept until the process ends.
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return Unusable(base::Reason::PictureModuleNotLoadable, module);
  using Entry = const PictureCodec* (*)();
  const auto entry = reinterpret_cast<Entry>(dlsym(handle, kPictureCodecSymbol));
  const PictureCodec* codec = entry ? entry() : nullptr;
  if (!codec) return Unusable(base::Reason::PictureModuleNotLoadable, module);
  // The interface's number comes first, so that nothing else of another interface's table is read.
  if (codec->interfaceVersion != kPictureCodecInterface || codec->pictureSize != sizeof(IndexedPicture) ||
      !codec->programVersion || std::string_view(codec->programVersion) != K2_PROGRAM_VERSION || !codec->encode ||
      !codec->decode || !codec->decodeTrueColour || !codec->fit) {
    return Unusable(base::Reason::PictureModuleOtherBuild, module);
  }
  return codec;
}

}  // namespace

base::Result<const PictureCodec*> Pictures() {
  static const base::Result<const PictureCodec*> loaded = Load();
  return loaded;
}

#endif

}  // namespace cli
