// ISOOPT: the "Iso options" dialog, which edits the import settings in place.
//
// The controls are bound straight to the live importOptions, and the list
// buttons change its rule table at once. OK stores the record; any other end
// puts back the stored record, or, when nothing is stored yet, the record as
// it was when the dialog opened.
//
// The edit row (five codes and a colour) is a rule of its own: selecting a
// list row loads it, Add appends it. It and the list selection outlive the
// dialog, so the next opening shows them as this one left them.
#include <cstring>

#include "dialogs/settings_dialogs.h"

#include "dialogs/dialog_ids.h"
#include "records/settings.h"
#include "shell/host.h"
#include "shell/settings_storage.h"
#include "shell/winapi.h"

namespace {

const char kIsoTemplate[] = "IDD_DLGISO";
// A list row: the two start codes and the colour, "T1, M - 2".
const char kRuleRowFormat[] = "%s, %s - %d";
// The list starts empty; RefreshRuleList fills it.
const char kNoItems[] = "\0";

// A code field takes the characters of a code, its 6 bytes less the NUL.
constexpr int32_t kCodeWidth = static_cast<int32_t>(kCodeSize - 1);
static_assert(kCodeWidth == 5, "a code of 5 characters");
constexpr int32_t kColorWidth = 5;
constexpr int32_t kDivisorWidth = 6;
constexpr int32_t kRadiusWidth = 8;

ColorRule editRow = {};
int32_t selectedRule = 0;

// A code as a text of at most its 6 bytes: a damaged code with no NUL is cut
// there instead of being read past its field.
struct CodeText {
  char text[kCodeSize + 1];
};

CodeText CodeAsText(const Code code) {
  CodeText out;
  size_t n = CodeLength(code);
  memcpy(out.text, code, n);
  out.text[n] = '\0';
  return out;
}

// A list row's buffer. The longest row: two codes of 6 characters (a
// damaged one has no NUL within its bytes), the format's separators, a
// colour of three digits and the NUL.
constexpr size_t kRuleRowSize = 32;
constexpr size_t kFormatFieldChars = sizeof("%s") - 1;
static_assert(2 * kCodeSize + (sizeof(kRuleRowFormat) - 1 - 3 * kFormatFieldChars) +
                      (sizeof("255") - 1) + 1 <= kRuleRowSize,
              "the longest list row fits");

// The colour is listed as the number the host gave, 0 to 255.
void FormatRuleRow(const ColorRule& rule, char* out) {
  CodeText first = CodeAsText(rule.startCode1);
  CodeText second = CodeAsText(rule.startCode2);
  wsprintfA(out, kRuleRowFormat, first.text, second.text,
            static_cast<int>(rule.color));
}

// Refills list 1010 with the rows in use, in table order, and shows the
// selection again: clearing the list may have changed selectedRule.
void RefreshRuleList() {
  int32_t remembered = selectedRule;
  ClrLstStr(IDC_RULE_LIST);
  char row[kRuleRowSize];
  for (int32_t i = 0; i < RulesInUse(); ++i) {
    FormatRuleRow(importOptions.rules[i], row);
    AddLstStr(IDC_RULE_LIST, row);
  }
  selectedRule = remembered;
  UpdCtl(IDC_RULE_LIST);
}

bool RowSelected() { return selectedRule >= 0 && selectedRule < RulesInUse(); }

void SwapRules(int32_t a, int32_t b) {
  ColorRule kept = importOptions.rules[a];
  importOptions.rules[a] = importOptions.rules[b];
  importOptions.rules[b] = kept;
}

// Picks a colour into `color` unless the user cancels; the field shows the
// colour again either way.
void BrowseColor(uint8_t* color, int32_t field) {
  int32_t picked = GetColorNr();
  if (picked >= 0) *color = static_cast<uint8_t>(picked & 0xFF);
  UpdCtl(field);
}

int32_t XPCALL OnIsoDialogInit(void) {
  RefreshRuleList();
  return 0;
}

// Loads the selected row, match flags included, into the edit row.
int32_t XPCALL OnRuleSelected(void) {
  if (RowSelected()) editRow = importOptions.rules[selectedRule];
  UpdCtlA();
  return 0;
}

// Appends the edit row as the last row; the selection stays where it was.
// With every row in use nothing is added.
int32_t XPCALL OnAddRule(void) {
  int32_t rows = RulesInUse();
  if (rows < kRuleRows) {
    importOptions.rules[rows] = editRow;
    importOptions.ruleCount = rows + 1;
  }
  RefreshRuleList();
  return 0;
}

// Removes the selected row; the rows after it move up and the row that takes
// its place is selected, or the new last row when the last one went. The row
// just past the new end keeps its old contents.
int32_t XPCALL OnDeleteRule(void) {
  if (RowSelected()) {
    int32_t rows = RulesInUse();
    for (int32_t i = selectedRule; i + 1 < rows; ++i) {
      importOptions.rules[i] = importOptions.rules[i + 1];
    }
    importOptions.ruleCount = rows - 1;
    if (selectedRule == rows - 1) --selectedRule;
  }
  RefreshRuleList();
  return 0;
}

// Moves the selected row one place up; the selection follows it.
int32_t XPCALL OnRuleUp(void) {
  if (RowSelected() && selectedRule > 0) {
    SwapRules(selectedRule, selectedRule - 1);
    --selectedRule;
  }
  RefreshRuleList();
  return 0;
}

// Moves the selected row one place down; the selection follows it.
int32_t XPCALL OnRuleDown(void) {
  if (RowSelected() && selectedRule + 1 < RulesInUse()) {
    SwapRules(selectedRule, selectedRule + 1);
    ++selectedRule;
  }
  RefreshRuleList();
  return 0;
}

int32_t XPCALL OnBrowseRuleColor(void) {
  BrowseColor(&editRow.color, IDC_RULE_COLOR);
  return 0;
}

int32_t XPCALL OnBrowseDot1Color(void) {
  BrowseColor(&importOptions.dotColor[0], IDC_DOT1_COLOR);
  return 0;
}

int32_t XPCALL OnBrowseDot2Color(void) {
  BrowseColor(&importOptions.dotColor[1], IDC_DOT2_COLOR);
  return 0;
}

void BindOptionControls(DialogHandle dialog) {
  CHKCTL(dialog, IDC_LINE_NUMBERS, 0, 0, &importOptions.flags, kFlagLineNumbers, 0);
  CHKCTL(dialog, IDC_RELATIVE_IJ, 0, 0, &importOptions.flags, kFlagRelativeIJ, 0);
  EDCTL(dialog, IDC_DIVISOR, 0, kEditIntAlt, kDivisorWidth, &importOptions.divisor, 0);
}

void BindRuleControls(DialogHandle dialog) {
  LSTCTL(dialog, IDC_RULE_LIST, 0, 0, &selectedRule, kNoItems, OnRuleSelected, 0);
  BTNCTL(dialog, IDC_RULE_ADD, 0, 0, OnAddRule, 0);
  BTNCTL(dialog, IDC_RULE_DELETE, 0, 0, OnDeleteRule, 0);
  BTNCTL(dialog, IDC_RULE_UP, 0, 0, OnRuleUp, 0);
  BTNCTL(dialog, IDC_RULE_DOWN, 0, 0, OnRuleDown, 0);
  for (int k = 0; k < kCodesPerRule; ++k) {
    EDCTL(dialog, IDC_START_CODE1 + k, 0, kEditText, kCodeWidth, editRow.codes[k], 0);
  }
  EDCTL(dialog, IDC_RULE_COLOR, 0, kEditByte, kColorWidth, &editRow.color, 0);
  BTNCTL(dialog, IDC_RULE_BROWSE, 0, 0, OnBrowseRuleColor, 0);
}

// Dot rule i: its code, radius and colour fields and its Browse button.
void BindDotControls(DialogHandle dialog, int i, int32_t firstField,
                     int32_t browse, DialogCallback onBrowse) {
  EDCTL(dialog, firstField, 0, kEditText, kCodeWidth, importOptions.dotCodes[i], 0);
  EDCTL(dialog, firstField + 1, 0, kEditFloat, kRadiusWidth, &importOptions.dotRadius[i], 0);
  EDCTL(dialog, firstField + 2, 0, kEditByte, kColorWidth, &importOptions.dotColor[i], 0);
  BTNCTL(dialog, browse, 0, 0, onBrowse, 0);
}

}  // namespace

// Runs the dialog to its end. Cancel first puts back the record as it was at
// opening, then the stored record over it where one is stored, so that Cancel
// undoes the dialog even before anything has been stored.
int32_t EditImportOptions(void* moduleInstance) {
  ImportOptions atOpening = importOptions;
  DialogHandle dialog = DefDlg(kIsoTemplate, 0, 0, OnIsoDialogInit, 0, 0);
  BindOptionControls(dialog);
  BindRuleControls(dialog);
  BindDotControls(dialog, 0, IDC_DOT1_CODE, IDC_DOT1_BROWSE, OnBrowseDot1Color);
  BindDotControls(dialog, 1, IDC_DOT2_CODE, IDC_DOT2_BROWSE, OnBrowseDot2Color);
  bool confirmed = XPDlog(dialog, moduleInstance, 0) == IDC_OK;
  RelDlg(dialog);
  if (confirmed) {
    SaveImportOptions();
  } else {
    importOptions = atOpening;
    ReloadImportOptions();
  }
  return CmdEnd();
}
