// main of every GoogleTest program: a child started as one of the program's roles runs
// that role and nothing else.
#include <gtest/gtest.h>

#include "support/process.h"

int main(int argc, char** argv) {
  testsupport::RunChildRoleIfAsked();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
