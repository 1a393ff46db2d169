// The five binders: each binds a control of the open or defined dialog to
// the module's variable.
#include <string>

#include "host/base/error.h"
#include "host/base/text.h"
#include "host/dialogs/dialog.h"
#include "shell/host.h"

namespace {

// The one control of the host's own template that the module may bind.
constexpr int32_t kHostList = 2004;

// Id and kind must both match: in the host's dialog a list 2004 passes, a button 2004 doesn't.
// Dialogs of other templates aren't restricted.
void CheckHostControl(const Dialog& dialog, int32_t id, ControlKind kind) {
  if (IsHostTemplate(dialog) && !(id == kHostList && kind == ControlKind::kList)) {
    SessionError("the host's dialog " + Quote(dialog.name) + " has no such control " +
                 std::to_string(id));
  }
}

// The common end of the five binders. The handle is resolved first, because the check for the
// host's template needs the dialog.
void Bind(DialogHandle handle, const char* service, Control control) {
  Dialog* dialog = CheckedDialog(handle, service);
  CheckHostControl(*dialog, control.id, control.kind);
  // BindControl shows the variable at once and so reads through the pointer, which is why null is
  // refused before it.
  if (control.kind != ControlKind::kButton && !control.variable) {
    SessionError(std::string(service) + " of control " + std::to_string(control.id) +
                 " without a variable");
  }
  BindControl(dialog, control);
}

// A control of the kind bound to the module's variable (none for buttons).
Control NewControl(int32_t id, ControlKind kind, void* variable = nullptr) {
  Control c;
  c.id = id;
  c.kind = kind;
  c.variable = variable;
  return c;
}

}  // namespace

XPHOST void XPCALL EDCTL(DialogHandle dialog, int32_t control, int32_t, int32_t type, int32_t width,
                         void* variable, int32_t) {
  // The type decides how many bytes are read and written at the variable. An unknown one is
  // refused here because ShownEditText would treat it as text.
  if (type != kEditText && type != kEditByte && type != kEditInt && type != kEditIntAlt &&
      type != kEditFloat) {
    SessionError("EDCTL of control " + std::to_string(control) + " with type " +
                 std::to_string(type));
  }
  if (width < 0)
    SessionError("EDCTL of control " + std::to_string(control) + " with a negative width");
  Control c = NewControl(control, ControlKind::kEdit, variable);
  c.editType = type;
  c.width = width;
  Bind(dialog, "EDCTL", c);
}

XPHOST void XPCALL CHKCTL(DialogHandle dialog, int32_t control, int32_t, int32_t, uint32_t* word,
                          uint32_t mask, int32_t) {
  Control c = NewControl(control, ControlKind::kCheck, word);
  c.mask = mask;
  Bind(dialog, "CHKCTL", c);
}

XPHOST void XPCALL RBCTL(DialogHandle dialog, int32_t control, int32_t, int32_t, int32_t* variable,
                         int32_t value, int32_t) {
  // Radio buttons of a group share one variable, each with a value of its own.
  Control c = NewControl(control, ControlKind::kRadio, variable);
  c.value = value;
  Bind(dialog, "RBCTL", c);
}

XPHOST void XPCALL LSTCTL(DialogHandle dialog, int32_t control, int32_t, int32_t, int32_t* selected,
                          const char* items, DialogCallback onSelect, int32_t) {
  Control c = NewControl(control, ControlKind::kList, selected);
  c.callback = onSelect;
  // The rows are copied at binding, so later changes to the module's text don't show.
  ReadTextList(items, &c.rows);
  Bind(dialog, "LSTCTL", c);
}

XPHOST void XPCALL BTNCTL(DialogHandle dialog, int32_t control, int32_t, int32_t,
                          DialogCallback onClick, int32_t) {
  Control c = NewControl(control, ControlKind::kButton);
  // A null callback is allowed: ButtonPressed then closes the dialog with this id.
  c.callback = onClick;
  Bind(dialog, "BTNCTL", c);
}
