#pragma once
// Where the game is installed: --game-dir, else the folder the user chose in the window
// last time (while it still exists), else the registry (on Windows the registry itself,
// elsewhere the Wine prefix's system.reg with its drives in dosdevices).

#include <filesystem>

#include <QString>
#include <QStringList>

namespace app {

// The game's key below HKEY_LOCAL_MACHINE and its value.
inline constexpr const char* kGameKey = "Software\\Halvstad Ltd.\\Korvath 2 Brevannic";
inline constexpr const char* kGameValue = "Path";

struct GameFolder {
  enum class State {
    Given,           // --game-dir: no registry read
    Remembered,      // the folder chosen in the window before: no registry read
    Found,           // the key exists; path is its value (empty when the value is absent)
    KeyMissing,      // no key: the window says the game cannot be found
    ValueNotString,  // the value exists with another type; detail says what
  };
  State state = State::KeyMissing;
  QString path;    // the game folder as the window uses it (a real folder on this system)
  QString detail;  // for ValueNotString
  // A folder given or found whose Data folder holds none of the game's archives: the
  // window says so once and works as without a folder.
  bool lacksArchives = false;
};

// Whether folder's Data folder holds at least one of the archives the pages read
// (Binarydata.slf, Faces.slf, Bigitems.slf), names matched as the pages match them.
bool HoldsGameArchives(const QString& folder);
// The Data folder that HoldsGameArchives looks in, as the user reads it.
QString DataFolderShown(const QString& folder);

// The game folder from a Wine prefix (its system.reg and dosdevices; see base/wine_registry.h).
GameFolder GameFolderFromWine(const std::filesystem::path& prefix);

// The whole lookup for the program's arguments (argv[0] first).
GameFolder LookUpGameFolder(const QStringList& arguments);

// The file named on the command line after the options (k2editor FILE), empty when none is.
QString GivenFile(const QStringList& arguments);

}  // namespace app
