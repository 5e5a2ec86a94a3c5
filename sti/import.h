#pragma once
// Pictures of any colours made into frames of an STI image: the colours they take (an
// image's own, or a palette made for them), each picture mapped onto those colours, and
// the result written in place of an image's first frame. Reading and fitting the pictures
// needs Qt (qtpicture/); everything after that is here, for both programs.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/replace.h"
#include "base/status.h"
#include "sti/colour_map.h"
#include "sti/decoder.h"
#include "sti/writer.h"

namespace sti {

// Picture files are read whole; anything larger is no picture of this game's.
constexpr std::int64_t kMaxPictureFile = std::int64_t{512} << 20;

// A picture file's bytes (TooLarge beyond kMaxPictureFile), and the same as the decoders
// take them.
inline base::Result<std::string> ReadPictureFile(const std::filesystem::path& path) {
  return base::ReadFileWhole(path, kMaxPictureFile);
}
inline std::span<const std::uint8_t> AsBytes(const std::string& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// An image's 256 colours, of which the first count are its own (those beyond are black).
struct ImagePalette {
  std::array<Rgb, 256> colours{};
  int count = 0;  // the header's colour count, at most 256
};

// The palette of the image at base in an open file, without decoding any frame.
base::Result<ImagePalette> ReadImagePalette(base::File& file, std::int64_t base);

// What a picture put in place of an image's first frame needs of the image.
struct ImportTarget {
  int width = 0;  // the first frame's size
  int height = 0;
  ImagePalette palette;
  // Only where no other frame shares the palette, and it has a colour besides the
  // transparent one, may a palette made for the picture take its place.
  bool mayMakePalette = false;
};

// Damaged or OutOfRange for an image the decoder refuses; InvalidArgument for one whose
// first frame is not run-length coded.
base::Result<ImportTarget> ReadImportTarget(std::span<const std::uint8_t> image);

// Which colours the pictures take.
struct ImportColours {
  ImagePalette palette;      // the colours mapped onto; with makePalette, those the made ones leave
  bool makePalette = false;  // colour 0 kept, colours from 1 to palette.count - 1 made by median cut
  Dither dither = Dither::None;
};

// The pictures as frames, and the palette their indices refer to.
struct ImportedFrames {
  ImagePalette palette;  // count: the colours the frames may use
  bool madePalette = false;
  std::vector<FrameToWrite> frames;
};

// Fails as MapToPalette does when the palette leaves no colour for an opaque pixel.
base::Result<ImportedFrames> MapPictures(const std::vector<TrueColourPicture>& pictures, const ImportColours& colours);

// What reading a picture takes of Qt: the window passes qtpicture's routines, k2tool those
// of its picture module.
struct PictureSteps {
  std::function<base::Result<TrueColourPicture>(std::span<const std::uint8_t>)> decode;
  std::function<base::Result<TrueColourPicture>(const TrueColourPicture&, int width, int height)> fit;
};

// One import of pictures of any colours, and what it asks as it goes (the window asks the
// user; k2tool answers from its options).
struct ImportRequest {
  std::vector<std::filesystem::path> files;
  PictureSteps steps;
  // The size to fit a decoded picture to; none keeps it as it is.
  std::function<std::optional<std::pair<int, int>>(const TrueColourPicture&)> fitTo;
  // The colours to map onto, asked once every picture is read and fitted; none stops the
  // import (the front end has said why).
  std::function<std::optional<ImportColours>()> colours;
};

// Where an import stopped: a file not read, a picture not decoded or fitted, or the colours
// not given or not mapped onto.
enum class ImportStep { Done, ReadFile, ReadPicture, Colours, Map };

struct ImportOutcome {
  ImportStep step = ImportStep::Done;
  std::size_t picture = 0;  // the file, for ReadFile and ReadPicture
  base::Status status;
  ImportedFrames imported;  // with Done
  bool ok() const { return step == ImportStep::Done; }
};

// Every file read whole (in order, before any is decoded), each decoded and fitted as
// fitTo says, then the pictures mapped onto the colours asked for.
ImportOutcome ImportPictures(const ImportRequest& request);

// The image with its first frame replaced by the one imported frame (as ReplaceFrame) and,
// when the import made its palette, colours 1 to count - 1 set to the made ones (colour 0,
// the transparent one, stays). Fails as ReplaceFrame does; one frame is a must.
base::Result<std::vector<std::uint8_t>> ReplaceFirstFrame(std::span<const std::uint8_t> image,
                                                          const ImportedFrames& imported);

}  // namespace sti
