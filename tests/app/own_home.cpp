// Linked into every window test: Qt's test mode, and on POSIX a home folder of the test's own that goes when
// the test ends, so that nothing a test does (the settings, the file dialogs' history, a Wine prefix looked up
// in ~/.wine, a font cache) reads or writes the user's real files. It runs before main, so before the first
// QApplication and the first look at a standard path.
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

class OwnHome {
 public:
  OwnHome() {
    QStandardPaths::setTestModeEnabled(true);
#ifndef _WIN32
    // Qt's test mode still writes below $HOME (.qttest), and the rest of the system reads it too.
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "k2-home.XXXXXX").string();
    if (ec || ::mkdtemp(pattern.data()) == nullptr) {
      std::perror("k2 window test: cannot make a home folder of its own");
      std::exit(1);
    }
    folder_ = pattern;
    ::setenv("HOME", pattern.c_str(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
      ::unsetenv(name);
    }
#endif
  }
  OwnHome(const OwnHome&) = delete;
  OwnHome& operator=(const OwnHome&) = delete;
  ~OwnHome() {
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }

 private:
  std::filesystem::path folder_;
};

const OwnHome ownHome;

}  // namespace
