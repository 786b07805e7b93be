/*
 * Parses console text against an option table and moves values between text and the bound
 * variables. ParseOptionTable works item by item: ApplyKeyword handles a known keyword, otherwise
 * TakeValue gives the text to the next positional item, and plain values go through
 * ReadOptionValue, which the dialogs share. gLexPos is the common reading position and gErrorFlag
 * the failure mark. The group start and the positional cursor decide which items can still be
 * reached; a parse started from within an option routine would overwrite them.
 */
#include "target/events/option_tables.h"

#include <bit>
#include <cstring>

#include "engine/command_lexer.h"
#include "engine/engine_state.h"
#include "engine/messages.h"
#include "platform/host/host_text.h"
#include "target/events/masked_values.h"

// 0 while the option behind a "!" is handled, otherwise 1. Unlike gNegateNext it is visible
// outside this file, so an option routine can read the negation.
uint16_t gOptionPositive = 1;

namespace {

// Parser state; every parse starts it afresh.
uint16_t gPositionalCursor = 0;
// Keyword search begins at this index, so items before it can no longer be named. It is wider than
// the 16-bit positional cursor, which is set from it.
uint32_t gGroupStart = 0;
bool gNegateNext = false;

uint8_t Upper(uint8_t c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// Width in bytes of one stored word. Types of 64 bits fall under the default, because their halves
// are stored as two separate 32-bit words.
int WidthOf(uint8_t type) {
  switch (type) {
    case OPT_MASKED8: case OPT_HEX8: case OPT_DEC8: case OPT_BITS8: case OPT_RADIO8:
    case OPT_CHOICE8: case OPT_OFF8:
      return 1;
    case OPT_MASKED16: case OPT_HEX16: case OPT_DEC16: case OPT_BITS16: case OPT_RADIO16:
    case OPT_CHOICE16: case OPT_OFF16:
      return 2;
    default:
      return 4;
  }
}

void StoreWord(void* p, int width, uint32_t value) {
  // A null target is skipped, so an item without a variable or a mask needs no test at the call.
  if (!p) return;
  if (width == 1) *static_cast<uint8_t*>(p) = static_cast<uint8_t>(value);
  else if (width == 2) *static_cast<uint16_t*>(p) = static_cast<uint16_t>(value);
  else *static_cast<uint32_t*>(p) = value;
}

uint32_t LoadWord(const void* p, int width) {
  if (!p) return 0;
  if (width == 1) return *static_cast<const uint8_t*>(p);
  if (width == 2) return *static_cast<const uint16_t*>(p);
  return *static_cast<const uint32_t*>(p);
}

// The largest value an item's field holds: the digits its control shows (a two- or four-digit
// field of a wider variable), and for decimal counts, which print signed, no sign bit.
uint32_t FieldLimit(const OptionItem& item) {
  // An OPT_HEX16 item with aux 2 stops at 0xFF: 1FF is refused although its variable could hold
  // it, since the dialog would show only FF.
  switch (OptionTypeOf(item)) {
    case OPT_MASKED8: case OPT_HEX8: case OPT_DEC8: return 0xFF;
    case OPT_MASKED16: case OPT_DEC16: return 0xFFFF;
    case OPT_HEX16: return item.aux == 2 ? 0xFF : 0xFFFF;
    case OPT_HEX32: return item.aux == 2 ? 0xFF : item.aux == 4 ? 0xFFFF : 0xFFFFFFFF;
    case OPT_DEC32: return 0x7FFFFFFF;
    default: return 0xFFFFFFFF;
  }
}

uint32_t CutToWidth(uint32_t value, int width) {
  // Width 4 is taken apart because shifting a 32-bit one by 32 is undefined. Width 2 gives the
  // mask 0xFFFF.
  return width == 4 ? value : value & ((1u << (8 * width)) - 1);
}

// The apply callback is no value's home: it runs once, at the end of a text that parsed.
bool IsApplyItem(const OptionItem& item) { return item.controlId == kControlOk && IsOptionCallback(OptionTypeOf(item)); }

// Items with a keyword are reached by name or by being handed the next value, so they take no text
// by position.
bool IsPositional(const OptionItem& item) {
  uint8_t t = OptionTypeOf(item);
  return item.keyword == nullptr && !IsApplyItem(item) && (IsOptionValueType(t) || IsOptionCallback(t));
}

// A masked 64-bit value: up to 16 digits, the last eight the low word.
void ReadMasked64(const OptionItem& item) {
  auto* words = static_cast<uint32_t*>(item.target);
  auto* masks = static_cast<uint32_t*>(item.auxPointer);
  SkipBlanks();
  size_t length = 0;
  while (gLexPos[length] && gLexPos[length] != ',' && gLexPos[length] != ' ' && gLexPos[length] != '\t')
    ++length;
  uint32_t high = 0, highMask = 0xFFFFFFFFu;
  // More than eight digits are split from the right: 123456789 gives high word 1 and low word
  // 0x23456789. Binary text after "@" is not split and fills the low word alone, with a high word
  // of 0 whose bits all count.
  if (length > 8 && gLexPos[0] != '@') {
    if (length > 16) {
      gErrorFlag = 1;
      return;
    }
    // The high digits alone, as their own argument.
    char head[9] = {};
    std::memcpy(head, gLexPos, length - 8);
    const char* rest = gLexPos + (length - 8);
    gLexPos = head;
    high = ParseMaskedValue32(&highMask);
    // gLexPos must leave the local buffer before the low digits are read, and goes on exactly
    // where the high ones ended.
    gLexPos = rest;
  }
  uint32_t lowMask = 0xFFFFFFFFu;
  uint32_t low = ParseMaskedValue32(&lowMask);
  // Nothing is stored until both halves have parsed, so an error leaves the old value and masks
  // whole.
  if (gErrorFlag) return;
  words[0] = low;
  words[1] = high;
  if (masks) {
    masks[0] = lowMask;
    masks[1] = highMask;
  }
}

void ReadDouble(const OptionItem& item) {
  double value = 0;
  ParseFloatArgument(&value);
  if (gErrorFlag) return;
  uint64_t bits = std::bit_cast<uint64_t>(value);
  StoreWord(item.target, 4, static_cast<uint32_t>(bits >> 32));
  StoreWord(item.auxPointer, 4, static_cast<uint32_t>(bits));
}

// A "P" expression is the whole value; it is cut to the item's width, since the variable is
// no wider. Masks and high words say that the value counts in full.
void StorePExpression(const OptionItem& item, uint32_t value) {
  uint8_t t = OptionTypeOf(item);
  if (t == OPT_MASKED64) {
    auto* words = static_cast<uint32_t*>(item.target);
    words[0] = value;
    words[1] = 0;
    if (item.auxPointer) {
      auto* masks = static_cast<uint32_t*>(item.auxPointer);
      masks[0] = masks[1] = 0xFFFFFFFFu;
    }
    return;
  }
  if (t == OPT_HEX64) {
    StoreWord(item.target, 4, value);
    StoreWord(item.auxPointer, 4, 0);
    return;
  }
  if (t == OPT_DOUBLE) {
    // The number is converted, not its bit pattern: an expression worth 1 stores 0x3FF00000 in
    // target and 0 in auxPointer.
    uint64_t bits = std::bit_cast<uint64_t>(static_cast<double>(value));
    StoreWord(item.target, 4, static_cast<uint32_t>(bits >> 32));
    StoreWord(item.auxPointer, 4, static_cast<uint32_t>(bits));
    return;
  }
  StoreWord(item.target, WidthOf(t), value);
  if (IsOptionMasked32(t)) StoreWord(item.auxPointer, WidthOf(t), 0xFFFFFFFFu);
}

// The index of the item after the next group marker at or after from, or 0 when there is none.
uint32_t NextGroupStart(uint32_t from, uint16_t count, const OptionItem* items) {
  // With markers at items 3 and 7, successive commas move the start from 0 to 4, then to 8, then
  // back to 0, where the whole table is open again.
  for (uint32_t i = from; i < count; ++i)
    if (items[i].flags & OPTF_GROUP) return i + 1;
  return 0;
}

// A value item with OPTF_SETS_PREVIOUS switches on the item before it.
void SetPreviousItem(uint32_t index, const OptionItem* items) {
  if (index == 0) return;
  const OptionItem& before = items[index - 1];
  uint8_t t = OptionTypeOf(before);
  if (IsOptionBits(t)) {
    int width = WidthOf(t);
    StoreWord(before.target, width, LoadWord(before.target, width) | before.aux);
  } else if (IsOptionCallback(t) && before.routine) {
    // There is no dialog here, hence the null controls. The added kOptionSetByValue bit lets the
    // routine tell this call from one made for its own keyword.
    before.routine(nullptr, before.controlId | kOptionSetByValue, SETTINGS_APPLY, before.aux);
  }
}

// Reads the value for item index (a value item or a callback) from the console text.
void TakeValue(uint32_t index, uint16_t count, const OptionItem* items) {
  const OptionItem& item = items[index];
  uint8_t t = OptionTypeOf(item);
  if (IsOptionCallback(t)) {
    // For a callback that is given a value, 0 means refusal and becomes a parse error.
    if (IsApplyItem(item) || !item.routine || item.routine(nullptr, item.controlId, SETTINGS_APPLY, item.aux) == 0)
      gErrorFlag = 1;
    return;
  }
  if (!IsOptionValueType(t)) {
    gErrorFlag = 1;
    return;
  }
  ReadOptionValue(item);
  if (gErrorFlag) return;
  if (t == OPT_ADDRESS_STEP) {
    // Moves both the keyword start and the cursor on, so the items just used cannot match again.
    // With the group start at 4, a value at item 5 moves it to 6 and a value at item 4 moves it to
    // 5.
    gGroupStart += gGroupStart < index ? 2 : 1;
    gPositionalCursor = static_cast<uint16_t>(gGroupStart);
  }
  if (item.flags & OPTF_SETS_PREVIOUS) SetPreviousItem(index, items);
}

// A keyword matched at index. Returns false when the parse must end at once with result 0.
bool ApplyKeyword(uint32_t index, uint16_t count, const OptionItem* items) {
  const OptionItem& item = items[index];
  uint8_t t = OptionTypeOf(item);
  bool negated = gNegateNext;
  if (*gLexPos == '=') ++gLexPos;  // KEYWORD=value
  if (IsOptionValueType(t)) {
    TakeValue(index, count, items);
    return true;
  }
  int width = WidthOf(t);
  if (IsOptionBits(t)) {
    uint32_t v = LoadWord(item.target, width);
    // Only the bits in aux change: with aux 4, a variable of 1 becomes 5, and a negated keyword
    // turns 5 back into 1.
    StoreWord(item.target, width, negated ? (v & ~item.aux) : (v | item.aux));
  } else if (IsOptionSelection(t)) {
    StoreWord(item.target, width, item.aux);
  } else if (IsOptionOff(t)) {
    // The plain keyword stores nothing itself; with OPTF_TAKES_NEXT the value behind it goes to
    // the next item. Negated, it stores the off value and takes no value.
    if (negated) StoreWord(item.target, width, item.aux);
  } else if (IsOptionCallback(t)) {
    int result = item.routine ? item.routine(nullptr, item.controlId, SETTINGS_APPLY, item.aux) : 0;
    if (result == 0) return false;
    // Only an explicit request hands the value that follows to the next item.
    if (result == kSettingsNextTakesValue) {
      if (index + 1 < count) TakeValue(index + 1, count, items);
      return true;
    }
    // Marking a callback as negated keeps the OPTF_TAKES_NEXT step below from reading a value that
    // the routine did not ask for.
    negated = true;
  } else {
    return true;
  }
  if ((item.flags & OPTF_TAKES_NEXT) && !negated && index + 1 < count) TakeValue(index + 1, count, items);
  return true;
}

}  // namespace

bool IsOptionValueType(uint8_t type) { return (type >= OPT_MASKED8 && type <= OPT_DOUBLE) || type == OPT_ADDRESS_STEP; }

uint32_t LoadOptionVariable(const OptionItem& item) { return LoadWord(item.target, WidthOf(OptionTypeOf(item))); }
void StoreOptionVariable(const OptionItem& item, uint32_t value) {
  StoreWord(item.target, WidthOf(OptionTypeOf(item)), value);
}
uint32_t LoadOptionMask(const OptionItem& item) {
  return item.auxPointer ? LoadWord(item.auxPointer, WidthOf(OptionTypeOf(item))) : 0xFFFFFFFFu;
}

// Returns 0 for a match and 1 for none, and moves gLexPos only on a match, so a caller can try one
// keyword after another. A null or empty keyword matches nothing.
int MatchOptionKeyword(const char* keyword) {
  if (!keyword || !*keyword) return 1;
  const char* p = gLexPos;
  if (*p == ',') ++p;
  const char* k = keyword;
  for (; *k; ++k, ++p)
    if (Upper(static_cast<uint8_t>(*p)) != Upper(static_cast<uint8_t>(*k))) return 1;
  uint8_t next = static_cast<uint8_t>(*p);
  // A keyword ending in P may be closed by a colon, which is consumed: P:10 leaves gLexPos at 10.
  if (next == ':' && Upper(static_cast<uint8_t>(k[-1])) == 'P') {
    gLexPos = p + 1;
    return 0;
  }
  // The word must end here, so EX does not match EXT. Reading the byte as unsigned matters: as a
  // signed char, a byte of 0x80 or more would be negative and pass for a blank.
  if (next > 0x20 && next != ',' && next != '=') return 1;
  gLexPos = p;
  return 0;
}

// Without a high word the text is an ordinary expression for one word. With one, only plain hex
// digits are accepted, and neither word is written on an error.
int16_t ParseHex64(uint32_t* high, uint32_t* low) {
  if (!high) {
    uint32_t v = EvaluateArgument();
    if (!gErrorFlag) *low = v;
    return gErrorFlag;
  }
  SkipBlanks();
  uint64_t value = 0;
  int digits = 0;
  for (;; ++gLexPos) {
    char c = *gLexPos;
    if (c == 0 || c == ',' || c == ' ' || c == '\t') break;
    int d = (c >= '0' && c <= '9') ? c - '0' : (Upper(c) >= 'A' && Upper(c) <= 'F') ? Upper(c) - 'A' + 10 : -1;
    // Leading zeros count towards the 16 digits, so a seventeenth digit is an error even if the
    // value would fit.
    if (d < 0 || ++digits > 16) {
      gErrorFlag = 1;
      return gErrorFlag;
    }
    value = (value << 4) | static_cast<uint64_t>(d);
  }
  if (digits == 0) {
    gErrorFlag = 1;
    return gErrorFlag;
  }
  *high = static_cast<uint32_t>(value >> 32);
  *low = static_cast<uint32_t>(value);
  return gErrorFlag;
}

void ReadOptionValue(const OptionItem& item) {
  uint8_t t = OptionTypeOf(item);
  SkipBlanks();
  // The "P" form is tried before the types are told apart, so it works for all of them, and its
  // result is cut to the item's width without the range check below.
  if (MatchOptionKeyword("P") == 0) {
    uint32_t v = EvaluateArgument();
    if (!gErrorFlag) StorePExpression(item, v);
    return;
  }
  uint32_t mask = 0xFFFFFFFFu;
  uint32_t v = 0;
  switch (t) {
    case OPT_MASKED8:
    case OPT_MASKED16:
    case OPT_MASKED32:
      // Hex X digits too, as the dialogs show these values.
      v = ParseMaskedValue32(&mask);
      break;
    case OPT_MASKED64:
      ReadMasked64(item);
      return;
    case OPT_HEX64:
      ParseHex64(static_cast<uint32_t*>(item.auxPointer), static_cast<uint32_t*>(item.target));
      return;
    case OPT_DOUBLE:
      ReadDouble(item);
      return;
    case OPT_DEC8:
    case OPT_DEC16:
    case OPT_DEC32:
      v = GetDecimalArgument();
      break;
    default:
      v = EvaluateArgument();
      break;
  }
  // A value outside its field is refused, not cut.
  if (!gErrorFlag && (gNumberTooWide || v > FieldLimit(item))) gErrorFlag = 1;
  if (gErrorFlag) return;
  // Reached only without an error, so a refused text leaves the variable and its mask untouched.
  StoreWord(item.target, WidthOf(t), v);
  // The mask is cut to the width of its value: 0xFFFFFF0F is kept as 0xFF0F for a 16-bit item.
  if (IsOptionMasked32(t)) StoreWord(item.auxPointer, WidthOf(t), mask);
}

void ConvertOptionLabels(OptionItem* items, uint16_t count, bool* converted) {
  // The labels are replaced in place, so a second pass would convert text that is converted
  // already. The flag has to live as long as the table.
  if (*converted) return;
  for (uint16_t i = 0; i < count; ++i)
    if (items[i].label) items[i].label = host::Cp932Literal(items[i].label);
  *converted = true;
}

bool OptionItemChecked(const OptionItem& item) {
  uint8_t t = OptionTypeOf(item);
  uint32_t v = LoadOptionVariable(item);
  // The variable was cut when it was stored, so aux must be cut too: 0x1FF in a one-byte variable
  // reads back as 0xFF and would otherwise not compare equal.
  uint32_t aux = CutToWidth(item.aux, WidthOf(t));
  // With several bits in aux, one of them being set is enough.
  if (IsOptionBits(t)) return (v & aux) != 0;
  if (IsOptionSelection(t)) return v == aux;
  if (IsOptionOff(t)) return v != aux;
  return false;
}

// Several variables may share a table, so target is compared first. The result is null when the
// variable holds a value that no item offers.
const OptionItem* FindSelectedOption(uint16_t count, const OptionItem* items, const void* variable) {
  for (uint16_t i = 0; i < count; ++i) {
    uint8_t t = OptionTypeOf(items[i]);
    if (items[i].target == variable && IsOptionSelection(t) && OptionItemChecked(items[i]))
      return &items[i];
  }
  return nullptr;
}

// An empty tail succeeds without a parse, so the apply callback does not run and gErrorFlag keeps
// its value.
bool ParseSettingsTail(uint16_t count, const OptionItem* items) {
  return *SkipBlanksFrom(gLexPos) == 0 || ParseOptionTable(count, items) != 0;
}

// Has an effect only from a routine called during a parse, since ParseOptionTable resets both
// positions at its start. With keywords set, the keywords before index go out of reach as well.
void MoveOptionParseTo(uint16_t index, bool keywords) {
  gPositionalCursor = index;
  if (keywords) gGroupStart = index;
}

// Returns 0 after an error, otherwise the apply callback's result, or 1 without such a callback.
// Options taken before an error stay stored; only the apply step is left out.
int ParseOptionTable(uint16_t count, const OptionItem* items) {
  gPositionalCursor = 0;
  gGroupStart = 0;
  gOptionPositive = 1;
  gNegateNext = false;
  gErrorFlag = 0;
  for (;;) {
    SkipBlanks();
    if (*gLexPos == 0) break;
    if (*gLexPos == ',') {
      ++gLexPos;
      gGroupStart = NextGroupStart(gGroupStart, count, items);
      gPositionalCursor = static_cast<uint16_t>(gGroupStart);
      continue;
    }
    bool matched = false;
    // Keywords go before positional values, so text that could be either is taken as the keyword.
    // The search runs past group markers, which lets a keyword of a later group match without its
    // comma.
    for (uint32_t i = gGroupStart; i < count; ++i) {
      if (!items[i].keyword || MatchOptionKeyword(items[i].keyword) != 0) continue;
      matched = true;
      if (!ApplyKeyword(i, count, items)) {
        ReportError(MSG_DATA_ERROR);
        return 0;
      }
      break;
    }
    if (!matched) {
      if (*gLexPos == '!') {
        ++gLexPos;
        gNegateNext = true;
        gOptionPositive = 0;
        // Going round again skips the reset below, so the negation lasts for exactly the next
        // option.
        continue;
      }
      uint32_t found = count;
      for (uint32_t i = gPositionalCursor; i < count; ++i) {
        // A marker ends the search: values beyond it need a comma first, and a surplus value is an
        // error instead of slipping into the next group.
        if (items[i].flags & OPTF_GROUP) break;
        if (IsPositional(items[i])) {
          found = i;
          break;
        }
      }
      if (found == count) {
        gErrorFlag = 1;
      } else {
        // Set before the value is taken, because an address step or a routine calling
        // MoveOptionParseTo may move the cursor elsewhere, and that must win.
        gPositionalCursor = static_cast<uint16_t>(found + 1);
        TakeValue(found, count, items);
      }
    }
    gNegateNext = false;
    gOptionPositive = 1;
    if (gErrorFlag) {
      ReportError(MSG_DATA_ERROR);
      return 0;
    }
  }
  // Runs once the whole text has parsed, so the routine sees the final variables. The first item
  // on the OK control that has a routine decides the result.
  for (uint16_t i = 0; i < count; ++i)
    if (items[i].controlId == kControlOk && items[i].routine)
      return items[i].routine(nullptr, kControlOk, SETTINGS_APPLY, items[i].aux);
  return 1;
}
