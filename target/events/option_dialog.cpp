/*
 * Carries an option table between its bound variables and the controls of a dialog.
 * RunOptionDialog hands a TOptDialog to the host, which calls SetupWindow and then Command for the
 * notifications. The variables fill the controls first, and OK sends the table through
 * StoreControls, which writes them back. Values are parsed through gLexPos, with failures in
 * gErrorFlag and gCustomMessage, so both are cleared before a store. A callback that returns 0 to
 * a notification has the controls filled again from the variables.
 */
#include "target/events/option_dialog.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "engine/command_lexer.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "engine/messages.h"
#include "engine/text_routines.h"
#include "target/events/masked_values.h"

namespace {

OptionDialogHost* gDialogHost = nullptr;
// Set when a store's failure has been shown in the status bar already.
bool gStoreFailureShown = false;

// A callback that keeps asking for a fresh start would hold the dialog forever.
constexpr int kMaxInitialisationRestarts = 8;
// Value controls are read up to this many characters.
constexpr size_t kValueTextSize = 33;

uint32_t Word(const void* p) { return p ? *static_cast<const uint32_t*>(p) : 0; }

// The text a value item shows in its edit control.
void FormatValueText(const OptionItem& item, char* out, size_t size) {
  // The label stands in front of the value in the same control, which is why StoreControls has to
  // strip it again.
  const char* label = item.label ? item.label : "";
  uint8_t t = OptionTypeOf(item);
  uint32_t v = LoadOptionVariable(item);
  char masked[40];
  switch (t) {
    case OPT_MASKED8:
    case OPT_MASKED16:
    case OPT_MASKED32: {
      FormatMaskedValue(masked, sizeof masked, v, LoadOptionMask(item), t == OPT_MASKED32 ? 8 : 4);
      FormatToBuffer(out, size, "%s%s", label, masked);
      return;
    }
    case OPT_MASKED64: {
      // Word 0 is the low half, so word 1 is printed first. Without a mask pointer every bit
      // counts.
      const auto* words = static_cast<const uint32_t*>(item.target);
      const auto* masks = static_cast<const uint32_t*>(item.auxPointer);
      char low[40];
      FormatMaskedValue(masked, sizeof masked, words[1], masks ? masks[1] : 0xFFFFFFFFu, 8);
      FormatMaskedValue(low, sizeof low, words[0], masks ? masks[0] : 0xFFFFFFFFu, 8);
      FormatToBuffer(out, size, "%s%s%s", label, masked, low);
      return;
    }
    case OPT_HEX8: FormatToBuffer(out, size, "%s%02X", label, v); return;
    case OPT_HEX16:
      // Here aux is the field width in digits: with 2, a variable of 0x1234 shows as 34.
      // FieldLimit applies the same widths when the text is read back.
      if (item.aux == 2) FormatToBuffer(out, size, "%s%02X", label, v & 0xFF);
      else FormatToBuffer(out, size, "%s%04X", label, v);
      return;
    case OPT_HEX32:
      if (item.aux == 2) FormatToBuffer(out, size, "%s%02X", label, v & 0xFF);
      else if (item.aux == 4) FormatToBuffer(out, size, "%s%04X", label, v & 0xFFFF);
      else FormatToBuffer(out, size, "%s%08X", label, v);
      return;
    case OPT_HEX64: FormatToBuffer(out, size, "%s%08X%08X", label, Word(item.auxPointer), v); return;
    case OPT_DEC8:
    case OPT_DEC16: FormatToBuffer(out, size, "%s%d", label, v); return;
    case OPT_DEC32: FormatToBuffer(out, size, "%s%ld", label, v); return;
    case OPT_DOUBLE: {
      // target holds the high word of the double and auxPointer the low word: 0x3FF00000 and 0
      // show as 1.
      uint64_t bits = (static_cast<uint64_t>(v) << 32) | Word(item.auxPointer);
      std::snprintf(out, size, "%s%.8g", label, std::bit_cast<double>(bits));
      return;
    }
    default: FormatToBuffer(out, size, "%s%08X", label, v); return;
  }
}

}  // namespace

void SetOptionDialogHost(OptionDialogHost* host) { gDialogHost = host; }

int RunOptionDialog(uint16_t dialogId, uint16_t helpContext, uint16_t count, const OptionItem* items) {
  gErrorFlag = 0;
  gCustomMessage[0] = 0;
  if (!gDialogHost) return 0;
  TOptDialog dialog(helpContext, count, items);
  // An end result other than 1 counts as Cancel.
  return gDialogHost->RunModal(dialogId, dialog) == 1 ? 1 : 0;
}

void TOptDialog::SetupWindow(DialogControls& controls) { InitialiseControls(controls, true); }

void TOptDialog::InitialiseControls(DialogControls& controls, bool first) {
  // Combo entries are appended once: on the first pass, also when a callback restarts it.
  uint16_t choicesAdded = 0;
  int restarts = 0;
  // Items run in table order, so a later item can refine what an earlier one enabled. choicesAdded
  // marks how far combo entries have been appended: when the callback at item 5 restarts the pass
  // it becomes 6, and items 0 to 5 append nothing the second time.
  for (uint16_t i = 0; i < count_; ++i) {
    const OptionItem& item = items_[i];
    uint8_t t = OptionTypeOf(item);
    uint16_t id = item.controlId;
    // An item without a control belongs to the console alone.
    if (!id && !IsOptionCallback(t)) continue;
    if (IsOptionValueType(t)) {
      if (id) {
        char text[64];
        FormatValueText(item, text, sizeof text);
        controls.SetControlText(id, text);
      }
    } else if (IsOptionBits(t) || IsOptionOff(t)) {
      controls.SetCheck(id, OptionItemChecked(item));
      // A check box needs this in both states, since a cleared one has to disable the controls
      // that follow.
      if (item.flags & (OPTF_ENABLES_NEXT | OPTF_DISABLES_NEXT)) RunDependency(controls, i);
    } else if (IsOptionRadio(t)) {
      bool checked = OptionItemChecked(item);
      controls.SetCheck(id, checked);
      // A button that is off leaves other controls alone; running its dependency could undo what
      // the chosen button of the group has set.
      if (checked && (item.flags & (OPTF_ENABLES_NEXT | OPTF_DISABLES_NEXT))) RunDependency(controls, i);
    } else if (IsOptionChoice(t)) {
      const char* label = item.label ? item.label : "";
      if (first && i >= choicesAdded) controls.AddChoice(id, label);
      if (OptionItemChecked(item)) controls.SelectChoice(id, label);
    } else if (t == OPT_TEXT) {
      controls.SetControlText(id, item.label ? item.label : "");
    } else if (IsOptionCallback(t) && item.routine) {
      int result = item.routine(&controls, id, SETTINGS_INIT_CONTROL, item.aux);
      // A result of 0 starts the pass again at item 0. Once the restart limit is reached, a
      // further 0 is taken as done and the pass goes on.
      if (result == kSettingsRunDependency) {
        RunDependency(controls, i);
      } else if (result == 0 && restarts < kMaxInitialisationRestarts) {
        ++restarts;
        if (first && i + 1 > choicesAdded) choicesAdded = static_cast<uint16_t>(i + 1);
        i = static_cast<uint16_t>(-1);  // the loop's increment starts again at item 0
        continue;
      }
    }
    if ((item.flags & OPTF_DISABLED) && id) controls.EnableControl(id, false);
    if (first && i + 1 > choicesAdded) choicesAdded = static_cast<uint16_t>(i + 1);
  }
}

// Walks the items behind from, up to but not including one with OPTF_RUN_END, and enables or
// disables their controls. The head's state comes from its control, not its variable, so a click
// takes effect before anything is stored.
void TOptDialog::RunDependency(DialogControls& controls, uint16_t from) {
  const OptionItem& head = items_[from];
  bool enabled = controls.IsChecked(head.controlId);
  uint16_t j = static_cast<uint16_t>(from + 1);
  if (head.flags & OPTF_DISABLES_NEXT) {
    enabled = !enabled;
    // A radio head that disables also passes over the item right behind it: with from at 4 the run
    // begins at 6, not 5.
    if (IsOptionRadio(OptionTypeOf(head))) ++j;
  }
  for (; j < count_ && !(items_[j].flags & OPTF_RUN_END); ++j) {
    const OptionItem& item = items_[j];
    uint8_t t = OptionTypeOf(item);
    if (!item.controlId) continue;
    if (!enabled) {
      controls.EnableControl(item.controlId, false);
      continue;
    }
    // This test reads the variable, not the check box; it stays right during the dialog because
    // Command stores such a box on a click.
    if (IsOptionOff(t) && (item.flags & OPTF_TAKES_NEXT) && !OptionItemChecked(item)) {
      // Its value field follows the check box, which is off.
      controls.EnableControl(item.controlId, true);
      if (j + 1 < count_ && items_[j + 1].controlId) controls.EnableControl(items_[j + 1].controlId, false);
      ++j;
      continue;
    }
    controls.EnableControl(item.controlId, !(item.flags & OPTF_DISABLED));
    // A cleared box inside the run governs the controls behind it, so the walk stops here and
    // leaves them as they are instead of enabling them.
    if ((IsOptionBits(t) || IsOptionOff(t)) && (item.flags & OPTF_ENABLES_NEXT) && !controls.IsChecked(item.controlId)) break;
  }
}

int TOptDialog::Command(DialogControls& controls, uint16_t id, ControlNotify notify) {
  // A control taking the focus is news for a combo box's callback alone: a focused OK button
  // is no OK, a focused check box no click.
  if (notify == ControlNotify::FocusGained) {
    if (id == kControlOk || id == kControlCancel || id == kControlHelp) return kStayOpen;
    uint16_t i = 0;
    while (i < count_ && items_[i].controlId != id) ++i;
    if (i == count_ || OptionTypeOf(items_[i]) != OPT_CALLBACK) return kStayOpen;
  }
  if (id == kControlOk) {
    switch (StoreControls(controls, true)) {
      case Store::kDone: return 1;
      case Store::kStayOpen: return kStayOpen;
      case Store::kFailed: return 0;
    }
  }
  if (id == kControlCancel) return 0;
  if (id == kControlHelp) {
    controls.ShowHelp(helpContext_);
    return kStayOpen;
  }
  // The first item with this id receives the notification; an id outside the table is ignored.
  uint16_t i = 0;
  while (i < count_ && items_[i].controlId != id) ++i;
  if (i == count_) return kStayOpen;
  const OptionItem& item = items_[i];
  uint8_t t = OptionTypeOf(item);
  int result = 1;
  if (t == OPT_CALLBACK && item.routine) {
    result = item.routine(&controls, id, SETTINGS_NOTIFY, item.aux);
  } else if (t == OPT_CALLBACK_STORE && item.routine) {
    // The variables are brought up to date before the routine runs, and a refused value keeps it
    // from being called. Passing false holds back the callback on the OK control, which must wait
    // for OK itself.
    switch (StoreControls(controls, false)) {
      case Store::kDone: break;
      case Store::kStayOpen: return kStayOpen;
      case Store::kFailed: return 0;
    }
    result = item.routine(&controls, id, SETTINGS_NOTIFY, item.aux);
  } else if (t == OPT_CALLBACK_SELECT && item.routine) {
    // For any other notification result stays 1, so the controls are not filled again.
    if (notify == ControlNotify::SelectionChanged) result = item.routine(&controls, id, SETTINGS_NOTIFY, item.aux);
  } else if (IsOptionRadio(t)) {
    // The radio buttons bound to one variable are one group: the click chooses one of them.
    for (uint16_t j = 0; j < count_; ++j)
      if (j != i && items_[j].target == item.target && IsOptionRadio(OptionTypeOf(items_[j])) && items_[j].controlId)
        controls.SetCheck(items_[j].controlId, false);
    controls.SetCheck(id, true);
  } else if (IsOptionOff(t)) {
    // Stored at once instead of on OK, because RunDependency and a refill read this variable. With
    // aux 5, clearing the box stores 5 and setting it stores 0.
    StoreOptionVariable(item, controls.IsChecked(id) ? 0 : item.aux);
    // The value field that follows the check box goes with it.
    if ((item.flags & OPTF_TAKES_NEXT) && i + 1 < count_ && items_[i + 1].controlId)
      controls.EnableControl(items_[i + 1].controlId, controls.IsChecked(id));
  }
  // Passing false keeps combo boxes from getting their entries twice. Text typed but not yet
  // stored is replaced by the variables' values.
  if (result == 0) InitialiseControls(controls, false);
  if (item.flags & (OPTF_ENABLES_NEXT | OPTF_DISABLES_NEXT)) RunDependency(controls, i);
  return kStayOpen;
}

// Writes the controls back in table order and stops at the first refusal; what was stored before
// it stays stored. A callback in the table therefore sees the new values of the items above it,
// but not yet those below.
TOptDialog::Store TOptDialog::StoreControls(DialogControls& controls, bool onOk) {
  gErrorFlag = 0;
  gCustomMessage[0] = 0;
  gStoreFailureShown = false;
  for (uint16_t i = 0; i < count_; ++i) {
    const OptionItem& item = items_[i];
    uint8_t t = OptionTypeOf(item);
    uint16_t id = item.controlId;
    if (!id) continue;
    if (IsOptionValueType(t)) {
      char text[kValueTextSize];
      controls.GetControlText(id, text, sizeof text);
      const char* p = text;
      size_t labelLength = item.label ? std::strlen(item.label) : 0;
      // The label may have been typed over, so it is skipped only when it is still there. With the
      // label A= both A=1F and 1F read as 0x1F.
      if (labelLength && std::strncmp(p, item.label, labelLength) == 0) p += labelLength;
      gLexPos = p;
      {
        // The controls show hexadecimal text, whatever radix the console works in.
        RadixScope hex(16);
        ReadOptionValue(item);
      }
      RequireFieldEnd();
      if (gErrorFlag) {
        ReportOptionStoreFailure();
        controls.SelectControlText(id);
        return Store::kStayOpen;
      }
    } else if (IsOptionBits(t)) {
      uint32_t v = LoadOptionVariable(item);
      // Starting from the current value keeps bits that belong to other items of the same
      // variable.
      StoreOptionVariable(item, controls.IsChecked(id) ? (v | item.aux) : (v & ~item.aux));
    } else if (IsOptionOff(t)) {
      // A cleared box stores its off value and skips the next item, whose text would otherwise be
      // read and stored as well. A set box stores nothing here and leaves the value to that next
      // item.
      if (!controls.IsChecked(id)) {
        StoreOptionVariable(item, item.aux);
        ++i;
      }
    } else if (IsOptionRadio(t)) {
      // A button that is off writes nothing, so the order of the group's buttons does not matter.
      if (controls.IsChecked(id)) StoreOptionVariable(item, item.aux);
    } else if (IsOptionChoice(t)) {
      char selected[128];
      controls.GetSelectedChoice(id, selected, sizeof selected);
      // Each entry is an item of its own, recognised by its text alone. Entries of one combo box
      // need different labels, or the last match decides.
      if (std::strcmp(selected, item.label ? item.label : "") == 0) StoreOptionVariable(item, item.aux);
    } else if (IsOptionCallback(t) && item.routine) {
      // A store made for another callback must not apply the settings, so the OK item waits for
      // the real OK.
      if (id == kControlOk && !onOk) continue;
      if (item.routine(&controls, id, SETTINGS_APPLY, item.aux) != 0) continue;
      // A refusal the routine has shown, or one without a reason, leaves the dialog for a
      // correction. A library text means the probe did not take the settings: nothing was
      // applied, so the dialog must not end as if it had been.
      if (!gStoreFailureShown) {
        // ReportOptionStoreFailure fills gCustomMessage too, so the text can be read as a probe
        // refusal only while gStoreFailureShown is false. Testing the text first would close the
        // dialog on an ordinary refused value.
        if (gCustomMessage[0] != 0) return Store::kFailed;
        if (gErrorFlag) ReportOptionStoreFailure();
      }
      controls.SelectControlText(id);
      return Store::kStayOpen;
    }
  }
  return Store::kDone;
}

void ReportOptionStoreFailure() {
  int n = IsMessageNumber(gErrorFlag) ? gErrorFlag : MSG_DATA_ERROR;
  CopyString(gCustomMessage, sizeof gCustomMessage, LoadMessageText(static_cast<MessageNumber>(n)));
  // Tells StoreControls that the message is already on show, so it neither reports again nor ends
  // the dialog.
  gStoreFailureShown = true;
  ReportStatus(0x1000, 4);
}
