// The characters of texts between a DXF file, the drawing and the pictures.
//
// The drawing keeps its texts in 8 bits, as the module reads and writes
// them: Windows code page 1252, the ANSI code page of the host. A
// character that code page can't hold is kept as the 7-byte escape
// "\U+XXXX" of its code point, which DXF readers read as that character:
// nothing is lost, and the module, which copies texts byte for byte,
// carries the escape along. Only a character beyond U+FFFF, which four hex
// digits can't name, becomes U+FFFD.
#pragma once

#include <string>

// Bytes of a DXF file's text in the code page its $DWGCODEPAGE names
// (ANSI_1252, ANSI_1251, DOS932, ...), as UTF-8. An unknown or empty name
// is ANSI_1252; a byte sequence the code page doesn't map becomes U+FFFD.
std::string CodePageToUtf8(const std::string& bytes, const std::string& codePage);

// UTF-8 as it stands in a DXF file of R2007 and newer: a byte that starts
// no character of UTF-8 is taken as code page 1252's.
std::string CleanUtf8(const std::string& bytes);

// A DXF text's escapes read: "\U+XXXX", and, where `percentCodes`, the
// special codes %%d %%p %%c %%% (degree, plus-minus, diameter, percent),
// %%nnn (the character of that number) and %%u %%o (underline and
// overline, which draw no character). UTF-8 in and out.
std::string ReadDxfEscapes(const std::string& utf8, bool percentCodes);

// UTF-8 as the drawing keeps it, and back (a text of plain ASCII, as the
// import's are, handed back as it came).
std::string Utf8ToDrawingText(const std::string& utf8);
std::string DrawingTextToUtf8(std::string stored);

// A stored text as an R2000 file with $DWGCODEPAGE ANSI_1252 holds it:
// the bytes code page 1252 leaves undefined as escapes; the rest as it is.
std::string DrawingTextToDxf(std::string stored);

// Appends the UTF-8 of one code point (U+FFFD for none).
void AppendUtf8(std::string* out, unsigned long codePoint);

// The code page's name on the platform's converter, for a DXF name: the
// part shared by both (see codepage_linux.cpp, codepage_win32.cpp).
struct CodePageName {
  const char* dxf;   // as $DWGCODEPAGE says it, upper case
  unsigned windows;  // the Windows code page number
  const char* iconv;
};
// The entry of a DXF name (any case), null for one not known.
const CodePageName* FindCodePage(const std::string& dxfName);
// Bytes in a code page other than 1252, as UTF-8, through the platform.
std::string PlatformToUtf8(const std::string& bytes, const CodePageName& page);
