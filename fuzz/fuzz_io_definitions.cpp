// Peripheral definition files, preprocessed and parsed into the tree; then, as the I/O window
// would, every register and text record is selected, its values formatted, every help text read
// and every line expanded and revealed.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/engine_state.h"
#include "fuzz/fuzz_support.h"
#include "ioview/io_library.h"
#include "ioview/io_put_format.h"

namespace {

void ReadHelp(uint32_t position) {
  IoSeekHelp(position);
  char text[200];
  for (int n = 0; n < 1000 && !IoReadHelpText(text, sizeof text); ++n) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool entered = [] {
    EnterCleanDirectory();
    gExeDirectory[0] = 0;  // the definition file lies in the current directory
    return true;
  }();
  (void)entered;
  WriteInputFile(IoDefinitionFileName(), data, size);
  if (IoLoadDefinitions() == 0) return 0;
  std::vector<uint32_t> helps;
  for (uint32_t i = 1; i <= gIoNodeCount; ++i) {
    const IoNode* node = IoGetNode(i);
    if (node->helpPosition) helps.push_back(node->helpPosition);
    if ((node->flags & kIoGroup) || IoSelectRegister(i, true) < 0) continue;
    char text[256];
    for (uint32_t k = 0; k < node->itemCount; ++k) {
      const IoItem* item = IoGetItem(k);
      FormatIoPutValue(IoStringText(item->putFormat), 0x12345678, text, sizeof text);
      IoGetString(item->titles, text, sizeof text);
      for (uint32_t c = item->firstChoice; c < item->endChoice; ++c) IoGetString(IoGetValue(c)->text, text, sizeof text);
      if (item->helpPosition) helps.push_back(item->helpPosition);
    }
  }
  for (uint32_t position : helps) ReadHelp(position);
  // Each step walks the lines: a bounded number of them keeps the run quick.
  for (int line = 1; line <= IoCountLines() && line <= 64; ++line) IoExpandNode(line);
  int line;
  IoRevealNode(gIoNodeCount, &line);
  uint32_t index;
  IoNodeAtLine(IoCountLines(), &index);
  IoCollapseNode(1);
  return 0;
}
