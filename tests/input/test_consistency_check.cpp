// The check of a plan's input files after reading: a builder plan (a reach with a culvert
// given by its family of rating curves, two storage areas joined by a weir connection)
// with one value of one file changed. Each changed value made the engine compute with an
// index outside what it indexes (a crash or a silent wrong result); now the run stops
// before computing, naming the file, the record and the value. Truth: the builder's plan
// runs to its end unchanged; the changed value is the one the message names.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <hdf5.h>

#include <nlohmann/json.hpp>

#include "core/run_stop.h"
#include "input/consistency_check.h"
#include "input/read_lateral.h"
#include "input/read_siz.h"
#include "model_services/file_set.h"
#include "planbuilder/plan_writer.h"
#include "run/run_sequence.h"
#include "run/step_listings.h"
#include "services/host_protocol.h"
#include "services/unit_table.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/topology.h"
#include "state/xs_tables.h"
#include "table_file_walk.h"
#include "test_util.h"

namespace wep {
namespace {

namespace pb = planbuilder;
using nlohmann::json;

json rect(const std::string& st, double inv) {
    return json{{"station", st},
                {"shape", {{"type", "rectangle"}, {"width", 40}, {"height", 12}, {"invert", inv}}},
                {"n", {0.035, 0.035, 0.035}},
                {"lengths", {1000, 1000, 1000}}};
}

// Five sections 1000 ft apart with a box culvert between the second and the third, and
// two ponds joined by a broad-crested weir; output at the second section.
json plan() {
    json xs = json::array();
    for (int i = 0; i < 5; ++i) xs.push_back(rect(std::to_string(4000 - 1000 * i), 100.0 - 0.5 * i));
    xs[4]["lengths"] = {0, 0, 0};
    const json box{{"name", "Box"},  {"shape", "box"}, {"barrels", 1},           {"rise", 5},
                   {"span", 10},     {"length", 50},   {"inverts", {99.3, 99.2}}, {"stations", {{20, 20}}}};
    return json{
        {"stem", "consist"},
        {"rivers", {{{"name", "Creek"},
                     {"reaches", {{{"name", "Main"},
                                   {"initial_flow", 200},
                                   {"cross_sections", xs},
                                   {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, 200}, {2, 250}}}}},
                                   {"downstream", {{"type", "normal_depth"}, {"slope", 0.0005}}}}}}}}},
        {"storage_areas",
         {{{"name", "A"}, {"curve", {{95, 0}, {110, 750}}}, {"initial_elevation", 104}},
          {{"name", "B"}, {"curve", {{95, 0}, {110, 450}}}, {"initial_elevation", 100}}}},
        {"structures",
         {{{"type", "culvert"}, {"name", "Road"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "2500"},
           {"weir", {{"coefficient", 2.6}, {"crest", {{0, 108.5}, {40, 108.5}}}}}, {"culverts", {box}}},
          {{"type", "connection"}, {"name", "A to B"}, {"from", "A"}, {"to", "B"},
           {"weir", {{"coefficient", 2.6}, {"crest", {{0, 101}, {40, 101}}}}}}}},
        {"simulation",
         {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,0200"}, {"interval", "5MIN"},
          {"output_locations", {"Creek/Main/3000"}}}}};
}

// The last 2000 characters of the host lines, for failure messages.
std::string tail(const std::string& t) { return t.size() > 2000 ? t.substr(t.size() - 2000) : t; }

// Node number of the plan's cross section at `station`, or of its first structure ("").
int node_of(const std::string& station) {
    const pb::PlanModel m = pb::build_model(pb::parse_description(plan()));
    return station.empty() ? m.structures.front().node : pb::find_xs_node(m, "Creek", "Main", station);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void write_file(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

using Bytes = std::vector<uint8_t>;
using TablePatch = std::function<void(Bytes&, const test::TableLayout&)>;
using TextPatch = std::function<void(std::string&)>;

// Connection number of the first record of the given kind.
int connection_of_kind(const Bytes& b, const test::TableLayout& s, int kind) {
    for (int k = 1; k <= s.nibc; ++k)
        if (test::get_i4(b, s.ibc_field(k, ibc_con_rec::off_ibc_kind)) == kind) return k;
    ADD_FAILURE() << "no connection of kind " << kind;
    return 1;
}
void put_field(Bytes& b, const test::TableLayout& s, int kind, std::size_t field, int32_t v) {
    test::put_i4(b, s.ibc_field(connection_of_kind(b, s, kind), field), v);
}

// The line after the first line that starts with `marker` becomes `line`.
void replace_line_after(std::string& text, const std::string& marker, const std::string& line) {
    const std::size_t m = text.find(marker);
    ASSERT_NE(m, std::string::npos) << marker;
    const std::size_t a = text.find('\n', m + marker.size()) + 1;
    const std::size_t e = text.find('\n', a);
    text.replace(a, e - a, line);
}
// The 8-column value field (columns 27-34) of the labelled line `label` becomes v.
void set_labelled(std::string& text, const std::string& label, const std::string& v) {
    std::size_t at = 0;
    while ((at = text.find(label, at)) != std::string::npos) {
        const bool is_line_start = at == 0 || text[at - 1] == '\n';
        const std::size_t e = text.find('\n', at);
        if (is_line_start && text.substr(at + label.size(), 26 - label.size()).find_first_not_of(' ') == std::string::npos) {
            std::string field(8 - std::min<std::size_t>(v.size(), 8), ' ');
            text.replace(at + 26, std::min<std::size_t>(8, e - at - 26), field + v);
            return;
        }
        at = e;
    }
    ADD_FAILURE() << "no line labelled " << label;
}
std::string i8(int v) {
    std::string s = std::to_string(v);
    return std::string(8 - s.size(), ' ') + s;
}

struct ChangedRun {
    int status = 0;  // 0 after a completed run; the stop's exit status after a stop
    bool is_stopped = false;
    std::string text;
};

// Builds the plan into dir, lets the patches change its files and runs it.
ChangedRun run_changed(const test::TempDir& dir, const json& desc, const TablePatch& table, const TextPatch& geometry = {},
                const TextPatch& unsteady = {}, const std::function<void(const std::string&)>& hdf = {}) {
    const pb::PlanFileNames f = pb::build_plan(pb::parse_description(desc), dir.path().string());
    if (table) {
        const std::string t = read_file(dir.file(f.table));
        Bytes b(t.begin(), t.end());
        table(b, test::walk_table(b));
        write_file(dir.file(f.table), std::string(b.begin(), b.end()));
    }
    for (const auto& [name, patch] : {std::pair{f.geometry, geometry}, std::pair{f.unsteady, unsteady}}) {
        if (!patch) continue;
        std::string text = read_file(dir.file(name));
        patch(text);
        write_file(dir.file(name), text);
    }
    if (hdf) hdf(dir.file(f.hdf));
    ChangedRun r;
    test::CaptureOutput out;
    units::close_all();
    reset_host_protocol();
    step_listings_reset();
    try {
        r.status = run_program({dir.file(f.table), f.run_arg});
    } catch (const RunStop& e) {
        r.is_stopped = true;
        r.status = e.exit_status();
    }
    units::close_all();
    r.text = out.text();
    return r;
}

void expect_stop(const ChangedRun& r, const std::vector<std::string>& expect) {
    EXPECT_TRUE(r.is_stopped) << tail(r.text);
    EXPECT_NE(r.status, 0);
    for (const std::string& e : expect) EXPECT_NE(r.text.find(e), std::string::npos) << e << "\n" << tail(r.text);
    EXPECT_EQ(r.text.find("SIMTIME="), std::string::npos) << "the run computed steps";
}

// The builder's plan itself runs to its end: the family and the storage-area connection
// compute.
TEST(ConsistencyCheck, UnchangedPlanRuns) {
    test::TempDir dir;
    const ChangedRun r = run_changed(dir, plan(), {});
    EXPECT_FALSE(r.is_stopped) << tail(r.text);
    EXPECT_EQ(r.status, 0);
}

// A reach capacity in the geometry file's size record above the plan's reach count: the
// run computes only the reaches the plan has, and its end state is the one of the plan
// with the capacity equal to the count (before, the steady profile and the network
// walked the unused reach records into the node records). Stage and flow of every section
// within 1e-5 (relative).
TEST(ConsistencyCheck, ReachCapacityAboveTheCountRunsAsTheCount) {
    auto end_state = [](const TextPatch& geometry) {
        test::TempDir dir;
        const ChangedRun r = run_changed(dir, plan(), {}, geometry);
        EXPECT_FALSE(r.is_stopped) << tail(r.text);
        std::vector<float> v;
        for (int i = 1; i <= mod_cxs::ncs; ++i) {
            v.push_back(mod_ccomp::z(i));
            v.push_back(mod_ccomp::q(i));
        }
        return v;
    };
    const std::vector<float> as_count = end_state({});
    // line 4: reach capacity, coefficient-change capacity, ...
    const std::vector<float> above = end_state([](std::string& t) {
        std::size_t a = 0;
        for (int k = 0; k < 3; ++k) a = t.find('\n', a) + 1;
        t.replace(a, 8, i8(4));
    });
    ASSERT_EQ(as_count.size(), 10u);
    ASSERT_EQ(above.size(), as_count.size());
    // the culvert's family keeps the conveyance shares of its ends from run to run, so two
    // runs in one process agree to round-off only
    for (std::size_t k = 0; k < above.size(); ++k) EXPECT_REL(above[k], as_count[k], 1e-5) << k;
}

// References in the table file that the computation would follow out of range.
TEST(ConsistencyCheck, TableReferencesOutOfRangeStopTheRun) {
    using L = test::TableLayout;
    using R = ibc_con_rec;
    struct Case {
        const char* what;
        TablePatch patch;
        std::vector<std::string> expect;
    };
    const std::vector<Case> cases = {
        {"row 0 of computation point 3", [](Bytes& b, const L& s) { test::put_i4(b, s.row_points + 8, 0); },
         {"rows of the computation points, point 3", "row 0 outside 1 to"}},
        {"first cross-section node sent to section 0",
         [](Bytes& b, const L& s) { test::put_i4(b, s.node2ics(node_of("4000")), 0); },
         {"node maps, cross section of node " + std::to_string(node_of("4000")) + " (Creek Main 4000)",
          "section 0 outside 1 to 5"}},
        {"the section of the first cross-section node mapped back to node 0",
         [](Bytes& b, const L& s) {
             const int i = test::get_i4(b, s.node2ics(node_of("4000")));
             test::put_i4(b, s.ics2node(test::get_i4(b, s.node_maps), i), 0);
         },
         {"node maps, node of section", "node 0 where the section belongs to node " + std::to_string(node_of("4000"))}},
        {"culvert: upstream point 999", [](Bytes& b, const L& s) { put_field(b, s, 5, R::off_elem_up, 999); },
         {"kind 5", "elem_up 999 is not the first point of a segment of a reach"}},
        {"culvert: upstream point at the reach's end", [](Bytes& b, const L& s) { put_field(b, s, 5, R::off_elem_up, 5); },
         {"elem_up 5 is not the first point of a segment"}},
        {"culvert: upstream section the last", [](Bytes& b, const L& s) { put_field(b, s, 5, R::off_ics_up, 5); },
         {"ics_up 5 outside 1 to 4 (cross section with one after it)"}},
        {"culvert: upstream section 0", [](Bytes& b, const L& s) { put_field(b, s, 5, R::off_ics_up, 0); },
         {"ics_up 0 outside 1 to 4"}},
        {"culvert: family 7", [](Bytes& b, const L& s) { put_field(b, s, 5, R::off_table_pt, 7); },
         {"table_pt 7 outside 1 to", "(rating-curve family)"}},
        {"culvert: node 999", [](Bytes& b, const L& s) { put_field(b, s, 5, R::off_node_num, 999); },
         {"node_num 999 outside 1 to"}},
        {"connection: storage area 3 of 2", [](Bytes& b, const L& s) { put_field(b, s, 8, R::off_elem_up, 3); },
         {"kind 8, A to B", "elem_up 3 outside 1 to 2 (storage area)"}},
        {"connection: storage area -9", [](Bytes& b, const L& s) { put_field(b, s, 8, R::off_elem_dn, -9); },
         {"elem_dn -9 outside 1 to 2 (storage area)"}},
        {"connection: structure record 5 of 1", [](Bytes& b, const L& s) { put_field(b, s, 8, R::off_table_pt, 5); },
         {"table_pt 5 outside 1 to 1 (structure record)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const ChangedRun r = run_changed(dir, plan(), c.patch);
        expect_stop(r, c.expect);
        EXPECT_NE(r.text.find("consist.c01"), std::string::npos) << "the message names the table file";
    }
}

// Counts of the geometry and unsteady-flow files that leave an index of the computation
// without its value.
TEST(ConsistencyCheck, CountsShorterThanTheNetworkStopTheRun) {
    struct Case {
        const char* what;
        TextPatch geometry, unsteady;
        std::vector<std::string> expect;
    };
    const std::vector<Case> cases = {
        // five sections' coefficients take one line, which the reader reads for any count up to 5
        {"unsteady loss coefficients of 3 sections",
         [](std::string& t) { replace_line_after(t, "UNSTEADY CONTRACTION/EXPANSION", i8(3)); }, {},
         {"consist.x01", "unsteady contraction and expansion coefficients", "3 cross sections given; the network has 5"}},
        {"unsteady loss coefficients of no section",
         [](std::string& t) { replace_line_after(t, "UNSTEADY CONTRACTION/EXPANSION", i8(0)); }, {},
         {"0 cross sections given; the network has 5"}},
        {"output location on the culvert", {},
         [](std::string& t) { replace_line_after(t, "OUTPUT LOCATIONS\n" + i8(1), i8(node_of(""))); },
         {"consist.b01", "OUTPUT LOCATIONS, record L3, location 1",
          "node " + std::to_string(node_of("")) + " (Creek Main 2500) is not a cross section"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        expect_stop(run_changed(dir, plan(), {}, c.geometry, c.unsteady), c.expect);
    }
}

// The node line of cross section `station`: its left overbank length (columns 33-40)
// becomes v.
void set_node_length(std::string& text, const std::string& station, const std::string& v) {
    std::size_t a = 0;
    while (a < text.size()) {
        const std::size_t e = text.find('\n', a);
        const std::string line = text.substr(a, e - a);
        if (line.size() >= 40 && line.substr(4, 4) == "   1" && line.substr(8, 4) == "Main" &&
            line.substr(24, 8).find(station) != std::string::npos) {
            text.replace(a + 32, 8, v);
            return;
        }
        a = e + 1;
    }
    ADD_FAILURE() << "no node line of station " << station;
}

// The first reach's first node (columns 17-24 of its header) moves down by one.
void shorten_first_reach(std::string& text) {
    const std::size_t a = text.find('\n', text.find("\nREACHES\n") + 1) + 1;
    const int first = std::stoi(text.substr(a + 16, 8));
    text.replace(a + 16, 8, i8(first + 1));
}

// "Geometry/Cross Sections/Flow Distribution/Info" of the plan file keeps its first n rows.
// Keeps the first n rows of a two-dimensional dataset, in its own type.
void cut_rows(hid_t f, const char* path, hsize_t n) {
    const hid_t d = H5Dopen2(f, path, H5P_DEFAULT);
    ASSERT_GE(d, 0) << path;
    const hid_t type = H5Dget_type(d);
    const hid_t fs = H5Dget_space(d);
    hsize_t dims[2] = {0, 0};
    ASSERT_EQ(H5Sget_simple_extent_dims(fs, dims, nullptr), 2) << path;
    dims[0] = n;
    std::vector<char> rows(static_cast<std::size_t>(n * dims[1] * H5Tget_size(type)));
    const hid_t ms = H5Screate_simple(2, dims, nullptr);
    const hsize_t start[2] = {0, 0};
    H5Sselect_hyperslab(fs, H5S_SELECT_SET, start, nullptr, dims, nullptr);
    H5Dread(d, type, ms, fs, H5P_DEFAULT, rows.data());
    H5Sclose(fs);
    H5Dclose(d);
    H5Ldelete(f, path, H5P_DEFAULT);
    const hid_t nd = H5Dcreate2(f, path, type, ms, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    H5Dwrite(nd, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, rows.data());
    H5Dclose(nd);
    H5Sclose(ms);
    H5Tclose(type);
}

// The flow-distribution tables of the first n sections only ("Info" and "Stations" agree
// with each other, so the plan file's reader passes them on).
void cut_flow_distribution(const std::string& file, hsize_t n) {
    const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    ASSERT_GE(f, 0);
    cut_rows(f, "Geometry/Cross Sections/Flow Distribution/Info", n);
    cut_rows(f, "Geometry/Cross Sections/Flow Distribution/Stations", n);
    H5Fclose(f);
}

// Values the computation cannot use, accepted before and computed with: each now stops
// the run naming its file and record.
TEST(ConsistencyCheck, ImpossibleValuesStopTheRun) {
    struct Case {
        const char* what;
        std::function<void(json&)> desc;
        TextPatch geometry, unsteady;
        std::function<void(const std::string&)> hdf;
        std::vector<std::string> expect;
    };
    const std::vector<Case> cases = {
        {"theta 0.3", {}, {}, [](std::string& t) { set_labelled(t, "Theta", "0.3"); }, {},
         {"consist.b01", "record H14 (theta)", "weighting factor 0.3 outside 0.5 to 1"}},
        {"theta 1.2", {}, {}, [](std::string& t) { set_labelled(t, "Theta", "1.2"); }, {},
         {"weighting factor 1.2 outside 0.5 to 1"}},
        {"no iterations", {}, {}, [](std::string& t) { set_labelled(t, "Maximum iterations", "0"); }, {},
         {"record H17 (maximum iterations)", "0 iterations"}},
        {"water-surface tolerance 0", {}, {}, [](std::string& t) { set_labelled(t, "Water surface tolerance", "0"); }, {},
         {"record H21 (water-surface tolerance)", "tolerance 0 is not positive"}},
        {"storage-area tolerance -0.1", {}, {},
         [](std::string& t) { set_labelled(t, "Storage area tolerance", "-0.1"); }, {},
         {"record H22 (storage-area tolerance)", "tolerance -0.1 is not positive"}},
        // 300 s / 400000 = 0.00075 s
        {"step divisor 400000",
         [](json& d) { d["simulation"]["plan_hdf"] = {{"step_divisors", {{0.01, 400000}}}}; }, {}, {}, {},
         {"consist.p01.tmp.hdf", "Computation Time Step Series/Divisor value 1",
          "divisor 400000 makes the 300 s step shorter than a millisecond"}},
        {"flow-distribution table of 4 sections", {}, {}, {}, [](const std::string& f) { cut_flow_distribution(f, 4); },
         {"Geometry/Cross Sections/Flow Distribution/Info", "4 rows for 5 cross sections"}},
        {"first section outside the reach", {}, shorten_first_reach, {}, {},
         {"consist.x01", "reach node ranges",
          "cross-section node " + std::to_string(node_of("4000")) + " (Main 4000) lies in no reach"}},
        {"negative reach length", {}, [](std::string& t) { set_node_length(t, "3000", "   -500."); }, {}, {},
         {"consist.x01", "left overbank reach length -500", "is negative"}},
        // the channel n of section 3000 is marked by its digits and turned negative in the file
        {"negative Manning's n", [](json& d) { d["rivers"][0]["reaches"][0]["cross_sections"][1]["n"] = {0.035, 0.0351, 0.035}; },
         [](std::string& t) {
             const std::size_t p = t.find("0351");
             ASSERT_NE(p, std::string::npos);
             const std::size_t line = t.rfind('\n', p) + 1;
             t.replace(p - (p - line) % 8, 8, " -0.0351");
         },
         {}, {}, {"consist.x01", "Manning's n value -0.0351", "is negative"}},
        // ... and left blank, which reads 0: Manning's conveyance 1.486/n would be infinite
        {"blank Manning's n", [](json& d) { d["rivers"][0]["reaches"][0]["cross_sections"][1]["n"] = {0.035, 0.0351, 0.035}; },
         [](std::string& t) {
             const std::size_t p = t.find("0351");
             ASSERT_NE(p, std::string::npos);
             const std::size_t line = t.rfind('\n', p) + 1;
             t.replace(p - (p - line) % 8, 8, "        ");
         },
         {}, {}, {"Mannings N information", "consist.x01", "Manning's n value 0 is not above 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json desc = plan();
        if (c.desc) c.desc(desc);
        test::TempDir dir;
        expect_stop(run_changed(dir, desc, {}, c.geometry, c.unsteady, c.hdf), c.expect);
    }
}

// Reach A flows through junction J1 into reach B, and through J2 into reach C.
json chain_of_three() {
    const auto reach = [](const std::string& name, double top, const json& up, const json& down) {
        json xs = {rect(std::to_string(static_cast<int>(top)), 101.0 - top / 6000.0),
                   rect(std::to_string(static_cast<int>(top) - 1000), 100.8 - top / 6000.0)};
        xs[1]["lengths"] = {0, 0, 0};
        return json{{"name", name}, {"initial_flow", 100}, {"cross_sections", xs}, {"upstream", up}, {"downstream", down}};
    };
    const json j1{{"type", "junction"}, {"name", "J1"}}, j2{{"type", "junction"}, {"name", "J2"}};
    return json{{"stem", "chain"},
                {"rivers",
                 {{{"name", "R"},
                   {"reaches",
                    {reach("A", 5000, {{"type", "flow_hydrograph"}, {"series", {{0, 100}, {2, 150}}}}, j1),
                     reach("B", 3500, j1, j2), reach("C", 2000, j2, {{"type", "normal_depth"}, {"slope", 0.0005}})}}}}},
                {"junctions", {{{"name", "J1"}, {"length", 100}}, {{"name", "J2"}, {"length", 100}}}},
                {"simulation",
                 {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,0200"}, {"interval", "5MIN"},
                  {"output_locations", {"R/C/2000"}}}}};
}

// Line `k` (0 = the marker itself) after the line that starts with `marker`.
std::string& line_after(std::vector<std::string>& lines, const std::string& marker, std::size_t k) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(marker, 0) == 0) return lines.at(i + k);
    ADD_FAILURE() << "no line " << marker;
    return lines.front();
}
TextPatch edit_lines(const std::function<void(std::vector<std::string>&)>& edit) {
    return [edit](std::string& t) {
        std::vector<std::string> lines;
        std::size_t a = 0;
        for (std::size_t e; (e = t.find('\n', a)) != std::string::npos; a = e + 1) lines.push_back(t.substr(a, e - a));
        lines.push_back(t.substr(a));
        edit(lines);
        t.clear();
        for (std::size_t i = 0; i < lines.size(); ++i) t += (i ? "\n" : "") + lines[i];
    };
}

// A reach end and the junction it names must list each other; either half of a mismatch
// (a reach that names the wrong junction, a junction that lists a reach ending elsewhere)
// stops the run before it computes. Each patch is checked to leave a plan the readers
// accept, so only the link rule can stop it.
TEST(ConsistencyCheck, JunctionLinksThatDisagreeStopTheRun) {
    struct Case {
        const char* what;
        TextPatch geometry;
        std::vector<std::string> expect;
    };
    const std::vector<Case> cases = {
        // the downstream junction of reach A (the line after its header) becomes J2
        {"reach names the wrong junction", edit_lines([](auto& l) { line_after(l, "REACHES", 2) = i8(2); }),
         {"chain.x01, reach connections",
          "the downstream end of reach 1 (R A) joins junction 2, which does not list it among the reaches flowing in"}},
        // J2 lists A as a second reach flowing in (two branches: reach and angle pairs, and
        // three lengths per branch)
        {"junction lists a reach that ends elsewhere", edit_lines([](auto& l) {
             line_after(l, "JUNCTIONS", 5) = "       F       2       1       F      0.       F";
             line_after(l, "JUNCTIONS", 6) = "       2      0.       1      0.";
             line_after(l, "JUNCTIONS", 8) = "    100.    100.    100.    100.    100.    100.";
         }),
         {"chain.x01, junction 2",
          "the junction lists reach 1 (R A) among the reaches flowing in, but its downstream end does not join it"}},
    };
    {
        test::TempDir dir;
        const ChangedRun r = run_changed(dir, chain_of_three(), {});
        EXPECT_FALSE(r.is_stopped) << tail(r.text);
        EXPECT_EQ(r.status, 0);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        expect_stop(run_changed(dir, chain_of_three(), {}, c.geometry), c.expect);
    }
}

// A reach's first and last nodes in the geometry file and its first and last cross
// sections in the table file must be the same sections: reach A's last node moved onto
// reach B's first (a node in two ranges belongs to the later reach, so the readers accept
// it) stops the run naming both (A: nodes 1-2, sections 1-2; B from node and section 3).
TEST(ConsistencyCheck, ReachEndsOfTheTwoFilesDisagreeStopTheRun) {
    test::TempDir dir;
    const ChangedRun r = run_changed(dir, chain_of_three(), {}, edit_lines([](auto& l) {
        std::string& h = line_after(l, "REACHES", 1);
        ASSERT_EQ(h.substr(16, 16), i8(1) + i8(2));
        h.replace(24, 8, i8(3));
    }));
    expect_stop(r, {"chain.c01, reach 1 (R)", "its last cross section 2 is not section 3 of its last node 3 (R B 3500)",
                    "in the geometry file", "chain.x01"});
}

// A storage area's elevation-volume curve in the geometry file (acre-feet) and in the table
// file (cubic feet) must be one curve: pond A's top point changed in the geometry file only
// (750 acre-ft at 110 ft in the table: 32,670,000 ft3), or pond B's lowest elevation, stops
// the run naming the table file, the area, the point and both values; a volume within the
// round-off of the fields is kept.
TEST(ConsistencyCheck, StorageCurvesOfTheTwoFilesDisagreeStopTheRun) {
    struct Case {
        const char* from;
        const char* to;
        std::vector<std::string> expect;   // empty: the run goes on
    };
    const std::vector<Case> cases = {
        {"     95.      0.    110.    750.", "     95.      0.    110.    700.",
         {"consist.c01, storage area 1 (A), curve point 2",
          "elevation 110 and volume 32670000 ft3 are not the 110 and 700 acre-ft of its record in the geometry file"}},
        {"     95.      0.    110.    450.", "     96.      0.    110.    450.",
         {"storage area 2 (B), curve point 1", "elevation 95 and volume 0 ft3 are not the 96 and 0 acre-ft"}},
        {"     95.      0.    110.    750.", "     95.      0.    110.  750.01", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        test::TempDir dir;
        const ChangedRun r = run_changed(dir, plan(), {}, [&](std::string& t) {
            const std::size_t p = t.find(c.from);
            ASSERT_NE(p, std::string::npos);
            t.replace(p, std::string(c.from).size(), c.to);
        });
        if (c.expect.empty()) {
            EXPECT_FALSE(r.is_stopped) << tail(r.text);
            continue;
        }
        expect_stop(r, c.expect);
    }
}

// Sediment transport switched on in the geometry file's size records (line 7, field 8).
TEST(ConsistencyCheck, SedimentTransportStopsTheRun) {
    test::TempDir dir;
    const ChangedRun r = run_changed(dir, plan(), {}, [](std::string& t) {
        std::size_t a = 0;
        for (int k = 0; k < 6; ++k) a = t.find('\n', a) + 1;
        t.replace(a + 56, 8, "       T");
        t += "       0\n";  // the sediment records after the nodes: no parameter set
    });
    expect_stop(r, {"The unsteady flow of sediment transport is not available in this version"});
}

// A plan with structures or data whose computation is not built stops before computing,
// naming what is missing; the storage-area connection (with its gates, culverts and
// breach: an inline structure between the two areas), the culvert's family, inline
// structures, lateral weirs (with gates, culverts, outlet rating curves and flow series:
// the lateral validation cases) and the plan's other parts compute (UnchangedPlanRuns).
TEST(ConsistencyCheck, MissingSubsystemsStopTheRun) {
    const json lateral{{"type", "lateral"}, {"name", "Side spill"}, {"river", "Creek"}, {"reach", "Main"},
                       {"station", "3500"}, {"weir", {{"coefficient", 2.0}, {"crest", {{100, 104}, {300, 104}}}}}, {"to", "A"}};
    json breach = plan()["structures"][1];
    breach["breach"] = {{"center_station", 20}, {"final_width", 10}, {"final_bottom", 100}, {"form_time", 1},
                        {"trigger", {{"elevation", 104}}}};
    json gated_connection = plan()["structures"][1];
    gated_connection["gates"] = {{{"name", "Sluice"}, {"width", 4}, {"height", 3}, {"sill", 99}, {"stations", {20}}}};
    json culvert_connection = plan()["structures"][1];
    culvert_connection["culverts"] = plan()["structures"][0]["culverts"];
    for (const json& c : {breach, gated_connection, culvert_connection}) {
        SCOPED_TRACE(c.dump());
        json desc = plan();
        desc["structures"][1] = c;
        test::TempDir dir;
        const ChangedRun r = run_changed(dir, desc, {});
        EXPECT_FALSE(r.is_stopped) << tail(r.text);
        EXPECT_EQ(r.status, 0);
    }
    // The same connection held in a lateral-structure record: no computation joins two
    // storage areas through one.
    {
        json desc = plan();
        desc["structures"][1]["inline_record"] = false;
        const pb::ModelStructure ms = pb::build_model(pb::parse_description(desc)).structures[1];
        const int node = ms.node;
        test::TempDir dir;
        expect_stop(run_changed(dir, desc, {}),
                    {"interior-boundary connection " + std::to_string(ms.ibc) + " (kind 8, A to B):",
                     "the connection between storage areas 1 and 2 is held in the lateral-structure record of node " +
                         std::to_string(node) + "; it is computed only as an inline structure"});
    }
    json lateral_breach = lateral;
    lateral_breach["breach"] = {{"center_station", 200}, {"final_width", 50}, {"final_bottom", 100}, {"form_time", 1},
                                {"trigger", {{"elevation", 104}}}};
    json desc = plan();
    desc["structures"].push_back(lateral_breach);
    test::TempDir dir;
    const ChangedRun r = run_changed(dir, desc, {});
    EXPECT_FALSE(r.is_stopped) << tail(r.text);
    EXPECT_EQ(r.status, 0);
}

// One lateral structure (node 1, record 1, weir record 1), the records the run's check reads;
// returns its lateral record for the caller's side switches and settings.
l_weir_i& one_lateral() {
    mod_data::node_a.allocate(1);
    mod_data::node_a(1).node_type = 6;
    mod_data::node_a(1).type_pt = 1;
    mod_data::l_weir_i_a.allocate(1);
    mod_data::weir_i_a.allocate(1);
    l_weir_i& lw = mod_data::l_weir_i_a(1);
    lw.nw = 1;
    return lw;
}

// What the check names for a lateral-weir coefficient without a given bed slope off a reach.
const std::string no_reach = "lateral-weir coefficients from the bed slope of a headwater that is not a reach";

// Which lateral weirs compute, from the structure's records alone: the lateral-weir coefficient
// without a given slope takes the bed slope of a headwater reach and is refused for another
// headwater; a connection from a storage area into a 2D area computes with it; the simple
// connection computes from a reach into a storage area only.
TEST(ConsistencyCheck, LateralWeirCoefficientAndSimpleConnectionSides) {
    struct Case {
        const char* what;
        bool hw_river, tw_sa, hager, slope, simple;
        std::string missing;  // empty: the structure computes
        bool hw_sa = false, tw_2d = false, culverts = false;  // a connection from a storage area into a 2D area
    };
    const std::string simple = "simple connections other than from a reach into a storage area";
    const Case cases[] = {
        // The storage area's stage has no velocity head: the coefficient is the weir's own.
        {"storage area into a 2D area, coefficient given", false, false, true, true, false, "", true, true, false},
        {"storage area into a 2D area, culverts", false, false, false, false, false, "", true, true, true},
        {"coefficient from the reach's slope", true, true, true, false, false, ""},
        {"coefficient with a given slope", true, false, true, true, false, ""},
        {"coefficient, storage-area headwater", false, true, true, false, false, no_reach},
        {"coefficient given, storage-area headwater", false, true, true, true, false, ""},
        {"simple into a storage area", true, true, false, false, true, ""},
        {"simple into a reach", true, false, false, false, true, simple},
        {"simple from a storage area", false, true, false, false, true, simple},
    };
    for (const Case& c : cases) {
        l_weir_i& lw = one_lateral();
        lw.is_hager = c.hager;
        lw.is_hager_slope = c.slope;
        mod_data::weir_i_a(1).is_line2 = c.simple;
        lw.is_hw_river = c.hw_river;
        lw.is_tw_sa = c.tw_sa;
        lw.is_hw_sa = c.hw_sa;
        lw.is_tw_2d = c.tw_2d;
        lw.is_clv = c.culverts;
        ibc_con_rec con{};
        con.node_num = 1;
        EXPECT_EQ(structure_flow_missing(con, true), c.missing) << c.what;
    }
}

// Which connections between a storage area and a 2D area compute, either way round, from the
// structure's records alone: the weir with its gates, culverts, outlets and breach, and the
// lateral-weir coefficient with its given bed slope (from the storage area and from the 2D
// area alike). A breach with both sides in 2D cells (without the cells the areas' set-up
// gives it), or between two storage areas, is refused.
TEST(ConsistencyCheck, ConnectionsBetweenAStorageAreaAndA2dArea) {
    struct Case {
        const char* what;
        bool hw_sa, hw_2d, tw_sa, tw_2d;
        bool gate, culvert, breach, hager;
        std::string missing;  // empty: the structure computes
        bool no_slope = false;  // the lateral-weir coefficient without a given bed slope
    };
    const Case cases[] = {
        {"storage area to 2D, gate and culvert", true, false, false, true, true, true, false, false, ""},
        {"2D to storage area, gate and culvert", false, true, true, false, true, true, false, false, ""},
        {"storage area to 2D, breach", true, false, false, true, false, false, true, false, ""},
        {"2D to storage area, breach", false, true, true, false, false, false, true, false, ""},
        {"storage area to 2D, lateral-weir coefficient", true, false, false, true, false, false, false, true, ""},
        {"2D to storage area, lateral-weir coefficient", false, true, true, false, false, false, false, true, ""},
        {"2D to storage area, lateral-weir coefficient without a slope", false, true, true, false, false, false, false,
         true, no_reach, true},
        {"2D to 2D, breach", false, true, false, true, false, false, true, false, "breaches"},
        {"2D to 2D, lateral-weir coefficient without a slope", false, true, false, true, false, false, false, true,
         no_reach, true},
        {"2D to 2D, gate and culvert", false, true, false, true, true, true, false, false, ""},
        {"storage area to storage area, breach", true, false, true, false, false, false, true, false, "breaches"},
    };
    for (const Case& c : cases) {
        l_weir_i& lw = one_lateral();
        lw.is_hw_sa = c.hw_sa;
        lw.is_tw_sa = c.tw_sa;
        lw.is_hw_2d = c.hw_2d;
        lw.is_tw_2d = c.tw_2d;
        lw.num_gate = c.gate ? 1 : 0;
        lw.is_clv = c.culvert;
        lw.is_breach = c.breach;
        lw.is_hager = c.hager;
        lw.is_hager_slope = c.hager && !c.no_slope;
        ibc_con_rec con{};
        con.node_num = 1;
        EXPECT_EQ(structure_flow_missing(con, true), c.missing) << c.what;
    }
}

}  // namespace
}  // namespace wep
