// The fast number texts against the library's own, byte for byte: the
// values a drawing holds (a program's decimals, their neighbours, values
// worked out in between), the edges of the fast paths (ties, powers of two
// and ten, where the scientific form takes over) and random bit patterns.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "host/base/float_text.h"

namespace {

std::string Shortest(float value) {
  char text[kFloatTextRoom];
  return std::string(text, PutShortestFloat(text, value));
}

std::string LibraryShortest(float value) {
  char text[kFloatTextRoom];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string Seven(double value) {
  char text[kFloatTextRoom];
  return std::string(text, PutSevenDigits(text, value));
}

std::string PrintfSeven(double value) {
  char text[kFloatTextRoom];
  int size = std::snprintf(text, sizeof text, "%.7g", value);
  return std::string(text, size);
}

void ExpectFloat(float value) {
  ASSERT_EQ(Shortest(value), LibraryShortest(value)) << std::hexfloat << value;
}

void ExpectDouble(double value) {
  ASSERT_EQ(Seven(value), PrintfSeven(value)) << std::hexfloat << value;
}

TEST(FloatText, EdgesOfTheFastPaths) {
  const float floats[] = {0.0f, -0.0f, 0.01f, 0.0099999998f, 0.1f, 0.5f, 1.0f, 2.5f, 100.0f,
                          9999.0f, 10000.0f, 12340.0f, 100000.0f, 1e6f, 1.2e7f, 16777215.0f,
                          16777216.0f, 2097152.25f, 2097152.75f, 4194304.5f, 8388607.5f,
                          117.891f, -90.478004f, 1e-5f, 3.4e38f, INFINITY, -INFINITY, NAN};
  for (float value : floats) {
    ExpectFloat(value);
    ExpectFloat(std::nextafter(value, 0.0f));
    ExpectFloat(std::nextafter(value, INFINITY));
  }
  for (int power = -30; power < 30; ++power) ExpectFloat(std::ldexp(1.0f, power));
  const double doubles[] = {0.0, -0.0, 1e-4, 9.9999995e-5, 0.00012345675, 0.5, 1.0, 2.5,
                            100.0, 1234567.5, 9999999.0, 9999999.5, 1e7, 12.345675, -117.891,
                            1e-300, 1e300, INFINITY, NAN};
  for (double value : doubles) {
    ExpectDouble(value);
    ExpectDouble(std::nextafter(value, 0.0));
    ExpectDouble(std::nextafter(value, INFINITY));
  }
}

TEST(FloatText, TheLibrarysBytesForManyValues) {
  std::mt19937 random(6983);
  std::uniform_real_distribution<double> exponent(-5, 8);
  for (int i = 0; i < 200000; ++i) {
    // A program's decimals, and the floats beside them.
    int decimals = static_cast<int>(random() % 7);
    float decimal = static_cast<float>((random() % 100000000) / std::pow(10.0, decimals));
    ExpectFloat(decimal);
    ExpectFloat(std::nextafter(decimal, INFINITY));
    // Any magnitude, and any bits.
    double magnitude = std::pow(10.0, exponent(random)) * (random() % 2 ? 1 : -1);
    ExpectFloat(static_cast<float>(magnitude));
    uint32_t bits = static_cast<uint32_t>(random());
    float any;
    std::memcpy(&any, &bits, sizeof any);
    ExpectFloat(any);
    ExpectDouble(magnitude);
    ExpectDouble(static_cast<double>(decimal) * 1.0001);
    ExpectDouble(static_cast<double>(decimal));
  }
}

}  // namespace
