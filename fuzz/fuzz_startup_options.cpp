// The start-up options: the input's first line is the command tail (blank-separated words);
// the rest is the text of the "@" file that follows it (CR LF become blanks) up to a form feed,
// and after it the text of "paths.txt", the list file that "-SD$paths.txt" names. Start-up scans
// them: option errors, area sizes, key files, source paths and their "$" list files.
#include <sstream>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (HasPathSeparator(data, size)) return 0;
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t end = input.find('\n');
  std::string tail = input.substr(0, end);
  std::string rest = end == std::string::npos ? std::string() : input.substr(end + 1);
  size_t feed = rest.find('\f');
  std::string file = rest.substr(0, feed);
  std::string paths = feed == std::string::npos ? std::string() : rest.substr(feed + 1);
  EnterCleanDirectory();
  WriteInputFile("options.txt", reinterpret_cast<const uint8_t*>(file.data()), file.size());
  WriteInputFile("paths.txt", reinterpret_cast<const uint8_t*>(paths.data()), paths.size());
  std::vector<std::string> words;
  std::istringstream split(tail);
  for (std::string word; split >> word;) words.push_back(word);
  words.push_back("@options.txt");
  StartSession(words);
  return 0;
}
