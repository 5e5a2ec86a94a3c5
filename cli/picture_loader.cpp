#include "cli/picture_loader.h"

#include <string>

#ifndef K2TOOL_PICTURES_LINKED
#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "base/path.h"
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

base::Status Unloadable(const std::filesystem::path& file, base::Reason why) {
  return base::Status::Fail(base::ErrorKind::OpenFailed, why).In(file);
}

base::Result<const PictureCodec*> Load() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return Unloadable("/proc/self/exe", base::Reason::None).System(base::ErrorOf(ec));
  const std::filesystem::path module = self.parent_path() / K2TOOL_PICTURE_MODULE;
  // Loaded once and kept until the process ends.
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // dlerror's words are the loader's English; whether the file is there says enough.
    return Unloadable(module, std::filesystem::exists(module, ec) ? base::Reason::ModuleNotLoadable
                                                                  : base::Reason::ModuleMissing);
  }
  using Entry = const PictureCodec* (*)();
  const auto entry = reinterpret_cast<Entry>(dlsym(handle, kPictureCodecSymbol));
  const PictureCodec* codec = entry ? entry() : nullptr;
  if (!codec) return Unloadable(module, base::Reason::NotOurModule);
  if (codec->interfaceVersion != kPictureCodecInterface || codec->pictureSize != sizeof(IndexedPicture) ||
      std::string(codec->programVersion) != K2_PROGRAM_VERSION || !codec->encode || !codec->decode ||
      !codec->decodeTrueColour || !codec->fit) {
    return Unloadable(module, base::Reason::OtherBuildModule);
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
