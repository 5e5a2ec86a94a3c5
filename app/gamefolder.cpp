#include "app/gamefolder.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringConverter>

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "base/file.h"
#include "base/path.h"
#include "base/registry.h"
#include "base/replace.h"

namespace app {
namespace fs = std::filesystem;

namespace {

// A registry file of this size is not one.
constexpr std::int64_t kMaxRegFile = 512LL * 1024 * 1024;

int HexValue(QChar c) {
  if (c >= '0' && c <= '9') return c.unicode() - '0';
  if (c >= 'a' && c <= 'f') return c.unicode() - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c.unicode() - 'A' + 10;
  return -1;
}

// The end of a quoted text that starts after an opening quote at from: the index of the
// closing quote (or close), skipping escaped characters; -1 when there is none.
qsizetype FindClosing(const QString& line, qsizetype from, QChar close) {
  for (qsizetype i = from; i < line.size(); ++i) {
    if (line[i] == '\\') {
      ++i;
    } else if (line[i] == close) {
      return i;
    }
  }
  return -1;
}

bool SameKey(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

QString DecodeRegString(const QString& escaped) {
  QString out;
  out.reserve(escaped.size());
  for (qsizetype i = 0; i < escaped.size(); ++i) {
    const QChar c = escaped[i];
    if (c != '\\' || i + 1 >= escaped.size()) {
      out += c;
      continue;
    }
    const QChar e = escaped[++i];
    switch (e.unicode()) {
      case 'a': out += QChar(0x07); break;
      case 'b': out += QChar(0x08); break;
      case 'e': out += QChar(0x1B); break;
      case 'f': out += QChar(0x0C); break;
      case 'n': out += QChar('\n'); break;
      case 'r': out += QChar('\r'); break;
      case 't': out += QChar('\t'); break;
      case 'v': out += QChar(0x0B); break;
      case 'x': {
        // Up to four hex digits: one UTF-16 code unit (a pair of them for letters beyond it).
        char16_t unit = 0;
        int digits = 0;
        while (digits < 4 && i + 1 < escaped.size() && HexValue(escaped[i + 1]) >= 0) {
          unit = static_cast<char16_t>(unit * 16 + HexValue(escaped[++i]));
          ++digits;
        }
        out += digits ? QChar(unit) : QChar('x');
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          int value = e.unicode() - '0';
          for (int k = 0; k < 2 && i + 1 < escaped.size() && escaped[i + 1] >= '0' && escaped[i + 1] <= '7'; ++k) {
            value = value * 8 + (escaped[++i].unicode() - '0');
          }
          out += QChar(static_cast<char16_t>(value));
        } else {
          out += e;  // \\ and \" and anything else stand for themselves
        }
    }
  }
  return out;
}

RegKeyLookup FindRegValue(const QString& regText, const QString& key, const QString& valueName) {
  RegKeyLookup result;
  QString wanted = key;
  while (wanted.startsWith('\\')) wanted.remove(0, 1);
  bool inKey = false;
  const QStringList lines = regText.split('\n');
  for (QString line : lines) {
    if (line.endsWith('\r')) line.chop(1);
    if (line.startsWith('[')) {
      const qsizetype close = FindClosing(line, 1, ']');
      const QString name = DecodeRegString(line.mid(1, close < 0 ? -1 : close - 1));
      inKey = SameKey(name, wanted);
      // A key with subkeys exists even where the file gives it no section of its own.
      if (inKey || name.startsWith(wanted + '\\', Qt::CaseInsensitive)) result.keyFound = true;
      continue;
    }
    if (!inKey || result.value) continue;
    QString name;
    qsizetype rest = 0;
    if (line.startsWith('@')) {
      rest = 1;  // the key's default value, which has no name
    } else if (line.startsWith('"')) {
      const qsizetype close = FindClosing(line, 1, '"');
      if (close < 0) continue;
      name = DecodeRegString(line.mid(1, close - 1));
      rest = close + 1;
    } else {
      continue;
    }
    if (rest >= line.size() || line[rest] != '=' || !SameKey(name, valueName)) continue;
    if (line.startsWith('@') && !valueName.isEmpty()) continue;
    const QString data = line.mid(rest + 1);
    RegValue value;
    qsizetype quote = -1;
    if (data.startsWith('"')) {
      quote = 0;
    } else if (data.startsWith(QStringLiteral("str(2):\""))) {  // an expandable string is a string too
      quote = 7;
    }
    if (quote >= 0) {
      const qsizetype close = FindClosing(data, quote + 1, '"');
      value.isString = true;
      value.text = DecodeRegString(data.mid(quote + 1, close < 0 ? -1 : close - quote - 1));
    } else {
      value.text = data;
    }
    result.value = value;
  }
  return result;
}

RegKeyLookup FindGameInReg(const QString& regText) {
  // A 32-bit game's installer in a 64-bit prefix writes below Wow6432Node.
  RegKeyLookup wow = FindRegValue(regText, QString::fromLatin1(kGameKey32), QString::fromLatin1(kGameValue));
  if (wow.keyFound) return wow;
  return FindRegValue(regText, QString::fromLatin1(kGameKey), QString::fromLatin1(kGameValue));
}

std::optional<fs::path> MapWindowsPath(const QString& windowsPath, const fs::path& prefix) {
  if (windowsPath.size() < 2 || windowsPath[1] != ':' || !windowsPath[0].isLetter()) return std::nullopt;
  const QString drive = windowsPath.left(2).toLower();
  const fs::path device = prefix / "dosdevices" / base::PathFromUtf8(drive.toStdString());
  std::error_code ec;
  if (!fs::exists(device, ec)) return std::nullopt;
  QString rest = windowsPath.mid(2);
  rest.replace('/', '\\');
  const fs::path mapped = base::ResolveGamePath(device, rest.toStdString());
  const fs::path real = fs::weakly_canonical(mapped, ec);
  return ec ? mapped : real;
}

fs::path DefaultWinePrefix() {
  if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix) return base::PathFromUtf8(prefix);
  const char* home = std::getenv("HOME");
  return base::PathFromUtf8(home ? home : "") / ".wine";
}

GameFolder GameFolderFromWine(const fs::path& prefix) {
  GameFolder game;
  const base::Result<std::string> bytes = base::ReadFileWhole(prefix / "system.reg", kMaxRegFile);
  if (!bytes.ok()) return game;
  // Wine writes the file in ASCII with escapes; anything else is taken as UTF-8.
  const QString text = QString::fromUtf8(bytes->data(), static_cast<qsizetype>(bytes->size()));
  const RegKeyLookup found = FindGameInReg(text);
  if (!found.keyFound) return game;
  game.state = GameFolder::State::Found;
  if (!found.value) return game;  // no value: an empty game folder, and no message
  if (!found.value->isString) {
    game.state = GameFolder::State::ValueNotString;
    game.detail = found.value->text;
    return game;
  }
  const std::optional<fs::path> mapped = MapWindowsPath(found.value->text, prefix);
  game.path = mapped ? QString::fromStdString(base::PathToUtf8(*mapped)) : found.value->text;
  return game;
}

#ifdef _WIN32
namespace {

GameFolder GameFolderFromRegistry() {
  const base::RegistryText found = base::ReadMachineText(kGameKey, kGameValue);
  GameFolder game;
  switch (found.state) {
    case base::RegistryText::State::KeyMissing:
      break;
    case base::RegistryText::State::Found:
      game.state = GameFolder::State::Found;
      game.path = QString::fromStdString(found.text);
      break;
    case base::RegistryText::State::ValueNotString:
      game.state = GameFolder::State::ValueNotString;
      game.detail = QStringLiteral("(тип %1)").arg(found.type);
      break;
  }
  return game;
}

}  // namespace
#endif

namespace {

constexpr const char* kGameFolderSetting = "gameFolder";

// The settings file by its path: an ini file in the user's configuration folder on every
// system, so that the tests' QStandardPaths test mode keeps them away from the real one.
QSettings Settings() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  return QSettings(folder + QStringLiteral("/k2editor.ini"), QSettings::IniFormat);
}

}  // namespace

std::optional<QString> RememberedGameFolder() {
  const QString folder = Settings().value(QString::fromLatin1(kGameFolderSetting)).toString();
  if (folder.isEmpty()) return std::nullopt;
  return folder;
}

void RememberGameFolder(const QString& folder) {
  QSettings settings = Settings();
  settings.setValue(QString::fromLatin1(kGameFolderSetting), folder);
  settings.sync();
}

bool KeepsOriginals() { return Settings().value(QStringLiteral("keepOriginals"), true).toBool(); }

void RememberKeepsOriginals(bool keep) {
  QSettings settings = Settings();
  settings.setValue(QStringLiteral("keepOriginals"), keep);
  settings.sync();
}

GameFolder LookUpGameFolder(const QStringList& arguments) {
  QCommandLineParser parser;
  const QCommandLineOption gameDir(QStringLiteral("game-dir"), QStringLiteral("The game folder."), QStringLiteral("DIR"));
  parser.addOption(gameDir);
  parser.parse(arguments);
  if (parser.isSet(gameDir)) {
    GameFolder game;
    game.state = GameFolder::State::Given;
    game.path = QFileInfo(parser.value(gameDir)).absoluteFilePath();
    return game;
  }
  if (const std::optional<QString> remembered = RememberedGameFolder(); remembered && QFileInfo(*remembered).isDir()) {
    GameFolder game;
    game.state = GameFolder::State::Remembered;
    game.path = *remembered;
    return game;
  }
#ifdef _WIN32
  return GameFolderFromRegistry();
#else
  return GameFolderFromWine(DefaultWinePrefix());
#endif
}

}  // namespace app
