// A picture of any colours (PNG, BMP, JPEG) put in place of a portrait or a weapon's
// picture: fitted to the frame's size if the user wishes, mapped onto the colours of the
// picture it replaces, and written as that image with only its first frame changed.
#include "app/picture_in.h"

#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstring>

#include "qtpicture/picture.h"
#include "app/application.h"
#include "app/real_path.h"
#include "app/tform1.h"
#include "base/path.h"
#include "base/replace.h"
#include "base/text.h"
#include "slf/archive.h"
#include "sti/colour_map.h"
#include "sti/decoder.h"
#include "sti/writer.h"

namespace app {

namespace {

base::Status Unreadable(const QString& why) {
  return base::Status::Fail(base::ErrorKind::InvalidArgument, why.toStdString());
}

}  // namespace

// The picture in the file, turned as a photograph's orientation says.
base::Result<QImage> ReadAnyPicture(const QString& path) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  const QImage image = reader.read();
  if (image.isNull()) return Unreadable(reader.errorString());
  return image;
}

}  // namespace app

namespace {

bool IsPictureFile(const QString& path) {
  return app::HasExtension(path, ".png") || app::HasExtension(path, ".bmp") || app::HasExtension(path, ".jpg") ||
         app::HasExtension(path, ".jpeg");
}

}  // namespace

namespace app {

void PictureIn::ReplacePictureWithAny(const QString& member, const QString& archive, app::ImageControl* image) {
  form.OpenDialog.DefaultExt = QStringLiteral("png");
  form.OpenDialog.Filter = app::Say(say::kAnyPicturesFilter);
  form.OpenDialog.OnCanClose = [](app::DialogSetup* sender, bool& canClose) {
    if (!IsPictureFile(sender->FileName)) canClose = false;
  };
  const std::optional<QString> chosen =
      form.dialogRunner.RunOpenFor(QStringLiteral("picture-in"), form.OpenDialog, form.GamePath);
  if (!chosen) return;
  const std::optional<std::string> name = form.TextForCore(member);
  if (!name) return;

  // The image as the archive holds it now.
  std::vector<std::uint8_t> old;
  {
    auto opened = slf::Archive::Open(app::RealPath(form.GamePath, archive));
    if (!opened) {
      form.ShowFailure(say::kCannotOpenPicture, opened.status());
      return;
    }
    const auto index = opened->Find(*name);
    if (!index) {
      form.ShowFailure(say::kCannotOpenPicture, base::Status::Fail(base::ErrorKind::NotFound, member.toStdString()));
      return;
    }
    const base::Status read =
        opened->ReadMember(opened->Entry(*index), [&](std::int64_t, std::span<const std::uint8_t> chunk) {
          old.insert(old.end(), chunk.begin(), chunk.end());
          return base::Status::Ok();
        });
    if (!read.ok()) {
      form.ShowFailure(say::kCannotOpenPicture, read);
      return;
    }
  }
  const auto frame = sti::DecodeFrameFromMemory(old.data(), old.size(), 1);
  if (!frame.ok() || frame->outcome != sti::Outcome::Decoded) {
    form.ShowMessage(app::Say(say::kPictureDamaged));
    return;
  }

  auto picture = app::ReadAnyPicture(*chosen);
  if (!picture.ok()) {
    form.ShowFailure(say::kBadPicture, picture.status());
    return;
  }
  QImage source = *picture;
  const int width = frame->frame.width, height = frame->frame.height;
  if (source.size() != QSize(width, height) &&
      form.messages.Ask(app::Say(say::kFitToFrame).arg(source.width()).arg(source.height()).arg(width).arg(height),
                        app::Say(say::kFitToFrameDetail))) {
    source = qtpicture::FitToFrame(source, width, height);
  }
  const sti::TrueColourPicture colours = qtpicture::ToTrueColour(source);
  const int colourCount = std::min(frame->colourCount, 256);
  std::array<sti::Rgb, 256> palette = frame->frame.colours;
  int mapCount = colourCount;
  // A palette of its own only where no other frame shares the palette; colour 0, the
  // transparent one, stays as it was.
  const bool ownPalette = frame->frameCount == 1 && colourCount >= 2 &&
                          form.messages.Ask(app::Say(say::kMakePalette), app::Say(say::kMakePaletteDetail));
  if (ownPalette) {
    const sti::MadePalette made = sti::QuantisePalette({&colours}, colourCount - 1);
    std::copy(made.colours.begin() + 1, made.colours.begin() + made.colourCount, palette.begin() + 1);
    mapCount = std::max(made.colourCount, 2);
  }
  const bool diffuse = form.messages.Ask(app::Say(say::kDiffuseColours), app::Say(say::kDiffuseColoursDetail));
  const auto indices =
      sti::MapToPalette(colours, palette, mapCount, diffuse ? sti::Dither::Diffuse : sti::Dither::None);
  if (!indices.ok()) {
    form.ShowFailure(say::kCannotModify, indices.status());
    return;
  }
  auto replaced = sti::ReplaceFrame(old, 1, sti::FrameToWrite{colours.width, colours.height, *indices});
  if (!replaced.ok()) {
    form.ShowFailure(say::kCannotModify, replaced.status());
    return;
  }
  if (ownPalette) {
    std::vector<std::uint8_t>& bytes = *replaced;
    for (int i = 1; i < mapCount; ++i) {
      const sti::Rgb& c = palette[static_cast<std::size_t>(i)];
      const std::size_t at = static_cast<std::size_t>(sti::kHeaderSize) + 3 * static_cast<std::size_t>(i);
      bytes[at] = c.r;
      bytes[at + 1] = c.g;
      bytes[at + 2] = c.b;
    }
  }
  // The new image goes in through the archive's own replacement, from a file of its own.
  QTemporaryDir work;
  const std::filesystem::path file = base::PathFromUtf8(work.path().toStdString()) / "picture.sti";
  if (base::Status st = work.isValid() ? base::WriteFileWhole(file, *replaced)
                                       : base::Status::Fail(base::ErrorKind::OpenFailed, "no temporary folder");
      !st.ok()) {
    form.ShowFailure(say::kCannotModify, st);
    return;
  }
  const bool done = form.ReplaceInSlf(member, QString::fromStdString(base::PathToUtf8(file)), archive);
  form.LoadStiImage(member, archive, image, 1);
  if (!done) return;
  // A picture kept at another size goes in as it is; the status bar names both sizes.
  if (colours.width != width || colours.height != height) {
    form.ShowStatus(app::Say(say::kPictureResized).arg(width).arg(height).arg(colours.width).arg(colours.height));
  } else {
    form.ShowStatus(app::Say(say::kPictureReplaced));
  }
}

void PictureIn::Connect() {
  form.ReplaceWithPictureAction = form.N5->addAction(app::Say(say::kReplaceWithPicture));
  form.ReplaceWithPictureAction->setObjectName(QStringLiteral("ReplaceWithPictureAction"));
  QObject::connect(form.ReplaceWithPictureAction, &QAction::triggered, &form,
                   app::Guarded(this, &PictureIn::ReplaceWithPictureClick));
  QObject::connect(form.PageControl, &QTabWidget::currentChanged, &form, app::Guarded(this, &PictureIn::UpdateActions));
  app::ImageControl* const images[5] = {form.PersImage1, form.PersImage2, form.PersImage3, form.PersImage4,
                                        form.WeaponImage1};
  for (std::size_t i = 0; i < 5; ++i) {
    QAction* item = new QAction(app::Say(say::kReplaceWithPicture), images[i]);
    images[i]->addAction(item);
    images[i]->setContextMenuPolicy(Qt::ActionsContextMenu);
    form.ReplaceWithPictureItems[i] = item;
    QObject::connect(item, &QAction::triggered, &form, app::Guarded([this, i, image = images[i]] {
                       if (i < 4) {
                         ReplacePictureWithAny(form.MercFaceMembers[i], form.MercFacesArchive, image);
                       } else {
                         ReplacePictureWithAny(form.WeaponImageMember, form.WeaponImagesArchive, image);
                       }
                     }));
  }
  UpdateActions();
}

void PictureIn::UpdateActions() {
  // Enabled only with a picture to replace: a mercenary or weapon shown on its page.
  const QWidget* page = form.PageControl->currentWidget();
  const bool merc = !form.MercFaceMembers[0].isEmpty();
  const bool weapon = !form.WeaponImageMember.isEmpty();
  form.ReplaceWithPictureAction->setEnabled((page == form.PersPage && merc) || (page == form.WeaponPage && weapon));
  for (std::size_t i = 0; i < 4; ++i) form.ReplaceWithPictureItems[i]->setEnabled(merc);
  form.ReplaceWithPictureItems[4]->setEnabled(weapon);
}

void PictureIn::ReplaceWithPictureClick() {
  if (form.PageControl->currentWidget() == form.WeaponPage) {
    ReplacePictureWithAny(form.WeaponImageMember, form.WeaponImagesArchive, form.WeaponImage1);
  } else if (form.PageControl->currentWidget() == form.PersPage) {
    ReplacePictureWithAny(form.MercFaceMembers[0], form.MercFacesArchive, form.PersImage1);
  }
}

}  // namespace app
