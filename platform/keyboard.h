// The keyboard: device records become a byte stream in the PC's scan-code
// set 1 (make codes, break codes with bit 7, 0xE0 before the extended keys),
// which a small state machine turns into key records (which keys are down,
// lock keys, modifiers). keys_next maps the oldest record through the US
// key map to a key code: ASCII for character keys, 256 and above for the
// extended keys in the manner of the PC BIOS.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int KEY_BACKSPACE = 8;
inline constexpr int KEY_TAB = 9;
inline constexpr int KEY_RETURN = 13;
inline constexpr int KEY_ESCAPE = 27;
inline constexpr int KEY_F1 = 315;
inline constexpr int KEY_F2 = 316;
inline constexpr int KEY_F3 = 317;
inline constexpr int KEY_F4 = 318;
inline constexpr int KEY_F5 = 319;
inline constexpr int KEY_F6 = 320;
inline constexpr int KEY_F7 = 321;
inline constexpr int KEY_F8 = 322;
inline constexpr int KEY_F9 = 323;
inline constexpr int KEY_F10 = 324;
inline constexpr int KEY_HOME = 327;
inline constexpr int KEY_UP = 328;
inline constexpr int KEY_PAGE_UP = 329;
inline constexpr int KEY_LEFT = 331;
inline constexpr int KEY_RIGHT = 333;
inline constexpr int KEY_END = 335;
inline constexpr int KEY_DOWN = 336;
inline constexpr int KEY_PAGE_DOWN = 337;
inline constexpr int KEY_INSERT = 338;
inline constexpr int KEY_DELETE = 339;
inline constexpr int KEY_F11 = 389;
inline constexpr int KEY_F12 = 390;
inline constexpr int KEY_ALT_P = 281;
inline constexpr int KEY_ALT_C = 302;

// Extended scan codes (set-1 code, plus 128 after 0xE0) of keys_down_state.
inline constexpr int SCAN_LEFT_SHIFT = 0x2A;
inline constexpr int SCAN_RIGHT_SHIFT = 0x36;

inline constexpr std::uint32_t KEY_REPEAT_DELAY = 500; // ms before the first repeat
inline constexpr std::uint32_t KEY_REPEAT_RATE = 80;   // ms between repeats

// Lock flags.
inline constexpr unsigned LOCK_NUM = 0x01;
inline constexpr unsigned LOCK_CAPS = 0x02;
inline constexpr unsigned LOCK_SCROLL = 0x04;

// Modifier bits of a key record (its upper half).
inline constexpr unsigned MOD_CAPS_LOCK = 0x01;
inline constexpr unsigned MOD_NUM_LOCK = 0x02;
inline constexpr unsigned MOD_SCROLL_LOCK = 0x04;
inline constexpr unsigned MOD_LEFT_SHIFT = 0x08;
inline constexpr unsigned MOD_RIGHT_SHIFT = 0x10;
inline constexpr unsigned MOD_LEFT_ALT = 0x20;
inline constexpr unsigned MOD_RIGHT_ALT = 0x40;
inline constexpr unsigned MOD_LEFT_CTRL = 0x80;
inline constexpr unsigned MOD_RIGHT_CTRL = 0x100;

// One row of the key map: the code for normal, Shift, left Alt, right Alt
// and Ctrl; -1 for no key.
struct KeyMapRow {
  std::int16_t normal;
  std::int16_t shift;
  std::int16_t left_alt;
  std::int16_t right_alt;
  std::int16_t ctrl;
};
// Indexed by extended scan code.
extern const std::array<KeyMapRow, 256> key_map;

// 0 up, 1 down, 2 down and repeating; indexed by extended scan code.
extern std::array<std::uint8_t, 256> keys_down_state;

// 0, or -1 when already started.
int keys_start();
void keys_stop();
// Forgets every key (state, count, queue), drains the device's buffer and
// clears the repeat table.
void keys_flush();
// The next key code, or -1 (nothing waiting, an unmapped combination, or
// not started).
int keys_next();
// One byte of the set-1 stream.
void keys_inject(std::uint8_t byte);
// Switches the keyboard on (1: the device acquired) or off (0); the keys are
// forgotten either way. 0 (the device's acquisition cannot fail).
int keys_set_hook(int on);
int keys_hook_on();

// One device record (DirectInput key number, pressed) into the stream.
void keys_feed(std::uint8_t code, bool pressed);
// Every device record waiting.
void keys_feed_device();
// Repeats the keys held long enough (500 ms first, then every 80 ms).
void keys_repeat();

// The lock flags (LOCK_*) and the number of keys down.
unsigned keys_lock_flags();
int keys_down_count();
