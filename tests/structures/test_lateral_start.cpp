// Start values of a lateral structure: the start state (lowest elevations, cleared arrays,
// trial bracket, initial flow, crest lines), and the earlier run's values read back from a
// results file written here with the HDF5 C API (2D cell water surfaces, secondary breach
// opening) with the "2400" rollover, the metric division and malformed datasets refused.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/run_stop.h"
#include "services/host_protocol.h"
#include "state/lateral_state.h"
#include "state/mod_data.h"
#include "state/lateral_structure.h"
#include "state/node.h"
#include "state/structure_hooks.h"
#include "structures/lateral_setup.h"
#include "structures/lateral_start.h"
#include "structures/lateral_steady_node.h"
#include "test_util.h"

namespace wep {
namespace {

const float nan = std::numeric_limits<float>::quiet_NaN();

// A results file holding one structure group "S" with its cell and breach datasets, each
// written row by row as given (rows x columns), and the open identifiers of the datasets.
class EarlierRun {
public:
    EarlierRun(const std::string& path, const std::vector<std::vector<float>>& hw,
               const std::vector<std::vector<float>>& tw, const std::vector<std::vector<float>>& breach,
               int hw_rank = 2) {
        file_ = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
        const hid_t s = H5Gcreate2(file_, "S", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        const hid_t cells = H5Gcreate2(s, "HW TW Cells", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        if (!hw.empty()) ids.hw_cells_dset = write(cells, "Water Surface HW Cells", hw, hw_rank, ids.hw_cells_space);
        if (!tw.empty()) ids.tw_cells_dset = write(cells, "Water Surface TW Cells", tw, 2, ids.tw_cells_space);
        if (!breach.empty()) ids.breach_dset = write(s, "Breaching Variables", breach, 2, ids.breach_space);
        H5Gclose(cells);
        H5Gclose(s);
    }
    ~EarlierRun() {
        for (hid_t h : {ids.hw_cells_space, ids.tw_cells_space, ids.breach_space})
            if (h > 0) H5Sclose(h);
        for (hid_t h : {ids.hw_cells_dset, ids.tw_cells_dset, ids.breach_dset})
            if (h > 0) H5Dclose(h);
        H5Fclose(file_);
    }
    l_weir_hdf_c ids;

private:
    static hid_t write(hid_t g, const char* name, const std::vector<std::vector<float>>& rows, int rank,
                       hid_t& space) {
        std::vector<float> flat;
        for (const auto& r : rows) flat.insert(flat.end(), r.begin(), r.end());
        const hsize_t dims[2] = {rows.size(), rows.front().size()};
        const hsize_t one = flat.size();
        const hid_t sp = rank == 2 ? H5Screate_simple(2, dims, nullptr) : H5Screate_simple(1, &one, nullptr);
        const hid_t d = H5Dcreate2(g, name, H5T_IEEE_F32LE, sp, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        H5Dwrite(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, flat.data());
        H5Sclose(sp);
        space = H5Dget_space(d);
        return d;
    }
    hid_t file_ = -1;
};

class LateralStart : public ::testing::Test {
protected:
    void SetUp() override {
        reset_host_protocol();
        // The earlier run's output times as profile names: date, hour and minutes.
        const std::vector<std::string> names = {"15MAR2019 2300", "15MAR2019 2330", "16MAR2019 0000",
                                                "16MAR2019 0030"};
        mod_lw::num_time_date = static_cast<int32_t>(names.size());
        mod_lw::prof_hdf_name_a.allocate(mod_lw::num_time_date);
        for (int32_t i = 1; i <= mod_lw::num_time_date; ++i) mod_lw::prof_hdf_name_a(i) = names[i - 1] + "  ";
        mod_lw::ntd_pt = 1;
        mod_data::si_feet = 1.0f;
        // Headwater: a 2D side of three cells; tailwater: a 2D side of two cells.
        l.sta = {0.0f, 10.0f, 20.0f, 30.0f};
        l.hw_cell = {0, 1, 2};
        l.tw_cell = {0, 0, 1};
        l.hw_sta = {0.0f, 10.0f, 20.0f, 30.0f};
        l.tw_sta = {0.0f, 15.0f, 30.0f};
        l.is_hw_2d = l.is_tw_2d = true;
        c.size_for(l);
    }
    void TearDown() override {
        mod_lw::prof_hdf_name_a.deallocate();
        mod_lw::num_time_date = 0;
        mod_lw::ntd_pt = 0;
        mod_data::si_feet = 1.0f;
    }
    test::TempDir dir;
    lw_layout l;
    lw_calc c;
    const std::vector<std::vector<float>> hw = {
        {100.0f, 101.0f, 102.0f}, {103.0f, 100.5f, 101.0f}, {101.5f, 104.0f, 100.0f}, {100.2f, 100.3f, 100.4f}};
    const std::vector<std::vector<float>> tw = {{90.0f, 91.0f}, {92.0f, 90.5f}, {93.0f, 94.0f}, {91.0f, 91.5f}};
};

TEST_F(LateralStart, TimeStampSearch) {
    struct Case {
        const char* prof;
        int32_t from, found;  // found 0: none
    } cases[] = {
        {"15MAR2019 2330  ", 1, 2},
        {"15MAR2019 2400  ", 1, 3},  // hour 24 is hour 0 of the next day
        {"16MAR2019 0030  ", 1, 4},
        {"15MAR2019 2300  ", 2, 0},  // the search only goes forward
        {"17MAR2019 0000  ", 1, 0},
    };
    for (const Case& k : cases) {
        int32_t pt = k.from;
        const bool ok = lw_time_stamp_search(k.prof, pt);
        EXPECT_EQ(ok, k.found > 0) << k.prof;
        EXPECT_EQ(pt, k.found > 0 ? k.found : 5) << k.prof;
    }
}

// Profile 1 takes each cell's highest water surface of the run; a later profile the row of its
// time; the cells are then carried to the segments they feed.
TEST_F(LateralStart, CellWaterSurfacesRoundTrip) {
    EarlierRun run(dir.file("r.hdf"), hw, tw, {});
    lw_q_beg_hdf(1, "15MAR2019 2300", run.ids, l, c);
    EXPECT_EQ(c.ws_cell_hw, (std::vector<float>{103.0f, 104.0f, 102.0f}));
    EXPECT_EQ(c.ws_cell_tw, (std::vector<float>{93.0f, 94.0f}));
    EXPECT_EQ(c.ws_sta_hw[0], 103.0f);
    EXPECT_EQ(c.ws_sta_hw[2], 102.0f);
    EXPECT_EQ(c.ws_sta_tw[1], 93.0f);
    EXPECT_EQ(c.ws_sta_tw[2], 94.0f);
    EXPECT_EQ(mod_lw::ntd_pt, 1);

    lw_q_beg_hdf(2, "15MAR2019 2400", run.ids, l, c);  // row 3
    EXPECT_EQ(mod_lw::ntd_pt, 3);
    EXPECT_EQ(c.ws_cell_hw, hw[2]);
    EXPECT_EQ(c.ws_cell_tw, tw[2]);
    EXPECT_EQ(c.ws_sta_hw[1], 104.0f);
    EXPECT_EQ(c.ws_sta_tw[2], 94.0f);

    // A time the run does not have: nothing changes, and the index has run past the end.
    lw_q_beg_hdf(3, "20MAR2019 0000", run.ids, l, c);
    EXPECT_EQ(c.ws_cell_hw, hw[2]);
    EXPECT_EQ(mod_lw::ntd_pt, 5);
}

TEST_F(LateralStart, MetricPlanDividesLengths) {
    mod_data::si_feet = 0.3048f;
    EarlierRun run(dir.file("m.hdf"), hw, tw, {});
    lw_q_beg_hdf(2, "16MAR2019 0030", run.ids, l, c);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_REL(c.ws_cell_hw[k], hw[3][k] / 0.3048f, 1e-6);
}

// The secondary opening by the columns the breach dataset has.
TEST_F(LateralStart, SecondaryBreachOpening) {
    const std::vector<float> base = {100.0f, 90.0f, 20.0f, 95.0f, 1.5f, 2.0f, 300.0f, 4.0f, 75.0f};
    auto rows = [&](std::vector<float> extra) {
        std::vector<float> r = base;
        r.insert(r.end(), extra.begin(), extra.end());
        return std::vector<std::vector<float>>{r, r, r, r};
    };
    struct Case {
        const char* what;
        std::vector<float> extra;
        bool is_second, is_piping;
        float width, bot, ss_l, ss_r, top;
    } cases[] = {
        {"9 columns", {}, false, false, 0, 0, 0, 0, 0},
        {"10 columns", {99.0f}, false, false, 0, 0, 0, 0, 0},
        {"13 columns", {8.0f, 96.0f, 0.5f, 0.75f}, true, false, 8.0f, 96.0f, 0.5f, 0.75f, 0},
        {"15 columns", {99.0f, 8.0f, 96.0f, 0.5f, 0.75f, 97.0f}, true, true, 8.0f, 96.0f, 0.5f, 0.75f, 97.0f},
        {"15 columns, top undefined", {99.0f, 8.0f, 96.0f, 0.5f, 0.75f, nan}, true, false, 8.0f, 96.0f, 0.5f, 0.75f, 0},
        {"no secondary at that time", {99.0f, nan, 96.0f, 0.5f, 0.75f, 97.0f}, false, false, 0, 0, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EarlierRun run(dir.file("b.hdf"), {}, {}, rows(k.extra));
        breach_i b{};
        b.is_second = true;
        lw_q_beg_breach_hdf(2, "16MAR2019 0000", run.ids, b);
        EXPECT_EQ(b.is_second, k.is_second);
        EXPECT_EQ(b.is_piping, k.is_piping);
        if (k.is_second) {
            EXPECT_EQ(b.width_2, k.width);
            EXPECT_EQ(b.elev_2, k.bot);
            EXPECT_EQ(b.ss_left_2, k.ss_l);
            EXPECT_EQ(b.ss_right_2, k.ss_r);
            if (k.is_piping) {
                EXPECT_EQ(b.elev_pipe_top_2, k.top);
            }
        }
        EXPECT_EQ(mod_lw::ntd_pt, k.extra.size() >= 4 ? 3 : 1);
        // Profile 1 reads nothing.
        breach_i first{};
        lw_q_beg_breach_hdf(1, "15MAR2019 2300", run.ids, first);
        EXPECT_FALSE(first.is_second);
    }
}

TEST_F(LateralStart, MetricSecondaryOpeningKeepsSlopes) {
    mod_data::si_feet = 0.3048f;
    std::vector<float> r = {100.0f, 90.0f, 20.0f, 95.0f, 1.5f, 2.0f, 300.0f, 4.0f, 75.0f, 8.0f, 96.0f, 0.5f, 0.75f};
    EarlierRun run(dir.file("b.hdf"), {}, {}, {r, r, r, r});
    breach_i b{};
    lw_q_beg_breach_hdf(2, "16MAR2019 0030", run.ids, b);
    EXPECT_REL(b.width_2, 8.0f / 0.3048f, 1e-6);
    EXPECT_REL(b.elev_2, 96.0f / 0.3048f, 1e-6);
    EXPECT_EQ(b.ss_left_2, 0.5f);
    EXPECT_EQ(b.ss_right_2, 0.75f);
}

// Datasets of the wrong shape stop the run through the HDF failure path naming the file and
// the dataset.
TEST_F(LateralStart, MalformedDatasetsStop) {
    struct Case {
        const char* what;
        std::vector<std::vector<float>> hw, brch;
        int hw_rank;
        bool breach;
        const char* expect;
    };
    const std::vector<float> r14(14, 1.0f);
    const Case cases[] = {
        {"cells of another count", {{1.0f, 2.0f}, {1.0f, 2.0f}, {1.0f, 2.0f}, {1.0f, 2.0f}}, {}, 2, false,
         "Water Surface HW Cells\" is 4 x 2; expected 4 x 3"},
        {"rows of another count", {{1.0f, 2.0f, 3.0f}}, {}, 2, false, "is 1 x 3; expected 4 x 3"},
        {"cells in one dimension", {{1.0f, 2.0f, 3.0f}}, {}, 1, false, "is rank 1; expected 4 x 3"},
        {"14 breach columns", {}, {r14, r14, r14, r14}, 2, true, "Breaching Variables\" is 4 x 14; expected 4 x 9, 10, 13 or 15"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string path = dir.file("bad.hdf");
        EarlierRun run(path, k.hw, k.hw.empty() ? std::vector<std::vector<float>>{} : tw, k.brch, k.hw_rank);
        const std::vector<float> before = c.ws_cell_hw;
        test::CaptureOutput out;
        if (k.breach) {
            breach_i b{};
            EXPECT_THROW(lw_q_beg_breach_hdf(2, "16MAR2019 0000", run.ids, b), RunStop);
            EXPECT_NE(out.text().find("Subroutine LW_Q_BEG_BREACH_HDF"), std::string::npos) << out.text();
        } else {
            EXPECT_THROW(lw_q_beg_hdf(2, "16MAR2019 0000", run.ids, l, c), RunStop);
            EXPECT_NE(out.text().find("Subroutine LW_Q_BEG_HDF"), std::string::npos) << out.text();
        }
        EXPECT_NE(out.text().find("HDF_ERROR trying to use HDF output file"), std::string::npos) << out.text();
        EXPECT_NE(out.text().find("bad.hdf"), std::string::npos) << out.text();
        EXPECT_NE(out.text().find(k.expect), std::string::npos) << out.text();
        EXPECT_EQ(c.ws_cell_hw, before);
    }
}

// The start state: lowest elevations, bracket, initial flow and crest lines.
TEST(LateralBeg, StartState) {
    lw_layout l;
    l.sta = {0.0f, 10.0f, 20.0f, 30.0f, 40.0f};
    l.hw_cell = {0, 0, 1, 1};
    l.tw_cell = {0, 0, 0, 0};
    l.hw_sta = {0.0f, 20.0f, 40.0f};
    l.tw_sta = {0.0f, 40.0f};
    l.is_tw_reach = true;
    lw_calc c;
    c.size_for(l);
    c.q_sta_assumed.assign(4, 7.0f);
    c.q_hist = {1.0f, 2.0f, 3.0f, 4.0f};
    const std::vector<float> cs = {0.0f, 10.0f, 10.0f, 40.0f}, ce = {105.0f, 104.0f, 106.0f, 103.0f};
    const std::vector<float> inv_in = {101.0f, 99.0f}, inv_out = {100.0f, 102.5f}, gates = {102.0f, 101.5f};
    lw_start_in in;
    in.npr = 1;
    in.flow = 500.0f;
    in.is_tw_reach = true;
    in.flow_tw_us = 80.0f;
    in.q_init = 40.0f;
    in.clv_inv_in = inv_in;
    in.clv_inv_out = inv_out;
    in.gate_inv = gates;
    in.wcrest_sta = cs;
    in.wcrest_el = ce;
    in.is_brch_pipe = true;
    in.brch_el_bot = 98.5f;
    lw_start_out out;
    lw_beg(in, l, c, out);

    EXPECT_EQ(c.el_clv_min, 101.0f);  // the higher invert of each group, the lowest group
    EXPECT_EQ(out.elmin_gate, 101.5f);
    EXPECT_EQ(c.el_gate_min, 101.5f);
    EXPECT_EQ(c.elmin_weir, 103.0f);
    EXPECT_EQ(c.elmin_lrc, 3.4e38f);
    EXPECT_EQ(c.elmin_all, 101.0f);
    EXPECT_EQ(c.el_pipe, 98.5f);
    EXPECT_EQ(c.q_hist, (std::array<float, 4>{}));
    EXPECT_EQ(c.q_sta_assumed, std::vector<float>(4, 0.0f));
    // Crest lines: the vertical step has none.
    ASSERT_EQ(out.crest_a.size(), 3u);
    EXPECT_ABS(out.crest_a[0], -0.1f, 1e-6);
    EXPECT_ABS(out.crest_c[0], 105.0f, 1e-4);
    EXPECT_EQ(out.crest_a[1], 3.4e38f);
    EXPECT_EQ(out.crest_c[1], 0.0f);
    EXPECT_ABS(out.crest_a[2], -0.1f, 1e-6);
    EXPECT_ABS(out.crest_c[2], 107.0f, 1e-4);
    // Bracket and the initial flow spread evenly, summed onto the cells.
    EXPECT_EQ(c.q_hi, 500.0f);
    EXPECT_EQ(c.q_lo, -80.0f);
    EXPECT_EQ(c.q_total, 40.0f);
    EXPECT_EQ(c.q_assumed, 40.0f);
    EXPECT_EQ(c.q_sta, std::vector<float>(4, 10.0f));
    EXPECT_EQ(c.q_sta_tw, std::vector<float>(4, -10.0f));
    EXPECT_REL(c.hw_cell_q[0] + c.hw_cell_q[1], 40.0f, 1e-6);

    // Without an initial flow, nothing is spread; a rating curve given in stages sets its
    // lowest stage; a curve of another kind has no lower limit.
    lw_calc d;
    d.size_for(l);
    for (float q : {0.0f, 3.4e38f}) {
        in.q_init = q;
        in.is_lrc = true;
        in.is_lrc_stage = true;
        in.lrc_stage_first = 100.5f;
        in.is_tw_reach = false;
        lw_beg(in, l, d, out);
        EXPECT_EQ(d.q_total, 0.0f);
        EXPECT_EQ(d.q_sta, std::vector<float>(4, 0.0f));
        EXPECT_EQ(d.q_lo, -1000.0f);
        EXPECT_EQ(d.elmin_lrc, 100.5f);
        EXPECT_EQ(d.elmin_all, 100.5f);
    }
    in.is_lrc_stage = false;
    lw_beg(in, l, d, out);
    EXPECT_EQ(d.elmin_lrc, -3.4e38f);

    // Later profiles keep the crest lines unless a breach has started.
    in.npr = 3;
    out.crest_a = {1.0f};
    c.elmin_weir = 50.0f;
    lw_beg(in, l, c, out);
    EXPECT_EQ(out.crest_a, std::vector<float>{1.0f});
    EXPECT_EQ(c.elmin_weir, 50.0f);
}

// The breach step of the start state, by hand on a level crest at 108 ft, 200 ft long, whose
// user stationing starts at 1000 (working station 0); the interior headwater section at 150
// goes back into the cut crest. The opening centred at 1100 (working 100), 40 ft wide at
// 100 ft with 1:1 slopes, meets the crest where its slopes reach 108 ft: 80 - 8 = 72 and
// 120 + 8 = 128. A secondary opening 10 ft wide at 96 ft with vertical walls (95 to 105)
// lowers the middle further.
struct BreachStart {
    std::vector<float> base_sta{0.0f, 100.0f, 200.0f}, base_el{108.0f, 108.0f, 108.0f};
    std::vector<float> hw_sta{0.0f, 150.0f, 200.0f};
    lw_layout l;
    lw_calc c;
    breach_i br{};
    BreachStart() {
        l.sta = {0.0f, 150.0f, 200.0f};
        l.hw_cell = {0, 1};
        l.tw_cell = {0, 0};
        l.hw_sta = hw_sta;
        l.tw_sta = {0.0f, 200.0f};
        c.size_for(l);
        br.sta_cl = 1100.0f;
        br.width = 40.0f;
        br.elev = 100.0f;
        br.ss_left = br.ss_right = 1.0f;
        br.width_2 = 10.0f;
        br.elev_2 = 96.0f;
        br.ss_left_2 = br.ss_right_2 = 0.0f;
        br.is_active = true;
    }
    lw_start_in input(int npr = 1) {
        lw_start_in in;
        in.npr = npr;
        in.wcrest_sta = base_sta;
        in.wcrest_el = base_el;
        in.breach = &br;
        in.base_sta = base_sta;
        in.base_el = base_el;
        in.hw_sta = hw_sta;
        in.sta_offset = 1000.0f;
        return in;
    }
};

// Elevation of a crest line at x (linear between its points).
float cut_crest_at(const lw_start_out& o, float x) {
    for (std::size_t j = 0; j + 1 < o.wcrest_sta.size(); ++j)
        if (x >= o.wcrest_sta[j] && x <= o.wcrest_sta[j + 1] && o.wcrest_sta[j + 1] > o.wcrest_sta[j])
            return o.wcrest_el[j] + (o.wcrest_el[j + 1] - o.wcrest_el[j]) * (x - o.wcrest_sta[j]) /
                                        (o.wcrest_sta[j + 1] - o.wcrest_sta[j]);
    return std::nanf("");
}

TEST(LateralBeg, BreachThatHasStartedCutsItsOpeningIntoTheCrest) {
    struct Case {
        const char* what;
        bool is_second, is_piping, is_cut;
        float elmin_weir, el_pipe;
        std::vector<std::pair<float, float>> at;  // crest elevation at stations (working)
    };
    const float undef = 3.4e38f;
    const Case cases[] = {
        {"one open opening", false, false, true, 100.0f, 0.0f,
         {{0, 108}, {72, 108}, {76, 104}, {80, 100}, {100, 100}, {120, 100}, {124, 104}, {128, 108}, {150, 108}, {200, 108}}},
        {"secondary open as well", true, false, true, 96.0f, 0.0f,
         {{72, 108}, {80, 100}, {94.9f, 100}, {95.1f, 96}, {100, 96}, {104.9f, 96}, {105.1f, 100}, {128, 108}}},
        {"secondary still a pipe: the first opening alone", true, true, true, 100.0f, 96.0f,
         {{72, 108}, {80, 100}, {100, 100}, {128, 108}}},
        {"only a pipe: the crest stays", false, true, false, 108.0f, 100.0f, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        BreachStart b;
        b.br.is_second = k.is_second;
        b.br.is_piping = k.is_piping;
        const lw_start_in in = b.input();
        lw_start_out out;
        lw_beg(in, b.l, b.c, out);
        EXPECT_EQ(out.is_crest_cut, k.is_cut);
        EXPECT_EQ(b.c.elmin_weir, k.elmin_weir);
        EXPECT_EQ(b.c.elmin_all, k.elmin_weir);  // no gates, culverts or rating curve
        if (k.is_piping) {
            EXPECT_EQ(b.c.el_pipe, k.el_pipe);
        }
        if (!k.is_cut) {
            EXPECT_EQ(b.c.brch_sta_l, undef);
            EXPECT_EQ(b.c.brch_sta_r, undef);
            ASSERT_EQ(out.crest_a.size(), 2u) << "the crest lines of the structure's own crest";
            continue;
        }
        EXPECT_ABS(b.c.brch_sta_l, 72.0f, 1e-4);
        EXPECT_ABS(b.c.brch_sta_r, 128.0f, 1e-4);
        EXPECT_TRUE(out.is_brch_span);
        EXPECT_ABS(out.brch_sta1, 72.0f, 1e-4);
        EXPECT_ABS(out.brch_sta2, 128.0f, 1e-4);
        ASSERT_GE(out.wcrest_sta.size(), 2u);
        EXPECT_EQ(out.wcrest_sta.front(), 0.0f);
        EXPECT_EQ(out.wcrest_sta.back(), 200.0f);
        for (const auto& [x, z] : k.at) EXPECT_ABS(cut_crest_at(out, x), z, 1e-3) << "at " << x;
        EXPECT_EQ(std::count(out.wcrest_sta.begin(), out.wcrest_sta.end(), 150.0f), 1) << "the section station put back";
        // The crest lines are those of the cut crest: the left slope from (72, 108) to (80, 100).
        ASSERT_EQ(out.crest_a.size(), out.wcrest_sta.size() - 1);
        for (std::size_t j = 0; j < out.crest_a.size(); ++j) {
            if (out.wcrest_sta[j] != 72.0f && std::fabs(out.wcrest_sta[j] - 72.0f) > 1e-4f) continue;
            EXPECT_ABS(out.crest_a[j], -1.0f, 1e-5);
            EXPECT_ABS(out.crest_c[j], 180.0f, 1e-3);
        }
    }
    // A later profile recomputes the crest lines of a started breach; a breach that has not
    // started leaves the crest, its edges and, in a later profile, the crest lines alone.
    BreachStart b;
    lw_start_out out;
    lw_beg(b.input(3), b.l, b.c, out);
    EXPECT_TRUE(out.is_crest_cut);
    EXPECT_EQ(b.c.elmin_weir, 100.0f);
    b.br.is_active = false;
    out.crest_a = {1.0f};
    b.c.elmin_weir = 50.0f;
    lw_beg(b.input(3), b.l, b.c, out);
    EXPECT_FALSE(out.is_crest_cut);
    EXPECT_EQ(b.c.brch_sta_l, undef);
    EXPECT_EQ(out.crest_a, std::vector<float>{1.0f});
    EXPECT_EQ(b.c.elmin_weir, 50.0f);
}

// The earlier run's secondary opening comes in before the crest is cut: a later profile of a
// post-processing run reads it at its time (row 3, 13 columns: 10 ft at 96 ft, vertical walls)
// and the crest is then lowered to 96 ft; profile 1 reads nothing.
TEST_F(LateralStart, BreachStartTakesTheEarlierRunsSecondaryOpeningFirst) {
    const std::vector<float> before = {100.0f, 90.0f, 40.0f, 100.0f, 1.0f, 1.0f, 300.0f, 4.0f, 75.0f, nan, nan, nan, nan};
    const std::vector<float> at = {100.0f, 90.0f, 40.0f, 100.0f, 1.0f, 1.0f, 300.0f, 4.0f, 75.0f, 10.0f, 96.0f, 0.0f, 0.0f};
    EarlierRun run(dir.file("s.hdf"), {}, {}, {before, before, at, at});
    for (int n_prof : {1, 2}) {
        SCOPED_TRACE(n_prof);
        BreachStart b;
        lw_start_in in = b.input(2);
        in.earlier = &run.ids;
        in.n_prof = n_prof;
        in.prof_name = "16MAR2019 0000";
        lw_start_out out;
        lw_beg(in, b.l, b.c, out);
        EXPECT_EQ(b.br.is_second, n_prof == 2);
        EXPECT_EQ(b.c.elmin_weir, n_prof == 2 ? 96.0f : 100.0f);
        EXPECT_ABS(cut_crest_at(out, 100.0f), n_prof == 2 ? 96.0f : 100.0f, 1e-4);
    }
}

}  // namespace
}  // namespace wep

namespace wep {
namespace {

// The start of a structure's record as a working record is loaded, through the hook of the
// structure records that connect_lateral_record_start installs: the lowest elevations from the record's culvert
// groups (the higher effective invert of each), gates, crest in use and outlet rating curve, written
// into the record and the computation state's words (truth: hand values of the record).
TEST(LateralBegRecord, StartElevationsFromTheRecord) {
    connect_lateral_record_start();
    ASSERT_TRUE(static_cast<bool>(structure_hooks::lw_beg));
    l_weir_i rec;
    rec.nlw = 1;
    rec.is_clv = true;
    rec.num_clv = 2;
    rec.clvrt(1).inv_us = rec.clvrt(1).inv_us_eff = 100.5f;
    rec.clvrt(1).inv_ds = rec.clvrt(1).inv_ds_eff = 100.0f;
    // Group 2 filled 0.5 ft deep: its effective inverts count.
    rec.clvrt(2).inv_us = 98.5f;
    rec.clvrt(2).inv_ds = 99.0f;
    rec.clvrt(2).inv_us_eff = 99.0f;
    rec.clvrt(2).inv_ds_eff = 99.5f;
    rec.num_gate = 2;
    rec.gate(1).invert = 101.0f;
    rec.gate(2).invert = 100.8f;
    rec.crest.num_pt = 3;
    rec.crest.sta_a.allocate(3);
    rec.crest.elev_a.allocate(3);
    const float sta[] = {0, 50, 120}, el[] = {104, 103.5f, 105};
    for (int j = 1; j <= 3; ++j) {
        rec.crest.sta_a(j) = sta[j - 1];
        rec.crest.elev_a(j) = el[j - 1];
    }
    rec.num_rc = 2;
    rec.rc_elev(1) = 98.0f;
    rec.rc_elev(2) = 101.0f;
    struct Case {
        bool is_rc, is_stage;
        float elmin_rc, elmin_all;
    } cases[] = {
        {false, false, 3.4e38f, 99.5f},   // no curve: the culverts are lowest
        {true, true, 98.0f, 98.0f},       // a stage-keyed curve: its first stage
        {true, false, -3.4e38f, -3.4e38f} // a curve of another kind has no lower limit
    };
    node nd;
    nd.q = 300.0f;
    for (const Case& c : cases) {
        rec.is_rc = c.is_rc;
        rec.is_rc_elmin = c.is_stage;
        l_weir_c lwc;
        structure_hooks::lw_beg(rec.nsec, nd, rec, lwc, 1);
        EXPECT_EQ(rec.elmin_rc, c.elmin_rc);
        EXPECT_EQ(rec.elmin_gate, 100.8f);
        EXPECT_EQ(lwc.w_76(lw_c_word::el_clv_min), 99.5f);
        EXPECT_EQ(lwc.w_76(lw_c_word::el_gate_min), 100.8f);
        EXPECT_EQ(lwc.w_76(lw_c_word::elmin_weir), 103.5f);
        EXPECT_EQ(lwc.w_76(lw_c_word::elmin_lrc), c.elmin_rc);
        EXPECT_EQ(lwc.w_76(lw_c_word::elmin_all), c.elmin_all);
        EXPECT_EQ(lwc.w_76(lw_c_word::brch_sta_l), 3.4e38f);
        EXPECT_EQ(lwc.w_76(lw_c_word::brch_sta_r), 3.4e38f);
    }
    // A piping breach starts its pipe at the breach bottom, or at the secondary opening's.
    rec.breach.is_active = rec.breach.is_piping = true;
    rec.breach.elev = 97.0f;
    rec.breach.elev_2 = 96.0f;
    for (bool second : {false, true}) {
        rec.breach.is_second = second;
        l_weir_c lwc;
        structure_hooks::lw_beg(rec.nsec, nd, rec, lwc, 1);
        EXPECT_EQ(lwc.w_76(lw_c_word::el_pipe), second ? 96.0f : 97.0f);
    }
    structure_hooks::reset();
}

}  // namespace
}  // namespace wep

#include "tools/engine_read.h"
#include "validation/validation_fixture.h"

namespace wep {
namespace {

// The plan's lateral structures in the steady profile: a levee (crest 108 ft, 200 ft long at
// Creek Main 1800) whose breach has started, 40 ft wide at 100 ft with 1:1 slopes at the
// crest's middle, starts the profile on the crest cut by the opening (lowest point 100 ft, the
// opening's edges where its slopes reach 108 ft: 100 - 20 - 8 and 100 + 20 + 8 working
// stations), and the next profile without an open breach starts on the structure's own crest
// again (truth: hand values of the plan's crest and opening).
TEST(LateralBegSteady, ProfileStartsOnTheCrestItsBreachCut) {
    namespace tv = test::validation;
    tv::LeveeBreach lv;
    nlohmann::json plan{{"units", "us"},
                        {"stem", "levee"},
                        {"rivers", nlohmann::json::array({nlohmann::json{
                                       {"name", "Creek"},
                                       {"reaches", {tv::spill_reach(nlohmann::json{{0, 200}, {1, 200}})}}}})},
                        {"storage_areas", nlohmann::json::array({nlohmann::json{
                                              {"name", "Pond"}, {"curve", {{95, 0}, {115, 4000}}}, {"initial_elevation", 96}}})},
                        {"structures", nlohmann::json::array({tv::levee_structure(lv, "Pond")})},
                        {"simulation", {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,0100"}, {"interval", "2MIN"}}}};
    test::read_through_engine(plan);
    ASSERT_GE(mod_data::l_weir_i_a.ubound(), 1);
    l_weir_i& rec = mod_data::l_weir_i_a(1);
    ASSERT_TRUE(rec.is_breach);
    lw_steady_struct* s = lw_steady_struct_of(1);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->is_ok);
    const std::vector<float> own = s->so->wcrest_sta;
    const std::size_t own_lines = s->crest.size();
    const float mid = 0.5f * (s->so->ocrest_sta.front() + s->so->ocrest_sta.back());
    rec.breach.is_active = true;
    rec.breach.sta_cl = mid + s->so->adj;
    rec.breach.width = 40.0f;
    rec.breach.elev = 100.0f;
    rec.breach.ss_left = rec.breach.ss_right = 1.0f;
    job_c jc = mod_data::job_c_sav;
    jc.is_unsteady = true;  // the breach block as the run left it
    lw_steady_profile_start(jc);
    EXPECT_TRUE(s->is_crest_cut);
    EXPECT_EQ(s->c.elmin_weir, 100.0f);
    EXPECT_ABS(s->c.brch_sta_l, mid - 28.0f, 1e-3);
    EXPECT_ABS(s->c.brch_sta_r, mid + 28.0f, 1e-3);
    EXPECT_EQ(s->crest.size() + 1, s->so->wcrest_sta.size()) << "one crest line per segment of the cut crest";
    EXPECT_EQ(*std::min_element(s->so->wcrest_el.begin(), s->so->wcrest_el.end()), 100.0f);
    rec.breach.is_active = false;
    lw_steady_profile_start(jc);
    EXPECT_FALSE(s->is_crest_cut);
    EXPECT_EQ(s->so->wcrest_sta, own);
    EXPECT_EQ(s->crest.size(), own_lines);
    EXPECT_EQ(s->c.brch_sta_l, 3.4e38f);
}

}  // namespace
}  // namespace wep
