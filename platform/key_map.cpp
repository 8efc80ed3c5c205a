// The US key map: for each extended scan code the key code without a
// modifier, with Shift, left Alt, right Alt and Ctrl (-1: no key).
#include "platform/keyboard.h"

namespace {

// build fills every slot with this row first, so scan codes not named below give -1 in all five
// columns.
constexpr KeyMapRow NONE{-1, -1, -1, -1, -1};

constexpr KeyMapRow all(int code) {
  const auto c = static_cast<std::int16_t>(code);
  return KeyMapRow{c, c, c, c, c};
}

constexpr KeyMapRow row(int normal, int shift, int left_alt, int right_alt, int ctrl) {
  return KeyMapRow{static_cast<std::int16_t>(normal), static_cast<std::int16_t>(shift),
                   static_cast<std::int16_t>(left_alt), static_cast<std::int16_t>(right_alt),
                   static_cast<std::int16_t>(ctrl)};
}

struct Plain {
  int scan, normal, shift;
};

// Digits and symbols: only the unmodified and the shifted code.
constexpr Plain PLAIN[] = {
    {2, 49, 33},   {3, 50, 64},   {4, 51, 35},  {5, 52, 36},  {6, 53, 37},   {7, 54, 94},
    {8, 55, 38},   {9, 56, 42},   {10, 57, 40}, {11, 48, 41}, {12, 45, 95},  {13, 61, 43},
    {26, 91, 123}, {27, 93, 125}, {39, 59, 58}, {40, 39, 34}, {41, 96, 126}, {51, 44, 60},
    {52, 46, 62},  {53, 47, 63},  {55, 42, 42}, {74, 45, 45}, {78, 43, 43},  {156, 13, 13},
};

struct Cursor {
  int scan, normal, shift, alt, ctrl;
};

// The keypad (shift gives its digit) and the extended cursor block (the
// same code with or without Shift).
constexpr Cursor KEYPAD[] = {
    {71, 327, 55, 407, 375},  {72, 328, 56, 408, 397}, {73, 329, 57, 409, 388}, {75, 331, 52, 411, 371},
    {76, 332, 53, 9999, 399}, {77, 333, 54, 413, 372}, {79, 335, 49, 415, 373}, {80, 336, 50, 416, 401},
    {81, 337, 51, 417, 374},  {82, 338, 48, 418, 402},
};

constexpr Cursor EXTENDED[] = {
    {199, 327, 327, 407, 375}, {200, 328, 328, 408, 397}, {201, 329, 329, 409, 388},
    {203, 331, 331, 411, 371}, {205, 333, 333, 413, 372}, {207, 335, 335, 415, 373},
    {208, 336, 336, 416, 401}, {209, 337, 337, 417, 374}, {210, 338, 338, 418, 402},
    {211, 339, 339, 419, 403},
};

constexpr const char* LETTER_ROWS[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
constexpr int LETTER_ROW_START[] = {16, 30, 44};

// Runs at compile time. Later assignments overwrite earlier ones, so order matters: 83 is set
// after the keypad loop, and the extended keys (scan code plus 128) come last.
constexpr std::array<KeyMapRow, 256> build() {
  std::array<KeyMapRow, 256> map{};
  for (KeyMapRow& entry : map)
    entry = NONE;
  for (int r = 0; r < 3; ++r) {
    for (int i = 0; LETTER_ROWS[r][i] != '\0'; ++i) {
      const int scan = LETTER_ROW_START[r] + i;
      const int lower = LETTER_ROWS[r][i];
      // Letters derive every column. Shift subtracts 32, both Alts give 256 plus the scan code,
      // and Ctrl gives the letter's position counted from 1. For 'p' (row 0, index 9, scan 25)
      // this gives 112, 80, 281, 281, 16, and 281 is KEY_ALT_P.
      map[scan] = row(lower, lower - 32, 256 + scan, 256 + scan, lower - 'a' + 1);
    }
  }
  map[1] = all(27);
  map[57] = all(32);
  map[14] = row(8, 8, 8, 8, 127);
  map[15] = all(9);
  map[28] = row(13, 13, 13, 13, 10);
  for (const Plain& p : PLAIN)
    map[p.scan] = row(p.normal, p.shift, -1, -1, -1);
  map[43] = row(92, 124, -1, -1, 192);
  for (int f = 0; f < 10; ++f)
    map[59 + f] = row(315 + f, 340 + f, 360 + f, 360 + f, 350 + f);
  map[87] = row(389, 391, 395, 395, 393);
  map[88] = row(390, 392, 396, 396, 394);
  for (const Cursor& k : KEYPAD)
    map[k.scan] = row(k.normal, k.shift, k.alt, k.alt, k.ctrl);
  // The right-Alt and Ctrl codes match the extended key at 211.
  map[83] = row(339, 46, -1, 419, 403);
  map[181] = row(47, 47, -1, -1, 3);
  for (const Cursor& k : EXTENDED)
    map[k.scan] = row(k.normal, k.shift, k.alt, k.alt, k.ctrl);
  return map;
}

} // namespace

// constinit: the table is fully built at compile time, with no dynamic initialisation.
constinit const std::array<KeyMapRow, 256> key_map = build();
