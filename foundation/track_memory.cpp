/*
 * Tracks heap use by putting a header in front of each block, whose first word records the
 * requested size, and keeping a signed 32-bit running total that must never go negative. Every
 * allocation goes through allocate_block; track_realloc and track_free read the header back from
 * the caller's pointer to subtract the old size, so they accept only blocks made here. A failure
 * reports through the output function and ends the process with exit code 1 rather than returning
 * null. The adapters at the end give the string map and the archive layer plain allocate,
 * reallocate and release signatures, and they tag reports with a fixed module and number.
 */
#include "foundation/track_memory.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The size word sits at the start of the header; the rest is padding that
// keeps the caller's memory at the heap's own alignment.
constexpr std::size_t HEADER_SIZE = alignof(std::max_align_t);
// Keeps the size word inside the header that sits in front of the caller's pointer.
static_assert(HEADER_SIZE >= sizeof(std::int32_t));

// The largest request whose size fits the header's signed 32-bit word.
constexpr std::size_t MAX_REQUEST = INT32_MAX;

// The installer's main module, as the adapters name it in reports.
constexpr const char* ADAPTER_MODULE = "main";
// Fixed numbers passed as the line of each adapter, so that reports tell the six adapters apart.
constexpr int MAP_ALLOCATE_LINE = 201;
constexpr int MAP_REALLOCATE_LINE = 202;
constexpr int MAP_FREE_LINE = 203;
constexpr int ARCHIVE_ALLOCATE_LINE = 211;
constexpr int ARCHIVE_STRDUP_LINE = 212;
constexpr int ARCHIVE_FREE_LINE = 213;

void write_stdout(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

std::int32_t track_total = 0;
MemoryFunctions heap = HEAP_MEMORY;
TrackOutputFn output_fn = write_stdout;

// Messages longer than 255 characters are cut by vsnprintf; with no output function the message is
// dropped, though callers still exit.
__attribute__((format(printf, 1, 2))) void report(const char* format, ...) {
  if (output_fn == nullptr) {
    return;
  }
  char message[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  output_fn(message);
}

const char* module_name(const char* module) {
  return module != nullptr ? module : "(unknown)";
}

// Exits rather than returning, so callers never see a failed allocation.
[[noreturn]] void fail_allocation(const char* operation, std::size_t size, const char* module, int line) {
  report("%s: Error allocating block of size %ld (%x), %s %d\n", operation, static_cast<long>(size),
         static_cast<unsigned>(size), module_name(module), line);
  std::exit(1);
}

// The total is a 32-bit signed counter; it wraps as such (computed without
// signed overflow) and any negative value ends the run.
void add_to_total(std::int64_t delta) {
  // Example: a total of 100 with a delta of -100 gives 0; freeing more than was counted, or
  // wrapping past INT32_MAX, gives a negative value and ends the run.
  track_total =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(track_total) + static_cast<std::uint32_t>(delta));
  if (track_total < 0) {
    report("Total went negative!!! (Total: %d)\n", track_total);
    std::exit(1);
  }
}

unsigned char* header_of(void* block) {
  return static_cast<unsigned char*>(block) - HEADER_SIZE;
}

std::int32_t read_size(const unsigned char* header) {
  std::int32_t size;
  std::memcpy(&size, header, sizeof size);
  return size;
}

void* finish_block(unsigned char* header, std::size_t size) {
  const auto size_word = static_cast<std::int32_t>(size);
  std::memcpy(header, &size_word, sizeof size_word);
  return header + HEADER_SIZE;
}

void* allocate_block(const char* operation, std::size_t size, const char* module, int line) {
  // Requests above INT32_MAX are fatal because the size word could not hold them.
  if (size > MAX_REQUEST) {
    fail_allocation(operation, size, module, line);
  }
  auto* header = static_cast<unsigned char*>(heap.allocate(size + HEADER_SIZE));
  if (header == nullptr) {
    fail_allocation(operation, size, module, line);
  }
  // Only the request counts toward the total; the header is not included.
  add_to_total(static_cast<std::int64_t>(size));
  return finish_block(header, size);
}

} // namespace

void* track_malloc(std::size_t size, const char* module, int line) {
  return allocate_block("malloc", size, module, line);
}

void* track_calloc(std::size_t count, std::size_t size, const char* module, int line) {
  std::size_t bytes = 0;
  // A product that overflows size_t is fatal, instead of allocating a short block.
  if (__builtin_mul_overflow(count, size, &bytes)) {
    fail_allocation("calloc", count * size, module, line);
  }
  void* block = allocate_block("calloc", bytes, module, line);
  // Zeroed here because the installed allocate function need not clear memory.
  std::memset(block, 0, bytes);
  return block;
}

void* track_realloc(void* block, std::size_t new_size, const char* module, int line) {
  // A null block has nothing to resize: it is a fresh allocation, as with
  // std::realloc, rather than a read in front of address zero.
  if (block == nullptr) {
    return allocate_block("realloc", new_size, module, line);
  }
  if (new_size > MAX_REQUEST) {
    fail_allocation("realloc", new_size, module, line);
  }
  unsigned char* header = header_of(block);
  // The old size is subtracted before reallocating, and a failure exits; example: resizing a
  // 100-byte block to 40 moves the total by -100 and then +40.
  add_to_total(-static_cast<std::int64_t>(read_size(header)));
  // The header's address is what the heap returned, so that is what gets reallocated.
  auto* resized = static_cast<unsigned char*>(heap.reallocate(header, new_size + HEADER_SIZE));
  if (resized == nullptr) {
    fail_allocation("realloc", new_size, module, line);
  }
  add_to_total(static_cast<std::int64_t>(new_size));
  return finish_block(resized, new_size);
}

void track_free(void* block, const char* module, int line) {
  // A null free is fatal here; the map and archive adapters below filter null first.
  if (block == nullptr) {
    report("free: free of a null ptr, %s %d\n", module_name(module), line);
    std::exit(1);
  }
  unsigned char* header = header_of(block);
  add_to_total(-static_cast<std::int64_t>(read_size(header)));
  heap.release(header);
}

char* track_strdup(const char* text, const char* module, int line) {
  const std::size_t length = std::strlen(text);
  auto* copy = static_cast<char*>(allocate_block("strdup", length + 1, module, line));
  std::memcpy(copy, text, length + 1);
  return copy;
}

int track_get_total() {
  return track_total;
}

// Each null argument falls back to its own C heap function, unlike the string map's all-or-nothing
// rule.
void track_set_functions(MemAllocateFn allocate, MemReallocateFn reallocate, MemReleaseFn free) {
  heap = memory_functions_or({.allocate = allocate, .reallocate = reallocate, .release = free}, HEAP_MEMORY);
}

// A null output silences the reports but not the exits.
void track_set_output(TrackOutputFn output) {
  output_fn = output;
}

void* track_map_allocate(std::size_t size) {
  return track_malloc(size, ADAPTER_MODULE, MAP_ALLOCATE_LINE);
}

void* track_map_reallocate(void* block, std::size_t size) {
  return track_realloc(block, size, ADAPTER_MODULE, MAP_REALLOCATE_LINE);
}

void track_map_free(void* block) {
  // Skips null, so a null release is a no-op here instead of ending the run in track_free.
  if (block != nullptr) {
    track_free(block, ADAPTER_MODULE, MAP_FREE_LINE);
  }
}

void* track_archive_allocate(std::size_t size) {
  return track_malloc(size, ADAPTER_MODULE, ARCHIVE_ALLOCATE_LINE);
}

char* track_archive_strdup(const char* text) {
  // Null text yields null instead of reaching strlen.
  return text != nullptr ? track_strdup(text, ADAPTER_MODULE, ARCHIVE_STRDUP_LINE) : nullptr;
}

void track_archive_free(void* block) {
  if (block != nullptr) {
    track_free(block, ADAPTER_MODULE, ARCHIVE_FREE_LINE);
  }
}
