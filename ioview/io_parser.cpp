#include "ioview/io_parser.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "ioview/io_error.h"
#include "ioview/io_lexer.h"
#include "ioview/io_put_format.h"
#include "target/session/config_file.h"

namespace {

// Groups nest no deeper: the parse recurses once a level.
constexpr uint16_t kMaxDepth = 100;
constexpr uint16_t kFirstFieldRow = 4;
constexpr uint16_t kHelpColumn = 6;
constexpr uint16_t kNodeHelpRow = 3;
constexpr uint32_t kShortName = 15;  // field names longer than this widen the detail pane

bool gTreeMode = false;
uint16_t gRow = 0;  // detail row of the next field

// What the detail pass of one definition will store, counted by the tree pass so that a
// definition too big for the detail stores is an error of the load, at its own line.
struct DetailNeed {
  uint32_t items = 0, choices = 0;
  uint32_t bytes = 0, longest = 0;  // texts, each with its NUL
  uint32_t line = 0;
};
DetailNeed gNeed, gMostText;  // the one being read, the one with the most text
uint32_t gLongestText = 0;

bool Is(int32_t kind) { return gIoToken.kind == kind; }

int FailWith(uint16_t code) {
  SetIoError(code, 0);
  return -1;
}
int Fail() { return FailWith(kIoSyntaxError); }

void NeedText(uint32_t length) {
  gNeed.bytes += length + 1;
  gNeed.longest = std::max(gNeed.longest, length + 1);
}
// One more item, and a text of length (none when negative).
int NeedItem(int64_t length) {
  if (length >= 0) NeedText(static_cast<uint32_t>(length));
  return ++gNeed.items > kIoMaxItems ? FailWith(kIoTooManyFields) : 0;
}

// Each step returns 0, or -1 once an error is recorded.
int Next() { return NextIoToken(); }
int Expect(int character) { return ExpectIoToken(character); }
// The current token must be of kind (else a syntax error); then the next one is read.
int Take(int32_t kind) { return Is(kind) ? Next() : Fail(); }

uint32_t TextLength() { return static_cast<uint32_t>(std::strlen(gIoToken.text)); }

// The current token's text into the pool.
int StoreText(uint32_t* handle) {
  *handle = AddIoString(gIoToken.text, TextLength());
  return *handle ? 0 : FailWith(kIoTooManyStrings);
}

// NUMBER, read into *value.
int TakeNumber(uint32_t* value) {
  *value = gIoToken.number;
  return Take(kIoNumber);
}

// IDENT ':' STRING '=' '{', the name and title kept in tree mode.
int ParseHeading(IoNode* node) {
  if (!Is(kIoIdent)) return Fail();
  if (gTreeMode && StoreText(&node->name) < 0) return -1;
  if (Next() < 0 || Expect(':') < 0 || !Is(kIoString)) return Fail();
  if (gTreeMode && StoreText(&node->title) < 0) return -1;
  if (Next() < 0 || Expect('=') < 0) return -1;
  return Expect('{');
}

// '=' STRING {',' STRING} ';': where the first string begins, the longest length, the count.
struct HelpText {
  uint32_t position = 0;
  uint16_t width = 0;
  uint16_t lines = 0;
};
int ParseHelpStrings(HelpText* help) {
  if (Next() < 0 || Expect('=') < 0) return -1;
  if (!Is(kIoString)) return Fail();
  help->position = gIoToken.start;
  for (;;) {
    help->width = static_cast<uint16_t>(std::max<uint32_t>(help->width, TextLength()));
    ++help->lines;
    if (Next() < 0) return -1;
    if (!Is(',')) break;
    if (Next() < 0 || !Is(kIoString)) return Fail();
  }
  return Expect(';');
}

// '(' element {',' element} ')', an element being a bit or a range of bits in either order;
// bit numbers count modulo 32.
int ParseBitList(uint32_t* mask) {
  *mask = 0;
  if (Expect('(') < 0) return -1;
  for (;;) {
    uint32_t first, last;
    if (TakeNumber(&first) < 0) return -1;
    last = first;
    if (Is('-') && (Next() < 0 || TakeNumber(&last) < 0)) return -1;
    const uint32_t low = std::min(first, last), span = std::max(first, last) - low;
    // Counted, not compared with the last bit: a range may end at 4294967295.
    if (span >= 31)
      *mask = 0xFFFFFFFF;
    else
      for (uint32_t n = 0; n <= span; ++n) *mask |= 1u << ((low + n) % 32);
    if (!Is(',')) break;
    if (Next() < 0) return -1;
  }
  return Expect(')');
}

// ---- Registers ----

int ParseAttribute(IoNode* node) {
  const int32_t kind = gIoToken.kind;
  uint32_t number = 0, second = 0;
  switch (kind) {
    case kIoKwDefault:
      if (Next() < 0 || TakeNumber(&number) < 0) return -1;
      if (gTreeMode) node->value = number;
      break;
    case kIoKwRead:
    case kIoKwWrite:
      if (Next() < 0) return -1;
      break;
    case kIoKwSize: {
      if (Next() < 0) return -1;
      const uint16_t size = Is(kIoKwByte) ? 1 : Is(kIoKwWord) ? 2 : Is(kIoKwLong) ? 4 : 0;
      if (!size) return Fail();
      if (gTreeMode) node->size = size;
      if (Next() < 0) return -1;
      break;
    }
    case kIoKwValid: {
      if (Next() < 0 || TakeNumber(&number) < 0) return -1;
      bool unreadable = false;
      if (Is(':')) {
        if (Next() < 0 || !Is(kIoIdent) || (gIoToken.text[0] != 'N' && gIoToken.text[0] != 'n')) return Fail();
        unreadable = true;
        if (Next() < 0) return -1;
      }
      if (Expect(',') < 0 || TakeNumber(&second) < 0) return -1;
      if (gTreeMode) {
        node->readableBits = number;
        node->writableBits = second;
        if (unreadable) node->flags |= kIoNotReadable | kIoValueUnknown;
      }
      break;
    }
    case kIoKwAddress:
    case kIoKwOffset: {
      if (Next() < 0 || TakeNumber(&number) < 0) return -1;
      bool hasSecond = Is(',');
      if (hasSecond && (Next() < 0 || TakeNumber(&second) < 0)) return -1;
      if (gTreeMode) {
        node->address = kind == kIoKwOffset ? number | gPeripheralBase.value : number;
        if (hasSecond) {
          node->secondAddress = second;
          node->flags |= kIoHasSecondAddress;
        }
      }
      break;
    }
    default: return Fail();
  }
  return Expect(';');
}

// A new item of the detail pass.
int NewItem(IoItem** item, uint16_t kind) {
  *item = NewIoItem();
  if (!*item) return FailWith(kIoTooManyFields);
  (*item)->kind = kind;
  return 0;
}

// bit list STRING '=' of a field: in detail mode a new item with its mask, name and row.
int ParseFieldHead(IoNode* node, uint16_t kind, IoItem** item) {
  uint32_t mask;
  const uint32_t line = gIoToken.line;
  if (ParseBitList(&mask) < 0) return -1;
  // The pane could show and edit such a field, but WR would drop it.
  const uint32_t sizeBits = node->size == 1 ? 0xFF : node->size == 2 ? 0xFFFF : 0xFFFFFFFF;
  if (gTreeMode && node->size && (mask & ~sizeBits)) {
    SetIoErrorAtLine(kIoFieldOutsideSize, 0, line);
    return -1;
  }
  if (!Is(kIoString)) return Fail();
  if (!gTreeMode) {
    if (NewItem(item, kind) < 0 || StoreText(&(*item)->name) < 0) return -1;
    (*item)->mask = mask;
    (*item)->row = gRow;
    const uint32_t length = TextLength();
    if (length > kShortName)
      node->extraNameWidth = static_cast<uint16_t>(std::max<uint32_t>(node->extraNameWidth, length - kShortName));
  } else if (NeedItem(TextLength()) < 0) {
    return -1;
  }
  if (Next() < 0) return -1;
  return Expect('=');
}

// Title lists: "title" ':' STRING ',' {STRING ','}, each title a row of its own.
int ParseTitles(IoItem* item) {
  std::string packed;
  while (Is(kIoKwTitle)) {
    if (Next() < 0 || Expect(':') < 0) return -1;
    if (!Is(kIoString)) return Fail();
    do {
      if (packed.empty() && item) item->firstTitleRow = gRow;
      packed += static_cast<char>(TextLength());
      packed += gIoToken.text;
      if (item) ++gRow;
      if (Next() < 0 || Expect(',') < 0) return -1;
    } while (Is(kIoString));
  }
  if (gTreeMode && !packed.empty()) NeedText(static_cast<uint32_t>(packed.size()));
  if (item && !packed.empty()) {
    item->titles = AddIoString(packed.data(), static_cast<uint32_t>(packed.size()));
    if (!item->titles) return FailWith(kIoTooManyStrings);
    item->row = gRow;
  }
  return 0;
}

// "flag" [':' S] bit list STRING '=' titles choices ';'.
int ParseFlagField(IoNode* node) {
  if (Next() < 0) return -1;
  uint16_t kind = kIoFlagField;
  if (Is(':')) {
    if (Next() < 0 || !Is(kIoIdent) || (gIoToken.text[0] != 'S' && gIoToken.text[0] != 's')) return Fail();
    kind = kIoFlagSelect;
    if (Next() < 0) return -1;
  }
  IoItem* item = nullptr;
  if (ParseFieldHead(node, kind, &item) < 0) return -1;
  if (item) item->firstChoice = item->currentChoice = static_cast<uint16_t>(gIoValueCount);
  if (ParseTitles(item) < 0) return -1;
  uint16_t textOffset = 0;
  for (;;) {
    uint32_t number;
    if (TakeNumber(&number) < 0 || Expect(':') < 0) return -1;
    if (!Is(kIoString)) return Fail();
    IoValue* choice = nullptr;
    if (gTreeMode) {
      NeedText(TextLength());
      if (++gNeed.choices > kIoMaxValues) return FailWith(kIoTooManyChoices);
    }
    if (item) {
      choice = NewIoValue();
      if (!choice) return FailWith(kIoTooManyChoices);
      if (StoreText(&choice->text) < 0) return -1;
      choice->value = number;
      choice->row = gRow;
      choice->textOffset = textOffset;
      textOffset = static_cast<uint16_t>(textOffset + TextLength() + 2);
    }
    if (Next() < 0) return -1;
    if (!Is(',')) break;
    if (choice) choice->next = static_cast<uint16_t>(gIoValueCount);
    if (Next() < 0) return -1;
  }
  if (Expect(';') < 0) return -1;
  if (item) item->endChoice = static_cast<uint16_t>(gIoValueCount);
  ++gRow;
  return 0;
}

// "value" bit list STRING '=' format {',' format} ';', a format being put or get ':' [...].
int ParseValueField(IoNode* node) {
  IoItem* item = nullptr;
  if (Next() < 0 || ParseFieldHead(node, kIoValueField, &item) < 0) return -1;
  for (;;) {
    const bool put = Is(kIoKwPut);
    if (!put && !Is(kIoKwGet)) return Fail();
    if (Next() < 0 || Expect(':') < 0) return -1;
    if (!Is(kIoBracket)) return Fail();
    const std::string format = put ? KeepPutFormat(gIoToken.text) : std::string(gIoToken.text);
    if (gTreeMode) NeedText(static_cast<uint32_t>(format.size()));
    if (item) {
      uint32_t* handle = put ? &item->putFormat : &item->getFormat;
      *handle = AddIoString(format.data(), static_cast<uint32_t>(format.size()));
      if (!*handle) return FailWith(kIoTooManyStrings);
    }
    if (Next() < 0) return -1;
    if (!Is(',')) break;
    if (Next() < 0) return -1;
  }
  if (Expect(';') < 0) return -1;
  ++gRow;
  return 0;
}

int ParseFields(IoNode* node) {
  bool anyField = false;
  while (!Is('}')) {
    if (Is(kIoKwFlag)) {
      if (ParseFlagField(node) < 0) return -1;
    } else if (Is(kIoKwValue)) {
      if (ParseValueField(node) < 0) return -1;
    } else if (Is(kIoKwHelp) && anyField) {
      HelpText help;
      if (ParseHelpStrings(&help) < 0) return -1;
      if (!gTreeMode) {
        IoItem* item = IoGetItem(gIoItemCount - 1);
        item->helpPosition = help.position;
        item->helpWidth = help.width;
        item->helpLines = help.lines;
        item->helpColumn = kHelpColumn;
        item->helpRow = static_cast<uint16_t>(item->row + 1);
      }
      continue;
    } else {
      return Fail();  // a help clause before any field among them
    }
    anyField = true;
  }
  return 0;
}

// IDENT ':' STRING '=' '{' attributes '}' ',' '{' fields '}' ';'
// The tree pass starts counting a definition's detail at its name.
void StartDefinition(IoNode* node) {
  node->filePosition = gIoToken.identPosition;
  node->line = gIoToken.line;
  gNeed = {};
  gNeed.line = gIoToken.line;
}

int ParseRegister(IoNode* node) {
  if (gTreeMode) StartDefinition(node);
  if (ParseHeading(node) < 0) return -1;
  while (!Is('}'))
    if (ParseAttribute(node) < 0) return -1;
  if (Next() < 0 || Expect(',') < 0 || Expect('{') < 0 || ParseFields(node) < 0) return -1;
  if (Next() < 0 || Expect(';') < 0) return -1;
  if (!gTreeMode) node->itemCount = static_cast<uint16_t>(gIoItemCount);
  return 0;
}

// ---- Text records ----

// One item of a text record body at (column, line); tokens that are no item are passed over.
int ParseTextItem(uint16_t* column, uint16_t* line) {
  IoItem* item = nullptr;
  if (Is(kIoString)) {
    if (gTreeMode && NeedItem(TextLength()) < 0) return -1;
    if (!gTreeMode) {
      if (NewItem(&item, kIoLiteralText) < 0 || StoreText(&item->name) < 0) return -1;
      item->width = static_cast<uint16_t>(TextLength());
    }
  } else if (Is(kIoKwStr) || Is(kIoKwStrd)) {
    const uint16_t kind = Is(kIoKwStr) ? kIoTextField : kIoTextFieldD;
    uint32_t number, width;
    if (Next() < 0 || Expect('(') < 0 || TakeNumber(&number) < 0 || Expect(',') < 0) return -1;
    if (TakeNumber(&width) < 0) return -1;
    if (!Is(')')) return Expect(')');
    if (gTreeMode && NeedItem(-1) < 0) return -1;
    if (!gTreeMode) {
      if (NewItem(&item, kind) < 0) return -1;
      item->textFieldNumber = static_cast<uint16_t>(number);
      item->width = static_cast<uint16_t>(width);
    }
  } else if (Is(kIoKwCR)) {
    *column = 1;
    ++*line;
  } else if (Is(kIoEnd)) {
    return Fail();
  }
  if (item) {
    item->column = *column;
    item->row = *line;
    *column = static_cast<uint16_t>(*column + item->width);
  }
  return Next();
}

// IDENT ':' STRING '=' '{' items '}' ';'
int ParseTextRecord(IoNode* node) {
  if (gTreeMode) {
    node->flags = kIoTextRecord;
    StartDefinition(node);
  }
  if (ParseHeading(node) < 0) return -1;
  uint16_t column = 1, line = 0;
  while (!Is('}')) {
    if (ParseTextItem(&column, &line) < 0) return -1;
    if (Is(',') && Next() < 0) return -1;
  }
  if (Next() < 0 || Expect(';') < 0) return -1;
  if (!gTreeMode) {
    node->itemCount = static_cast<uint16_t>(gIoItemCount);
    node->firstTextItem = 0;
    for (uint32_t i = 0; i < gIoItemCount; ++i)
      if (IoGetItem(i)->kind == kIoTextField) {
        node->firstTextItem = static_cast<uint16_t>(i);
        break;
      }
  }
  return 0;
}

// ---- The tree ----

int ParseDefinitionList(uint32_t parent, uint16_t depth);

// '$' IDENT ':' STRING '=' '{' definitions ['}' ';']
int ParseGroup(uint32_t index, uint16_t depth) {
  if (depth + 1 > kMaxDepth) return FailWith(kIoNestingTooDeep);  // at the '$' of the group one level too deep
  IoNode* node = IoGetNode(index);
  node->flags = kIoGroup;
  if (Next() < 0 || ParseHeading(node) < 0 || ParseDefinitionList(index, static_cast<uint16_t>(depth + 1)) < 0)
    return -1;
  if (!Is('}')) return 0;
  if (Next() < 0) return -1;
  return Expect(';');
}

// One or more definitions, each with an optional help clause: groups and registers, and a text
// record as the first one. The first node's index, or -1.
int ParseDefinitionList(uint32_t parent, uint16_t depth) {
  uint32_t first = 0, previous = 0;
  for (;;) {
    const bool textRecord = Is('%') && !first;
    if (!Is('$') && !Is(kIoIdent) && !textRecord) {
      if (!first) return Fail();
      return static_cast<int>(first);
    }
    const uint32_t index = NewIoNode();
    if (!index) return FailWith(kIoTooManyNodes);
    IoNode* node = IoGetNode(index);
    node->depth = depth;
    if (!first) {
      first = index;
      node->back = static_cast<uint16_t>(parent);
      if (parent) IoGetNode(parent)->firstChild = static_cast<uint16_t>(index);
    } else {
      IoGetNode(previous)->next = static_cast<uint16_t>(index);
      node->back = static_cast<uint16_t>(previous);
    }
    int result = Is('$') ? ParseGroup(index, depth) : textRecord ? (Next() < 0 ? -1 : ParseTextRecord(node)) : ParseRegister(node);
    if (result < 0) return -1;
    if (gTreeMode) {
      if (gNeed.bytes > gMostText.bytes) gMostText = gNeed;
      gLongestText = std::max(gLongestText, gNeed.longest);
    }
    if (Is(kIoKwHelp)) {
      HelpText help;
      if (ParseHelpStrings(&help) < 0) return -1;
      node->helpPosition = help.position;
      node->helpWidth = help.width;
      node->helpLines = help.lines;
      node->helpColumn = kHelpColumn;
      node->helpRow = kNodeHelpRow;
    }
    previous = index;
  }
}

}  // namespace

bool ParseIoFile() {
  SeekIoLexer(0);
  gTreeMode = true;
  ResetIoNodes();
  gIoReportLines = 1;
  gNeed = gMostText = {};
  gLongestText = 0;
  StartIoLexer();
  if (!IoErrorRecorded()) {
    if (Is(kIoEnd))
      SetIoErrorAtLine(kIoNothingDefined, 0, 0);
    else if (ParseDefinitionList(0, 0) >= 0 && !Is(kIoEnd))
      Fail();
  }
  MarkIoTreeStrings();
  // The detail texts of the biggest definition must fit what the tree left of the pool.
  if (!IoStringsFitAfterMark(gMostText.bytes, gLongestText))
    SetIoErrorAtLine(kIoTooManyStrings, 0, gMostText.line);
  gTreeMode = false;
  return !IoErrorRecorded();
}

bool ParseIoDetail(IoNode* node) {
  gTreeMode = false;
  ResetIoDetail();
  gRow = kFirstFieldRow;
  node->extraNameWidth = 0;
  int result = (node->flags & kIoTextRecord) ? ParseTextRecord(node) : ParseRegister(node);
  return result >= 0 && !IoErrorRecorded();
}
