#include "cli/picture_loader.h"

#include <string>

#ifndef K2TOOL_PICTURES_LINKED
#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "base/path.h"
#include "say/sentences.h"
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

base::Status Unloadable(const std::string& detail) { return base::Status::Fail(base::ErrorKind::OpenFailed, detail); }

base::Result<const PictureCodec*> Load() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return Unloadable("/proc/self/exe: " + ec.message());
  // Beside k2tool first (the build tree, a copied folder), then where an install puts it.
  const std::filesystem::path besideSelf = self.parent_path() / K2TOOL_PICTURE_MODULE;
  const std::filesystem::path installed =
      (self.parent_path() / K2TOOL_PICTURE_MODULE_DIR / K2TOOL_PICTURE_MODULE).lexically_normal();
  std::filesystem::path module = besideSelf;
  if (!std::filesystem::exists(besideSelf, ec) && std::filesystem::exists(installed, ec)) module = installed;
  if (!std::filesystem::exists(module, ec)) {
    return Unloadable(std::string(say::kPictureModuleMissing) + base::PathToUtf8(besideSelf) + ", " +
                      base::PathToUtf8(installed));
  }
  const std::string shown = base::PathToUtf8(module);
  // Loaded once and kept until the process ends.
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    return Unloadable(why ? why : shown + ": cannot be loaded");
  }
  using Entry = const PictureCodec* (*)();
  const auto entry = reinterpret_cast<Entry>(dlsym(handle, kPictureCodecSymbol));
  const PictureCodec* codec = entry ? entry() : nullptr;
  if (!codec) return Unloadable(shown + ": not a picture module of k2tool");
  if (codec->interfaceVersion != kPictureCodecInterface || codec->pictureSize != sizeof(IndexedPicture) ||
      std::string(codec->programVersion) != K2_PROGRAM_VERSION || !codec->encode || !codec->decode ||
      !codec->decodeTrueColour || !codec->fit) {
    return Unloadable(shown + ": the picture module of another k2tool (version " + codec->programVersion + ")");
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
