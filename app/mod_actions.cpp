// The "Игра" menu's mod actions, over the core's mod/ as k2tool's mod commands are.
#include "app/mod_actions.h"

#include <QDir>
#include <QStringList>

#include "app/originals.h"
#include "app/tform1.h"
#include "base/backup.h"
#include "app/real_path.h"
#include "base/path.h"
#include "mod/applied.h"
#include "mod/apply.h"
#include "mod/make.h"
#include "mod/mod_file.h"
#include "say/detail.h"
#include "say/sentences.h"

namespace {

// Gives the words that end a change's line in the questions and listings below.
std::string_view KindWords(mod::ChangeKind kind) {
  switch (kind) {
    case mod::ChangeKind::Added:
      return say::kModChangeAdded;
    case mod::ChangeKind::Replaced:
      return say::kModChangeReplaced;
    case mod::ChangeKind::Deleted:
      return say::kModChangeDeleted;
    case mod::ChangeKind::Text:
      return say::kModChangeText;
  }
  // A kind without a case above gets empty words, so its line would end after the second colon.
  return {};
}

// Archive and target are held in Windows-1251 and are converted here, giving "archive: target:
// kind" on one line.
QString ChangeLine(const mod::Change& c) {
  return app::FromCp1251(c.archive) + QStringLiteral(": ") + app::FromCp1251(c.target) + QStringLiteral(": ") +
         app::Say(KindWords(c.kind));
}

// Lists what the mod contains, whether or not it still has to be done; the install question builds
// a shorter list from the plan instead.
QString AllChangeLines(const mod::Mod& read) {
  QStringList lines;
  for (const mod::Change& c : read.changes) lines << ChangeLine(c);
  return lines.join(QLatin1Char('\n'));
}

// Has the same shape as a change line, but ends with the reason for the clash, so the two lists
// can stand one above the other in one message.
QString ConflictLines(const std::vector<mod::Conflict>& conflicts) {
  QStringList lines;
  for (const mod::Conflict& c : conflicts) {
    lines << app::FromCp1251(c.archiveCp1251) + QStringLiteral(": ") + app::FromCp1251(c.targetCp1251) +
                 QStringLiteral(": ") + QString::fromStdString(say::Detail(c.why));
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

namespace app {

void ModActions::N5SaveModClick() {
  if (!form.HasGameFolder()) {
    form.ShowStatus(app::Say(say::kNoGameFolder));
    return;
  }
  // The mod holds what the archives hold: edits still in the pages would be left out unasked.
  if (!form.SettleEdits(TForm1::kBothPages)) return;
  // Only a missing answer ends the action. An empty title is still a value and goes on to MakeMod.
  const std::optional<QString> title = form.messages.AskText(app::Say(say::kModTitle), QString());
  if (!title) return;
  const std::optional<QString> author = form.messages.AskText(app::Say(say::kModAuthor), QString());
  if (!author) return;
  // MakeMod takes Windows-1251, so both texts are converted before any work starts; one that does
  // not fit the code page ends the action with nothing made.
  const auto titleCp1251 = app::ToCp1251(*title), authorCp1251 = app::ToCp1251(*author);
  if (!titleCp1251 || !authorCp1251) {
    form.messages.Show(app::Say(say::kUnrepresentableText));
    return;
  }
  auto folder = base::DefaultBackupStore();
  if (!folder) {
    form.ShowFailure(say::kCannotMakeMod, folder.status());
    return;
  }
  // The mod is built in memory here. No mod file is written until the user has agreed to the list
  // of changes and chosen a name, so stopping at either point leaves no file behind.
  auto made = mod::MakeMod(app::PathOf(form.GamePath), base::BackupStore(*folder), *titleCp1251, *authorCp1251);
  if (!made) {
    form.ShowFailure(say::kCannotMakeMod, made.status());
    return;
  }
  QStringList lines;
  for (const mod::Change& c : made->changes) lines << ChangeLine(c);
  if (!form.messages.Ask(app::Say(say::kSaveModAsk), lines.join(QLatin1Char('\n')))) return;
  form.SaveDialog.DefaultExt = QStringLiteral("k2mod");
  form.SaveDialog.Filter = app::Say(say::kModFilesFilter);
  // SaveDialog belongs to the form and outlives this call, so a closing check set for another kind
  // of file would otherwise still apply.
  form.SaveDialog.OnCanClose = nullptr;
  const std::optional<QString> chosen =
      form.dialogRunner.RunSaveFor(QStringLiteral("save-mod"), form.SaveDialog, form.GamePath);
  if (!chosen) return;
  if (base::Status st = mod::WriteModFile(app::PathOf(*chosen), *made); !st) {
    form.ShowFailure(say::kCannotMakeMod, st);
    return;
  }
  form.ShowStatus(app::Say(say::kModSaved) + QDir::toNativeSeparators(*chosen));
}

bool ModActions::TellOutcome(const mod::Outcome& outcome, std::string_view failure) {
  // Comes before the outcome is judged: even a failed run can have finished some archives
  // (outcome.done), and the pages must not go on showing their former contents.
  form.originals->ReadPagesAgain();
  // Conflicts are told on their own and end the call, so the status is judged only for a plan
  // without clashes.
  if (!outcome.plan.conflicts.empty()) {
    form.messages.Show(app::Say(say::kModConflicts), ConflictLines(outcome.plan.conflicts));
    return false;
  }
  // The failure sentence is joined with the archives already changed, so the user learns how far
  // the run got.
  if (!outcome.status) {
    std::vector<std::string> done;
    for (const auto& path : outcome.done) done.push_back(base::PathToUtf8(path));
    form.ShowFailure(say::WithDone(failure, done), outcome.status);
    return false;
  }
  return true;
}

std::optional<ModActions::ChosenMod> ModActions::ChooseModFile(const QString& action, std::string_view failure) {
  if (!form.HasGameFolder()) {
    form.ShowStatus(app::Say(say::kNoGameFolder));
    return std::nullopt;
  }
  // Both callers end in TellOutcome, which makes the pages read again; edits left open here would
  // be lost then.
  if (!form.SettleEdits(TForm1::kBothPages)) return std::nullopt;
  form.OpenDialog.DefaultExt = QStringLiteral("k2mod");
  form.OpenDialog.Filter = app::Say(say::kModFilesFilter);
  // ReplacePictureWithAny leaves a check on this same dialog that refuses names other than PNG,
  // BMP and JPEG. Without the reset, a k2mod file would be refused after a picture had been put
  // in.
  form.OpenDialog.OnCanClose = nullptr;
  const std::optional<QString> chosen = form.dialogRunner.RunOpenFor(action, form.OpenDialog, form.GamePath);
  if (!chosen) return std::nullopt;
  ChosenMod mod{*chosen, {}, {}};
  // One call yields both the changes and the digest. NoteApplied is given that digest after an
  // install and ForgetApplied after a removal, so both must get it from here.
  auto read = mod::ReadModFile(app::PathOf(*chosen), &mod.digest);
  if (!read) {
    form.ShowFailure(failure, read.status());
    return std::nullopt;
  }
  mod.read = std::move(*read);
  return mod;
}

void ModActions::N5InstallModClick() {
  const std::optional<ChosenMod> chosen = ChooseModFile(QStringLiteral("install-mod"), say::kCannotReadMod);
  if (!chosen) return;
  const mod::Mod* read = &chosen->read;
  const base::Digest& digest = chosen->digest;
  const std::filesystem::path game = app::PathOf(form.GamePath);
  // The plan is made before any question or backup, so clashes and a mod with nothing to do are
  // told without touching an archive.
  auto plan = mod::PlanChanges(game, read->changes);
  if (!plan) {
    form.ShowFailure(say::kCannotApplyMod, plan.status());
    return;
  }
  if (!plan->conflicts.empty()) {
    // The clashes first, then what the mod would have done, so the user can tell what it is.
    form.messages.Show(app::Say(say::kModConflicts), ConflictLines(plan->conflicts) + QStringLiteral("\n\n") +
                                                         app::Say(say::kModChangesHead) + QLatin1Char('\n') +
                                                         AllChangeLines(*read));
    return;
  }
  QStringList lines;
  for (const mod::ArchiveWork& work : plan->archives) {
    for (const mod::Change* c : work.toDo) lines << ChangeLine(*c);
  }
  if (lines.isEmpty()) {
    form.ShowStatus(app::Say(say::kNothingChanged));
    return;
  }
  if (!form.messages.Ask(app::Say(say::kInstallModAsk), lines.join(QLatin1Char('\n')))) return;
  // The originals of all archives with work are kept before the first one changes. If the user
  // declines at the third archive, none has been changed, though the first two may already have
  // their originals in the store.
  for (const mod::ArchiveWork& work : plan->archives) {
    if (!work.toDo.empty() && !form.originals->KeepOriginalBeforeChange(work.path)) return;
  }
  // PutChanges gets the mod's changes, not the plan shown above, and its outcome carries a plan of
  // its own. TellOutcome looks there, so a clash that arose while the questions stood open is told
  // as well.
  if (!TellOutcome(mod::PutChanges(game, read->changes, nullptr), say::kCannotApplyMod)) return;
  if (auto folder = base::DefaultBackupStore()) {
    // Noted only after the archives have changed. A failure here is told but undoes nothing: the
    // mod is in, and the status below still says so.
    if (base::Status st = mod::NoteApplied(base::BackupStore(*folder), game, digest, *read, app::PathOf(chosen->path));
        !st)
      form.ShowFailure(say::kCannotApplyMod, st);
  }
  form.ShowStatus(app::Say(say::kModInstalled) + QString::number(lines.size()));
}

void ModActions::N5RemoveModClick() {
  const std::optional<ChosenMod> chosen = ChooseModFile(QStringLiteral("remove-mod"), say::kCannotReadMod);
  if (!chosen) return;
  const mod::Mod* read = &chosen->read;
  const base::Digest& digest = chosen->digest;
  // The reverse is not worked out yet, so the question lists what the mod contains, not what will
  // be undone.
  if (!form.messages.Ask(app::Say(say::kRemoveModAsk), AllChangeLines(*read))) return;
  auto folder = base::DefaultBackupStore();
  if (!folder) {
    form.ShowFailure(say::kCannotRevertMod, folder.status());
    return;
  }
  const base::BackupStore store(*folder);
  const std::filesystem::path game = app::PathOf(form.GamePath);
  // Taking a mod off is itself a list of changes, worked out from the mod, the game folder and the
  // backup store, and put in by the same PutChanges as an install.
  auto reverse = mod::ReverseChanges(game, *read, store);
  if (!reverse) {
    form.ShowFailure(say::kCannotRevertMod, reverse.status());
    return;
  }
  if (!TellOutcome(mod::PutChanges(game, *reverse), say::kCannotRevertMod)) return;
  // Reached only when the whole reverse went in; after a conflict or failure the mod's note is
  // left alone.
  if (base::Status st = mod::ForgetApplied(store, game, digest); !st) form.ShowFailure(say::kCannotRevertMod, st);
  form.ShowStatus(app::Say(say::kModRemoved));
}

}  // namespace app
