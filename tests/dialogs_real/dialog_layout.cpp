// dialog_layout.exe: builds dialogs from their templates as real windows
// and checks every control an operator would see: that it is visible and
// inside its dialog, that no two controls overlap (a group box may hold
// others), that the dialog got the font its template names (under wine:
// wine's own font of that name), and that each label's text fits its
// control in that font.
//
//   dialog_layout.exe FILE TEMPLATE [FILE TEMPLATE ...]
//
// FILE is a module holding the templates (read as data, never run), or
// "self" for the checker's own. One line per control, a line for each
// fault, a closing line per dialog; exit status 0 when nothing is at fault,
// 1 on faults, 2 on bad usage or a dialog that can't be built.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum class Kind { kStatic, kPush, kCheck, kRadio, kGroup, kEdit, kList, kOther };

struct Item {
  HWND window;
  int id;
  Kind kind;
  std::string text;
  RECT box;  // in the dialog's client coordinates
};

struct Dialog {
  std::string name;
  HWND window;
  RECT client;
  std::vector<Item> items;
  int faults = 0;
};

INT_PTR CALLBACK QuietProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

Kind ButtonKind(LONG style) {
  switch (style & BS_TYPEMASK) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
      return Kind::kPush;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
      return Kind::kCheck;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      return Kind::kRadio;
    case BS_GROUPBOX:
      return Kind::kGroup;
    default:
      return Kind::kOther;
  }
}

Kind KindOf(HWND window) {
  char name[16] = {0};
  GetClassNameA(window, name, sizeof name);
  if (lstrcmpiA(name, "Static") == 0) return Kind::kStatic;
  if (lstrcmpiA(name, "Edit") == 0) return Kind::kEdit;
  if (lstrcmpiA(name, "ListBox") == 0) return Kind::kList;
  if (lstrcmpiA(name, "Button") == 0) return ButtonKind(GetWindowLongA(window, GWL_STYLE));
  return Kind::kOther;
}

const char* KindName(Kind kind) {
  static const char* const names[] = {"static", "button", "check", "radio",
                                      "group",  "edit",   "list",  "other"};
  return names[static_cast<int>(kind)];
}

std::string TextOf(HWND window) {
  char text[512] = {0};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

Item ReadItem(HWND dialog, HWND window) {
  Item item;
  item.window = window;
  item.id = static_cast<int>(static_cast<short>(GetDlgCtrlID(window)));
  item.kind = KindOf(window);
  item.text = TextOf(window);
  GetWindowRect(window, &item.box);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&item.box), 2);
  return item;
}

void Fault(Dialog* d, const Item& item, const std::string& what) {
  printf("fault: %s control %d \"%s\": %s\n", d->name.c_str(), item.id, item.text.c_str(),
         what.c_str());
  ++d->faults;
}

// The controls a template gives: an extended template counts them at
// offset 16, a plain one at offset 8.
int TemplateItemCount(const unsigned char* t) {
  bool extended = t[0] == 1 && t[1] == 0 && t[2] == 0xFF && t[3] == 0xFF;
  const unsigned char* count = t + (extended ? 16 : 8);
  return count[0] | (count[1] << 8);
}

// Skips a name-or-ordinal field of a template: empty, 0xFFFF and a number,
// or a NUL-terminated UTF-16 text.
const uint16_t* SkipNameOrOrdinal(const uint16_t* at) {
  if (*at == 0xFFFF) return at + 2;
  while (*at) ++at;
  return at + 1;
}

// The face name an extended template gives for its font, after its fixed
// header (26 bytes), menu, class, caption, point size, weight, italic and
// character set; empty when it names none.
std::string TemplateFace(const unsigned char* t) {
  bool extended = t[0] == 1 && t[1] == 0 && t[2] == 0xFF && t[3] == 0xFF;
  DWORD style = 0;
  memcpy(&style, t + 12, sizeof style);
  if (!extended || !(style & DS_SETFONT)) return std::string();
  const uint16_t* at = reinterpret_cast<const uint16_t*>(t + 26);
  at = SkipNameOrOrdinal(SkipNameOrOrdinal(SkipNameOrOrdinal(at)));
  at += 3;  // point size, weight, italic and character set
  std::string face;
  for (; *at; ++at) face.push_back(*at < 128 ? static_cast<char>(*at) : '?');
  return face;
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

std::string Px(long value) { return std::to_string(value) + " px"; }

void CheckPlace(Dialog* d, const Item& item) {
  bool visible =
      (GetWindowLongA(item.window, GWL_STYLE) & WS_VISIBLE) && IsWindowVisible(item.window);
  if (!visible) Fault(d, item, "not visible");
  bool empty = item.box.right <= item.box.left || item.box.bottom <= item.box.top;
  if (empty || !Inside(item.box, d->client)) Fault(d, item, "not inside the dialog");
}

void CheckOverlaps(Dialog* d, size_t at) {
  const Item& item = d->items[at];
  for (size_t i = 0; i < at; ++i) {
    const Item& other = d->items[i];
    RECT common;
    if (!IntersectRect(&common, &item.box, &other.box)) continue;
    if (other.kind == Kind::kGroup && Inside(item.box, other.box)) continue;
    if (item.kind == Kind::kGroup && Inside(other.box, item.box)) continue;
    Fault(d, item, "overlaps control " + std::to_string(other.id) + " \"" + other.text + "\"");
  }
}

// The room a label's text has beside the control's own drawing: the box of
// a check box or radio button with a gap, the frame of a push button, the
// frame lines on both sides of a group box's caption.
long Decoration(Kind kind, HDC dc) {
  TEXTMETRICA metrics;
  GetTextMetricsA(dc, &metrics);
  switch (kind) {
    case Kind::kCheck:
    case Kind::kRadio:
      return GetSystemMetrics(SM_CXMENUCHECK) + metrics.tmAveCharWidth / 2;
    case Kind::kPush:
      return 2 * GetSystemMetrics(SM_CXEDGE);
    case Kind::kGroup:
      return 2 * metrics.tmAveCharWidth;
    default:
      return 0;
  }
}

// A static text wraps at word ends within its width; the other labels stand
// on one line.
SIZE TextSize(const Item& item, HDC dc, long width) {
  SIZE size = {0, 0};
  if (item.kind == Kind::kStatic) {
    RECT r = {0, 0, width, 0};
    DrawTextA(dc, item.text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
    size.cx = r.right;
    size.cy = r.bottom;
  } else {
    GetTextExtentPoint32A(dc, item.text.c_str(), static_cast<int>(item.text.size()), &size);
  }
  return size;
}

bool IsLabel(Kind kind) {
  return kind == Kind::kStatic || kind == Kind::kPush || kind == Kind::kCheck ||
         kind == Kind::kRadio || kind == Kind::kGroup;
}

void CheckText(Dialog* d, const Item& item) {
  if (!IsLabel(item.kind) || item.text.empty()) return;
  HDC dc = GetDC(item.window);
  HGDIOBJ old =
      SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(item.window, WM_GETFONT, 0, 0)));
  RECT client;
  GetClientRect(item.window, &client);
  long room = client.right - Decoration(item.kind, dc);
  SIZE size = TextSize(item, dc, room);
  SelectObject(dc, old);
  ReleaseDC(item.window, dc);
  printf("  text %ld x %ld in %ld x %ld\n", size.cx, size.cy, room, client.bottom);
  if (size.cx > room) Fault(d, item, "text " + Px(size.cx) + " wide, room " + Px(room));
  if (size.cy > client.bottom)
    Fault(d, item, "text " + Px(size.cy) + " high, room " + Px(client.bottom));
}

// The font the dialog got: the one its template names, or a fault.
void CheckFont(Dialog* d, const std::string& named) {
  HDC dc = GetDC(d->window);
  HGDIOBJ old =
      SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(d->window, WM_GETFONT, 0, 0)));
  char face[LF_FACESIZE] = {0};
  GetTextFaceA(dc, sizeof face, face);
  TEXTMETRICA metrics;
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(d->window, dc);
  printf("%s: %ld x %ld px, font \"%s\" %ld px high\n", d->name.c_str(), d->client.right,
         d->client.bottom, face, metrics.tmHeight);
  if (!named.empty() && lstrcmpiA(face, named.c_str()) != 0) {
    printf("fault: %s got the font \"%s\", not \"%s\" that its template names\n", d->name.c_str(),
           face, named.c_str());
    ++d->faults;
  }
}

void CheckDialog(Dialog* d, const unsigned char* t) {
  CheckFont(d, TemplateFace(t));
  int templateItems = TemplateItemCount(t);
  for (HWND w = GetWindow(d->window, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    d->items.push_back(ReadItem(d->window, w));
  }
  if (static_cast<int>(d->items.size()) != templateItems) {
    printf("fault: %s has %zu controls, its template %d\n", d->name.c_str(), d->items.size(),
           templateItems);
    ++d->faults;
  }
  for (size_t i = 0; i < d->items.size(); ++i) {
    const Item& item = d->items[i];
    printf("%s %d %s \"%s\" at %ld,%ld size %ld x %ld\n", d->name.c_str(), item.id,
           KindName(item.kind), item.text.c_str(), item.box.left, item.box.top,
           item.box.right - item.box.left, item.box.bottom - item.box.top);
    CheckPlace(d, item);
    CheckOverlaps(d, i);
    CheckText(d, item);
  }
  printf("%s: %zu controls, %d faults\n", d->name.c_str(), d->items.size(), d->faults);
}

HMODULE LoadTemplates(const char* file) {
  if (strcmp(file, "self") == 0) return GetModuleHandleA(nullptr);
  return LoadLibraryExA(file, nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

// Builds, checks and takes down one dialog: its faults, or -1 when it
// can't be built.
int RunOne(const char* file, const char* name) {
  HMODULE module = LoadTemplates(file);
  HRSRC found = module ? FindResourceA(module, name, RT_DIALOG) : nullptr;
  if (!found) {
    printf("error: no dialog template %s in %s\n", name, file);
    return -1;
  }
  const unsigned char* t =
      static_cast<const unsigned char*>(LockResource(LoadResource(module, found)));
  Dialog d;
  d.name = name;
  d.window = CreateDialogIndirectParamA(
      GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(t), nullptr, QuietProc, 0);
  if (!d.window) {
    printf("error: cannot create dialog %s (error %lu): is there an X display?\n", name,
           GetLastError());
    return -1;
  }
  ShowWindow(d.window, SW_SHOWNA);
  GetClientRect(d.window, &d.client);
  CheckDialog(&d, t);
  DestroyWindow(d.window);
  return d.faults;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 == 0) {
    fputs("usage: dialog_layout.exe FILE TEMPLATE [FILE TEMPLATE ...]\n", stderr);
    return 2;
  }
  int faults = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    int found = RunOne(argv[i], argv[i + 1]);
    if (found < 0) return 2;
    faults += found;
  }
  return faults == 0 ? 0 : 1;
}
