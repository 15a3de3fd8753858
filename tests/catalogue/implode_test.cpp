#include "catalogue/implode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/explode.h"
#include "tests/catalogue/dcl_samples.h"

namespace bexa {
namespace {

TEST(Implode, RoundTripsOnEveryCodingAndDictionarySize) {
  std::string all_bytes;
  for (int i = 0; i < 256; ++i) all_bytes.push_back(static_cast<char>(i));
  const std::string samples[] = {
      "",
      "a",
      "ab",
      all_bytes,
      std::string(100000, 'q'),
      testing::SampleText(70000),
      testing::SampleBinary(150000),
      testing::SampleRandom(20000),
      testing::SampleText(5000) + all_bytes + testing::SampleBinary(5000) + std::string(600, '\0'),
      // Past 64 KiB the match finder's tables hold stale positions.
      testing::SampleRandom(70000) + testing::SampleText(70000) + testing::SampleRandom(70000, 9),
      // Copies longer than the bytes the match finder probes at once, at the
      // edge of the largest window and beyond the smaller ones.
      testing::SampleRandom(4090) + testing::SampleRandom(1200) + testing::SampleRandom(600),
      // The last bytes repeat earlier ones, so copies reach the very end.
      testing::SampleRandom(3000, 5) + testing::SampleRandom(3000, 5).substr(100, 40),
  };
  for (auto coding : {dcl::kBinary, dcl::kAscii}) {
    for (uint32_t dict : {4u, 5u, 6u}) {
      for (const std::string& data : samples) {
        const std::string stream = Implode(data, coding, dict);
        ASSERT_GE(stream.size(), 5u);
        EXPECT_EQ(static_cast<uint32_t>(stream[0]), coding);
        EXPECT_EQ(static_cast<uint32_t>(stream[1]), dict);
        std::string out;
        EXPECT_EQ(ExplodeBuffer(stream, out), 0u) << coding << " " << dict << " " << data.size();
        EXPECT_EQ(out, data) << coding << " " << dict << " " << data.size();
      }
    }
  }
}

TEST(Implode, EmptyInputGivesFiveBytes) {
  EXPECT_EQ(Implode("", dcl::kBinary, 6), std::string("\x00\x06\x01\xFF\x00", 5));
  EXPECT_EQ(Implode("", dcl::kAscii, 4).size(), 5u);
}

TEST(Implode, RejectsBadArguments) {
  EXPECT_EQ(Implode("abc", dcl::kBinary, 3), "");
  EXPECT_EQ(Implode("abc", dcl::kBinary, 7), "");
  EXPECT_EQ(Implode("abc", static_cast<dcl::Coding>(2), 6), "");
}

TEST(Implode, CompressesRepeats) {
  EXPECT_LT(Implode(std::string(100000, 'q'), dcl::kBinary, 6).size(), 1000u);
  EXPECT_LT(Implode(testing::SampleText(100000), dcl::kAscii, 6).size(), 50000u);
}

// The parse stays near the best the format allows on text: a match finder
// that misses the longer copies, or a parse that stops weighing costs, still
// round-trips but lands well above this.
TEST(Implode, KeepsTheRatioOnText) {
  const std::string text = testing::SampleText(200000);
  EXPECT_LT(Implode(text, dcl::kAscii, 6).size(), text.size() * 35 / 100);
}

// The stream made in pieces is one valid stream wherever the pieces are cut:
// at block multiples or not, empty pieces, a last piece shorter than the
// match finder's probe, and copies that reach back across a cut.
TEST(ImplodeTokens, PiecesJoinIntoOneStreamWhereverTheyAreCut) {
  const std::string data = testing::SampleText(150000) + testing::SampleBinary(40000) +
                           testing::SampleText(150000).substr(5000, 3000);
  const std::vector<std::vector<size_t>> cuts = {
      {},
      {65536, 131072},
      {1, 2, 3, 4096, 4097, 70001},
      {100000, 100000, 190000},
      {data.size() - 5, data.size() - 1},
  };
  for (auto coding : {dcl::kBinary, dcl::kAscii}) {
    for (uint32_t dict : {4u, 6u}) {
      for (const auto& at : cuts) {
        std::vector<ImplodeBits> pieces;
        size_t begin = 0;
        for (size_t end : at) {
          pieces.push_back(ImplodeTokens(data, begin, end, coding, dict));
          begin = end;
        }
        pieces.push_back(ImplodeTokens(data, begin, data.size(), coding, dict));
        const std::string stream = JoinImplodeTokens(coding, dict, pieces);
        if (at.empty()) {
          EXPECT_EQ(stream, Implode(data, coding, dict));
        }
        std::string out;
        EXPECT_EQ(ExplodeBuffer(stream, out), 0u) << coding << " " << dict << " " << at.size();
        EXPECT_EQ(out, data) << coding << " " << dict << " " << at.size();
        EXPECT_LT(stream.size(), data.size() * 6 / 10);
      }
    }
  }
  EXPECT_EQ(JoinImplodeTokens(dcl::kBinary, 6, {}), Implode("", dcl::kBinary, 6));
  EXPECT_EQ(JoinImplodeTokens(dcl::kBinary, 7, {}), "");
}

}  // namespace
}  // namespace bexa
