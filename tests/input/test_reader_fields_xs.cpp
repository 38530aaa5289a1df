// A cross section's records read by read_xs, compared field by field with what was
// written: a file written here from the record layout of the geometry file (fields
// of 8 columns), the ice words checked at their positions in the ice record (1-4
// thickness, 5-8 ice n, 9 specific gravity, 10-13 jam friction angle, porosity,
// K1 and largest velocity, 14 reserved, 15 further value, 16 reserved switch,
// 17 given channel ice n kept, 18 section in a jam, 19 jam over the whole section).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/markers.h"
#include "input/read_xs.h"
#include "state/mod_data.h"
#include "test_util.h"

namespace wep {
namespace {

// Gives three decimals right-justified in eight columns, so 0.06 becomes three blanks and 0.060.
// The width is only a minimum: 10000 would print as nine characters and shift each later field on
// its line, so values must stay between -999.999 and 9999.999. A fourth decimal would be rounded
// away.
std::string f8(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%8.3f", v);
    return b;
}
std::string i8(int v) {
    char b[32];
    std::snprintf(b, sizeof b, "%8d", v);
    return b;
}
std::string l8(bool v) { return v ? "       T" : "       F"; }

// Filled by position in the test tables, so the member order matters. The three flags are laid out
// as jam_ob, jam, n_fixed, which is also their order on the ice line, though aux sits there
// between jam and n_fixed.
struct ice_case {
    float thick[3], n[3], sg, phi, por, k1, vmax, aux;
    bool jam_ob, jam, n_fixed;
};

// One section: four ground points, three n regions, levees, one permanent
// ineffective area, the given ice lines and a property-table line.
std::vector<std::string> section_lines(const ice_case& c) {
    // The reader takes these lines in sequence, and a count decides how much data follows: 4 here
    // announces the four station/elevation pairs of the next data line, 3 the three station/n
    // pairs, 1 the single ineffective area. Change a count and its data together.
    std::vector<std::string> l;
    l.push_back(i8(1) + l8(false));
    l.push_back(i8(4));
    l.push_back(f8(0) + f8(10) + f8(30) + f8(0) + f8(70) + f8(0) + f8(100) + f8(10));
    l.push_back("text line");
    l.push_back(i8(3) + l8(false) + l8(false) + i8(0));
    l.push_back(f8(0) + f8(0.06) + f8(30) + f8(0.03) + f8(70) + f8(0.06));
    l.push_back(f8(25) + f8(12) + f8(80) + f8(13) + l8(true) + l8(true) + f8(30) + f8(70) + l8(false) + l8(true));
    l.push_back(i8(0) + i8(0) + l8(false));
    l.push_back(i8(1) + l8(false));
    l.push_back(f8(35) + f8(45) + f8(5) + l8(true));
    l.push_back(f8(c.thick[0]) + f8(c.thick[1]) + f8(c.thick[2]) + f8(c.n[0]) + f8(c.n[1]) + f8(c.n[2]));
    l.push_back(f8(c.sg) + f8(c.phi) + f8(c.por) + f8(c.k1) + f8(c.vmax) + l8(c.jam_ob) + l8(c.jam) + f8(c.aux) +
                l8(c.n_fixed));
    l.push_back(f8(0.5) + f8(1.0) + i8(20));
    return l;
}

class ReaderFieldsXs : public ::testing::Test {
protected:
    // The sizes must be set before md_init allocates from them; they need only cover one section,
    // which uses 4 of 20 ground points and 3 of 10 n values. The next_ counters start at 1 because
    // the tables are indexed from 1.
    void SetUp() override {
        size_rec z;
        z.num_node = 2;
        z.num_xs = 2;
        z.num_se = 20;
        z.num_mann = 10;
        z.num_in_rc = 1;
        z.num_q_dist = 1;
        z.num_q_dist_sta = 5;
        z.num_p_debris = 1;
        z.num_mann_v = 1;
        z.num_prof = 1;
        mod_data::size = z;
        mod_data::md_init();
        mod_data::total = total_rec{};
        mod_data::total.next_se = 1;
        mod_data::total.next_mann = 1;
        mod_data::total.next_q_dist_sta = 1;
    }
    void read(const std::vector<std::string>& lines) {
        const std::string path = dir.file("xs.g01");
        {
            // The inner block closes the stream, so all lines are on disk before TextFile opens
            // the same path.
            std::ofstream o(path);
            for (const auto& s : lines) o << s << "\n";
        }
        TextFile f(path);
        // Starts as true so that the false expected afterwards can only come from read_xs having
        // set it.
        bool is_q_dist = true;
        read_xs(job_c{}, "Reach", "100", f, 1, is_q_dist);
        EXPECT_FALSE(is_q_dist);
    }
    test::TempDir dir;
};

TEST_F(ReaderFieldsXs, IceWordsAtTheirPositions) {
    // The two cases give jam_ob, jam and n_fixed opposite values, so swapping the two jam flags
    // fails in both. The second also has ice in the middle position only.
    const ice_case cases[] = {
        {{0.5f, 1.0f, 0.7f}, {0.04f, 0.03f, 0.05f}, 0.92f, 45, 0.4f, 0.33f, 5.5f, 7.25f, true, false, true},
        {{0.0f, 2.0f, 0.0f}, {0.02f, 0.025f, 0.035f}, 0.9f, 40, 0.3f, 0.2f, 4.0f, 1.5f, false, true, false},
    };
    for (const ice_case& c : cases) {
        // Resets the tables and counters for each case, as gtest itself runs SetUp just once per
        // test.
        SetUp();
        read(section_lines(c));
        const ice_i& ice = mod_data::ice_i_a(1);
        for (int k = 1; k <= 3; ++k) {
            // The file's three values land one word later than their number: thickness 1 goes to
            // word 2 and ice n 1 to word 6. Words 1 and 5 therefore belong to no file value and
            // must stay 0.
            EXPECT_FLOAT_EQ(ice.val(k + 1), c.thick[k - 1]) << "thickness " << k;
            EXPECT_FLOAT_EQ(ice.val(k + 5), c.n[k - 1]) << "ice n " << k;
            EXPECT_EQ(ice.is_thick(k), c.thick[k - 1] > 0.0f) << k;
        }
        EXPECT_FLOAT_EQ(ice.val(1), 0.0f);
        EXPECT_FLOAT_EQ(ice.val(5), 0.0f);
        EXPECT_FLOAT_EQ(ice.sg, c.sg);
        EXPECT_FLOAT_EQ(ice.jam_word(10), c.phi);
        EXPECT_FLOAT_EQ(ice.jam_word(11), c.por);
        EXPECT_FLOAT_EQ(ice.jam_word(12), c.k1);
        EXPECT_FLOAT_EQ(ice.jam_word(13), c.vmax);
        EXPECT_FLOAT_EQ(ice.jam_word(14), 0.0f);
        EXPECT_FLOAT_EQ(ice.jam_word(15), c.aux);
        EXPECT_FLOAT_EQ(ice.jam_word(16), 0.0f);
        EXPECT_FLOAT_EQ(ice.jam_word(17), c.n_fixed ? 1.0f : 0.0f);
        // The flags are stored as 1 or 0 in the opposite order to the file, where jam_ob comes
        // before jam.
        EXPECT_FLOAT_EQ(ice.jam_word(18), c.jam ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(ice.jam_word(19), c.jam_ob ? 1.0f : 0.0f);
        EXPECT_TRUE(ice.is_ice);
        EXPECT_TRUE(ice.is_ice_2);
    }
}

// The other records of the same section, field by field.
TEST_F(ReaderFieldsXs, SectionRecords) {
    read(section_lines({{0.5f, 1.0f, 0.7f}, {0.04f, 0.03f, 0.05f}, 0.92f, 45, 0.4f, 0.33f, 5.5f, 7.25f, true,
                        false, true}));
    using namespace mod_data;
    EXPECT_EQ(num_se_a(1), 1);
    // Element 1 of the pointer table is the start index and element 2 the count. The count is
    // asserted first because the loop reads that many entries: k = 2 reads start + 2, station 70
    // at elevation 0.
    ASSERT_EQ(se_pt_a(2, 1, 1), 4);
    const float sta[] = {0, 30, 70, 100}, el[] = {10, 0, 0, 10};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(se_sta_a(se_pt_a(1, 1, 1) + k), sta[k]);
        EXPECT_FLOAT_EQ(se_el_a(se_pt_a(1, 1, 1) + k), el[k]);
    }
    ASSERT_EQ(mann_pt_a(2, 1), 3);
    const float ns[] = {0, 30, 70}, nv[] = {0.06f, 0.03f, 0.06f};
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(mann_sta_a(mann_pt_a(1, 1) + k), ns[k]);
        EXPECT_FLOAT_EQ(mann_val_a(mann_pt_a(1, 1) + k), nv[k]);
    }
    const levee& lv = levee_a(1, 1);
    EXPECT_FLOAT_EQ(lv.sta_l, 25);
    EXPECT_FLOAT_EQ(lv.el_l, 12);
    EXPECT_FLOAT_EQ(lv.sta_r, 80);
    EXPECT_FLOAT_EQ(lv.el_r, 13);
    EXPECT_TRUE(lv.is_l);
    EXPECT_TRUE(lv.is_r);
    EXPECT_FLOAT_EQ(chst_l_a(1), 30);
    EXPECT_FLOAT_EQ(chst_r_a(1), 70);
    const ineff& in = ineff_a(1);
    ASSERT_TRUE(in.is_on);
    // Entry 1 is only meaningful once the area is on and counted, hence the assertions before its
    // values are compared.
    ASSERT_EQ(in.num, 1);
    EXPECT_FLOAT_EQ(in.sta_beg(1), 35);
    EXPECT_FLOAT_EQ(in.sta_end(1), 45);
    EXPECT_FLOAT_EQ(in.el(1), 5);
    EXPECT_TRUE(in.is_perm(1));
    // Features this section does not have must come out switched off, with 0 as the rating-curve
    // index.
    EXPECT_FALSE(pilot_a(1).is_pilot);
    EXPECT_FALSE(p_debris_pt_a(1).is_on);
    EXPECT_EQ(in_rc_pt_a(1), 0);
    // 20 is the third field of the property-table line, after 0.5 and 1.0, yet it is kept in the
    // first word.
    EXPECT_EQ(ht_xs_i_a(1).w[0], 20);
}

}  // namespace
}  // namespace wep
