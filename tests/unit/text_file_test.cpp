// The program reader against a model of the Windows C library's text mode
// with fgets and CharUpperA: a CR right before a LF is dropped, a Ctrl-Z
// ends the file, a line comes in pieces of at most 249 characters, each
// ending after its LF, and its letters a-z come upper-cased, every other
// byte as it was. Files are larger than the reader's buffer, so that CRs,
// LFs and Ctrl-Zs also fall on its seams.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "import/text_file.h"

namespace {

std::vector<std::string> ModelPieces(const std::string& bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == 0x1A) break;
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    bool lower = bytes[i] >= 'a' && bytes[i] <= 'z';
    text += lower ? static_cast<char>(bytes[i] - 'a' + 'A') : bytes[i];
  }
  std::vector<std::string> pieces;
  std::string piece;
  for (char c : text) {
    piece += c;
    if (c == '\n' || piece.size() == 249) {
      pieces.push_back(piece);
      piece.clear();
    }
  }
  if (!piece.empty()) pieces.push_back(piece);
  return pieces;
}

std::vector<std::string> ReadPieces(const std::string& path) {
  std::vector<std::string> pieces;
  TextFile file;
  if (!OpenTextFile(&file, path.c_str())) return pieces;
  char line[256];
  // A NUL byte is passed on: the piece is as long as what was read, which
  // the model can only tell when the piece holds no NUL.
  while (ReadTextLine(line, 250, &file)) pieces.push_back(line);
  CloseTextFile(&file);
  return pieces;
}

TEST(TextFile, ReadsAsTextModeDoes) {
  std::mt19937 random(1717);
  std::string path = testing::TempDir() + "text_mode.nc";
  for (int n = 0; n < 40; ++n) {
    size_t size = 40000 + random() % 90000;
    int ctrlZ = n % 4 == 0 ? 30000 : 0;  // a Ctrl-Z about every 30000 bytes
    std::string bytes;
    for (size_t i = 0; i < size; ++i) {
      uint32_t pick = random() % 100;
      char c = "G1 x2.5\r\ny"[random() % 10];
      if (pick < 3) c = '\r';
      if (pick >= 3 && pick < 5) c = '\n';
      if (pick == 5) c = "\x7b\x60\xe4\xfa"[random() % 4];  // beside a-z, above 0x7F
      if (ctrlZ && random() % ctrlZ == 0) c = 0x1A;
      if (n % 5 == 1 && random() % 400 == 0) bytes += std::string(300, 'x');
      bytes += c;
    }
    FILE* out = fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), out);
    fclose(out);
    EXPECT_EQ(ReadPieces(path), ModelPieces(bytes)) << "file " << n;
  }
}

}  // namespace
