// A fresh temporary directory that is the current directory while the object lives.
#pragma once
#include <string>

class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

// Writes a file (binary) into the current directory.
void WriteTestFile(const std::string& name, const std::string& bytes);
// The bytes of a file; empty when it cannot be read.
std::string ReadTestFile(const std::string& name);
