/*
 * Finds the game's folder and tests whether its archives are there. LookUpGameFolder() goes from
 * one source to the next and stops at the first that applies. A folder from the command line or
 * the registry is returned even without archives, marked by Checked(), while a remembered one is
 * then passed over. How the search ended is told by the state, not by an exception or error code.
 */
#include "app/gamefolder.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <optional>
#include <string_view>
#include <vector>

#include "app/seams.h"
#include "app/settings.h"
#include "base/file.h"
#include "app/real_path.h"
#include "base/path.h"
#include "base/registry.h"
#include "base/wine_registry.h"
#include "base/replace.h"
#include "say/sentences.h"
#include "tables/tables.h"

namespace app {
namespace fs = std::filesystem;

namespace {

// A registry file of this size is not one.
constexpr std::int64_t kMaxRegFile = 512LL * 1024 * 1024;

// The archives the pages read, as they spell them.
constexpr std::string_view kGameArchives[] = {tables::kMercTextArchive, tables::kMercFacesArchive,
                                              tables::kWeaponImagesArchive};

// An empty path is not marked: there is no folder to complain about.
GameFolder Checked(GameFolder game) {
  game.lacksArchives = !game.path.isEmpty() && !HoldsGameArchives(game.path);
  return game;
}

}  // namespace

bool HoldsGameArchives(const QString& folder) {
  if (folder.isEmpty()) return false;
  const fs::path root = app::PathOf(folder);
  for (std::string_view archive : kGameArchives) {
    std::error_code ec;
    // One archive is enough. With ec given, a path that cannot be examined counts as absent
    // instead of throwing.
    if (fs::is_regular_file(base::ResolveGamePath(root, archive), ec)) return true;
  }
  return false;
}

QString DataFolderShown(const QString& folder) {
  const fs::path data = base::ResolveGamePath(app::PathOf(folder), "\\Data");
  return QDir::toNativeSeparators(QString::fromStdString(base::PathToUtf8(data)));
}

GameFolder GameFolderFromWine(const fs::path& prefix) {
  GameFolder game;
  const base::Result<std::string> bytes = base::ReadFileWhole(prefix / "system.reg", kMaxRegFile);
  // A file that cannot be read leaves the state at KeyMissing, the same answer as a prefix without
  // the game's key.
  if (!bytes.ok()) return game;
  // Wine writes the file in ASCII with escapes; anything else is taken as UTF-8.
  const std::string_view text(bytes->data(), bytes->size());
  const base::WineRegLookup found = base::FindWineMachineValueUtf8(text, kGameKey, kGameValue);
  if (!found.keyFound) return game;
  game.state = GameFolder::State::Found;
  if (!found.value) return game;  // no value: an empty game folder, and no message
  if (!found.value->isString) {
    // The path stays empty here, so Checked() adds no second complaint.
    game.state = GameFolder::State::ValueNotString;
    game.detail = QString::fromStdString(found.value->textUtf8);
    return game;
  }
  const std::optional<fs::path> mapped = base::MapWindowsPathUtf8(found.value->textUtf8, prefix);
  // A path with no counterpart under the prefix is kept as the registry spells it, so that it is
  // not taken for an empty value.
  game.path = QString::fromStdString(mapped ? base::PathToUtf8(*mapped) : found.value->textUtf8);
  return game;
}

#ifdef _WIN32
namespace {

GameFolder GameFolderFromRegistry() {
  const base::RegistryText found = base::ReadMachineText(kGameKey, kGameValue);
  GameFolder game;
  switch (found.state) {
    case base::RegistryText::State::KeyMissing:
      // The default state is already KeyMissing.
      break;
    case base::RegistryText::State::Found:
      game.state = GameFolder::State::Found;
      game.path = QString::fromStdString(found.text);
      break;
    case base::RegistryText::State::ValueNotString:
      game.state = GameFolder::State::ValueNotString;
      game.detail = app::Say(say::kRegistryValueType).arg(found.type);
      break;
  }
  return game;
}

}  // namespace
#endif

namespace {

// k2editor's command line: --game-dir DIR, then a file, as the desktop entry passes it.
// (--version is answered before any of this, see app/start.cpp.)
const QCommandLineOption& GameDirOption() {
  // Built at the first call and shared, so that adding the option and asking for it use the same
  // definition.
  static const QCommandLineOption option(QStringLiteral("game-dir"), QStringLiteral("The game folder."),
                                         QStringLiteral("DIR"));
  return option;
}

void Parse(QCommandLineParser& parser, const QStringList& arguments) {
  parser.addOption(GameDirOption());
  // parse(), unlike process(), does not end the program on an unknown option.
  parser.parse(arguments);
}

}  // namespace

QString GivenFile(const QStringList& arguments) {
  QCommandLineParser parser;
  Parse(parser, arguments);
  // Options and their values are left out: "k2editor --game-dir /k2 a.txt" gives a.txt.
  const QStringList files = parser.positionalArguments();
  return files.isEmpty() ? QString() : files.front();
}

GameFolder LookUpGameFolder(const QStringList& arguments) {
  QCommandLineParser parser;
  Parse(parser, arguments);
  const QCommandLineOption& gameDir = GameDirOption();
  if (parser.isSet(gameDir)) {
    GameFolder game;
    game.state = GameFolder::State::Given;
    // A relative folder is taken from the working folder: "k2" given in /opt becomes /opt/k2.
    game.path = QFileInfo(parser.value(gameDir)).absoluteFilePath();
    return Checked(game);
  }
  // A remembered folder that no longer holds the game gives way to the registry.
  if (const std::optional<QString> remembered = RememberedGameFolder();
      remembered && QFileInfo(*remembered).isDir() && HoldsGameArchives(*remembered)) {
    // The archives were tested just above, so lacksArchives may keep its default.
    GameFolder game;
    game.state = GameFolder::State::Remembered;
    game.path = *remembered;
    return game;
  }
#ifdef _WIN32
  return Checked(GameFolderFromRegistry());
#else
  return Checked(GameFolderFromWine(base::DefaultWinePrefix()));
#endif
}

}  // namespace app
