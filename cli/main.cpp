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
#include "say/help.h"
#include "say/sentences.h"
#include "k2_version.h"

#ifdef _WIN32
#include <windows.h>

#include <filesystem>
#endif

namespace {

namespace help = say::help;

// CLI11 takes its descriptions as std::string.
std::string Text(std::string_view described) { return std::string(described); }

// Output that never reached its reader (a full disk behind a redirection) is a failure.
int Printed(int status) {
  // The flush comes first because text waiting in the stream's buffer has not met the disk yet: a
  // full disk sets the stream's error state only when the buffer is written out.
  std::cout.flush();
  // A status other than kDone is kept, so a command's own failure is not replaced by the printing
  // one; kDone with a failed stream becomes the result of Fail.
  if (!std::cout && status == cli::kDone) return cli::Fail(say::kCannotPrint, say::kWhyOutputRefused);
  return status;
}

// Works in two stages. The parse fills the locals below and the chosen command's callback stores a
// closure in run; the command itself is called at the end, after the whole line has been accepted
// and any backup made. The closures hold these locals by reference, which works because run is
// called before Run returns.
int Run(int argc, char** argv) {
  CLI::App app(Text(help::kProgram), "k2tool");
  // Options are "-x" and "--name" on every system: an argument that begins with "/" is an
  // absolute path. Set before the first subcommand, which takes it over when it is made.
  app.allow_windows_style_options(false);
  cli::RussianLabels(app);
  // CLI11 copies these defaults into a subcommand when it is created, so the heading has to be set
  // before the first add_subcommand to reach the options added below.
  app.option_defaults()->group(Text(help::kOptionsHeading));
  app.set_help_flag("-h,--help", Text(help::kHelpFlag));
  app.set_version_flag("--version", "k2tool " K2_VERSION_TEXT, Text(help::kVersionFlag));
  // Exactly one command is required, so k2tool alone is a parse error; the groups below ask the
  // same of their own commands, so "k2tool slf" alone is refused too.
  app.require_subcommand(1);
  // An option that a subcommand does not know is not looked for in its parent: "--version" counts
  // before the command, but is an error after "slf list".
  app.fallthrough(false);
  std::function<int()> run;

  // slf
  CLI::App* slf = app.add_subcommand("slf", Text(help::kSlf));
  slf->require_subcommand(1);
  // Several commands share these variables under different labels, which works because one command
  // is parsed per call. The "." default of dir matters to extract alone; the other commands that
  // fill dir require it.
  std::string archive, file, member, dir = ".", text, name, output;
  std::optional<std::string> asName, from;
  std::vector<std::string> members, inputs;
  bool longForm = false, keepFolders = false, backup = false;
  // The flag just sets backup. The copy is made near the end of Run, from archive, so a command
  // offered this flag has to put its target there.
  const auto offerBackup = [&](CLI::App* command) { command->add_flag("--backup", backup, Text(help::kKeepOriginal)); };
  std::int32_t offset = 0, length = 0;
  int frame = 1;
  bool allFrames = false;
  cli::ImportColours importColours;
  std::string fitSize;

  auto* info = slf->add_subcommand("info", Text(help::kSlfInfo));
  info->add_option("ARCHIVE", archive, Text(help::kArchive))->required();
  // The outer lambda does no work itself; it stores the inner one. The inner lambda refers to
  // Run's variables, not to the outer lambda, so it stays valid after the callback returns.
  info->callback([&] { run = [&] { return cli::SlfInfo(archive); }; });

  auto* list = slf->add_subcommand("list", Text(help::kSlfList));
  list->add_option("ARCHIVE", archive, Text(help::kArchive))->required();
  list->add_flag("--long", longForm, Text(help::kSlfListLong));
  list->callback([&] { run = [&] { return cli::SlfList(archive, longForm); }; });

  auto* extract = slf->add_subcommand("extract", Text(help::kSlfExtract));
  extract->add_option("ARCHIVE", archive, Text(help::kArchive))->required();
  extract->add_option("MEMBER", members, Text(help::kSlfExtractMembers));
  extract->add_option("-C,--directory", dir, Text(help::kSlfExtractDirectory));
  extract->add_flag("--keep-folders", keepFolders, Text(help::kSlfExtractKeepFolders));
  extract->callback([&] { run = [&] { return cli::SlfExtract(archive, members, dir, keepFolders); }; });

  std::optional<std::string> listFile;
  auto* add = slf->add_subcommand("add", Text(help::kSlfAdd));
  add->add_option("ARCHIVE", archive, Text(help::kArchive))->required();
  add->add_option("FILE", inputs, Text(help::kSlfAddFiles));
  auto* asOption = add->add_option("--as", asName, Text(help::kSlfAddAs));
  add->add_option("--from-list", listFile, Text(help::kSlfAddFromList))->excludes(asOption);
  offerBackup(add);
  add->callback([&] {
    // FILE cannot be marked required, since --from-list may stand in for it. The test waits for
    // the callback, when both are known, and refuses a line that has neither.
    if (inputs.empty() && !listFile) throw cli::UsageError(say::Fill(say::kArgumentMissing, {"FILE"}));
    // One name cannot serve two files. As --as also excludes --from-list, a line with --as that
    // gets past these checks has exactly one FILE.
    if (asName && inputs.size() > 1) throw cli::UsageError(say::Fill(say::kOnlyWithOne, {"--as", "FILE"}));
    run = [&] { return cli::SlfAdd(archive, inputs, asName, listFile); };
  });

  auto* create = slf->add_subcommand("create", Text(help::kSlfCreate));
  create->add_option("ARCHIVE", archive, Text(help::kSlfCreateArchive))->required();
  create->add_option("PATH", inputs, Text(help::kSlfCreatePaths));
  create->add_option("--catalog", text, Text(help::kSlfCreateCatalog));
  create->add_option("--from-list", listFile, Text(help::kSlfCreateFromList));
  create->callback([&] {
    if (inputs.empty() && !listFile) throw cli::UsageError(say::Fill(say::kArgumentMissing, {"PATH"}));
    run = [&] { return cli::SlfCreate(archive, inputs, text, listFile); };
  });

  auto* del = slf->add_subcommand("delete", Text(help::kSlfDelete));
  del->add_option("ARCHIVE", archive, Text(help::kArchive))->required();
  del->add_option("MEMBER", members, Text(help::kSlfDeleteMembers))->required();
  offerBackup(del);
  del->callback([&] { run = [&] { return cli::SlfDelete(archive, members); }; });

  auto* repack = slf->add_subcommand("repack", Text(help::kSlfRepack));
  repack->add_option("ARCHIVE", archive, Text(help::kArchive))->required();
  offerBackup(repack);
  repack->callback([&] { run = [&] { return cli::SlfRepack(archive); }; });

  auto* replace = slf->add_subcommand("replace", Text(help::kSlfReplace));
  replace->add_option("ARCHIVE", archive, Text(help::kArchive))->required();
  replace->add_option("MEMBER", member, Text(help::kSlfReplaceMember))->required();
  replace->add_option("FILE", file, Text(help::kSlfReplaceFile))->required();
  offerBackup(replace);
  replace->callback([&] { run = [&] { return cli::SlfReplace(archive, member, file); }; });

  auto* recover = slf->add_subcommand("recover", Text(help::kSlfRecover));
  recover->add_option("ARCHIVE", archive, Text(help::kArchive))->required();
  recover->add_option("JOURNAL", file, Text(help::kSlfRecoverJournal))->required();
  recover->callback([&] { run = [&] { return cli::SlfRecover(archive, file); }; });

  // sti
  CLI::App* sti = app.add_subcommand("sti", Text(help::kSti));
  sti->require_subcommand(1);

  auto* stiInfo = sti->add_subcommand("info", Text(help::kStiInfo));
  stiInfo->add_option("NAME", name, Text(help::kPictureName))->required();
  stiInfo->add_option("--from", from, Text(help::kPictureFrom));
  stiInfo->callback([&] { run = [&] { return cli::StiInfo(name, from); }; });

  auto* stiExport = sti->add_subcommand("export", Text(help::kStiExport));
  stiExport->add_option("NAME", name, Text(help::kPictureName))->required();
  stiExport->add_option("OUTPUT", output, Text(help::kStiExportOutput))->required();
  stiExport->add_option("--from", from, Text(help::kPictureFrom));
  // Decimal returns the option it was given, which lets --all name it below: --frame together with
  // --all is a parse error, and with neither, frame stays 1.
  auto* frameOption = cli::Decimal<int>(stiExport->add_option("--frame", frame, Text(help::kStiExportFrame)));
  stiExport->add_flag("--all", allFrames, Text(help::kStiExportAll))->excludes(frameOption);
  stiExport->callback([&] { run = [&] { return cli::StiExport(name, output, from, frame, allFrames); }; });

  auto* stiImport = sti->add_subcommand("import", Text(help::kStiImport));
  stiImport->add_option("FILE", inputs, Text(help::kStiImportFiles))->required()->expected(2, -1);
  auto* paletteFrom =
      stiImport->add_option("--palette-from", importColours.paletteFrom, Text(help::kStiImportPaletteFrom));
  auto* quantise =
      stiImport->add_flag("--quantise", importColours.quantise, Text(help::kStiImportQuantise))->excludes(paletteFrom);
  stiImport->add_flag("--dither", importColours.dither, Text(help::kStiImportDither));
  stiImport->add_option("--fit", fitSize, Text(help::kStiImportFit));
  stiImport->callback([&] {
    // With "a.png b.png out.sti", output becomes "out.sti" and inputs keeps the other two. back()
    // is valid and at least one input remains, since fewer than two values do not pass the parse.
    output = inputs.back();
    inputs.pop_back();
    const bool mapped = importColours.paletteFrom || importColours.quantise;
    // --dither and --fit are refused unless --palette-from or --quantise is given. The message
    // names one option: with both --dither and --fit on the line it names --dither.
    if ((importColours.dither || !fitSize.empty()) && !mapped) {
      const std::string either = say::Fill(say::kEitherOption, {"--palette-from", "--quantise"});
      throw cli::UsageError(say::Fill(say::kOptionNeeds, {importColours.dither ? "--dither" : "--fit", either}));
    }
    // An empty fitSize is taken as no --fit, and importColours.fit keeps its initial value. The
    // text is parsed here so that a bad size is refused before StiImport is called.
    if (!fitSize.empty()) {
      const auto size = cli::ParseSize(fitSize, 32767);
      if (!size) throw cli::UsageError(say::Fill(say::kBadValue, {"--fit", fitSize, say::kNotASize}));
      importColours.fit = *size;
    }
    (void)quantise;
    run = [&] { return cli::StiImport(inputs, output, importColours); };
  });

  // edt
  CLI::App* edt = app.add_subcommand("edt", Text(help::kEdt));
  edt->require_subcommand(1);

  // Both commands name a field the same way: ARCHIVE MEMBER OFFSET LENGTH.
  const auto AddField = [&](CLI::App* command) {
    command->add_option("ARCHIVE", archive, Text(help::kArchive))->required();
    command->add_option("MEMBER", member, Text(help::kEdtMember))->required();
    cli::NotNegative<std::int32_t>(command->add_option("OFFSET", offset, Text(help::kEdtOffset))->required());
    // The inner check hands the option back, so a second can be put on it: LENGTH has to pass
    // both, OFFSET just the first.
    cli::Even(
        cli::NotNegative<std::int32_t>(command->add_option("LENGTH", length, Text(help::kEdtLength))->required()));
  };
  auto* read = edt->add_subcommand("read", Text(help::kEdtRead));
  AddField(read);
  read->callback([&] { run = [&] { return cli::EdtRead(archive, member, offset, length); }; });

  auto* write = edt->add_subcommand("write", Text(help::kEdtWrite));
  AddField(write);
  write->add_option("TEXT", text, Text(help::kEdtWriteText))->required();
  offerBackup(write);
  write->callback([&] { run = [&] { return cli::EdtWrite(archive, member, offset, length, text); }; });

  // text: every text of the tables at once, through a translation file
  CLI::App* textCommand = app.add_subcommand("text", Text(help::kText));
  textCommand->require_subcommand(1);
  auto* textExport = textCommand->add_subcommand("export", Text(help::kTextExport));
  textExport->add_option("GAME_DIR", dir, Text(help::kGameDir))->required();
  textExport->add_option("FILE", file, Text(help::kTextExportFile))->required();
  textExport->callback([&] { run = [&] { return cli::TextExport(dir, file); }; });
  auto* textImport = textCommand->add_subcommand("import", Text(help::kTextImport));
  textImport->add_option("GAME_DIR", dir, Text(help::kGameDir))->required();
  textImport->add_option("FILE", file, Text(help::kTextImportFile))->required();
  // Its archives are known only once the file has been checked, so it keeps them itself.
  bool backupTexts = false;
  // This flag must not share backup: that would make Run call KeepBackup on archive, which this
  // command leaves empty.
  textImport->add_flag("--backup", backupTexts, Text(help::kTextImportKeepOriginal));
  textImport->callback([&] { run = [&] { return cli::TextImport(dir, file, backupTexts); }; });

  auto* textFind = textCommand->add_subcommand("find", Text(help::kTextFind));
  textFind->add_option("GAME_DIR", dir, Text(help::kGameDir))->required();
  textFind->add_option("TEXT", text, Text(help::kTextFindText))->required();
  textFind->callback([&] { run = [&] { return cli::TextFind(dir, text); }; });

  // tables
  CLI::App* merc = app.add_subcommand("merc", Text(help::kMerc));
  merc->require_subcommand(1);
  merc->add_subcommand("list", Text(help::kTableRows))->callback([&] { run = cli::MercList; });
  CLI::App* weapon = app.add_subcommand("weapon", Text(help::kWeapon));
  weapon->require_subcommand(1);
  weapon->add_subcommand("list", Text(help::kTableRows))->callback([&] { run = cli::WeaponList; });

  CLI::App* backups = app.add_subcommand("backup", Text(help::kBackups));
  backups->require_subcommand(1);
  auto* backupList = backups->add_subcommand("list", Text(help::kBackupList));
  backupList->add_option("ARCHIVE", members, Text(help::kBackupListArchives));
  backupList->callback([&] { run = [&] { return cli::BackupList(members); }; });
  auto* backupRestore = backups->add_subcommand("restore", Text(help::kBackupRestore));
  backupRestore->add_option("ARCHIVE", members, Text(help::kBackupRestoreArchives))->required();
  backupRestore->callback([&] { run = [&] { return cli::BackupRestore(members); }; });

  // mods: the changes made since the originals, shared as one file
  CLI::App* mods = app.add_subcommand("mod", Text(help::kMod));
  mods->require_subcommand(1);
  std::string title, author;
  auto* modMake = mods->add_subcommand("make", Text(help::kModMake));
  modMake->add_option("GAME_DIR", dir, Text(help::kGameDir))->required();
  modMake->add_option("MOD_FILE", file, Text(help::kModMakeFile))->required();
  modMake->add_option("--title", title, Text(help::kModMakeTitle));
  modMake->add_option("--author", author, Text(help::kModMakeAuthor));
  modMake->callback([&] { run = [&] { return cli::ModMake(dir, file, title, author); }; });
  auto* modInfo = mods->add_subcommand("info", Text(help::kModInfo));
  modInfo->add_option("MOD_FILE", file, Text(help::kModFile))->required();
  modInfo->callback([&] { run = [&] { return cli::ModInfo(file); }; });
  bool dryRun = false, noBackup = false;
  auto* modApply = mods->add_subcommand("apply", Text(help::kModApply));
  modApply->add_option("GAME_DIR", dir, Text(help::kGameDir))->required();
  modApply->add_option("MOD_FILE", file, Text(help::kModFile))->required();
  modApply->add_flag("--dry-run", dryRun, Text(help::kModApplyDryRun));
  modApply->add_flag("--no-backup", noBackup, Text(help::kModApplyNoBackup));
  modApply->callback([&] { run = [&] { return cli::ModApply(dir, file, dryRun, noBackup); }; });
  auto* modRevert = mods->add_subcommand("revert", Text(help::kModRevert));
  modRevert->add_option("GAME_DIR", dir, Text(help::kGameDir))->required();
  modRevert->add_option("MOD_FILE", file, Text(help::kModFile))->required();
  modRevert->callback([&] { run = [&] { return cli::ModRevert(dir, file); }; });
  auto* modList = mods->add_subcommand("list", Text(help::kModList));
  modList->add_option("GAME_DIR", dir, Text(help::kGameDir))->required();
  modList->callback([&] { run = [&] { return cli::ModList(dir); }; });

  auto* demo = app.add_subcommand("demo", Text(help::kDemo));
  demo->add_option("DIR", dir, Text(help::kDemoDir))->required();
  demo->callback([&] { run = [&] { return cli::Demo(dir); }; });

  // Subcommands get their group heading only once they exist.
  std::function<void(CLI::App&)> groupCommands = [&](CLI::App& parent) {
    // The empty filter asks for all the subcommands; the overload without an argument would return
    // those already parsed, which is none at this point. A command without subcommands gives an
    // empty list and ends the recursion.
    for (CLI::App* sub : parent.get_subcommands({})) {
      sub->group(Text(help::kCommandsHeading));
      // The help flag a subcommand copies from its parent is made before the option defaults reach
      // it, so its heading is set by hand.
      if (sub->get_help_ptr()) sub->get_help_ptr()->group(Text(help::kOptionsHeading));
      groupCommands(*sub);
    }
  };
  // Comes after the last add_subcommand, as later commands would get no heading, and before the
  // parse, which may lead to help being printed.
  groupCommands(app);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // CLI11's requests for help and version are kinds of ParseError, so their handlers have to
    // stand before the general one or they would end as bad usage. help() passes on to the
    // subcommand that was parsed, so "k2tool slf add --help" describes add.
    std::cout << app.help();
    return Printed(cli::kDone);
  } catch (const CLI::CallForVersion& version) {
    std::cout << version.what() << '\n';
    return Printed(cli::kDone);
  } catch (const CLI::CallForAllHelp&) {
    std::cout << app.help("", CLI::AppFormatMode::All);
    return Printed(cli::kDone);
  } catch (const CLI::ParseError& e) {
    // Leaves out the program's name: with argc 3 the vector holds two arguments. With argc 0 min
    // gives 0, so the range is empty instead of starting past its end.
    const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    std::cerr << "k2tool: " << cli::WithControlPictures(cli::UsageFailure(app, e, args)) << "\n\n" << app.help();
    return cli::kBadUsage;
  }
  // Calling an empty std::function throws, so a parse that stored no command ends here.
  if (!run) return cli::kBadUsage;
  // The copy has to be taken before run changes the archive, and a failed copy ends the call
  // before the command starts. The flag is set just through offerBackup, and the commands given it
  // all require ARCHIVE.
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
    // The path serves just as a converter to UTF-8. Its u8string holds char8_t, which std::string
    // does not take directly, so the next line copies it element by element.
    const std::u8string u8 = std::filesystem::path(wargv[i]).u8string();
    args.emplace_back(u8.begin(), u8.end());
  }
  std::vector<char*> argv;
  // The pointers are taken in a second loop, once args has stopped growing: a reallocation would
  // move the strings and could leave pointers to short ones dangling. args must also outlive the
  // call to Run.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return Run(argc, argv.data());
}
#else
int main(int argc, char** argv) { return Run(argc, argv); }
#endif
