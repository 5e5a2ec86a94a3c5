// main of every GoogleTest program: a child started as one of the program's roles runs
// that role and nothing else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "support/process.h"

int main(int argc, char** argv) {
  testsupport::RunChildRoleIfAsked();
  // Every rebuild tells the store of originals of its new file: unless a test names a store
  // of its own, that is one that does not exist, never the user's.
  const char* store = std::getenv("K2_BACKUP_DIR");
  if (store == nullptr || *store == '\0') {
    std::error_code ec;
    const std::string none = (std::filesystem::temp_directory_path(ec) / "k2test-no-store").string();
#ifdef _WIN32
    ::_putenv_s("K2_BACKUP_DIR", none.c_str());
#else
    ::setenv("K2_BACKUP_DIR", none.c_str(), 1);
#endif
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
