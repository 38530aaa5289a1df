// The test-side decoder of compressed regular blocks (tools/qvxdump/store_decode.h),
// written from the compression layout alone: headers and data built here byte by byte from
// the layout table (in both byte orders) decode to the values the layout's examples give;
// damaged headers and short data are refused; and the blocks the library compresses with
// each method, on files of both byte orders, decode to the values written (within the
// precision each coding keeps).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "qvx/store_open.h"
#include "qvx/store_params.h"
#include "qvx/store_regular.h"
#include "qvxdump/store_decode.h"
#include "store_test_files.h"
#include "store_test_fixture.h"
#include "test_util.h"

namespace q = wep::qvx;
namespace qf = wep::test::qvxfile;
namespace qc = wep::qvxdecode::cat;
namespace qd = wep::qvxdecode::compressed;
namespace qr = wep::qvxdecode::regular;

namespace store_decode_test {

using Bytes = qd::Bytes;

void put4(Bytes& b, std::size_t pos, uint32_t v, bool be) {  // bytes pos..pos+3 (1-based)
    for (int k = 0; k < 4; ++k) b[pos - 1 + static_cast<std::size_t>(k)] = static_cast<unsigned char>(be ? v >> (8 * (3 - k)) : v >> (8 * k));
}

// A header from the layout table: sections C, D, S, R, E; the bitmap bits given set.
Bytes header(int method, int32_t n, int size, int prec, float base, bool be, const std::vector<int>& repeats = {},
             bool bitmap = false) {
    const std::size_t w = bitmap ? static_cast<std::size_t>((n + 31) / 32) : 0;
    Bytes h(4 * (9 + w), 0);
    h[0] = 'C';
    h[1] = 16;
    h[2] = 8;
    h[3] = static_cast<unsigned char>(method);
    put4(h, 5, static_cast<uint32_t>(n), be);
    h[8] = 'D';
    h[9] = 16;
    h[10] = 13;
    h[11] = static_cast<unsigned char>(size);
    h[12] = static_cast<unsigned char>(prec + 10);
    h[13] = 0;
    h[14] = 4;
    put4(h, 16, std::bit_cast<uint32_t>(base), be);
    h[21] = 'S';
    h[22] = 16;
    h[23] = 4;
    h[24] = 2;
    h[25] = 'R';
    h[26] = 16;
    const std::size_t rlen = bitmap ? 4 * w + 8 : 7;
    h[27] = static_cast<unsigned char>(rlen % 256);
    h[28] = bitmap ? static_cast<unsigned char>(n % 32) : 0;
    h[29] = static_cast<unsigned char>(rlen / 256);
    for (int i : repeats) h[32 + static_cast<std::size_t>(i - 1) / 8] |= static_cast<unsigned char>(1u << ((i - 1) % 8));
    h[25 + rlen] = 'E';
    return h;
}

Bytes float_words(const std::vector<float>& v, bool be) {
    Bytes d(4 * v.size(), 0);
    for (std::size_t i = 0; i < v.size(); ++i) put4(d, 4 * i + 1, std::bit_cast<uint32_t>(v[i]), be);
    return d;
}

Bytes codes16(const std::vector<uint32_t>& c) {
    Bytes d;
    for (uint32_t x : c) {
        d.push_back(static_cast<unsigned char>(x & 0xFF));
        d.push_back(static_cast<unsigned char>(x >> 8));
    }
    while (d.size() % 4) d.push_back(0);
    return d;
}

// The layout's examples, in both byte orders: 744 equal values by repeat coding; 10, 10,
// 12.5 by delta coding at precision -1 (codes 0, 0, 25); a missing delta code; the
// significant-digit codes of 123.456, -0.0456, 0, 5e-14 and 2e20; repeat then delta.
TEST(StoreDecode, ExamplesOfTheLayout) {
    for (bool be : {false, true}) {
        SCOPED_TRACE(be ? "big-endian" : "little-endian");
        {
            std::vector<int> rep;
            for (int i = 2; i <= 744; ++i) rep.push_back(i);
            const Bytes h = header(1, 744, 0, 0, 0.0f, be, rep, true);
            EXPECT_EQ(h.size(), 4u * 33u);
            const qd::Decoded d = qd::decode(h, float_words({5.5f}, be), be);
            ASSERT_EQ(d.status, 0);
            EXPECT_EQ(d.method, 1);
            EXPECT_EQ(d.values, std::vector<float>(744, 5.5f));
        }
        {
            const qd::Decoded d = qd::decode(header(2, 4, 1, -1, 10.0f, be), Bytes{0, 0, 25, 255}, be);
            ASSERT_EQ(d.status, 0);
            ASSERT_EQ(d.values.size(), 4u);
            EXPECT_EQ(d.values[0], 10.0f);
            EXPECT_EQ(d.values[1], 10.0f);
            EXPECT_ABS(d.values[2], 12.5, 1e-6);
            EXPECT_EQ(d.values[3], -901.0f);
        }
        {
            // Two bytes a code, low byte first: 300 and 65535 (missing).
            const qd::Decoded d = qd::decode(header(2, 2, 2, 0, -5.0f, be), Bytes{44, 1, 255, 255}, be);
            ASSERT_EQ(d.status, 0);
            EXPECT_EQ(d.values, (std::vector<float>{295.0f, -901.0f}));
        }
        {
            const std::vector<uint32_t> c = {15 * 1024 + 123, (12 + 32) * 1024 + 46, 1001, 1002, 1004, 1003, 1005};
            const qd::Decoded d = qd::decode(header(4, 7, 0, 0, 0.0f, be), codes16(c), be);
            ASSERT_EQ(d.status, 0);
            ASSERT_EQ(d.values.size(), 7u);
            EXPECT_EQ(d.values[0], 123.0f);
            EXPECT_ABS(d.values[1], -0.046, 1e-7);
            EXPECT_EQ(d.values[2], 0.0f);
            EXPECT_EQ(d.values[3], 1e-38f);
            EXPECT_EQ(d.values[4], 1e38f);
            EXPECT_EQ(d.values[5], -1e-38f);
            EXPECT_EQ(d.values[6], -1e38f);
        }
        {
            // 1, 1, 2, 2, 2, 7: values 2, 4, 5 repeat; the kept 1, 2, 7 coded from base 1.
            const qd::Decoded d = qd::decode(header(3, 6, 1, 0, 1.0f, be, {2, 4, 5}, true), Bytes{0, 1, 6, 0}, be);
            ASSERT_EQ(d.status, 0);
            EXPECT_EQ(d.values, (std::vector<float>{1, 1, 2, 2, 2, 7}));
        }
    }
}

// A header out of order, a second byte other than 16, an end mark out of place, an
// unknown method, or data shorter than the codes: refused, nothing read past the areas.
TEST(StoreDecode, RefusesDamagedAreas) {
    Bytes h = header(2, 4, 1, -1, 10.0f, false);
    EXPECT_EQ(qd::decode(h, Bytes{0, 0, 25, 255}, false).status, 0);
    struct Case {
        const char* what;
        std::size_t byte;  // 1-based
        unsigned char value;
        int status;
    } cases[] = {{"second byte", 2, 15, 1}, {"D tag", 9, 'S', 1}, {"end mark", 33, 'X', 1}, {"method 6", 4, 6, 3},
                 {"method 0", 4, 0, 3}, {"delta size 3", 12, 3, 1}};
    for (const Case& c : cases) {
        Bytes bad = h;
        bad[c.byte - 1] = c.value;
        EXPECT_EQ(qd::decode(bad, Bytes{0, 0, 25, 255}, false).status, c.status) << c.what;
    }
    EXPECT_EQ(qd::decode(h, Bytes{0, 0}, false).status, 2);
    EXPECT_EQ(qd::decode(Bytes(20, 0), Bytes{}, false).status, 1);
    // A count of values far beyond any block.
    Bytes huge = header(4, 4, 0, 0, 0.0f, false);
    put4(huge, 5, 0x7fffffffu, false);
    EXPECT_EQ(qd::decode(huge, Bytes(8, 0), false).status, 1);
    // A repeat bitmap longer than the header holds.
    Bytes cut = header(1, 64, 0, 0, 0.0f, false, {2}, true);
    cut.resize(36);
    EXPECT_EQ(qd::decode(cut, float_words({1, 2}, false), false).status, 1);
}

// Blocks the library compresses, on files of both byte orders: each method decodes to the
// values written, within half a unit of the precision (delta) or of the third significant
// digit (significant digits); the missing rest of the block comes back -901.
TEST(StoreDecode, AgreesWithTheLibrary) {
    struct Case {
        int method;
        int prec;
        double tol;  // absolute for delta, relative for significant digits
    } cases[] = {{1, 0, 0.0}, {2, -1, 0.05}, {3, -1, 0.05}, {4, 0, 5e-3}, {5, 0, 5e-3}};
    for (bool be : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(be ? "big-endian, method " : "little-endian, method ") + std::to_string(c.method));
            wep::test::TempDir dir;
            wep::test::CaptureOutput out;
            q::zset("MLEV", "", 1);
            const std::string file = dir.file("c.qvx");
            qf::ImageSpec spec;
            spec.big_endian = be;
            qf::write_bytes(file, qf::build_image(spec));
            std::vector<int32_t> t(400, 0);
            int32_t status = 99;
            q::zopen(t, file, status);
            ASSERT_EQ(status, 0);
            std::vector<float> v;
            for (int i = 0; i < 48; ++i) {
                const float x = c.method >= 4 ? 1.23f * static_cast<float>(i / 2 + 1) : 10.0f + 0.1f * static_cast<float>(i / 3);
                v.push_back(x);
            }
            const std::string path = "/A/B/FLOW/01JAN2000/1HOUR/C/";
            q::zsrtsx(t, path, "01JAN2000", "0100", 48, v, {}, false, "CFS", "INST-VAL", {}, 0, 0, c.method, 0.0f, false,
                      false, c.prec, status);
            ASSERT_EQ(status, 0);
            q::zclose(t);
            qc::big_endian = be;
            const auto img = qf::read_bytes(file);
            const auto b = qr::read_block(img, path);
            ASSERT_TRUE(b.has_value());
            ASSERT_EQ(b->info.compression, c.method);
            const qd::Decoded d = qd::decode_block(img, b->info);
            qc::big_endian = false;
            ASSERT_EQ(d.status, 0);
            ASSERT_EQ(d.values.size(), 744u);
            for (std::size_t i = 0; i < 744; ++i) {
                if (i >= 48) {
                    EXPECT_EQ(d.values[i], -901.0f) << i;
                } else if (c.method == 1) {
                    EXPECT_EQ(d.values[i], v[i]) << i;
                } else if (c.method <= 3) {
                    EXPECT_ABS(d.values[i], v[i], c.tol + 1e-5) << i;
                } else {
                    EXPECT_ABS(d.values[i], v[i], c.tol * std::fabs(v[i])) << i;
                }
            }
        }
    }
}

}  // namespace store_decode_test
