/*
 * Checks the keyboard layer, which turns device key events into queued records and reads one
 * translated code back per record through keys_next. Events enter either as whole key numbers
 * through keys_feed or as raw bytes through keys_inject, and keys_down_state and keys_down_count
 * show which keys are held. Timed repeats come from keys_repeat measured against the fake device's
 * clock in fake.now. Each test starts from a platform reset, a fresh keys_start and both locks
 * off. keys_next gives -1 both for a record that has no code and for an empty queue.
 */
#include "platform/input.h"
#include "platform/keyboard.h"
#include "platform/support_fake_device.h"

#include <gtest/gtest.h>

#include <vector>

using test_support::fake;

namespace {

// Device key numbers.
constexpr std::uint8_t K_ESC = 0x01, K_1 = 0x02, K_BACKSLASH = 0x2B, K_A = 0x1E, K_C = 0x2E, K_P = 0x19,
                       K_Q = 0x10, K_RETURN = 0x1C, K_LSHIFT = 0x2A, K_RSHIFT = 0x36, K_LCTRL = 0x1D,
                       K_RCTRL = 0x9D, K_LALT = 0x38, K_RALT = 0xB8, K_CAPS = 0x3A, K_NUM = 0x45,
                       K_PAD8 = 0x48, K_PAD5 = 0x4C, K_PADDOT = 0x53, K_F1 = 0x3B, K_F4 = 0x3E, K_F11 = 0x57,
                       K_F12 = 0x58, K_UP = 0xC8, K_DELETE = 0xD3, K_PADENTER = 0x9C, K_PADSLASH = 0xB5,
                       K_SYSRQ = 0xB7, K_UNMAPPED = 0x70;

// One device event: a key number and whether the key went down or up.
struct Stroke {
  std::uint8_t code;
  bool pressed;
};

Stroke down(std::uint8_t code) {
  return {code, true};
}
Stroke up(std::uint8_t code) {
  return {code, false};
}

// Press then release, so the key is never left held; EveryRecordGivesItsCode expects
// keys_down_count to be 0 at the end.
void tap(std::vector<Stroke>& out, std::uint8_t code) {
  out.push_back(down(code));
  out.push_back(up(code));
}

// A key pressed and released while the modifiers are held.
std::vector<Stroke> chord(std::initializer_list<std::uint8_t> modifiers, std::uint8_t key) {
  // Modifiers are released in the order they were pressed, not reversed. For example,
  // chord({K_LALT, K_LCTRL}, K_A) gives Alt down, Ctrl down, A down, A up, Alt up, Ctrl up.
  std::vector<Stroke> strokes;
  for (std::uint8_t m : modifiers)
    strokes.push_back(down(m));
  tap(strokes, key);
  for (std::uint8_t m : modifiers)
    strokes.push_back(up(m));
  return strokes;
}

// Brings the lock flags to `wanted` by pressing the lock keys, then forgets
// the keys those presses queued.
void set_locks(unsigned wanted) {
  // The XOR keeps only the flags that differ from `wanted`, and each press toggles its lock once.
  // The flags are read again before Num Lock, after any Caps Lock press. keys_flush then drops the
  // records those presses queued, so a test's first keys_next sees only its own strokes.
  if (((keys_lock_flags() ^ wanted) & LOCK_CAPS) != 0) {
    keys_feed(K_CAPS, true);
    keys_feed(K_CAPS, false);
  }
  if (((keys_lock_flags() ^ wanted) & LOCK_NUM) != 0) {
    keys_feed(K_NUM, true);
    keys_feed(K_NUM, false);
  }
  keys_flush();
  ASSERT_EQ(keys_lock_flags() & (LOCK_CAPS | LOCK_NUM), wanted);
}

class Keyboard : public ::testing::Test {
protected:
  // keys_stop comes first because keys_start returns -1 while the keyboard is already running (see
  // StartTwiceFails).
  void SetUp() override {
    test_support::platform_reset();
    keys_stop();
    ASSERT_EQ(keys_start(), 0);
    set_locks(0);
  }
  void TearDown() override { keys_stop(); }
};

struct KeyCase {
  const char* name;
  unsigned locks;
  std::vector<Stroke> strokes;
  // Only presses queue a record, releases queue none. A modifier press queues a record whose code
  // is -1, so chord({K_LSHIFT}, K_A) expects {-1, 'A'}.
  std::vector<int> codes; // keys_next for every record, in order
};

class KeyCodes : public Keyboard, public ::testing::WithParamInterface<KeyCase> {};

// Exactly one keys_next call is made per expected code. The extra call must then find the queue
// empty, which catches surplus records.
TEST_P(KeyCodes, EveryRecordGivesItsCode) {
  const KeyCase& c = GetParam();
  set_locks(c.locks);
  for (const Stroke& s : c.strokes)
    keys_feed(s.code, s.pressed);
  std::vector<int> got;
  for (std::size_t i = 0; i < c.codes.size(); ++i)
    got.push_back(keys_next());
  EXPECT_EQ(got, c.codes);
  EXPECT_EQ(keys_next(), -1) << "more records than expected";
  EXPECT_EQ(keys_down_count(), 0);
}

// Each key is pressed and released before the next one, giving one record per key.
std::vector<Stroke> taps(std::initializer_list<std::uint8_t> codes) {
  std::vector<Stroke> strokes;
  for (std::uint8_t c : codes)
    tap(strokes, c);
  return strokes;
}

// Each case's name becomes the test name through the lambda. The expected codes are taken as they
// stand. A few pairs show rules: with Ctrl and Alt both held, ctrl_before_alt gives the same code
// as ctrl_letter. Left Alt and right Alt differ on the keypad dot. Num Lock plus Shift on keypad 8
// gives KEY_UP, not '8'. Alt+1 queues a record with no code. SysRq queues a record with -1, while
// an unknown device key queues nothing at all.
INSTANTIATE_TEST_SUITE_P(
    UsLayout, KeyCodes,
    ::testing::Values(KeyCase{"plain_letters", 0, taps({K_A, K_Q}), {'a', 'q'}},
                      KeyCase{"left_shift", 0, chord({K_LSHIFT}, K_A), {-1, 'A'}},
                      KeyCase{"right_shift_symbol", 0, chord({K_RSHIFT}, K_1), {-1, '!'}},
                      KeyCase{"caps_lock_letter", LOCK_CAPS, taps({K_A}), {'A'}},
                      KeyCase{"caps_lock_with_shift", LOCK_CAPS, chord({K_LSHIFT}, K_A), {-1, 'a'}},
                      KeyCase{"caps_lock_digit", LOCK_CAPS, taps({K_1}), {'1'}},
                      KeyCase{"alt_p", 0, chord({K_LALT}, K_P), {-1, KEY_ALT_P}},
                      KeyCase{"right_alt_c", 0, chord({K_RALT}, K_C), {-1, KEY_ALT_C}},
                      KeyCase{"ctrl_return", 0, chord({K_LCTRL}, K_RETURN), {-1, 10}},
                      KeyCase{"ctrl_letter", 0, chord({K_LCTRL}, K_A), {-1, 1}},
                      KeyCase{"right_ctrl_c", 0, chord({K_RCTRL}, K_C), {-1, 3}},
                      KeyCase{"ctrl_backslash", 0, chord({K_LCTRL}, K_BACKSLASH), {-1, 192}},
                      KeyCase{"ctrl_before_alt", 0, chord({K_LALT, K_LCTRL}, K_A), {-1, -1, 1}},
                      KeyCase{"alt_keypad_5", 0, chord({K_LALT}, K_PAD5), {-1, 9999}},
                      KeyCase{"num_lock_keypad_8", LOCK_NUM, taps({K_PAD8}), {'8'}},
                      KeyCase{"num_lock_shift_keypad_8", LOCK_NUM, chord({K_LSHIFT}, K_PAD8), {-1, KEY_UP}},
                      KeyCase{"no_num_lock_keypad_8", 0, taps({K_PAD8}), {KEY_UP}},
                      KeyCase{"num_lock_alt_keypad_8", LOCK_NUM, chord({K_LALT}, K_PAD8), {-1, 408}},
                      KeyCase{"num_lock_extended_up", LOCK_NUM, taps({K_UP}), {KEY_UP}},
                      KeyCase{"shift_extended_up", 0, chord({K_LSHIFT}, K_UP), {-1, KEY_UP}},
                      KeyCase{"alt_delete", 0, chord({K_LALT}, K_DELETE), {-1, 419}},
                      KeyCase{"left_alt_keypad_dot", 0, chord({K_LALT}, K_PADDOT), {-1, -1}},
                      KeyCase{"right_alt_keypad_dot", 0, chord({K_RALT}, K_PADDOT), {-1, 419}},
                      KeyCase{"keypad_enter_and_slash", 0, taps({K_PADENTER, K_PADSLASH}), {KEY_RETURN, '/'}},
                      KeyCase{"ctrl_keypad_slash", 0, chord({K_LCTRL}, K_PADSLASH), {-1, 3}},
                      KeyCase{"function_keys",
                              0,
                              taps({K_F1, K_F11, K_F12, K_ESC}),
                              {KEY_F1, KEY_F11, KEY_F12, KEY_ESCAPE}},
                      KeyCase{"shift_f1", 0, chord({K_LSHIFT}, K_F1), {-1, 340}},
                      KeyCase{"alt_f4", 0, chord({K_LALT}, K_F4), {-1, 363}},
                      KeyCase{"ctrl_f12", 0, chord({K_LCTRL}, K_F12), {-1, 394}},
                      KeyCase{"shift_alone", 0, taps({K_LSHIFT}), {-1}},
                      KeyCase{"alt_letter", 0, chord({K_LALT}, K_Q), {-1, 272}},
                      KeyCase{"ctrl_z", 0, chord({K_RCTRL}, 0x2C), {-1, 26}},
                      KeyCase{"ctrl_backspace", 0, chord({K_LCTRL}, 0x0E), {-1, 127}},
                      KeyCase{"alt_tab_and_space", 0, chord({K_LALT}, 0x0F), {-1, KEY_TAB}},
                      KeyCase{"ctrl_space", 0, chord({K_LCTRL}, 0x39), {-1, ' '}},
                      KeyCase{"shifted_symbols", 0, chord({K_LSHIFT}, 0x1A), {-1, '{'}},
                      KeyCase{"plain_symbols", 0, taps({0x28, 0x29, 0x35, 0x0D}), {'\'', '`', '/', '='}},
                      KeyCase{"alt_digit_unmapped", 0, chord({K_LALT}, K_1), {-1, -1}},
                      KeyCase{"keypad_operators", 0, taps({0x37, 0x4A, 0x4E}), {'*', '-', '+'}},
                      KeyCase{"shift_f10", 0, chord({K_LSHIFT}, 0x44), {-1, 349}},
                      KeyCase{"right_alt_f10", 0, chord({K_RALT}, 0x44), {-1, 369}},
                      KeyCase{"ctrl_f10", 0, chord({K_LCTRL}, 0x44), {-1, 359}},
                      KeyCase{"ctrl_keypad_home", 0, chord({K_LCTRL}, 0x47), {-1, 375}},
                      KeyCase{"sysrq_is_unmapped", 0, taps({K_SYSRQ}), {-1}},
                      KeyCase{"unknown_device_key", 0, taps({K_UNMAPPED}), {}}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// keys_feed(K_UP) marks index 0xC8 only, not 0x48. Through the byte stream, 0xE0 then 0x48 reaches
// the same index, so the prefix adds 0x80 to the next make code.
TEST_F(Keyboard, ExtendedKeysFollowThePrefix) {
  keys_feed(K_UP, true);
  EXPECT_EQ(keys_down_state[0xC8], 1);
  EXPECT_EQ(keys_down_state[0x48], 0) << "the keypad 8 stays up";
  keys_feed(K_UP, false);
  EXPECT_EQ(keys_down_state[0xC8], 0);
  // The same through the byte stream, and a second make while down repeats.
  keys_inject(0xE0);
  keys_inject(0x48);
  keys_inject(0xE0);
  keys_inject(0x48);
  // A second make while the key is down raises its state from 1 to 2. keys_down_count still counts
  // keys, not presses, so it stays 1.
  EXPECT_EQ(keys_down_state[0xC8], 2);
  EXPECT_EQ(keys_down_count(), 1);
  // 0xC8 with no prefix is the break for index 0x48, so the extended key stays at 2 until 0xE0
  // 0xC8 arrives.
  keys_inject(0x48 | 0x80); // without the prefix: the keypad key's break
  EXPECT_EQ(keys_down_state[0xC8], 2);
  keys_inject(0xE0);
  keys_inject(0xC8);
  EXPECT_EQ(keys_down_state[0xC8], 0);
  EXPECT_EQ(keys_down_count(), 0);
}

TEST_F(Keyboard, ShiftStateIsVisibleWhileHeld) {
  keys_feed(K_RSHIFT, true);
  EXPECT_NE(keys_down_state[SCAN_RIGHT_SHIFT], 0);
  EXPECT_EQ(keys_down_state[SCAN_LEFT_SHIFT], 0);
  keys_feed(K_RSHIFT, false);
  EXPECT_EQ(keys_down_state[SCAN_RIGHT_SHIFT], 0);
}

// The two-byte sequence 0xE0 0x46 clears every held key, including a letter that was never
// released.
TEST_F(Keyboard, CtrlBreakForgetsEverything) {
  keys_feed(K_LSHIFT, true);
  keys_feed(K_A, true);
  ASSERT_EQ(keys_down_count(), 2);
  keys_inject(0xE0);
  keys_inject(0x46);
  EXPECT_EQ(keys_down_count(), 0);
  EXPECT_EQ(keys_down_state[K_A], 0);
  EXPECT_EQ(keys_next(), -1);
}

// Seventy presses while A is held, then one release. Only 63 'a' records come out, so presses
// beyond the queue's room are dropped. The loop ends at the first code that is not 'a', which is
// -1 once the queue is empty.
TEST_F(Keyboard, QueueHoldsSixtyThreeRecords) {
  for (int i = 0; i < 70; ++i)
    keys_feed(K_A, true);
  keys_feed(K_A, false);
  int count = 0;
  while (keys_next() == 'a')
    ++count;
  EXPECT_EQ(count, 63);
}

// The record queued by the press is gone after keys_stop, so stopping discards the queue.
TEST_F(Keyboard, NothingBeforeStart) {
  keys_feed(K_A, true);
  keys_stop();
  EXPECT_EQ(keys_next(), -1);
}

// SetUp has already started the keyboard, so this second start is refused.
TEST_F(Keyboard, StartTwiceFails) {
  EXPECT_EQ(keys_start(), -1);
}

// keys_start reads the lock state from fake.lock_keys, mapping the DEVICE_ flags to the LOCK_
// flags. With Caps Lock on, a plain A press then reads 'A'.
TEST_F(Keyboard, LockKeysComeFromTheDeviceAtStart) {
  set_locks(0);
  keys_stop();
  fake.lock_keys = DEVICE_CAPS_LOCK | DEVICE_NUM_LOCK;
  ASSERT_EQ(keys_start(), 0);
  EXPECT_EQ(keys_lock_flags() & (LOCK_CAPS | LOCK_NUM), LOCK_CAPS | LOCK_NUM);
  keys_feed(K_A, true);
  EXPECT_EQ(keys_next(), 'A');
}

// The times, after a press at `start`, at which a key held from then on
// repeats when the repeat pass runs every millisecond: more than 500 ms after
// the press, then more than 80 ms after each repeat.
std::vector<std::uint32_t> expected_repeats(std::uint32_t start, std::uint32_t until) {
  // The loop imitates a repeat pass every millisecond, and the test is strict (>). Starting at 0,
  // repeats land at 501, 582, 663, 744, 825, 906 and 987; the next would be 1068, past 1000, so
  // there are seven.
  std::vector<std::uint32_t> times;
  std::uint32_t last = start;
  std::uint32_t wait = 500;
  for (std::uint32_t t = start + 1; t <= until; ++t) {
    if (t - last > wait) {
      times.push_back(t);
      last = t;
      wait = 80;
    }
  }
  return times;
}

// The first 'a' is the press itself and is read before the timed loop. After that, each
// millisecond runs one repeat pass and reads at most one record.
TEST_F(Keyboard, HeldKeyRepeatsAfterDelayThenAtRate) {
  const std::uint32_t start = fake.now;
  keys_feed(K_A, true);
  ASSERT_EQ(keys_next(), 'a');
  std::vector<std::uint32_t> times;
  for (; fake.now < start + 1000;) {
    ++fake.now;
    keys_repeat();
    if (keys_next() == 'a')
      times.push_back(fake.now);
  }
  EXPECT_EQ(times, expected_repeats(start, start + 1000));
  EXPECT_EQ(times.size(), 7u);
  // Once the key has repeated, its state reads 2, as with a second make in
  // ExtendedKeysFollowThePrefix.
  EXPECT_EQ(keys_down_state[K_A], 2);
  keys_feed(K_A, false);
  for (int i = 0; i < 1000; ++i) {
    ++fake.now;
    keys_repeat();
  }
  EXPECT_EQ(keys_next(), -1) << "released keys do not repeat";
}

// A held Caps Lock acts as a fresh press on each repeat: on at the press, off after 501 ms, then
// on again 81 ms later.
TEST_F(Keyboard, HeldCapsLockTogglesOnEveryRepeat) {
  set_locks(0);
  keys_feed(K_CAPS, true);
  EXPECT_EQ(keys_lock_flags() & LOCK_CAPS, LOCK_CAPS);
  fake.now += 501;
  keys_repeat();
  EXPECT_EQ(keys_lock_flags() & LOCK_CAPS, 0u);
  fake.now += 81;
  keys_repeat();
  EXPECT_EQ(keys_lock_flags() & LOCK_CAPS, LOCK_CAPS);
  keys_feed(K_CAPS, false);
}

// keys_set_hook(1) acquires the fake device and keys_set_hook(0) releases it. Releasing also drops
// held keys, empties the device's buffer and clears the queue, so the 'a' queued by the press
// never comes out.
TEST_F(Keyboard, SwitchingOffForgetsHeldKeys) {
  ASSERT_EQ(keys_set_hook(1), 0);
  EXPECT_TRUE(fake.acquired);
  keys_feed(K_A, true);
  fake.keys.push_back({K_Q, true});
  keys_set_hook(0);
  EXPECT_FALSE(fake.acquired);
  EXPECT_EQ(keys_down_count(), 0);
  EXPECT_TRUE(fake.keys.empty()) << "the device's buffer is drained";
  EXPECT_EQ(keys_next(), -1);
  fake.now += 2000;
  keys_repeat();
  EXPECT_EQ(keys_next(), -1) << "a forgotten key never repeats";
}

} // namespace
