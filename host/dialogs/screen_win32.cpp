// The real screen of the Windows runner: an open dialog is a modeless
// window made from its template (the module's resource, or the runner's
// own for "IDD_DLGSABOUT"), its bound controls are the real child windows,
// and the session's dialog lines act on them as an operator would: typing
// into an edit field within its text limit, clicking buttons, check boxes
// and radio buttons, selecting a list row. What the controls then show is
// what the dialog shows. Button presses and list selections reach the
// dialog as the controls report them, through WM_COMMAND.
//
// Between session lines the runner pumps the window messages. Where the
// environment names a folder in XPHOST_HOLD_DIR, a `show` line first holds
// the dialog on screen (for screenshots): the runner writes the file
// "ready" there, holding the dialog's name and its screen rectangle, and
// goes on pumping messages until a file "go" appears, which it removes.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/base/error.h"
#include "host/base/text.h"
#include "host/dialogs/dialog.h"
#include "host/platform/loader.h"

namespace {

constexpr int32_t kCancel = 2;
const char kHoldVariable[] = "XPHOST_HOLD_DIR";
// How long a hold waits for "go" at most, and how often it looks.
constexpr DWORD kHoldLimitMs = 120000;
constexpr DWORD kHoldStepMs = 50;

// What a real control is, by its class and its button type.
enum class RealKind { kEdit, kCheck, kRadio, kList, kPush, kOther };

HWND Hwnd(void* window) { return static_cast<HWND>(window); }

RealKind KindOf(HWND control) {
  char name[16] = {0};
  GetClassNameA(control, name, sizeof name);
  if (lstrcmpiA(name, "Edit") == 0) return RealKind::kEdit;
  if (lstrcmpiA(name, "ListBox") == 0) return RealKind::kList;
  if (lstrcmpiA(name, "Button") != 0) return RealKind::kOther;
  switch (GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
      return RealKind::kPush;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
      return RealKind::kCheck;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      return RealKind::kRadio;
    default:
      return RealKind::kOther;
  }
}

RealKind KindFor(ControlKind kind) {
  switch (kind) {
    case ControlKind::kEdit:
      return RealKind::kEdit;
    case ControlKind::kCheck:
      return RealKind::kCheck;
    case ControlKind::kRadio:
      return RealKind::kRadio;
    case ControlKind::kList:
      return RealKind::kList;
    case ControlKind::kButton:
      break;
  }
  return RealKind::kPush;
}

const char* KindName(RealKind kind) {
  switch (kind) {
    case RealKind::kEdit:
      return "an edit field";
    case RealKind::kCheck:
      return "a check box";
    case RealKind::kRadio:
      return "a radio button";
    case RealKind::kList:
      return "a list box";
    case RealKind::kPush:
      return "a push button";
    case RealKind::kOther:
      break;
  }
  return "no control of a bindable kind";
}

std::string WindowText(HWND window) {
  int n = GetWindowTextLengthA(window);
  std::string text(static_cast<size_t>(n) + 1, '\0');
  int got = GetWindowTextA(window, &text[0], n + 1);
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

std::string RowText(HWND list, int row) {
  LRESULT n = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
  if (n == LB_ERR) return std::string();
  std::string text(static_cast<size_t>(n) + 1, '\0');
  LRESULT got =
      SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&text[0]));
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

bool IsChecked(HWND button) { return SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void PaintList(HWND list, const Control& c) {
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (const std::string& row : c.rows) {
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
  }
  SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(c.shownRow), 0);
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

void ReadList(HWND list, Control* c) {
  LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
  c->rows.clear();
  for (LRESULT row = 0; row < count; ++row) c->rows.push_back(RowText(list, static_cast<int>(row)));
  LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
  c->shownRow = selected == LB_ERR ? -1 : static_cast<int32_t>(selected);
}

// A control's report to the dialog: a push button's click (or the Escape
// and Enter keys, which the dialog manager reports without a control), a
// list's selection change. Edits, check boxes and radio buttons report too;
// they change nothing until a callback or the close reads them.
void OnCommand(Dialog* dialog, int32_t id, WORD code, HWND from) {
  if (dialog->closing) return;
  if (!from || (code == BN_CLICKED && KindOf(from) == RealKind::kPush)) {
    ButtonPressed(dialog, id);
  } else if (code == LBN_SELCHANGE && KindOf(from) == RealKind::kList) {
    RowSelected(dialog, id);
  }
}

INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    Dialog* dialog = reinterpret_cast<Dialog*>(lParam);
    SetWindowLongPtrA(window, DWLP_USER, lParam);
    dialog->window = window;
    for (Control& c : dialog->controls) AttachScreen(dialog, &c);
    StartDialog(dialog);
    return TRUE;
  }
  if (message == WM_COMMAND) {
    Dialog* dialog = reinterpret_cast<Dialog*>(GetWindowLongPtrA(window, DWLP_USER));
    if (dialog) OnCommand(dialog, LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
    return TRUE;
  }
  return FALSE;
}

void PumpMessages(Dialog* dialog) {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (dialog->window && IsDialogMessageA(Hwnd(dialog->window), &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

std::string HoldFile(const char* folder, const char* name) {
  return std::string(folder) + "\\" + name;
}

// Writes "ready": the dialog's name and its rectangle on the screen, once
// everything in it is drawn. False when the file can't be written.
bool SayReady(Dialog* dialog, const std::string& file) {
  HWND window = Hwnd(dialog->window);
  RedrawWindow(window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  PumpMessages(dialog);
  GdiFlush();
  RECT r;
  GetWindowRect(window, &r);
  FILE* ready = fopen(file.c_str(), "w");
  if (!ready) return false;
  fprintf(ready, "%s %ld %ld %ld %ld\n", dialog->name.c_str(), r.left, r.top, r.right - r.left,
          r.bottom - r.top);
  fclose(ready);
  return true;
}

// Keeps the dialog on screen, pumping its messages, until "go" appears.
void HoldOnScreen(Dialog* dialog, const char* folder) {
  std::string go = HoldFile(folder, "go");
  std::string ready = HoldFile(folder, "ready");
  DeleteFileA(go.c_str());
  if (!SayReady(dialog, ready)) return;
  for (DWORD waited = 0; waited < kHoldLimitMs; waited += kHoldStepMs) {
    PumpMessages(dialog);
    if (GetFileAttributesA(go.c_str()) != INVALID_FILE_ATTRIBUTES) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kHoldStepMs, QS_ALLINPUT);
  }
  DeleteFileA(go.c_str());
  DeleteFileA(ready.c_str());
}

void BeforeAct(Dialog* dialog, const std::string& keyword) {
  PumpMessages(dialog);
  const char* folder = getenv(kHoldVariable);
  if (folder && *folder && keyword == "show") HoldOnScreen(dialog, folder);
}

HMODULE TemplateModule(const Dialog& dialog) {
  if (IsHostTemplate(dialog)) return GetModuleHandleA(nullptr);
  return static_cast<HMODULE>(ModuleInstance());
}

HWND CreateScreen(Dialog* dialog) {
  HMODULE module = TemplateModule(*dialog);
  const char* owner = IsHostTemplate(*dialog) ? "the runner" : "the module";
  if (!FindResourceA(module, dialog->name.c_str(), RT_DIALOG)) {
    SessionError(std::string(owner) + " has no dialog template " + Quote(dialog->name));
  }
  HWND window = CreateDialogParamA(module, dialog->name.c_str(), nullptr, DialogProc,
                                   reinterpret_cast<LPARAM>(dialog));
  if (!window) {
    SessionError("cannot create dialog " + Quote(dialog->name) + " (error " +
                 std::to_string(GetLastError()) +
                 "; under wine the real dialogs need an X display)");
  }
  return window;
}

}  // namespace

void RunScreen(Dialog* dialog) {
  HWND window = CreateScreen(dialog);
  ShowWindow(window, SW_SHOW);
  RunDialogActs(dialog, BeforeAct);
  DropScreen(dialog);
  PumpMessages(dialog);
}

void DropScreen(Dialog* dialog) {
  if (!dialog->window) return;
  DestroyWindow(Hwnd(dialog->window));
  dialog->window = nullptr;
  for (Control& c : dialog->controls) c.window = nullptr;
}

void AttachScreen(Dialog* dialog, Control* c) {
  if (!dialog->window) return;
  HWND control = GetDlgItem(Hwnd(dialog->window), c->id);
  if (!control) {
    SessionError("dialog " + Quote(dialog->name) + " has no control " + std::to_string(c->id));
  }
  RealKind kind = KindOf(control);
  if (kind != KindFor(c->kind)) {
    SessionError("dialog " + Quote(dialog->name) + ": control " + std::to_string(c->id) + " is " +
                 KindName(kind) + ", not " + KindName(KindFor(c->kind)));
  }
  c->window = control;
  if (kind == RealKind::kEdit) SendMessageA(control, EM_SETLIMITTEXT, EditLimit(*c), 0);
  PaintShown(c);  // the control shows what the binding gave it
}

void PaintShown(Control* c) {
  HWND control = Hwnd(c->window);
  if (!control) return;
  switch (c->kind) {
    case ControlKind::kEdit:
      SetWindowTextA(control, c->shownText.c_str());
      break;
    case ControlKind::kCheck:
    case ControlKind::kRadio:
      SendMessageA(control, BM_SETCHECK, c->shownOn ? BST_CHECKED : BST_UNCHECKED, 0);
      break;
    case ControlKind::kList:
      PaintList(control, *c);
      break;
    case ControlKind::kButton:
      break;
  }
}

void ReadShown(Control* c) {
  HWND control = Hwnd(c->window);
  if (!control) return;
  switch (c->kind) {
    case ControlKind::kEdit:
      c->shownText = WindowText(control);
      break;
    case ControlKind::kCheck:
    case ControlKind::kRadio:
      c->shownOn = IsChecked(control);
      break;
    case ControlKind::kList:
      ReadList(control, c);
      break;
    case ControlKind::kButton:
      break;
  }
}

// The operator clicks into the field, selects what it shows and types the
// text over it; the field keeps what its limit lets in. A text that the
// field's type can't take is refused, and the field shows what it showed.
bool TypeOnScreen(Control* edit, const std::string& text) {
  HWND control = Hwnd(edit->window);
  std::string before = WindowText(control);
  SetFocus(control);
  SendMessageA(control, EM_SETSEL, 0, -1);
  SendMessageA(control, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
  std::string kept = WindowText(control);
  if (!EditTakes(*edit, kept)) {
    SetWindowTextA(control, before.c_str());
    return false;
  }
  edit->shownText = kept;
  return true;
}

void CheckOnScreen(Control* check, bool on) {
  HWND control = Hwnd(check->window);
  if (IsChecked(control) != on) SendMessageA(control, BM_CLICK, 0, 0);
}

void ChooseOnScreen(Dialog*, Control* radio) { SendMessageA(Hwnd(radio->window), BM_CLICK, 0, 0); }

// The row is selected as a click on it selects it, and a notifying list
// tells the dialog.
void PickOnScreen(Dialog* dialog, Control* list, int32_t row) {
  HWND control = Hwnd(list->window);
  SendMessageA(control, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
  if (GetWindowLongA(control, GWL_STYLE) & LBS_NOTIFY) {
    SendMessageA(Hwnd(dialog->window), WM_COMMAND, MAKEWPARAM(list->id, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(control));
  }
}

// A push button is clicked. A dialog without a Cancel button is cancelled
// with the Escape key, which the dialog manager turns into Cancel's id.
void PressOnScreen(Dialog* dialog, int32_t id) {
  HWND window = Hwnd(dialog->window);
  HWND control = GetDlgItem(window, id);
  if (!control && id == kCancel) {
    MSG key = {GetFocus() ? GetFocus() : window, WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
    IsDialogMessageA(window, &key);
    return;
  }
  if (!control) {
    SessionError("dialog " + Quote(dialog->name) + " has no button " + std::to_string(id));
  }
  if (KindOf(control) != RealKind::kPush) {
    SessionError("click: control " + std::to_string(id) + " is not a button");
  }
  SendMessageA(control, BM_CLICK, 0, 0);
}
