// Tracked heap allocation: every block carries its requested size in a
// header in front of the caller's memory, a running total counts the bytes
// of all live blocks, and any failure (exhausted heap, a total that goes
// negative, a freed null pointer) reports the calling module and line and
// ends the process with exit status 1. Callers never test for null.
//
// The header is alignof(std::max_align_t) bytes long with the 32-bit signed
// size at its start, so blocks are as aligned as the heap's own and may hold
// pointers and doubles.
#pragma once

#include <cstddef>

#include "foundation/memory_functions.h"

// The heap functions used underneath (initially std::malloc, std::realloc,
// std::free).
// Receives each error report as one NUL-terminated text.
using TrackOutputFn = void (*)(const char* text);

// `module` and `line` name the caller; they are used only in reports.
void* track_malloc(std::size_t size, const char* module, int line);
// count * size zeroed bytes.
void* track_calloc(std::size_t count, std::size_t size, const char* module, int line);
// `block` must come from this layer and not be null; the old contents are
// kept up to the smaller of the two sizes.
void* track_realloc(void* block, std::size_t new_size, const char* module, int line);
// Freeing a null pointer is reported and ends the process.
void track_free(void* block, const char* module, int line);
char* track_strdup(const char* text, const char* module, int line);

// Bytes requested by all live blocks (headers not counted).
int track_get_total();

// Replaces the heap functions; a null argument restores the standard one.
void track_set_functions(MemAllocateFn allocate, MemReallocateFn reallocate, MemReleaseFn free);
// Replaces the report output (initially standard output); null silences
// the reports, the process still ends.
void track_set_output(TrackOutputFn output);

// Adapters for the libraries that take plain C-style memory functions: the
// string map (allocate, reallocate, free) and the archive layer (allocate,
// duplicate string, free). They follow the C library's contract, so a null
// block given to reallocate or free is handled as std::realloc and std::free
// would handle it, and they name the installer's main module in reports.
void* track_map_allocate(std::size_t size);
void* track_map_reallocate(void* block, std::size_t size);
void track_map_free(void* block);

void* track_archive_allocate(std::size_t size);
char* track_archive_strdup(const char* text);
void track_archive_free(void* block);
