// The dialogs the module has defined and their bound controls. Each control
// has a shown state of its own, which the operator's lines change and which
// reaches the bound variable only before a callback and at closing.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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
};

struct Dialog {
  std::string name;
  DialogCallback init = nullptr;
  std::vector<Control> controls;  // in the order of binding
  bool open = false;
  bool closing = false;
  int32_t closeId = 0;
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

// Variable into the shown state, and back.
void ShowVariable(Control* control);
void StoreShown(const Control& control);
void StoreAllShown(Dialog* dialog);
// The edit field takes the text the operator typed; false when refused.
bool TypeIntoEdit(Control* control, const std::string& text);
// The `show` line of a control; empty for buttons.
std::string ShownLine(const Control& control);
// Rows of a text list: NUL-terminated texts ended by an empty one.
void ReadTextList(const char* items, std::vector<std::string>* rows);
