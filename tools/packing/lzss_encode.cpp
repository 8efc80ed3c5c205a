#include "tools/packing/lzss_encode.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "foundation/lzss.h"

// The encoder works on a history of 4078 spaces (the ring positions 0-4077
// that the decoder starts with) followed by the data, so that history index
// j is ring position j mod 4096. Matches are found through hash chains over
// three-byte prefixes, at most 4095 bytes back so that the source has not been
// overwritten yet, with one step of lazy evaluation.

namespace {

constexpr std::size_t kMaxDistance = LZSS_RING_SIZE - 1;
constexpr int kHashBits = 15;
constexpr std::uint32_t kNoPosition = 0xFFFFFFFF;

struct Match {
  std::size_t length = 0;
  std::size_t source = 0;
};

class MatchFinder {
public:
  MatchFinder(const std::vector<std::uint8_t>& history, int max_chain)
      : history_(history), max_chain_(max_chain) {
    head_.fill(kNoPosition);
    prev_.fill(kNoPosition);
  }

  void insert(std::size_t j) {
    if (j + LZSS_MIN_MATCH > history_.size())
      return;
    const std::uint32_t h = hash(j);
    prev_[j & (LZSS_RING_SIZE - 1)] = head_[h];
    head_[h] = static_cast<std::uint32_t>(j);
  }

  Match find(std::size_t j) const {
    Match best;
    const std::size_t limit = std::min(LZSS_MAX_MATCH, history_.size() - j);
    if (limit < LZSS_MIN_MATCH)
      return best;
    const std::uint8_t* here = history_.data() + j;
    std::uint32_t candidate = head_[hash(j)];
    for (int steps = max_chain_; steps > 0 && candidate != kNoPosition; --steps) {
      if (candidate >= j || j - candidate > kMaxDistance)
        break;
      const std::uint8_t* there = history_.data() + candidate;
      if (there[best.length] == here[best.length]) {
        std::size_t length = 0;
        while (length < limit && there[length] == here[length])
          ++length;
        if (length > best.length) {
          best = {length, candidate};
          if (length == limit)
            break;
        }
      }
      const std::uint32_t next = prev_[candidate & (LZSS_RING_SIZE - 1)];
      // A slot reused by a newer position ends the chain.
      if (next != kNoPosition && next >= candidate)
        break;
      candidate = next;
    }
    if (best.length < LZSS_MIN_MATCH)
      best.length = 0;
    return best;
  }

private:
  std::uint32_t hash(std::size_t j) const {
    const std::uint32_t v = history_[j] | (history_[j + 1] << 8) | (history_[j + 2] << 16);
    return (v * 2654435761u) >> (32 - kHashBits);
  }

  const std::vector<std::uint8_t>& history_;
  int max_chain_;
  std::array<std::uint32_t, 1u << kHashBits> head_;
  std::array<std::uint32_t, LZSS_RING_SIZE> prev_;
};

class TokenWriter {
public:
  explicit TokenWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  void literal(std::uint8_t c) {
    open_slot(true);
    out_.push_back(c);
  }
  void reference(std::size_t ring_position, std::size_t length) {
    open_slot(false);
    out_.push_back(static_cast<std::uint8_t>(ring_position & 0xFF));
    out_.push_back(static_cast<std::uint8_t>(((ring_position >> 8) << 4) | (length - LZSS_MIN_MATCH)));
  }

private:
  void open_slot(bool is_literal) {
    if (bit_ == 8) {
      flag_at_ = out_.size();
      out_.push_back(0);
      bit_ = 0;
    }
    if (is_literal)
      out_[flag_at_] |= static_cast<std::uint8_t>(1u << bit_);
    ++bit_;
  }

  std::vector<std::uint8_t>& out_;
  std::size_t flag_at_ = 0;
  int bit_ = 8;
};

} // namespace

std::vector<std::uint8_t> lzss_encode(std::span<const std::uint8_t> data, int max_chain) {
  std::vector<std::uint8_t> out;
  if (data.empty())
    return out;
  out.reserve(data.size() / 2 + 16);

  std::vector<std::uint8_t> history(LZSS_RING_START + data.size(), ' ');
  std::memcpy(history.data() + LZSS_RING_START, data.data(), data.size());
  MatchFinder finder(history, std::max(max_chain, 1));
  TokenWriter writer(out);

  // Only the last few initial spaces are worth indexing: the nearest one
  // gives the longest match against a run of spaces.
  for (std::size_t j = LZSS_RING_START - 2 * LZSS_MAX_MATCH; j < LZSS_RING_START; ++j)
    finder.insert(j);

  std::size_t j = LZSS_RING_START;
  Match pending;
  bool have_pending = false;
  while (j < history.size()) {
    const Match match = have_pending ? pending : finder.find(j);
    have_pending = false;
    finder.insert(j);
    if (match.length >= LZSS_MIN_MATCH && match.length < LZSS_MAX_MATCH && j + 1 < history.size()) {
      const Match next = finder.find(j + 1);
      if (next.length > match.length) {
        writer.literal(history[j]);
        ++j;
        pending = next;
        have_pending = true;
        continue;
      }
    }
    if (match.length >= LZSS_MIN_MATCH) {
      writer.reference(match.source & (LZSS_RING_SIZE - 1), match.length);
      for (std::size_t k = 1; k < match.length; ++k)
        finder.insert(j + k);
      j += match.length;
    } else {
      writer.literal(history[j]);
      ++j;
    }
  }
  return out;
}
