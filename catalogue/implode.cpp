#include "catalogue/implode.h"

#include <algorithm>
#include <array>
#include <vector>

#include "catalogue/implode_match_finder.h"

namespace bexa {
namespace {

using namespace dcl;

// Parsing works on blocks: within a block the cheapest sequence of literals
// and copies is found over the fixed code lengths (they never adapt, so the
// bit costs are exact) and the copies that the match finder offers; a block's
// copies stay inside it.
constexpr size_t kBlockBytes = 1 << 16;
// Inside a copy at least this long only its last position is searched: a
// token rarely starts deeper inside a long copy, and searching every
// position covered would cost most of the time on text.
constexpr unsigned kLongMatch = 7;
constexpr uint32_t kInfinite = 0xFFFFFFFFu;
// The farthest a copy of length 2 reaches (its distance has 2 low bits).
constexpr uint32_t kMaxDistance2 = 64u << 2;

struct Code {
  uint32_t bits;   // the token's bits, first bit in bit 0
  uint32_t count;  // number of bits
};

// Copy flag, length code and extra bits of each length value 0 to 517.
constexpr std::array<Code, kEndValue + 1> BuildLengthCodes() {
  std::array<Code, kEndValue + 1> codes{};
  for (uint32_t s = 0; s < 16; ++s) {
    for (uint32_t extra = 0; extra < (1u << kLengthExtra[s]); ++extra) {
      const uint32_t value = kLengthBase[s] + extra;
      if (value > kEndValue) break;
      codes[value] = Code{1u | (uint32_t{kLengthCode[s]} << 1) | (extra << (1 + kLengthBits[s])),
                          1u + kLengthBits[s] + kLengthExtra[s]};
    }
  }
  return codes;
}
constexpr auto kLengthCodes = BuildLengthCodes();

class BitWriter {
 public:
  explicit BitWriter(std::string& out) : out_(out) {}
  // REQUIRES: count <= 32, no bits above `count` set.
  void Put(uint32_t bits, uint32_t count) {
    total_ += count;
    acc_ |= uint64_t{bits} << held_;
    held_ += count;
    if (held_ >= 32) {
      char b[4];
      for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(acc_ >> (8 * i));
      out_.append(b, 4);
      acc_ >>= 32;
      held_ -= 32;
    }
  }
  // Puts the first `count` bits of `bytes` (first bit in bit 0 of byte 0).
  void Append(const std::string& bytes, uint64_t count) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (; count >= 32; count -= 32, p += 4)
      Put(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24, 32);
    for (; count > 0; ++p) {
      const uint32_t n = std::min<uint64_t>(count, 8);
      Put(*p & ((1u << n) - 1), n);
      count -= n;
    }
  }
  uint64_t total() const { return total_; }

  // Writes the bits held, the last byte padded with zero bits.
  void Finish() {
    while (held_ > 0) {
      out_.push_back(static_cast<char>(acc_));
      acc_ >>= 8;
      held_ = held_ > 8 ? held_ - 8 : 0;
    }
  }

 private:
  std::string& out_;
  uint64_t acc_ = 0;
  uint32_t held_ = 0;
  uint64_t total_ = 0;
};

// One position of a block in the parse: the cheapest cost in bits of reaching
// it and the last token on that way (length 1 is a literal), packed so that
// the cheaper of two is the smaller number.
class Step {
 public:
  Step() = default;
  Step(uint32_t cost, uint32_t length, uint32_t distance)
      : packed_(uint64_t{cost} << 32 | length << 16 | distance) {}
  uint32_t cost() const { return static_cast<uint32_t>(packed_ >> 32); }
  uint32_t length() const { return static_cast<uint32_t>(packed_ >> 16) & 0xFFFF; }
  uint32_t distance() const { return static_cast<uint32_t>(packed_) & 0xFFFF; }
  // Keeps the cheaper way (without a branch: which wins is unpredictable).
  void Relax(Step other) { packed_ = std::min(packed_, other.packed_); }

 private:
  uint64_t packed_ = 0;
};

class Encoder {
 public:
  Encoder(std::string_view data, Coding coding, uint32_t dict_bits, BitWriter& writer)
      : data_(reinterpret_cast<const unsigned char*>(data.data())),
        size_(data.size()),
        coding_(coding),
        dict_bits_(dict_bits),
        max_distance_(64u << dict_bits),
        writer_(writer),
        finder_(data_, size_, max_distance_) {
    for (uint32_t b = 0; b < 256; ++b)
      literal_cost_[b] = coding == kAscii ? 1u + kAsciiBits[b] : 9u;
    for (uint32_t len = kMinCopy; len <= kMaxCopy; ++len) length_cost_[len] = kLengthCodes[len - 2].count;
  }

  // Parses data[begin, end) into tokens. Copies may reach back before
  // `begin`: the positions of the window in front of it are recorded first.
  void Run(size_t begin, size_t end) {
    for (size_t pos = begin > max_distance_ ? begin - max_distance_ : 1; pos < begin; ++pos)
      finder_.Skip(pos);
    std::vector<Step> steps(kBlockBytes + 1);
    std::vector<uint32_t> path;
    for (size_t start = begin; start < end; start += kBlockBytes) {
      const size_t block_end = std::min(end, start + kBlockBytes);
      ParseBlock(start, block_end, steps);
      // Walk back from the block end, then emit forwards.
      path.clear();
      for (size_t k = block_end - start; k > 0; k -= steps[k].length())
        path.push_back(static_cast<uint32_t>(k));
      size_t pos = start;
      for (auto it = path.rbegin(); it != path.rend(); ++it) {
        const Step& step = steps[*it];
        if (step.length() == 1) {
          PutLiteral(data_[pos]);
        } else {
          PutCopy(step.length(), step.distance());
        }
        pos += step.length();
      }
    }
  }

 private:
  uint32_t LowBits(uint32_t len) const { return len == 2 ? 2 : dict_bits_; }
  // Bits of the distance part of a copy (its code and low bits).
  uint32_t DistanceCost(uint32_t len, uint32_t dist) const {
    const uint32_t low = LowBits(len);
    return kDistanceBits[(dist - 1) >> low] + low;
  }

  void PutLiteral(unsigned char b) {
    if (coding_ == kAscii) {
      writer_.Put(uint32_t{kAsciiCode[b]} << 1, 1u + kAsciiBits[b]);
    } else {
      writer_.Put(uint32_t{b} << 1, 9);
    }
  }
  void PutCopy(uint32_t len, uint32_t dist) {
    const Code& lc = kLengthCodes[len - 2];
    writer_.Put(lc.bits, lc.count);
    const uint32_t low = LowBits(len);
    const uint32_t sym = (dist - 1) >> low;
    writer_.Put(kDistanceCode[sym] | (((dist - 1) & ((1u << low) - 1)) << kDistanceBits[sym]),
                kDistanceBits[sym] + low);
  }

  void ParseBlock(size_t start, size_t end, std::vector<Step>& steps) {
    const size_t n = end - start;
    std::fill(steps.begin(), steps.begin() + n + 1, Step(kInfinite, 0, 0));
    steps[0] = Step(0, 0, 0);
    ImplodeMatch matches[ImplodeMatchFinder::kMaxMatches];
    size_t skip_to = 0;
    size_t skip_end = 0;
    for (size_t k = 0; k < n; ++k) {
      const size_t pos = start + k;
      if (k < skip_to) {
        finder_.Skip(pos);
        continue;
      }
      const uint32_t base = steps[k].cost();
      // When the next position costs no more than this one, a copy of 4 or
      // more from here is no better than the same copy one shorter from
      // there (a shorter length code is never longer): the nearest copies of
      // 2 and 3 bytes are all that this position can add.
      const bool deep = steps[k + 1].cost() > base;
      Relax(steps[k + 1], base + literal_cost_[data_[pos]], 1, 0);
      const size_t found = pos > 0 && size_ - pos >= ImplodeMatchFinder::kProbeBytes
                               ? finder_.Find(pos, deep, matches)
                               : finder_.FindNearTheEnd(pos, matches);
      if (found == 0) continue;
      const size_t room = end - pos;
      uint32_t len = kMinCopy;
      // The nearest match comes first: when it is too far for length 2, so
      // is every other.
      if (matches[0].distance > kMaxDistance2) len = 3;
      uint32_t longest = 0;
      for (size_t i = 0; i < found; ++i) {
        const ImplodeMatch& m = matches[i];
        const uint32_t top = static_cast<uint32_t>(std::min<size_t>(m.length, room));
        if (len <= top && len == 2) {
          Relax(steps[k + 2], base + length_cost_[2] + DistanceCost(2, m.distance), 2, m.distance);
          ++len;
        }
        const uint32_t copy_base = base + DistanceCost(3, m.distance);
        for (; len <= top; ++len)
          Relax(steps[k + len], copy_base + length_cost_[len], len, m.distance);
        longest = std::max(longest, top);
      }
      // A long copy found from a position inside the last one skipped over
      // would skip past that copy's end, where the next token most likely
      // starts.
      if (longest >= kLongMatch && k >= skip_end) {
        skip_to = k + longest - 1;
        skip_end = k + longest;
      }
    }
  }

  static void Relax(Step& step, uint32_t cost, uint32_t len, uint32_t dist) {
    step.Relax(Step(cost, len, dist));
  }

  const unsigned char* data_;
  size_t size_;
  Coding coding_;
  uint32_t dict_bits_;
  uint32_t max_distance_;
  BitWriter& writer_;
  uint32_t literal_cost_[256];
  uint32_t length_cost_[kMaxCopy + 1];
  ImplodeMatchFinder finder_;
};

bool ValidSettings(Coding coding, uint32_t dict_bits) {
  return dict_bits >= kMinDictBits && dict_bits <= kMaxDictBits && (coding == kBinary || coding == kAscii);
}

// The header, then the tokens that `put` writes, the end code and the padding.
template <typename PutTokens>
std::string Stream(Coding coding, uint32_t dict_bits, size_t reserve, PutTokens put) {
  std::string out;
  out.reserve(reserve);
  out.push_back(static_cast<char>(coding));
  out.push_back(static_cast<char>(dict_bits));
  BitWriter writer(out);
  put(writer);
  const Code& end = kLengthCodes[kEndValue];
  writer.Put(end.bits, end.count);
  writer.Finish();
  // The expander needs more than 4 bytes in its first read.
  while (out.size() < 5) out.push_back('\0');
  return out;
}

}  // namespace

std::string Implode(std::string_view data, Coding coding, uint32_t dict_bits) {
  if (!ValidSettings(coding, dict_bits)) return {};
  return Stream(coding, dict_bits, data.size() / 2 + 16, [&](BitWriter& writer) {
    Encoder(data, coding, dict_bits, writer).Run(0, data.size());
  });
}

ImplodeBits ImplodeTokens(std::string_view data, size_t begin, size_t end, Coding coding,
                          uint32_t dict_bits) {
  ImplodeBits piece;
  if (!ValidSettings(coding, dict_bits)) return piece;
  end = std::min(end, data.size());
  piece.bytes.reserve((end - std::min(begin, end)) / 2 + 16);
  BitWriter writer(piece.bytes);
  if (begin < end) Encoder(data, coding, dict_bits, writer).Run(begin, end);
  piece.count = writer.total();
  writer.Finish();
  return piece;
}

std::string JoinImplodeTokens(Coding coding, uint32_t dict_bits,
                              std::span<const ImplodeBits> pieces) {
  if (!ValidSettings(coding, dict_bits)) return {};
  size_t bytes = 16;
  for (const auto& piece : pieces) bytes += piece.bytes.size();
  return Stream(coding, dict_bits, bytes, [&](BitWriter& writer) {
    for (const auto& piece : pieces) writer.Append(piece.bytes, piece.count);
  });
}

}  // namespace bexa
