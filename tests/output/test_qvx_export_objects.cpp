// Hydrographs of storage areas, connections, 2D boundary lines, pumps and structures written
// to the store from a result file the test builds with the HDF5 C API (the datasets and
// attributes as the result writer lays them out), read back through the test's decoder of
// the store layout. Truth: the values the test put into the result file, hand-computed line
// stages, and the naming tables of the object kinds.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/text.h"
#include "output/qvx_export_objects.h"
#include "qvx/store_open.h"
#include "qvx/store_params.h"
#include "qvxdump/store_decode.h"
#include "services/clock.h"
#include "state/inline_structure.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_output.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/q2d_area.h"
#include "state/result_generations.h"
#include "state/run_options.h"
#include "state/scratch.h"
#include "state/unsteady_series.h"
#include "state/gates_breaches.h"
#include "test_util.h"

namespace wep {
namespace {

namespace qx = qvx_export;
namespace ho = mod_hdf_output;
namespace qc = qvxdecode::cat;
namespace qr = qvxdecode::regular;

constexpr int32_t rows = 5;  // written output rows of the test block
// The block starts on 15 March 2024 at 01:00 with hourly values: in the month block of
// 1HOUR series (slot 1 = 01 March 01:00) its first value is slot 14 * 24 + 1.
constexpr int32_t first_slot = 14 * 24 + 1;
const std::string d_part = "01MAR2024", f_part = "TESTPLAN";

// A [rows][cols] float dataset with the given values (row by row) in group g.
hid_t make_dataset(hid_t g, const std::string& name, int32_t cols, const std::vector<float>& v) {
    const hsize_t dims[2] = {static_cast<hsize_t>(rows), static_cast<hsize_t>(cols)};
    const hid_t s = H5Screate_simple(2, dims, nullptr);
    const hid_t d = H5Dcreate2(g, name.c_str(), H5T_NATIVE_FLOAT, s, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    EXPECT_GE(d, 0) << name;
    if (!v.empty()) H5Dwrite(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
    H5Sclose(s);
    return d;
}

// The [columns][2] name/units attribute of 32-character texts, as the result writer holds it.
void name_units(hid_t d, const char* attr, const std::vector<std::pair<std::string, std::string>>& cols) {
    std::string buf;
    for (const auto& [n, u] : cols) buf += fit(n, 32) + fit(u, 32);
    const hsize_t dims[2] = {cols.size(), 2};
    const hid_t s = H5Screate_simple(2, dims, nullptr);
    const hid_t t = H5Tcopy(H5T_C_S1);
    H5Tset_size(t, 32);
    H5Tset_strpad(t, H5T_STR_SPACEPAD);
    const hid_t a = H5Acreate2(d, attr, t, s, H5P_DEFAULT, H5P_DEFAULT);
    H5Awrite(a, t, buf.data());
    H5Aclose(a);
    H5Tclose(t);
    H5Sclose(s);
}

// value of row r (1-based), column c (1-based) of a test dataset: distinct for every cell
float cell(int32_t r, int32_t c, float base) { return base + 10.0f * static_cast<float>(c) + 0.25f * static_cast<float>(r); }

std::vector<float> grid(int32_t cols, float base) {
    std::vector<float> v;
    for (int32_t r = 1; r <= rows; ++r)
        for (int32_t c = 1; c <= cols; ++c) v.push_back(cell(r, c, base));
    return v;
}

struct ObjectExport : ::testing::Test {
    FakeClock clock;
    ScopedClock use{clock};
    test::TempDir dir;
    test::CaptureOutput out;
    hid_t file = -1;
    std::vector<hid_t> opened;

    ObjectExport() {
        LocalTime lt;
        lt.year = 2024, lt.month = 3, lt.day = 20;
        clock.set_local_time(lt);
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
        file = H5Fcreate(dir.file("res.hdf").c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
        mod_data::set_unit_factors(false);
        mod_un_con::is_adapt_time_step = false;
        ho::ob_a.allocate(1);
        mod_hdf::mod_hdf_ob_hdf_init(1);
        ob& b = block();
        qx::num_written(b) = rows;
        b.date_start = "15MAR2024";
        b.ch_time_start = "0100";
        b.qvx_e_part = fit("1HOUR", 64);
        b.qvx_f_part = fit(f_part, 64);
    }
    ~ObjectExport() override {
        for (hid_t d : opened) H5Dclose(d);
        if (file >= 0) H5Fclose(file);
    }
    ob& block() { return ho::ob_a(1); }
    ob_hdf& ids() { return mod_hdf::ob_hdf_a(1); }
    hid_t dataset(const std::string& name, int32_t cols, const std::vector<float>& v) {
        const hid_t d = make_dataset(file, name, cols, v);
        opened.push_back(d);
        return d;
    }
    void open_store(const std::string& name) {
        mod_qvx::ifltab.fill(0);
        qvx::zset("MLEVEL", "", 0);
        int32_t st = -1;
        qvx::zopen(mod_qvx::ifltab, dir.file(name), st);
        ASSERT_EQ(st, 0);
    }
    qc::Image close_store(const std::string& name) {
        qvx::zclose(mod_qvx::ifltab);
        return qvxdecode::file::read_bytes(dir.file(name));
    }
    static void node_at(int32_t n, int32_t type, const std::string& river, const std::string& reach,
                        const std::string& rs, const std::string& name) {
        if (mod_data::node_a.ubound() < n) mod_data::node_a.grow(n);
        node& nd = mod_data::node_a(n);
        nd.node_type = type;
        nd.river_name = fit(river, 16);
        nd.reach_name = fit(reach, 16);
        nd.rs_text = fit(rs, 8);
        nd.node_name = fit(name, 16);
    }
};

// The stored block of one series: its units, type and the block values of the test rows.
struct series_read {
    bool found = false;
    std::string units, type;
    std::vector<double> values;
};

series_read read_series(const qc::Image& img, const std::string& a, const std::string& b, const std::string& c) {
    series_read s;
    const std::string path = "/" + a + "/" + b + "/" + c + "/" + d_part + "/1HOUR/" + f_part + "/";
    const auto blk = qr::read_block(img, upper(path));
    if (!blk) return s;
    s.found = true;
    s.units = blk->units;
    s.type = blk->type;
    for (int32_t k = 0; k < rows && first_slot - 1 + k < static_cast<int32_t>(blk->values.size()); ++k)
        s.values.push_back(blk->values[static_cast<std::size_t>(first_slot - 1 + k)]);
    return s;
}

// The column c of a test grid as the rows of a series.
std::vector<double> column(int32_t c, float base) {
    std::vector<double> v;
    for (int32_t r = 1; r <= rows; ++r) v.push_back(cell(r, c, base));
    return v;
}

// ---------------------------------------------------------------------------------------
// Storage areas

// The chunk bound of the chunked reader, by hand: 250 x 200000 = 5e7 > 2.56e7 gives
// 2.56e7 / 200000 = 128 areas a read; more than 12.8 million rows give one area a read.
TEST(QvxStoreChunk, ChunkColumnsFollowTheBound) {
    struct Case {
        int32_t ns, nw, want;
    };
    for (const Case& c : {Case{250, 200000, 128}, Case{2, 12800001, 1}, Case{3, 5, 3}, Case{0, 5, 0},
                          Case{128, 200000, 128}, Case{129, 200000, 128}, Case{5, 0, 5}})
        EXPECT_EQ(qx::qvx_store_chunk_columns(c.ns, c.nw), c.want) << c.ns << " x " << c.nw;
}

// Chunked (in chunks of 2 of the 3 areas: slots 1-2, then 3 alone) and per-area writers
// store the same records; their values are the result columns; names and units as
// tabulated, a blank name giving an empty B part.
TEST_F(ObjectExport, ChunkedAndPerAreaStorageWritersStoreIdenticalRecords) {
    const std::vector<std::string> names = {"Pond 3", "North Lake", ""};
    mod_data::store_a.allocate(4);
    for (int k = 0; k < 3; ++k) mod_data::store_a(k + 2).name = fit(names[static_cast<std::size_t>(k)], 16);
    ob& b = block();
    b.num_store = 3;
    b.store_pt_a.allocate(3);
    for (int k = 1; k <= 3; ++k) b.store_pt_a(k) = k + 1;  // areas 2, 3, 4 of the model
    ids().store_wsel_dset_id = dataset("ws", 3, grid(3, 100.0f));
    ids().store_flow_dset_id = dataset("q", 3, grid(3, -50.0f));

    hdf_c_rec hc;
    qx::block_clock clk;
    open_store("chunked.qvx");
    qx::qvx_write_hydro_store_chunked(hc, b, 1, clk, 2 * rows);
    const qc::Image chunked = close_store("chunked.qvx");
    open_store("per_area.qvx");
    qx::qvx_write_hydro_store_old(hc, b, 1, clk);
    const qc::Image per_area = close_store("per_area.qvx");

    for (int k = 0; k < 3; ++k) {
        const std::string& n = names[static_cast<std::size_t>(k)];
        for (const auto& [c, base, units] : {std::tuple{"STAGE", 100.0f, "FEET    "}, {"NET INFLOW", -50.0f, "CFS     "}}) {
            const series_read s1 = read_series(chunked, "STORAGE AREA", n, c);
            const series_read s2 = read_series(per_area, "STORAGE AREA", n, c);
            ASSERT_TRUE(s1.found && s2.found) << n << " " << c;
            EXPECT_EQ(s1.values, column(k + 1, base)) << n << " " << c;
            EXPECT_EQ(s2.values, s1.values);
            EXPECT_EQ(s1.units, units);
            EXPECT_EQ(s2.units, units);
            EXPECT_EQ(s1.type, "INST-VAL");
            EXPECT_EQ(s2.type, "INST-VAL");
        }
    }
    // no other records: 3 areas x 2 series in each file
    EXPECT_FALSE(read_series(chunked, "STORAGE AREA", "Pond 3", "FLOW").found);
}

// The elapsed-time line comes once per block, after 15 s, and not when the switch was
// already taken (the lateral writer's line of the same block).
TEST_F(ObjectExport, StorageLineOnceAfterFifteenSeconds) {
    mod_data::store_a.allocate(1);
    mod_data::store_a(1).name = fit("A", 16);
    ob& b = block();
    b.num_store = 1;
    b.store_pt_a.allocate(1);
    b.store_pt_a(1) = 1;
    ids().store_wsel_dset_id = dataset("ws", 1, grid(1, 1.0f));
    ids().store_flow_dset_id = dataset("q", 1, grid(1, 2.0f));
    hdf_c_rec hc;
    open_store("s.qvx");
    qx::block_clock clk{0.0, true};
    clock.set_seconds(15.0);
    qx::qvx_write_hydro_store_old(hc, b, 1, clk);
    EXPECT_EQ(out.text().find("Writing Storage Areas to QVX"), std::string::npos);
    clock.set_seconds(15.5);
    qx::qvx_write_hydro_store(hc, b, 1, clk);
    qx::qvx_write_hydro_store_old(hc, b, 1, clk);
    const std::string t = out.text();
    const auto at = t.find("Writing Storage Areas to QVX");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(t.find("Writing Storage Areas to QVX", at + 1), std::string::npos);
    EXPECT_FALSE(clk.is_first);
    qx::block_clock taken{0.0, false};
    qx::qvx_write_hydro_store(hc, b, 1, taken);
    EXPECT_EQ(out.text().find("Writing Storage Areas to QVX", at + 1), std::string::npos);
    qvx::zclose(mod_qvx::ifltab);
}

// ---------------------------------------------------------------------------------------
// Storage-area connections

// Three records per connection with the run's unit labels in their own case: "cfs" and
// "Feet" (not the storage areas' "CFS" and "FEET"), "m3/s" and "Meters" in metric runs.
TEST_F(ObjectExport, ConnectionSeriesKeepTheCaseOfTheUnitLabels) {
    struct Case {
        bool metric;
        const char *q, *z;
    };
    for (const Case& u : {Case{false, "cfs     ", "Feet    "}, Case{true, "m3/s    ", "Meters  "}}) {
        mod_data::set_unit_factors(u.metric);
        mod_data::is_metric = u.metric;
        node_at(7, 9, "R", "X", "100", "Link One");
        ob& b = block();
        b.num_spec_con9 = 1;
        b.spec_con9_pt_a.allocate(1);
        b.spec_con9_pt_a(1) = 7;
        ids().spec_con9_id_a.allocate(1);
        ids().spec_con9_id_a(1) = dataset(u.metric ? "c9m" : "c9", 3, grid(3, 20.0f));
        hdf_c_rec hc;
        const std::string name = u.metric ? "m.qvx" : "us.qvx";
        open_store(name);
        qx::qvx_write_hydro_spec_con9(hc, b, 1);
        const qc::Image img = close_store(name);
        int col = 1;
        for (const auto& [c, units] : {std::pair{"FLOW-TOTAL", u.q}, {"STAGE-HW", u.z}, {"STAGE-TW", u.z}}) {
            const series_read s = read_series(img, "SA CONNECTION", "Link One", c);
            ASSERT_TRUE(s.found) << c;
            EXPECT_EQ(s.units, units) << c;
            EXPECT_EQ(s.values, column(col++, 20.0f)) << c;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Pump stations

// Flow, Stage HW, Stage TW, Stage Reference and two groups P1, P2: seven records, the
// reference column none; station-level names from the fixed replacements, group series
// under "station group" named by their units text.
TEST_F(ObjectExport, PumpSeriesNamedFromTheVariablesAttribute) {
    pump_i p;
    p.name = fit("Lift 2", 16);
    ob& b = block();
    b.num_pump = 1;
    b.pump_a.allocate(1);
    b.pump_a(1).num_var = 8;
    ids().pump_hdf_a.allocate(1);
    const hid_t d = dataset("pump", 8, grid(8, 0.0f));
    name_units(d, "Variables",
               {{"Flow", "cfs"}, {"Stage HW", "Feet"}, {"Stage TW", "Feet"}, {"Stage Reference", "Feet"},
                {"P1", "cfs"}, {"P1", "Pumps on"}, {"P2", "cfs"}, {"P2", "Pumps on"}});
    ids().pump_hdf_a(1).dset_id = d;
    hdf_c_rec hc;
    open_store("p.qvx");
    qx::qvx_write_hydro_pump(hc, b, 1, p, 1);
    const qc::Image img = close_store("p.qvx");
    struct Want {
        const char *b, *c, *units;
        int col;
    };
    for (const Want& w : {Want{"Lift 2", "FLOW-TOTAL", "cfs     ", 1}, Want{"Lift 2", "STAGE-HW", "Feet    ", 2},
                          Want{"Lift 2", "STAGE-TW", "Feet    ", 3}, Want{"Lift 2 P1", "FLOW-PUMP", "cfs     ", 5},
                          Want{"Lift 2 P1", "PUMPS ON", "Pumps on", 6}, Want{"Lift 2 P2", "FLOW-PUMP", "cfs     ", 7},
                          Want{"Lift 2 P2", "PUMPS ON", "Pumps on", 8}}) {
        const series_read s = read_series(img, "PUMP STATION", w.b, w.c);
        ASSERT_TRUE(s.found) << w.b << " " << w.c;
        EXPECT_EQ(s.units, w.units);
        EXPECT_EQ(s.values, column(w.col, 0.0f)) << w.b << " " << w.c;
    }
    EXPECT_FALSE(read_series(img, "PUMP STATION", "Lift 2", "Stage Reference").found);
    EXPECT_FALSE(read_series(img, "PUMP STATION", "Lift 2 Stage Reference", "FLOW-PUMP").found);
}

// The naming rule of one column, case by case.
TEST(QvxPumpNames, ColumnNamingTable) {
    struct Case {
        int col;
        const char *name, *units;
        bool skip;
        const char *b, *c, *u;
    };
    for (const Case& k : {Case{1, "FLOW-TOTAL", "m3/s", false, "St", "FLOW-TOTAL", "m3/s    "},
                          Case{4, "Stage Reference", "Feet", true, "", "", ""},
                          Case{6, "Stage Reference", "cfs", true, "", "", ""},
                          Case{5, "Big one", "Pumps on", false, "St Big one", "PUMPS ON", "Pumps on"},
                          Case{5, "Big one", "Pumps on  x", false, "St Big one", "FLOW-PUMP", "Pumps on"},
                          Case{4, "G", "a long units text", false, "St G", "FLOW-PUMP", "a long u"}}) {
        const qx::pump_series_name s = qx::qvx_pump_series_name(fit("St", 16), k.col, fit(k.name, 32), fit(k.units, 32));
        EXPECT_EQ(s.skip, k.skip) << k.name;
        if (k.skip) continue;
        EXPECT_EQ(s.b_part, k.b);
        EXPECT_EQ(s.c_part, k.c);
        EXPECT_EQ(s.units, k.u);
    }
}

// ---------------------------------------------------------------------------------------
// Structures

// The structure-variable translations; the four lateral names are not translated for an
// inline structure; names not in the table stay as stored.
TEST(QvxStructureNames, TranslationTable) {
    using s = qx::struct_suffix;
    struct Case {
        const char* stored;
        bool lateral;
        const char* c;
        s suffix;
    };
    for (const Case& k : {Case{"Total Flow", false, "FLOW-TOTAL", s::none}, Case{"Weir Flow", true, "FLOW-WEIR", s::none},
                          Case{"Total Gate Flow", false, "FLOW-GATE", s::gate_total},
                          Case{"Total Culvert Flow", true, "FLOW-CULVERT", s::culvert_total},
                          Case{"Rating Curve Flow", false, "FLOW-RATING CURVE", s::outlet_rc},
                          Case{"Time Series Flow", true, "FLOW-TIME SERIES", s::time_series},
                          Case{"Stage HW", false, "STAGE-HW", s::none}, Case{"Stage TW", true, "STAGE-TW", s::none},
                          Case{"Stage HW US", true, "STAGE-HW-US", s::none},
                          Case{"Stage HW DS", true, "STAGE-HW-DS", s::none},
                          Case{"Flow HW US", true, "FLOW-HW-US", s::none}, Case{"Flow HW DS", true, "FLOW-HW-DS", s::none},
                          Case{"Flow HW DS", false, "Flow HW DS", s::none},
                          Case{"Linear Routing Flow", true, "Linear Routing Flow", s::none}}) {
        const qx::struct_var_name t = qx::qvx_translate_struct_var(fit(k.stored, 32), k.lateral);
        EXPECT_EQ(t.c_part, k.c) << k.stored;
        EXPECT_EQ(t.suffix, k.suffix) << k.stored;
    }
    EXPECT_EQ(qx::qvx_struct_suffix_text(s::gate_total, ""), " GATE TOTAL");
    EXPECT_EQ(qx::qvx_struct_suffix_text(s::culvert_total, ""), " CULVERT TOTAL");
    EXPECT_EQ(qx::qvx_struct_suffix_text(s::outlet_rc, ""), " OUTLET RC");
    EXPECT_EQ(qx::qvx_struct_suffix_text(s::time_series, fit("Release", 16)), " Release");
    EXPECT_EQ(qx::qvx_breach_c_part("Breach Flow"), "Breach Flow");
    EXPECT_EQ(qx::qvx_breach_c_part("Breach Velocity   "), "Breach Velocity");
    EXPECT_EQ(qx::qvx_breach_c_part("Bottom-Width"), "Breach Bottom-Width");
    EXPECT_EQ(qx::qvx_breach_c_part("Breach Flow Area"), "Breach Breach Flow Area");
}

// An inline structure on a reach: the gate-total and time-series variables carry their
// suffixes and the next variable the plain base again; a gate group under "base name"
// with variable 1 translated and 2 kept; a piping breach of 7 series; units cut to 8.
TEST_F(ObjectExport, InlineStructureFamiliesAndSuffixes) {
    node_at(3, 5, "Big River", "Upper", "1500", "Dam");
    mod_data::i_weir_i_a.allocate(1);
    i_weir_i& iw = mod_data::i_weir_i_a(1);
    iw.nsec = 3;
    iw.num_gate = 1;
    iw.gate(1).name = fit("Sluice", 12);
    iw.q_ts_pt = 2;
    mod_un_data::hydro_other_a.allocate(2);
    mod_un_data::hydro_other_a(2).name = fit("Release", 16);
    iw.breach.breach_pt = 1;
    mod_un_data::levee_breach_con_a.allocate(1);
    mod_un_data::levee_breach_con_a(1).is_piping = true;
    ob& b = block();
    b.num_i_weir = 1;
    b.i_weir_a.allocate(1);
    b.i_weir_a(1) = ob_struc{4, 1, 0, -1, 0, -1};
    mod_hdf::mod_hdf_ob_i_weir_hdf_init(1, 1);
    mod_hdf::mod_hdf_ob_i_weir_gate_hdf_init(1, 1, 1);
    i_weir_hdf& ih = ids().i_weir_hdf_a(1);
    ih.dset_a[0] = dataset("sv", 4, grid(4, 1.0f));
    name_units(ih.dset_a[0], "Variable_Unit",
               {{"Total Flow", "cfs"}, {"Total Gate Flow", "cfs"}, {"Time Series Flow", "cfs"}, {"Stage HW", "Feet"}});
    ih.gate_hdf_a(1).dset_id = dataset("g", 2, grid(2, 2.0f));
    name_units(ih.gate_hdf_a(1).dset_id, "Variable_Unit", {{"Gate Flow", "cfs"}, {"Gate Opening", "Feet"}});
    ih.dset_a[1] = dataset("br", 7, grid(7, 3.0f));
    name_units(ih.dset_a[1], "Variable_Unit",
               {{"Bottom-Width", "Feet"}, {"Bottom-Elevation", "Feet"}, {"Left Side Slope", "Feet/Feet"},
                {"Right Side Slope", "Feet/Feet"}, {"Breach Flow", "cfs"}, {"Breach Velocity", "ft/s"},
                {"Top-Elevation", "Feet"}});
    hdf_c_rec hc;
    open_store("iw.qvx");
    qx::qvx_write_hydro_i_weir(hc, b, 1, iw, 1);
    const qc::Image img = close_store("iw.qvx");
    const std::string a = "Big River Upper", base = "1500 INL STRUCT";
    struct Want {
        std::string b, c, units;
        int col;
        float grid_base;
    };
    const std::vector<Want> want = {
        {base, "FLOW-TOTAL", "cfs     ", 1, 1.0f},
        {base + " GATE TOTAL", "FLOW-GATE", "cfs     ", 2, 1.0f},
        {base + " Release", "FLOW-TIME SERIES", "cfs     ", 3, 1.0f},
        {base, "STAGE-HW", "Feet    ", 4, 1.0f},
        {base + " Sluice", "FLOW-GATE", "cfs     ", 1, 2.0f},
        {base + " Sluice", "Gate Opening", "Feet    ", 2, 2.0f},
        {base, "Breach Bottom-Width", "Feet    ", 1, 3.0f},
        {base, "Breach Left Side Slope", "Feet/Fee", 3, 3.0f},
        {base, "Breach Flow", "cfs     ", 5, 3.0f},
        {base, "Breach Velocity", "ft/s    ", 6, 3.0f},
        {base, "Breach Top-Elevation", "Feet    ", 7, 3.0f},
    };
    for (const Want& w : want) {
        const series_read s = read_series(img, a, w.b, w.c);
        ASSERT_TRUE(s.found) << w.b << " / " << w.c;
        EXPECT_EQ(s.units, w.units) << w.c;
        EXPECT_EQ(s.values, column(w.col, w.grid_base)) << w.b << " / " << w.c;
    }
    EXPECT_FALSE(read_series(img, a, base + " GATE TOTAL", "STAGE-HW").found);
}

// A lateral structure whose headwater is a storage area: "SA CONNECTION" and its node name
// in every family; a gate group of four series; a culvert group of three; an overtopping
// breach of 9 with the doubled "Breach Breach Flow Area".
TEST_F(ObjectExport, LateralConnectionFamilies) {
    node_at(4, 6, "R", "X", "900", "Spill West");
    mod_data::l_weir_i_a.allocate(1);
    l_weir_i& lw = mod_data::l_weir_i_a(1);
    lw.nsec = 4;
    lw.is_hw_store() = true;  // the headwater is a storage area
    lw.num_gate = 1;
    lw.gate(1).name = fit("G1", 12);
    lw.num_clv = 1;
    lw.clvrt(1).name = fit("Pipes", 12);
    ob& b = block();
    b.num_lat = 1;
    b.lat_a.allocate(1);
    b.lat_a(1) = ob_struc{1, 1, 1, -1, -1, -1};
    mod_hdf::mod_hdf_ob_lat_hdf_init(1, 1);
    mod_hdf::mod_hdf_ob_lat_gate_hdf_init(1, 1, 1);
    mod_hdf::mod_hdf_ob_lat_cuv_hdf_init(1, 1, 1);
    lat_hdf& lh = ids().lat_hdf_a(1);
    lh.dset_a[0] = dataset("sv", 1, grid(1, 1.0f));
    name_units(lh.dset_a[0], "Variable_Unit", {{"Flow HW DS", "cfs"}});
    lh.gate_hdf_a(1).dset_id = dataset("g", 6, grid(6, 2.0f));
    name_units(lh.gate_hdf_a(1).dset_id, "Variable_Unit",
               {{"Gate Flow", "cfs"}, {"Gate Opening", "Feet"}, {"Stage HW", "Feet"}, {"Stage TW", "Feet"},
                {"Gate Area", "sq ft"}, {"Gate Submergence", ""}});
    lh.cuv_hdf_a(1).dset_id = dataset("c", 3, grid(3, 4.0f));
    name_units(lh.cuv_hdf_a(1).dset_id, "Variable_Unit", {{"Culvert Flow", "cfs"}, {"Stage HW", "Feet"}, {"Stage TW", "Feet"}});
    lh.dset_a[2] = dataset("br", 9, grid(9, 3.0f));
    name_units(lh.dset_a[2], "Variable_Unit",
               {{"Stage HW", "Feet"}, {"Stage TW", "Feet"}, {"Bottom-Width", "Feet"}, {"Bottom-Elevation", "Feet"},
                {"Left Side Slope", "Feet/Feet"}, {"Right Side Slope", "Feet/Feet"}, {"Breach Flow", "cfs"},
                {"Breach Velocity", "ft/s"}, {"Breach Flow Area", "sq ft"}});
    hdf_c_rec hc;
    open_store("lw.qvx");
    qx::qvx_write_hydro_lat(hc, b, 1, lw, 1);
    const qc::Image img = close_store("lw.qvx");
    struct Want {
        std::string b, c;
        int col;
        float grid_base;
    };
    const std::string n = "Spill West";
    for (const Want& w : {Want{n, "FLOW-HW-DS", 1, 1.0f}, Want{n + " G1", "FLOW-GATE", 1, 2.0f},
                          Want{n + " G1", "Gate Opening", 2, 2.0f}, Want{n + " G1", "Stage HW", 3, 2.0f},
                          Want{n + " G1", "Stage TW", 4, 2.0f}, Want{n + " Pipes", "FLOW-CULVERT", 1, 4.0f},
                          Want{n + " Pipes", "Stage HW", 2, 4.0f}, Want{n + " Pipes", "Stage TW", 3, 4.0f},
                          Want{n, "Breach Stage HW", 1, 3.0f}, Want{n, "Breach Flow", 7, 3.0f},
                          Want{n, "Breach Breach Flow Area", 9, 3.0f}}) {
        const series_read s = read_series(img, "SA CONNECTION", w.b, w.c);
        ASSERT_TRUE(s.found) << w.b << " / " << w.c;
        EXPECT_EQ(s.values, column(w.col, w.grid_base)) << w.b << " / " << w.c;
    }
    EXPECT_FALSE(read_series(img, "SA CONNECTION", n + " G1", "Gate Area").found);
    EXPECT_FALSE(read_series(img, "SA CONNECTION", n, "Breach Top-Elevation").found);
}

// An attribute that names fewer columns than the structure's count ends the run through
// the reader's failure lines instead of reading past it.
TEST_F(ObjectExport, ShortVariableAttributeStopsTheRun) {
    node_at(3, 5, "R", "X", "10", "");
    mod_data::i_weir_i_a.allocate(1);
    i_weir_i& iw = mod_data::i_weir_i_a(1);
    iw.nsec = 3;
    ob& b = block();
    b.i_weir_a.allocate(1);
    b.i_weir_a(1) = ob_struc{3, 0, 0, 0, 0, 0};
    mod_hdf::mod_hdf_ob_i_weir_hdf_init(1, 1);
    i_weir_hdf& ih = ids().i_weir_hdf_a(1);
    ih.dset_a[0] = dataset("sv", 3, grid(3, 1.0f));
    name_units(ih.dset_a[0], "Variable_Unit", {{"Total Flow", "cfs"}, {"Stage HW", "Feet"}});
    hdf_c_rec hc;
    open_store("bad.qvx");
    EXPECT_THROW(qx::qvx_write_hydro_i_weir(hc, b, 1, iw, 1), RunStop);
    EXPECT_NE(out.text().find("Subroutine QVX_WRITE_HYDRO_I_WEIR_VAR_HDF_GET"), std::string::npos);
    qvx::zclose(mod_qvx::ifltab);
}

// ---------------------------------------------------------------------------------------
// Groundwater connections

// Two records per connection: a reach connection under its node's river and reach and its
// station; a storage-area connection under "STORAGE AREA" and the storage area's node name,
// as the plot definitions name it. Only columns 1 and 2 of the dataset are stored.
TEST_F(ObjectExport, GroundwaterSeriesOfReachAndStorageConnections) {
    node_at(2, 1, "Big River", "Lower", "750", "");
    node_at(5, 8, "", "", "", "Marsh");
    mod_qvx_best::gw_qvx_best_a.allocate(2);
    mod_qvx_best::gw_qvx_best_a(1).node = 2;
    mod_qvx_best::gw_qvx_best_a(2).node = 5;
    mod_qvx_best::gw_qvx_best_a(2).is_store = true;
    ob& b = block();
    b.num_gw = 2;
    mod_hdf::mod_hdf_ob_gw_hdf_init(1, 2);
    ids().gw_hdf_a(1).dset_id = dataset("gw1", 4, grid(4, 7.0f));
    ids().gw_hdf_a(2).dset_id = dataset("gw2", 3, grid(3, 8.0f));
    hdf_c_rec hc;
    open_store("gw.qvx");
    qx::qvx_write_hydro_gw(hc, b, 1);
    const qc::Image img = close_store("gw.qvx");
    struct Want {
        const char *a, *b, *c, *units;
        int col;
        float base;
    };
    for (const Want& w : {Want{"Big River Lower", "750", "FLOW-GROUNDWATER INFLOW", "cfs     ", 1, 7.0f},
                          Want{"Big River Lower", "750", "STAGE-GROUNDWATER", "Feet    ", 2, 7.0f},
                          Want{"STORAGE AREA", "Marsh", "FLOW-GROUNDWATER INFLOW", "cfs     ", 1, 8.0f},
                          Want{"STORAGE AREA", "Marsh", "STAGE-GROUNDWATER", "Feet    ", 2, 8.0f}}) {
        const series_read s = read_series(img, w.a, w.b, w.c);
        ASSERT_TRUE(s.found) << w.a << " " << w.c;
        EXPECT_EQ(s.units, w.units);
        EXPECT_EQ(s.values, column(w.col, w.base)) << w.a << " " << w.c;
    }
}

// ---------------------------------------------------------------------------------------
// Adaptive time steps

// The stored rows drift from the hourly grid and the grid runs two hours past the last row:
// each series is resampled from its num_written rows and written with num_qvx values (a
// linear signal in time, so the resampled values are the signal at the regular times, the
// two past the end extrapolated). The boundary line's buffer grows to the larger count.
TEST_F(ObjectExport, AdaptiveStepsWriteTheRegularTimes) {
    mod_un_con::is_adapt_time_step = true;
    ob& b = block();
    const double day = 1.0 / 24.0;
    const std::vector<double> t = {0.0, 1.3 * day, 1.9 * day, 3.2 * day, 4.0 * day};
    b.time_a.allocate(rows);
    for (int r = 1; r <= rows; ++r) b.time_a(r) = t[static_cast<std::size_t>(r - 1)];
    constexpr int32_t nq = rows + 2;
    b.time_qvx_a.allocate(nq);
    for (int k = 1; k <= nq; ++k) b.time_qvx_a(k) = (k - 1) * day;
    const auto signal = [](double days) { return 100.0 + 48.0 * days; };  // 2 per hour
    std::vector<float> col;
    for (double x : t) col.push_back(static_cast<float>(signal(x)));
    node_at(7, 9, "R", "X", "1", "Link");
    b.num_spec_con9 = 1;
    b.spec_con9_pt_a.allocate(1);
    b.spec_con9_pt_a(1) = 7;
    ids().spec_con9_id_a.allocate(1);
    std::vector<float> three;
    for (float v : col) three.insert(three.end(), {v, v, v});
    ids().spec_con9_id_a(1) = dataset("c9", 3, three);
    mod_q2d::q2d_area_a.allocate(1);
    mod_q2d::q2d_area_a(1).name = fit("Basin", 64);
    mod_q2d::q2d_area_a(1).bc_stage_a.allocate(1);
    mod_q2d::q2d_area_a(1).bc_stage_a(1).name = fit("Tide", 64);
    b.q2d_a.allocate(1);
    b.q2d_a(1).num_stage = 1;
    b.q2d_a(1).stage_a.allocate(1);
    b.q2d_a(1).stage_a(1) = ob_q2d_bc{1, 1};
    ids().q2d_hdf_a.allocate(1);
    ids().q2d_hdf_a(1).stage_a.allocate(1);
    ids().q2d_hdf_a(1).stage_a(1).dset_id = dataset("f", 1, col);
    ids().q2d_hdf_a(1).stage_a(1).stage_dset_id = dataset("z", 1, col);
    hdf_c_rec hc;
    mod_qvx::d1_a.deallocate();
    mod_qvx::num_d1 = 0;
    open_store("a.qvx");
    qx::qvx_write_hydro_spec_con9(hc, b, 1);
    qx::qvx_write_hydro_q2d_bc_hdf(hc, b, 1, 1);
    const qc::Image img = close_store("a.qvx");
    const std::string path = "/SA CONNECTION/LINK/STAGE-TW/" + d_part + "/1HOUR/" + f_part + "/";
    for (const std::string& p : {path, "/BCLINE/BASIN: TIDE/FLOW/" + d_part + "/1HOUR/" + f_part + "/"}) {
        const auto blk = qr::read_block(img, p);
        ASSERT_TRUE(blk.has_value()) << p;
        for (int k = 0; k < nq + 2; ++k) {
            const double v = blk->values[static_cast<std::size_t>(first_slot - 1 + k)];
            if (k < nq)
                EXPECT_TRUE(test::near(v, signal(k * day), 0.0, 1e-4)) << p << " " << k << ": " << v;
            else
                EXPECT_EQ(v, -901.0) << p << " " << k;  // nothing written after the regular times
        }
    }
}

// A dataset the result writer did not leave open ends the run through the reader's lines;
// both storage-area readers name the same routine.
TEST_F(ObjectExport, ReaderFailuresNameTheirRoutine) {
    mod_data::store_a.allocate(1);
    node_at(1, 1, "R", "X", "1", "");
    mod_qvx_best::gw_qvx_best_a.allocate(1);
    mod_qvx_best::gw_qvx_best_a(1).node = 1;
    ob& b = block();
    b.num_store = 1;
    b.store_pt_a.allocate(1);
    b.store_pt_a(1) = 1;
    b.num_gw = 1;
    b.pump_a.allocate(1);
    b.pump_a(1).num_var = 3;
    hdf_c_rec hc;
    pump_i p;
    struct Case {
        std::function<void()> write;
        const char* routine;
    };
    qx::block_clock clk;
    const std::vector<Case> cases = {
        {[&] { qx::qvx_write_hydro_store(hc, b, 1, clk); }, "QVX_WRITE_HYDRO_STORE_VAR_HDF_GET"},
        {[&] { qx::qvx_write_hydro_store_old(hc, b, 1, clk); }, "QVX_WRITE_HYDRO_STORE_VAR_HDF_GET"},
        {[&] { qx::qvx_write_hydro_pump(hc, b, 1, p, 1); }, "QVX_WRITE_HYDRO_PUMP_VAR_HDF_GET"},
        {[&] { qx::qvx_write_hydro_gw(hc, b, 1); }, "QVX_WRITE_HYDRO_GW_VAR_HDF_GET"},
    };
    for (const Case& c : cases) {
        const std::size_t from = out.text().size();
        EXPECT_THROW(c.write(), RunStop) << c.routine;
        const std::string t = out.text().substr(from);
        EXPECT_NE(t.find("HDF_ERROR trying to use HDF output file"), std::string::npos) << c.routine;
        EXPECT_NE(t.find(std::string("Subroutine ") + c.routine), std::string::npos) << t;
    }
}

// ---------------------------------------------------------------------------------------
// 2D boundary-condition lines

// Lines of area "Basin": a normal-depth line whose designated cell is 2 (its stage that
// cell's, whatever the others), and a flow line of two cells with stages 10 and 12 and
// flows 1 and 3 (stage 10 + (0 x 1 + 2 x 3) / 4 = 11.5), flows of opposite sign cancelling
// in the total, all flows zero giving the lowest cell's stage.
TEST_F(ObjectExport, BoundaryLineTotalsAndStages) {
    mod_q2d::q2d_area_a.allocate(1);
    q2d_area& a = mod_q2d::q2d_area_a(1);
    a.name = fit("Basin", 64);
    a.bc_nd_a.allocate(1);
    a.bc_nd_a(1).name = fit("Outlet", 64);
    a.bc_nd_a(1).low_cell_pos = 2;
    a.bc_hydro_a.allocate(1);
    a.bc_hydro_a(1).name = fit("Inflow", 64);
    ob& b = block();
    b.q2d_a.allocate(1);
    ob_q2d& e = b.q2d_a(1);
    e.num_norm = 1, e.is_norm = true;
    e.norm_a.allocate(1);
    e.norm_a(1) = ob_q2d_bc{1, 1};
    e.num_flow = 1, e.is_flow = true;
    e.flow_a.allocate(1);
    e.flow_a(1) = ob_q2d_bc{1, 1};
    ids().q2d_hdf_a.allocate(1);
    q2d_hdf& q = ids().q2d_hdf_a(1);
    q.norm_a.allocate(1);
    q.flow_a.allocate(1);
    // normal-depth line, 3 cells: flows (5, -2, 1.5) per row, stages by cell
    std::vector<float> nq, nz, fq, fz;
    for (int r = 1; r <= rows; ++r) {
        nq.insert(nq.end(), {5.0f * r, -2.0f * r, 1.5f});
        nz.insert(nz.end(), {90.0f + r, 80.0f + r, 70.0f});
        const float s = r == rows ? 0.0f : 1.0f;  // the last row: no flow
        fq.insert(fq.end(), {1.0f * s, 3.0f * s});
        fz.insert(fz.end(), {10.0f, 12.0f});
    }
    q.norm_a(1).dset_id = dataset("nd - Flow", 3, nq);
    q.norm_a(1).stage_dset_id = dataset("nd - Stage", 3, nz);
    q.flow_a(1).dset_id = dataset("in - Flow", 2, fq);
    q.flow_a(1).stage_dset_id = dataset("in - Stage", 2, fz);
    hdf_c_rec hc;
    open_store("bc.qvx");
    qx::qvx_write_hydro_q2d_bc_hdf(hc, b, 1, 1);
    const qc::Image img = close_store("bc.qvx");

    const series_read nflow = read_series(img, "BCLINE", "Basin: Outlet", "FLOW");
    const series_read nstage = read_series(img, "BCLINE", "Basin: Outlet", "STAGE");
    const series_read iflow = read_series(img, "BCLINE", "Basin: Inflow", "FLOW");
    const series_read istage = read_series(img, "BCLINE", "Basin: Inflow", "STAGE");
    ASSERT_TRUE(nflow.found && nstage.found && iflow.found && istage.found);
    EXPECT_EQ(nflow.units, "CFS     ");
    EXPECT_EQ(nstage.units, "FEET    ");
    for (int r = 1; r <= rows; ++r) {
        const std::size_t k = static_cast<std::size_t>(r - 1);
        EXPECT_EQ(nflow.values[k], 5.0 * r - 2.0 * r + 1.5) << r;
        EXPECT_EQ(nstage.values[k], 80.0 + r) << r;
        EXPECT_EQ(iflow.values[k], r == rows ? 0.0 : 4.0) << r;
        EXPECT_EQ(istage.values[k], r == rows ? 10.0 : 11.5) << r;
    }
}

// The metric stage unit of a boundary line is "Meters" beside the flow's "M3/S"; an area
// and a line of 40 characters give a B part cut at 64 characters.
TEST_F(ObjectExport, BoundaryLineMetricUnitsAndLongNames) {
    mod_data::set_unit_factors(true);
    mod_data::is_metric = true;
    const std::string area(40, 'A'), line(40, 'L');
    mod_q2d::q2d_area_a.allocate(1);
    mod_q2d::q2d_area_a(1).name = fit(area, 64);
    mod_q2d::q2d_area_a(1).bc_stage_a.allocate(1);
    mod_q2d::q2d_area_a(1).bc_stage_a(1).name = fit(line, 64);
    ob& b = block();
    b.q2d_a.allocate(1);
    ob_q2d& e = b.q2d_a(1);
    e.num_stage = 1, e.is_stage = true;
    e.stage_a.allocate(1);
    e.stage_a(1) = ob_q2d_bc{1, 1};
    ids().q2d_hdf_a.allocate(1);
    q2d_hdf& q = ids().q2d_hdf_a(1);
    q.stage_a.allocate(1);
    q.stage_a(1).dset_id = dataset("f", 1, grid(1, 1.0f));
    q.stage_a(1).stage_dset_id = dataset("z", 1, grid(1, 50.0f));
    hdf_c_rec hc;
    open_store("m.qvx");
    qx::qvx_write_hydro_q2d_bc_hdf(hc, b, 1, 1);
    const qc::Image img = close_store("m.qvx");
    const std::string bpart = (area + ": " + line).substr(0, 64);
    const series_read f = read_series(img, "BCLINE", bpart, "FLOW");
    const series_read z = read_series(img, "BCLINE", bpart, "STAGE");
    ASSERT_TRUE(f.found && z.found);
    EXPECT_EQ(f.units, "M3/S    ");
    EXPECT_EQ(z.units, "Meters  ");
    EXPECT_EQ(f.values, column(1, 1.0f));
    EXPECT_EQ(z.values, column(1, 50.0f));  // a single cell: its own stage
}

}  // namespace
}  // namespace wep
