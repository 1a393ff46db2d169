// The dialogs the module has defined and their bound controls. Each control
// has a shown state of its own, which the operator's lines change and which
// reaches the bound variable only before a callback and at closing.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/dialogs/dialogs.h"
#include "records/requests.h"

enum class ControlKind : uint8_t { kEdit, kCheck, kRadio, kList, kButton };

struct Control {
  int32_t id = 0;
  ControlKind kind = ControlKind::kButton;
  void* variable = nullptr;           // the module's variable (none for buttons)
  int32_t editType = 0;               // kEdit*
  int32_t width = 0;                  // 0: no limit of the module's
  uint32_t mask = 0;                  // check box bits
  int32_t value = 0;                  // radio button value
  DialogCallback callback = nullptr;  // button press, list selection
  std::string shownText;              // edit field
  bool shownOn = false;               // check box, radio button
  std::vector<std::string> rows;      // list
  int32_t shownRow = -1;              // list selection, -1 none
  void* window = nullptr;             // the real control, where there is one
};

struct Dialog {
  std::string name;
  DialogCallback init = nullptr;
  std::vector<Control> controls;  // in the order of binding
  bool open = false;
  bool closing = false;
  int32_t closeId = 0;
  void* window = nullptr;  // the real dialog while it is open, where there is one
};

// Bound variables may stand at any address in the module's packed records.
template <typename T>
T LoadVariable(const void* variable) {
  T value;
  memcpy(&value, variable, sizeof(T));
  return value;
}
template <typename T>
void StoreVariable(void* variable, T value) {
  memcpy(variable, &value, sizeof(T));
}

// "IDD_DLGSABOUT", the host's own: list 2004 and a closing button 1.
bool IsHostTemplate(const Dialog& dialog);
// The dialog behind a handle the module passed; a session error if none.
Dialog* CheckedDialog(void* handle, const char* service);
// The dialog the lines and UpdCtl act in; a session error if none is open.
Dialog* TopDialog(const char* what);
Control* FindControl(Dialog* dialog, int32_t id);
// Binds a control (a second binding of the same id replaces the first) and
// shows its variable at once.
void BindControl(Dialog* dialog, const Control& control);

// Variable into the shown state (and onto the screen), and back.
void ShowVariable(Control* control);
void StoreAllShown(Dialog* dialog);

// ---- Controls (controls.cpp): what the shown state means, screen aside ----

// The shown state from the control's variable (a list keeps its rows).
void ShownFromVariable(Control* control);
// The shown state into the control's variable.
void StoreShownValue(const Control& control);
// The most characters the operator can type into an edit field; 0: no limit.
size_t EditLimit(const Control& control);
// Whether the field's type takes the text it kept.
bool EditTakes(const Control& control, const std::string& kept);
// The edit field takes the text the operator typed; false when refused.
bool TypeIntoEdit(Control* control, const std::string& text);
// The `show` line of a control; empty for buttons.
std::string ShownLine(const Control& control);
// Rows of a text list: NUL-terminated texts ended by an empty one.
void ReadTextList(const char* items, std::vector<std::string>* rows);

// What the dialog does when the operator acts, whichever screen reports it:
// a pressed button runs its callback, or closes the dialog with its id; a
// selected list row runs the list's callback. Controls go into their
// variables before each callback and at closing.
void StartDialog(Dialog* dialog);
void ButtonPressed(Dialog* dialog, int32_t id);
void RowSelected(Dialog* dialog, int32_t listId);
// Reads and runs the operator's acts until one closes the dialog;
// `beforeEach` (if given) sees each act's keyword before it runs.
typedef void (*BeforeDialogAct)(Dialog* dialog, const std::string& keyword);
void RunDialogActs(Dialog* dialog, BeforeDialogAct beforeEach);

// ---- The screen (screen_modelled.cpp, screen_win32.cpp) ----------------------
//
// What the operator sees of an open dialog and does in it. The
// Linux host keeps it in each control's shown state; the Windows runner puts
// it on real controls, which then decide what a control shows.
//
// Shows the open dialog, starts it and runs its lines until one closes it.
void RunScreen(Dialog* dialog);
// Finds the real control of a bound one (a session error when the dialog
// has none of its kind); nothing while the dialog has no screen.
void AttachScreen(Dialog* dialog, Control* control);
// The shown state onto the screen, and what the screen shows back into it.
void PaintShown(Control* control);
void ReadShown(Control* control);
// The operator's acts on a control of the open dialog.
bool TypeOnScreen(Control* edit, const std::string& text);
void CheckOnScreen(Control* check, bool on);
void ChooseOnScreen(Dialog* dialog, Control* radio);
void PickOnScreen(Dialog* dialog, Control* list, int32_t row);
void PressOnScreen(Dialog* dialog, int32_t id);
// Takes down the screen of a dialog given up after a session error.
void DropScreen(Dialog* dialog);
