// What a backend has gathered from its host and hands to the platform layer
// one record at a time, oldest first (window messages, keyboard records).
#pragma once

#include <deque>

template <typename Record>
bool device_queue_take(std::deque<Record>& waiting, Record* out) {
  if (waiting.empty()) {
    return false;
  }
  *out = waiting.front();
  waiting.pop_front();
  return true;
}
