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
    EXPECT_THROW(BinaryReader(test::TempDir().path().string()), IoError);  // a directory
}

// A file of several read windows: fields straddling a window's end, seeks back into an
// earlier window and forward past the next, a skip over whole windows, and the short
// read at the very end, all as the bytes were written (offsets worked from the layout:
// one 4-byte word k at offset 4k, then an 8-byte real and 5 text bytes at the end).
TEST(BinaryStream, FileLargerThanTheReadWindowReadsAsWritten) {
    test::TempDir dir;
    const std::size_t words = 3 * BinaryReader::window / 4 + 1;  // three windows and a word
    BinaryWriter w;
    for (std::size_t k = 0; k < words; ++k) w.i4(static_cast<int32_t>(k * 7 + 1));
    w.r8(-2.25);
    w.text("END", 5);
    w.save(dir.file("big.c01"));
    const std::size_t total = 4 * words + 8 + 5;

    BinaryReader r(dir.file("big.c01"));
    EXPECT_EQ(r.size(), total);
    for (std::size_t k = 0; k < words; k += 1 + k / 3) {
        r.seek(4 * k);
        ASSERT_EQ(r.i4(), static_cast<int32_t>(k * 7 + 1)) << "word " << k;
    }
    // a word across the end of the first window, read from two bytes before it
    r.seek(BinaryReader::window - 2);
    const std::vector<uint8_t> across = r.bytes(4);
    uint8_t expect[8];
    encode_i4(expect, static_cast<int32_t>((BinaryReader::window / 4 - 1) * 7 + 1));
    encode_i4(expect + 4, static_cast<int32_t>((BinaryReader::window / 4) * 7 + 1));
    EXPECT_EQ(across, std::vector<uint8_t>(expect + 2, expect + 6));
    // back to the start, then skip over two windows
    r.seek(0);
    EXPECT_EQ(r.i4(), 1);
    r.skip(2 * BinaryReader::window);
    EXPECT_EQ(r.i4(), static_cast<int32_t>((BinaryReader::window / 2 + 1) * 7 + 1));
    r.seek(4 * words);
    EXPECT_EQ(r.r8(), -2.25);
    EXPECT_EQ(r.remaining(), 5u);
    EXPECT_THROW(r.text(6), EndOfFile);
    EXPECT_EQ(r.text(5), "END  ");
    EXPECT_TRUE(r.at_end());
    // one field longer than the window
    r.seek(4);
    const std::vector<uint8_t> long_field = r.bytes(BinaryReader::window + 8);
    EXPECT_EQ(decode_i4(long_field.data()), 8);
    EXPECT_EQ(decode_i4(long_field.data() + BinaryReader::window + 4),
              static_cast<int32_t>((BinaryReader::window / 4 + 2) * 7 + 1));
}
