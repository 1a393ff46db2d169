// Writes the import benchmark's NC program: N numbers on every block, G0
// and G1 lines, G2 and G3 arcs by I/J (relative to the current point) and
// by R, comments, and F, S, T and M words, all within a 200 x 200 field.
// The same seed gives the same file.
//
//   gen_program OUT.nc [BLOCKS]     (default 1,000,000 blocks)
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kField = 200.0;

// A small generator of our own, so that every build writes the same file.
struct Random {
  uint64_t state;
};

double Uniform(Random& r) {
  r.state = r.state * 6364136223846793005ull + 1442695040888963407ull;
  return static_cast<double>(r.state >> 11) / 9007199254740992.0;
}

double Between(Random& r, double low, double high) {
  return low + (high - low) * Uniform(r);
}

struct Writer {
  std::string text;
  double x;
  double y;
  long block;
};

void Append(Writer& w, const char* format, double a = 0, double b = 0,
            double c = 0, double d = 0) {
  char piece[160];
  int n = snprintf(piece, sizeof piece, format, a, b, c, d);
  if (n > 0) w.text.append(piece, n < static_cast<int>(sizeof piece) ? n : sizeof piece - 1);
}

void Number(Writer& w) {
  w.block += 1;
  Append(w, "N%.0f ", static_cast<double>(w.block * 10));
}

// A target within the field, near the current point.
void Step(Random& r, Writer& w, double reach, double* x, double* y) {
  *x = std::fmin(kField, std::fmax(0.0, w.x + Between(r, -reach, reach)));
  *y = std::fmin(kField, std::fmax(0.0, w.y + Between(r, -reach, reach)));
}

void LineBlock(Random& r, Writer& w, bool rapid) {
  double x, y;
  Step(r, w, 20.0, &x, &y);
  Number(w);
  Append(w, rapid ? "G0 X%.3f Y%.3f" : "G1 X%.3f Y%.3f", x, y);
  if (!rapid && Uniform(r) < 0.2) Append(w, " F%.0f", 100.0 * (1 + static_cast<int>(Between(r, 0, 8))));
  w.text += '\n';
  w.x = x;
  w.y = y;
}

// An arc by I and J: the centre at a random offset from the current point,
// the target on that circle.
void CentreArcBlock(Random& r, Writer& w) {
  double radius = Between(r, 1.0, 10.0);
  double toCentre = Between(r, 0.0, 2.0 * kPi);
  double i = radius * std::cos(toCentre), j = radius * std::sin(toCentre);
  double cx = w.x + i, cy = w.y + j;
  double end = toCentre + kPi + Between(r, -2.5, 2.5);
  double x = cx + radius * std::cos(end), y = cy + radius * std::sin(end);
  if (x < 0 || y < 0 || x > kField || y > kField) return LineBlock(r, w, false);
  Number(w);
  Append(w, Uniform(r) < 0.5 ? "G2 X%.3f Y%.3f I%.3f J%.3f\n" : "G3 X%.3f Y%.3f I%.3f J%.3f\n",
         x, y, i, j);
  w.x = x;
  w.y = y;
}

// An arc by radius: a target near the current point and a radius that
// reaches it.
void RadiusArcBlock(Random& r, Writer& w) {
  double x, y;
  Step(r, w, 10.0, &x, &y);
  double chord = std::hypot(x - w.x, y - w.y);
  if (chord < 0.01) return LineBlock(r, w, false);
  Number(w);
  Append(w, Uniform(r) < 0.5 ? "G2 X%.3f Y%.3f R%.3f\n" : "G3 X%.3f Y%.3f R%.3f\n",
         x, y, chord / 2.0 * Between(r, 1.05, 3.0));
  w.x = x;
  w.y = y;
}

void CommentBlock(Random& r, Writer& w) {
  Number(w);
  Append(w, "(PASS %.0f DEPTH %.2f)\n", static_cast<double>(w.block), -Between(r, 0.5, 5.0));
}

void ToolBlock(Random& r, Writer& w) {
  Number(w);
  Append(w, "T%.0f M6\n", static_cast<double>(1 + static_cast<int>(Between(r, 0, 9))));
  Number(w);
  Append(w, "S%.0f M3\n", 1000.0 * (1 + static_cast<int>(Between(r, 0, 20))));
}

void NextBlock(Random& r, Writer& w) {
  double pick = Uniform(r);
  if (pick < 0.40) return LineBlock(r, w, false);
  if (pick < 0.55) return LineBlock(r, w, true);
  if (pick < 0.72) return CentreArcBlock(r, w);
  if (pick < 0.89) return RadiusArcBlock(r, w);
  if (pick < 0.97) return CommentBlock(r, w);
  ToolBlock(r, w);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: gen_program OUT.nc [BLOCKS]\n");
    return 2;
  }
  long blocks = argc > 2 ? atol(argv[2]) : 1000000;
  Random random = {20240611};
  Writer w = {"%\n", 100.0, 100.0, 0};
  w.text.reserve(static_cast<size_t>(blocks) * 32);
  Append(w, "G90 G0 X%.3f Y%.3f\n", w.x, w.y);
  while (w.block < blocks) NextBlock(random, w);
  Append(w, "M30\n");
  FILE* out = fopen(argv[1], "wb");
  if (!out || fwrite(w.text.data(), 1, w.text.size(), out) != w.text.size() ||
      fclose(out) != 0) {
    fprintf(stderr, "gen_program: can't write %s\n", argv[1]);
    return 1;
  }
  printf("%ld blocks, %zu bytes: %s\n", w.block, w.text.size(), argv[1]);
  return 0;
}
