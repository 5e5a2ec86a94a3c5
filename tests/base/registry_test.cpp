// The registry lookup, against keys this test writes with the system's own reg.exe in the
// registry of the Wine prefix (or Windows) it runs in. Nothing to test elsewhere.
#ifdef _WIN32
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "base/path.h"
#include "base/registry.h"
#include "support/process.h"

namespace {

using base::RegistryText;

class Registry : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const char* view : {"/reg:32", "/reg:64"}) Reg({"delete", Root(), "/f", view});
  }
  static int Reg(std::vector<std::string> args) {
    std::wstring system(MAX_PATH, L'\0');
    system.resize(GetSystemDirectoryW(system.data(), MAX_PATH));
    // Its chatter goes nowhere: only its status counts.
    return testsupport::Process::Start(std::filesystem::path(system) / L"reg.exe", args, {{}, "NUL", "NUL"}).Wait();
  }
  // A key of this test's own, in one view.
  void Add(const char* view, const std::vector<std::string>& value = {}) {
    std::vector<std::string> args{"add", "HKLM\\" + Key(), "/f", view};
    args.insert(args.end(), value.begin(), value.end());
    ASSERT_EQ(Reg(args), 0);
  }
  static std::string Root() { return "HKLM\\Software\\K2EditorTest" + std::to_string(GetCurrentProcessId()); }
  static std::string Key() { return Root().substr(5) + "\\Игра"; }
};

TEST_F(Registry, AMissingKeyIsTold) {
  EXPECT_EQ(base::ReadMachineText(Key(), "Path").state, RegistryText::State::KeyMissing);
}

// The 32-bit view first; the first view in which the key exists decides, even without the value.
TEST_F(Registry, TheFirstViewWithTheKeyDecides) {
  Add("/reg:64", {"/v", "Path", "/t", "REG_SZ", "/d", "D:\\64"});
  RegistryText found = base::ReadMachineText(Key(), "Path");
  EXPECT_EQ(found.state, RegistryText::State::Found);
  EXPECT_EQ(found.text, "D:\\64");

  Add("/reg:32");
  found = base::ReadMachineText(Key(), "Path");
  EXPECT_EQ(found.state, RegistryText::State::Found);
  EXPECT_EQ(found.text, "");  // a key without "Path": an empty folder, and no message

  Add("/reg:32", {"/v", "Path", "/t", "REG_SZ", "/d", "D:\\32"});
  EXPECT_EQ(base::ReadMachineText(Key(), "Path").text, "D:\\32");
}

TEST_F(Registry, TheValueIsTakenAsStoredOrExpanded) {
  std::wstring root(MAX_PATH, L'\0');
  root.resize(GetEnvironmentVariableW(L"SystemRoot", root.data(), MAX_PATH));
  struct Case {
    const char* type;
    std::string stored;
    std::string read;
  };
  const Case cases[] = {
      {"REG_SZ", "C:\\Игры\\K2\\", "C:\\Игры\\K2\\"},  // the trailing "\" stays
      {"REG_SZ", "C:\\Games\\%SystemRoot%", "C:\\Games\\%SystemRoot%"},
      {"REG_EXPAND_SZ", "%SystemRoot%\\K2", base::PathToUtf8(root) + "\\K2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Add("/reg:32", {"/v", "Path", "/t", c.type, "/d", c.stored});
    const RegistryText found = base::ReadMachineText(Key(), "Path");
    EXPECT_EQ(found.state, RegistryText::State::Found);
    EXPECT_EQ(found.text, c.read);
  }
  Add("/reg:32", {"/v", "Path", "/t", "REG_DWORD", "/d", "7"});
  const RegistryText number = base::ReadMachineText(Key(), "Path");
  EXPECT_EQ(number.state, RegistryText::State::ValueNotString);
  EXPECT_EQ(number.type, static_cast<unsigned long>(REG_DWORD));
}

}  // namespace
#endif
