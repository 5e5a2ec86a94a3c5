// k2tool mod ...: the player's changes as a mod file, and mods put on a game and taken off.

#include <iostream>

#include "base/path.h"
#include "cli/commands.h"
#include "cli/support.h"
#include "mod/make.h"
#include "mod/mod_file.h"

namespace cli {

int ModMake(const std::string& gameDir, const std::string& file, const std::string& title, const std::string& author) {
  const auto titleCp1251 = ArgToCp1251(title, "--title");
  if (!titleCp1251) return kFailed;
  const auto authorCp1251 = ArgToCp1251(author, "--author");
  if (!authorCp1251) return kFailed;
  auto store = Store(say::kCannotMakeMod);
  if (!store) return kFailed;
  auto made = mod::MakeMod(PathArg(gameDir), *store, *titleCp1251, *authorCp1251);
  if (!made) return Fail(say::kCannotMakeMod, made.status());
  if (base::Status st = mod::WriteModFile(PathArg(file), *made); !st) return Fail(say::kCannotMakeMod, st);
  return kDone;
}

int ModInfo(const std::string& file) {
  auto read = mod::ReadModFile(PathArg(file));
  if (!read) return Fail(say::kCannotReadMod, read.status());
  std::cout << ShowName(read->titleCp1251) << '\n' << ShowName(read->authorCp1251) << '\n' << read->version << '\n';
  for (const mod::Change& c : read->changes) {
    std::cout << ShowName(c.archive) << '\t' << ShowName(c.target) << '\t' << mod::KindWord(c.kind) << '\n';
  }
  return kDone;
}

}  // namespace cli
