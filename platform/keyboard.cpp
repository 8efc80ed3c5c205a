/*
 * Turns device key records into set-1 bytes, the bytes into queued key records, and those records
 * into key codes. keys_feed_device reads each device record; keys_feed translates it, sending 0xE0
 * first for extended keys, updates the repeat table and hands the bytes to keys_inject.
 * keys_inject tracks down state and lock toggles and appends a record to a 64-slot ring, with the
 * scan code in the low byte and the modifiers above bit 16. keys_next takes the oldest record and
 * picks a key_map column from its modifiers. keys_repeat feeds held keys again as presses.
 */
#include "platform/keyboard.h"

#include "platform/device.h"
#include "platform/input.h"

namespace {

constexpr std::uint8_t PREFIX = 0xE0;
constexpr std::uint32_t KEY_UP_TIME = 0xFFFFFFFF;
// The ring keeps one slot empty to tell full from empty, so it holds at most 63 records.
constexpr int QUEUE_SIZE = 64;
constexpr int SCAN_CAPS_LOCK = 0x3A;
constexpr int SCAN_NUM_LOCK = 0x45;
constexpr int SCAN_SCROLL_LOCK = 0x46;
constexpr int SCAN_CTRL_BREAK = 0xC6;

// Device key number to set-1 byte: the keys of an AT keyboard map to
// themselves (extended ones keep their +128 and are sent after 0xE0); SysRq
// is sent as 84; every other number produces no key.
constexpr std::array<std::uint8_t, 256> build_translation() {
  std::array<std::uint8_t, 256> table{};
  for (int code = 1; code <= 83; ++code)
    table[code] = static_cast<std::uint8_t>(code);
  // Extended keys keep their number, which is 128 or more; keys_feed splits it into 0xE0 and the
  // low seven bits.
  for (int code : {87, 88, 156, 157, 181, 184, 199, 200, 201, 203, 205, 207, 208, 209, 210, 211})
    table[code] = static_cast<std::uint8_t>(code);
  table[183] = 84;
  return table;
}
constexpr std::array<std::uint8_t, 256> translation = build_translation();

struct Repeat {
  std::uint32_t time; // of the last press or repeat; KEY_UP_TIME while up
  std::uint16_t count;
};

bool initialised = false;
bool hook_on = false;
// Keys in state 1 or 2; it changes only when a key goes from up to down or back.
int down_count = 0;
unsigned lock_flags = 0;
// 128 after 0xE0 and only for the next byte, which moves that byte's scan code into the upper half
// of the 256-entry tables.
int prefix_offset = 0;
std::uint32_t last_byte_time = 0;
std::array<std::uint32_t, QUEUE_SIZE> key_queue{};
int queue_head = 0; // written next
int queue_tail = 0; // read next
std::array<Repeat, 256> repeats{};
// Entries of `repeats` that are not up. Every input pass asks for repeats,
// and with no key held there is nothing to scan.
int repeats_held = 0;

void clear_repeats() {
  for (Repeat& entry : repeats)
    entry = Repeat{KEY_UP_TIME, 0};
  repeats_held = 0;
}

// Taken when a byte is injected and stored in the record, so keys_next uses the modifiers held at
// press time, not at read time.
unsigned modifiers() {
  unsigned bits = 0;
  if ((lock_flags & LOCK_CAPS) != 0)
    bits |= MOD_CAPS_LOCK;
  if ((lock_flags & LOCK_NUM) != 0)
    bits |= MOD_NUM_LOCK;
  if ((lock_flags & LOCK_SCROLL) != 0)
    bits |= MOD_SCROLL_LOCK;
  constexpr struct {
    int scan;
    unsigned bit;
  } held[] = {{0x2A, MOD_LEFT_SHIFT}, {0x36, MOD_RIGHT_SHIFT}, {0x38, MOD_LEFT_ALT},
              {0xB8, MOD_RIGHT_ALT},  {0x1D, MOD_LEFT_CTRL},   {0x9D, MOD_RIGHT_CTRL}};
  for (const auto& key : held) {
    // The right-hand keys are the extended forms (plus 128) of the left-hand ones.
    if (keys_down_state[key.scan] != 0)
      bits |= key.bit;
  }
  return bits;
}

bool is_letter(int scan) {
  // The same ranges as the three letter rows of key_map.
  return (scan >= 16 && scan <= 25) || (scan >= 30 && scan <= 38) || (scan >= 44 && scan <= 50);
}

bool is_keypad(int scan) {
  return (scan >= 0x47 && scan <= 0x49) || (scan >= 0x4B && scan <= 0x4D) || (scan >= 0x4F && scan <= 0x53);
}

unsigned invert_shift(unsigned mods) {
  constexpr unsigned shifts = MOD_LEFT_SHIFT | MOD_RIGHT_SHIFT;
  // Used for Caps Lock and Num Lock. With either Shift held, both Shift bits are cleared;
  // otherwise left Shift is added. For example, Caps Lock with 'a' gives 'A', and Caps Lock with
  // Shift and 'a' gives 'a'.
  return (mods & shifts) != 0 ? mods & ~shifts : mods | MOD_LEFT_SHIFT;
}

} // namespace

std::array<std::uint8_t, 256> keys_down_state{};

int keys_start() {
  if (initialised)
    return -1;
  initialised = true;
  down_count = 0;
  keys_down_state.fill(0);
  queue_head = 0;
  queue_tail = 0;
  prefix_offset = 0;
  device().keyboard_drain();
  clear_repeats();
  // The lock keys' states as the system knows them; only ever set here.
  const unsigned locks = device().lock_keys();
  if ((locks & DEVICE_CAPS_LOCK) != 0)
    lock_flags |= LOCK_CAPS;
  if ((locks & DEVICE_NUM_LOCK) != 0)
    lock_flags |= LOCK_NUM;
  if ((locks & DEVICE_SCROLL_LOCK) != 0)
    lock_flags |= LOCK_SCROLL;
  last_byte_time = clock_ms();
  return 0;
}

void keys_stop() {
  initialised = false;
}

void keys_flush() {
  keys_down_state.fill(0);
  down_count = 0;
  queue_head = 0;
  queue_tail = 0;
  device().keyboard_drain();
  clear_repeats();
}

void keys_inject(std::uint8_t byte) {
  last_byte_time = clock_ms();
  if (byte == PREFIX) {
    prefix_offset = 128;
    return;
  }
  const bool pressed = (byte & 0x80) == 0;
  const int scan = (byte & 0x7F) + prefix_offset;
  // A press of a key that is already down becomes state 2, and a release becomes 0.
  const std::uint8_t state = !pressed ? 0 : keys_down_state[scan] != 0 ? 2 : 1;
  if (state != keys_down_state[scan]) {
    if (state == 1)
      ++down_count;
    else if (state == 0)
      --down_count;
    keys_down_state[scan] = state;
  }
  if (state != 0) {
    // Every press toggles its lock, repeats included.
    if (scan == SCAN_CAPS_LOCK)
      lock_flags ^= LOCK_CAPS;
    else if (scan == SCAN_NUM_LOCK)
      lock_flags ^= LOCK_NUM;
    else if (scan == SCAN_SCROLL_LOCK)
      lock_flags ^= LOCK_SCROLL;
    const int next = (queue_head + 1) % QUEUE_SIZE;
    // When the ring is full the record is dropped, but the down state and lock toggles above still
    // apply.
    if (next != queue_tail) {
      key_queue[queue_head] = static_cast<std::uint32_t>(scan) | (modifiers() << 16);
      queue_head = next;
    }
  }
  prefix_offset = 0;
  // Forgets all state while this key is down, including the record just queued.
  if (keys_down_state[SCAN_CTRL_BREAK] != 0)
    keys_flush();
}

int keys_next() {
  if (!initialised || queue_tail == queue_head)
    return -1;
  const std::uint32_t record = key_queue[queue_tail];
  queue_tail = (queue_tail + 1) % QUEUE_SIZE;
  const int scan = static_cast<int>(record & 0xFF);
  unsigned mods = record >> 16;
  if ((mods & MOD_CAPS_LOCK) != 0 && is_letter(scan))
    mods = invert_shift(mods);
  // Applies only to unextended keypad scans without Alt; the extended cursor keys are outside
  // is_keypad and keep their cursor codes.
  if (is_keypad(scan) && (mods & (MOD_LEFT_ALT | MOD_RIGHT_ALT)) == 0 && (mods & MOD_NUM_LOCK) != 0)
    mods = invert_shift(mods);
  const KeyMapRow& row = key_map[scan];
  // Column precedence is Ctrl, left Alt, right Alt, Shift, then normal: Ctrl with Shift and 'a'
  // gives the Ctrl code 1.
  if ((mods & (MOD_LEFT_CTRL | MOD_RIGHT_CTRL)) != 0)
    return row.ctrl;
  if ((mods & MOD_LEFT_ALT) != 0)
    return row.left_alt;
  if ((mods & MOD_RIGHT_ALT) != 0)
    return row.right_alt;
  if ((mods & (MOD_LEFT_SHIFT | MOD_RIGHT_SHIFT)) != 0)
    return row.shift;
  return row.normal;
}

int keys_set_hook(int on) {
  const bool wanted = on != 0;
  // No flush happens when the hook is already in the wanted state.
  if (wanted == hook_on)
    return 0;
  device().input_acquire(wanted);
  keys_flush();
  hook_on = wanted;
  return 0;
}

int keys_hook_on() {
  return hook_on ? 1 : 0;
}

void keys_feed(std::uint8_t code, bool pressed) {
  std::uint8_t byte = translation[code];
  if (byte == 0)
    return;
  // Sends 0xE0 first, then the low seven bits; keys_inject adds the 128 back through
  // prefix_offset.
  if (byte >= 128) {
    keys_inject(PREFIX);
    byte = static_cast<std::uint8_t>(byte - 128);
  }
  if (pressed) {
    // repeats_held grows only on a change from up to down. The repeat table is indexed by device
    // code, not by scan code.
    repeats_held += repeats[code].time == KEY_UP_TIME ? 1 : 0;
    repeats[code] = Repeat{clock_ms(), 0};
  } else {
    repeats_held -= repeats[code].time == KEY_UP_TIME ? 0 : 1;
    repeats[code].time = KEY_UP_TIME;
    byte |= 0x80;
  }
  keys_inject(byte);
}

void keys_feed_device() {
  DeviceKeyEvent event{};
  while (device().keyboard_read(&event))
    keys_feed(event.code, event.pressed);
}

void keys_repeat() {
  if (repeats_held == 0)
    return;
  const std::uint32_t now = clock_ms();
  for (int code = 0; code < 256; ++code) {
    Repeat& entry = repeats[code];
    if (entry.time == KEY_UP_TIME)
      continue;
    // A clock reading behind the entry counts as a long wait, so the repeat fires.
    const std::uint32_t elapsed = entry.time > now ? 0x7FFFFFFFu : now - entry.time;
    // Holding from t=0, the first repeat comes at the first check after 500 ms; count then stays
    // 1, so later repeats come after more than 80 ms each.
    const std::uint32_t wait = entry.count == 0 ? KEY_REPEAT_DELAY : KEY_REPEAT_RATE;
    if (elapsed > wait) {
      // Resets count to 0 and the time; the two lines below then set the time to now and count to
      // 1. keys_inject marks the key as state 2 and queues another record.
      keys_feed(static_cast<std::uint8_t>(code), true);
      entry.time = now;
      ++entry.count;
    }
  }
}

unsigned keys_lock_flags() {
  return lock_flags;
}
int keys_down_count() {
  return down_count;
}
