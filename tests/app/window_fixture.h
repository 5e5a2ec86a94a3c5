#pragma once
// What every window test needs: a scripted file dialog, a recorder of the messages shown,
// a fresh game folder on disk, and a window built on them.

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/gamefolder.h"
#include "app/seams.h"
#include "app/tform1.h"
#include "sti/writer.h"

namespace windowtest {

using Bytes = std::vector<std::uint8_t>;

class MessageRecorder : public app::Messages {
 public:
  using app::Messages::Show;
  void Show(const QString& text, const QString& detail) override {
    shown << text;
    details << detail;
  }
  // A question is recorded as a message too; it is answered from answers, front first,
  // and with No once they run out.
  bool Ask(const QString& text, const QString& detail) override {
    Show(text, detail);
    asked << text;
    if (answers.empty()) return false;
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
  }
  // The question about unsaved edits, recorded in asked and answered from saveAnswers,
  // front first, with Cancel once they run out.
  SaveAnswer AskToSave(const QString& text) override {
    asked << text;
    if (saveAnswers.empty()) return SaveAnswer::Cancel;
    const SaveAnswer answer = saveAnswers.front();
    saveAnswers.pop_front();
    return answer;
  }
  // A text asked for, recorded in asked and answered from texts, front first, with a
  // cancel once they run out.
  std::optional<QString> AskText(const QString& label, const QString&) override {
    asked << label;
    if (texts.empty()) return std::nullopt;
    const QString text = texts.front();
    texts.pop_front();
    return text;
  }
  QStringList shown;
  QStringList details;  // one per message, empty where there was none
  QStringList asked;
  std::deque<bool> answers;
  std::deque<SaveAnswer> saveAnswers;
  std::deque<QString> texts;
};

// One run of a dialog as the test scripts it: the files the user confirms in turn (each
// put to the can-close check; a refused one leaves the dialog open for the next), and
// then a cancel if none was accepted.
struct DialogStep {
  QStringList offers;
};

struct DialogRun {
  bool save = false;
  QString defaultExt;
  QString filter;
  QString presetName;
  QString startFolder;
  QStringList refused;
  std::optional<QString> result;
};

class ScriptedDialogs : public app::FileDialogs {
 public:
  // The next run confirms these files in turn; an empty list cancels.
  void Then(QStringList offers) { steps.push_back({std::move(offers)}); }
  void ThenCancel() { steps.push_back({}); }

  std::optional<QString> RunOpen(app::DialogSetup& setup, const QString& startFolder) override {
    return Run(setup, startFolder, false);
  }
  // The next run's offers are chosen together, as one selection of several files; a run
  // that cancels (or whose check refuses them all) chooses none.
  std::optional<QStringList> RunOpenMany(app::DialogSetup& setup, const QString& startFolder) override {
    const QStringList offers = steps.empty() ? QStringList() : steps.front().offers;
    if (!Run(setup, startFolder, false)) return std::nullopt;
    return offers;
  }
  std::optional<QString> RunSave(app::DialogSetup& setup, const QString& startFolder) override {
    return Run(setup, startFolder, true);
  }

  // The folder the next folder choices confirm, front first; cancelled once they run out.
  std::optional<QString> RunFolder(const QString& caption, const QString& startFolder) override {
    folderCaptions << caption;
    (void)startFolder;
    if (folders.empty()) return std::nullopt;
    const QString folder = folders.front();
    folders.pop_front();
    return folder;
  }

  std::deque<DialogStep> steps;
  std::vector<DialogRun> runs;
  std::deque<QString> folders;
  QStringList folderCaptions;

 private:
  std::optional<QString> Run(app::DialogSetup& setup, const QString& startFolder, bool save) {
    DialogRun run{save, setup.DefaultExt, setup.Filter, setup.FileName, startFolder, {}, std::nullopt};
    if (steps.empty()) {
      runs.push_back(run);  // an unscripted dialog cancels; the test sees it in runs
      return std::nullopt;
    }
    const DialogStep step = steps.front();
    steps.pop_front();
    for (const QString& offer : step.offers) {
      const QString saved = setup.FileName;
      setup.FileName = offer;
      bool canClose = true;
      if (setup.OnCanClose) setup.OnCanClose(&setup, canClose);
      if (canClose) {
        run.result = offer;
        break;
      }
      setup.FileName = saved;
      run.refused << offer;
    }
    runs.push_back(run);
    return run.result;
  }
};

inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A path as Qt writes it: "/" between the parts on every system, any letters kept (path.string()
// would go through the ANSI code page on Windows).
inline QString Q(const std::filesystem::path& path) {
  return QDir::fromNativeSeparators(QString::fromStdU16String(path.u16string()));
}

// The two paths name one file: letter for letter where names are case-sensitive, in any case
// where the file system is case-blind (Windows), which keeps the case a name was asked for.
inline bool SameFile(const QString& a, const QString& b) { return QFileInfo(a) == QFileInfo(b); }

// A fresh folder for one test, removed afterwards.
class TempFolder {
 public:
  TempFolder() { QVERIFY2(dir_.isValid(), "no temporary folder"); }
  std::filesystem::path path() const { return std::filesystem::path(dir_.path().toStdU16String()); }
  std::filesystem::path operator/(const std::string& name) const { return path() / name; }

 private:
  QTemporaryDir dir_;
};

// A palette whose colour i is (i, 255 - i, i / 2), so that colours can be told apart.
inline std::array<sti::Rgb, 256> TestPalette() {
  std::array<sti::Rgb, 256> palette{};
  for (int i = 0; i < 256; ++i) {
    palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                            static_cast<std::uint8_t>(i / 2)};
  }
  return palette;
}

// A frame of w x h whose pixel (x, y) is (seed + x + 3 * y) & 0xFF.
inline sti::FrameToWrite TestFrame(int w, int h, int seed) {
  sti::FrameToWrite frame{w, h, {}};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) frame.pixels.push_back(static_cast<std::uint8_t>((seed + x + 3 * y) & 0xFF));
  }
  return frame;
}

// An STI image with frames of the given sizes (frame i seeded with 10 * i).
inline Bytes StiImage(const std::vector<std::pair<int, int>>& sizes) {
  std::vector<sti::FrameToWrite> frames;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    frames.push_back(TestFrame(sizes[i].first, sizes[i].second, static_cast<int>(10 * i)));
  }
  auto bytes = sti::EncodeSti(TestPalette(), frames);
  if (!bytes.ok()) qFatal("EncodeSti failed: %s", bytes.status().Describe().c_str());
  return *bytes;
}

// The store of archives' originals in a fresh folder of its own while one lives, so that
// no test keeps copies in the user's data folder.
class BackupStoreFolder {
 public:
  BackupStoreFolder() { qputenv("K2_BACKUP_DIR", QDir(dir_.path()).filePath(QStringLiteral("store")).toLocal8Bit()); }
  ~BackupStoreFolder() { qunsetenv("K2_BACKUP_DIR"); }
  std::filesystem::path path() const { return std::filesystem::path(dir_.path().toStdU16String()) / "store"; }

 private:
  QTemporaryDir dir_;
};

// The window on a game folder, with the seams under the test's control.
struct Window {
  explicit Window(const app::GameFolder& game = Given(QString())) : form(new TForm1(game, messages, dialogs)) {}
  static app::GameFolder Given(const QString& path) {
    app::GameFolder game;
    game.state = app::GameFolder::State::Given;
    game.path = path;
    return game;
  }

  BackupStoreFolder backups;
  MessageRecorder messages;
  ScriptedDialogs dialogs;
  std::unique_ptr<TForm1> form;
  TForm1* operator->() const { return form.get(); }
};

}  // namespace windowtest
