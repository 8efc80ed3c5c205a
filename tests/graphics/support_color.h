// Shared helpers of the graphics tests: host files behind the colour
// module's file operations, a counting allocator, and random palettes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "graphics/color.h"

// Routes the colour module's file operations to host files (names are host
// paths) and its memory to a counting allocator that can be made to fail.
void color_use_host_files();
struct CountingMemory {
  int live = 0;
  int fail_next = 0; // this many upcoming requests fail
};
CountingMemory& color_counting_memory();
void color_use_counting_memory();

// A fresh temporary directory, removed by the destructor.
struct TempDir {
  std::filesystem::path path;
  TempDir();
  ~TempDir();
  std::string file(const char* name) const { return (path / name).string(); }
};

void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> read_bytes(const std::string& path);

// 768 bytes of 8-bit components.
std::vector<std::uint8_t> random_palette8(std::mt19937& random);

// Independent reference computations from the palette and colour table now
// in force: 5-bit components of an entry, and the table entry of a colour.
struct Rgb5 {
  int r, g, b;
};
Rgb5 rgb5_of(int index);
int table_of(Rgb5 c);
