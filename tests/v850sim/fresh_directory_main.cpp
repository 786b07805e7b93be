// Every test runs in a fresh temporary directory of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Hooks into each test's start and end: makes a directory and enters it, then leaves and deletes
// it; if mkdtemp fails, the test runs where it is.
class FreshDirectory : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    std::string pattern = (std::filesystem::temp_directory_path() / "simtest-XXXXXX").string();
    if (char* dir = mkdtemp(pattern.data())) {
      dir_ = dir;
      std::filesystem::current_path(dir_);
    }
  }
  void OnTestEnd(const testing::TestInfo&) override {
    if (dir_.empty()) return;
    // Leaves first, so that the working directory is not the one being removed.
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    dir_.clear();
  }
  std::filesystem::path dir_;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // The listener list takes ownership.
  testing::UnitTest::GetInstance()->listeners().Append(new FreshDirectory);
  return RUN_ALL_TESTS();
}
