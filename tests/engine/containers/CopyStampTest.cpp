/*
 * Tests for TCopyStamp, a 64-bit counter paired with a generation number. Create sign-extends its
 * value, Next counts up, and NextGeneration restarts the counter. Either step raises EOverflow at
 * its type's maximum, and a failed Next leaves the counter as it was. Equals and NotEquals compare
 * both fields, so stamps of different generations never match. A second test covers choosing the
 * zip name encoding and decoding names with it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string_view>

#include "engine/containers/CopyStamp.h"
#include "engine/containers/Zip.h"
#include "platform/rtl/Exception.h"

namespace dzv {
namespace {

TEST(CopyStamp, CreateSignExtendsTheValue) {
  const TCopyStamp s = TCopyStamp::Create(-1);
  EXPECT_EQ(s.Counter, int64_t{-1});
  // -1 must become all ones in 64 bits, not the zero-extended 32-bit value 4294967295.
  EXPECT_NE(static_cast<uint64_t>(s.Counter), uint64_t{4294967295u});
  EXPECT_EQ(s.Generation, 0);
  TCopyStamp t = TCopyStamp::Create(41);
  t.Next();
  EXPECT_EQ(t.Counter, 42);
  t.Clear();
  EXPECT_TRUE(TCopyStamp::Equals(t, TCopyStamp()));
}

// Starting one below the int64 maximum lets the first Next reach the maximum exactly and the
// second one overflow.
TEST(CopyStamp, NextAtTheLargestCounterRaisesTheOverflowError) {
  TCopyStamp s = TCopyStamp::Create(std::numeric_limits<int64_t>::max() - 1);
  s.Next();
  EXPECT_EQ(s.Counter, std::numeric_limits<int64_t>::max());
  EXPECT_THROW(s.Next(), plat::EOverflow);
  EXPECT_EQ(s.Counter, std::numeric_limits<int64_t>::max());  // unchanged
  s.Generation = std::numeric_limits<int32_t>::max();
  EXPECT_THROW(s.NextGeneration(), plat::EOverflow);
}

TEST(CopyStamp, StampsOfAnEarlierGenerationNeverMatchLaterOnes) {
  TCopyStamp current = TCopyStamp::Create(0);
  current.Next();
  const TCopyStamp kept = current;  // a drawing record remembers this copy
  EXPECT_TRUE(TCopyStamp::Equals(kept, current));
  // The new generation restarts the counter at 0, so after one Next the counters match (1 and 1)
  // while the stamps still differ by generation.
  current.NextGeneration();
  EXPECT_EQ(current.Counter, 0);
  current.Next();  // the counter is 1 again
  EXPECT_EQ(current.Counter, kept.Counter);
  EXPECT_TRUE(TCopyStamp::NotEquals(kept, current));
  EXPECT_FALSE(TCopyStamp::Equals(kept, current));
}

TEST(ZipNames, WithoutIbm437NamesFallBackToAscii) {
  EXPECT_EQ(ChooseZipNameEncoding(false), TZipNameEncoding::Ascii);
  EXPECT_EQ(ChooseZipNameEncoding(true), TZipNameEncoding::Ibm437);
  const std::string_view name("caf\x82.xml");  // "café.xml" in IBM437
  // With Ascii decoding the non-ASCII byte comes out as '?', while the Ibm437 line below maps it
  // to a real character.
  EXPECT_EQ(DecodeZipName(name, TZipNameEncoding::Ascii), u"caf?.xml");
  EXPECT_EQ(DecodeZipName(name, TZipNameEncoding::Ibm437), u"caf\u00E9.xml");
  EXPECT_EQ(DecodeZipName("plain/name.xml", TZipNameEncoding::Ascii), u"plain/name.xml");
  // This machine converts IBM437, so start-up chose it.
  EXPECT_EQ(ZipNameEncoding(), TZipNameEncoding::Ibm437);
}

}  // namespace
}  // namespace dzv
