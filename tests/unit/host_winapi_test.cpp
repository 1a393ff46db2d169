// The stand-in host's text services that the module leans on.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "shell/winapi.h"

namespace {

// "%d" alone takes a quicker path than the other formats; it must write
// what the C library writes, at every length and at both ends.
TEST(HostWinapi, WsprintfWritesIntegersAsTheCLibraryDoes) {
  const int kEnds[] = {0, 9, 10, 99, 100, 101, -1, -10, -100, INT_MAX, INT_MIN};
  for (int value : kEnds) {
    char ours[16], theirs[16];
    int length = wsprintfA(ours, "%d", value);
    snprintf(theirs, sizeof theirs, "%d", value);
    EXPECT_STREQ(ours, theirs);
    EXPECT_EQ(length, static_cast<int>(strlen(theirs)));
  }
  // Each side of every power of ten, where the count of digits changes.
  for (long long power = 10; power <= INT_MAX; power *= 10) {
    for (long long value : {power - 1, power, -(power - 1), -power}) {
      char ours[16], theirs[16];
      int length = wsprintfA(ours, "%d", static_cast<int>(value));
      snprintf(theirs, sizeof theirs, "%d", static_cast<int>(value));
      EXPECT_STREQ(ours, theirs);
      EXPECT_EQ(length, static_cast<int>(strlen(theirs)));
    }
  }
  for (long long value = 1; value <= INT_MAX; value = value * 7 + 3) {
    for (int sign : {1, -1}) {
      char ours[16], theirs[16];
      wsprintfA(ours, "%d", static_cast<int>(sign * value));
      snprintf(theirs, sizeof theirs, "%d", static_cast<int>(sign * value));
      EXPECT_STREQ(ours, theirs);
    }
  }
}

}  // namespace
