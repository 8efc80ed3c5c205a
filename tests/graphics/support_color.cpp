/*
 * Backs the colour module's file callbacks with C stdio and its memory callbacks with a counting
 * allocator, and adds temporary directories, byte file I/O, random palettes and reference colour
 * lookups. The allocator keeps its state in the single g_counting object. Tests reach it through
 * color_counting_memory to arm failures and to check that every block came back.
 */
#include "support_color.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

CountingMemory g_counting;

void* host_open(const char* name, int flags) {
  return std::fopen(name, (flags & COLOR_OPEN_READ_BINARY) != 0 ? "rb" : "r");
}
std::size_t host_read(void* buffer, std::size_t count, void* file) {
  return std::fread(buffer, 1, count, static_cast<std::FILE*>(file));
}
void host_close(void* file) {
  std::fclose(static_cast<std::FILE*>(file));
}

void* counting_allocate(std::size_t size) {
  // A refused request leaves live unchanged, so a test can arm fail_next and still expect live to
  // return to its starting value.
  if (g_counting.fail_next > 0) {
    --g_counting.fail_next;
    return nullptr;
  }
  void* block = std::malloc(size);
  if (block != nullptr)
    ++g_counting.live;
  return block;
}
// Leaves both counters alone, since one block stands in for another.
void* counting_reallocate(void* block, std::size_t size) {
  return std::realloc(block, size);
}
void counting_release(void* block) {
  if (block != nullptr)
    --g_counting.live;
  std::free(block);
}

} // namespace

void color_use_host_files() {
  color_set_file_io(ColorFileIo{.open = host_open, .read = host_read, .close = host_close});
}

CountingMemory& color_counting_memory() {
  return g_counting;
}

void color_use_counting_memory() {
  color_set_memory(ColorMemory{
      .allocate = counting_allocate, .reallocate = counting_reallocate, .release = counting_release});
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "graphics-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, so it needs the string's own writable buffer.
  path = mkdtemp(pattern.data());
}
TempDir::~TempDir() {
  std::error_code error;
  // The error_code overload keeps the destructor from throwing.
  std::filesystem::remove_all(path, error);
}

void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> random_palette8(std::mt19937& random) {
  std::vector<std::uint8_t> palette(768);
  std::uniform_int_distribution<int> byte(0, 255);
  for (auto& value : palette)
    value = static_cast<std::uint8_t>(byte(random));
  return palette;
}

Rgb5 rgb5_of(int index) {
  return {color_palette[3 * index] / 2, color_palette[3 * index + 1] / 2, color_palette[3 * index + 2] / 2};
}

int table_of(Rgb5 c) {
  // The index is the 15-bit colour r*1024 + g*32 + b, so (1, 2, 3) reads entry 1091.
  return color_table[c.r * 1024 + c.g * 32 + c.b];
}
