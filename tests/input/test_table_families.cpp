// Interior-boundary connections and rating-curve families of the table file, from
// byte streams assembled here item by item from the section layouts (offsets and
// widths of the connection record, family and curve blocks); the values read back
// are the ones written, doubles rounded to single precision.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/binary_stream.h"
#include "core/run_stop.h"
#include "input/rtable.h"
#include "services/host_protocol.h"
#include "services/mod_writ.h"
#include "state/mod_data.h"
#include "state/topology.h"
#include "test_util.h"

namespace wep {
namespace {

// One 1856-byte connection record with the fields the system reads.
std::vector<uint8_t> ibc_record(int32_t method, int32_t i_up, int32_t itab, float frac) {
    std::vector<uint8_t> b(1856, 0);
    encode_text(b.data() + 0, "River A", 16);
    encode_text(b.data() + 16, "Reach 1", 16);
    encode_text(b.data() + 32, "1500", 8);
    encode_text(b.data() + 52, "RC ", 3);
    encode_text(b.data() + 58, "Bridge 7", 16);
    encode_text(b.data() + 74, "Title", 64);
    b[200] = 0xAB;  // a byte nothing reads: kept with the record
    encode_i4(b.data() + 1804, 2);
    encode_i4(b.data() + 1808, 31);
    encode_i4(b.data() + 1812, method);
    encode_i4(b.data() + 1816, i_up);
    encode_i4(b.data() + 1820, i_up);
    encode_i4(b.data() + 1824, 0);
    encode_i4(b.data() + 1828, -4);
    encode_i4(b.data() + 1832, itab);
    encode_r4(b.data() + 1836, frac);
    encode_i4(b.data() + 1840, 3);
    encode_i4(b.data() + 1844, 17);
    encode_i4(b.data() + 1848, 2);
    return b;
}

class TableSections : public ::testing::Test {
protected:
    void SetUp() override { reset_host_protocol(); }
};

// Section 9: counts, one connection record decoded field by field (and kept whole),
// one structure record with its three stability factors.
TEST_F(TableSections, InteriorBoundaryConnections) {
    BinaryWriter w;
    w.i4(1);
    w.i4(1);
    w.bytes(ibc_record(5, 12, 1, 0.25f));
    for (int k = 1; k <= 1015; ++k) w.r4(k >= 1013 ? static_cast<float>(k - 1012) : 0.0f);
    w.i4(99);  // the next section starts here
    BinaryReader in(w.buffer(), "t.c01");
    read_ibc(in);
    EXPECT_EQ(in.offset(), 8u + 1856u + 4060u);
    EXPECT_EQ(mod_ibc::nibc, 1);
    EXPECT_EQ(varo_ibc::msp, 1);
    const ibc_con_rec& r = varo_ibc::ibc_con(1);
    EXPECT_EQ(r.con_type, "RC ");
    EXPECT_EQ(r.con_name, "Bridge 7        ");
    EXPECT_EQ(r.plot_code, 2);
    EXPECT_EQ(r.con_id, 31);
    EXPECT_EQ(r.ibc_kind, 5);
    EXPECT_EQ(r.ics_up, 12);
    EXPECT_EQ(r.elem_dn, -4);
    EXPECT_EQ(r.table_pt, 1);
    EXPECT_EQ(r.ratio, 0.25f);
    EXPECT_EQ(r.node_num, 17);
    EXPECT_EQ(r.image[200], 0xAB);
    EXPECT_EQ(varo_ibc::sp(1)(1015), 3.0f);
    EXPECT_EQ(varo_ibc::sp(1)(1013), 1.0f);
}

// A plot part count beyond the record's 26 part titles (the plot definitions would write
// one block per part: 2147483647 of them) is refused naming the record, offset and value;
// -1 (below 2: no structure series), 0 and 26 are read.
TEST_F(TableSections, PlotPartCountWithinThePartTitles) {
    struct Case {
        int32_t parts;
        const char* expect;  // empty: read
    };
    for (const Case& c :
         {Case{-1, ""}, Case{0, ""}, Case{26, ""},
          Case{2147483647, "byte 1812: connection 1 (Bridge 7): plot part count 2147483647 above the 26 part titles"},
          Case{27, "plot part count 27 above the 26 part titles of the record"}}) {
        SCOPED_TRACE(c.parts);
        std::vector<uint8_t> rec = ibc_record(3, 2, 1, 0.0f);
        encode_i4(rec.data() + 1804, c.parts);
        BinaryWriter w;
        w.i4(1);
        w.i4(1);
        w.bytes(rec);
        for (int k = 1; k <= 1015; ++k) w.r4(0.0f);
        BinaryReader in(w.buffer(), "t.c01");
        test::CaptureOutput out;
        if (*c.expect == '\0') {
            read_ibc(in);
            EXPECT_EQ(varo_ibc::ibc_con(1).plot_code, c.parts);
            continue;
        }
        EXPECT_THROW(read_ibc(in), RunStop);
        EXPECT_NE(out.text().find("binary table file t.c01"), std::string::npos) << out.text();
        EXPECT_NE(out.text().find(c.expect), std::string::npos) << out.text();
    }
}

// NIBC = MSP = 0: the section is 8 bytes and one record of each kind is still allocated.
TEST_F(TableSections, NoConnections) {
    BinaryWriter w;
    w.i4(0);
    w.i4(0);
    BinaryReader in(w.buffer(), "t.c01");
    read_ibc(in);
    EXPECT_EQ(in.offset(), 8u);
    EXPECT_EQ(varo_ibc::ibc_con.size(), 1);
    EXPECT_EQ(varo_ibc::sp.size(), 1);
}

// Section 18: curve counts per family, then the curve blocks; a family without curves
// contributes no block; doubles are rounded to single precision.
TEST_F(TableSections, SubmergedCurves) {
    mod_data::fam_rc_a.allocate(3);
    BinaryWriter w;
    w.i4(0);              // skipped
    w.i4(2);              // family 1: two curves
    w.i4(0);              // family 2: none
    w.i4(1);              // family 3: one
    for (int k = 0; k < 3; ++k) w.i4(0);
    auto curve = [&](int np, double tw) {
        w.i4(np);
        w.r8(tw);
        for (int k = 1; k <= np; ++k) {
            w.r8(tw + 0.1 * k);
            w.r8(100.0 * k);
            w.i4(7);
        }
    };
    curve(2, 10.0);
    curve(0, 11.0);  // a curve of no points: 12 bytes
    curve(3, 20.0);
    w.i4(55);
    BinaryReader in(w.buffer(), "t.c01");
    rfamrc(in, 3);
    EXPECT_EQ(in.i4(), 55);
    const fam_rc& f1 = mod_data::fam_rc_a(1);
    EXPECT_EQ(f1.num_curves, 2);
    EXPECT_EQ(f1.curve(1).num_pt, 2);
    EXPECT_EQ(f1.curve(1).hw_elev(2), static_cast<float>(10.2));
    EXPECT_EQ(f1.curve(1).pt_start, 2);
    EXPECT_EQ(f1.curve(2).num_pt, 0);
    EXPECT_EQ(f1.curve(2).tw_elev, 11.0f);
    EXPECT_EQ(mod_data::fam_rc_a(2).num_curves, 0);
    EXPECT_EQ(mod_data::fam_rc_a(3).curve(1).flow(3), 300.0f);
}

// Counts beyond the room of a family are refused with the section named.
TEST_F(TableSections, FamilyCountsBeyondTheirRoom) {
    struct Case {
        int ncurves, np;
        const char* expect;
    };
    for (const Case& c : {Case{61, 1, "submerged curve count"}, Case{1, 251, "submerged curve point count"}}) {
        mod_data::fam_rc_a.allocate(1);
        BinaryWriter w;
        w.i4(0);
        w.i4(c.ncurves);
        w.i4(0);
        w.i4(c.np);
        w.r8(1.0);
        BinaryReader in(w.buffer(), "t.c01");
        test::CaptureOutput out;
        EXPECT_THROW(rfamrc(in, 1), RunStop);
        EXPECT_NE(out.text().find(c.expect), std::string::npos) << out.text();
        EXPECT_NE(out.text().find("rating-curve families"), std::string::npos);
    }
}

}  // namespace
}  // namespace wep
