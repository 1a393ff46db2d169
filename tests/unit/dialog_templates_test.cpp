// The module's two dialog templates, read back from the compiled resource
// file and checked against one table of the controls they must hold.
//
// The .res file is a run of entries, each a header (data size, header size,
// type and name as text or ordinal, then version, flags and language) and
// its data, both padded to 4 bytes. A dialog entry (type 5) holds an
// extended template: its header with caption and font, then one item a
// control, each starting on a 4-byte boundary of the template.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kDialogResource = 5;
constexpr uint16_t kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082,
                   kListBox = 0x0083;

struct Control {
  std::string dialog;
  int32_t id;
  uint16_t classAtom;
  std::string text;
  int16_t x, y, width, height;
  uint32_t style;
  uint32_t exStyle;
  uint32_t helpId;

  bool operator==(const Control& o) const {
    return dialog == o.dialog && id == o.id && classAtom == o.classAtom &&
           text == o.text && x == o.x && y == o.y && width == o.width &&
           height == o.height && style == o.style && exStyle == o.exStyle &&
           helpId == o.helpId;
  }
};

void PrintTo(const Control& c, std::ostream* os) {
  *os << c.dialog << " id " << c.id << " class 0x" << std::hex << c.classAtom
      << std::dec << " \"" << c.text << "\" " << c.x << "," << c.y << " "
      << c.width << "x" << c.height << " style 0x" << std::hex << c.style
      << " ex 0x" << c.exStyle << " help 0x" << c.helpId << std::dec;
}

const char kIso[] = "IDD_DLGISO";
const char kExpl[] = "IDD_DLGEXPL";

// Style words of the controls.
constexpr uint32_t kCheckBox = 0x50010003;    // auto check box, tab stop
constexpr uint32_t kRadioFirst = 0x50030009;  // auto radio, group, tab stop
constexpr uint32_t kRadio = 0x50000009;       // auto radio
constexpr uint32_t kGroupBox = 0x50000007;
constexpr uint32_t kText = 0x50000000;        // left-aligned static
constexpr uint32_t kTextGroup = 0x50020000;   // left-aligned static, group
constexpr uint32_t kEditField = 0x50810080;   // border, tab stop, auto-hscroll
constexpr uint32_t kList = 0x50210101;        // notify, vscroll, no integral
                                              // height, tab stop, unsorted
constexpr uint32_t kPush = 0x50010000;        // push button, tab stop
constexpr uint32_t kDefault = 0x50010001;     // default push button, tab stop
constexpr uint32_t kSunken = 0x200;           // client edge

// Every control of both templates, in template order.
const Control kExpected[] = {
    {kIso, 1008, kButton, "Add line numbers when importing", 7, 13, 119, 10, kCheckBox, 0, 0},
    {kIso, 1007, kButton, "I and J coordinates are relative", 7, 28, 113, 10, kCheckBox, 0, 0},
    {kIso, -1, kStatic, "No decimal point:, divide with value:", 7, 43, 65, 19, kText, 0, 0},
    {kIso, 1009, kEdit, "", 73, 44, 40, 14, kEditField, 0, 0},
    // 59 high: ends where "Coloring" begins, so that the two frames don't overlap.
    {kIso, -1, kButton, "Dots", 137, 7, 153, 59, kGroupBox, 0, 0},
    {kIso, -1, kStatic, "Code:", 146, 16, 20, 8, kText, 0, 0},
    {kIso, -1, kStatic, "Radius:", 181, 16, 25, 8, kText, 0, 0},
    {kIso, -1, kStatic, "Color:", 226, 16, 19, 8, kText, 0, 0},
    {kIso, 1024, kEdit, "", 145, 27, 30, 14, kEditField, 0, 0},
    {kIso, 1025, kEdit, "", 180, 27, 40, 14, kEditField, 0, 0},
    {kIso, 1026, kEdit, "", 225, 27, 23, 14, kEditField, 0, 0},
    {kIso, 1022, kButton, "Browse", 253, 28, 30, 13, kPush, 0, 0},
    {kIso, 1027, kEdit, "", 146, 46, 30, 14, kEditField, 0, 0},
    {kIso, 1028, kEdit, "", 180, 46, 40, 14, kEditField, 0, 0},
    {kIso, 1029, kEdit, "", 226, 46, 23, 14, kEditField, 0, 0},
    {kIso, 1023, kButton, "Browse", 254, 47, 30, 13, kPush, 0, 0},
    {kIso, -1, kButton, "Coloring", 7, 66, 283, 88, kGroupBox, 0, 0},
    {kIso, 1010, kListBox, "", 12, 76, 131, 54, kList, 0, 0},
    {kIso, 1014, kButton, "Add", 114, 134, 29, 11, kPush, 0, 0},
    {kIso, 1013, kButton, "Delete", 80, 134, 29, 11, kPush, 0, 0},
    {kIso, 1011, kButton, "Up", 12, 134, 29, 11, kPush, 0, 0},
    {kIso, 1012, kButton, "Down", 46, 134, 29, 11, kPush, 0, 0},
    {kIso, -1, kStatic, "Start codes (and):", 150, 81, 57, 8, kText, 0, 0},
    {kIso, 1015, kEdit, "", 150, 90, 40, 14, kEditField, 0, 0},
    {kIso, 1016, kEdit, "", 194, 90, 40, 14, kEditField, 0, 0},
    {kIso, -1, kStatic, "End codes (or):", 150, 112, 49, 8, kText, 0, 0},
    {kIso, 1017, kEdit, "", 150, 123, 40, 14, kEditField, 0, 0},
    {kIso, 1018, kEdit, "", 194, 123, 40, 14, kEditField, 0, 0},
    {kIso, 1019, kEdit, "", 238, 123, 40, 14, kEditField, 0, 0},
    {kIso, -1, kStatic, "Color:", 251, 77, 19, 8, kText, 0, 0},
    {kIso, 1020, kEdit, "", 251, 87, 30, 14, kEditField, 0, 0},
    {kIso, 1021, kButton, "Browse", 251, 104, 30, 13, kPush, 0, 0},
    {kIso, 2, kButton, "Cancel", 178, 161, 50, 14, kPush, 0, 0},
    {kIso, 1, kButton, "OK", 240, 161, 50, 14, kDefault, 0, 0},

    {kExpl, -1, kButton, "Explode by", 7, 7, 107, 46, kGroupBox, 0, 0},
    {kExpl, 1030, kButton, "Number of segments", 15, 20, 81, 10, kRadioFirst, 0, 0},
    {kExpl, 1031, kButton, "Length of Segments", 15, 35, 79, 10, kRadio, 0, 0},
    {kExpl, -1, kButton, "Segment", 121, 7, 64, 95, kGroupBox, 0, 0},
    {kExpl, -1, kStatic, "Number:", 132, 26, 28, 8, kTextGroup, 0, 0},
    {kExpl, 1033, kEdit, "", 132, 38, 40, 14, kEditField, kSunken, 0},
    {kExpl, -1, kStatic, "Length:", 132, 60, 25, 8, kTextGroup, 0, 0},
    {kExpl, 1032, kEdit, "", 132, 72, 40, 14, kEditField, kSunken, 0},
    {kExpl, -1, kButton, "Reduction", 7, 59, 107, 43, kGroupBox, 0, 0},
    {kExpl, 1034, kButton, "Remove obsolete nodes", 15, 69, 89, 10, kCheckBox, 0, 0},
    {kExpl, -1, kStatic, "Tolerance:", 16, 83, 35, 8, kTextGroup, 0, 0},
    {kExpl, 1035, kEdit, "", 65, 82, 40, 14, kEditField, kSunken, 0},
    {kExpl, 2, kButton, "Cancel", 73, 109, 50, 14, kPush, 0, 0},
    {kExpl, 1, kButton, "OK", 135, 109, 50, 14, kDefault, 0, 0},
};

struct DialogHeader {
  uint16_t version, signature;
  uint32_t helpId, exStyle, style;
  uint16_t itemCount;
  int16_t x, y, width, height;
  std::string menu, windowClass, caption;
  uint16_t pointSize, weight;
  uint8_t italic, charset;
  std::string typeface;
};

struct Dialog {
  DialogHeader header;
  std::vector<Control> controls;
};

// A bounds-checked reader over one block of bytes; a read past the end
// fails the test and yields zeros.
struct Reader {
  const std::vector<uint8_t>& bytes;
  size_t begin, end, at;

  bool Fits(size_t n) {
    if (at <= end && n <= end - at) return true;
    ADD_FAILURE() << "read past the end at offset " << at;
    at = end;
    return false;
  }
  uint32_t Take(size_t n) {
    uint32_t v = 0;
    if (!Fits(n)) return 0;
    for (size_t i = 0; i < n; ++i) v |= uint32_t(bytes[at + i]) << (8 * i);
    at += n;
    return v;
  }
  uint8_t U8() { return static_cast<uint8_t>(Take(1)); }
  uint16_t U16() { return static_cast<uint16_t>(Take(2)); }
  int16_t I16() { return static_cast<int16_t>(Take(2)); }
  uint32_t U32() { return Take(4); }
  void Align4() { at = begin + ((at - begin + 3) & ~size_t(3)); }

  // A UTF-16 text up to its NUL; the module's texts are all ASCII.
  std::string Text() {
    std::string s;
    while (at < end) {
      uint16_t c = U16();
      if (c == 0) return s;
      s += c < 0x80 ? static_cast<char>(c) : '?';
    }
    ADD_FAILURE() << "text without its NUL";
    return s;
  }
  // A text, or an ordinal written as 0xFFFF and its number ("#N").
  std::string TextOrOrdinal() {
    if (!Fits(2)) return "";
    if (bytes[at] == 0xFF && bytes[at + 1] == 0xFF) {
      at += 2;
      return "#" + std::to_string(U16());
    }
    return Text();
  }
};

DialogHeader ReadDialogHeader(Reader& r) {
  DialogHeader h;
  h.version = r.U16();
  h.signature = r.U16();
  h.helpId = r.U32();
  h.exStyle = r.U32();
  h.style = r.U32();
  h.itemCount = r.U16();
  h.x = r.I16();
  h.y = r.I16();
  h.width = r.I16();
  h.height = r.I16();
  h.menu = r.TextOrOrdinal();
  h.windowClass = r.TextOrOrdinal();
  h.caption = r.Text();
  h.pointSize = r.U16();
  h.weight = r.U16();
  h.italic = r.U8();
  h.charset = r.U8();
  h.typeface = r.Text();
  return h;
}

// One item; its class must be one of the predefined atoms.
Control ReadControl(Reader& r, const std::string& dialog) {
  Control c;
  c.dialog = dialog;
  r.Align4();
  c.helpId = r.U32();
  c.exStyle = r.U32();
  c.style = r.U32();
  c.x = r.I16();
  c.y = r.I16();
  c.width = r.I16();
  c.height = r.I16();
  c.id = static_cast<int32_t>(r.U32());
  std::string cls = r.TextOrOrdinal();
  EXPECT_EQ(cls[0], '#') << dialog << " control " << c.id << " class " << cls;
  c.classAtom = cls[0] == '#' ? static_cast<uint16_t>(std::stoul(cls.substr(1))) : 0;
  c.text = r.TextOrOrdinal();
  uint16_t extra = r.U16();
  EXPECT_EQ(extra, 0) << dialog << " control " << c.id << " has creation data";
  r.at += extra;
  return c;
}

Dialog ReadDialog(const std::vector<uint8_t>& bytes, size_t begin, size_t end,
                  const std::string& name) {
  Reader r{bytes, begin, end, begin};
  Dialog d;
  d.header = ReadDialogHeader(r);
  for (int i = 0; i < d.header.itemCount && r.at < end; ++i) {
    d.controls.push_back(ReadControl(r, name));
  }
  return d;
}

// Every dialog of the resource file, by name.
std::map<std::string, Dialog> ReadResourceFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  EXPECT_FALSE(bytes.empty()) << "no resource file " << path;
  std::map<std::string, Dialog> dialogs;
  size_t at = 0;
  while (at + 8 <= bytes.size()) {
    Reader r{bytes, at, bytes.size(), at};
    uint32_t dataSize = r.U32();
    uint32_t headerSize = r.U32();
    std::string type = r.TextOrOrdinal();
    std::string name = r.TextOrOrdinal();
    size_t data = at + headerSize;
    if (headerSize < 8 || data > bytes.size() || dataSize > bytes.size() - data) {
      ADD_FAILURE() << "damaged resource entry at " << at;
      break;
    }
    if (type == "#" + std::to_string(kDialogResource)) {
      dialogs[name] = ReadDialog(bytes, data, data + dataSize, name);
    }
    at = (data + dataSize + 3) & ~size_t(3);
  }
  return dialogs;
}

const std::map<std::string, Dialog>& Templates() {
  static const std::map<std::string, Dialog> dialogs = ReadResourceFile(XP_DIALOGS_RES);
  return dialogs;
}

struct ExpectedDialog {
  const char* name;
  const char* caption;
  int16_t width, height;
};

const ExpectedDialog kDialogs[] = {
    {kIso, "Iso options", 297, 182},
    {kExpl, "Explode options", 192, 130},
};

// Pop-up, caption, system menu, modal frame, font in the template.
constexpr uint32_t kDialogStyle = 0x80C800C0;

TEST(DialogTemplates, AreExtendedTemplatesWithCaptionAndFont) {
  for (const ExpectedDialog& e : kDialogs) {
    auto found = Templates().find(e.name);
    ASSERT_NE(found, Templates().end()) << e.name;
    const DialogHeader& h = found->second.header;
    EXPECT_EQ(h.version, 1) << e.name;
    EXPECT_EQ(h.signature, 0xFFFF) << e.name;
    EXPECT_EQ(h.helpId, 0u) << e.name;
    EXPECT_EQ(h.exStyle, 0u) << e.name;
    EXPECT_EQ(h.style, kDialogStyle) << e.name;
    EXPECT_EQ(h.x, 0) << e.name;
    EXPECT_EQ(h.y, 0) << e.name;
    EXPECT_EQ(h.width, e.width) << e.name;
    EXPECT_EQ(h.height, e.height) << e.name;
    EXPECT_EQ(h.menu, "") << e.name;
    EXPECT_EQ(h.windowClass, "") << e.name;
    EXPECT_EQ(h.caption, e.caption) << e.name;
    EXPECT_EQ(h.pointSize, 8) << e.name;
    EXPECT_EQ(h.weight, 0) << e.name;
    EXPECT_EQ(h.italic, 0) << e.name;
    EXPECT_EQ(h.charset, 1) << e.name;
    EXPECT_EQ(h.typeface, "MS Sans Serif") << e.name;
  }
}

TEST(DialogTemplates, HoldExactlyTheTableOfControls) {
  for (const ExpectedDialog& e : kDialogs) {
    std::vector<Control> expected;
    for (const Control& c : kExpected) {
      if (c.dialog == e.name) expected.push_back(c);
    }
    auto found = Templates().find(e.name);
    ASSERT_NE(found, Templates().end()) << e.name;
    const std::vector<Control>& actual = found->second.controls;
    EXPECT_EQ(found->second.header.itemCount, expected.size()) << e.name;
    ASSERT_EQ(actual.size(), expected.size()) << e.name;
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(actual[i], expected[i]) << e.name << " control " << i + 1;
    }
  }
}

}  // namespace
