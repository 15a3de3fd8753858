// The implode encoder: the server's side of the compressed file data, and a
// source of streams for the expander's tests and benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "catalogue/implode_format.h"

namespace bexa {

// Compresses `data` into one implode stream with the given literal coding
// and dictionary bits (4 to 6). The stream ends with the end code, padded
// with zero bits to a whole byte, and has at least 5 bytes (the expander
// rejects a first read of 4 bytes or fewer), so an empty input gives 5 bytes.
// Returns the empty text when `dict_bits` or `coding` is out of range.
std::string Implode(std::string_view data, dcl::Coding coding, uint32_t dict_bits);

// The same stream in pieces that can be made at the same time.
// The tokens of one piece: `count` bits, the first in bit 0 of bytes[0].
struct ImplodeBits {
  std::string bytes;
  uint64_t count = 0;
};

// The tokens for data[begin, end) of the stream of `data` (copies may reach
// back before `begin`). Pieces that together cover `data`, joined in order,
// make a valid stream. With one piece it is Implode's; with more, the copies
// found near a piece's start may differ (its blocks start with it).
ImplodeBits ImplodeTokens(std::string_view data, size_t begin, size_t end, dcl::Coding coding,
                          uint32_t dict_bits);

// The stream of the pieces' tokens in order: the header, the end code and
// the padding as Implode writes them. Empty when the settings are invalid.
std::string JoinImplodeTokens(dcl::Coding coding, uint32_t dict_bits,
                              std::span<const ImplodeBits> pieces);

}  // namespace bexa
