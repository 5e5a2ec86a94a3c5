// k2tool: the editor's command-line twin. Parsing only; the commands live beside it.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/console.h"
#include "cli/support.h"
#include "cli/usage.h"
#include "say/detail.h"
#include "say/sentences.h"
#include "k2_version.h"

#ifdef _WIN32
#include <windows.h>

#include <filesystem>
#endif

namespace {

// Output that never reached its reader (a full disk behind a redirection) is a failure.
int Printed(int status) {
  std::cout.flush();
  if (!std::cout && status == cli::kDone) return cli::Fail(say::kCannotPrint, say::kWhyOutputRefused);
  return status;
}

int Run(int argc, char** argv) {
  CLI::App app("k2tool: архивы SLF, изображения STI и тексты EDT игры, из командной строки", "k2tool");
  // Options are "-x" and "--name" on every system: an argument that begins with "/" is an
  // absolute path. Set before the first subcommand, which takes it over when it is made.
  app.allow_windows_style_options(false);
  cli::RussianLabels(app);
  app.option_defaults()->group("Параметры");
  app.set_help_flag("-h,--help", "вывести эту справку и выйти");
  app.set_version_flag("--version", "k2tool " K2_VERSION_TEXT, "вывести версию программы и выйти");
  app.require_subcommand(1);
  app.fallthrough(false);
  std::function<int()> run;

  // slf
  CLI::App* slf = app.add_subcommand("slf", "архивы SLF");
  slf->require_subcommand(1);
  std::string archive, file, member, dir = ".", text, name, output;
  std::optional<std::string> asName, from;
  std::vector<std::string> members, inputs;
  bool longForm = false, keepFolders = false, backup = false;
  const auto offerBackup = [&](CLI::App* command) {
    command->add_flag("--backup", backup, "сначала сохранить оригинал архива в резервных копиях, если его там ещё нет");
  };
  std::int32_t offset = 0, length = 0;
  int frame = 1;
  bool allFrames = false;
  cli::ImportColours importColours;
  std::string fitSize;

  auto* info = slf->add_subcommand("info", "каталог, число записей, место каталога и размер архива");
  info->add_option("ARCHIVE", archive, "архив")->required();
  info->callback([&] { run = [&] { return cli::SlfInfo(archive); }; });

  auto* list = slf->add_subcommand("list", "имена файлов архива в порядке каталога");
  list->add_option("ARCHIVE", archive, "архив")->required();
  list->add_flag("--long", longForm, "смещение, длина и имя через табуляцию");
  list->callback([&] { run = [&] { return cli::SlfList(archive, longForm); }; });

  auto* extract = slf->add_subcommand("extract", "извлечь файлы (все, если ни один не назван)");
  extract->add_option("ARCHIVE", archive, "архив")->required();
  extract->add_option("MEMBER", members, "имена файлов архива");
  extract->add_option("-C,--directory", dir, "папка, куда писать (по умолчанию текущая)");
  extract->add_flag("--keep-folders", keepFolders, "воссоздать папки из имён файлов");
  extract->callback([&] { run = [&] { return cli::SlfExtract(archive, members, dir, keepFolders); }; });

  std::optional<std::string> listFile;
  auto* add = slf->add_subcommand("add", "добавить файлы в конец архива");
  add->add_option("ARCHIVE", archive, "архив")->required();
  add->add_option("FILE", inputs, "добавляемые файлы");
  auto* asOption = add->add_option("--as", asName, "имя в архиве, для одного FILE (по умолчанию имя файла)");
  add->add_option("--from-list", listFile, "файл со списком добавляемых файлов, по одному в строке (UTF-8)")
      ->excludes(asOption);
  offerBackup(add);
  add->callback([&] {
    if (inputs.empty() && !listFile) throw cli::UsageError(say::Fill(say::kArgumentMissing, {"FILE"}));
    if (asName && inputs.size() > 1) throw cli::UsageError(say::Fill(say::kOnlyWithOne, {"--as", "FILE"}));
    run = [&] { return cli::SlfAdd(archive, inputs, asName, listFile); };
  });

  auto* create = slf->add_subcommand("create", "создать новый архив из файлов и папок");
  create->add_option("ARCHIVE", archive, "новый архив")->required();
  create->add_option("PATH", inputs, "файлы и папки (из папки берутся все файлы в ней и глубже)");
  create->add_option("--catalog", text, "текст каталога (по умолчанию пуст)");
  create->add_option("--from-list", listFile, "файл со списком файлов и папок, по одному в строке (UTF-8)");
  create->callback([&] {
    if (inputs.empty() && !listFile) throw cli::UsageError(say::Fill(say::kArgumentMissing, {"PATH"}));
    run = [&] { return cli::SlfCreate(archive, inputs, text, listFile); };
  });

  auto* del = slf->add_subcommand("delete", "удалить файлы из архива и пересобрать его");
  del->add_option("ARCHIVE", archive, "архив")->required();
  del->add_option("MEMBER", members, "имена удаляемых файлов")->required();
  offerBackup(del);
  del->callback([&] { run = [&] { return cli::SlfDelete(archive, members); }; });

  auto* repack = slf->add_subcommand("repack", "пересобрать архив со всеми его файлами");
  repack->add_option("ARCHIVE", archive, "архив")->required();
  offerBackup(repack);
  repack->callback([&] { run = [&] { return cli::SlfRepack(archive); }; });

  auto* replace = slf->add_subcommand("replace", "заменить содержимое файла архива и пересобрать архив");
  replace->add_option("ARCHIVE", archive, "архив")->required();
  replace->add_option("MEMBER", member, "имя файла в архиве")->required();
  replace->add_option("FILE", file, "файл с новым содержимым")->required();
  offerBackup(replace);
  replace->callback([&] { run = [&] { return cli::SlfReplace(archive, member, file); }; });

  auto* recover =
      slf->add_subcommand("recover", "откатить прерванное добавление по названному журналу (для перенесённого архива)");
  recover->add_option("ARCHIVE", archive, "архив")->required();
  recover->add_option("JOURNAL", file, "файл журнала (*.k2journal)")->required();
  recover->callback([&] { run = [&] { return cli::SlfRecover(archive, file); }; });

  // sti
  CLI::App* sti = app.add_subcommand("sti", "изображения STI");
  sti->require_subcommand(1);

  auto* stiInfo = sti->add_subcommand("info", "число кадров, флаги, число цветов и размеры кадров");
  stiInfo->add_option("NAME", name, "файл или, с --from, имя в архиве")->required();
  stiInfo->add_option("--from", from, "архив, в котором лежит изображение");
  stiInfo->callback([&] { run = [&] { return cli::StiInfo(name, from); }; });

  auto* stiExport = sti->add_subcommand("export", "сохранить кадр как BMP или PNG с палитрой");
  stiExport->add_option("NAME", name, "файл или, с --from, имя в архиве")->required();
  stiExport->add_option("OUTPUT", output, "файл .bmp или .png")->required();
  stiExport->add_option("--from", from, "архив, в котором лежит изображение");
  auto* frameOption = cli::Decimal<int>(stiExport->add_option("--frame", frame, "номер кадра, с 1 (по умолчанию 1)"));
  stiExport->add_flag("--all", allFrames, "все кадры, каждый в свой файл: OUTPUT с номером кадра (_001, _002, …)")
      ->excludes(frameOption);
  stiExport->callback([&] { run = [&] { return cli::StiExport(name, output, from, frame, allFrames); }; });

  auto* stiImport = sti->add_subcommand("import",
                                        "собрать STI из картинок BMP или PNG (8-битных; с --palette-from или "
                                        "--quantise также JPEG любых цветов), по кадру на картинку");
  stiImport->add_option("FILE", inputs, "картинки INPUT (BMP или PNG), последним — создаваемый файл STI OUTPUT")
      ->required()
      ->expected(2, -1);
  auto* paletteFrom = stiImport->add_option("--palette-from", importColours.paletteFrom,
                                            "взять палитру этого файла STI: картинки любых цветов переводятся в неё");
  auto* quantise =
      stiImport->add_flag("--quantise", importColours.quantise, "составить для картинок любых цветов новую палитру")
          ->excludes(paletteFrom);
  stiImport->add_flag("--dither", importColours.dither, "с --palette-from или --quantise: рассеивать ошибку цвета");
  stiImport->add_option("--fit", fitSize, "с --palette-from или --quantise: вписать картинки в размер ШxВ");
  stiImport->callback([&] {
    output = inputs.back();
    inputs.pop_back();
    const bool mapped = importColours.paletteFrom || importColours.quantise;
    if ((importColours.dither || !fitSize.empty()) && !mapped) {
      const std::string either = say::Fill(say::kEitherOption, {"--palette-from", "--quantise"});
      throw cli::UsageError(say::Fill(say::kOptionNeeds, {importColours.dither ? "--dither" : "--fit", either}));
    }
    if (!fitSize.empty()) {
      const auto size = cli::ParseSize(fitSize, 32767);
      if (!size) throw cli::UsageError(say::Fill(say::kBadValue, {"--fit", fitSize, say::kNotASize}));
      importColours.fit = *size;
    }
    (void)quantise;
    run = [&] { return cli::StiImport(inputs, output, importColours); };
  });

  // edt
  CLI::App* edt = app.add_subcommand("edt", "тексты EDT");
  edt->require_subcommand(1);

  // Both commands name a field the same way: ARCHIVE MEMBER OFFSET LENGTH.
  const auto AddField = [&](CLI::App* command) {
    command->add_option("ARCHIVE", archive, "архив")->required();
    command->add_option("MEMBER", member, "файл EDT в архиве")->required();
    cli::NotNegative<std::int32_t>(
        command->add_option("OFFSET", offset, "смещение поля от начала файла EDT")->required());
    cli::Even(cli::NotNegative<std::int32_t>(
        command->add_option("LENGTH", length, "длина поля в байтах, чётная")->required()));
  };
  auto* read = edt->add_subcommand("read", "прочитать текст поля");
  AddField(read);
  read->callback([&] { run = [&] { return cli::EdtRead(archive, member, offset, length); }; });

  auto* write = edt->add_subcommand("write", "записать текст в поле (LENGTH + 2 байта на месте)");
  AddField(write);
  write->add_option("TEXT", text, "текст (после -- может начинаться с -)")->required();
  offerBackup(write);
  write->callback([&] { run = [&] { return cli::EdtWrite(archive, member, offset, length, text); }; });

  // text: every text of the tables at once, through a translation file
  CLI::App* textCommand = app.add_subcommand("text", "все тексты наёмников и оружия: файл перевода PO");
  textCommand->require_subcommand(1);
  auto* textExport = textCommand->add_subcommand("export", "выгрузить все тексты в файл PO для перевода");
  textExport->add_option("GAME_DIR", dir, "папка игры")->required();
  textExport->add_option("FILE", file, "создаваемый файл .po")->required();
  textExport->callback([&] { run = [&] { return cli::TextExport(dir, file); }; });
  auto* textImport = textCommand->add_subcommand(
      "import",
      "записать переведённые тексты из файла PO (сначала проверяется весь файл; при ошибке не пишется ничего)");
  textImport->add_option("GAME_DIR", dir, "папка игры")->required();
  textImport->add_option("FILE", file, "файл .po с переводом")->required();
  // Its archives are known only once the file has been checked, so it keeps them itself.
  bool backupTexts = false;
  textImport->add_flag("--backup", backupTexts,
                       "сначала сохранить оригинал архива с текстами в резервных копиях, если его там ещё нет");
  textImport->callback([&] { run = [&] { return cli::TextImport(dir, file, backupTexts); }; });

  auto* textFind = textCommand->add_subcommand(
      "find", "найти текст во всех текстах наёмников и оружия (без учёта регистра, ё как е)");
  textFind->add_option("GAME_DIR", dir, "папка игры")->required();
  textFind->add_option("TEXT", text, "искомый текст")->required();
  textFind->callback([&] { run = [&] { return cli::TextFind(dir, text); }; });

  // tables
  CLI::App* merc = app.add_subcommand("merc", "встроенная таблица наёмников");
  merc->require_subcommand(1);
  merc->add_subcommand("list", "строки таблицы через табуляцию")->callback([&] { run = cli::MercList; });
  CLI::App* weapon = app.add_subcommand("weapon", "встроенная таблица оружия");
  weapon->require_subcommand(1);
  weapon->add_subcommand("list", "строки таблицы через табуляцию")->callback([&] { run = cli::WeaponList; });

  CLI::App* backups = app.add_subcommand("backup", "резервные копии архивов (оригиналы до первого изменения)");
  backups->require_subcommand(1);
  auto* backupList = backups->add_subcommand("list", "архив, копия и её размер в байтах через табуляцию");
  backupList->add_option("ARCHIVE", members, "архивы (по умолчанию все)");
  backupList->callback([&] { run = [&] { return cli::BackupList(members); }; });
  auto* backupRestore = backups->add_subcommand("restore", "вернуть архивам их оригиналы");
  backupRestore->add_option("ARCHIVE", members, "архивы")->required();
  backupRestore->callback([&] { run = [&] { return cli::BackupRestore(members); }; });

  // mods: the changes made since the originals, shared as one file
  CLI::App* mods = app.add_subcommand("mod", "моды: изменения игры одним файлом");
  mods->require_subcommand(1);
  std::string title, author;
  auto* modMake = mods->add_subcommand("make", "сохранить изменения архивов с сохранёнными оригиналами как мод");
  modMake->add_option("GAME_DIR", dir, "папка игры")->required();
  modMake->add_option("MOD_FILE", file, "создаваемый файл мода")->required();
  modMake->add_option("--title", title, "название мода");
  modMake->add_option("--author", author, "автор мода");
  modMake->callback([&] { run = [&] { return cli::ModMake(dir, file, title, author); }; });
  auto* modInfo = mods->add_subcommand("info", "название, автор, версия формата и изменения мода");
  modInfo->add_option("MOD_FILE", file, "файл мода")->required();
  modInfo->callback([&] { run = [&] { return cli::ModInfo(file); }; });
  bool dryRun = false, noBackup = false;
  auto* modApply = mods->add_subcommand("apply", "установить мод: все архивы сразу или ничего");
  modApply->add_option("GAME_DIR", dir, "папка игры")->required();
  modApply->add_option("MOD_FILE", file, "файл мода")->required();
  modApply->add_flag("--dry-run", dryRun, "только показать, что изменится и что мешает, ничего не записывая");
  modApply->add_flag("--no-backup", noBackup, "не сохранять оригиналы архивов перед изменением");
  modApply->callback([&] { run = [&] { return cli::ModApply(dir, file, dryRun, noBackup); }; });
  auto* modRevert = mods->add_subcommand("revert", "удалить мод: вернуть изменённое им из сохранённых оригиналов");
  modRevert->add_option("GAME_DIR", dir, "папка игры")->required();
  modRevert->add_option("MOD_FILE", file, "файл мода")->required();
  modRevert->callback([&] { run = [&] { return cli::ModRevert(dir, file); }; });
  auto* modList = mods->add_subcommand("list", "установленные моды, последний первым: название, автор, файл");
  modList->add_option("GAME_DIR", dir, "папка игры")->required();
  modList->callback([&] { run = [&] { return cli::ModList(dir); }; });

  auto* demo = app.add_subcommand("demo", "создать демонстрационную папку игры");
  demo->add_option("DIR", dir, "папка")->required();
  demo->callback([&] { run = [&] { return cli::Demo(dir); }; });

  // Subcommands get their group heading only once they exist.
  std::function<void(CLI::App&)> groupCommands = [&](CLI::App& parent) {
    for (CLI::App* sub : parent.get_subcommands({})) {
      sub->group("Команды");
      if (sub->get_help_ptr()) sub->get_help_ptr()->group("Параметры");
      groupCommands(*sub);
    }
  };
  groupCommands(app);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return Printed(cli::kDone);
  } catch (const CLI::CallForVersion& version) {
    std::cout << version.what() << '\n';
    return Printed(cli::kDone);
  } catch (const CLI::CallForAllHelp&) {
    std::cout << app.help("", CLI::AppFormatMode::All);
    return Printed(cli::kDone);
  } catch (const CLI::ParseError& e) {
    const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    std::cerr << "k2tool: " << cli::WithControlPictures(cli::UsageFailure(app, e, args)) << "\n\n" << app.help();
    return cli::kBadUsage;
  }
  if (!run) return cli::kBadUsage;
  if (backup) {
    if (const int status = cli::KeepBackup(archive); status != cli::kDone) return status;
  }
  return Printed(run());
}

}  // namespace

#ifdef _WIN32
// The arguments arrive as UTF-16 and are passed on as UTF-8, as everywhere else.
int wmain(int argc, wchar_t** wargv) {
  cli::SetUpStandardStreams();
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) {
    const std::u8string u8 = std::filesystem::path(wargv[i]).u8string();
    args.emplace_back(u8.begin(), u8.end());
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return Run(argc, argv.data());
}
#else
int main(int argc, char** argv) { return Run(argc, argv); }
#endif
