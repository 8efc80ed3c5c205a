#include "os/ascii.h"
#include "os/clock.h"
#include "os/posix/backend.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace os {

namespace {

// How long a listing may stand in for the directory. The directory's times
// tell of every later change but one: a change by another program within
// the same tick of the file system's clock as the listing's reading leaves
// them as they were. Such a change shows at most this much later.
constexpr std::uint32_t LISTING_LIFETIME_MS = 100;

// The names of the directory read last. Copying files into a directory
// asks for each new name whether the directory holds it in another case,
// twice (whether it is there, then to create it); reading a directory of
// hundreds of names for each of them would cost more than the copy.
struct Listing {
  bool valid = false;
  std::string dir;
  struct stat info {};
  std::uint32_t read_at_ms = 0;
  std::vector<std::string> names;
};
Listing g_listing;

bool same_time(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool still_holds(const std::string& dir, const struct stat& info) {
  const struct stat& kept = g_listing.info;
  return g_listing.valid && g_listing.dir == dir && kept.st_dev == info.st_dev &&
         kept.st_ino == info.st_ino && same_time(kept.st_mtim, info.st_mtim) &&
         same_time(kept.st_ctim, info.st_ctim) && clock_ms() - g_listing.read_at_ms < LISTING_LIFETIME_MS;
}

bool read_listing(const std::string& dir, const struct stat& info) {
  g_listing.valid = false;
  DIR* handle = opendir(dir.c_str());
  if (handle == nullptr)
    return false;
  g_listing.names.clear();
  while (const dirent* entry = readdir(handle))
    g_listing.names.emplace_back(entry->d_name);
  closedir(handle);
  // The times were taken before the reading: a change made meanwhile shows
  // as newer times at the next lookup, which then reads again.
  g_listing.dir = dir;
  g_listing.info = info;
  g_listing.read_at_ms = clock_ms();
  g_listing.valid = true;
  return true;
}

} // namespace

std::optional<std::string> dir_find_other_case(const std::string& dir, const struct stat& dir_info,
                                               std::string_view name) {
  if (!still_holds(dir, dir_info) && !read_listing(dir, dir_info))
    return std::nullopt;
  const std::string* found = nullptr;
  for (const std::string& candidate : g_listing.names) {
    if (ascii_equal_ignoring_case(candidate, name) && (found == nullptr || candidate < *found))
      found = &candidate;
  }
  return found != nullptr ? std::optional<std::string>(*found) : std::nullopt;
}

void dir_listing_added(const std::string& host) {
  if (!g_listing.valid)
    return;
  const std::size_t slash = host.find_last_of('/');
  const std::string dir = slash == 0 ? std::string("/") : host.substr(0, slash);
  if (slash == std::string::npos || dir != g_listing.dir)
    return;
  struct stat info {};
  if (stat(dir.c_str(), &info) != 0) {
    g_listing.valid = false;
    return;
  }
  g_listing.names.push_back(host.substr(slash + 1));
  g_listing.info = info;
}

void dir_listing_forget() {
  g_listing.valid = false;
}

} // namespace os
