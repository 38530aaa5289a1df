// Little-endian record streams: byte-exact encodings written by hand, the
// logical word convention, and short reads reported with the file name.
#include <gtest/gtest.h>

#include "core/binary_stream.h"
#include "test_util.h"

using namespace wep;

TEST(BinaryStream, ByteExactLayout) {
    BinaryWriter w;
    w.i4(-2);
    w.r4(1.0f);
    w.r8(-2.0);
    w.l4(true);
    w.l4(false);
    w.text("AB", 4);
    const std::vector<uint8_t> expect = {
        0xFE, 0xFF, 0xFF, 0xFF,                          // -2
        0x00, 0x00, 0x80, 0x3F,                          // 1.0f
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0,  // -2.0
        0xFF, 0xFF, 0xFF, 0xFF,                          // true: all bits set
        0x00, 0x00, 0x00, 0x00,                          // false
        'A',  'B',  ' ',  ' ',                           // text padded with blanks
    };
    EXPECT_EQ(w.buffer(), expect);
}

TEST(BinaryStream, UndefinedMarkerBitPattern) {
    uint8_t b[4];
    encode_r4(b, 3.4e38f);
    EXPECT_EQ(decode_i4(b), 0x7F7FC99E);
}

TEST(BinaryStream, RoundTripThroughAFileAndLogicalByLowestBit) {
    test::TempDir dir;
    BinaryWriter w;
    w.i4(123456);
    w.r4(-0.5f);
    w.r8(1e300);
    w.i4(1);  // an odd word reads as true
    w.i4(2);  // an even word reads as false
    w.text("REACH", 8);
    w.save(dir.file("t.bin"));
    BinaryReader r(dir.file("t.bin"));
    EXPECT_EQ(r.i4(), 123456);
    EXPECT_EQ(r.r4(), -0.5f);
    EXPECT_EQ(r.r8(), 1e300);
    EXPECT_TRUE(r.l4());
    EXPECT_FALSE(r.l4());
    EXPECT_EQ(r.text(8), "REACH   ");
    EXPECT_TRUE(r.at_end());
}

TEST(BinaryStream, ShortReadAndMissingFileAreErrorsNamingTheFile) {
    BinaryReader r(std::vector<uint8_t>{1, 2, 3}, "table.c01");
    try {
        r.i4();
        FAIL() << "short read not reported";
    } catch (const EndOfFile& e) {
        EXPECT_EQ(e.file(), "table.c01");
        EXPECT_NE(std::string(e.what()).find("offset 0"), std::string::npos);
    }
    EXPECT_EQ(r.offset(), 0u);
    EXPECT_THROW(BinaryReader("/nonexistent/dir/x.c01"), IoError);
}
