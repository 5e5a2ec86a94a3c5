#include "cli/picture_loader.h"

#include <string>

#ifndef K2TOOL_PICTURES_LINKED
#include <dlfcn.h>

#include <filesystem>
#include <string_view>
#include <system_error>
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
  static const PictureCodec codec{kPictureCodecInterface, sizeof(IndexedPicture), K2_PROGRAM_VERSION, &Encode,
                                  &Decode, &DecodeColours, &Fit};
  return &codec;
}

#else

namespace {

// Each failure names the module's path and why it cannot be used; the system's own text
// (dlerror's, in English) is not shown.
base::Status Unusable(base::Reason why, const std::filesystem::path& module) {
  return base::Status::Fail(base::ErrorKind::OpenFailed, why).In(module);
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
