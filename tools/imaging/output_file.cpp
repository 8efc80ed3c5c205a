/*
 * Reads whole files, and writes files through a temporary name. write_file_through gives its
 * callback a temporary path beside the target. It renames that file over the target only when the
 * callback succeeds, and removes the temporary on either failure. write_file_whole is that path
 * with a callback that opens the temporary and fwrites the bytes in one call.
 */
#include "tools/imaging/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

bool write_file_through(const std::string& path,
                        const std::function<bool(const std::string&, std::string&)>& write,
                        std::string& error) {
  // A name of its own beside the output, so that two runs never share one.
  const std::string temporary = path + ".part" + std::to_string(std::random_device{}());
  if (!write(temporary, error)) {
    // The callback may have created part of the file before failing, so the temporary is removed
    // to leave nothing behind.
    std::remove(temporary.c_str());
    return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = path + ": cannot be written (" + std::strerror(errno) + ")";
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

bool write_file_whole(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
  return write_file_through(
      path,
      [&](const std::string& temporary, std::string& fault) {
        std::FILE* file = std::fopen(temporary.c_str(), "wb");
        if (file == nullptr) {
          fault = path + ": cannot be written (" + std::strerror(errno) + ")";
          return false;
        }
        const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        // errno is saved right after fwrite because fclose may change it. A failed write reports
        // the saved cause, while a failed close alone reports fclose's.
        const int saved = errno;
        if (std::fclose(file) != 0 || !ok) {
          fault = path + ": cannot be written (" + std::strerror(ok ? errno : saved) + ")";
          return false;
        }
        return true;
      },
      error);
}

bool read_file(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
  std::error_code code;
  // The error_code form does not throw, so a missing path falls through to fopen and is reported
  // with fopen's cause.
  if (std::filesystem::is_directory(path, code)) {
    error = path + ": is a directory";
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = path + ": cannot be opened (" + std::strerror(errno) + ")";
    return false;
  }
  bytes.clear();
  std::uint8_t chunk[65536];
  std::size_t got;
  // Reads 64 KiB chunks until fread returns 0. ferror then tells a read failure apart from end of
  // file, and on failure the bytes read so far are left in `bytes`.
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    error = path + ": cannot be read";
    return false;
  }
  return true;
}
