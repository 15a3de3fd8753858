// The implode encoder's match finder: the copies that the window allows at a
// position, nearest first, each longer than the one before.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "catalogue/implode_format.h"

namespace bexa {

// A copy the match finder found: the nearest one of its length or longer
// among the candidates looked at.
struct ImplodeMatch {
  uint32_t length;
  uint32_t distance;
};

// Positions are kept as their low 16 bits: the window is far shorter, and an
// entry older than 64 KiB only names a candidate that is measured and found
// wanting. Every length is measured, so a hash collision can only hide a
// match, never report a wrong one.
class ImplodeMatchFinder {
 public:
  // Bytes Find reads past a position; nearer the end use FindNearTheEnd.
  static constexpr size_t kProbeBytes = 16;
  // The most a Find reports.
  static constexpr size_t kMaxMatches = 3 + 8;

  ImplodeMatchFinder(const unsigned char* data, size_t size, uint32_t max_distance)
      : data_(data),
        size_(size),
        max_distance_(max_distance),
        head2_(kHeadSlots),
        head3_(kHeadSlots),
        head4_(kHeadSlots),
        buckets_(kBuckets * 2) {}

  // Stores in `matches` (room for kMaxMatches) the copies possible at `pos`,
  // lengths rising, and returns their number; then records `pos`. With `deep`
  // false only the nearest copies of 2, 3 and 4 bytes are looked for.
  // REQUIRES: 1 <= pos, kProbeBytes bytes from pos.
  size_t Find(size_t pos, bool deep, ImplodeMatch* matches) {
    const uint64_t here = Load64(data_ + pos);
    const uint64_t here_high = Load64(data_ + pos + 8);
    const Slots slots = SlotsOf(here);
    const auto p16 = static_cast<uint16_t>(pos);
    size_t found = 0;
    uint32_t best = 1;
    // Which candidates match is as good as random, so they are measured and
    // kept without branches.
    auto consider = [&](uint16_t entry) {
      const uint32_t distance = static_cast<uint16_t>(p16 - entry);
      const bool in_reach = InReach(p16, entry);
      const uint32_t measured = CommonPrefix(pos - (in_reach ? distance : 1), here, here_high);
      const uint32_t len = in_reach ? measured : 0;
      matches[found] = ImplodeMatch{len, distance};
      found += len > best;
      best = std::max(best, len);
    };
    consider(head2_[slots.h2]);
    consider(head3_[slots.h3]);
    consider(head4_[slots.h4]);
    uint64_t* bucket = &buckets_[slots.bucket * 2];
    const uint64_t newer = bucket[0], older = bucket[1];
    // Each half of the bucket is looked at only when its newest entry is in
    // reach: entries further down are older still.
    if (deep && InReach(p16, static_cast<uint16_t>(newer))) {
      for (unsigned i = 0; i < 4; ++i) consider(static_cast<uint16_t>(newer >> (16 * i)));
      if (InReach(p16, static_cast<uint16_t>(older)))
        for (unsigned i = 0; i < 4; ++i) consider(static_cast<uint16_t>(older >> (16 * i)));
    }
    Record(slots, p16, bucket, newer, older);
    if (best == kProbeBytes) {
      // The longest found reaches the end of the probe; measure the rest.
      ImplodeMatch& m = matches[found - 1];
      const size_t limit = std::min<size_t>(dcl::kMaxCopy, size_ - pos);
      m.length += static_cast<uint32_t>(
          MatchLength(pos - m.distance + kProbeBytes, pos + kProbeBytes, limit - kProbeBytes));
    }
    return found;
  }

  // Records `pos` without looking for copies.
  void Skip(size_t pos) {
    if (size_ - pos < kProbeBytes) return;
    const Slots slots = SlotsOf(Load64(data_ + pos));
    uint64_t* bucket = &buckets_[slots.bucket * 2];
    Record(slots, static_cast<uint16_t>(pos), bucket, bucket[0], bucket[1]);
  }

  // Find for the positions that Find cannot take: every position in reach is
  // measured (there are fewer than kProbeBytes of them per input).
  size_t FindNearTheEnd(size_t pos, ImplodeMatch* matches) const {
    const size_t limit = std::min<size_t>(dcl::kMaxCopy, size_ - pos);
    const size_t first = pos > max_distance_ ? pos - max_distance_ : 0;
    size_t found = 0;
    size_t best = 1;
    for (size_t c = pos; c-- > first && found < kMaxMatches;) {
      const size_t len = MatchLength(c, pos, limit);
      if (len > best) {
        matches[found++] = ImplodeMatch{static_cast<uint32_t>(len), static_cast<uint32_t>(pos - c)};
        best = len;
      }
    }
    return found;
  }

 private:
  // For 2, 3 and 4 bytes the newest position that starts with the same bytes
  // is the nearest copy of that length, so one entry per hash suffices.
  // Longer copies come from a bucket of the 8 newest positions with the same
  // 6 leading bytes. Small tables stay in the first-level cache.
  static constexpr unsigned kHeadBits = 12;
  static constexpr size_t kHeadSlots = size_t{1} << kHeadBits;
  static constexpr unsigned kBucketBits = 11;
  static constexpr size_t kBuckets = size_t{1} << kBucketBits;
  static constexpr unsigned kBucketKeyBytes = 6;

  struct Slots {
    uint32_t h2, h3, h4;
    size_t bucket;
  };

  static uint64_t Load64(const unsigned char* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;  // little-endian host
  }

  // The hash of the first `bytes` bytes of `v` in `bits` bits.
  static uint32_t Hash(uint64_t v, unsigned bytes, unsigned bits, uint64_t multiplier) {
    return static_cast<uint32_t>(((v << (64 - 8 * bytes)) * multiplier) >> (64 - bits));
  }
  static Slots SlotsOf(uint64_t v) {
    constexpr uint64_t kMultiplier = 0x9E3779B185EBCA87ull;
    return Slots{Hash(v, 2, kHeadBits, kMultiplier), Hash(v, 3, kHeadBits, kMultiplier),
                 Hash(v, 4, kHeadBits, kMultiplier), Hash(v, kBucketKeyBytes, kBucketBits, kMultiplier)};
  }

  // Distance 0 is an entry exactly 64 KiB old. A distance is never more than
  // the position: entries are older positions, or 0 before any was recorded.
  bool InReach(uint16_t p16, uint16_t entry) const {
    return static_cast<uint32_t>(static_cast<uint16_t>(p16 - entry)) - 1 < max_distance_;
  }

  // The bucket is a shift register of 16-bit entries, newest in the low bits
  // of `newer`.
  void Record(const Slots& slots, uint16_t p16, uint64_t* bucket, uint64_t newer, uint64_t older) {
    head2_[slots.h2] = p16;
    head3_[slots.h3] = p16;
    head4_[slots.h4] = p16;
    bucket[1] = older << 16 | newer >> 48;
    bucket[0] = newer << 16 | p16;
  }

  // Equal bytes at `candidate` and at the position whose first 16 bytes are
  // `here` and `here_high`, up to kProbeBytes.
  uint32_t CommonPrefix(size_t candidate, uint64_t here, uint64_t here_high) const {
    const uint64_t low = Load64(data_ + candidate) ^ here;
    const uint64_t high = Load64(data_ + candidate + 8) ^ here_high;
    const auto low_len = static_cast<uint32_t>(std::countr_zero(low)) >> 3;
    const auto high_len = static_cast<uint32_t>(std::countr_zero(high)) >> 3;
    return low != 0 ? low_len : 8 + high_len;
  }

  size_t MatchLength(size_t a, size_t b, size_t limit) const {
    size_t n = 0;
    while (n + 8 <= limit) {
      const uint64_t x = Load64(data_ + a + n), y = Load64(data_ + b + n);
      if (x != y) return n + (std::countr_zero(x ^ y) >> 3);
      n += 8;
    }
    while (n < limit && data_[a + n] == data_[b + n]) ++n;
    return n;
  }

  const unsigned char* data_;
  size_t size_;
  uint32_t max_distance_;
  std::vector<uint16_t> head2_, head3_, head4_;
  std::vector<uint64_t> buckets_;
};

}  // namespace bexa
