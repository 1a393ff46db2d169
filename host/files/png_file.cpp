#include "host/files/png_file.h"

#include <png.h>

#include <csetjmp>
#include <vector>

namespace {

void WriteToFile(png_structp png, png_bytep data, png_size_t length) {
  auto* file = static_cast<OutputFile*>(png_get_io_ptr(png));
  if (!file->Write(reinterpret_cast<const char*>(data), length)) png_error(png, "write");
}

void Flush(png_structp) {}

// No row filter and zlib's fastest level: a line drawing on white is
// runs of one colour, which deflate takes at once. Against libpng's choice
// of a filter for each row at level 6 (what cairo's writer asks for): the
// bench's dense drawing of 1200 x 1296 in 356 kB against 461 kB, a small
// program's sparse one in 40 kB against 33 kB, each in about half the
// time. Level 3 was no smaller, level 6 twice as slow, SUB filters and
// zlib's RLE strategy larger.
constexpr int kFilter = PNG_FILTER_NONE;
constexpr int kLevel = 1;

// libpng's part, apart from every C++ object: its failures come back by
// longjmp.
bool WriteRows(png_structp png, png_infop info, png_bytep* rows, int width, int height) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color_16 white{};
  white.red = white.green = white.blue = white.gray = 255;
  png_set_bKGD(png, info, &white);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, kFilter);
  png_set_compression_level(png, kLevel);
  png_write_info(png, info);
  // A pixel of the surface is a 32-bit word 0x00RRGGBB: in the memory of
  // this little-endian host B, G, R and a byte that is left out.
  png_set_bgr(png);
  png_set_filler(png, 0, PNG_FILLER_AFTER);
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

}  // namespace

cairo_status_t WritePng(cairo_surface_t* surface, OutputFile* file) {
  cairo_surface_flush(surface);
  int width = cairo_image_surface_get_width(surface);
  int height = cairo_image_surface_get_height(surface);
  int stride = cairo_image_surface_get_stride(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) rows[y] = data + static_cast<ptrdiff_t>(y) * stride;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png) png_set_write_fn(png, file, WriteToFile, Flush);
  bool written = info && WriteRows(png, info, rows.data(), width, height);
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  if (written) return CAIRO_STATUS_SUCCESS;
  return file->Failed() ? CAIRO_STATUS_WRITE_ERROR : CAIRO_STATUS_NO_MEMORY;
}
