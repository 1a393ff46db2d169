// Fuzz target: the .reg reader and writer. The input is a registry file of
// any bytes. What the reader takes, the writer must write so that the
// reader takes it back as the same image (keys, values, types and bytes,
// in the writer's order), and the second text must be the first: a file
// the host wrote reads back as what it held.
#include <cstdint>
#include <string>

#include "host/registry/registry.h"
#include "tests/fuzz/fuzz_host.h"

namespace {

std::string Describe(const RegistryImage& image) {
  std::string text;
  for (const RegistryKey& key : image.keys) {
    text += "[" + key.path + "]\n";
    for (const RegistryValue& value : key.values) {
      text += "  \"" + value.name + "\" type " + std::to_string(value.type) + ", " +
              std::to_string(value.data.size()) + " bytes\n";
    }
  }
  return text;
}

bool SameImage(const RegistryImage& a, const RegistryImage& b) {
  if (a.keys.size() != b.keys.size()) return false;
  for (size_t k = 0; k < a.keys.size(); ++k) {
    const RegistryKey& x = a.keys[k];
    const RegistryKey& y = b.keys[k];
    if (x.path != y.path || x.values.size() != y.values.size()) return false;
    for (size_t v = 0; v < x.values.size(); ++v) {
      const RegistryValue& p = x.values[v];
      const RegistryValue& q = y.values[v];
      if (p.name != q.name || p.type != q.type || p.data != q.data) return false;
    }
  }
  return true;
}

[[noreturn]] void Fail(const std::string& why, const RegistryImage& first,
                       const std::string& text) {
  FailInput(why + "\n-- read:\n" + Describe(first) + "-- written:\n" + text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  RegistryImage first;
  std::string error;
  if (!ParseRegFile(bytes, &first, &error)) return 0;
  std::string text = FormatRegFile(first);
  RegistryImage second;
  if (!ParseRegFile(text, &second, &error)) Fail("what was written reads as " + error, first, text);
  SortImage(&first);
  if (!SameImage(first, second)) Fail("what was written reads as another image", first, text);
  if (FormatRegFile(second) != text) Fail("written again, the file differs", first, text);
  return 0;
}
