// Modal dialogs: DefDlg defines one from a template name, XPDlog runs it
// on the screen (screen_modelled.cpp, screen_win32.cpp), which takes the
// operator's acts until one closes it, RelDlg releases it. Also the
// services that act in the open dialog, and what the dialog does when the
// operator presses a button or selects a list row.
#include <memory>

#include "host/base/error.h"
#include "host/base/text.h"
#include "host/base/transcript.h"
#include "host/dialogs/dialog.h"
#include "host/platform/loader.h"
#include "shell/host.h"

namespace {

// Runs the module's modal dialogs and carries the operator's acts to the innermost open one.
// XPDlog pushes a dialog and hands it to RunScreen; RunDialogActs then draws acts from the source
// set by SetDialogActs until Close marks the dialog. An act comes back in through functions such
// as ClickButton, which find the control and pass the act to the screen. What the controls show
// goes into the module's variables before a button or selection callback and at closing, and
// returns from them through ShowVariable.
const char kAboutTemplate[] = "IDD_DLGSABOUT";
constexpr int32_t kOk = 1;
constexpr int32_t kCancel = 2;
// A template name longer than this is taken as unended.
constexpr size_t kMaxTemplateName = 256;

struct Dialogs {
  // Separate allocations keep each dialog's address fixed while the vector grows; the module holds
  // those addresses as handles.
  std::vector<std::unique_ptr<Dialog>> defined;  // defined and not released
  // Points into `defined` without owning, so RelDlg must refuse a dialog that is listed here.
  std::vector<Dialog*> open;                     // innermost last
  // Not owned: whoever sets it must keep it alive while dialogs run, or set null.
  DialogActs* acts = nullptr;                    // of the running session
};

Dialogs state;

// A callback reads the bound variables, so they are brought up to date before it is called.
void RunCallback(Dialog* dialog, DialogCallback callback, const std::string& what) {
  StoreAllShown(dialog);
  int32_t result = callback();
  if (result != 0) {
    SessionError("the " + what + " callback of dialog " + Quote(dialog->name) + " returned " +
                 std::to_string(result) + " instead of 0");
  }
}

// The dialog isn't taken down here; the loop in RunDialogActs sees the flag once the current act
// has returned.
void Close(Dialog* dialog, int32_t id) {
  StoreAllShown(dialog);
  dialog->closing = true;
  dialog->closeId = id;
}

// The control of the open dialog that the line names, of the kind it needs.
Control* LineControl(const char* what, int32_t id, ControlKind kind) {
  Dialog* dialog = TopDialog(what);
  Control* c = FindControl(dialog, id);
  if (!c)
    SessionError("dialog " + Quote(dialog->name) + " has no bound control " + std::to_string(id));
  if (c->kind != kind)
    SessionError(std::string(what) + ": control " + std::to_string(id) + " is another kind");
  return c;
}

Control* ListControl(const char* service, int32_t id) {
  return LineControl(service, id, ControlKind::kList);
}

}  // namespace

// Next reads an act and gives its keyword, beforeEach sees that, and only then does Run carry it
// out. A callback run by an act may open another dialog, which has to close before this loop goes
// on.
void RunDialogActs(Dialog* dialog, BeforeDialogAct beforeEach) {
  std::string keyword;
  while (!dialog->closing) {
    // A missing source counts as a session that has ended, since nothing could close the dialog.
    if (!state.acts || !state.acts->Next(&keyword)) {
      SessionError("the session ended with dialog " + Quote(dialog->name) + " open");
    }
    if (beforeEach) beforeEach(dialog, keyword);
    state.acts->Run();
  }
}

// Replaces what the control shows by its variable's value, so an entry in it that hasn't been
// stored yet is lost.
void ShowVariable(Control* c) {
  ReadShown(c);  // a list keeps the rows it shows
  ShownFromVariable(c);
  PaintShown(c);
}

// Stores in the order of binding, so of two edit fields on one variable the later one wins.
void StoreAllShown(Dialog* dialog) {
  for (Control& c : dialog->controls) {
    ReadShown(&c);
    StoreShownValue(c);
  }
}

void StartDialog(Dialog* dialog) {
  for (Control& c : dialog->controls) ShowVariable(&c);
  if (!dialog->init) return;
  // The controls are already shown when init runs. A variable it changes must be followed by
  // UpdCtl or UpdCtlA, or the old shown value is written back over it at the next store.
  int32_t result = dialog->init();
  if (result != 0)
    SessionError("the init callback of dialog " + Quote(dialog->name) + " returned " +
                 std::to_string(result) + " instead of 0");
}

void ButtonPressed(Dialog* dialog, int32_t id) {
  Control* c = FindControl(dialog, id);
  // The callback decides whether a button closes the dialog: one bound without it closes with its
  // own id, as does an id with nothing bound.
  if (c && c->kind == ControlKind::kButton && c->callback) {
    RunCallback(dialog, c->callback, "button " + std::to_string(id));
  } else {
    Close(dialog, id);
  }
}

void RowSelected(Dialog* dialog, int32_t listId) {
  Control* c = FindControl(dialog, listId);
  // With no callback for the list, the selection still has to reach its variable, which the other
  // branch sees to.
  DialogCallback onSelect = c ? c->callback : nullptr;
  if (onSelect) {
    RunCallback(dialog, onSelect, "selection");
  } else {
    StoreAllShown(dialog);
  }
}

bool IsHostTemplate(const Dialog& dialog) { return dialog.name == kAboutTemplate; }

// Searches by address and doesn't read through the handle before it is found, so an unknown one
// can be reported.
Dialog* CheckedDialog(void* handle, const char* service) {
  for (const std::unique_ptr<Dialog>& d : state.defined) {
    if (d.get() == handle) return d.get();
  }
  SessionError(std::string(service) + " with a dialog handle that DefDlg did not give");
}

Dialog* TopDialog(const char* what) {
  if (state.open.empty()) SessionError(std::string(what) + " with no dialog open");
  return state.open.back();
}

// The result points into `controls` and lasts only until a new control is bound, which may move
// them all.
Control* FindControl(Dialog* dialog, int32_t id) {
  for (Control& c : dialog->controls) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

void BindControl(Dialog* dialog, const Control& control) {
  Control* old = FindControl(dialog, control.id);
  if (old) {
    *old = control;
  } else {
    dialog->controls.push_back(control);
    // Taken only now, because push_back may have moved the earlier controls.
    old = &dialog->controls.back();
  }
  // Comes before ShowVariable: the record just copied in has no window yet, and painting needs the
  // one found here.
  AttachScreen(dialog, old);
  ShowVariable(old);
}

void SetDialogActs(DialogActs* acts) { state.acts = acts; }

std::string OpenDialogName() {
  return state.open.empty() ? std::string() : state.open.back()->name;
}

// The session's acts stay: they belong to the runner, not to a drawing.
void ResetDialogs() {
  // Must precede the new state below, which frees the dialogs these pointers lead to.
  for (Dialog* d : state.open) DropScreen(d);
  DialogActs* acts = state.acts;
  state = Dialogs();
  state.acts = acts;
}

XPHOST DialogHandle XPCALL DefDlg(const char* templateName, int32_t, int32_t, DialogCallback init,
                                  int32_t, int32_t) {
  if (!templateName) SessionError("DefDlg without a template name");
  size_t n = 0;
  while (n < kMaxTemplateName && templateName[n] != '\0') ++n;
  // n stops at 256 when no NUL was found, so the longest name taken has 255 characters.
  if (n == 0 || n == kMaxTemplateName)
    SessionError("DefDlg with an empty or unended template name");
  std::unique_ptr<Dialog> dialog(new Dialog);
  dialog->name.assign(templateName, n);
  dialog->init = init;
  state.defined.push_back(std::move(dialog));
  return state.defined.back().get();
}

XPHOST int32_t XPCALL XPDlog(DialogHandle handle, void* moduleInstance, int32_t) {
  Dialog* dialog = CheckedDialog(handle, "XPDlog");
  // Only a dialog of the module's own must come with the module's instance.
  if (!IsHostTemplate(*dialog) && moduleInstance != ModuleInstance()) {
    SessionError("XPDlog of " + Quote(dialog->name) + " with another instance than the module's");
  }
  if (dialog->open) SessionError("XPDlog of " + Quote(dialog->name) + ", which is open already");
  Say("dialog " + Quote(dialog->name));
  dialog->open = true;
  // Clears the mark of the last closing, without which a second run would end at once.
  dialog->closing = false;
  state.open.push_back(dialog);
  // Returns once an act has closed the dialog, so closeId is set by then.
  RunScreen(dialog);
  state.open.pop_back();
  dialog->open = false;
  Say("dialog closed " + std::to_string(dialog->closeId));
  return dialog->closeId;
}

XPHOST void XPCALL RelDlg(DialogHandle handle) {
  Dialog* dialog = CheckedDialog(handle, "RelDlg");
  if (dialog->open) SessionError("RelDlg of " + Quote(dialog->name) + " while it is open");
  for (size_t i = 0; i < state.defined.size(); ++i) {
    if (state.defined[i].get() == dialog) {
      // Erasing the owner frees the dialog and its controls, and the handle is no longer valid.
      state.defined.erase(state.defined.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

XPHOST void XPCALL UpdCtl(int32_t control) {
  Dialog* dialog = TopDialog("UpdCtl");
  Control* c = FindControl(dialog, control);
  if (!c) SessionError("UpdCtl of control " + std::to_string(control) + ", which is not bound");
  ShowVariable(c);
}

XPHOST void XPCALL UpdCtlA(void) {
  Dialog* dialog = TopDialog("UpdCtlA");
  for (Control& c : dialog->controls) ShowVariable(&c);
}

XPHOST void XPCALL ClrLstStr(int32_t control) {
  Control* c = ListControl("ClrLstStr", control);
  ReadShown(c);
  c->rows.clear();
  c->shownRow = -1;
  // The braces make the value a 32-bit integer, the size StoreVariable then writes. It is stored
  // now and not at the next callback, so that variable and empty list agree.
  StoreVariable(c->variable, int32_t{-1});
  PaintShown(c);
}

XPHOST void XPCALL AddLstStr(int32_t control, const char* text) {
  Control* c = ListControl("AddLstStr", control);
  if (!text) SessionError("AddLstStr without a text");
  ReadShown(c);
  // The row is a copy, so the module may reuse its text.
  c->rows.emplace_back(text);
  PaintShown(c);
}

bool TypeIntoField(int32_t id, const std::string& text) {
  return TypeOnScreen(LineControl("set", id, ControlKind::kEdit), text);
}

void CheckBox(int32_t id, bool on) {
  CheckOnScreen(LineControl("check", id, ControlKind::kCheck), on);
}

void ChooseRadio(int32_t id) {
  Control* chosen = LineControl("choose", id, ControlKind::kRadio);
  ChooseOnScreen(TopDialog("choose"), chosen);
}

void PickRow(int32_t id, int64_t row) {
  Control* c = ListControl("pick", id);
  ReadShown(c);
  // Compared in 64 bits before the cast below, which would turn 4294967296 into row 0.
  if (row >= static_cast<int64_t>(c->rows.size())) {
    SessionError("list " + std::to_string(id) + " has no row " + std::to_string(row));
  }
  PickOnScreen(TopDialog("pick"), c, static_cast<int32_t>(row));
}

void ClickButton(int32_t id) {
  Dialog* dialog = TopDialog("click");
  Control* c = FindControl(dialog, id);
  if (c && c->kind != ControlKind::kButton) {
    SessionError("click: control " + std::to_string(id) + " is not a button");
  }
  // The host's dialog has no callback for its closing buttons, so 1 and 2 are let through by id;
  // another id needs a bound button with a callback.
  if (!(c && c->callback) && IsHostTemplate(*dialog) && id != kOk && id != kCancel) {
    SessionError("the host's dialog " + Quote(dialog->name) + " has no button " +
                 std::to_string(id));
  }
  PressOnScreen(dialog, id);
}

std::vector<std::string> ShownLines() {
  Dialog* dialog = TopDialog("show");
  std::vector<std::string> lines;
  for (Control& c : dialog->controls) {
    // The screen may hold newer values than the record, so each control is read before its line is
    // made.
    ReadShown(&c);
    std::string shown = ShownLine(c);
    if (!shown.empty()) lines.push_back(shown);
  }
  return lines;
}
