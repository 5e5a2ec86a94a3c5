/*
 * Turns picture files into indexed frames and puts a single one in place of an image's first
 * frame. ImportPictures reads, decodes and fits through the request's callbacks, asks for the
 * colours, then hands the pictures to MapPictures. The palette travels with the frames because
 * their indices refer to it; ReplaceFirstFrame writes it into the image only when it was made for
 * them.
 */
#include "sti/import.h"

#include <algorithm>

namespace sti {

base::Result<ImagePalette> ReadImagePalette(base::File& file, std::int64_t base) {
  auto info = ReadImageInfo(file, base);
  if (!info) return info.status();
  ImagePalette out;
  // The header's count is a signed 16-bit number, so -1 becomes 0 and 300 becomes 256; the buffer
  // and the loop below rely on that range.
  out.count = std::clamp(info->colourCount, 0, 256);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(out.count) * 3);
  if (!bytes.empty()) {
    if (base::Status st = file.ReadAt(base + kHeaderSize, bytes.data(), bytes.size()); !st) return st;
  }
  for (std::size_t i = 0; i < static_cast<std::size_t>(out.count); ++i) {
    out.colours[i] = Rgb{bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
  }
  return out;
}

base::Result<ImportTarget> ReadImportTarget(std::span<const std::uint8_t> image) {
  auto loaded = DecodeFrameFromMemory(image.data(), image.size(), 1);
  if (!loaded) return loaded.status();
  if (loaded->outcome != Outcome::Decoded)
    return base::Status::Fail(base::ErrorKind::InvalidArgument, base::Reason::FlagsNotCoded).With({loaded->flags});
  ImportTarget out;
  out.width = loaded->frame.width;
  out.height = loaded->frame.height;
  out.palette.colours = loaded->frame.colours;
  out.palette.count = std::clamp(loaded->colourCount, 0, 256);
  out.mayMakePalette = loaded->frameCount == 1 && out.palette.count >= 2;
  return out;
}

base::Result<ImportedFrames> MapPictures(const std::vector<TrueColourPicture>& pictures, const ImportColours& colours) {
  ImportedFrames out;
  out.palette = colours.palette;
  out.madePalette = colours.makePalette;
  // Without a colour besides the transparent one nothing is made; the mapping refuses.
  if (colours.makePalette && colours.palette.count >= 2) {
    // Gathered before quantising, so that all the frames share one palette.
    std::vector<const TrueColourPicture*> all;
    for (const TrueColourPicture& picture : pictures) all.push_back(&picture);
    // One slot is held back for transparent index 0: a count of 16 asks for at most 15 colours.
    const MadePalette made = QuantisePalette(all, colours.palette.count - 1);
    // colourCount includes colour 0, so 5 made colours give 6 and fill indexes 1 to 5; colour 0
    // and the entries after those keep the values passed in.
    std::copy(made.colours.begin() + 1, made.colours.begin() + made.colourCount, out.palette.colours.begin() + 1);
    // Pictures with no opaque pixel make no colour; they still map, all transparent.
    out.palette.count = std::max(made.colourCount, 2);
  }
  for (const TrueColourPicture& picture : pictures) {
    auto indices = MapToPalette(picture, out.palette.colours, out.palette.count, colours.dither);
    if (!indices) return indices.status();
    out.frames.push_back(FrameToWrite{picture.width, picture.height, std::move(*indices)});
  }
  return out;
}

ImportOutcome ImportPictures(const ImportRequest& request) {
  ImportOutcome out;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < request.files.size(); ++i) {
    auto bytes = ReadPictureFile(request.files[i]);
    if (!bytes) {
      out.step = ImportStep::ReadFile;
      out.picture = i;
      out.status = bytes.status();
      return out;
    }
    files.push_back(std::move(*bytes));
  }
  std::vector<TrueColourPicture> pictures;
  for (std::size_t i = 0; i < files.size(); ++i) {
    auto picture = request.steps.decode(AsBytes(files[i]));
    if (picture) {
      // A failed fit lands in picture too, so the check below reports it as ReadPicture, just like
      // a failed decode.
      if (const auto size = request.fitTo(*picture)) picture = request.steps.fit(*picture, size->first, size->second);
    }
    if (!picture) {
      out.step = ImportStep::ReadPicture;
      out.picture = i;
      out.status = picture.status();
      return out;
    }
    pictures.push_back(std::move(*picture));
  }
  // The decoded pictures own their pixels, so the files' bytes can be freed before the colours
  // callback, which may wait for the user.
  files.clear();
  const std::optional<ImportColours> colours = request.colours();
  if (!colours) {
    out.step = ImportStep::Colours;
    return out;
  }
  auto imported = MapPictures(pictures, *colours);
  if (!imported) {
    out.step = ImportStep::Map;
    out.status = imported.status();
    return out;
  }
  out.imported = std::move(*imported);
  return out;
}

base::Result<std::vector<std::uint8_t>> ReplaceFirstFrame(std::span<const std::uint8_t> image,
                                                          const ImportedFrames& imported) {
  if (imported.frames.size() != 1)
    return base::Status::Fail(base::ErrorKind::InvalidArgument, base::Reason::ProgramFault);
  auto replaced = ReplaceFrame(image, 1, imported.frames.front());
  if (!replaced || !imported.madePalette) return replaced;
  std::vector<std::uint8_t>& bytes = *replaced;
  for (std::size_t i = 1; i < static_cast<std::size_t>(imported.palette.count); ++i) {
    const Rgb& c = imported.palette.colours[i];
    // Colour 1 starts at byte 64 + 3 = 67. The header's colour count is not touched here, and
    // entries from count on keep their bytes.
    const std::size_t at = static_cast<std::size_t>(kHeaderSize) + 3 * i;
    bytes[at] = c.r;
    bytes[at + 1] = c.g;
    bytes[at + 2] = c.b;
  }
  return replaced;
}

}  // namespace sti
