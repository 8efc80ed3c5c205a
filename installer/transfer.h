// The file transfer: the chosen install type's list file executed line by
// line, "d=" lines making directories under the destination and "f=" lines
// copying files from the disc, in blocks of TRANSFER_BLOCK_SIZE bytes with
// one pass of the input loop per block (Escape offers to cancel) and the
// progress bar moved after every block. Every directory made and every
// file written goes into the uninstall log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr std::size_t TRANSFER_BLOCK_SIZE = 8192;

enum class TransferOutcome { completed, cancelled };

// Executes the list of current_type. `cancelled` when the user cancels
// (Escape in an input pass, answered with yes); the file being written
// then is deleted, and the caller rolls the rest back from the log.
TransferOutcome transfer_files();

// Bytes written by the last transfer.
std::uint32_t transfer_bytes_written();

// Creates a directory and any missing parents, logging "MadeDir" for each
// one it creates, parents first. An existing directory is success and is
// not logged. 1 or 0.
int make_directory(std::string_view path);

// The progress bar of the transfer, through the front end. progress_create
// fails when either image name is null; progress_set shows the bar up to
// done / total (at most full; a total of 0 or less counts as 1) and keeps
// that fraction as the start of the next block.
int progress_create(const char* empty_image, const char* full_image);
void progress_set(std::uint32_t done, std::int64_t total);
void progress_destroy();
