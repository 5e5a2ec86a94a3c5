// k2tool sti ...: what a picture holds, and pictures out of and into STI images.

#include <algorithm>
#include <array>
#include <iostream>
#include <optional>
#include <vector>

#include "base/file.h"
#include "base/path.h"
#include "base/replace.h"
#include "base/text.h"
#include "cli/commands.h"
#include "cli/support.h"
#include "slf/archive.h"
#include "sti/colour_map.h"
#include "sti/decoder.h"
#include "sti/frame_names.h"
#include "sti/import.h"
#include "sti/picture.h"
#include "sti/writer.h"
#ifdef K2TOOL_WITH_PICTURES
#include "cli/picture_loader.h"
#endif

namespace fs = std::filesystem;

namespace cli {

namespace {

// A loose image, or the archive that holds it; file() reads either.
struct OpenedImage {
  base::File loose;
  std::optional<slf::Archive> archive;
  // Where the image starts within file(): 0 for a loose image, the member's data offset for an
  // archived one. Each sti read of an opened image needs both together.
  std::int64_t base = 0;
  base::File& file() { return archive ? archive->file() : loose; }
};

// Opens a loose image, or the archive that holds it as a member; reports any failure.
std::optional<int> OpenImage(const std::string& name, const std::optional<std::string>& archive, OpenedImage& out) {
  // An empty result means the image is open; a value is the exit status of a failure that has
  // already been told, so callers return it as it is and print nothing more.
  if (!archive) {
    if (base::Status st = out.loose.Open(PathArg(name), "rb"); !st) return Fail(say::kCannotOpenPicture, st);
    return std::nullopt;
  }
  auto member = MemberArgToCp1251(name, "NAME");
  if (!member) return kFailed;
  const fs::path archivePath = PathArg(*archive);
  auto opened = slf::Archive::Open(archivePath);
  if (!opened) return Fail(say::kCannotOpenPicture, opened.status());
  TellForeignJournal(opened->foreignJournal());
  const auto index = opened->Find(*member);
  if (!index) return Fail(say::kNotInArchive, name + " (" + *archive + ")");
  // The offset is taken before the move below, which leaves opened without its archive. From then
  // on out owns the archive, and file() hands out the archive's file instead of loose.
  out.base = opened->Entry(*index).dataOffset();
  out.archive = std::move(*opened);
  return std::nullopt;
}

#ifdef K2TOOL_WITH_PICTURES
// An empty result means the ending is neither of the two; StiExport then refuses the name before
// it opens the image.
std::optional<PictureFormat> FormatOf(const fs::path& path) {
  // The path's own extension: a name such as ".png" has none, and is refused.
  const std::string ext = base::PathToUtf8(path.extension());
  if (base::HasExtension(ext, ".bmp")) return PictureFormat::Bmp;
  if (base::HasExtension(ext, ".png")) return PictureFormat::Png;
  return std::nullopt;
}

// The colours of a loose STI image.
std::optional<int> ReadPalette(const std::string& name, sti::ImagePalette& out) {
  // The image is read from offset 0, so the palette source has to be a file of its own and is not
  // looked up in an archive. out is written only on success; otherwise the returned value is the
  // exit status of a failure already told.
  base::File file;
  if (base::Status st = file.Open(PathArg(name), "rb"); !st) return Fail(say::kCannotOpenPicture, st);
  auto palette = sti::ReadImagePalette(file, 0);
  if (!palette) return Fail(say::kCannotDecode, palette.status());
  out = *palette;
  return std::nullopt;
}
#else
// Stands in for both export and import in a build without the picture code; StiInfo does not need
// that code and works in either build.
int NoPictures() { return Fail(say::kNoPictures, say::kWhyNoQtBuild); }
#endif

}  // namespace

// The text is printed only after every frame's size has been read, so an image with a bad third
// frame gives an error and no partial listing.
int StiInfo(const std::string& name, const std::optional<std::string>& archive) {
  OpenedImage image;
  if (auto rc = OpenImage(name, archive, image)) return *rc;
  auto info = sti::ReadImageInfo(image.file(), image.base);
  if (!info) return Fail(say::kCannotDecode, info.status());
  std::vector<sti::FrameSize> sizes;
  // Frames are numbered from 1 here while sizes counts from 0, which is why the listing below adds
  // 1: sizes[0] is printed as frame 1.
  for (int k = 1; k <= info->frameCount; ++k) {
    auto size = sti::ReadFrameSize(image.file(), image.base, k);
    if (!size) return Fail(say::kCannotDecode, size.status());
    sizes.push_back(*size);
  }
  std::string out = "frames: " + std::to_string(info->frameCount) + "\nflags: " + std::to_string(info->flags) +
                    "\ncolours: " + std::to_string(info->colourCount) + '\n';
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    out += "frame " + std::to_string(k + 1) + ": " + std::to_string(sizes[k].width) + 'x' +
           std::to_string(sizes[k].height) + '\n';
  }
  std::cout << out;
  return kDone;
}

// Refusals are ordered from cheap to costly: the codec, the output's name, the image's header, the
// frame number and the target paths are all checked before the first frame is decoded.
int StiExport(const std::string& name, const std::string& output, const std::optional<std::string>& archive, int frame,
              bool all) {
#ifndef K2TOOL_WITH_PICTURES
  (void)name, (void)output, (void)archive, (void)frame, (void)all;
  return NoPictures();
#else
  auto pictures = Pictures();
  if (!pictures) return Fail(say::kNoPictures, pictures.status());
  const fs::path outPath = PathArg(output);
  const auto format = FormatOf(outPath);
  if (!format) {
    return Fail(say::kCannotSave,
                base::Status::Fail(base::ErrorKind::InvalidArgument, base::Reason::NotBmpPngName).In(outPath));
  }
  OpenedImage image;
  if (auto rc = OpenImage(name, archive, image)) return *rc;
  auto info = sti::ReadImageInfo(image.file(), image.base);
  if (!info) return Fail(say::kCannotDecode, info.status());
  // Only images with flags 40 or 41 go on to be decoded. Any other value stops here and is carried
  // in the status, so that the message can show it.
  if (info->flags != 40 && info->flags != 41) {
    return Fail(say::kCannotDecode, base::Status::Fail(base::ErrorKind::Damaged, base::Reason::FlagsNotCoded)
                                        .In(PathArg(name))
                                        .With({info->flags}));
  }
  // With 3 frames, 1 to 3 pass while 0 and 4 are refused. When all is set, frame is ignored and
  // not checked.
  if (!all && (frame < 1 || frame > info->frameCount)) {
    return Fail(say::kNoSuchFrame, base::Status::Fail(base::ErrorKind::OutOfRange, base::Reason::NoSuchFrame)
                                       .In(PathArg(name))
                                       .With({frame, info->frameCount}));
  }
  const int first = all ? 1 : frame;
  const int last = all ? info->frameCount : frame;
  // No frame goes over the file it is read from.
  const fs::path source[] = {archive ? PathArg(*archive) : PathArg(name)};
  // Every target is checked in a pass of its own, so a clash at the last frame is found before any
  // frame is decoded.
  for (int k = first; k <= last; ++k) {
    const fs::path path = all ? sti::NumberedFramePath(outPath, k, info->frameCount) : outPath;
    if (base::Status st = base::NotOverAnInput(path, source); !st) return Fail(say::kCannotSave, st);
  }
  // Every frame encoded first, then all written as one output: whole, or nothing of it.
  std::vector<std::vector<std::uint8_t>> encoded;
  std::vector<base::NewFile> files;
  for (int k = first; k <= last; ++k) {
    auto loaded = sti::DecodeFrame(image.file(), image.base, k);
    if (!loaded) return Fail(say::kCannotDecode, loaded.status());
    auto bytes = (*pictures)->encode(sti::PictureOf(loaded->frame), *format);
    // Built exactly as in the checking loop above; if the two differed, a path could be written
    // that was never compared with the source.
    const fs::path path = all ? sti::NumberedFramePath(outPath, k, info->frameCount) : outPath;
    // The encoder is given no path, so the target's is added to its status here.
    if (!bytes) return Fail(say::kCannotSave, base::Status(bytes.status()).In(path));
    encoded.push_back(std::move(*bytes));
    files.push_back({path, {}});
  }
  // encoded[i] belongs to files[i] because both lists grow by one in the same turn of the loop.
  // encoded has to stay alive and unchanged until the write below is over.
  for (std::size_t i = 0; i < files.size(); ++i) files[i].bytes = encoded[i];
  if (base::Status st = base::WriteFilesWhole(files); !st) return Fail(say::kCannotSave, st);
  return kDone;
#endif
}

// There are two routes. With neither a palette source nor quantise, the pictures' own indices are
// kept; otherwise sti::ImportPictures works from their true colours. Both fill palette and frames,
// which are encoded and written at the end.
int StiImport(const std::vector<std::string>& inputs, const std::string& output, const ImportColours& colours) {
#ifndef K2TOOL_WITH_PICTURES
  (void)inputs, (void)output, (void)colours;
  return NoPictures();
#else
  auto pictures = Pictures();
  if (!pictures) return Fail(say::kNoPictures, pictures.status());
  // The output may be none of the files read, and that includes the one that only lends its
  // colours.
  std::vector<fs::path> read;
  for (const std::string& input : inputs) read.push_back(PathArg(input));
  if (colours.paletteFrom) read.push_back(PathArg(*colours.paletteFrom));
  if (base::Status st = base::NotOverAnInput(PathArg(output), read); !st) return Fail(say::kCannotSave, st);
  // A frame too large to make is refused by its size before any picture is read.
  if (colours.fit) {
    if (base::Status st = sti::PictureSizeFits(colours.fit->first, colours.fit->second); !st)
      return Fail(say::kCannotSave, std::move(st).In(PathArg(output)));
  }
  std::array<sti::Rgb, 256> palette{};
  std::vector<sti::FrameToWrite> frames;
  if (!colours.paletteFrom && !colours.quantise) {
    // All files are read before the first is decoded, so an unreadable third input is told ahead
    // of a bad first picture.
    std::vector<std::string> files;
    for (const std::string& input : inputs) {
      auto bytes = sti::ReadPictureFile(PathArg(input));
      if (!bytes) return Fail(say::kCannotOpenPicture, bytes.status());
      files.push_back(std::move(*bytes));
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      auto picture = (*pictures)->decode(sti::AsBytes(files[i]));
      if (!picture) {
        // A picture of any colours needs to be told which colours to take.
        if ((*pictures)->decodeTrueColour(sti::AsBytes(files[i]))) return Fail(say::kNeedsPalette, inputs[i]);
        return Fail(say::kBadPicture, base::Status(picture.status()).In(PathArg(inputs[i])));
      }
      // Every frame's indices refer to the first picture's colours, as in the image itself.
      if (i == 0) palette = picture->colours;
      frames.push_back(sti::FrameToWrite{picture->width, picture->height, std::move(picture->pixels)});
    }
  } else {
    sti::ImportRequest request;
    for (const std::string& input : inputs) request.files.push_back(PathArg(input));
    request.steps = {(*pictures)->decodeTrueColour, (*pictures)->fit};
    // The picture is ignored: the same fit, or none, applies to every input. The lambdas hold
    // references to locals, so request must not outlive this call.
    request.fitTo = [&](const sti::TrueColourPicture&) { return colours.fit; };
    // Carries an exit status out of the colours callback, which can itself only answer with a
    // choice or nothing. Whatever path returns nothing must set it first, because the Colours case
    // below dereferences it.
    std::optional<int> told;
    request.colours = [&]() -> std::optional<sti::ImportColours> {
      sti::ImportColours choice;
      // A palette file takes precedence: when quantise is set as well, the colours still come from
      // the file.
      if (colours.paletteFrom) {
        told = ReadPalette(*colours.paletteFrom, choice.palette);
        if (told) return std::nullopt;
      } else {
        choice.palette.count = 256;
        choice.makePalette = true;
      }
      choice.dither = colours.dither ? sti::Dither::Diffuse : sti::Dither::None;
      return choice;
    };
    sti::ImportOutcome imported = sti::ImportPictures(request);
    // Every step but Done returns, so the code after the switch can rely on a complete import.
    switch (imported.step) {
      case sti::ImportStep::Done:
        break;
      case sti::ImportStep::ReadFile:
        return Fail(say::kCannotOpenPicture, imported.status);
      case sti::ImportStep::ReadPicture:
        // The decoder sees only bytes, so the failing input's path is added by its index in
        // request.files.
        return Fail(say::kBadPicture, base::Status(imported.status).In(request.files[imported.picture]));
      case sti::ImportStep::Colours:
        // ReadPalette has already told this failure; calling Fail here would print a second line
        // for it.
        return *told;
      case sti::ImportStep::Map:
        return Fail(say::kCannotSave, base::Status(imported.status).In(PathArg(output)));
    }
    palette = imported.imported.palette.colours;
    frames = std::move(imported.imported.frames);
  }
  // The whole image is built in memory first, so a failure to encode leaves an existing output
  // file as it was.
  auto encoded = sti::EncodeSti(palette, frames);
  if (!encoded) return Fail(say::kCannotSave, base::Status(encoded.status()).In(PathArg(output)));
  if (base::Status st = base::WriteFileWhole(PathArg(output), *encoded); !st) return Fail(say::kCannotSave, st);
  return kDone;
#endif
}

}  // namespace cli
