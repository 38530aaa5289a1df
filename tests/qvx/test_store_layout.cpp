// Store file geometry, date steps, word swaps and texts packed in a file's storage order;
// truth from the address formulas and hand-worked dates.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "qvx/store_layout.h"
#include "services/calendar.h"

namespace q = wep::qvx;

// Address <-> record and word, at record edges (record = (a-1) div 127 + 1, word = (a-1) mod 127 + 1).
TEST(StoreLayout, AddressRecordWordRoundTrip) {
    struct Case {
        int32_t address, record, word;
    };
    for (const Case c : {Case{1, 1, 1}, Case{127, 1, 127}, Case{128, 2, 1}, Case{254, 2, 127}, Case{6351, 51, 1},
                         Case{2287, 19, 1}}) {
        const q::RecordWord rw = q::zgetrw(c.address);
        EXPECT_EQ(rw.record, c.record) << c.address;
        EXPECT_EQ(rw.word, c.word) << c.address;
        EXPECT_EQ(q::zgetad(c.record, c.word), c.address);
    }
}

// Block steps: month wraps with a year carry both ways; decades and centuries.
TEST(StoreLayout, BlockDateSteps) {
    struct Case {
        int32_t kind, y, m, d, y2, m2, d2;
    };
    for (const Case c : {Case{-2, 2024, 1, 1, 2023, 12, 1}, Case{2, 2023, 12, 1, 2024, 1, 1}, Case{4, 1990, 1, 1, 2000, 1, 1},
                         Case{-5, 2001, 1, 1, 1901, 1, 1}, Case{1, 2024, 2, 29, 2024, 3, 1}, Case{-1, 2024, 3, 1, 2024, 2, 29},
                         Case{3, 2020, 6, 1, 2021, 6, 1}}) {
        int32_t jul = 0, y = c.y, m = c.m, d = c.d;
        q::zincbk(c.kind, jul, y, m, d);
        EXPECT_EQ(y, c.y2) << c.kind;
        EXPECT_EQ(m, c.m2) << c.kind;
        EXPECT_EQ(d, c.d2) << c.kind;
        EXPECT_EQ(jul, wep::iymdjl(c.y2, c.m2, c.d2));
    }
    int32_t jul = 77, y = 2000, m = 5, d = 3;
    q::zincbk(7, jul, y, m, d);  // other kinds change nothing
    EXPECT_EQ(jul, 77);
    EXPECT_EQ(y * 10000 + m * 100 + d, 20000503);
}

// zdswap exchanges only complete pairs; zswap reverses the four bytes.
TEST(StoreLayout, WordSwaps) {
    std::vector<int32_t> a{1, 2, 3, 4};
    q::zdswap(a, 4);
    EXPECT_EQ(a, (std::vector<int32_t>{2, 1, 4, 3}));
    std::vector<int32_t> b{1, 2, 3};
    q::zdswap(b, 3);
    EXPECT_EQ(b, (std::vector<int32_t>{2, 1, 3}));
    EXPECT_EQ(q::zswap(0x01020304), 0x04030201);
    EXPECT_EQ(q::zswap(1), 0x01000000);
}

// A text packed for a file of either byte order reads back the same; for the other byte
// order its word is the byte-reversed word of this machine's order (so that a word
// reversal on disk leaves the characters in order).
TEST(StoreLayout, TextsKeepTheirStorageOrder) {
    for (bool sw : {false, true}) {
        std::array<int32_t, 3> w{};
        q::pack_text("ZQVX-6WH", w, sw);
        EXPECT_EQ(q::unpack_text(w, 12, sw), "ZQVX-6WH    ");
        EXPECT_EQ(q::file_byte(w, 1, sw), 'Z');
        EXPECT_EQ(q::file_byte(w, 6, sw), '6');
        q::set_file_byte(w, 2, 'A', sw);
        EXPECT_EQ(q::unpack_text(w, 4, sw), "ZAVX");
    }
    EXPECT_EQ(q::pack_word("ZQVX", true), q::zswap(q::pack_word("ZQVX", false)));
    // Byte 1 is the first byte on disk: on this little-endian machine the low byte.
    EXPECT_EQ(q::pack_word("ZQVX", false) & 0xFF, 'Z');
}
