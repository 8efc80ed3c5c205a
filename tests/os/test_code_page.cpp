// The programs' one code page, Windows-1252, against the C library's own
// table of it, and the UTF-8 of the host.

#include <gtest/gtest.h>

#include <iconv.h>

#include <array>
#include <optional>
#include <string>

#include "os/code_page.h"

namespace {

// What glibc's iconv makes of one 1252 byte, as a UTF-16 unit; nullopt for
// the five bytes it leaves unassigned.
std::optional<char16_t> iconv_unit(unsigned char byte) {
  iconv_t cd = iconv_open("UTF-16LE", "CP1252");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  char in = static_cast<char>(byte);
  std::array<unsigned char, 8> out{};
  char* in_ptr = &in;
  char* out_ptr = reinterpret_cast<char*>(out.data());
  std::size_t in_left = 1;
  std::size_t out_left = out.size();
  const std::size_t done = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  iconv_close(cd);
  if (done == static_cast<std::size_t>(-1) || out.size() - out_left != 2) {
    return std::nullopt;
  }
  return static_cast<char16_t>(out[0] | (out[1] << 8));
}

TEST(CodePage, EveryByteMapsAsTheCLibraryMapsIt) {
  int unassigned = 0;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    const std::string ansi(1, static_cast<char>(byte));
    const std::u16string units = os::utf16_from_ansi(ansi);
    ASSERT_EQ(units.size(), 1u) << b;
    const std::optional<char16_t> expected = iconv_unit(byte);
    if (expected) {
      EXPECT_EQ(units[0], *expected) << b;
    } else {
      // MultiByteToWideChar gives the C1 control of the same number.
      ++unassigned;
      EXPECT_EQ(units[0], static_cast<char16_t>(b)) << b;
    }
    EXPECT_EQ(os::ansi_from_utf16(units), ansi) << b;
    EXPECT_EQ(os::ansi_from_host_text(os::host_text_from_ansi(ansi)), ansi) << b;
  }
  EXPECT_EQ(unassigned, 5);
}

TEST(CodePage, Utf8BothWays) {
  struct Case {
    std::string_view utf8;
    std::u16string_view units;
    std::string_view ansi;
  };
  const Case cases[] = {
      {"Caf\xc3\xa9", u"Caf\u00e9", "Caf\xe9"},
      {"\xe2\x82\xac 5 \xe2\x80\x93", u"\u20ac 5 \u2013", "\x80 5 \x96"},
      {"\xc5\xb8\xc3\xbf", u"\u0178\u00ff", "\x9f\xff"},
      // Outside the code page: one '?' per character, a surrogate pair too.
      {"\xe4\xb8\xad\xf0\x9f\x98\x80!", u"\u4e2d\U0001F600!",
       "?"
       "?!"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(os::utf8_valid(c.utf8)) << c.utf8;
    EXPECT_EQ(os::utf16_from_utf8(c.utf8), c.units) << c.utf8;
    EXPECT_EQ(os::utf8_from_utf16(c.units), c.utf8) << c.utf8;
    EXPECT_EQ(os::ansi_from_utf16(c.units), c.ansi) << c.utf8;
    EXPECT_EQ(os::ansi_from_utf8(c.utf8), c.ansi) << c.utf8;
    EXPECT_EQ(os::ansi_from_host_text(c.utf8), c.ansi) << c.utf8;
  }
  EXPECT_EQ(os::utf8_from_ansi("Caf\xe9 \x80"), "Caf\xc3\xa9 \xe2\x82\xac");
}

TEST(CodePage, MalformedUtf8) {
  // Bad lead, cut-off sequence, overlong form, surrogate, above U+10FFFF.
  for (const std::string_view bad : {"\x80", "\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80"}) {
    EXPECT_FALSE(os::utf8_valid(bad)) << bad.size();
    std::size_t pos = 0;
    EXPECT_FALSE(os::utf8_next(bad, pos));
    EXPECT_EQ(pos, 0u);
    // Each byte that starts no character is one replacement character.
    EXPECT_EQ(os::utf16_from_utf8(bad), std::u16string(bad.size(), u'\uFFFD'));
  }
  // Host text that is not UTF-8 is taken byte by byte as 1252.
  EXPECT_EQ(os::ansi_from_host_text("Caf\xe9 \xc3\xa9"), "Caf\xe9 \xe9");
  // A lone surrogate has no UTF-8 form.
  EXPECT_EQ(os::utf8_from_utf16(u"a\xd800"
                                u"b\xdc00"),
            "a\xef\xbf\xbd"
            "b\xef\xbf\xbd");
  EXPECT_EQ(os::ansi_from_utf16(u"a\xd800"
                                u"b"),
            "a?b");
}

} // namespace
