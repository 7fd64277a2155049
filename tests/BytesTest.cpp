#include "text/Bytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace brenvale {
namespace {

TEST(Bytes, ReadsAndWritesLittleEndianFields) {
  const std::vector<unsigned char> b = {0x78, 0x56, 0x34, 0x12, 0xFF, 0xFE, 0xFD, 0x80};
  EXPECT_EQ(U16(b, 0), 0x5678u);
  EXPECT_EQ(U32(b, 0), 0x12345678u);
  // Bytes with the high bit set are not sign-extended on their way in.
  EXPECT_EQ(U16(b, 4), 0xFEFFu);
  EXPECT_EQ(U32(b, 4), 0x80FDFEFFu);
  EXPECT_EQ(U32(b.data() + 2), 0xFEFF1234u);

  std::vector<unsigned char> out(8, 0);
  Put32(out, 0, 0x12345678u);
  Put16(out, 4, 0x1FEFFu);  // only the low 16 bits are written
  EXPECT_EQ(out, (std::vector<unsigned char>{0x78, 0x56, 0x34, 0x12, 0xFF, 0xFE, 0, 0}));
  Append16(out, 0xABCDu);
  Append32(out, 0x80FDFEFFu);
  EXPECT_EQ(std::vector<unsigned char>(out.begin() + 8, out.end()),
            (std::vector<unsigned char>{0xCD, 0xAB, 0xFF, 0xFE, 0xFD, 0x80}));
}

}  // namespace
}  // namespace brenvale
