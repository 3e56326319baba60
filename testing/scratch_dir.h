// Test support: a fixture owning a fresh scratch directory per test.
#ifndef TESTING_SCRATCH_DIR_H_
#define TESTING_SCRATCH_DIR_H_

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "testing/child.h"

namespace testing_support {

class ScratchDirTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = make_temp_dir(); }
  void TearDown() override {
    std::string command = "rm -rf '" + dir_ + "'";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "cannot remove " << dir_;
  }
  std::string at(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
};

}  // namespace testing_support

#endif  // TESTING_SCRATCH_DIR_H_
