#include "text/Fields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace brenvale {
namespace {

struct Sample {
  static constexpr Field Byte{0, 1};
  static constexpr Field Half{1, 2};
  static constexpr Field Word{3, 4};
  static constexpr Field Long{0, 8};
};

TEST(Fields, ReadAndWriteNamedLittleEndianFields) {
  std::vector<unsigned char> b = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};
  EXPECT_EQ(Get(b.data(), Sample::Byte), 0x00u);
  EXPECT_EQ(Get(b.data(), Sample::Half), 0x2211u);
  EXPECT_EQ(Get(b.data(), Sample::Word), 0x66554433u);
  // A structure that starts further in: its fields are counted from its start.
  EXPECT_EQ(Get(b, 2, Sample::Byte), 0x22u);
  EXPECT_EQ(Get(b, 2, Sample::Word), 0x88776655u);

  Set(b, 1, Sample::Byte, 0x1AB);  // only as many bytes as the field is wide
  Set(b, 1, Sample::Half, 0xFFFFCCDD);
  Set(b, 3, Sample::Word, 0x01020304);
  EXPECT_EQ(b, (std::vector<unsigned char>{0x00, 0xAB, 0xDD, 0xCC, 0x44, 0x55, 0x04, 0x03, 0x02,
                                           0x01}));
  EXPECT_EQ(Sample::Word.End(), 7u);
}

TEST(Fields, FitsWithoutOverflow) {
  EXPECT_TRUE(Fits(7, 0, Sample::Word));
  EXPECT_FALSE(Fits(6, 0, Sample::Word));
  EXPECT_TRUE(Fits(10, 3, Sample::Word));
  EXPECT_FALSE(Fits(10, 4, Sample::Word));
  EXPECT_FALSE(Fits(10, 11, Sample::Byte));
  // A base near the top of the range does not wrap round into the bytes.
  EXPECT_FALSE(Fits(10, std::numeric_limits<std::size_t>::max() - 1, Sample::Word));
}

TEST(Fields, NumbersInEitherByteOrderUpToEightBytes) {
  const std::vector<unsigned char> b = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88};
  EXPECT_EQ(Number(b.data(), Sample::Long, ByteOrder::kLittle), 0x8807060504030201u);
  EXPECT_EQ(Number(b.data(), Sample::Long, ByteOrder::kBig), 0x0102030405060788u);
  EXPECT_EQ(Number(b.data(), Sample::Half, ByteOrder::kBig), 0x0203u);
  EXPECT_EQ(Number(b.data(), Sample::Half, ByteOrder::kLittle), Get(b.data(), Sample::Half));
  EXPECT_EQ(Number(b.data(), Sample::Word, ByteOrder::kLittle), Get(b.data(), Sample::Word));
}

}  // namespace
}  // namespace brenvale
