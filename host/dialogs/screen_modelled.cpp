// The modelled screen of the Linux host: a dialog has no window, each
// control's shown state is what the operator sees, and the operator's lines
// change it as the real controls of the Windows runner would.
#include "host/dialogs/dialog.h"

void RunScreen(Dialog* dialog) {
  StartDialog(dialog);
  RunDialogActs(dialog, nullptr);
}

void AttachScreen(Dialog*, Control*) {}
void PaintShown(Control*) {}
void ReadShown(Control*) {}
void DropScreen(Dialog*) {}

bool TypeOnScreen(Control* edit, const std::string& text) { return TypeIntoEdit(edit, text); }

void CheckOnScreen(Control* check, bool on) { check->shownOn = on; }

// The radio buttons bound to one variable are one group: choosing one
// clears the others.
void ChooseOnScreen(Dialog* dialog, Control* radio) {
  for (Control& c : dialog->controls) {
    if (c.kind == ControlKind::kRadio && c.variable == radio->variable) c.shownOn = false;
  }
  radio->shownOn = true;
}

void PickOnScreen(Dialog* dialog, Control* list, int32_t row) {
  list->shownRow = row;
  RowSelected(dialog, list->id);
}

void PressOnScreen(Dialog* dialog, int32_t id) { ButtonPressed(dialog, id); }
