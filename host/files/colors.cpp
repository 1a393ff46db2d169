// The DXF colour index, built once from its rule: the wheel's hue steps by
// 15 degrees every ten numbers; within the ten, even numbers are the full
// colour and odd ones the pale colour, at the shades below.
#include <array>
#include <cmath>

#include "host/files/colors.h"

namespace {

constexpr int kWheelFirst = 10;
constexpr uint8_t kWhite = 7;
// A colour lighter than this (its luminance, 0 to 1) is darkened to this
// part of itself on paper.
constexpr double kTooLight = 0.8;
constexpr double kDarkened = 0.7;
constexpr int kWheelLast = 249;
constexpr double kShades[5] = {255, 204, 153, 127, 76};
constexpr uint8_t kGreys[6] = {51, 80, 105, 130, 190, 255};
constexpr Rgb kFirstNine[10] = {
    {0, 0, 0},     {255, 0, 0},     {255, 255, 0},   {0, 255, 0},
    {0, 255, 255}, {0, 0, 255},     {255, 0, 255},   {255, 255, 255},
    {128, 128, 128}, {192, 192, 192},
};

// The red, green and blue of a full hue, each 0 to 1.
void Hue(double degrees, double rgb[3]) {
  double sector = degrees / 60.0;
  int whole = static_cast<int>(sector);
  double rise = sector - whole, fall = 1 - rise;
  const double table[6][3] = {{1, rise, 0}, {fall, 1, 0}, {0, 1, rise},
                              {0, fall, 1}, {rise, 0, 1}, {1, 0, fall}};
  for (int i = 0; i < 3; ++i) rgb[i] = table[whole % 6][i];
}

Rgb WheelColor(int index) {
  int step = index - kWheelFirst;
  double rgb[3];
  Hue((step / 10) * 15.0, rgb);
  double shade = kShades[(step % 10) / 2];
  bool pale = (step % 2) == 1;
  uint8_t channel[3];
  for (int i = 0; i < 3; ++i) {
    double part = pale ? 0.5 + 0.5 * rgb[i] : rgb[i];
    channel[i] = static_cast<uint8_t>(std::floor(shade * part));
  }
  return Rgb{channel[0], channel[1], channel[2]};
}

std::array<Rgb, 256> BuildTable() {
  std::array<Rgb, 256> table{};
  for (int i = 0; i < 10; ++i) table[i] = kFirstNine[i];
  for (int i = kWheelFirst; i <= kWheelLast; ++i) table[i] = WheelColor(i);
  for (int i = 0; i < 6; ++i) table[250 + i] = Rgb{kGreys[i], kGreys[i], kGreys[i]};
  return table;
}

}  // namespace

Rgb DxfColor(uint8_t index) {
  static const std::array<Rgb, 256> table = BuildTable();
  return table[index];
}

Rgb PaperColor(uint8_t index) {
  if (index == kWhite) return Rgb{0, 0, 0};
  Rgb rgb = DxfColor(index);
  double luminance = (0.2126 * rgb.r + 0.7152 * rgb.g + 0.0722 * rgb.b) / 255;
  if (luminance <= kTooLight) return rgb;
  auto darker = [](uint8_t c) { return static_cast<uint8_t>(std::lround(c * kDarkened)); };
  return Rgb{darker(rgb.r), darker(rgb.g), darker(rgb.b)};
}
