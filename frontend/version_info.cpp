#include "frontend/version_info.h"

#include <cstdio>
#include <cstring>

#include "engine/small_commands.h"
#include "platform/host/host_text.h"
#include "resources/version_block.h"

OVVer::OVVer() {
  if (resources::FindVersionValue("\\VarFileInfo\\Translation") == nullptr) return;
  // The entry has the language in its low word, so the halves are swapped: 0x04B00409 becomes
  // 0x040904B0.
  uint32_t entry = resources::kVersionTranslation;
  // The string keys carry the language first, then the code page.
  translation_ = ((entry & 0xFFFF) << 16) | (entry >> 16);
  hasBlock_ = true;
}

int OVVer::Query(const char* name, const char** text) {
  if (!hasBlock_) return 0;
  char key[96];
  std::snprintf(key, sizeof key, "\\StringFileInfo\\%08lx\\%s", translation_, name);
  const resources::VersionValue* v = resources::FindVersionValue(key);
  if (!v || !v->text) return 0;
  *text = host::Cp932Literal(v->text);
  return 1;
}

int OVVer::GetProductName(const char** text) {
  const char* raw = nullptr;
  if (!Query("ProductName", &raw)) return 0;
  size_t n = 0;
  // Keeps one byte for the terminator, so at most 127 characters are stored; skipped quotes take
  // no room.
  for (const char* p = raw; *p && n + 1 < sizeof productName_; ++p)
    if (*p != '"') productName_[n++] = *p;
  productName_[n] = 0;
  *text = productName_;
  return 1;
}

int OVVer::GetFileVersion(const char** text) { return Query("FileVersion", text); }
int OVVer::GetLegalCopyright(const char** text) { return Query("LegalCopyright", text); }

void ReadBannerTexts() {
  OVVer version;
  const char* text = nullptr;
  // A missing entry gives an empty string, and a long one is cut to fit.
  auto copy = [](char* to, size_t size, int found, const char* from) {
    std::snprintf(to, size, "%s", found ? from : "");
  };
  int found = version.GetProductName(&text);
  copy(gBannerTexts.product, sizeof gBannerTexts.product, found, text);
  found = version.GetFileVersion(&text);
  copy(gBannerTexts.version, sizeof gBannerTexts.version, found, text);
  found = version.GetLegalCopyright(&text);
  copy(gBannerTexts.copyright, sizeof gBannerTexts.copyright, found, text);
}
