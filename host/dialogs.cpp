// Modal dialogs: DefDlg defines one from a template name, XPDlog runs it
// on the screen (dialogs_linux.cpp, dialogs_win32.cpp), which reads the
// session's dialog lines until one closes it, RelDlg releases it. Also the
// services that act in the open dialog, and what the dialog does when the
// operator presses a button or selects a list row.
#include "host/dialogs.h"

#include <memory>

#include "host/dialogs_state.h"
#include "host/loader.h"
#include "host/session_error.h"
#include "host/session_runner.h"
#include "host/transcript.h"
#include "shell/host.h"

namespace {

// Keeps the defined dialogs and a stack of the open ones, and lets module calls and session lines
// act on the innermost open dialog. XPDlog pushes a dialog, hands it to RunScreen and pops it
// afterwards; RunDialogLines feeds it session lines until Close sets its closing flag, and the id
// stored there is what XPDlog returns. The functions for session lines return false when a line
// has the wrong form, and raise a session error when a well-formed line doesn't fit the open
// dialog.
const char kAboutTemplate[] = "IDD_DLGSABOUT";
constexpr int32_t kOk = 1;
constexpr int32_t kCancel = 2;
// A template name longer than this is taken as unended.
constexpr size_t kMaxTemplateName = 256;

// Each dialog is allocated on its own, so its address stays the same when the vector grows. The
// module's handles and the pointers in openDialogs are these addresses.
std::vector<std::unique_ptr<Dialog>> dialogs;  // defined and not released
// Owns nothing. RelDlg refuses an open dialog, so an entry here isn't freed while XPDlog still
// runs it.
std::vector<Dialog*> openDialogs;              // innermost last

// The controls are stored first, so that the callback finds in its variables what the operator
// sees. A result other than 0 ends in a session error.
void RunCallback(Dialog* dialog, DialogCallback callback, const std::string& what) {
  StoreAllShown(dialog);
  int32_t result = callback();
  if (result != 0) {
    SessionError("the " + what + " callback of dialog " + Quote(dialog->name) + " returned " +
                 std::to_string(result) + " instead of 0");
  }
}

// Only marks the dialog: RunDialogLines stops at its next test of the flag, and XPDlog then
// returns closeId.
void Close(Dialog* dialog, int32_t id) {
  StoreAllShown(dialog);
  dialog->closing = true;
  dialog->closeId = id;
}

// `words` is the least number of words the line needs, the keyword included, and must be at least
// 2, as the id is read from the second. On false, *id is left as it was.
bool ReadControlId(const SessionLine& line, size_t words, int32_t* id) {
  int64_t v = 0;
  if (line.words.size() < words || !ReadInteger(line.words[1], INT32_MIN, INT32_MAX, &v)) {
    return false;
  }
  *id = static_cast<int32_t>(v);
  return true;
}

// The control of the open dialog that the line names, of the kind it needs.
Control* LineControl(const char* what, int32_t id, ControlKind kind) {
  Dialog* dialog = TopDialog(what);
  Control* c = FindControl(dialog, id);
  if (!c)
    SessionError("dialog " + Quote(dialog->name) + " has no bound control " + std::to_string(id));
  // The kind is checked here so that callers can use the fields of that kind without a test of
  // their own.
  if (c->kind != kind)
    SessionError(std::string(what) + ": control " + std::to_string(id) + " is another kind");
  return c;
}

Control* ListControl(const char* service, int32_t id) {
  return LineControl(service, id, ControlKind::kList);
}

}  // namespace

// The flag is tested before each read, so the lines after the closing one are left in the session
// for whoever reads next.
void RunDialogLines(Dialog* dialog, BeforeDialogLine beforeEach) {
  SessionLine line;
  while (!dialog->closing) {
    // Running out of lines is an error, because the module's XPDlog call would otherwise wait for
    // a close that can't come.
    if (!NextSessionLine(&line)) {
      SessionError("the session ended with dialog " + Quote(dialog->name) + " open");
    }
    if (beforeEach) beforeEach(dialog, line);
    RunSessionLine(line, true);
  }
}

// Variables may have changed since the controls were bound, so all are shown anew before the init
// callback runs.
void StartDialog(Dialog* dialog) {
  for (Control& c : dialog->controls) ShowVariable(&c);
  if (!dialog->init) return;
  int32_t result = dialog->init();
  if (result != 0)
    SessionError("the init callback of dialog " + Quote(dialog->name) + " returned " +
                 std::to_string(result) + " instead of 0");
}

// A button with a callback leaves the closing to others; any other id closes the dialog. With
// nothing bound to id 2, pressing 2 closes it and XPDlog returns 2.
void ButtonPressed(Dialog* dialog, int32_t id) {
  Control* c = FindControl(dialog, id);
  if (c && c->kind == ControlKind::kButton && c->callback) {
    RunCallback(dialog, c->callback, "button " + std::to_string(id));
  } else {
    Close(dialog, id);
  }
}

// The controls are stored on both paths: RunCallback does it before the callback, and a list
// without one still gets its row into the variable.
void RowSelected(Dialog* dialog, int32_t listId) {
  Control* c = FindControl(dialog, listId);
  DialogCallback onSelect = c ? c->callback : nullptr;
  if (onSelect) {
    RunCallback(dialog, onSelect, "selection");
  } else {
    StoreAllShown(dialog);
  }
}

bool IsHostTemplate(const Dialog& dialog) { return dialog.name == kAboutTemplate; }

// The handle is only compared with known addresses and not followed until one matches, so a wrong
// one ends in a session error. The function has no return after that and relies on SessionError
// not coming back.
Dialog* CheckedDialog(void* handle, const char* service) {
  for (const std::unique_ptr<Dialog>& d : dialogs) {
    if (d.get() == handle) return d.get();
  }
  SessionError(std::string(service) + " with a dialog handle that DefDlg did not give");
}

Dialog* TopDialog(const char* what) {
  if (openDialogs.empty()) SessionError(std::string(what) + " with no dialog open");
  return openDialogs.back();
}

// Gives null for an unbound id. The pointer is into the vector of controls, so don't hold it
// across a BindControl, which may move them.
Control* FindControl(Dialog* dialog, int32_t id) {
  for (Control& c : dialog->controls) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

// Binding an id again overwrites the control in its place, so an id occurs at most once and the
// order of first binding stays.
void BindControl(Dialog* dialog, const Control& control) {
  Control* old = FindControl(dialog, control.id);
  if (old) {
    *old = control;
  } else {
    dialog->controls.push_back(control);
    // The address is taken after push_back, which may have moved the controls.
    old = &dialog->controls.back();
  }
  AttachScreen(dialog, old);
  ShowVariable(old);
}

std::string OpenDialogName() {
  return openDialogs.empty() ? std::string() : openDialogs.back()->name;
}

// The screens are dropped while the dialogs still exist, and the list of pointers is emptied
// before their owners are.
void ResetDialogs() {
  for (Dialog* d : openDialogs) DropScreen(d);
  openDialogs.clear();
  dialogs.clear();
}

XPHOST DialogHandle XPCALL DefDlg(const char* templateName, int32_t, int32_t, DialogCallback init,
                                  int32_t, int32_t) {
  if (!templateName) SessionError("DefDlg without a template name");
  // The count is bounded, so at most 256 bytes are looked at. A name of 255 characters passes; one
  // with no NUL among the first 256 bytes gives n == 256 and is refused.
  size_t n = 0;
  while (n < kMaxTemplateName && templateName[n] != '\0') ++n;
  if (n == 0 || n == kMaxTemplateName)
    SessionError("DefDlg with an empty or unended template name");
  std::unique_ptr<Dialog> dialog(new Dialog);
  dialog->name.assign(templateName, n);
  dialog->init = init;
  dialogs.push_back(std::move(dialog));
  // The handle is the dialog's address; the vector keeps ownership until RelDlg or ResetDialogs.
  return dialogs.back().get();
}

XPHOST int32_t XPCALL XPDlog(DialogHandle handle, void* moduleInstance, int32_t) {
  Dialog* dialog = CheckedDialog(handle, "XPDlog");
  // The host's own template is exempt from the instance check.
  if (!IsHostTemplate(*dialog) && moduleInstance != ModuleInstance()) {
    SessionError("XPDlog of " + Quote(dialog->name) + " with another instance than the module's");
  }
  // A callback could pass the handle of the dialog it runs in, which would put the same dialog on
  // the stack twice.
  if (dialog->open) SessionError("XPDlog of " + Quote(dialog->name) + ", which is open already");
  Say("dialog " + Quote(dialog->name));
  dialog->open = true;
  // The flag is still set from an earlier run; left so, a reopened dialog would end before its
  // first line.
  dialog->closing = false;
  openDialogs.push_back(dialog);
  RunScreen(dialog);
  openDialogs.pop_back();
  dialog->open = false;
  Say("dialog closed " + std::to_string(dialog->closeId));
  return dialog->closeId;
}

XPHOST void XPCALL RelDlg(DialogHandle handle) {
  Dialog* dialog = CheckedDialog(handle, "RelDlg");
  // Freeing an open dialog would leave a dangling pointer in openDialogs and in the XPDlog call
  // that is running it.
  if (dialog->open) SessionError("RelDlg of " + Quote(dialog->name) + " while it is open");
  for (size_t i = 0; i < dialogs.size(); ++i) {
    if (dialogs[i].get() == dialog) {
      dialogs.erase(dialogs.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

// A change the module makes to a bound variable reaches the open dialog through this call or
// UpdCtlA.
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
  // The variable is set at once, so the module doesn't keep the index of a row that is gone.
  StoreVariable(c->variable, int32_t{-1});
  PaintShown(c);
}

XPHOST void XPCALL AddLstStr(int32_t control, const char* text) {
  Control* c = ListControl("AddLstStr", control);
  if (!text) SessionError("AddLstStr without a text");
  ReadShown(c);
  c->rows.emplace_back(text);
  PaintShown(c);
}

// The text is taken from the rest of the line after the id. A refused text is reported in the
// transcript and the line still counts as run.
bool RunSetLine(const SessionLine& line) {
  int32_t id = 0;
  if (!ReadControlId(line, 2, &id)) return false;
  std::string text = RestOfLine(line, 2);
  Control* c = LineControl("set", id, ControlKind::kEdit);
  if (!TypeOnScreen(c, text)) Say("refused " + std::to_string(id) + " " + Quote(text));
  return true;
}

bool RunCheckLine(const SessionLine& line) {
  int32_t id = 0;
  // The line must have exactly three words with the state unquoted, such as `check 12 on`.
  if (!ReadControlId(line, 3, &id) || line.words.size() != 3 || line.words[2].quoted) return false;
  const std::string& state = line.words[2].text;
  if (state != "on" && state != "off") return false;
  CheckOnScreen(LineControl("check", id, ControlKind::kCheck), state == "on");
  return true;
}

bool RunChooseLine(const SessionLine& line) {
  int32_t id = 0;
  if (!ReadControlId(line, 2, &id) || line.words.size() != 2) return false;
  Control* chosen = LineControl("choose", id, ControlKind::kRadio);
  ChooseOnScreen(TopDialog("choose"), chosen);
  return true;
}

bool RunPickLine(const SessionLine& line) {
  int32_t id = 0;
  int64_t row = 0;
  if (!ReadControlId(line, 3, &id) || line.words.size() != 3 ||
      !ReadInteger(line.words[2], 0, INT32_MAX, &row)) {
    return false;
  }
  Control* c = ListControl("pick", id);
  ReadShown(c);
  // Rows count from 0: a list of three takes 0 to 2, and 3 is a session error. ReadShown comes
  // before this so that the rows are up to date.
  if (row >= static_cast<int64_t>(c->rows.size())) {
    SessionError("list " + std::to_string(id) + " has no row " + std::to_string(row));
  }
  PickOnScreen(TopDialog("pick"), c, static_cast<int32_t>(row));
  return true;
}

bool RunClickLine(const SessionLine& line) {
  int32_t id = 0;
  if (!ReadControlId(line, 2, &id) || line.words.size() != 2) return false;
  Dialog* dialog = TopDialog("click");
  Control* c = FindControl(dialog, id);
  // An id with nothing bound to it is let through, since a template's buttons can close a dialog
  // without being bound.
  if (c && c->kind != ControlKind::kButton) {
    SessionError("click: control " + std::to_string(id) + " is not a button");
  }
  // In the host's dialog, a button without a callback must be 1 or 2; id 7 would be an error
  // there, while in a module's dialog it is passed on.
  if (!(c && c->callback) && IsHostTemplate(*dialog) && id != kOk && id != kCancel) {
    SessionError("the host's dialog " + Quote(dialog->name) + " has no button " +
                 std::to_string(id));
  }
  PressOnScreen(dialog, id);
  return true;
}

bool RunShowLine(const SessionLine& line) {
  if (line.words.size() != 1) return false;
  Dialog* dialog = TopDialog("show");
  // Each control is read back from the screen before its line is made, and those with an empty
  // line are left out.
  for (Control& c : dialog->controls) {
    ReadShown(&c);
    std::string shown = ShownLine(c);
    if (!shown.empty()) Say(shown);
  }
  return true;
}
