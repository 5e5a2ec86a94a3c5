// A picture of any colours (PNG, BMP, JPEG) put in place of a portrait or a weapon's
// picture: fitted to the frame's size if the user wishes, mapped onto the colours of the
// picture it replaces, and written as that image with only its first frame changed.

#include <vector>

#include "app/application.h"
#include "app/real_path.h"
#include "app/tform1.h"
#include "base/path.h"
#include "qtpicture/picture.h"
#include "slf/archive.h"
#include "sti/colour_map.h"
#include "sti/import.h"

namespace {

bool IsPictureFile(const QString& path) {
  const QString name = app::FileNamePart(path);
  const qsizetype dot = name.lastIndexOf('.');
  const QString ext = dot < 0 ? QString() : name.mid(dot).toLower();
  return ext == QLatin1String(".png") || ext == QLatin1String(".bmp") || ext == QLatin1String(".jpg") ||
         ext == QLatin1String(".jpeg");
}

}  // namespace

void TForm1::ReplacePictureWithAny(const QString& member, const QString& archive, app::ImageControl* image) {
  OpenDialog.DefaultExt = QStringLiteral("png");
  OpenDialog.Filter = app::Say(say::kAnyPicturesFilter);
  OpenDialog.OnCanClose = [](app::DialogSetup* sender, bool& canClose) {
    if (!IsPictureFile(sender->FileName)) canClose = false;
  };
  const std::optional<QString> chosen = dialogRunner.RunOpen(OpenDialog);
  if (!chosen) return;
  const std::optional<std::string> name = TextForCore(member);
  if (!name) return;

  // The image as the archive holds it now.
  std::vector<std::uint8_t> old;
  {
    auto opened = slf::Archive::Open(app::RealPath(GamePath, archive));
    if (!opened) {
      ShowFailure(say::kCannotOpenPicture, opened.status());
      return;
    }
    const auto index = opened->Find(*name);
    if (!index) {
      ShowFailure(say::kCannotOpenPicture, base::Status::Fail(base::ErrorKind::NotFound, member.toStdString()));
      return;
    }
    const base::Status read = opened->ReadMember(opened->Entry(*index), [&](std::int64_t, std::span<const std::uint8_t> chunk) {
      old.insert(old.end(), chunk.begin(), chunk.end());
      return base::Status::Ok();
    });
    if (!read.ok()) {
      ShowFailure(say::kCannotOpenPicture, read);
      return;
    }
  }
  const auto target = sti::ReadImportTarget(old);
  if (!target.ok()) {
    ShowMessage(app::Say(say::kPictureDamaged));
    return;
  }

  const auto bytes = sti::ReadPictureFile(base::PathFromUtf8(chosen->toStdString()));
  auto picture = bytes.ok() ? qtpicture::DecodeTrueColour(*bytes) : base::Result<sti::TrueColourPicture>(bytes.status());
  if (!picture.ok()) {
    ShowFailure(say::kBadPicture, picture.status());
    return;
  }
  const int width = target->width, height = target->height;
  if ((picture->width != width || picture->height != height) &&
      messages.Ask(app::Say(say::kFitToFrame).arg(picture->width).arg(picture->height).arg(width).arg(height),
                   app::Say(say::kFitToFrameDetail))) {
    picture = qtpicture::FitPicture(*picture, width, height);
    if (!picture.ok()) {
      ShowFailure(say::kBadPicture, picture.status());
      return;
    }
  }
  sti::ImportColours colours;
  colours.palette = target->palette;
  colours.makePalette =
      target->mayMakePalette && messages.Ask(app::Say(say::kMakePalette), app::Say(say::kMakePaletteDetail));
  colours.dither = messages.Ask(app::Say(say::kDiffuseColours), app::Say(say::kDiffuseColoursDetail))
                       ? sti::Dither::Diffuse
                       : sti::Dither::None;
  const int newWidth = picture->width, newHeight = picture->height;
  auto imported = sti::MapPictures({std::move(*picture)}, colours);
  auto replaced = imported.ok() ? sti::ReplaceFirstFrame(old, *imported) : imported.status();
  if (!replaced.ok()) {
    ShowFailure(say::kCannotModify, replaced.status());
    return;
  }
  const bool done = ReplaceInSlf(member, slf::MemberContent(std::span<const std::uint8_t>(*replaced)), archive);
  LoadStiImage(member, archive, image, 1);
  if (!done) return;
  // A picture kept at another size goes in as it is; the status bar names both sizes.
  if (newWidth != width || newHeight != height) {
    ShowStatus(app::Say(say::kPictureResized).arg(width).arg(height).arg(newWidth).arg(newHeight));
  } else {
    ShowStatus(app::Say(say::kPictureReplaced));
  }
}

void TForm1::ConnectPictureIn() {
  ReplaceWithPictureAction = N5->addAction(app::Say(say::kReplaceWithPicture));
  ReplaceWithPictureAction->setObjectName(QStringLiteral("ReplaceWithPictureAction"));
  connect(ReplaceWithPictureAction, &QAction::triggered, this, app::Guarded(this, &TForm1::ReplaceWithPictureClick));
  const auto follow = [this] {
    const QWidget* page = PageControl->currentWidget();
    ReplaceWithPictureAction->setEnabled(page == PersPage || page == WeaponPage);
  };
  follow();
  connect(PageControl, &QTabWidget::currentChanged, this, app::Guarded(follow));
  app::ImageControl* const images[5] = {PersImage1, PersImage2, PersImage3, PersImage4, WeaponImage1};
  for (std::size_t i = 0; i < 5; ++i) {
    QAction* item = new QAction(app::Say(say::kReplaceWithPicture), images[i]);
    images[i]->addAction(item);
    images[i]->setContextMenuPolicy(Qt::ActionsContextMenu);
    ReplaceWithPictureItems[i] = item;
    connect(item, &QAction::triggered, this, app::Guarded([this, i, image = images[i]] {
              if (i < 4) {
                ReplacePictureWithAny(MercFaceMembers[i], MercFacesArchive, image);
              } else {
                ReplacePictureWithAny(WeaponImageMember, WeaponImagesArchive, image);
              }
            }));
  }
}

void TForm1::ReplaceWithPictureClick() {
  if (PageControl->currentWidget() == WeaponPage) {
    ReplacePictureWithAny(WeaponImageMember, WeaponImagesArchive, WeaponImage1);
  } else if (PageControl->currentWidget() == PersPage) {
    ReplacePictureWithAny(MercFaceMembers[0], MercFacesArchive, PersImage1);
  }
}
