// Block compression: round trips of repeat, delta and significant-digit coding
// with the header bytes checked against the header's byte table, the error
// statuses (also those that make the store write a block uncompressed), in-place
// decoding inside areas of exactly the needed size, and headers of a file of the
// other byte order. Truth: codes and bytes worked by hand from the coding rules;
// the byte images below are written from the byte table, not by the library.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "qvx/compression.h"
#include "test_util.h"

namespace wep::qvx {
namespace {

// Storage-order bytes of words as a little-endian file holds them (the library's own order).
std::vector<int> le_bytes(const std::vector<int32_t>& w, int32_t nwords) {
    std::vector<int> b;
    for (int32_t i = 0; i < nwords; ++i)
        for (int k = 0; k < 4; ++k) b.push_back(static_cast<int>((static_cast<uint32_t>(w[i]) >> (8 * k)) & 0xFF));
    return b;
}
// Storage-order bytes of words read from a big-endian file (word values as the file layer gives them).
std::vector<int> be_bytes(const std::vector<int32_t>& w, int32_t nwords) {
    std::vector<int> b;
    for (int32_t i = 0; i < nwords; ++i)
        for (int k = 3; k >= 0; --k) b.push_back(static_cast<int>((static_cast<uint32_t>(w[i]) >> (8 * k)) & 0xFF));
    return b;
}
// The word values a reader of a big-endian file makes of its storage bytes.
std::vector<int32_t> words_from_be(const std::vector<int>& b) {
    std::vector<int32_t> w(b.size() / 4);
    for (std::size_t i = 0; i < w.size(); ++i)
        w[i] =
            static_cast<int32_t>((static_cast<uint32_t>(b[4 * i]) << 24) | (static_cast<uint32_t>(b[4 * i + 1]) << 16) |
                                 (static_cast<uint32_t>(b[4 * i + 2]) << 8) | static_cast<uint32_t>(b[4 * i + 3]));
    return w;
}
// Byte p (1-based) of a byte list.
int at(const std::vector<int>& b, int p) { return b[static_cast<std::size_t>(p - 1)]; }
int32_t le_word_at(const std::vector<int>& b, int p) {
    return static_cast<int32_t>(at(b, p) | (at(b, p + 1) << 8) | (at(b, p + 2) << 16) |
                                (static_cast<uint32_t>(at(b, p + 3)) << 24));
}

struct Packed {
    std::vector<int32_t> data = std::vector<int32_t>(4000, 0x5A5A5A5A);
    std::vector<int32_t> head = std::vector<int32_t>(300, 0x5A5A5A5A);
    int32_t ndata = -1, nhead = -1, status = -1;
    float base = 0.0f;
    int32_t size_flag = 0;
};

Packed compress(const std::vector<float>& v, int32_t method, int32_t precision = 0, int32_t size_flag = 0,
                bool base_given = false, float base = 0.0f, int32_t kdata = 250000, int32_t khead = 300,
                bool other_endian = false) {
    Packed p;
    p.base = base;
    p.size_flag = size_flag;
    dcreal(v, static_cast<int32_t>(v.size()), method, p.base, base_given, p.size_flag, precision, p.data, p.ndata,
           kdata, p.head, p.nhead, khead, p.status, other_endian);
    return p;
}

// Decodes with areas of exactly the size needed: N values; data words as many as
// were stored, or as many as values were kept when decoding works in place.
std::vector<float> decompress(const Packed& p, int32_t nvals, int32_t nwork, int32_t& status,
                              bool other_endian = false) {
    std::vector<float> out(static_cast<std::size_t>(nvals), -1.0f);
    std::vector<int32_t> data(p.data.begin(), p.data.begin() + std::max(p.ndata, nwork));
    std::vector<int32_t> head(p.head.begin(), p.head.begin() + p.nhead);
    int32_t n = -1;
    dureal(out, nvals, 1, n, data, p.ndata, head, p.nhead, status, other_endian);
    if (status == 0) {
        EXPECT_EQ(n, nvals);
    }
    return out;
}

void expect_sections(const std::vector<int>& b, int method, int32_t nvals, int w) {
    EXPECT_EQ(at(b, 1), 'C');
    EXPECT_EQ(at(b, 2), 16);
    EXPECT_EQ(at(b, 3), 8);
    EXPECT_EQ(at(b, 4), method);
    EXPECT_EQ(le_word_at(b, 5), nvals);
    EXPECT_EQ(at(b, 9), 'D');
    EXPECT_EQ(at(b, 10), 16);
    EXPECT_EQ(at(b, 11), 13);
    EXPECT_EQ(at(b, 15), 4);
    EXPECT_EQ(at(b, 22), 'S');
    EXPECT_EQ(at(b, 23), 16);
    EXPECT_EQ(at(b, 24), 4);
    EXPECT_EQ(at(b, 26), 'R');
    EXPECT_EQ(at(b, 27), 16);
    const int len = w > 0 ? 4 * w + 8 : 7;
    EXPECT_EQ(at(b, 28), len % 256);
    EXPECT_EQ(at(b, 29), w > 0 ? nvals % 32 : 0);
    EXPECT_EQ(at(b, 30), len > 255 ? len / 256 : 0);
    EXPECT_EQ(at(b, 31), 0);
    EXPECT_EQ(at(b, 32), 0);
    EXPECT_EQ(at(b, w > 0 ? 4 * w + 34 : 33), 'E');
}

TEST(QvxCompression, RepeatOfEqualValues) {
    const std::vector<float> v(744, 3.25f);
    const Packed p = compress(v, 1);
    ASSERT_EQ(p.status, 0);
    EXPECT_EQ(p.nhead, 33);  // 9 + ceil(744 / 32)
    EXPECT_EQ(p.ndata, 1);
    EXPECT_EQ(p.data[0], std::bit_cast<int32_t>(3.25f));
    const std::vector<int> b = le_bytes(p.head, p.nhead);
    expect_sections(b, 1, 744, 24);
    EXPECT_EQ(at(b, 12), 0);  // size flag as passed
    EXPECT_EQ(at(b, 13), 10);
    EXPECT_EQ(at(b, 14), 0);
    EXPECT_EQ(le_word_at(b, 16), 0);
    EXPECT_EQ(at(b, 25), 0);
    // Bitmap: bit 1 clear, bits 2..744 set, nothing beyond.
    for (int i = 1; i <= 24 * 32; ++i) {
        const int bit = (at(b, 33 + (i - 1) / 8) >> ((i - 1) % 8)) & 1;
        EXPECT_EQ(bit, i >= 2 && i <= 744 ? 1 : 0) << i;
    }
    int32_t status = -1;
    const std::vector<float> back = decompress(p, 744, 0, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(back, v);
}

// 2976 values (the largest standard block): the R length 4 x 93 + 8 = 380 needs its high byte.
TEST(QvxCompression, RepeatBitmapOfTheLargestBlock) {
    std::vector<float> v(2976);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>((i / 3) % 7);  // runs of three
    const Packed p = compress(v, 1);
    ASSERT_EQ(p.status, 0);
    EXPECT_EQ(p.nhead, 9 + 93);
    EXPECT_EQ(p.ndata, 992);
    const std::vector<int> b = le_bytes(p.head, p.nhead);
    expect_sections(b, 1, 2976, 93);
    EXPECT_EQ(at(b, 28), 124);
    EXPECT_EQ(at(b, 30), 1);
    for (int i = 1; i <= 2976; ++i) {
        const int bit = (at(b, 33 + (i - 1) / 8) >> ((i - 1) % 8)) & 1;
        EXPECT_EQ(bit, (i >= 2 && v[i - 1] == v[i - 2]) ? 1 : 0) << i;
    }
    int32_t status = -1;
    EXPECT_EQ(decompress(p, 2976, 0, status), v);
    EXPECT_EQ(status, 0);
}

TEST(QvxCompression, DeltaCodes) {
    {
        const Packed p = compress({10.0f, 10.0f, 12.5f}, 2, -1);
        ASSERT_EQ(p.status, 0);
        EXPECT_EQ(p.base, 10.0f);
        EXPECT_EQ(p.size_flag, 1);
        EXPECT_EQ(p.nhead, 9);
        EXPECT_EQ(p.ndata, 1);
        const std::vector<int> d = le_bytes(p.data, 1);
        EXPECT_EQ(d, (std::vector<int>{0, 0, 25, 0}));
        const std::vector<int> b = le_bytes(p.head, p.nhead);
        expect_sections(b, 2, 3, 0);
        EXPECT_EQ(at(b, 12), 1);
        EXPECT_EQ(at(b, 13), 9);  // precision -1 + 10
        EXPECT_EQ(at(b, 14), 0);
        EXPECT_EQ(le_word_at(b, 16), std::bit_cast<int32_t>(10.0f));  // the smallest value
        int32_t status = -1;
        EXPECT_EQ(decompress(p, 3, 0, status), (std::vector<float>{10.0f, 10.0f, 12.5f}));
        EXPECT_EQ(status, 0);
    }
    {
        // Missing values are all ones and come back as -901.
        const Packed p = compress({5.0f, -901.0f, -902.0f, 7.0f}, 2, 0);
        ASSERT_EQ(p.status, 0);
        EXPECT_EQ(le_bytes(p.data, p.ndata), (std::vector<int>{0, 255, 255, 2}));
        int32_t status = -1;
        EXPECT_EQ(decompress(p, 4, 0, status), (std::vector<float>{5.0f, -901.0f, -901.0f, 7.0f}));
    }
    {
        // A range of 300 units needs two bytes, low byte first.
        const Packed p = compress({0.0f, 300.0f, -901.0f}, 2, 0);
        ASSERT_EQ(p.status, 0);
        EXPECT_EQ(p.size_flag, 2);
        EXPECT_EQ(p.ndata, 2);
        EXPECT_EQ(le_bytes(p.data, p.ndata), (std::vector<int>{0, 0, 0x2C, 0x01, 255, 255, 0, 0}));
        int32_t status = -1;
        EXPECT_EQ(decompress(p, 3, 0, status), (std::vector<float>{0.0f, 300.0f, -901.0f}));
    }
    {
        // Size flag 2 forces two bytes for a range of 10; the given base goes into the header as given.
        const Packed p = compress({1.0f, 11.0f}, 2, 0, 2, true, 0.75f);
        ASSERT_EQ(p.status, 0);
        EXPECT_EQ(p.size_flag, 2);
        EXPECT_EQ(p.base, 0.75f);
        const std::vector<int> b = le_bytes(p.head, p.nhead);
        EXPECT_EQ(at(b, 12), 2);
        EXPECT_EQ(at(b, 14), 1);
        EXPECT_EQ(le_word_at(b, 16), std::bit_cast<int32_t>(0.75f));
        // Codes from the rounded base 1.0: 0 and 10.
        EXPECT_EQ(le_bytes(p.data, p.ndata), (std::vector<int>{0, 0, 10, 0}));
    }
}

TEST(QvxCompression, SignificantDigitCodes) {
    struct Case {
        float x;
        int32_t code;
        float back;
    };
    const std::vector<Case> cases = {
        {123.456f, 15 * 1024 + 123, 123.0f},
        {-0.0456f, (12 + 32) * 1024 + 46, -0.046f},
        {0.0123f, 12 * 1024 + 12, 0.012f},   // two digits below 1
        {999.9f, 16 * 1024 + 100, 1000.0f},  // 1000 becomes 100 with the exponent raised
        {0.0f, 1001, 0.0f},
        {5e-14f, 1002, 1e-38f},
        {-5e-14f, 1003, -1e-38f},
        {2e20f, 1004, 1e38f},
        {-2e20f, 1005, -1e38f},
        {-901.0f, (15 + 32) * 1024 + 901, -901.0f},
    };
    std::vector<float> v;
    for (const Case& c : cases) {
        EXPECT_EQ(r2sd3(c.x), c.code) << c.x;
        v.push_back(c.x);
    }
    const Packed p = compress(v, 4, 0, 2);
    ASSERT_EQ(p.status, 0);
    EXPECT_EQ(p.ndata, 5);
    const std::vector<int> d = le_bytes(p.data, p.ndata);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(d[2 * i], cases[i].code & 0xFF);
        EXPECT_EQ(d[2 * i + 1], cases[i].code >> 8);
    }
    EXPECT_EQ(at(le_bytes(p.head, p.nhead), 25), 2);
    int32_t status = -1;
    const std::vector<float> back = decompress(p, static_cast<int32_t>(v.size()), 0, status);
    ASSERT_EQ(status, 0);
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_REL(back[i], cases[i].back, 1e-6);
}

// Repeat coding followed by delta or significant digits, decoded in place inside a
// data area of exactly as many words as values were kept.
TEST(QvxCompression, CombinedMethodsDecodeInPlace) {
    const std::vector<float> v = {-901.0f, -901.0f, 1.5f, 1.5f, 1.5f, 2.25f, 3.0f, 3.0f, -901.0f, 10.75f, 10.75f};
    const int32_t nkept = 6;  // -901, 1.5, 2.25, 3.0, -901, 10.75
    for (int32_t method : {3, 5}) {
        const Packed p = compress(v, method, -2, method == 5 ? 2 : 0);
        ASSERT_EQ(p.status, 0) << method;
        EXPECT_EQ(p.nhead, 10);
        EXPECT_EQ(p.ndata, 3) << method;  // six two-byte codes (a delta range of 925 units)
        int32_t status = -1;
        const std::vector<float> back = decompress(p, static_cast<int32_t>(v.size()), nkept, status);
        ASSERT_EQ(status, 0) << method;
        for (std::size_t i = 0; i < v.size(); ++i)
            EXPECT_TRUE(test::near(back[i], v[i], 5e-3, 5e-3)) << method << " " << i;

        // One word short of the in-place work area, or of the output: refused, nothing written.
        decompress(p, static_cast<int32_t>(v.size()), nkept - 1, status);
        EXPECT_EQ(status, method == 3 ? -2004 : -2302);
        std::vector<float> out(v.size() - 1, 7.0f);
        std::vector<int32_t> data(p.data.begin(), p.data.begin() + nkept);
        int32_t n = 0;
        dureal(out, static_cast<int32_t>(out.size()), 1, n, data, p.ndata, p.head, p.nhead, status);
        EXPECT_EQ(status, -2102);
        EXPECT_EQ(out, std::vector<float>(v.size() - 1, 7.0f));
    }
    // The delta codes of the values kept: base 1.5 (missing values do not count), steps of 0.01.
    const Packed p = compress(v, 3, -2);
    EXPECT_EQ(p.base, 1.5f);
    EXPECT_EQ(le_bytes(p.data, 3), (std::vector<int>{255, 255, 0, 0, 75, 0, 150, 0, 255, 255, 0x9D, 0x03}));
}

TEST(QvxCompression, RefusedInputs) {
    struct Case {
        std::vector<float> v;
        int32_t method, precision, size_flag;
        bool base_given;
        float base;
        int32_t kdata, khead, status;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> cases = {
        {{1.0f}, 0, 0, 0, false, 0.0f, 100, 300, -1303},
        {{1.0f}, 6, 0, 0, false, 0.0f, 100, 300, -1303},
        {{1.0f}, 1, 0, 0, false, 0.0f, 0, 300, -1302},
        {{1.0f}, 1, 0, 0, false, 0.0f, 100, 8, -1305},
        {{1.0f}, 2, 0, 3, false, 0.0f, 100, 300, -1801},
        {{1.0f}, 4, 0, 0, false, 0.0f, 100, 300, -1802},
        {{1.0f}, 2, 7, 0, false, 0.0f, 100, 300, -1103},
        {{1.0f, 1e12f}, 2, 0, 0, false, 0.0f, 100, 300, -1108},
        {{1.0f, -1e12f}, 3, 0, 0, false, 0.0f, 100, 300, -1108},
        {{1.0f, nan}, 2, 0, 0, false, 0.0f, 100, 300, -1108},
        {{1.0f, 2.0f}, 2, 0, 0, true, nan, 100, 300, -1108},
        {{0.0f, 65535.0f}, 2, 0, 0, false, 0.0f, 100, 300, -1104},
        {{1.0f, 2.0f}, 2, 0, 0, true, 5.0f, 100, 300, -1105},
        {{1.0f, 2.0f, 3.0f, 4.0f, 5.0f}, 2, 0, 0, false, 0.0f, 4, 300, -1101},
        {{1.0f, 2.0f, 3.0f, 4.0f, 5.0f}, 4, 0, 2, false, 0.0f, 2, 300, -1503},
        // The cases that make the store write the block uncompressed:
        {{1.0f, 5.0f}, 2, 0, 0, true, 3.0f, 100, 300, -1107},         // base above the smallest value
        {{1.0f, -9.996e18f}, 4, 0, 2, false, 0.0f, 100, 300, -1502},  // code beyond 2 bytes
        {{1.0f, nan}, 5, 0, 2, false, 0.0f, 100, 300, -1502},
        {std::vector<float>(744, 1.0f), 1, 0, 0, false, 0.0f, 100, 32, -1402},  // bitmap beyond the header room
    };
    for (const Case& c : cases) {
        const Packed p = compress(c.v, c.method, c.precision, c.size_flag, c.base_given, c.base, c.kdata, c.khead);
        EXPECT_EQ(p.status, c.status) << c.method << " " << c.v.back();
    }
    float base = 0.0f;
    int32_t size_flag = 0, ndata = 0, nhead = 0, status = 0;
    std::vector<int32_t> data(10), head(300);
    dcreal(std::vector<float>{}, 0, 1, base, false, size_flag, 0, data, ndata, 10, head, nhead, 300, status);
    EXPECT_EQ(status, -1301);
}

// The store's 300 header words hold the bitmap of 291 x 32 values, no more.
TEST(QvxCompression, RepeatBitmapLimitOfTheHeader) {
    std::vector<float> v(291 * 32, 2.0f);
    EXPECT_EQ(compress(v, 1).status, 0);
    v.push_back(2.0f);
    EXPECT_EQ(compress(v, 1).status, -1402);
    EXPECT_EQ(compress(v, 3).status, -1402);
}

// The values kept must fit the data room before they are written: exactly sized areas.
TEST(QvxCompression, KeptValuesBeyondTheDataRoomAreRefused) {
    const std::vector<float> v = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (int32_t method : {1, 3, 5}) {
        std::vector<int32_t> data(5), head(300);
        float base = 0.0f;
        int32_t size_flag = method == 5 ? 2 : 0, ndata = 0, nhead = 0, status = 0;
        dcreal(v, 10, method, base, false, size_flag, 0, data, ndata, 5, head, nhead, 300, status);
        EXPECT_EQ(status, -1403) << method;
    }
}

TEST(QvxCompression, DamagedHeaders) {
    const Packed good = compress({1.0f, 1.0f, 2.0f}, 3, 0);
    ASSERT_EQ(good.status, 0);
    auto status_of = [&](std::vector<int32_t> head, int32_t nhead) {
        std::vector<float> out(3);
        std::vector<int32_t> data(good.data.begin(), good.data.begin() + 3);
        int32_t n = 0, status = 0;
        dureal(out, 3, 1, n, data, good.ndata, head, nhead, status);
        return status;
    };
    std::vector<int32_t> h(good.head.begin(), good.head.begin() + good.nhead);
    EXPECT_EQ(status_of(h, good.nhead), 0);
    EXPECT_EQ(status_of(h, 0), -1601);
    auto patched = [&](int pos, int value) {
        std::vector<int32_t> c = h;
        ByteArea(c, false).put(pos, value);
        return c;
    };
    EXPECT_EQ(status_of(patched(2, 17), good.nhead), -1602);
    EXPECT_EQ(status_of(patched(22, 'R'), good.nhead), -1603);  // sections out of order
    EXPECT_EQ(status_of(patched(11, 14), good.nhead), -1603);   // a wrong section length
    EXPECT_EQ(status_of(h, 9), -1603);                          // cut before the end mark
    EXPECT_EQ(status_of(patched(4, 6), good.nhead), -1701);
    EXPECT_EQ(status_of(patched(5, 0), good.nhead), -1703);
    EXPECT_EQ(status_of(patched(5, 200), good.nhead), -2204);  // more values than bitmap bits
    std::vector<float> out(3);
    std::vector<int32_t> data(3);
    int32_t n = 0, status = 0;
    dureal(out, 3, 0, n, data, good.ndata, h, good.nhead, status);
    EXPECT_EQ(status, -2101);
}

// A block written on a big-endian machine, as its file holds it: the byte table in
// storage order, the value count and base as big-endian words. Six values
// 2, 2, 2, 4, 4, 8, method 3, precision 0.
TEST(QvxCompression, HeaderOfAFileOfTheOtherByteOrder) {
    std::vector<int> head_bytes = {
        'C',  16,  8,  3, 0,  0, 0, 6,              // general section, N = 6 big-endian
        'D',  16,  13, 1, 10, 0, 4, 0x40, 0, 0, 0,  // delta: size 1, precision 0, base 2.0 big-endian
        0,    0,                                    // bytes 20-21
        'S',  16,  4,  0,                           // significant digits
        'R',  16,  12, 6, 0,  0, 0,                 // repeat: 4 x 1 + 8 bytes, N mod 32
        0x16, 0,   0,  0,                           // bitmap: bits 2, 3 and 5
        0,    'E', 0,  0,                           // byte 37 not set, end mark at 38
    };
    const std::vector<int> data_bytes = {0, 2, 6, 0};  // codes of 2, 4, 8 from base 2
    ASSERT_EQ(head_bytes.size(), 40u);
    const std::vector<int32_t> head = words_from_be(head_bytes);
    std::vector<int32_t> data = words_from_be(data_bytes);
    data.resize(3);  // room for the three kept values decoded in place
    std::vector<float> out(6);
    int32_t n = 0, status = -1;
    dureal(out, 6, 1, n, data, 1, head, 10, status, true);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(n, 6);
    EXPECT_EQ(out, (std::vector<float>{2, 2, 2, 4, 4, 8}));

    // Compressing for such a file gives the same storage bytes.
    const Packed p = compress({2, 2, 2, 4, 4, 8}, 3, 0, 0, false, 0.0f, 250000, 300, true);
    ASSERT_EQ(p.status, 0);
    ASSERT_EQ(p.nhead, 10);
    ASSERT_EQ(p.ndata, 1);
    EXPECT_EQ(be_bytes(p.head, 10), head_bytes);
    EXPECT_EQ(be_bytes(p.data, 1), data_bytes);
    // Read as a file of the library's own order, the same words do not decode.
    std::vector<int32_t> d2 = words_from_be(data_bytes);
    d2.resize(3);
    dureal(out, 6, 1, n, d2, 1, head, 10, status, false);
    EXPECT_NE(status, 0);
}

TEST(QvxCompression, BitHelpers) {
    std::vector<int32_t> w(2, 0);
    const ByteArea a(w, false);
    int32_t v = 1;
    bits(a, 1, v, 0);
    bits(a, 10, v, 0);
    bits(a, 64, v, 0);
    EXPECT_EQ(static_cast<uint32_t>(w[0]), 0x201u);
    EXPECT_EQ(static_cast<uint32_t>(w[1]), 0x80000000u);
    bits(a, 10, v, 1);
    EXPECT_EQ(v, 1);
    v = 0;
    bits(a, 10, v, 0);
    EXPECT_EQ(static_cast<uint32_t>(w[0]), 1u);
    EXPECT_EQ(lbtest(0x80000000, 31), 1);
    EXPECT_EQ(lbtest(0x7FFFFFFF, 31), 0);
    EXPECT_EQ(lbtest(4, 2), 1);
}

}  // namespace
}  // namespace wep::qvx
