// Networks built by the plan builder from short descriptions, read back through the
// geometry reader and the table-file reader. Truth: the descriptions themselves
// (node ranges, stations, storage curves, junction branches) and byte offsets found
// by a test-side walk of the table file's sections; bad files are made by patching
// those bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/binary_stream.h"
#include "core/run_stop.h"
#include "core/text.h"
#include "input/read_siz.h"
#include "input/readin.h"
#include "input/rtable.h"
#include "planbuilder/plan_writer.h"
#include "services/host_protocol.h"
#include "services/mod_writ.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/profile_results.h"
#include "state/pump_storage.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/xs_tables.h"
#include "table_file_walk.h"
#include "test_util.h"

namespace wep {
namespace {

namespace pb = planbuilder;
using nlohmann::json;

json rect(const std::string& st, double inv, double len) {
    return json{{"station", st},
                {"shape", {{"type", "rectangle"}, {"width", 30}, {"height", 8}, {"invert", inv}}},
                {"n", {0.04, 0.03, 0.04}},
                {"lengths", {len, len, len}}};
}
json reach_j(const std::string& name, double inv0, int nxs, json up, json down, double q = 50) {
    json xs = json::array();
    for (int i = 0; i < nxs; ++i)
        xs.push_back(rect(std::to_string(1000 * (nxs - i)), inv0 - 0.5 * i, i + 1 < nxs ? 1000 : 0));
    return json{{"name", name}, {"initial_flow", q}, {"cross_sections", xs}, {"upstream", up}, {"downstream", down}};
}
json flow_bc() { return json{{"type", "flow_hydrograph"}, {"series", {{0, 50}, {1, 80}, {3, 50}, {24, 50}}}}; }
json normal_bc() { return json{{"type", "normal_depth"}, {"slope", 0.0005}}; }
json junc(const std::string& n) { return json{{"type", "junction"}, {"name", n}}; }
json store(const std::string& n) { return json{{"type", "storage_area"}, {"name", n}}; }
json sim() { return json{{"start", "01MAR2001,0000"}, {"end", "02MAR2001,0000"}, {"interval", "30SEC"}}; }

json confluence() {
    return {{"junctions", {{{"name", "J"}, {"length", 50}}}},
            {"rivers",
             {{{"name", "Main"},
               {"reaches", {reach_j("Up", 12, 3, flow_bc(), junc("J")), reach_j("Down", 10, 3, junc("J"), normal_bc(), 100)}}},
              {{"name", "Trib"}, {"reaches", {reach_j("T", 12, 2, flow_bc(), junc("J"))}}}}},
            {"simulation", sim()}};
}
json storage_areas() {
    return {{"storage_areas",
             {{{"name", "Pond"}, {"curve", {{5, 0}, {8, 30}, {12, 120}}}, {"initial_elevation", 6}},
              {{"name", "Lake"}, {"area", 40}, {"min_elevation", 2}}}},
            {"rivers",
             {{{"name", "R"},
               {"reaches", {reach_j("In", 12, 3, flow_bc(), store("Pond")), reach_j("Out", 8, 3, store("Pond"), store("Lake"))}}}}},
            {"simulation", sim()}};
}

using test::get_i4;
using test::put_i4;
std::size_t nsa_offset(const std::vector<uint8_t>& b) { return test::walk_table(b).nsa; }
test::TableLayout walk(const std::vector<uint8_t>& b) { return test::walk_table(b); }

class ReadNetwork : public ::testing::Test {
protected:
    void SetUp() override {
        units::close_all();
        reset_host_protocol();
        mod_writ::line_a.clear();
        mod_data::size = size_rec{};
        mod_data::job_c_sav = job_c{};
    }
    void TearDown() override { units::close_all(); }

    // Reads the geometry and unsteady opening records of description j.
    void read_geometry(const json& j) {
        d = pb::parse_description(j);
        m = pb::build_model(d);
        { std::ofstream(dir.file("n.x01")) << pb::geometry_file_text(m); }
        { std::ofstream(dir.file("n.b01")) << pb::unsteady_file_text(m); }
        units::open(51, dir.file("n.x01"), UnitForm::text, OpenStatus::old);
        units::open(39, dir.file("n.b01"), UnitForm::text, OpenStatus::old);
        job = job_c{};
        job.unit_geo = 51;
        job.unit_un = 39;
        bool is_log = false;
        read_siz(job, is_log);
        mod_data::md_init();
        mod_data::md_init_reach_j_ws(mod_data::size.num_reach, mod_data::size.num_junction, mod_data::size.num_xs);
        mod_profile::md_prof_init();
        readin(job, mod_data::reach, mod_data::junction, mod_data::total);
        table = pb::table_file_bytes(m);
    }
    void read_table() {
        BinaryReader in(table, "n.c01");
        rtable_read(in, job);
    }
    test::TempDir dir;
    pb::Description d;
    pb::PlanModel m;
    job_c job;
    std::vector<uint8_t> table;
};

// A confluence: node ranges and stations of every reach, the junction's branches,
// and the table file's sections against the description.
TEST_F(ReadNetwork, ConfluenceRoundTrip) {
    read_geometry(confluence());
    ASSERT_EQ(job.num_reach, 3);
    int n = 0;
    for (int r = 1; r <= 3; ++r) {
        const auto& dr = d.reaches[static_cast<std::size_t>(r - 1)];
        EXPECT_EQ(mod_data::reach(r).node_first, n + 1);
        for (const auto& xs : dr.sections) {
            ++n;
            EXPECT_EQ(rtrim(mod_data::node_a(n).rs_text), xs.station);
            EXPECT_EQ(rtrim(mod_data::node_a(n).river_name), dr.river);
            EXPECT_EQ(rtrim(mod_data::node_a(n).reach_name), dr.name);
        }
        EXPECT_EQ(mod_data::reach(r).node_last, n);
        EXPECT_EQ(rtrim(mod_data::reach(r).reach_name), dr.name);
    }
    EXPECT_EQ(job.num_node, n);
    const junction& jn = mod_data::junction(1);
    EXPECT_EQ(jn.num_us + jn.num_ds, 3);

    read_table();
    EXPECT_EQ(mod_cxs::ncs, n);
    EXPECT_EQ(mod_cbnd::nrch, 3);
    int i = 0;
    for (const auto& dr : d.reaches)
        for (const auto& xs : dr.sections) EXPECT_EQ(mod_cxs::xmile(++i), static_cast<float>(xs.station_value));
    // One property record per section in the model state, carrying the section's copy of elv.
    ASSERT_EQ(mod_data::cvar_xs_a.size(), static_cast<std::size_t>(n));
    for (int k = 1; k <= n; ++k) {
        EXPECT_EQ(mod_data::cvar_xs_a(k).elv, mod_cxs::elv(k));
        EXPECT_EQ(mod_data::cvar_xs_a(k).points_alloc(), std::max(mod_data::cvar_xs_a(k).np, 0));
    }
    EXPECT_EQ(rtrim(mod_cbnd::reach_name(2)), "Down");
    EXPECT_EQ(rtrim(mod_cbnd::rname(3)), "Trib T");
    EXPECT_EQ(mod_cbnd::icsu(2), 4);
    EXPECT_EQ(mod_cbnd::icsd(2), 6);
    for (int k = 1; k <= n; ++k) EXPECT_EQ(mod_tepo::node2ics(k), k);
    EXPECT_EQ(mod_ccomp::asky.size(), mod_ccomp::idia(mod_cbnd::nrow) + mod_ccomp::ileft(mod_cbnd::nrow));
}

// The inverts of the sections' tables, read with them, lie side by side in the order of the
// sections and are what the passes over every section read: each is its rectangle's invert
// as the description gives it (the reaches' first sections at 12, 10 and 12 ft, each next
// section half a foot lower).
TEST_F(ReadNetwork, TableInvertsSideBySide) {
    read_geometry(confluence());
    read_table();
    const std::vector<float> invert{12.0f, 11.5f, 11.0f, 10.0f, 9.5f, 9.0f, 12.0f, 11.5f};
    ASSERT_EQ(mod_cxs::ncs, static_cast<int32_t>(invert.size()));
    ASSERT_EQ(mod_data::cvar_invert_a.size(), invert.size());
    for (int k = 1; k <= mod_cxs::ncs; ++k) {
        EXPECT_EQ(mod_data::cvar_invert_a(k), invert[static_cast<std::size_t>(k - 1)]) << "section " << k;
        EXPECT_EQ(mod_data::table_invert(k), invert[static_cast<std::size_t>(k - 1)]) << "section " << k;
        EXPECT_EQ(mod_data::cvar_xs_a(k).z_min, invert[static_cast<std::size_t>(k - 1)]) << "section " << k;
    }
}

// Storage areas: records from the geometry file (curve or constant area, starting
// water surface) and from the table file (connections into sac_a, curves in ft3).
TEST_F(ReadNetwork, StorageAreasRoundTrip) {
    read_geometry(storage_areas());
    ASSERT_EQ(job.num_store, 2);
    const ::wep::store& pond = mod_data::store_a(1);
    EXPECT_EQ(rtrim(pond.name), "Pond");
    EXPECT_TRUE(pond.is_curve);
    EXPECT_EQ(pond.num_pt, 3);
    EXPECT_EQ(pond.el_a(2), 8.0f);
    EXPECT_EQ(pond.vol_a(3), 120.0f);
    EXPECT_EQ(pond.el_min, 5.0f);  // the first table elevation
    EXPECT_EQ(pond.wsel, 6.0f);
    const ::wep::store& lake = mod_data::store_a(2);
    EXPECT_FALSE(lake.is_curve);
    EXPECT_EQ(lake.area, 40.0f);
    EXPECT_EQ(lake.el_min, 2.0f);
    EXPECT_EQ(mod_data::total.num_store, 2);

    read_table();
    EXPECT_EQ(mod_storage::nsa, 2);
    EXPECT_EQ(mod_storage::nsavol(1), 3);
    EXPECT_REL(mod_storage::volsa(2, 1), 30.0 * 43560.0, 1e-6);  // acre-ft to ft3
    EXPECT_EQ(mod_storage::zsa(1), mod_storage::z0sa(1));
    EXPECT_EQ(mod_data::store_a(1).num_sac, mod_storage::nsac(1));
    EXPECT_GT(mod_data::store_a(1).num_sac, 0);
    EXPECT_EQ(mod_data::store_a(1).num_con, 0);  // registered later, at job initialisation
}

// A family of rating curves spliced into the families sections of a builder file:
// free-flow points and reverse elevation from doubles rounded to single precision,
// the flow direction, and one submerged curve.
TEST_F(ReadNetwork, FamilyOfRatingCurves) {
    read_geometry(confluence());
    mod_data::fam_rc_a.allocate(1);
    const std::size_t nm = static_cast<std::size_t>(job.num_node);
    const std::size_t at = table.size() - (4 + 16 * nm) - 8;  // the builder's empty families
    BinaryWriter w;
    w.i4(1);  // one family
    w.i4(0);  // skipped list
    for (int k = 0; k < 6; ++k) w.r4(0.0f);
    w.i4(2);
    w.r8(100.1);
    w.r8(0.0);
    w.i4(0);
    w.r8(104.3);
    w.r8(250.5);
    w.i4(0);
    w.r8(0.0);
    w.i4(-1);     // flow direction: negative only
    w.i4(0);
    w.r8(103.7);  // reverse elevation
    for (int k = 0; k < 15; ++k) w.r4(0.0f);
    w.i4(0);      // section 18: skipped value
    w.i4(1);      // one submerged curve
    w.i4(0);      // skipped list
    w.i4(1);
    w.r8(101.25);
    w.r8(102.5);
    w.r8(30.0);
    w.i4(0);
    std::vector<uint8_t> b(table.begin(), table.begin() + static_cast<long>(at));
    b.insert(b.end(), w.buffer().begin(), w.buffer().end());
    b.insert(b.end(), table.begin() + static_cast<long>(at) + 8, table.end());
    table = b;
    read_table();
    const fam_rc& f = mod_data::fam_rc_a(1);
    EXPECT_EQ(f.num_free, 2);
    EXPECT_EQ(f.free_elev(1), static_cast<float>(100.1));
    EXPECT_EQ(f.free_flow(2), static_cast<float>(250.5));
    EXPECT_EQ(f.flow_dir, -1);
    EXPECT_EQ(f.rev_elev, static_cast<float>(103.7));
    EXPECT_EQ(f.free_start, 2);
    EXPECT_EQ(f.num_curves, 1);
    EXPECT_EQ(f.curve(1).tw_elev, 101.25f);
    EXPECT_EQ(f.curve(1).flow(1), 30.0f);
    EXPECT_EQ(mod_tepo::node2ics(1), 1);  // the node maps after the families still line up
}

// A station text that is not a number gives 0 and reading goes on.
TEST_F(ReadNetwork, StationTextNotANumberReadsAsZero) {
    read_geometry(confluence());
    std::memcpy(table.data() + 32, "ABC     ", 8);
    read_table();
    EXPECT_EQ(mod_cxs::xmile(1), 0.0f);
    EXPECT_EQ(mod_cxs::xmile(2), 2000.0f);
    EXPECT_EQ(parse_station("  12.5  "), 12.5f);
    EXPECT_EQ(parse_station("        "), 0.0f);
}

// Bad table files: each stops the run naming the table file and the section.
TEST_F(ReadNetwork, BadTableFilesAreRefused) {
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> patch;
        const char* expect;
    };
    const std::vector<Case> cases = {
        {"more sections than nodes", [](auto& b) { put_i4(b, 24, 1000); }, "byte 24: cross-section count outside 0 to"},
        {"storage-area count differs", [](auto& b) { put_i4(b, nsa_offset(b), 3); },
         "storage-area count (geometry file: 2) outside 2 to 2"},
        {"file cut short in the node maps", [](auto& b) { b.resize(b.size() - 10); },
         "Section: node maps, byte"},
        {"file cut inside the header", [](auto& b) { b.resize(22); }, " Error: unexpected end of file while reading"},
        {"negative point count", [](auto& b) { put_i4(b, 28, -5); },
         "byte 28: table point count outside 0 to 10000000: -5"},
        {"not a number in a section's table", [](auto& b) { encode_r4(b.data() + 72, std::nanf("")); },
         "byte 72: lowest storage elevation is not a finite number"},
        // the first section's elevation step follows the six values from byte 72
        {"table elevation step 0", [](auto& b) { encode_r4(b.data() + 96, 0.0f); },
         "byte 96: table elevation step is not positive"},
        {"negative table elevation step", [](auto& b) { encode_r4(b.data() + 96, -0.5f); },
         "byte 96: table elevation step is not positive"},
        {"infinite storage-area stage",
         [](auto& b) { encode_r4(b.data() + nsa_offset(b) + 8 + 4 + 1 + 4 * get_i4(b, nsa_offset(b) + 8) + 8,
                                 std::numeric_limits<float>::infinity()); },
         "initial stage is not a finite number"},
        // reach 1 ends in the storage area Pond: its first downstream connection sits
        // after 5 words, the upstream count, one unused pair, the type and the count
        {"connected reach 999", [](auto& b) { put_i4(b, walk(b).reaches + 40, 999); },
         "connected reach outside 0 to 2: 999"},
        {"connected storage area -77", [](auto& b) { put_i4(b, walk(b).reaches + 44, -77); },
         "connected storage area outside 1 to 2: -77"},
        {"connected storage area 3 of 2", [](auto& b) { put_i4(b, walk(b).reaches + 44, 3); },
         "connected storage area outside 1 to 2: 3"},
        {"reach 2 not starting after reach 1",
         [](auto& b) {
             // reach 1 block: 20 bytes, count, one pair, type, count 1, two pairs, one and two signs
             put_i4(b, walk(b).reaches + 68 + 8, get_i4(b, walk(b).reaches + 68 + 8) + 1);
         },
         "first computation point outside"},
        // a reach's points step with its sections: one point fewer leaves its last section out
        {"reach with a point fewer than its sections",
         [](auto& b) { put_i4(b, walk(b).reaches + 12, get_i4(b, walk(b).reaches + 12) - 1); },
         "last computation point (one a cross section of the reach) outside 3 to 3: 2"},
        {"storage-area connection 999",
         [](auto& b) { put_i4(b, nsa_offset(b) + 8 + 4 + 1, 999); }, "connection outside -"},
        {"diagonal position 99999999", [](auto& b) { put_i4(b, walk(b).rows + 8, 99999999); },
         "diagonal position outside 1 to 1: 99999999"},
        {"last row reaching past the largest position",
         [](auto& b) { const test::TableLayout s = walk(b); put_i4(b, s.rows + 16 * (s.nrow - 1) + 8, 2147483647); },
         "diagonal position outside"},
        {"highest unknown row below the row count",
         [](auto& b) {
             const test::TableLayout s = walk(b);
             put_i4(b, s.row_points + 4 * (s.npts - 1), 1);
             put_i4(b, s.row_areas, 1);
             put_i4(b, s.row_areas + 4, 1);
         },
         "inconsistent matrix profile: right-hand side shorter than the row count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        read_geometry(storage_areas());
        c.patch(table);
        test::CaptureOutput out;
        EXPECT_THROW(read_table(), RunStop);
        EXPECT_NE(out.text().find(c.expect), std::string::npos) << out.text();
        EXPECT_NE(out.text().find("n.c01"), std::string::npos) << out.text();
        TearDown();
    }
}

// The property table of a section is checked when it is read, as far as the layout allows:
// what cannot be right stops the run naming the file, the byte, the section and the point;
// areas that move between the columns as the water rises are kept. Truth: the layout of
// the first section's block (from byte 28: the point count, 40 bytes of text, seven levels
// from byte 72, the two lengths, then seven values a point from byte 108) and the values
// written here; the rectangles of the description have areas in the channel column only,
// the width times the depth above the invert.
TEST_F(ReadNetwork, PropertyTablesThatCannotBeRight) {
    constexpr std::size_t block = 28;
    auto point = [](int k, int field) { return block + 80 + 28 * static_cast<std::size_t>(k - 1) + 4 * static_cast<std::size_t>(field); };
    auto r4_at = [](const std::vector<uint8_t>& b, std::size_t at) { return decode_r4(b.data() + at); };
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> patch;
        const char* expect;   // "" : read as written
    };
    const std::vector<Case> cases = {
        {"extra point below the invert", [](auto& b) { encode_r4(b.data() + block + 56, 0.0f); },
         "byte 108: cross section 1, table point 1: the flowing area"},
        {"extra point above the first point",
         [&](auto& b) { encode_r4(b.data() + block + 56, r4_at(b, block + 52) + 1.0f); },
         "byte 84: cross section 1: extra table elevation"},
        // an extra point where the table has none: its rows would belong to other elevations
        {"extra point just above the invert",
         [&](auto& b) { encode_r4(b.data() + block + 56, r4_at(b, block + 48) + 0.001f); },
         "table point 1: the flowing area"},
        {"extra point with the areas below it",
         [&](auto& b) {
             // point 1 moved to midway between the invert and the first point keeps an area
             // below its width times its depth
             const float z_min = r4_at(b, block + 48), z_start = r4_at(b, block + 52);
             encode_r4(b.data() + block + 56, 0.5f * (z_min + z_start));
             encode_r4(b.data() + point(1, 0), 0.4f * r4_at(b, point(1, 0)));
         },
         ""},
        {"first point below the invert",
         [&](auto& b) { encode_r4(b.data() + block + 52, r4_at(b, block + 48) - 1.0f); },
         "table point 1: the flowing area"},
        {"invert at 1e30", [](auto& b) { encode_r4(b.data() + block + 48, 1.0e30f); },
         "byte 76: cross section 1: invert 1e+30 is no elevation"},
        {"negative extension width", [](auto& b) { encode_r4(b.data() + block + 60, -2.0f); },
         "byte 88: cross section 1: extension width -2 is negative"},
        // the extension (none: 3.4e38) continues the table above its points
        {"extension from -0", [](auto& b) { encode_r4(b.data() + block + 64, -0.0f); },
         "byte 92: cross section 1: extension elevation -0 below the first table elevation"},
        {"extension from the first point",
         [&](auto& b) { encode_r4(b.data() + block + 64, r4_at(b, block + 52)); }, ""},
        {"negative channel length", [](auto& b) { encode_r4(b.data() + block + 72, -1000.0f); },
         "byte 100: cross section 1: channel length -1000 is not a value at or above 0"},
        {"negative channel area", [&](auto& b) { encode_r4(b.data() + point(2, 0), -1.0f); },
         "byte 136: cross section 1, table point 2: channel area -1 is not a value at or above 0"},
        {"top width not a number", [&](auto& b) { encode_r4(b.data() + point(2, 5), std::nanf("")); },
         "byte 156: top width is not a finite number"},
        {"undefined overbank conveyance", [&](auto& b) { encode_r4(b.data() + point(3, 4), 3.4e38f); },
         "table point 3: overbank conveyance 3.4e+38 is not a value at or above 0"},
        {"negative alpha", [&](auto& b) { encode_r4(b.data() + point(1, 6), -1.0f); },
         "table point 1: alpha -1 is not a value at or above 0"},
        {"wetted area falling", [&](auto& b) { encode_r4(b.data() + point(3, 0), 0.5f * r4_at(b, point(2, 0))); },
         "byte 164: cross section 1, table point 3: the wetted area"},
        {"area moving from storage to the overbank as the water rises",
         [&](auto& b) {
             encode_r4(b.data() + point(2, 2), 3.0f);   // storage at point 2
             encode_r4(b.data() + point(3, 1), 3.0f);   // the same area flowing at point 3
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        read_geometry(storage_areas());
        ASSERT_GE(get_i4(table, block), 3);
        c.patch(table);
        test::CaptureOutput out;
        if (*c.expect == '\0') {
            EXPECT_NO_THROW(read_table()) << out.text();
            TearDown();
            continue;
        }
        EXPECT_THROW(read_table(), RunStop);
        EXPECT_NE(out.text().find(c.expect), std::string::npos) << out.text();
        EXPECT_NE(out.text().find("n.c01"), std::string::npos) << out.text();
        TearDown();
    }
}

// A storage area's elevation-volume curve and surface area are checked as they are read:
// elevations rising from point to point, volumes and the surface area at or above 0 and
// not falling; a flat stretch of volume is kept. Truth: the curve of Pond in the
// description, (5, 0), (8, 30), (12, 120) in feet and acre-feet (the file holds cubic
// feet: 30 acre-feet are 1306800 ft3), at the offsets of the
// first storage block (count, type code, connections, identifier, then the surface area,
// the stage, the overflow values, the point count and the points).
TEST_F(ReadNetwork, StorageCurvesThatCannotBeRight) {
    auto first_block = [](const std::vector<uint8_t>& b) {
        const std::size_t at = nsa_offset(b) + 8 + 4 * static_cast<std::size_t>(get_i4(b, nsa_offset(b) + 4));
        return at;
    };
    auto field = [&](const std::vector<uint8_t>& b, int which) {   // 0 surface area; 5 + 2k elevation k+1
        const std::size_t block = first_block(b);
        const std::size_t nsac = static_cast<std::size_t>(get_i4(b, block));
        return block + 4 + 1 + 4 * nsac + 4 + 4 * static_cast<std::size_t>(which);
    };
    struct Case {
        const char* what;
        int field;     // 0 surface area, 5 + 2(k-1) elevation of point k, 6 + 2(k-1) its volume
        float value;
        const char* expect;   // "" : read as written
    };
    const Case cases[] = {
        {"negative surface area", 0, -40.0f, "storage area 1: surface area -40 is not a value at or above 0"},
        {"elevation falling", 7, 4.0f, "storage area 1, curve point 2: elevation 4 not above the 5 of the point before"},
        {"elevation repeated", 9, 8.0f, "curve point 3: elevation 8 not above the 8 of the point before"},
        {"volume falling", 10, 1306799.0f, "curve point 3: volume 1306799 below the 1306800 of the point before"},
        {"negative volume", 6, -1.0f, "curve volume -1 is not a value at or above 0"},
        {"elevation 1e30", 9, 1.0e30f, "curve point 3: elevation 1e+30 is no elevation"},
        {"flat volume", 10, 1306800.0f, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        read_geometry(storage_areas());
        ASSERT_EQ(get_i4(table, field(table, 4)), 3);   // Pond's point count
        ASSERT_EQ(decode_r4(table.data() + field(table, 5 + 2)), 8.0f);
        ASSERT_EQ(decode_r4(table.data() + field(table, 6 + 2)), 1306800.0f);
        encode_r4(table.data() + field(table, c.field), c.value);
        test::CaptureOutput out;
        if (*c.expect == '\0') {
            EXPECT_NO_THROW(read_table()) << out.text();
        } else {
            EXPECT_THROW(read_table(), RunStop);
            EXPECT_NE(out.text().find(c.expect), std::string::npos) << out.text();
        }
        TearDown();
    }
}

}  // namespace
}  // namespace wep
