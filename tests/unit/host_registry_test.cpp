// The host's registry: the .reg file read and written as regedit does, and
// the values the module stores through RMSetValue.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "host/registry/registry.h"
#include "host/session/runner.h"
#include "records/settings.h"
#include "shell/host.h"
#include "shell/settings_storage.h"

namespace {

// Ends in a backslash, while a key's stored path has none; the settings test adds one before it
// compares.
const char kSettingsKey[] = "Software\\Sketchra\\XP\\Varnik\\Pelto32 (Drafton)\\";

// The type is the number Windows gives it: 1 for a string, 3 for binary data, 4 for a dword, 7 for
// a list of strings. Strings carry their closing NUL in the data.
RegistryValue Value(const std::string& name, uint32_t type, std::vector<uint8_t> data) {
  return RegistryValue{name, type, data};
}

// Byte i holds i modulo 256, so a byte lost, doubled or moved shows up in a comparison. In 563
// bytes the last is 562 - 512 = 50.
std::vector<uint8_t> Counting(size_t n) {
  std::vector<uint8_t> data(n);
  for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i);
  return data;
}

// Picks the values that are awkward to write: data long enough to wrap, a dword whose four bytes
// all differ, a string with a quote and a backslash that need escaping, a value without data, and
// the unnamed default value of a key.
RegistryImage SampleImage() {
  RegistryImage image;
  PutValue(&image, "Software\\B", Value("Options", 3, Counting(563)));
  PutValue(&image, "Software\\B", Value("ExplOpt", 3, Counting(20)));
  PutValue(&image, "Software\\A", Value("Count", 4, {0x78, 0x56, 0x34, 0x12}));
  PutValue(&image, "Software\\A", Value("Title", 1, {'a', '"', '\\', 'b', 0}));
  PutValue(&image, "Software\\A", Value("Multi", 7, {'x', 0, 0}));
  PutValue(&image, "Software\\A", Value("Empty", 3, {}));
  PutValue(&image, "Software\\A", Value("", 1, {'d', 0}));
  return image;
}

std::string Text(const RegistryImage& image) { return FormatRegFile(image); }

TEST(RegFile, WritesAndReadsBackEveryKindOfValue) {
  std::string written = Text(SampleImage());
  RegistryImage read;
  std::string error;
  ASSERT_TRUE(ParseRegFile(written, &read, &error)) << error;
  // Comparing the two texts covers the whole image at once. The lookups below then check that the
  // content is right too, and not just the same mistake made twice.
  EXPECT_EQ(written, Text(read));
  // Other case and a closing backslash on purpose: a lookup must find the key regardless of both.
  RegistryKey* b = FindKey(&read, "software\\b\\", false);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(FindValue(b, "OPTIONS")->data, Counting(563));
  RegistryKey* a = FindKey(&read, "Software\\A", false);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(FindValue(a, "Count")->type, 4u);
  EXPECT_EQ(FindValue(a, "Multi")->type, 7u);
  EXPECT_EQ(FindValue(a, "Title")->data, (std::vector<uint8_t>{'a', '"', '\\', 'b', 0}));
  EXPECT_TRUE(FindValue(a, "Empty")->data.empty());
}

// A line is broken where one more byte with its comma and the backslash would pass 80 columns. The
// first holds 14 characters of name and kind and 21 bytes of 3 characters, 78 with the backslash;
// a 22nd byte would make 81. Later lines start with two blanks and hold 25 bytes, again 78, which
// leaves 4 of the 50 for the last.
TEST(RegFile, WrapsHexLinesAsRegedit) {
  RegistryImage image;
  // The key is given once with a closing backslash and once without, and both values must land
  // under one heading. Count is written first although it was put in last.
  PutValue(&image, "Software\\K\\", Value("Options", 3, Counting(50)));
  PutValue(&image, "Software\\K", Value("Count", 4, {1, 0, 0, 0}));
  const char expected[] =
      "Windows Registry Editor Version 5.00\n"
      "\n"
      "[HKEY_CURRENT_USER\\Software\\K]\n"
      "\"Count\"=dword:00000001\n"
      "\"Options\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,\\\n"
      "  15,16,17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27,28,29,2a,2b,2c,2d,\\\n"
      "  2e,2f,30,31\n"
      "\n";
  EXPECT_EQ(Text(image), expected);
}

// Follows the text from one line end to the next. It relies on the last line having its line end
// as well.
TEST(RegFile, NoLineOfALongValuePassesEightyColumns) {
  std::string text = Text(SampleImage());
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
    start = end + 1;
  }
}

TEST(RegFile, ReadsWhatRegeditWrites) {
  // CRLF, a comment, the old header, hex(3):, a short dword, blanks.
  const std::string crlf =
      "REGEDIT4\r\n\r\n; settings\r\n[hkey_current_user\\Software\\K]\r\n"
      "\"Options\"=hex(3):01, 02,\\\r\n    03\r\n\"Count\"=dword:1f\r\n@=\"x\"\r\n";
  // The same as regedit writes it: UTF-16LE with its byte order mark.
  std::string utf8 =
      "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\K]\n"
      "\"Options\"=hex:01,02,03\n\"Count\"=dword:0000001f\n@=\"x\"\n";
  // The mark's two bytes, then each character followed by a zero byte. That is UTF-16LE only
  // because the text is plain ASCII.
  std::string utf16 = "\xFF\xFE";
  for (char c : utf8) {
    utf16.push_back(c);
    utf16.push_back('\0');
  }
  // Both files describe the same key, so a single set of checks serves for the two ways of writing
  // it.
  for (const std::string& file : {crlf, utf16}) {
    RegistryImage image;
    std::string error;
    ASSERT_TRUE(ParseRegFile(file, &image, &error)) << error;
    RegistryKey* key = FindKey(&image, "Software\\K", false);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(FindValue(key, "Options")->data, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(FindValue(key, "Options")->type, 3u);
    // A dword's digits are a number, but its data are bytes with the lowest first: 1f and 0000001f
    // both give 1f 00 00 00.
    EXPECT_EQ(FindValue(key, "Count")->data, (std::vector<uint8_t>{0x1f, 0, 0, 0}));
    // The name @ in the file stands for the value with the empty name.
    EXPECT_EQ(FindValue(key, "")->data, (std::vector<uint8_t>{'x', 0}));
  }
}

TEST(RegFile, RefusesDamagedFilesNamingTheLine) {
  const std::string head = "Windows Registry Editor Version 5.00\n\n";
  const std::string key = "[HKEY_CURRENT_USER\\Software\\K]\n";
  struct Case {
    std::string text;
    const char* error;
  } cases[] = {
      {"Registry of some other tool\n", "line 1: not a registry file"},
      {head + "\"Options\"=hex:01\n", "line 3: a value before the first key"},
      {head + "[HKEY_LOCAL_MACHINE\\Software]\n", "line 3: keys must be below HKEY_CURRENT_USER"},
      {head + "[HKEY_CURRENT_USER\\Software\n", "line 3: a key line must end with ]"},
      {head + key + "\"Options\"=hex:01,zz\n", "line 4: a hex byte expected"},
      {head + key + "\"Options\"=hex:01,02,\\\n", "line 4: the hex data runs past the end"},
      {head + key + "\"Options\"=hex:01,\\\n  0x\n", "line 5: a comma expected"},
      {head + key + "\"Options\"=dword:123456789\n", "line 4: a dword takes 1 to 8 hex digits"},
      {head + key + "\"Options\"=ftp:01\n", "line 4: unknown kind of value"},
      {head + key + "\"Options=hex:01\n", "line 4: the value name has no closing quote"},
      {head + key + "\"Options\" hex:01\n", "line 4: = expected"},
      {head + key + "\"Options\"=-\n", "line 4: deleting values is not supported"},
      {head + key + "garbage\n", "line 4: not a key or value line"},
  };
  for (const Case& c : cases) {
    RegistryImage image;
    // Put in before the parse to show that a refused file leaves the image as it was.
    PutValue(&image, "Software\\Kept", Value("V", 3, {9}));
    std::string error;
    EXPECT_FALSE(ParseRegFile(c.text, &image, &error)) << c.text;
    // rfind from position 0 tests for a beginning: the message may go on after the expected words,
    // but must start with them.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    EXPECT_NE(FindKey(&image, "Software\\Kept", false), nullptr) << "image changed: " << c.text;
  }
}

// A file written back keeps everything the run didn't change byte for
// byte, in the encoding, line ends and header it came in: for each format
// of a file and each kind of change, the bytes expected are the file's own
// with the changed lines alone written anew.
TEST(RegFile, WritesBackOnlyWhatChanged) {
  // How one kind of file is put into bytes. The texts in this test use plain LF, and only
  // encoded() applies the mark, the line end and the two-byte characters.
  struct Format {
    const char* name;
    const char* header;
    bool utf16;
    const char* bom;
    const char* lineEnd;
    const char* tail;  // after the last value
  } formats[] = {
      {"regedit export", "Windows Registry Editor Version 5.00", true, "\xFF\xFE", "\r\n", "\n\n"},
      {"REGEDIT4 with CR-LF", "REGEDIT4", false, "", "\r\n", "\n\n"},
      {"UTF-8 with its mark", "Windows Registry Editor Version 5.00", false, "\xEF\xBB\xBF", "\n",
       "\n\n"},
      {"no line end at the end", "REGEDIT4", false, "", "\n", ""},
  };
  // The 26 bytes of Counting(26) as the writer would wrap them, 21 on the first line and 5 on the
  // second. The case that stores the same value again depends on this match.
  const std::string options =
      "\"Options\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,\\\n"
      "  15,16,17,18,19\n";
  const std::string kept = "\"Kept\"=\"as it was\"";
  // Comments stand before a key and between values. The image holds no comments, so they can only
  // come back if the file's own lines are kept.
  auto body = [&](const Format& f) {
    return std::string(f.header) + "\n\n; the office machine's settings\n" +
           "[HKEY_CURRENT_USER\\Software\\K]\n" + options + "; a note between values\n" +
           "\"Count\"=dword:0000002a\n\n[HKEY_CURRENT_USER\\Software\\Other]\n" + kept + f.tail;
  };
  // Each LF becomes the format's line end first, and the zero bytes are added afterwards, so in
  // UTF-16 the CR gets one as well.
  auto encoded = [](const Format& f, const std::string& text) {
    std::string out = f.bom;
    for (char c : text) {
      std::string unit = c == '\n' ? std::string(f.lineEnd) : std::string(1, c);
      for (char u : unit) {
        out.push_back(u);
        if (f.utf16) out.push_back('\0');
      }
    }
    return out;
  };
  // If from isn't in the text, find gives npos and replace throws, so an expectation that no
  // longer fits the body can't pass unnoticed.
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
  };
  const std::string added = "\"Added\"=dword:00000001\n";
  struct Change {
    const char* name;
    std::function<void(RegistryImage*)> change;
    // The file's text (LF line ends) as it must come back; empty: not
    // written at all.
    std::function<std::string(const Format&, const std::string&)> expected;
  } changes[] = {
      {"nothing", [](RegistryImage*) {}, nullptr},
      {"the same value stored again",
       [](RegistryImage* image) {
         // Key and value are named in another case and the key has a closing backslash, yet this
         // is the stored value with equal data, so it counts as no change.
         PutValue(image, "software\\k\\", Value("options", 3, Counting(26)));
       },
       nullptr},
      {"one value changed",
       [](RegistryImage* image) { PutValue(image, "Software\\K", Value("Options", 3, {7})); },
       [&](const Format&, const std::string& text) {
         // Both lines of the wrapped value give way to the new one, and the comment after it
         // stays.
         return replaced(text, options, "\"Options\"=hex:07\n");
       }},
      {"a value added to the last key",
       [](RegistryImage* image) {
         PutValue(image, "Software\\Other", Value("Added", 4, {1, 0, 0, 0}));
       },
       [&](const Format& f, const std::string& text) {
         // Where the file ends right after the last value, that line must first get a line end.
         // Otherwise the new value would be joined to it.
         return replaced(text, kept + (*f.tail ? "\n" : ""), kept + "\n" + added);
       }},
      {"a key added",
       [](RegistryImage* image) { PutValue(image, "Software\\New", Value("V", 3, {1})); },
       [&](const Format& f, const std::string& text) {
         // A blank line parts the new key from the one before. Three formats already end with one;
         // the fourth needs both its missing line end and the blank line.
         return text + (*f.tail ? "" : "\n\n") +
                "[HKEY_CURRENT_USER\\Software\\New]\n\"V\"=hex:01\n\n";
       }},
  };
  for (const Format& f : formats) {
    for (const Change& c : changes) {
      SCOPED_TRACE(std::string(f.name) + ", " + c.name);
      std::string file = encoded(f, body(f)), error;
      RegFile read;
      ASSERT_TRUE(ParseRegFile(file, &read, &error)) << error;
      // The change goes into a copy. read keeps the image as it was parsed, and the difference
      // between the two tells UpdatedRegFile which lines to write.
      RegistryImage now = read.image;
      c.change(&now);
      // Text that no format produces, so the comparison below also shows that out is left alone
      // when there is nothing to write.
      std::string out = "untouched";
      bool written = UpdatedRegFile(read, now, &out);
      EXPECT_EQ(written, c.expected != nullptr);
      EXPECT_EQ(out, c.expected ? encoded(f, c.expected(f, body(f))) : "untouched");
    }
  }
}

// The process number keeps test runs at the same time from sharing a file.
std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "host_registry_" + std::to_string(getpid()) + "_" + name;
}

// Opened as binary so that CR-LF reaches the comparison unchanged.
std::string FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A registry file that exists but can't be read stops the run: it is no
// empty registry.
TEST(HostRegistry, AFileThatCantBeReadIsAnError) {
  std::string file = TempPath("plain.reg");
  std::ofstream(file) << "REGEDIT4\n";
  // Three ways to fail: a directory, a path that goes through a plain file, and a device.
  // /dev/zero never ends, so it has to be refused for what it is and not read to its end.
  struct Case {
    std::string path;
    const char* error;
  } cases[] = {
      {::testing::TempDir(), "cannot be read: Is a directory"},
      {file + "/user.reg", "cannot be read: Not a directory"},
      {"/dev/zero", "cannot be read: it is a device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ResetHostState();
    std::string error;
    EXPECT_FALSE(LoadRegistryFile(c.path, &error));
    EXPECT_EQ(error, c.error);
  }
  std::remove(file.c_str());
}

// The file is written only when a value differs from it.
TEST(HostRegistry, TheFileIsWrittenOnlyWhenAValueChanged) {
  ResetHostState();
  std::string path = TempPath("user.reg"), error;
  std::ofstream(path, std::ios::binary)
      << "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\K]\r\n\"Count\"=dword:00000001\r\n";
  ASSERT_TRUE(LoadRegistryFile(path, &error)) << error;
  // Were it written, the file would lose this line.
  std::ofstream(path, std::ios::binary | std::ios::app) << "; the user's own line\r\n";
  // Equal to the loaded value, so the save leaves the file alone and the line appended after
  // loading survives.
  StoreSet("Software\\K", Value("Count", 4, {1, 0, 0, 0}));
  ASSERT_TRUE(SaveRegistryFile(path, &error)) << error;
  EXPECT_NE(FileText(path).find("the user's own line"), std::string::npos);
  // Now the value differs and the file is written from what was loaded. The appended line was
  // never part of that, so the expected text lacks it.
  StoreSet("Software\\K", Value("Count", 4, {2, 0, 0, 0}));
  ASSERT_TRUE(SaveRegistryFile(path, &error)) << error;
  EXPECT_EQ(FileText(path),
            "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\K]\r\n\"Count\"=dword:00000002\r\n");
  std::remove(path.c_str());
}

TEST(HostRegistry, KeysMatchWithoutCaseOrClosingBackslashes) {
  ResetHostState();
  uint8_t stored[3] = {1, 2, 3};
  RegValueRequest set = {kHkeyCurrentUser, "Software\\Some\\Key\\", "Name", stored, 3, 3, 3, 0};
  RMSetValue(&set);
  uint8_t read[5] = {9, 9, 9, 9, 9};
  RegValueRequest get = {kHkeyCurrentUser, "SOFTWARE\\some\\key", "name", read, 5, 3, 0, 0};
  RMGetValue(&get);
  // Three bytes were stored, and the two behind them in the larger buffer keep their 9.
  EXPECT_EQ(0, memcmp(read, "\x01\x02\x03\x09\x09", 5));
  // A read copies at most the capacity; a missing value leaves the data.
  get.capacity = 2;
  // Filled anew before each read, so bytes left by the read before can't pass for a result.
  memset(read, 7, sizeof(read));
  RMGetValue(&get);
  EXPECT_EQ(0, memcmp(read, "\x01\x02\x07", 3));
  get.valueName = "Other";
  memset(read, 7, sizeof(read));
  RMGetValue(&get);
  EXPECT_EQ(read[0], 7);
}

TEST(HostRegistry, SavedSettingsAreTheRecordsByteForByte) {
  ResetHostState();
  SaveImportOptions();
  SaveExplodeOptions();
  RegistryImage image = StoreSnapshot();
  RegistryKey* key = FindKey(&image, kSettingsKey, false);
  ASSERT_NE(key, nullptr);
  // The path keeps the case it was saved with and loses only the closing backslash.
  EXPECT_EQ(key->path + "\\", kSettingsKey);
  RegistryValue* options = FindValue(key, "Options");
  RegistryValue* explode = FindValue(key, "ExplOpt");
  ASSERT_NE(options, nullptr);
  ASSERT_NE(explode, nullptr);
  EXPECT_EQ(options->type, 3u);
  // The size is asserted before the memcmp calls, so those stay within the data.
  ASSERT_EQ(options->data.size(), 563u);
  // Little-endian 32-bit numbers: 1, 3, 1000 (e8 03) and 0.
  EXPECT_EQ(0, memcmp(options->data.data(), "\x01\0\0\0\x03\0\0\0\xe8\x03\0\0\0\0\0\0", 16));
  EXPECT_EQ(0, memcmp(options->data.data(), &importOptions, 563));
  ASSERT_EQ(explode->data.size(), 20u);
  // Three integers, 10, 1 and 1, then two floats: cd cc 4c 3e is 0.2 and cd cc 4c 3d is 0.05.
  EXPECT_EQ(0, memcmp(explode->data.data(),
                      "\x0a\0\0\0\x01\0\0\0\x01\0\0\0\xcd\xcc\x4c\x3e\xcd\xcc\x4c\x3d", 20));
}

}  // namespace
