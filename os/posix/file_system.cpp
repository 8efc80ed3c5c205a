/*
 * Carries out Windows-style file and directory operations on the POSIX host. Each public function
 * first turns a Windows path into a HostTarget through host_target, which holds the full Windows
 * path, the host path, whether the name exists and its stat data. Checks on that snapshot choose
 * the Windows error and C runtime errno to report through set_last_error before any host call is
 * made, and host call failures go through fail_host. Operations that add or remove names tell the
 * directory listing through dir_listing_added or dir_listing_forget. Moves across file systems and
 * copies share copy_contents.
 */
#include "os/file.h"

#include "os/error.h"
#include "os/path.h"
#include "os/posix/backend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <string>

namespace os {

namespace {

// Translates the current errno into the Windows error and C runtime errno pair, so it must run
// before any other call can change errno; it always returns -1 so callers can return its result
// directly.
int fail_host(const std::string& what) {
  set_last_error_from_host(errno, what);
  return -1;
}

// Two stat results name the same file when both device and inode match, whatever path or link
// reached them.
bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A full Windows path of three characters, such as C:\, is a drive's root; any longer full path
// names something below it.
bool is_drive_root(const HostTarget& target) {
  return target.full.size() == 3;
}

// Cuts at the last slash: /a/b gives /a, and /a gives / because that slash is at index zero.
std::string parent_of(const std::string& host) {
  const std::size_t slash = host.find_last_of('/');
  return slash == 0 ? std::string("/") : host.substr(0, slash);
}

// Keeps what follows the last backslash: C:\Dir\Name.txt gives Name.txt; with no backslash, npos
// plus one wraps to zero and the whole string is kept.
std::string_view last_name(std::string_view win_full) {
  return win_full.substr(win_full.find_last_of('\\') + 1);
}

// Copies the bytes, mode and modification time of `from` onto `to`. A
// target that could not be completed is removed.
int copy_contents(const HostTarget& from, const HostTarget& to, bool exclusive) {
  const int in = open(from.host.c_str(), O_RDONLY);
  if (in < 0)
    return fail_host(from.full);
  // With exclusive set, O_EXCL makes open fail with EEXIST on an existing target, even one created
  // after the caller's checks; otherwise O_TRUNC empties an existing target.
  const int flags = O_WRONLY | O_CREAT | (exclusive ? O_EXCL : O_TRUNC);
  const int out = open(to.host.c_str(), flags, 0666);
  if (out < 0) {
    // close may overwrite errno, so it is saved and restored before the error is reported.
    const int saved = errno;
    close(in);
    errno = saved;
    if (errno == EEXIST) {
      // An exclusive copy reports an existing target as file_exists, the same error file_copy
      // gives before it tries.
      set_last_error(Error::file_exists, Errno::exists, to.full + ": the file exists");
      return -1;
    }
    return fail_host(to.full);
  }
  // to.exists was taken before open, so only a name this call created is announced to the
  // directory listing.
  if (!to.exists)
    dir_listing_added(to.host);
  std::array<char, 64 * 1024> buffer{};
  int result = 0;
  for (;;) {
    // Reads in 64 KiB blocks until read returns zero at end of file; a read interrupted by a
    // signal is retried.
    const ssize_t got = read(in, buffer.data(), buffer.size());
    if (got == 0)
      break;
    if (got < 0) {
      if (errno == EINTR)
        continue;
      result = fail_host(from.full);
      break;
    }
    ssize_t put = 0;
    // write may take fewer bytes than asked, so put advances until the whole block is written; a
    // write of zero bytes is reported as a full disk.
    while (put < got) {
      const ssize_t n = write(out, buffer.data() + put, static_cast<std::size_t>(got - put));
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0) {
        if (n == 0)
          errno = ENOSPC;
        result = fail_host(to.full);
        break;
      }
      put += n;
    }
    if (result != 0)
      break;
  }
  if (result == 0) {
    // Permission bits, including setuid, setgid and sticky, are copied only after all data was
    // written; the access time becomes now and the modification time the source's.
    fchmod(out, from.info.st_mode & 07777);
    const std::array<timespec, 2> times{timespec{0, UTIME_NOW}, from.info.st_mtim};
    futimens(out, times.data());
  }
  close(in);
  // Errors from earlier writes can surface only at close, so a failed close fails an otherwise
  // complete copy.
  if (close(out) != 0 && result == 0)
    result = fail_host(to.full);
  if (result != 0) {
    // A partial target is removed and the listing dropped, so a failed copy leaves no new name
    // behind.
    unlink(to.host.c_str());
    dir_listing_forget();
  }
  return result;
}

} // namespace

std::optional<HostTarget> host_target(std::string_view win_path) {
  // Starts from a cleared last error; if either path_full or path_to_host_looking gives nothing,
  // the lookup ends with nullopt.
  clear_last_error();
  const std::optional<std::string> full = path_full(win_path);
  if (!full)
    return std::nullopt;
  HostLook look;
  const std::optional<std::string> host = path_to_host_looking(*full, &look);
  if (!host)
    return std::nullopt;
  HostTarget target;
  target.host = *host;
  target.full = *full;
  target.exists = look.exists;
  target.info = look.info;
  return target;
}

void set_not_found(const HostTarget& target) {
  set_last_error(Error::file_not_found, Errno::no_entry, target.full + ": the file does not exist");
}

void set_is_directory(const HostTarget& target) {
  set_last_error(Error::access_denied, Errno::access, target.full + ": is a directory");
}

int dir_create(std::string_view win_path) {
  const std::optional<HostTarget> target = host_target(win_path);
  if (!target)
    return -1;
  // An existing name of any kind, file or directory, fails creation before mkdir is tried.
  if (target->exists) {
    set_last_error(Error::already_exists, Errno::exists, target->full + ": already exists");
    return -1;
  }
  // The new directory is announced to the listing only after mkdir succeeded.
  if (mkdir(target->host.c_str(), 0777) != 0)
    return fail_host(target->full);
  dir_listing_added(target->host);
  return 0;
}

int dir_remove(std::string_view win_path) {
  const std::optional<HostTarget> target = host_target(win_path);
  if (!target)
    return -1;
  if (!target->exists) {
    set_last_error(Error::file_not_found, Errno::no_entry, target->full + ": the directory does not exist");
    return -1;
  }
  if (!S_ISDIR(target->info.st_mode)) {
    // The runtime reports a name that is not a directory like a full one.
    set_last_error(Error::dir_not_empty, Errno::not_empty, target->full + ": not a directory");
    return -1;
  }
  // Windows keeps a drive's root and every process's current directory in
  // place; removing them here would leave a drive or this process hanging in
  // a directory that no longer exists.
  if (is_drive_root(*target)) {
    set_last_error(Error::access_denied, Errno::not_empty,
                   target->full + ": a drive's root cannot be removed");
    return -1;
  }
  // The current directory is compared by device and inode, so reaching it through another path or
  // a link is still caught; if stat of the current directory fails, this check is skipped.
  struct stat current {};
  if (stat(".", &current) == 0 && same_file(current, target->info)) {
    set_last_error(Error::sharing_violation, Errno::not_empty, target->full + ": is the current directory");
    return -1;
  }
  // The listing is dropped before rmdir is tried, whether or not rmdir then succeeds.
  dir_listing_forget();
  if (rmdir(target->host.c_str()) != 0)
    return fail_host(target->full);
  return 0;
}

int file_delete(std::string_view win_path) {
  const std::optional<HostTarget> target = host_target(win_path);
  if (!target)
    return -1;
  // lstat does not follow links, so a link is judged by itself: a dangling link can still be
  // deleted, and a link to a directory is removed as a link rather than refused.
  struct stat link {};
  if (lstat(target->host.c_str(), &link) != 0) {
    set_not_found(*target);
    return -1;
  }
  if (S_ISDIR(link.st_mode)) {
    set_is_directory(*target);
    return -1;
  }
  dir_listing_forget();
  if (unlink(target->host.c_str()) != 0)
    return fail_host(target->full);
  return 0;
}

int file_rename(std::string_view from, std::string_view to) {
  const std::optional<HostTarget> source = host_target(from);
  if (!source)
    return -1;
  if (!source->exists) {
    set_not_found(*source);
    return -1;
  }
  if (is_drive_root(*source)) {
    set_last_error(Error::access_denied, Errno::access, source->full + ": a drive's root cannot be moved");
    return -1;
  }
  const std::optional<HostTarget> target = host_target(to);
  if (!target)
    return -1;
  std::string destination = target->host;
  if (target->exists) {
    // Only a change of letter case may rename a file onto its own name.
    if (source->host != target->host) {
      set_last_error(Error::already_exists, Errno::exists, target->full + ": already exists");
      return -1;
    }
    // For a change of case, the name comes from the host parent plus the Windows spelling:
    // renaming C:\dir\readme.txt to C:\dir\README.TXT resolves both to one host path, so the
    // destination becomes that host directory plus README.TXT.
    destination = parent_of(target->host) + "/" + std::string(last_name(target->full));
  }
  dir_listing_forget();
  if (rename(source->host.c_str(), destination.c_str()) == 0)
    return 0;
  // Only EXDEV, a rename across file systems, on something other than a directory falls back to
  // copying; any other failure, and any directory, is reported with both names.
  if (errno != EXDEV || S_ISDIR(source->info.st_mode))
    return fail_host(source->full + " -> " + target->full);
  // Another file system: move a file by copying it.
  if (copy_contents(*source, *target, true) != 0)
    return -1;
  // The source is removed only after the exclusive copy completed, so a failed copy leaves the
  // source in place.
  if (unlink(source->host.c_str()) != 0)
    return fail_host(source->full);
  return 0;
}

int file_copy(std::string_view from, std::string_view to, bool fail_if_exists) {
  const std::optional<HostTarget> source = host_target(from);
  if (!source)
    return -1;
  if (!source->exists) {
    set_not_found(*source);
    return -1;
  }
  if (S_ISDIR(source->info.st_mode)) {
    set_is_directory(*source);
    return -1;
  }
  const std::optional<HostTarget> target = host_target(to);
  if (!target)
    return -1;
  // Checks run in order: fail_if_exists first, then a directory target, then the same file reached
  // under two names, for example through a link.
  if (target->exists) {
    if (fail_if_exists) {
      set_last_error(Error::file_exists, Errno::exists, target->full + ": the file exists");
      return -1;
    }
    if (S_ISDIR(target->info.st_mode)) {
      set_is_directory(*target);
      return -1;
    }
    // Truncating the target would destroy the source it is copied from.
    if (same_file(source->info, target->info)) {
      set_last_error(Error::sharing_violation, Errno::access, target->full + ": is the file being copied");
      return -1;
    }
  }
  // fail_if_exists becomes the exclusive flag, so an existing target is truncated only when
  // overwriting was asked for.
  return copy_contents(*source, *target, fail_if_exists);
}

PathKind path_kind(std::string_view win_path) {
  const std::optional<HostTarget> target = host_target(win_path);
  // A failed lookup and a missing name both read as missing; no error is set here for a missing
  // name.
  if (!target || !target->exists)
    return PathKind::missing;
  return S_ISDIR(target->info.st_mode) ? PathKind::directory : PathKind::file;
}

std::int64_t file_size(std::string_view win_path) {
  const std::optional<HostTarget> target = host_target(win_path);
  if (!target)
    return -1;
  if (!target->exists) {
    set_not_found(*target);
    return -1;
  }
  // Anything that is not a regular file, not only a directory, is refused with the directory
  // error.
  if (!S_ISREG(target->info.st_mode)) {
    set_is_directory(*target);
    return -1;
  }
  return static_cast<std::int64_t>(target->info.st_size);
}

namespace {

// Counts 100-nanosecond FILETIME units from FILETIME_UNIX_EPOCH: one second and 250 nanoseconds
// after the Unix epoch give FILETIME_UNIX_EPOCH plus 10000002. Times before the Unix epoch become
// zero.
std::uint64_t to_filetime(const timespec& t) {
  if (t.tv_sec < 0) {
    return 0;
  }
  return FILETIME_UNIX_EPOCH + static_cast<std::uint64_t>(t.tv_sec) * 10000000ull +
         static_cast<std::uint64_t>(t.tv_nsec) / 100u;
}

} // namespace

bool file_info_get(std::string_view win_path, FileInfo& out) {
  const std::optional<HostTarget> target = host_target(win_path);
  if (!target) {
    return false;
  }
  if (!target->exists) {
    set_not_found(*target);
    return false;
  }
  const struct stat& st = target->info;
  // The result is reset first so that no field from an earlier call remains.
  out = FileInfo{};
  out.directory = S_ISDIR(st.st_mode);
  // Only the owner's write bit decides read_only; the group and other bits are ignored.
  out.read_only = (st.st_mode & S_IWUSR) == 0;
  out.size = out.directory ? 0 : static_cast<std::uint64_t>(st.st_size);
  // The host keeps no creation time that every file system offers; the
  // earlier of status change and modification is the closest stand-in.
  const timespec& created =
      (st.st_ctim.tv_sec < st.st_mtim.tv_sec ||
       (st.st_ctim.tv_sec == st.st_mtim.tv_sec && st.st_ctim.tv_nsec < st.st_mtim.tv_nsec))
          ? st.st_ctim
          : st.st_mtim;
  // For example, a status change at 100 s and a modification at 90 s give a creation time of 90 s.
  out.creation_time = to_filetime(created);
  out.access_time = to_filetime(st.st_atim);
  out.write_time = to_filetime(st.st_mtim);
  clear_last_error();
  return true;
}

} // namespace os
