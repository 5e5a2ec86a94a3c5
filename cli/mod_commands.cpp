// k2tool mod ...: the player's changes as a mod file, and mods put on a game and taken off.

#include <iostream>

#include "base/path.h"
#include "cli/commands.h"
#include "cli/support.h"
#include "mod/applied.h"
#include "mod/apply.h"
#include "mod/make.h"
#include "mod/mod_file.h"
#include "say/detail.h"

namespace cli {
namespace {

// One line each on stderr: "ARCHIVE: MEMBER-OR-CONTEXT: REASON".
void TellConflicts(const std::vector<mod::Conflict>& conflicts) {
  for (const mod::Conflict& c : conflicts) Fail(ShowName(c.archiveCp1251) + ": " + ShowName(c.targetCp1251), c.why);
}

// The failure of a change of several archives, naming those it changed before it stopped.
int FailPut(std::string_view sentence, const mod::Outcome& outcome) {
  // Conflicts take the place of outcome.status: when there are some, they are listed and the
  // status is not shown.
  if (!outcome.plan.conflicts.empty()) {
    TellConflicts(outcome.plan.conflicts);
    return kFailed;
  }
  std::vector<std::string> done;
  for (const auto& path : outcome.done) done.push_back(ShowPath(path));
  return Fail(say::WithDone(sentence, done), outcome.status);
}

}  // namespace

int ModMake(const std::string& gameDir, const std::string& file, const std::string& title, const std::string& author) {
  const auto titleCp1251 = ArgToCp1251(title, "--title");
  if (!titleCp1251) return kFailed;
  const auto authorCp1251 = ArgToCp1251(author, "--author");
  if (!authorCp1251) return kFailed;
  auto store = Store(say::kCannotMakeMod);
  if (!store) return kFailed;
  auto made = mod::MakeMod(PathArg(gameDir), *store, *titleCp1251, *authorCp1251);
  if (!made) return Fail(say::kCannotMakeMod, made.status());
  // The file is written only once the whole mod has been made, so a failure in MakeMod ends the
  // command before anything is written to that path.
  if (base::Status st = mod::WriteModFile(PathArg(file), *made); !st) return Fail(say::kCannotMakeMod, st);
  return kDone;
}

int ModInfo(const std::string& file) {
  auto read = mod::ReadModFile(PathArg(file));
  if (!read) return Fail(say::kCannotReadMod, read.status());
  // Title, author and version take a line each even when empty, so the list of changes starts at
  // the fourth line.
  std::cout << ShowName(read->titleCp1251) << '\n' << ShowName(read->authorCp1251) << '\n' << read->version << '\n';
  for (const mod::Change& c : read->changes) {
    std::cout << ShowName(c.archive) << '\t' << ShowName(c.target) << '\t' << mod::KindWord(c.kind) << '\n';
  }
  return kDone;
}

int ModApply(const std::string& gameDir, const std::string& file, bool dryRun, bool noBackup) {
  base::Digest digest{};
  auto read = mod::ReadModFile(PathArg(file), &digest);
  if (!read) return Fail(say::kCannotReadMod, read.status());
  // A dry run returns before the store is opened or PutChanges called. A single conflict makes it
  // end with kFailed, though the planned changes are listed too.
  if (dryRun) {
    auto plan = mod::PlanChanges(PathArg(gameDir), read->changes);
    if (!plan) return Fail(say::kCannotApplyMod, plan.status());
    for (const mod::ArchiveWork& work : plan->archives) {
      for (const mod::Change* c : work.toDo)
        std::cout << ShowName(c->archive) << '\t' << ShowName(c->target) << '\t' << mod::KindWord(c->kind) << '\n';
    }
    TellConflicts(plan->conflicts);
    return plan->conflicts.empty() ? kDone : kFailed;
  }
  auto store = Store(say::kCannotApplyMod);
  if (!store) return kFailed;
  // The store is opened even with --no-backup, since NoteApplied below needs it; the flag just
  // keeps it from PutChanges.
  const mod::Outcome outcome = mod::PutChanges(PathArg(gameDir), read->changes, noBackup ? nullptr : &*store);
  if (!outcome.status) return FailPut(say::kCannotApplyMod, outcome);
  // Noted last, so a mod whose changes failed is not recorded. A failure here returns kFailed with
  // the changes already in the game.
  if (base::Status st = mod::NoteApplied(*store, PathArg(gameDir), digest, *read, PathArg(file)); !st)
    return Fail(say::kCannotApplyMod, st);
  return kDone;
}

int ModRevert(const std::string& gameDir, const std::string& file) {
  base::Digest digest{};
  auto read = mod::ReadModFile(PathArg(file), &digest);
  if (!read) return Fail(say::kCannotReadMod, read.status());
  auto store = Store(say::kCannotRevertMod);
  if (!store) return kFailed;
  // Undoing is another set of changes: they are worked out from the mod and the store, then put on
  // the game by the same PutChanges that ModApply uses.
  auto reverse = mod::ReverseChanges(PathArg(gameDir), *read, *store);
  if (!reverse) return Fail(say::kCannotRevertMod, reverse.status());
  const mod::Outcome outcome = mod::PutChanges(PathArg(gameDir), *reverse);
  if (!outcome.status) return FailPut(say::kCannotRevertMod, outcome);
  // Forgotten after the changes are undone, so a revert that fails earlier keeps its record. The
  // digest comes from reading the mod file, as in ModApply.
  if (base::Status st = mod::ForgetApplied(*store, PathArg(gameDir), digest); !st)
    return Fail(say::kCannotRevertMod, st);
  return kDone;
}

int ModList(const std::string& gameDir) {
  auto store = Store(say::kCannotReadBackups);
  if (!store) return kFailed;
  auto applied = mod::ListApplied(*store, PathArg(gameDir));
  if (!applied) return Fail(say::kCannotReadBackups, applied.status());
  // These fields are printed as they are, without the ShowName that ModInfo uses for its CP1251
  // ones.
  for (const mod::Applied& a : *applied) std::cout << a.titleUtf8 << '\t' << a.authorUtf8 << '\t' << a.fileUtf8 << '\n';
  return kDone;
}

}  // namespace cli
