// Files and directories by Windows path: text mode both ways, positions,
// open modes, copy and rename, and the error pairs the programs test.
#include "os/file.h"

#include "common/temp_prefix.h"
#include "os/fault.h"

#include "os/error.h"
#include "os/path.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;
using test_support::PrefixTest;
using test_support::read_host_file;
using test_support::write_host_file;

namespace {

class FileTest : public PrefixTest {
protected:
  std::string host(std::string_view name) const { return prefix.prefix() + "/drive_c/" + std::string(name); }

  // Reads what a text- or binary-mode reader sees of `disk`.
  std::string read_back(std::string_view disk, std::string_view mode) {
    // The contents go straight to the host file, so the only translation seen is the one done by
    // the reader.
    write_host_file(host("in.txt"), disk);
    os::File* file = os::file_open("C:\\in.txt", mode);
    if (file == nullptr) {
      ADD_FAILURE() << os::last_error_text();
      return {};
    }
    // The buffer is 8 bytes longer than the file, so the read ends by reaching the end of the data
    // rather than by filling the buffer, which the eof check relies on. resize then keeps only the
    // count returned.
    std::string out(disk.size() + 8, '\0');
    out.resize(os::file_read(out.data(), 1, out.size(), *file));
    // A read asking for more than is there must set end of file, including when a Ctrl-Z ended
    // text early.
    EXPECT_TRUE(os::file_eof(*file));
    EXPECT_EQ(os::file_close(file), 0);
    return out;
  }

  // What `mode` leaves on disk when `text` is written to a file holding `before`.
  std::string write_out(std::string_view before, std::string_view mode, std::string_view text) {
    // Starting from `before` shows whether the mode truncates, appends or overwrites in place.
    write_host_file(host("out.txt"), before);
    // The upper-case name reaches the host's lower-case out.txt, so the open matches names
    // regardless of case.
    os::File* file = os::file_open("C:\\OUT.TXT", mode);
    if (file == nullptr) {
      ADD_FAILURE() << os::last_error_text();
      return {};
    }
    // file_puts gives 0 on success and adds no newline. The "r+" case shows this: "XY" over
    // "abcdef" leaves "XYcdef".
    EXPECT_EQ(os::file_puts(text, *file), 0);
    EXPECT_EQ(os::file_close(file), 0);
    return read_host_file(host("out.txt"));
  }
};

// In "r", "rt" and "r+", each CR LF becomes LF and a Ctrl-Z (0x1A) ends the data. A lone CR passes
// through, as does the first CR of CR CR LF. "rb" returns the bytes unchanged. For example,
// "a\r\nb\r\r\n\x1a" reads as a, LF, b, CR, LF and stops at the Ctrl-Z.
TEST_F(FileTest, TextReadsTranslate) {
  const struct {
    std::string_view disk;
    std::string_view mode;
    std::string_view seen;
  } cases[] = {
      {"a\r\nb", "r", "a\nb"},
      {"a\r\nb\r\r\n\x1a", "rt", "a\nb\r\n"},
      {"x\ry\r", "r", "x\ry\r"}, // a lone CR stays, at the end too
      {"ab\x1a"
       "cd\r\n",
       "r", "ab"},
      {"\r\n\r\n", "r+", "\n\n"},
      {"a\r\n\x1a"
       "b",
       "rb",
       "a\r\n\x1a"
       "b"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read_back(c.disk, c.mode), c.seen)
        << c.mode << " " << testing::PrintToString(std::string(c.disk));
}

// Text writes turn each LF into CR LF. "w" truncates, "a" appends after the old contents, and "r+"
// overwrites from the start without truncating. A trailing Ctrl-Z survives "a" and "a+b", but "a+"
// in text mode drops it so the new text takes its place. The "w+" case writes nothing, showing
// that the open alone truncates.
TEST_F(FileTest, ModesWriteAsTheRuntimeDoes) {
  const struct {
    std::string_view before;
    std::string_view mode;
    std::string_view text;
    std::string_view after;
  } cases[] = {
      {"old", "w", "a\nb", "a\r\nb"},   {"old", "wt", "\n\n", "\r\n\r\n"},
      {"old", "wb", "a\nb", "a\nb"},    {"x\r\n", "a", "y\n", "x\r\ny\r\n"},
      {"x\x1a", "a", "y", "x\x1ay"},   // "a" keeps an end-of-file mark
      {"x\x1a", "a+", "y", "xy"},      // "a+" in text mode removes it
      {"x\x1a", "a+b", "y", "x\x1ay"}, // but not in binary mode
      {"abcdef", "r+", "XY", "XYcdef"}, {"", "w+", "", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(write_out(c.before, c.mode, c.text), c.after) << c.mode << " " << c.text;
}

TEST_F(FileTest, PrintfAndGetsAndGetc) {
  os::File* out = os::file_open("C:\\lines.txt", "w");
  ASSERT_NE(out, nullptr);
  // file_printf counts the 10 characters it formatted, "one=1\ntwo\n". The disk gets 12 bytes
  // because both LFs become CR LF.
  EXPECT_EQ(os::file_printf(*out, "%s=%d\n%s\n", "one", 1, "two"), 10);
  ASSERT_EQ(os::file_close(out), 0);
  EXPECT_EQ(read_host_file(host("lines.txt")), "one=1\r\ntwo\r\n");

  os::File* in = os::file_open("C:\\lines.txt", "r");
  ASSERT_NE(in, nullptr);
  char line[8];
  // line holds 8 bytes, enough for "one=1\n" and its terminator. gets stops after the newline and
  // keeps it.
  ASSERT_NE(os::file_gets(line, sizeof line, *in), nullptr);
  EXPECT_STREQ(line, "one=1\n");
  // With size 3, two characters fit before the terminator, so "two" is split and the 'o' is left
  // for getc.
  ASSERT_NE(os::file_gets(line, 3, *in), nullptr); // size-1 characters at most
  EXPECT_STREQ(line, "tw");
  EXPECT_EQ(os::file_getc(*in), 'o');
  EXPECT_EQ(os::file_getc(*in), '\n');
  // getc gives -1 at the end of the file. After that, gets gives nullptr and the eof flag stays
  // set.
  EXPECT_EQ(os::file_getc(*in), -1);
  EXPECT_EQ(os::file_gets(line, sizeof line, *in), nullptr);
  EXPECT_TRUE(os::file_eof(*in));
  EXPECT_EQ(os::file_close(in), 0);
}

// The disk holds "ab\r\ncd", a Ctrl-Z at offset 6 and then "ef", 9 bytes in all. Reading "ab\n"
// consumes 4 disk bytes, so tell gives 4, not 3. After the Ctrl-Z stops the reader, tell gives 6,
// the offset of the Ctrl-Z itself.
TEST_F(FileTest, TextPositionsAreDiskOffsets) {
  write_host_file(host("pos.txt"), "ab\r\ncd\x1a"
                                   "ef");
  os::File* file = os::file_open("C:\\pos.txt", "r");
  ASSERT_NE(file, nullptr);
  char buffer[3];
  ASSERT_EQ(os::file_read(buffer, 1, 3, *file), 3u);
  EXPECT_EQ(std::string(buffer, 3), "ab\n");
  EXPECT_EQ(os::file_tell(*file), 4);
  EXPECT_EQ(os::file_getc(*file), 'c');
  EXPECT_EQ(os::file_getc(*file), 'd');
  EXPECT_EQ(os::file_getc(*file), -1); // Ctrl-Z ends the file
  EXPECT_TRUE(os::file_eof(*file));
  EXPECT_EQ(os::file_tell(*file), 6);
  // The seek clears eof. From offset 2, the CR LF pair still reads as one '\n'.
  ASSERT_EQ(os::file_seek(*file, 2, os::SeekFrom::begin), 0);
  EXPECT_FALSE(os::file_eof(*file));
  EXPECT_EQ(os::file_getc(*file), '\n'); // CR LF from the CR on
  // A seek from the end reaches bytes past the Ctrl-Z: offset 8 is 'f'.
  ASSERT_EQ(os::file_seek(*file, -1, os::SeekFrom::end), 0);
  EXPECT_EQ(os::file_getc(*file), 'f');
  ASSERT_EQ(os::file_seek(*file, 0, os::SeekFrom::end), 0);
  EXPECT_EQ(os::file_tell(*file), 9);
  // A target before the start of the file is refused with -1 and invalid_parameter rather than
  // being clamped to 0.
  EXPECT_EQ(os::file_seek(*file, -20, os::SeekFrom::current), -1);
  EXPECT_EQ(os::last_error(), os::Error::invalid_parameter);
  EXPECT_EQ(os::file_close(file), 0);

  // A lone CR makes the reader look one byte ahead; positions stay exact.
  write_host_file(host("cr.txt"), "x\ry");
  // The reader must look at 'y' to know the CR is not part of a CR LF pair. Even so, tell reports
  // 2 and a zero seek from the current position lands on 'y'.
  file = os::file_open("C:\\cr.txt", "r");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(os::file_getc(*file), 'x');
  EXPECT_EQ(os::file_getc(*file), '\r');
  EXPECT_EQ(os::file_tell(*file), 2);
  ASSERT_EQ(os::file_seek(*file, 0, os::SeekFrom::current), 0);
  EXPECT_EQ(os::file_getc(*file), 'y');
  EXPECT_EQ(os::file_close(file), 0);
}

// Switching from a read to a write with no seek between them writes at the read position. After
// 'a', the 'X' replaces 'b', and the next read goes on at 'c'.
TEST_F(FileTest, ReadingAndWritingOneStreamInTurn) {
  write_host_file(host("rw.bin"), "abcd");
  os::File* file = os::file_open("C:\\rw.bin", "r+b");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(os::file_getc(*file), 'a');
  EXPECT_EQ(os::file_write("X", 1, 1, *file), 1u);
  EXPECT_EQ(os::file_getc(*file), 'c');
  EXPECT_EQ(os::file_close(file), 0);
  EXPECT_EQ(read_host_file(host("rw.bin")), "aXcd");
}

// Each failing call is checked for the Windows-style error, the C runtime errno and a non-empty
// message. The pairs do not always match one to one. Removing a drive's root gives access_denied
// with not_empty. Removing the current directory gives sharing_violation with not_empty. A copy
// onto itself, named in another case, gives sharing_violation with access.
TEST_F(FileTest, ErrorPairs) {
  fs::create_directories(host("full/sub"));
  fs::create_directories(prefix.host_dir() + "/empty-d");
  prefix.map_drive('D', prefix.host_dir() + "/empty-d");
  // Making C:\full\sub current gives C:\full a child, so it is not empty, and makes removing sub
  // fail as the current directory.
  ASSERT_EQ(os::dir_set_current("C:\\full\\sub"), 0);
  write_host_file(host("file.txt"), "x");
  write_host_file(host("other.txt"), "y");
  const struct {
    std::string_view what;
    // Each case is a std::function, so it can call a different function with its own arguments and
    // report only whether that call failed.
    std::function<bool()> fails;
    os::Error error;
    os::Errno crt;
  } cases[] = {
      {"open missing file", [] { return os::file_open("C:\\nothing.txt", "r") == nullptr; },
       os::Error::file_not_found, os::Errno::no_entry},
      {"open in missing directory", [] { return os::file_open("C:\\nodir\\x.txt", "w") == nullptr; },
       os::Error::path_not_found, os::Errno::no_entry},
      {"open directory for writing", [] { return os::file_open("C:\\FULL", "w") == nullptr; },
       os::Error::access_denied, os::Errno::access},
      {"open directory for reading", [] { return os::file_open("C:\\full", "rb") == nullptr; },
       os::Error::access_denied, os::Errno::access},
      {"bad mode", [] { return os::file_open("C:\\file.txt", "rw") == nullptr; },
       os::Error::invalid_parameter, os::Errno::invalid},
      {"open an existing file exclusively", [] { return os::file_open("C:\\FILE.TXT", "wbx") == nullptr; },
       os::Error::file_exists, os::Errno::exists},
      {"exclusive reading", [] { return os::file_open("C:\\new.txt", "rx") == nullptr; },
       os::Error::invalid_parameter, os::Errno::invalid},
      {"create existing directory", [] { return os::dir_create("C:\\Full") != 0; }, os::Error::already_exists,
       os::Errno::exists},
      {"create over a file", [] { return os::dir_create("C:\\file.txt") != 0; }, os::Error::already_exists,
       os::Errno::exists},
      {"create in missing directory", [] { return os::dir_create("C:\\nodir\\x") != 0; },
       os::Error::path_not_found, os::Errno::no_entry},
      {"remove non-empty directory", [] { return os::dir_remove("C:\\full") != 0; }, os::Error::dir_not_empty,
       os::Errno::not_empty},
      {"remove missing directory", [] { return os::dir_remove("C:\\gone") != 0; }, os::Error::file_not_found,
       os::Errno::no_entry},
      {"delete missing file", [] { return os::file_delete("C:\\gone.txt") != 0; }, os::Error::file_not_found,
       os::Errno::no_entry},
      {"delete a directory", [] { return os::file_delete("C:\\full\\sub") != 0; }, os::Error::access_denied,
       os::Errno::access},
      {"rename onto existing", [] { return os::file_rename("C:\\file.txt", "C:\\OTHER.txt") != 0; },
       os::Error::already_exists, os::Errno::exists},
      {"rename missing", [] { return os::file_rename("C:\\gone.txt", "C:\\new.txt") != 0; },
       os::Error::file_not_found, os::Errno::no_entry},
      {"copy onto existing", [] { return os::file_copy("C:\\file.txt", "C:\\other.txt", true) != 0; },
       os::Error::file_exists, os::Errno::exists},
      {"copy missing", [] { return os::file_copy("C:\\gone.txt", "C:\\new.txt", false) != 0; },
       os::Error::file_not_found, os::Errno::no_entry},
      {"copy onto itself", [] { return os::file_copy("C:\\file.txt", "C:\\FILE.TXT", false) != 0; },
       os::Error::sharing_violation, os::Errno::access},
      {"remove a drive's root", [] { return os::dir_remove("D:\\") != 0; }, os::Error::access_denied,
       os::Errno::not_empty},
      {"move a drive's root", [] { return os::file_rename("D:\\", "C:\\moved") != 0; },
       os::Error::access_denied, os::Errno::access},
      {"remove the current directory", [] { return os::dir_remove("C:\\full\\SUB") != 0; },
       os::Error::sharing_violation, os::Errno::not_empty},
      {"size of missing file", [] { return os::file_size("C:\\gone.txt") < 0; }, os::Error::file_not_found,
       os::Errno::no_entry},
  };
  for (const auto& c : cases) {
    // The last error is cleared before each case, so a value left by the previous case cannot
    // satisfy the checks.
    os::clear_last_error();
    EXPECT_TRUE(c.fails()) << c.what;
    EXPECT_EQ(os::last_error(), c.error) << c.what;
    EXPECT_EQ(os::last_errno(), c.crt) << c.what;
    EXPECT_FALSE(os::last_error_text().empty()) << c.what;
  }
  // Nothing above may have changed the files it failed on.
  EXPECT_EQ(read_host_file(host("file.txt")), "x");
  EXPECT_EQ(read_host_file(host("other.txt")), "y");
  EXPECT_TRUE(fs::is_directory(prefix.host_dir() + "/empty-d"));
  EXPECT_TRUE(fs::is_directory(host("full/sub")));
}

// The host's full device stands in for a full disk: the failure shows when
// the buffer goes out.
TEST_F(FileTest, FullDiskIsReported) {
  // Every write to /dev/full fails with ENOSPC. The symlink lets C:\full.bin open it.
  fs::create_symlink("/dev/full", host("full.bin"));
  os::File* file = os::file_open("C:\\full.bin", "wb");
  ASSERT_NE(file, nullptr) << os::last_error_text();
  // The four bytes wait in the stream's buffer, so the write reports success. The failure appears
  // only when close flushes.
  EXPECT_EQ(os::file_write("data", 1, 4, *file), 4u); // buffered
  EXPECT_EQ(os::file_close(file), -1);
  EXPECT_EQ(os::last_error(), os::Error::disk_full);
  EXPECT_EQ(os::last_errno(), os::Errno::no_space);

  // A copy that runs out of space leaves no partial target behind.
  write_host_file(host("src.bin"), "data");
  EXPECT_EQ(os::file_copy("C:\\src.bin", "C:\\full.bin", false), -1);
  EXPECT_EQ(os::last_error(), os::Error::disk_full);
  // symlink_status checks the link itself, so this shows the failed copy removed even the symlink
  // entry it wrote through.
  EXPECT_FALSE(fs::exists(fs::symlink_status(host("full.bin"))));
}

// The source holds NUL, CR LF and Ctrl-Z, so any text translation or cut at NUL would change it.
// Its time is moved a day back, so a copy that took the current time would differ. The target
// starts longer than the source, so an overwrite without truncation would leave trailing bytes.
TEST_F(FileTest, CopyKeepsBytesAndTime) {
  write_host_file(host("src.bin"), std::string("\0\r\n\x1a"
                                               "data",
                                               8));
  const auto stamp = fs::last_write_time(host("src.bin")) - std::chrono::hours(24);
  fs::last_write_time(host("src.bin"), stamp);
  write_host_file(host("dst.bin"), "longer old contents");
  ASSERT_EQ(os::file_copy("C:\\SRC.BIN", "C:\\dst.bin", false), 0) << os::last_error_text();
  EXPECT_EQ(read_host_file(host("dst.bin")), std::string("\0\r\n\x1a"
                                                         "data",
                                                         8));
  EXPECT_EQ(fs::last_write_time(host("dst.bin")), stamp);
  // With the third argument true, copying onto an existing file is refused (see ErrorPairs), but
  // copying to a new name succeeds and creates New.bin with the case given.
  ASSERT_EQ(os::file_copy("C:\\src.bin", "C:\\New.bin", true), 0);
  EXPECT_TRUE(fs::exists(host("New.bin")));
}

TEST_F(FileTest, RenameMovesAndChangesCase) {
  write_host_file(host("name.txt"), "n");
  fs::create_directory(host("Dir"));
  // A rename that only changes case succeeds and leaves the host name in the new case.
  ASSERT_EQ(os::file_rename("C:\\name.txt", "C:\\NAME.TXT"), 0) << os::last_error_text();
  EXPECT_EQ(read_host_file(host("NAME.TXT")), "n");
  EXPECT_FALSE(fs::exists(host("name.txt")));
  // The source is named in its old case and the directory as "dir", yet NAME.TXT and Dir are
  // found. The file keeps its contents across the move.
  ASSERT_EQ(os::file_rename("C:\\name.txt", "C:\\dir\\moved.txt"), 0) << os::last_error_text();
  EXPECT_EQ(read_host_file(host("Dir/moved.txt")), "n");
  ASSERT_EQ(os::file_rename("C:\\DIR", "C:\\Folder"), 0);
  EXPECT_TRUE(fs::is_directory(host("Folder")));
}

TEST_F(FileTest, DirectoriesAndKinds) {
  ASSERT_EQ(os::dir_create("C:\\Games"), 0);
  // This creates Duskfen inside the existing Games directory rather than a second GAMES, as the
  // host check shows.
  ASSERT_EQ(os::dir_create("c:\\GAMES\\Duskfen"), 0);
  EXPECT_TRUE(fs::is_directory(host("Games/Duskfen")));
  write_host_file(host("Games/Duskfen/a.dat"), "12345");
  const struct {
    std::string_view path;
    os::PathKind kind;
    std::int64_t size;
  } cases[] = {
      {"C:\\", os::PathKind::directory, -1},
      {"C:\\games\\duskfen", os::PathKind::directory, -1},
      {"C:\\games\\duskfen\\A.DAT", os::PathKind::file, 5},
      {"C:\\games\\duskfen\\b.dat", os::PathKind::missing, -1},
      {"C:\\games\\missing\\b.dat", os::PathKind::missing, -1},
      {"Q:\\", os::PathKind::missing, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(os::path_kind(c.path), c.kind) << c.path;
    EXPECT_EQ(os::file_size(c.path), c.size) << c.path;
  }
  // Removal goes child first: the file, then each directory once it is empty.
  EXPECT_EQ(os::file_delete("C:\\Games\\Duskfen\\a.dat"), 0);
  EXPECT_EQ(os::dir_remove("C:\\Games\\Duskfen"), 0);
  EXPECT_EQ(os::dir_remove("C:\\Games"), 0);
  EXPECT_FALSE(fs::exists(host("Games")));
}

} // namespace

namespace {

// A program file the installer writes must run on the host as it would on Windows.
TEST_F(FileTest, NewProgramFilesCanBeRun) {
  struct Case {
    const char* name;
    bool runnable;
  };
  // Only names ending in .exe or .bat, in either case, gain the owner execute bit. "exe" without a
  // dot and "tool.exe.txt" do not. Other-write stays clear, so only execute bits are added to a
  // new file's mode.
  for (const Case& c : {Case{"game.exe", true}, Case{"SETUP.EXE", true}, Case{"go.bat", true},
                        Case{"readme.txt", false}, Case{"exe", false}, Case{"tool.exe.txt", false}}) {
    SCOPED_TRACE(c.name);
    os::File* file = os::file_open(std::string("C:\\") + c.name, "wb");
    ASSERT_NE(file, nullptr) << os::last_error_text();
    ASSERT_EQ(os::file_close(file), 0);
    struct stat info {};
    ASSERT_EQ(stat(host(c.name).c_str(), &info), 0);
    EXPECT_EQ((info.st_mode & S_IXUSR) != 0, c.runnable);
    EXPECT_EQ(info.st_mode & S_IWOTH, 0u) << "only the execute bits are added";
  }
  // An existing file keeps the mode it has.
  write_host_file(host("kept.exe"), "x");
  // The mode becomes owner read and write with no execute bit. Reopening the existing .exe for
  // writing must leave that unchanged.
  fs::permissions(host("kept.exe"), fs::perms::owner_read | fs::perms::owner_write);
  os::File* file = os::file_open("C:\\kept.exe", "wb");
  ASSERT_NE(file, nullptr);
  os::file_close(file);
  EXPECT_EQ(fs::status(host("kept.exe")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

} // namespace

namespace {

// The pattern i*7 + i/251 keeps neighbouring bytes and repeats distinct, so a transfer landing at
// a wrong offset would show in the final compare.
TEST_F(FileTest, TransferMovesBytesBetweenPositions) {
  std::string data(300000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) {
    data[i] = static_cast<char>(i * 7 + i / 251);
  }
  write_host_file(host("from.bin"), data);
  os::File* from = os::file_open("C:\\from.bin", "rb");
  os::File* to = os::file_open("C:\\to.bin", "wb");
  ASSERT_NE(from, nullptr);
  ASSERT_NE(to, nullptr);
  // Stream reads and writes before and after a transfer keep their places.
  char head[10];
  ASSERT_EQ(os::file_read(head, 1, sizeof head, *from), sizeof head);
  ASSERT_EQ(os::file_write(head, 1, sizeof head, *to), sizeof head);
  // The first 10 bytes went through the stream buffers, so the transfer must start after them.
  // That gives 10 + 100000, tell 100010 on both files.
  EXPECT_EQ(os::file_transfer(*from, *to, 100000), 100000u);
  EXPECT_EQ(os::file_tell(*from), 100010);
  EXPECT_EQ(os::file_tell(*to), 100010);
  EXPECT_EQ(os::file_getc(*from), static_cast<unsigned char>(data[100010]));
  // The next byte goes through the stream functions on both sides, so both files continue at
  // 100011.
  ASSERT_EQ(os::file_puts(std::string_view(&data[100010], 1), *to), 0);
  // Asked for 1000000 bytes, the transfer moves only what is left, 300000 − 100011 = 199989, and
  // sets no error flag.
  EXPECT_EQ(os::file_transfer(*from, *to, 1000000), data.size() - 100011) << "stops at the end";
  EXPECT_FALSE(os::file_error(*from));
  EXPECT_EQ(os::file_close(from), 0);
  EXPECT_EQ(os::file_close(to), 0);
  EXPECT_EQ(read_host_file(host("to.bin")), data);

  // Straight after opening and twice in a row, as a copy goes; then a
  // relative seek counts from where the transfers left the file.
  from = os::file_open("C:\\from.bin", "rb");
  to = os::file_open("C:\\part.bin", "wbx"); // a new file, as the installer makes one
  ASSERT_NE(from, nullptr);
  ASSERT_NE(to, nullptr);
  EXPECT_EQ(os::file_transfer(*from, *to, 5), 5u);
  EXPECT_EQ(os::file_transfer(*from, *to, 5), 5u);
  // Two 5-byte transfers straight after open leave from at offset 10. A seek back 3 from there
  // must read data[7], so the seek counts from where the transfers stopped.
  ASSERT_EQ(os::file_seek(*from, -3, os::SeekFrom::current), 0);
  EXPECT_EQ(os::file_getc(*from), static_cast<unsigned char>(data[7]));
  EXPECT_FALSE(os::file_eof(*from));
  EXPECT_EQ(os::file_close(from), 0);
  EXPECT_EQ(os::file_close(to), 0);
  EXPECT_EQ(read_host_file(host("part.bin")), data.substr(0, 10));
}

TEST_F(FileTest, TransferInTextModeTranslatesAndReportsAFullDisk) {
  write_host_file(host("lines.txt"), "a\r\nb\r\n");
  os::File* from = os::file_open("C:\\lines.txt", "rt");
  os::File* to = os::file_open("C:\\copy.bin", "wb");
  ASSERT_NE(from, nullptr);
  ASSERT_NE(to, nullptr);
  // From a text-mode stream, the transfer counts translated bytes: the 6 disk bytes "a\r\nb\r\n"
  // give 4, and the copy holds LF-only text.
  EXPECT_EQ(os::file_transfer(*from, *to, 100), 4u);
  os::file_close(from);
  EXPECT_EQ(os::file_close(to), 0);
  EXPECT_EQ(read_host_file(host("copy.bin")), "a\nb\n");

  write_host_file(host("big.bin"), std::string(1 << 20, 'x'));
  from = os::file_open("C:\\big.bin", "rb");
  // Through drive Z this opens the host's /dev/full, so every write to it fails.
  to = os::file_open("Z:\\dev\\full", "wb");
  ASSERT_NE(from, nullptr);
  ASSERT_NE(to, nullptr) << os::last_error_text();
  // The 1 MiB transfer stops short. The error flag is set on the target only, and closing the
  // target then fails as well.
  EXPECT_LT(os::file_transfer(*from, *to, 1 << 20), 1u << 20);
  EXPECT_TRUE(os::file_error(*to));
  EXPECT_FALSE(os::file_error(*from));
  EXPECT_EQ(os::last_error(), os::Error::disk_full);
  os::file_close(from);
  EXPECT_EQ(os::file_close(to), -1);
}

// A test's full disk: the chosen write goes half through and fails, the
// writes before it and after it are untouched, and writes to other files
// do not count.
TEST_F(FileTest, InjectedFullDiskFailsTheChosenWriteOnce) {
  os::File* other = os::file_open("C:\\other.bin", "wb");
  os::File* file = os::file_open("C:\\Target.bin", "wb");
  ASSERT_NE(other, nullptr);
  ASSERT_NE(file, nullptr);
  // The next two writes to this path go through and the third fails. The path matches Target.bin
  // regardless of case, and writes to other.bin are not counted. The failing write stores half its
  // bytes, 4 of 9, so the disk ends with "one-two-thre-five".
  os::fault_fail_write_after(2, "c:\\TARGET.BIN");
  EXPECT_EQ(os::file_write("one-", 1, 4, *file), 4u);
  EXPECT_EQ(os::file_puts("xx", *other), 0);
  EXPECT_EQ(os::file_puts("two-", *file), 0);
  EXPECT_EQ(os::file_write("threefour", 1, 9, *file), 4u) << "half of 9 bytes";
  EXPECT_EQ(os::last_error(), os::Error::disk_full);
  EXPECT_EQ(os::last_errno(), os::Errno::no_space);
  // printf gives 5 and close gives 0: the armed failure is spent once and does not affect later
  // writes or the close.
  EXPECT_EQ(os::file_printf(*file, "%s", "-five"), 5) << "one write fails, the next goes on";
  EXPECT_EQ(os::file_close(file), 0);
  EXPECT_EQ(os::file_close(other), 0);
  EXPECT_EQ(read_host_file(host("Target.bin")), "one-two-thre-five");
  EXPECT_EQ(read_host_file(host("other.bin")), "xx");

  // A transfer is one write; without a path every file counts.
  write_host_file(host("from.bin"), std::string(1000, 'z'));
  os::File* from = os::file_open("C:\\from.bin", "rb");
  os::File* to = os::file_open("C:\\to.bin", "wb");
  ASSERT_NE(from, nullptr);
  ASSERT_NE(to, nullptr);
  // With no path every file counts, and a transfer is one write however many bytes it moves. The
  // first transfer of 100 completes; the second, of 900, is cut to half, 450. That leaves 550
  // bytes on disk.
  os::fault_fail_write_after(1);
  EXPECT_EQ(os::file_transfer(*from, *to, 100), 100u);
  EXPECT_EQ(os::file_transfer(*from, *to, 900), 450u);
  EXPECT_TRUE(os::file_error(*to));
  EXPECT_EQ(os::last_error(), os::Error::disk_full);
  os::file_close(from);
  os::file_close(to);
  EXPECT_EQ(read_host_file(host("to.bin")), std::string(550, 'z'));

  // Disarmed, nothing fails.
  os::fault_fail_write_after(0);
  os::fault_clear();
  to = os::file_open("C:\\to.bin", "wb");
  ASSERT_NE(to, nullptr);
  EXPECT_EQ(os::file_puts("fine", *to), 0);
  EXPECT_EQ(os::file_close(to), 0);
  EXPECT_EQ(read_host_file(host("to.bin")), "fine");
}

// The attributes and times of a file and of a directory, the times against
// the FILETIME formula: 100 ns units since 1601, 11644473600 s before 1970.
TEST_F(FileTest, InfoTellsKindSizeAccessAndTimes) {
  write_host_file(host("Info.txt"), "twelve bytes");
  // Access is at 1000000000.25 s and write at 1234567890.5 s after 1970. The write time works out
  // as (1234567890 + 11644473600) × 10^7 + 5000000 = 128790414905000000.
  const timespec times[2] = {{1000000000, 250000000}, {1234567890, 500000000}}; // access, write
  ASSERT_EQ(utimensat(AT_FDCWD, host("Info.txt").c_str(), times, 0), 0);
  // Mode 0444 gives write permission to nobody, which file_info_get reports as read_only.
  ASSERT_EQ(chmod(host("Info.txt").c_str(), 0444), 0);

  os::FileInfo info;
  ASSERT_TRUE(os::file_info_get("c:\\INFO.TXT", info)) << os::last_error_text();
  EXPECT_FALSE(info.directory);
  EXPECT_TRUE(info.read_only);
  EXPECT_EQ(info.size, 12u);
  EXPECT_EQ(info.write_time, (1234567890ull + 11644473600ull) * 10000000ull + 5000000ull);
  EXPECT_EQ(info.access_time, (1000000000ull + 11644473600ull) * 10000000ull + 2500000ull);
  // creation_time is only bounded loosely: it must be non-zero and not later than the write time.
  EXPECT_LE(info.creation_time, info.write_time) << "never later than the last write";
  EXPECT_NE(info.creation_time, 0u);

  test_support::make_host_dirs(host("folder"));
  ASSERT_TRUE(os::file_info_get("C:\\folder", info));
  EXPECT_TRUE(info.directory);
  EXPECT_FALSE(info.read_only);
  // A directory reports size 0 and is not read-only.
  EXPECT_EQ(info.size, 0u);

  EXPECT_FALSE(os::file_info_get("C:\\missing.txt", info));
  // A missing file makes file_info_get return false and set file_not_found.
  EXPECT_EQ(os::last_error(), os::Error::file_not_found);
}

} // namespace
