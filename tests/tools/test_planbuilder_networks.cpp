// Small networks through the plan builder: one reach, a confluence, a split, storage
// areas, every boundary-condition kind, metric units. For each, the files must agree
// with one another (counts, node numbers, cross-section numbers, rows) and the skyline
// profile must hold every element the row builders write and every fill-in of
// elimination without pivoting. The binary file is decoded here by a test-side walk of
// its sections, and the expected matrix positions are derived from the decoded
// connection lists, not taken from the builder.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/binary_stream.h"
#include "planbuilder/fields.h"
#include "planbuilder/plan_writer.h"
#include "planbuilder/section_geometry.h"
#include "test_util.h"
#include "tools/network_descriptions.h"

namespace pb = wep::planbuilder;
using nlohmann::json;

namespace {

// ---- a decoded table file
struct Table {
    int ncs = 0, nrch = 0, nrow = 0, nsa = 0, nm = 0;
    std::vector<int> np;
    std::vector<float> zmin, zstart, dz, slgch;
    std::vector<std::vector<std::array<float, 7>>> rows;
    std::vector<int> icsu, icsd, nodeu, noded, iustyp, idstyp;
    std::vector<std::vector<std::pair<int, int>>> ucon, dcon;
    std::vector<std::vector<float>> usign, dsign;
    std::vector<std::string> river, reach;
    std::vector<std::vector<int>> sacon;
    std::vector<float> surfa, z0sa;
    std::vector<std::vector<std::pair<float, float>>> savol;
    std::vector<int> ileft, ihigh, idia, icsprw, icidx, icsp, iright, irowz, irowzsa;
    std::vector<int> node2ics, ics2node, node2ibc, node2nrc;
    bool metric = false;
};

Table decode(const std::vector<uint8_t>& bytes) {
    wep::BinaryReader r(bytes, "table");
    Table t;
    r.skip(20);
    t.metric = r.l4();
    t.ncs = r.i4();
    for (int i = 0; i < t.ncs; ++i) {
        const int np = r.i4();
        t.np.push_back(np);
        r.skip(8 + 32 + 4);
        t.zmin.push_back(r.r4());
        t.zstart.push_back(r.r4());
        r.skip(12);
        t.dz.push_back(r.r4());
        t.slgch.push_back(r.r4());
        r.skip(4);
        std::vector<std::array<float, 7>> rw(static_cast<std::size_t>(np));
        for (auto& row : rw)
            for (float& v : row) v = r.r4();
        t.rows.push_back(rw);
        r.skip(20);
    }
    t.nrch = r.i4();
    t.nrow = r.i4();
    for (int k = 0; k < t.nrch; ++k) {
        t.icsu.push_back(r.i4());
        t.icsd.push_back(r.i4());
        t.nodeu.push_back(r.i4());
        t.noded.push_back(r.i4());
        t.iustyp.push_back(r.i4());
        const int nu = r.i4();
        std::vector<std::pair<int, int>> u;
        for (int j = 0; j <= nu; ++j) {
            const int a = r.i4(), b = r.i4();
            if (j < nu) u.push_back({a, b});
        }
        t.idstyp.push_back(r.i4());
        const int nd = r.i4();
        std::vector<std::pair<int, int>> d;
        for (int j = 0; j <= nd; ++j) {
            const int a = r.i4(), b = r.i4();
            if (j < nd) d.push_back({a, b});
        }
        std::vector<float> su, sd;
        for (int j = 0; j <= nu; ++j) su.push_back(r.r4());
        for (int j = 0; j <= nd; ++j) sd.push_back(r.r4());
        su.pop_back();
        sd.pop_back();
        t.ucon.push_back(u);
        t.dcon.push_back(d);
        t.usign.push_back(su);
        t.dsign.push_back(sd);
    }
    for (int k = 0; k < t.nrch; ++k) {
        t.river.push_back(r.text(16));
        t.reach.push_back(r.text(16));
    }
    t.nsa = r.i4();
    r.skip(4 * static_cast<std::size_t>(r.i4()));
    for (int j = 0; j < t.nsa; ++j) {
        const int n = r.i4();
        r.skip(1);
        std::vector<int> c;
        for (int k = 0; k < n; ++k) c.push_back(r.i4());
        t.sacon.push_back(c);
        r.skip(4);
        t.surfa.push_back(r.r4());
        t.z0sa.push_back(r.r4());
        r.skip(8);
        const int nv = r.i4();
        std::vector<std::pair<float, float>> v;
        for (int k = 0; k < nv; ++k) {
            const float e = r.r4();
            v.push_back({e, r.r4()});
        }
        t.savol.push_back(v);
        r.skip(16);
    }
    const int nibc = r.i4(), msp = r.i4();
    r.skip(1856 * static_cast<std::size_t>(nibc) + 4060 * static_cast<std::size_t>(msp));
    r.skip(4 + 4 * static_cast<std::size_t>(nibc));
    for (int n = 0; n < t.nrow; ++n) {
        t.ileft.push_back(r.i4());
        t.ihigh.push_back(r.i4());
        t.idia.push_back(r.i4());
        t.icsprw.push_back(r.i4());
    }
    const int ncidx = r.i4();
    for (int k = 0; k < ncidx; ++k) t.icidx.push_back(r.i4());
    const int ncsp = r.i4();
    for (int k = 0; k < ncsp; ++k) t.icsp.push_back(r.i4());
    for (int n = 0; n < t.nrow; ++n) t.iright.push_back(r.i4());
    const int npts = t.nrch > 0 ? t.noded.back() : 0;
    for (int n = 0; n < npts; ++n) t.irowz.push_back(r.i4());
    for (int j = 0; j < t.nsa; ++j) t.irowzsa.push_back(r.i4());
    const int nrcf = r.i4();
    EXPECT_EQ(nrcf, 0);
    r.skip(4);
    t.nm = r.i4();
    for (auto* v : {&t.node2ics, &t.ics2node, &t.node2ibc, &t.node2nrc})
        for (int k = 0; k < t.nm; ++k) v->push_back(r.i4());
    EXPECT_TRUE(r.at_end()) << "bytes left after the node maps: " << r.remaining();
    return t;
}

// ---- the skyline profile as the elimination uses it
bool in_profile(const Table& t, int i, int j) {
    if (i < 1 || j < 1 || i > t.nrow || j > t.nrow) return false;
    if (j < i) return i - j <= t.ileft[i - 1];
    return j - i <= t.ihigh[j - 1];
}

// Positions the row builders write, from the decoded connection lists.
std::set<std::pair<int, int>> expected_positions(const Table& t) {
    std::set<std::pair<int, int>> w;
    auto qc = [&](int p) { return t.irowz[p - 1] - 1; };
    auto zc = [&](int p) { return t.irowz[p - 1]; };
    std::map<int, std::vector<int>> sa_cols;
    for (int j = 0; j < t.nsa; ++j) {
        const int s = t.irowzsa[j];
        if (!s) continue;
        sa_cols[j + 1].push_back(s);
        for (int c : t.sacon[j]) {
            sa_cols[j + 1].push_back(qc(std::abs(c)));
            sa_cols[j + 1].push_back(zc(std::abs(c)));
        }
        for (int c : sa_cols[j + 1]) w.insert({s, c});
    }
    for (int r = 0; r < t.nrch; ++r) {
        for (int p = t.nodeu[r]; p < t.noded[r]; ++p) {
            const int i = zc(p);
            for (int c = i - 1; c <= i + 2; ++c) {
                w.insert({i, c});
                w.insert({i + 1, c});
            }
        }
        const int ru = qc(t.nodeu[r]);
        w.insert({ru, ru});
        w.insert({ru, ru + 1});
        if (t.nodeu[r] < t.noded[r])  // first continuity row merged into the boundary row
            for (int c = ru; c <= ru + 3; ++c) w.insert({ru, c});
        for (const auto& [rr, pt] : t.ucon[r]) {
            if (t.iustyp[r] == 7) {
                for (int c : sa_cols[pt]) w.insert({ru, c});  // storage row merged
            } else {
                w.insert({ru, qc(pt)});
                w.insert({ru, zc(pt)});
            }
        }
        const int rd = zc(t.noded[r]);
        w.insert({rd, rd - 1});
        w.insert({rd, rd});
        for (const auto& [rr, pt] : t.dcon[r]) {
            if (t.idstyp[r] == 7) {
                w.insert({rd, t.irowzsa[pt - 1]});
            } else {
                w.insert({rd, qc(pt)});
                w.insert({rd, zc(pt)});
            }
        }
    }
    return w;
}

// Columns right of the diagonal that row i holds: its band, then its far-column group.
std::set<int> right_columns(const Table& t, int i) {
    std::set<int> c;
    for (int k = i + 1; k <= std::min(i + t.iright[i - 1], t.nrow); ++k) c.insert(k);
    const int g = t.icsprw[i - 1];
    for (int p = t.icidx[g - 1]; p < t.icidx[g]; ++p) c.insert(t.icsp[p - 1]);
    return c;
}

void check_profile(const Table& t) {
    // Blocks follow each other without gaps; the store length.
    ASSERT_EQ(static_cast<int>(t.idia.size()), t.nrow);
    long long next = 1;
    for (int k = 1; k <= t.nrow; ++k) {
        EXPECT_EQ(t.idia[k - 1] - t.ihigh[k - 1], next) << "row " << k;
        next = t.idia[k - 1] + t.ileft[k - 1] + 1;
    }
    // Far-column groups are valid.
    for (int k = 0; k < t.nrow; ++k) {
        ASSERT_GE(t.icsprw[k], 1);
        ASSERT_LT(t.icsprw[k], static_cast<int>(t.icidx.size()));
        EXPECT_LE(t.icidx[t.icsprw[k] - 1], t.icidx[t.icsprw[k]]);
        EXPECT_LE(t.icidx[t.icsprw[k]], static_cast<int>(t.icsp.size()) + 1);
    }
    // Every written element is stored.
    std::set<std::pair<int, int>> nz = expected_positions(t);
    for (const auto& [i, j] : nz) EXPECT_TRUE(in_profile(t, i, j)) << "element (" << i << "," << j << ") outside the profile";
    // Symbolic elimination without pivoting over each row's right columns (its band
    // and its far-column group): every update lands inside.
    for (int i = 1; i <= t.nrow; ++i)
        for (int m = i - t.ileft[i - 1]; m < i; ++m) {
            if (!nz.count({i, m})) continue;
            for (int k : right_columns(t, m))
                if (nz.count({m, k})) {
                    EXPECT_TRUE(in_profile(t, i, k)) << "fill-in (" << i << "," << k << ") outside the profile";
                    nz.insert({i, k});
                }
        }
    // Upper elements of a row are among its right columns (back substitution reads no
    // others); the band is contiguous and inside the profile.
    for (const auto& [i, j] : nz)
        if (j > i) {
            const std::set<int> right = right_columns(t, i);
            EXPECT_TRUE(right.count(j)) << "(" << i << "," << j << ") not among the row's right columns";
        }
    for (int i = 1; i <= t.nrow; ++i)
        for (int c = i + 1; c <= i + t.iright[i - 1]; ++c) EXPECT_TRUE(in_profile(t, i, c)) << "band (" << i << "," << c << ")";
}

std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string l;
    while (std::getline(in, l)) out.push_back(l);
    return out;
}
int field_int(const std::string& line, int k) {  // k-th 8-column integer field (1-based)
    const std::size_t at = static_cast<std::size_t>(8 * (k - 1));
    const std::string f = line.size() > at ? line.substr(at, 8) : std::string();
    return f.find_first_not_of(' ') == std::string::npos ? 0 : std::stoi(f);
}

// ---- descriptions
using namespace wep::test::networks;

struct Case {
    const char* name;
    json desc;
};

std::vector<Case> cases() {
    std::vector<Case> c;
    c.push_back({"one reach", {{"rivers", {{{"name", "R"}, {"reaches", {reach("A", 10, 4, flow_bc(), normal_bc())}}}}}, {"simulation", sim()}, {"table", {{"rows", 20}}}}});
    c.push_back({"confluence",
                 {{"junctions", {{{"name", "J"}, {"length", 50}}}},
                  {"rivers",
                   {{{"name", "Main"}, {"reaches", {reach("Up", 12, 3, flow_bc(), junc("J")), reach("Down", 10, 3, junc("J"), normal_bc(), 100)}}},
                    {{"name", "Trib"}, {"reaches", {reach("T", 12, 2, flow_bc(), junc("J"))}}}}},
                  {"simulation", sim()}}});
    c.push_back({"split",
                 {{"junctions", {{{"name", "S"}}}},
                  {"rivers",
                   {{{"name", "Main"}, {"reaches", {reach("Up", 12, 3, flow_bc(), junc("S"), 100), reach("Left", 10, 3, junc("S"), normal_bc())}}},
                    {{"name", "Side"}, {"reaches", {reach("Right", 10, 2, junc("S"), json{{"type", "rating_curve"}, {"points", {{5, 0}, {8, 100}, {12, 400}}}})}}}}},
                  {"simulation", sim()}}});
    c.push_back({"storage areas",
                 {{"storage_areas",
                   {{{"name", "Pond"}, {"curve", {{5, 0}, {8, 30}, {12, 120}}}, {"initial_elevation", 6}},
                    {{"name", "Lake"}, {"area", 40}, {"min_elevation", 2}}}},
                  {"rivers",
                   {{{"name", "R"},
                     {"reaches", {reach("In", 12, 3, flow_bc(), store("Pond")), reach("Out", 8, 3, store("Pond"), store("Lake"))}}}}},
                  {"lateral_inflows", {{{"storage_area", "Lake"}, {"series", {{0, 5}, {10, 5}, {24, 5}}}}}},
                  {"simulation", sim()}}});
    c.push_back({"boundary kinds and laterals",
                 {{"rivers",
                   {{{"name", "R"},
                     {"reaches",
                      {reach("A", 10, 4, json{{"type", "stage_hydrograph"}, {"series", {{0, 12}, {5, 13}, {24, 13}}}},
                             json{{"type", "stage_hydrograph"}, {"series", {{0, 9}, {5, 9.5}, {24, 9.5}}}}),
                       reach("B", 10, 3, flow_bc(), json{{"type", "flow_hydrograph"}, {"series", {{0, 40}, {5, 60}, {24, 60}}}})}}}}},
                  {"lateral_inflows",
                   {{{"river", "R"}, {"reach", "A"}, {"station", "3000"}, {"series", {{0, 2}, {4, 6}, {24, 6}}}, {"name", "point"}},
                    {{"river", "R"}, {"reach", "A"}, {"station", "3000"}, {"to_station", "1000"}, {"series", {{0, 1}, {4, 3}, {24, 3}}}}}},
                  {"simulation", [] {
                       json s = sim();
                       s["output_locations"] = {"R/A/2000", "R/B/1000"};
                       return s;
                   }()}}});
    json metric = c[1].desc;
    metric["units"] = "metric";
    c.push_back({"confluence, metric", metric});
    return c;
}

}  // namespace

// Every network: files agree with one another and the profile covers the matrix
// (truth: the record layouts and the row patterns of the network matrix).
TEST(PlanBuilderNetworks, FilesAgreeAndProfileCoversTheMatrix) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const pb::Description d = pb::parse_description(c.desc);
        const pb::PlanModel m = pb::build_model(d);
        const Table t = decode(pb::table_file_bytes(m));
        const auto geo = lines_of(pb::geometry_file_text(m));
        const auto uns = lines_of(pb::unsteady_file_text(m));

        // Size records against the table file.
        int nxs_desc = 0;
        for (const auto& r : d.reaches) nxs_desc += static_cast<int>(r.sections.size());
        EXPECT_EQ(field_int(geo[4], 1), t.nm);                 // G5 nodes = map length
        EXPECT_EQ(field_int(geo[4], 2), t.ncs);                // G5 cross sections = NCS
        EXPECT_EQ(t.ncs, nxs_desc);
        EXPECT_EQ(field_int(geo[3], 1), t.nrch);               // G4 reaches
        EXPECT_EQ(field_int(geo[5], 9), t.nsa);                // G6 storage areas
        EXPECT_EQ(static_cast<int>(d.storage_areas.size()), t.nsa);
        EXPECT_EQ(t.metric, d.metric);
        EXPECT_EQ(field_int(uns[1], 2), static_cast<int>(d.reaches.size()));  // U2 flow locations

        // Reaches: names, cross-section and point ranges, node maps, rows.
        int row = 0;
        for (int r = 0; r < t.nrch; ++r) {
            EXPECT_EQ(t.river[r], pb::text_field(d.reaches[r].river, 16));
            EXPECT_EQ(t.reach[r], pb::text_field(d.reaches[r].name, 16));
            EXPECT_EQ(t.icsd[r] - t.icsu[r] + 1, static_cast<int>(d.reaches[r].sections.size()));
            EXPECT_EQ(t.nodeu[r], t.icsu[r]);
            EXPECT_EQ(t.noded[r], t.icsd[r]);
            EXPECT_EQ(t.icsu[r], r == 0 ? 1 : t.icsd[r - 1] + 1);
            for (int p = t.nodeu[r]; p <= t.noded[r]; ++p) {
                row += 2;
                EXPECT_EQ(t.irowz[p - 1], row);  // flow then stage of each point, reach by reach
            }
            // Node map: the reach's nodes are cross-section nodes mapping back and forth.
            for (int i = t.icsu[r]; i <= t.icsd[r]; ++i) EXPECT_EQ(t.node2ics[t.ics2node[i - 1] - 1], i);
            EXPECT_LE(static_cast<int>(t.ucon[r].size()), 4);
            EXPECT_LE(static_cast<int>(t.dcon[r].size()), 4);
        }
        // Geometry reach headers: first and last node are the nodes of the reach's sections.
        int rh = 0;
        for (std::size_t k = 0; k < geo.size(); ++k)
            if (geo[k] == "REACHES") rh = static_cast<int>(k) + 1;
        ASSERT_GT(rh, 0);
        for (int r = 0, k = rh; r < t.nrch; ++r) {
            EXPECT_EQ(field_int(geo[k], 3), t.ics2node[t.icsu[r] - 1]);
            EXPECT_EQ(field_int(geo[k], 4), t.ics2node[t.icsd[r] - 1]);
            const bool us_ext = geo[k].substr(7, 1) == "T", ds_ext = geo[k].substr(15, 1) == "T";
            k += 1 + (us_ext ? 0 : 1) + (ds_ext ? 0 : 1);
        }
        // Node maps cover every node; only cross-section nodes map to a section.
        int xs_nodes = 0;
        for (int n = 1; n <= t.nm; ++n)
            if (t.node2ics[n - 1]) ++xs_nodes;
        EXPECT_EQ(xs_nodes, t.ncs);
        for (int v : t.node2ibc) EXPECT_EQ(v, 0);

        // Storage areas: connections name the reach ends that touch them, with their signs.
        for (int j = 0; j < t.nsa; ++j) {
            for (int c : t.sacon[j]) {
                const int p = std::abs(c);
                bool found = false;
                for (int r = 0; r < t.nrch; ++r) {
                    if (c > 0 && p == t.noded[r] && t.idstyp[r] == 7 && t.dcon[r][0].second == j + 1) found = true;
                    if (c < 0 && p == t.nodeu[r] && t.iustyp[r] == 7 && t.ucon[r][0].second == j + 1) found = true;
                }
                EXPECT_TRUE(found) << "storage area " << j + 1 << " connection " << c;
            }
            EXPECT_EQ(t.irowzsa[j] != 0, !t.sacon[j].empty());
        }

        // Matrix size: every reach point has two rows, every connected storage area one.
        int sa_rows = 0;
        for (int s : t.irowzsa) sa_rows += s ? 1 : 0;
        EXPECT_EQ(t.nrow, 2 * t.ncs + sa_rows);
        check_profile(t);
    }
}

// Junction connections: every junction's flow is balanced at exactly one reach end and
// every other end is tied by stage (truth: one equation per reach end).
TEST(PlanBuilderNetworks, JunctionEndsCarryOneFlowBalance) {
    for (const Case& c : cases()) {
        const pb::PlanModel m = pb::build_model(pb::parse_description(c.desc));
        for (std::size_t j = 0; j < m.junctions.size(); ++j) {
            SCOPED_TRACE(std::string(c.name) + " junction " + std::to_string(j + 1));
            const auto& jn = m.junctions[j];
            int balances = 0, stages = 0;
            double signed_sum = 0;
            for (int r : jn.ds_reaches) {
                const auto& mr = m.reaches[r - 1];
                if (mr.us_con.size() == jn.us_reaches.size() && jn.ds_reaches.size() == 1) {
                    ++balances;
                    for (float s : mr.us_sign) signed_sum += s;
                    EXPECT_EQ(signed_sum, static_cast<double>(jn.us_reaches.size()));  // all inflows +1
                } else {
                    ++stages;
                }
            }
            for (int r : jn.us_reaches) {
                const auto& mr = m.reaches[r - 1];
                if (mr.ds_con.size() > 1 || (jn.ds_reaches.size() > 1 && r == jn.us_reaches.front())) {
                    ++balances;
                    int minus = 0;
                    for (float s : mr.ds_sign) minus += s < 0 ? 1 : 0;
                    EXPECT_EQ(minus, static_cast<int>(jn.ds_reaches.size()));  // outflows -1
                } else {
                    ++stages;
                }
            }
            EXPECT_EQ(balances, 1);
            EXPECT_EQ(stages, static_cast<int>(jn.us_reaches.size() + jn.ds_reaches.size()) - 1);
        }
    }
}

// A metric plan: text and table files carry feet and cfs, the plan HDF5 file keeps
// metres (truth: 1 m = 3.2808399 ft, 1 m3/s = 35.3146667 cfs).
TEST(PlanBuilderNetworks, MetricPlanConvertedToInternalUnits) {
    const Case metric = cases().back();
    const Case us = cases()[1];
    const pb::PlanModel mm = pb::build_model(pb::parse_description(metric.desc));
    const pb::PlanModel mu = pb::build_model(pb::parse_description(us.desc));
    const Table tm = decode(pb::table_file_bytes(mm)), tu = decode(pb::table_file_bytes(mu));
    for (int i = 0; i < tm.ncs; ++i) {
        EXPECT_REL(tm.zmin[i], tu.zmin[i] / 0.3048, 1e-6);
        EXPECT_REL(tm.slgch[i] + 1e-30, tu.slgch[i] / 0.3048 + 1e-30, 1e-6);
        EXPECT_REL(tm.rows[i][0][0], tu.rows[i][0][0] / (0.3048 * 0.3048), 1e-5);  // channel area
    }
    // Flow hydrograph values in the unsteady file: 50 m3/s is 1765.734 cfs (8 columns).
    const std::string u = pb::unsteady_file_text(mm);
    EXPECT_NE(u.find("1765.734"), std::string::npos);
    // G7 carries the metric switch (columns 25-32) so the engine shows metric units.
    EXPECT_EQ(lines_of(pb::geometry_file_text(mm))[6].substr(24, 8), "       T");
    EXPECT_EQ(lines_of(pb::geometry_file_text(mu))[6].substr(24, 8), "       F");
}

namespace {
bool field_logical(const std::string& line, int k) {
    const std::size_t at = static_cast<std::size_t>(8 * (k - 1));
    const std::string f = line.size() > at ? line.substr(at, 8) : std::string();
    const auto p = f.find_first_not_of(" .");
    return p != std::string::npos && (f[p] == 'T' || f[p] == 't');
}
double field_real(const std::string& line, int k) {
    const std::size_t at = static_cast<std::size_t>(8 * (k - 1));
    const std::string f = line.size() > at ? line.substr(at, 8) : std::string();
    return f.find_first_not_of(' ') == std::string::npos ? 0.0 : std::stod(f);
}
// Reads a run-on list of `n` 8-column reals, ten to a line, from line i on.
std::vector<double> run_on(const std::vector<std::string>& l, std::size_t& i, int n) {
    std::vector<double> v;
    if (n < 1) {
        ++i;
        return v;
    }
    while (static_cast<int>(v.size()) < n) {
        for (int k = 1; k <= 10 && static_cast<int>(v.size()) < n; ++k) v.push_back(field_real(l[i], k));
        ++i;
    }
    return v;
}
}  // namespace

// The boundary section of the unsteady file walked by its record layout, reach end by
// reach end, for every boundary kind and the lateral inflows: flags, counts, series and
// the line after each block land where the layout says (truth: the layout of the
// reach-end and lateral records, and the values of the descriptions).
TEST(PlanBuilderNetworks, BoundarySectionFollowsTheRecordLayout) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const pb::PlanModel m = pb::build_model(pb::parse_description(c.desc));
        const auto& d = m.d;
        const auto l = lines_of(pb::unsteady_file_text(m));
        std::size_t i = 0;
        while (i < l.size() && l[i] != "BOUNDARY CONDITIONS") ++i;
        ASSERT_LT(i, l.size());
        ++i;
        int declared = field_int(l[i++], 1), created = 0;
        for (std::size_t r = 0; r < d.reaches.size(); ++r) {
            const auto& rc = d.reaches[r];
            if (rc.upstream.kind == pb::EndKind::flow_hydrograph || rc.upstream.kind == pb::EndKind::stage_hydrograph) {
                const bool sf = field_logical(l[i], 1), st = field_logical(l[i], 2), fl = field_logical(l[i], 3);
                ++i;
                EXPECT_FALSE(sf);
                EXPECT_EQ(st, rc.upstream.kind == pb::EndKind::stage_hydrograph);
                EXPECT_EQ(fl, rc.upstream.kind == pb::EndKind::flow_hydrograph);
                ++i;  // label
                const int n = field_int(l[i++], 1);
                ASSERT_EQ(n, static_cast<int>(rc.upstream.series.size()));
                const auto v = run_on(l, i, 2 * n);
                for (int k = 0; k < n; ++k) {
                    EXPECT_EQ(v[2 * k], rc.upstream.series[k].t);
                    EXPECT_REL(v[2 * k + 1], rc.upstream.series[k].v, 1e-6);
                }
                if (fl) {
                    EXPECT_EQ(field_real(l[i++], 1), rc.upstream.max_flow_change);
                }
                ++created;
            } else {
                EXPECT_NE(m.reaches[r].us_junction + m.reaches[r].us_storage, 0);  // no lines for inner ends
            }
            const auto& e = rc.downstream;
            if (e.kind == pb::EndKind::junction || e.kind == pb::EndKind::storage_area) continue;
            bool f[5];
            for (int k = 0; k < 5; ++k) f[k] = field_logical(l[i], k + 1);
            ++i;
            ++i;  // label
            EXPECT_FALSE(f[0]);
            EXPECT_EQ(f[1], e.kind == pb::EndKind::stage_hydrograph);
            EXPECT_EQ(f[2], e.kind == pb::EndKind::flow_hydrograph);
            EXPECT_EQ(f[3], e.kind == pb::EndKind::normal_depth);
            EXPECT_EQ(f[4], e.kind == pb::EndKind::rating_curve);
            if (f[1] || f[2]) {
                const int n = field_int(l[i++], 1);
                ASSERT_EQ(n, static_cast<int>(e.series.size()));
                const auto v = run_on(l, i, 2 * n);
                EXPECT_REL(v.back(), e.series.back().v, 1e-6);
                if (f[2]) ++i;  // starting water surface, not used
                ++created;
            } else if (f[3]) {
                EXPECT_EQ(field_real(l[i++], 1), e.slope);
            } else {
                const int n = field_int(l[i++], 1);
                ASSERT_EQ(n, static_cast<int>(e.rating.size()));
                const auto v = run_on(l, i, 2 * n);
                for (int k = 0; k < n; ++k) EXPECT_EQ(v[2 * k], e.rating[k].first);
            }
        }
        EXPECT_EQ(declared, created);
        // Blocks 2 to 4 follow at once, each a label and one line.
        EXPECT_EQ(l[i], "INTERIOR HYDROGRAPHS");
        EXPECT_EQ(field_int(l[i + 1], 1), 0);
        EXPECT_EQ(field_int(l[i + 3], 1), 0);
        EXPECT_FALSE(field_logical(l[i + 5], 1));
        i += 6;
        ++i;  // block 5 label
        const int nlat = field_int(l[i++], 1);
        ASSERT_EQ(nlat, static_cast<int>(d.laterals.size()));
        for (const auto& li : d.laterals) {
            const int node = field_int(l[i], 1), node_ds = field_int(l[i], 2);
            const bool uniform = field_logical(l[i], 3);
            EXPECT_FALSE(field_logical(l[i], 4));
            EXPECT_EQ(l[i].substr(32, 16), pb::text_field(li.name, 16));
            EXPECT_FALSE(field_logical(l[i].substr(48), 1));
            ++i;
            if (li.storage_area.empty()) {
                EXPECT_EQ(node, pb::find_xs_node(m, li.river, li.reach, li.station));
                EXPECT_EQ(uniform, !li.to_station.empty());
                if (uniform) {
                    EXPECT_EQ(node_ds, pb::find_xs_node(m, li.river, li.reach, li.to_station));
                }
            } else {
                EXPECT_EQ(m.nodes[node - 1].type, pb::node_type_storage);
            }
            ++i;  // label
            const int n = field_int(l[i++], 1);
            const auto v = run_on(l, i, 2 * n);
            EXPECT_REL(v[1], li.series.front().v, 1e-6);
            ++i;  // largest flow change
        }
        EXPECT_EQ(l[i], "UNGAGED AREAS");
        // Output locations name cross-section nodes.
        while (i < l.size() && l[i] != "OUTPUT LOCATIONS") ++i;
        ASSERT_LT(i + 1, l.size());
        const int nloc = field_int(l[i + 1], 1);
        EXPECT_EQ(nloc, static_cast<int>(d.sim.output_locations.size()));
        for (int k = 0; k < nloc; ++k) EXPECT_EQ(m.nodes[field_int(l[i + 2], k + 1) - 1].type, pb::node_type_xs);
    }
}

// The opening records of the unsteady file walked as the geometry input reads them:
// sizes, the profile's discharges at each reach's first node, the steady boundary
// lines of external ends (a rating curve after a type-4 line), one starting water
// surface per storage area; the run header follows at once (truth: the record layouts
// of the sizes, profiles, reach ends and storage areas).
TEST(PlanBuilderNetworks, OpeningRecordsFollowTheRecordLayout) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const pb::PlanModel m = pb::build_model(pb::parse_description(c.desc));
        const auto& d = m.d;
        const auto l = lines_of(pb::unsteady_file_text(m));
        const int nprof = field_int(l[1], 1), qloc = field_int(l[1], 2), ext_rc = field_int(l[1], 3);
        EXPECT_EQ(nprof, 1);
        EXPECT_EQ(field_int(l[4], 1), nprof);
        std::size_t i = 6;
        const int n = field_int(l[i], 1);
        EXPECT_LE(n, qloc);
        EXPECT_EQ(pb::text_field(l[i].substr(16), 16), pb::text_field("PF 1", 16));  // short lines read padded
        ++i;
        const auto v = [&] {
            std::vector<std::pair<double, int>> out;
            while (static_cast<int>(out.size()) < n) {
                for (int k = 0; k < 5 && static_cast<int>(out.size()) < n; ++k) out.push_back({field_real(l[i], 2 * k + 1), field_int(l[i], 2 * k + 2)});
                ++i;
            }
            return out;
        }();
        for (std::size_t r = 0; r < d.reaches.size(); ++r) {
            EXPECT_REL(v[r].first, d.reaches[r].initial_flow, 1e-6);
            EXPECT_EQ(v[r].second, m.reaches[r].first_node);
        }
        i += 2;  // label, plan roughness switches
        int curves = 0;
        for (std::size_t r = 0; r < d.reaches.size(); ++r) {
            for (const pb::ReachEnd* e : {&d.reaches[r].upstream, &d.reaches[r].downstream}) {
                if (e->kind == pb::EndKind::junction || e->kind == pb::EndKind::storage_area) continue;
                const int type = field_int(l[i], 1);
                EXPECT_EQ(type, pb::steady_boundary_type(*e));
                if (e->kind == pb::EndKind::stage_hydrograph) {
                    EXPECT_EQ(field_real(l[i], 2), e->series.front().v);
                }
                if (e->kind == pb::EndKind::normal_depth) {
                    EXPECT_EQ(field_real(l[i], 3), e->slope);
                }
                ++i;
                if (type == 4) {
                    ++curves;
                    const int np = field_int(l[i++], 1);
                    ASSERT_EQ(np, static_cast<int>(e->rating.size()));
                    const auto q = run_on(l, i, np), z = run_on(l, i, np);
                    EXPECT_EQ(q.back(), e->rating.back().second);
                    EXPECT_EQ(z.front(), e->rating.front().first);
                }
            }
        }
        EXPECT_EQ(curves, ext_rc);
        for (const auto& st : m.storages) EXPECT_EQ(field_real(l[i++], 1), st.initial_elev);
        EXPECT_EQ(l[i], "UNSTEADY RUN HEADER");
    }
}

// Metric storage areas: elevations in m become ft, volumes in 1000 m3 become acre-ft in
// the geometry file and ft3 in the table file, a plan area in m2 becomes acres
// (truth: 1 acre-ft = 1233.48184 m3, 1 acre = 4046.85642 m2, 1 ft = 0.3048 m).
TEST(PlanBuilderNetworks, MetricStorageAreas) {
    json d = cases()[3].desc;
    d["units"] = "metric";
    d["storage_areas"][0]["curve"] = {{10, 0}, {12, 5}};
    d["storage_areas"][0]["initial_elevation"] = 11;
    d["storage_areas"][1]["area"] = 20000;
    const pb::PlanModel m = pb::build_model(pb::parse_description(d));
    const Table t = decode(pb::table_file_bytes(m));
    ASSERT_EQ(t.nsa, 2);
    EXPECT_REL(t.savol[0][1].first, 12 / 0.3048, 1e-6);
    EXPECT_REL(t.savol[0][1].second, 5000 / (0.3048 * 0.3048 * 0.3048), 1e-6);
    EXPECT_REL(t.z0sa[0], 10 / 0.3048, 1e-6);  // the table's initial stage: the lowest elevation
    EXPECT_REL(t.surfa[1], 20000 / (0.3048 * 0.3048), 1e-6);
    const auto geo = lines_of(pb::geometry_file_text(m));
    std::size_t i = 0;
    while (i < geo.size() && geo[i] != "LEVEE BREACHES") ++i;  // last line of the plan header
    while (i < geo.size() && geo[i].substr(0, 8) != "       8") ++i;  // first storage node line
    ASSERT_LT(i + 2, geo.size());
    EXPECT_REL(field_real(geo[i + 2], 4), 5000 / 1233.48184, 1e-6);  // acre-ft
    while (++i < geo.size() && geo[i].substr(0, 8) != "       8") {}
    ASSERT_LT(i + 1, geo.size());
    EXPECT_REL(field_real(geo[i + 1], 1), 20000 / 4046.85642, 1e-6);  // acres
}

namespace {
// Walks the geometry file by its record layout, taking every count from the file, and
// returns the number of node lines read; fails the test where a record is not where
// the layout puts it. Lists of n values take ceil(n / per_line) lines (one when empty).
int walk_geometry(const std::vector<std::string>& g) {
    std::size_t i = 3;
    auto lines_for = [](int n, int per_line) { return n < 1 ? 1 : (n + per_line - 1) / per_line; };
    const int nstore = field_int(g[5], 9);
    i = 8;  // after G1-G8
    const std::string& s1 = g[i++];
    const int nreach = field_int(s1, 1), ncoef = field_int(s1, 2), njunc = field_int(s1, 3), nnode = field_int(s1, 8);
    const bool unsteady_ce = field_logical(s1, 10), minor = field_logical(s1, 11), puls = field_logical(s1, 12);
    EXPECT_FALSE(minor);
    EXPECT_FALSE(puls);
    ++i;                               // section 4
    i += 1 + lines_for(ncoef, 3);      // section 5: label, entries three to a line
    if (unsteady_ce) {
        ++i;                           // label
        const int n = field_int(g[i++], 1);
        i += static_cast<std::size_t>(lines_for(2 * n, 10));
    }
    i += 2;                            // section 9: label and line
    ++i;                               // section 12 label
    for (int j = 0; j < njunc; ++j) {
        const int nu = field_int(g[i], 2), nd = field_int(g[i], 3);
        const bool momentum = field_logical(g[i], 1);
        ++i;
        i += static_cast<std::size_t>(nu < 2 ? 1 : lines_for(2 * nu, 10));
        i += static_cast<std::size_t>(nd < 2 ? 1 : lines_for(2 * nd, 10));
        if (momentum) ++i;
        i += static_cast<std::size_t>(lines_for(3 * std::max(nu, nd), 9));
    }
    ++i;                               // section 13 label
    int last_node = 0;
    for (int r = 0; r < nreach; ++r) {
        const std::string& h = g[i++];
        const bool us_ext = field_logical(h, 1), ds_ext = field_logical(h, 2);
        last_node = field_int(h, 4);
        const bool us_sto = field_logical(h, 8), ds_sto = field_logical(h, 9);
        if (!us_ext) ++i;              // storage or junction line (external ends are in the unsteady file)
        if (!ds_ext) ++i;
        EXPECT_FALSE(us_ext && us_sto);
        EXPECT_FALSE(ds_ext && ds_sto);
    }
    EXPECT_EQ(last_node, nnode);       // the node loop ends at the last node of the last reach
    i += 4;                            // sections 15-18: label lines
    int nodes = 0, stores = 0;
    while (i < g.size()) {
        const std::string& nl = g[i++];
        const int type = std::stoi(nl.substr(4, 4));
        ++nodes;
        if (type == 8) {
            ++stores;
            const int nvol = field_int(g[i], 3), nsta = field_int(g[i], 4);
            EXPECT_FALSE(field_logical(g[i], 5));
            ++i;
            if (nvol != 0) i += static_cast<std::size_t>(lines_for(2 * nvol, 10));
            EXPECT_EQ(nsta, 0);
            continue;
        }
        EXPECT_EQ(type, 1);
        const int nsets = field_int(g[i++], 1);
        for (int k = 0; k < nsets; ++k) {
            const int np = field_int(g[i++], 1);
            if (np > 0) i += static_cast<std::size_t>(lines_for(2 * np, 10));
        }
        ++i;                           // text line
        const int nn = field_int(g[i], 1);
        EXPECT_FALSE(field_logical(g[i], 3));
        ++i;
        i += static_cast<std::size_t>(lines_for(2 * std::max(nn, 1), 10));
        EXPECT_FALSE(field_logical(g[i], 9));   // flow distribution
        EXPECT_FALSE(field_logical(g[i], 10));  // ice
        ++i;
        EXPECT_EQ(field_int(g[i], 1), 0);       // blocks
        EXPECT_EQ(field_int(g[i], 2), 0);       // inline rating curve
        ++i;
        const int nineff = field_int(g[i], 1);
        EXPECT_FALSE(field_logical(g[i], 2));   // pilot channel
        ++i;
        i += static_cast<std::size_t>(nineff);
        ++i;                           // table line
    }
    EXPECT_EQ(i, g.size());
    EXPECT_EQ(stores, nstore);
    EXPECT_EQ(nodes, nnode);
    return nodes;
}
}  // namespace

// The geometry file walked record by record with the counts it carries ends exactly at
// its last line, with as many node lines as the reach table says (truth: the record
// layouts of the plan header and of the cross-section and storage-area nodes).
TEST(PlanBuilderNetworks, GeometryFileFollowsTheRecordLayout) {
    std::vector<Case> all = cases();
    json extra = all[0].desc;  // a section with levees and ineffective areas, given by points
    extra["rivers"][0]["reaches"][0]["cross_sections"][1] = {
        {"station", "3000"}, {"points", {{0, 20}, {40, 15}, {60, 10}, {80, 15}, {120, 20}}}, {"banks", {40, 80}},
        {"n", {0.06, 0.03, 0.06}}, {"lengths", {900, 1000, 1100}},
        {"levees", {{"left", {{"station", 20}, {"elevation", 19}}}}},
        {"ineffective", {{{"left", 80}, {"right", 120}, {"elevation", 18}}, {{"left", 0}, {"right", 10}, {"elevation", 19.5}}}}};
    all.push_back({"levee and ineffective areas", extra});
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        const pb::PlanModel m = pb::build_model(pb::parse_description(c.desc));
        EXPECT_EQ(walk_geometry(lines_of(pb::geometry_file_text(m))), static_cast<int>(m.nodes.size()));
    }
}
