// Prefix discovery and creation in Wine's layout.
#include "common/temp_prefix.h"
#include "os/machine.h"

#include "os/error.h"
#include "os/registry.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;
using test_support::PrefixTest;
using test_support::read_host_file;

namespace {

// Returns the target a symbolic link stores, without resolving it. The error_code form of
// read_symlink yields an empty path for a missing or non-link entry, so such an entry compares as
// an empty string instead of throwing.
std::string link_target(const std::string& link) {
  std::error_code ec;
  return fs::read_symlink(link, ec).string();
}

TEST_F(PrefixTest, NewPrefixHasWineLayout) {
  const std::string& p = prefix.prefix();
  EXPECT_EQ(os::machine_prefix(), p);
  const std::string& user = os::machine_user();
  // The profile folders below are named after machine_user, so an empty name would leave those
  // checks looking at users itself.
  ASSERT_FALSE(user.empty());
  for (const std::string& dir : std::vector<std::string>{
           "/drive_c/windows", "/drive_c/windows/system32", "/drive_c/users/" + user,
           "/drive_c/users/" + user + "/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"})
    EXPECT_TRUE(fs::is_directory(p + dir)) << dir;
  // The c: link is relative and is resolved from dosdevices, so it reaches this prefix's own
  // drive_c; z: exposes the host root.
  EXPECT_EQ(link_target(p + "/dosdevices/c:"), "../drive_c");
  EXPECT_EQ(link_target(p + "/dosdevices/z:"), "/");
}

TEST_F(PrefixTest, RegistryFilesHaveWineHeaders) {
  const std::string system = read_host_file(prefix.prefix() + "/system.reg");
  const std::string system_header =
      "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n#arch=win64\n\n";
  ASSERT_EQ(system.substr(0, system_header.size()), system_header);
  // The machine keys an installer creates its own below.
  EXPECT_NE(system.find("[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion] "), std::string::npos)
      << system;
  EXPECT_NE(system.find("\"ProgramFilesDir\"=\"C:\\\\Program Files\"\n"), std::string::npos) << system;

  const std::string user = read_host_file(prefix.prefix() + "/user.reg");
  const std::string header = "WINE REGISTRY Version 2\n;; All keys relative to "
                             "REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n#arch=win64\n\n";
  ASSERT_EQ(user.substr(0, header.size()), header);
  const std::string programs = "\"Programs\"=\"C:\\\\users\\\\" + os::machine_user() +
                               "\\\\AppData\\\\Roaming\\\\Microsoft\\\\Windows\\\\Start Menu\\\\Programs\"\n";
  // The trailing space in each key pattern is where the key's time stamp follows, as
  // KeyStampsAgree checks.
  EXPECT_NE(user.find("[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders] "),
            std::string::npos);
  EXPECT_NE(user.find(programs), std::string::npos) << user;
  EXPECT_NE(user.find("[Software\\\\Wine] "), std::string::npos);
  EXPECT_NE(user.find("\"Version\"=\"win95\"\n"), std::string::npos);
  EXPECT_EQ(user.substr(user.size() - 2), "\n\n");
}

// The registry reads back what the new prefix holds, and a change keeps it.
TEST_F(PrefixTest, RegistryReadsNewPrefix) {
  // Read through the registry API, paths and values carry single, unescaped backslashes.
  const std::string programs =
      "C:\\users\\" + os::machine_user() + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";
  // On failure the lambda returns a marked string with the last error text instead of a value, so
  // a mismatch also shows why the lookup failed.
  const auto query = [](std::string_view key_path, std::string_view name) {
    os::RegKey key;
    std::string value;
    if (os::reg_open_key(os::reg_root(os::Hive::current_user), key_path, key) != os::Error::none ||
        os::reg_query_string(key, name, value) != os::Error::none)
      return std::string("(missing) ") + os::last_error_text();
    return value;
  };
  EXPECT_EQ(query("Software\\Wine", "Version"), "win95");
  os::RegKey machine;
  std::string program_files;
  // The machine hive is opened directly under ASSERT, since a failed open would leave nothing to
  // query.
  ASSERT_EQ(os::reg_open_key(os::reg_root(os::Hive::local_machine),
                             "Software\\Microsoft\\Windows\\CurrentVersion", machine),
            os::Error::none);
  ASSERT_EQ(os::reg_query_string(machine, "ProgramFilesDir", program_files), os::Error::none);
  EXPECT_EQ(program_files, "C:\\Program Files");
  EXPECT_EQ(query("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Programs"),
            programs);

  // Snapshot of user.reg as written at creation. The comparison below needs the change to be in
  // the file by the time reg_set_string returns.
  const std::string before = read_host_file(prefix.prefix() + "/user.reg");
  os::RegKey key;
  bool created = false;
  ASSERT_EQ(os::reg_create_key(os::reg_root(os::Hive::current_user), "Software\\Test", key, created),
            os::Error::none);
  ASSERT_EQ(os::reg_set_string(key, "x", "y"), os::Error::none);
  const std::string after = read_host_file(prefix.prefix() + "/user.reg");
  // Every line written at creation is still there, in the same order.
  std::size_t at = 0;
  // Each line of before, line feed included, must appear in after at or past the end of the
  // previous match. New lines may therefore sit between them, but none may be dropped or
  // reordered. The loop relies on before ending with a line feed.
  for (std::size_t start = 0; start < before.size();) {
    const std::size_t end = before.find('\n', start) + 1;
    const std::string line = before.substr(start, end - start);
    at = after.find(line, at);
    ASSERT_NE(at, std::string::npos) << line;
    at += line.size();
    start = end;
  }
  // After a restart the value is read again from the files rewritten above and must still be
  // there.
  prefix.restart();
  EXPECT_EQ(query("Software\\Wine", "Version"), "win95");
}

// "[key] <seconds>" followed by "#time=<FILETIME>" of the same moment.
TEST_F(PrefixTest, KeyStampsAgree) {
  const std::string user = read_host_file(prefix.prefix() + "/user.reg");
  const std::size_t key = user.find("[Software\\\\Wine] ");
  ASSERT_NE(key, std::string::npos);
  // Skips the "] " after the key name to reach the decimal seconds; stoll stops at the line feed.
  const std::size_t stamp = user.find("] ", key) + 2;
  const long long seconds = std::stoll(user.substr(stamp));
  const std::size_t time = user.find("\n#time=", stamp);
  ASSERT_NE(time, std::string::npos);
  // The 7 skips "\n#time=", and the stamp is parsed as hexadecimal.
  const unsigned long long filetime = std::stoull(user.substr(time + 7), nullptr, 16);
  // FILETIME counts 100-nanosecond ticks since 1601, which is 11644473600 seconds before 1970. For
  // example, seconds 0 must give 116444736000000000.
  EXPECT_EQ(filetime, (static_cast<unsigned long long>(seconds) + 11644473600ull) * 10000000ull);
}

TEST_F(PrefixTest, ExistingPrefixIsLeftAlone) {
  const std::string reg = prefix.prefix() + "/user.reg";
  // An existing user.reg marks the prefix as in use, so after the restart its one-line content
  // must be unchanged and nothing is created over it.
  test_support::write_host_file(reg, "WINE REGISTRY Version 2\n");
  prefix.restart();
  EXPECT_EQ(read_host_file(reg), "WINE REGISTRY Version 2\n");
}

TEST_F(PrefixTest, EmptyDirectoryBecomesPrefix) {
  const std::string dir = prefix.host_dir() + "/empty";
  fs::create_directory(dir);
  // A WINEPREFIX naming an existing but empty directory gets a full prefix on restart.
  setenv("WINEPREFIX", dir.c_str(), 1);
  prefix.restart();
  EXPECT_EQ(os::machine_prefix(), dir);
  EXPECT_TRUE(fs::exists(dir + "/system.reg"));
  EXPECT_EQ(link_target(dir + "/dosdevices/c:"), "../drive_c");
}

TEST_F(PrefixTest, UnusablePrefixIsReported) {
  const std::string file = prefix.host_dir() + "/plain-file";
  test_support::write_host_file(file, "x");
  const struct {
    std::string value;
    std::string_view says;
  } cases[] = {
      {"relative/prefix", "absolute"},
      {file, "not a directory"},
      {prefix.host_dir() + "/no/such/parent", "cannot create"},
  };
  for (const auto& c : cases) {
    setenv("WINEPREFIX", c.value.c_str(), 1);
    // Each case stops the machine first so that machine_start reads WINEPREFIX afresh. Each start
    // must fail with -1 and an error text naming the reason.
    os::machine_stop();
    EXPECT_EQ(os::machine_start(), -1) << c.value;
    EXPECT_NE(os::last_error_text().find(c.says), std::string::npos) << os::last_error_text();
  }
}

TEST(Machine, HomeWineIsDefault) {
  // A per-process directory serves as HOME, with WINEPREFIX unset, so the default prefix is
  // created under it.
  const std::string home = fs::temp_directory_path().string() + "/disc-home-" + std::to_string(getpid());
  fs::create_directory(home);
  const char* old_home = std::getenv("HOME");
  const std::string saved_home = old_home ? old_home : "";
  const char* old_prefix = std::getenv("WINEPREFIX");
  const std::string saved_prefix = old_prefix ? old_prefix : "";
  setenv("HOME", home.c_str(), 1);
  unsetenv("WINEPREFIX");
  os::machine_stop();
  EXPECT_EQ(os::machine_start(), 0);
  EXPECT_EQ(os::machine_prefix(), home + "/.wine");
  EXPECT_TRUE(fs::exists(home + "/.wine/user.reg"));
  os::machine_stop();
  if (old_home)
    setenv("HOME", saved_home.c_str(), 1);
  if (old_prefix)
    setenv("WINEPREFIX", saved_prefix.c_str(), 1);
  fs::remove_all(home);
}

} // namespace
