// Test main: every test runs in a fresh temporary directory of its own.
#include <gtest/gtest.h>

#include <memory>

#include "tests/drive/temp_directory.h"

namespace {
class FreshDirectoryPerTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { dir_ = std::make_unique<TempDirectory>(); }
  void OnTestEnd(const ::testing::TestInfo&) override { dir_.reset(); }
  std::unique_ptr<TempDirectory> dir_;
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshDirectoryPerTest);
  return RUN_ALL_TESTS();
}
