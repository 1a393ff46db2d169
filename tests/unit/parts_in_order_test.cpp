// Parts formatted side by side and written in their order: every part
// once and in order however the formatters finish, the first failed write
// stopping the rest, and a formatter's failure coming out of the call.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/files/parts_in_order.h"

namespace {

// A part takes longer the more its number's low bits say, so that the
// formatters finish out of order.
void FormatSlowly(size_t k, std::string* text) {
  if (k % 7 == 3) std::this_thread::sleep_for(std::chrono::microseconds(200 * (k % 5)));
  *text = std::to_string(k) + ";";
}

TEST(PartsInOrder, WritesEveryPartOnceInOrder) {
  for (size_t parts : {0u, 1u, 2u, 5u, 3000u}) {
    std::string written;
    ASSERT_TRUE(WritePartsInOrder(parts, FormatSlowly, [&](const std::string& text) {
      written += text;
      return true;
    }));
    std::string expected;
    for (size_t k = 0; k < parts; ++k) expected += std::to_string(k) + ";";
    EXPECT_EQ(written, expected) << parts << " parts";
  }
}

TEST(PartsInOrder, AFailedWriteStopsTheRest) {
  size_t writes = 0;
  EXPECT_FALSE(WritePartsInOrder(500, FormatSlowly, [&](const std::string&) {
    return ++writes < 40;
  }));
  EXPECT_EQ(writes, 40u);
}

TEST(PartsInOrder, AFormattersFailureComesOut) {
  std::atomic<size_t> formatted{0};
  auto format = [&](size_t k, std::string* text) {
    if (k == 123) throw std::runtime_error("no memory");
    ++formatted;
    FormatSlowly(k, text);
  };
  EXPECT_THROW(WritePartsInOrder(2000, format, [](const std::string&) { return true; }),
               std::runtime_error);
  EXPECT_LT(formatted.load(), 2000u);
}

}  // namespace
