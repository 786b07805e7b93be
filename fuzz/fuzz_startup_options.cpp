// The start-up options: the input's first line is the command tail (blank-separated words),
// the rest the text of the "@" file that follows it (CR LF become blanks). Start-up scans them:
// option errors, area sizes, key files, source paths and their "$" list files.
#include <sstream>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (HasPathSeparator(data, size)) return 0;
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t end = input.find('\n');
  std::string tail = input.substr(0, end);
  std::string file = end == std::string::npos ? std::string() : input.substr(end + 1);
  EnterCleanDirectory();
  WriteInputFile("options.txt", reinterpret_cast<const uint8_t*>(file.data()), file.size());
  std::vector<std::string> words;
  std::istringstream split(tail);
  for (std::string word; split >> word;) words.push_back(word);
  words.push_back("@options.txt");
  StartSession(words);
  return 0;
}
