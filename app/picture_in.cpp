// A picture of any colours (PNG, BMP, JPEG) put in place of a portrait or a weapon's
// picture: fitted to the frame's size if the user wishes, mapped onto the colours of the
// picture it replaces, and written as that image with only its first frame changed.
#include "app/picture_in.h"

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
  return app::HasExtension(path, ".png") || app::HasExtension(path, ".bmp") || app::HasExtension(path, ".jpg") ||
         app::HasExtension(path, ".jpeg");
}

}  // namespace

namespace app {

// Reads the present image, asks how to fit and colour the new one, then writes through
// TForm1::ReplaceInSlf. All questions come before the write, and the bytes read at the start serve
// at the end to notice a change made meanwhile.
void PictureIn::ReplacePictureWithAny(const QString& member, const QString& archive, app::ImageControl* image) {
  form.OpenDialog.DefaultExt = QStringLiteral("png");
  form.OpenDialog.Filter = app::Say(say::kAnyPicturesFilter);
  // Judges the name by its extension only; whether the file really holds a picture shows later, in
  // the import. The check stays on the shared dialog after this call, so other users of OpenDialog
  // must set their own or clear it.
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
    // The inner block ends the archive's life before any question is asked and before ReplaceInSlf
    // works on the same file. Only the bytes in old are carried out of it.
    auto opened = slf::Archive::Open(app::RealPath(form.GamePath, archive));
    if (!opened) {
      form.ShowFailure(say::kCannotOpenPicture, opened.status());
      return;
    }
    const auto index = opened->Find(*name);
    if (!index) {
      form.ShowFailure(say::kCannotOpenPicture,
                       base::Status::Fail(base::ErrorKind::NotFound, base::Reason::NoSuchMember)
                           .In(app::RealPath(form.GamePath, archive))
                           .Member(*name));
      return;
    }
    const base::Status read =
        opened->ReadMember(opened->Entry(*index), [&](std::int64_t, std::span<const std::uint8_t> chunk) {
          // The member arrives in pieces whose offset is ignored, so old is right only because
          // they are appended in the order they come.
          old.insert(old.end(), chunk.begin(), chunk.end());
          return base::Status::Ok();
        });
    if (!read.ok()) {
      form.ShowFailure(say::kCannotOpenPicture, read);
      return;
    }
  }
  // The old image sets the terms for the new one: frame size, palette, and whether a new palette
  // may be made. If it cannot be understood, there is nothing to fit to and the action ends.
  const auto target = sti::ReadImportTarget(old);
  if (!target.ok()) {
    form.ShowMessage(app::Say(say::kPictureDamaged));
    return;
  }

  const int width = target->width, height = target->height;
  sti::ImportRequest request;
  request.files = {app::PathOf(*chosen)};
  request.steps = {qtpicture::DecodeTrueColour, qtpicture::FitPicture};
  // No value means the picture keeps its own size. For a 100 by 120 picture and a 48 by 43 frame
  // the user is asked: a yes gives 48 by 43, a no keeps 100 by 120. Equal sizes raise no question.
  request.fitTo = [&](const sti::TrueColourPicture& picture) -> std::optional<std::pair<int, int>> {
    if (picture.width == width && picture.height == height) return std::nullopt;
    if (!form.messages.Ask(app::Say(say::kFitToFrame).arg(picture.width).arg(picture.height).arg(width).arg(height),
                           app::Say(say::kFitToFrameDetail)))
      return std::nullopt;
    return std::pair{width, height};
  };
  request.colours = [&]() -> std::optional<sti::ImportColours> {
    sti::ImportColours colours;
    colours.palette = target->palette;
    // The && keeps the palette question from being asked when the target does not allow a new
    // palette; the old palette is passed along either way.
    colours.makePalette = target->mayMakePalette &&
                          form.messages.Ask(app::Say(say::kMakePalette), app::Say(say::kMakePaletteDetail));
    colours.dither = form.messages.Ask(app::Say(say::kDiffuseColours), app::Say(say::kDiffuseColoursDetail))
                         ? sti::Dither::Diffuse
                         : sti::Dither::None;
    return colours;
  };
  const sti::ImportOutcome imported = sti::ImportPictures(request);
  // Failing at these two steps means the chosen file is at fault, so it is told as a bad picture.
  // Failures at other steps go on to the message below for an image that could not be changed.
  if (imported.step == sti::ImportStep::ReadFile || imported.step == sti::ImportStep::ReadPicture) {
    form.ShowFailure(say::kBadPicture, imported.status);
    return;
  }
  // frames.front() needs at least one frame, so it is read only after a successful import. The old
  // size merely fills in otherwise, as the return below comes before it is used.
  const int newWidth = imported.ok() ? imported.imported.frames.front().width : width;
  const int newHeight = imported.ok() ? imported.imported.frames.front().height : height;
  // A failed import is turned into a failed result here, so one test covers it and a failure of
  // ReplaceFirstFrame alike.
  auto replaced = imported.ok() ? sti::ReplaceFirstFrame(old, imported.imported)
                                : base::Result<std::vector<std::uint8_t>>(imported.status);
  if (!replaced.ok()) {
    form.ShowFailure(say::kCannotModify, replaced.status());
    return;
  }
  // The member is read again under the replacement's own lock: a change another program
  // made while the questions were asked is told, and nothing is written.
  const bool done =
      form.ReplaceInSlf(member, slf::MemberContent(std::span<const std::uint8_t>(*replaced)).OnlyIfStill(old), archive);
  // Runs whether or not the write went through, so the control shows what the archive holds now,
  // including a change made by another program.
  form.LoadStiImage(member, archive, image, 1);
  if (!done) return;
  form.TellPictureReplaced(member, QSize(width, height), QSize(newWidth, newHeight));
}

void PictureIn::Connect() {
  form.ReplaceWithPictureAction = form.N5->addAction(app::Say(say::kReplaceWithPicture));
  form.ReplaceWithPictureAction->setObjectName(QStringLiteral("ReplaceWithPictureAction"));
  QObject::connect(form.ReplaceWithPictureAction, &QAction::triggered, &form,
                   app::Guarded(this, &PictureIn::ReplaceWithPictureClick));
  QObject::connect(form.PageControl, &QTabWidget::currentChanged, &form, app::Guarded(this, &PictureIn::UpdateActions));
  // The order matters: indexes 0 to 3 match MercFaceMembers, and 4 is the weapon.
  // ReplaceWithPictureItems uses the same numbering, and UpdateActions relies on it.
  app::ImageControl* const images[5] = {form.PersImage1, form.PersImage2, form.PersImage3, form.PersImage4,
                                        form.WeaponImage1};
  for (std::size_t i = 0; i < 5; ++i) {
    QAction* item = new QAction(app::Say(say::kReplaceWithPicture), images[i]);
    images[i]->addAction(item);
    // With this policy Qt builds the right-click menu from the widget's own actions, so the item
    // added above appears with no further code.
    images[i]->setContextMenuPolicy(Qt::ActionsContextMenu);
    form.ReplaceWithPictureItems[i] = item;
    // The image pointer is captured by value because the images array is gone once Connect
    // returns. Member and archive names are read from the form at the click, so the item acts on
    // whatever is shown by then.
    QObject::connect(item, &QAction::triggered, &form, app::Guarded([this, i, image = images[i]] {
                       if (i < 4) {
                         ReplacePictureWithAny(form.MercFaceMembers[i], form.MercFacesArchive, image);
                       } else {
                         ReplacePictureWithAny(form.WeaponImageMember, form.WeaponImagesArchive, image);
                       }
                     }));
  }
  // currentChanged fires only when the page changes, so the first state has to be set by hand.
  UpdateActions();
}

void PictureIn::UpdateActions() {
  // Enabled only with a picture to replace: a mercenary or weapon shown on its page.
  const QWidget* page = form.PageControl->currentWidget();
  // The first face's name stands for all four: when it is empty, no mercenary is taken to be
  // shown.
  const bool merc = !form.MercFaceMembers[0].isEmpty();
  const bool weapon = !form.WeaponImageMember.isEmpty();
  // The menu action serves two pages, so it also depends on which one is in front. The right-click
  // items belong to their images and need only a name.
  form.ReplaceWithPictureAction->setEnabled((page == form.PersPage && merc) || (page == form.WeaponPage && weapon));
  for (std::size_t i = 0; i < 4; ++i) form.ReplaceWithPictureItems[i]->setEnabled(merc);
  form.ReplaceWithPictureItems[4]->setEnabled(weapon);
}

// On the mercenary page the menu action replaces the first of the four faces; the other three are
// reached through their right-click items. On any other page it does nothing.
void PictureIn::ReplaceWithPictureClick() {
  if (form.PageControl->currentWidget() == form.WeaponPage) {
    ReplacePictureWithAny(form.WeaponImageMember, form.WeaponImagesArchive, form.WeaponImage1);
  } else if (form.PageControl->currentWidget() == form.PersPage) {
    ReplacePictureWithAny(form.MercFaceMembers[0], form.MercFacesArchive, form.PersImage1);
  }
}

}  // namespace app
