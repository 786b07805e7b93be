// The reader of the program's own version block: product name, file version and copyright.
#pragma once

class OVVer {
 public:
  OVVer();
  // 1 with *text pointing at the value (CP932), 0 when the block has no such entry.
  int GetProductName(const char** text);  // without double quotes
  int GetFileVersion(const char** text);
  int GetLegalCopyright(const char** text);

 private:
  int Query(const char* name, const char** text);
  bool hasBlock_ = false;
  unsigned long translation_ = 0;  // language << 16 | code page
  char productName_[128] = {};
};

// The three texts into the console banner's (empty where the block has none).
void ReadBannerTexts();
