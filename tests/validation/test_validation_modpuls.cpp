// Validation of Modified Puls routing: a reach routed as one Modified Puls section over
// the steady profile tables of a prismatic rectangular channel (normal depth at each
// profile flow). Independent truth: a storage-indication routing of the same tables in
// double precision, with the storage of each subreach from the exact rectangular areas.
//   - a steady inflow passes every section unchanged (flows within 0.1%);
//   - a flood hydrograph's volume above the base flow leaves the reach, plus the storage
//     still held at the end, within 0.1% of the volume that entered;
//   - the outflow peak matches the independent routing within 1%.
// Each run is its own TEST (the engine's module state is not reset between runs).
#include <gtest/gtest.h>
#include <hdf5.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "state/network_unknowns.h"
#include "state/ungaged_puls.h"
#include "validation_fixture.h"

namespace wep {
namespace {

using namespace test::validation;
using nlohmann::json;

constexpr int count = 6;              // cross sections, all in the routing
constexpr double spacing = 2000.0;    // ft
constexpr double invert_up = 100.0;   // ft
constexpr double slope = 0.001;
constexpr double q_base = 500.0;      // cfs
constexpr double dt_s = 60.0;         // the plan's step (1MIN)
const Channel channel{40.0, 0.0, 0.035, manning_us, g_us};

double invert(int i) { return invert_up - slope * spacing * (i - 1); }  // section i = 1..count

// Profile flows of the tables (row 1, flow 0 at the invert, is added by the engine).
std::vector<double> profile_flows() {
    std::vector<double> q;
    for (double v = 50.0; v <= 4000.0 + 1e-9; v += v < 1000.0 ? 50.0 : 100.0) q.push_back(v);
    return q;
}

// Water surface of section i at profile flow q: normal depth, rounded as the table holds it.
double table_stage(int i, double q) { return std::round((invert(i) + channel.normal_depth(q, slope)) * 1000.0) / 1000.0; }

// The same table as the engine interpolates it: (0, invert) then the profiles.
struct Table {
    std::vector<double> q, z;
    double at(double flow) const {
        std::size_t k = 1;
        while (k + 1 < q.size() && flow > q[k]) ++k;
        return z[k - 1] + (z[k] - z[k - 1]) * (flow - q[k - 1]) / (q[k] - q[k - 1]);
    }
};
std::vector<Table> tables() {
    std::vector<Table> t(count);
    for (int i = 1; i <= count; ++i) {
        Table& tb = t[static_cast<std::size_t>(i - 1)];
        tb.q.push_back(0.0);
        tb.z.push_back(invert(i));
        for (double q : profile_flows()) {
            tb.q.push_back(q);
            tb.z.push_back(table_stage(i, q));
        }
    }
    return t;
}

// Storage of subreach j (sections j-1 and j) at outflow o: both stages from the tables at
// o, rectangular channel areas, mean area times the channel length (ft3).
double storage(const std::vector<Table>& t, int j, double o) {
    const double a1 = channel.b * (t[static_cast<std::size_t>(j - 2)].at(o) - invert(j - 1));
    const double a2 = channel.b * (t[static_cast<std::size_t>(j - 1)].at(o) - invert(j));
    return 0.5 * (a1 + a2) * spacing;
}

// Inflow hydrograph (h, cfs) and its value at time t (linear).
const std::vector<std::pair<double, double>> flood = {{0, q_base}, {1, q_base}, {3, 2500}, {6, q_base}, {16, q_base}};
double inflow_at(double t) {
    for (std::size_t k = 1; k < flood.size(); ++k)
        if (t <= flood[k].first)
            return flood[k - 1].second +
                   (flood[k].second - flood[k - 1].second) * (t - flood[k - 1].first) / (flood[k].first - flood[k - 1].first);
    return flood.back().second;
}

// Storage-indication routing of the flood through the five subreaches, step by step:
// (I1 + I2)/2 - (O1 + O2)/2 = (S(O2) - S(O1))/dt solved for O2 by bisection.
std::vector<double> independent_outflow(const std::vector<Table>& t, double hours) {
    std::vector<double> q(count, q_base);  // flows at the sections, start of the step
    std::vector<double> out{q_base};
    const int steps = static_cast<int>(std::lround(hours * 3600.0 / dt_s));
    for (int s = 1; s <= steps; ++s) {
        std::vector<double> qn(count);
        qn[0] = inflow_at(s * dt_s / 3600.0);
        for (int j = 2; j <= count; ++j) {
            const double i1 = q[static_cast<std::size_t>(j - 2)], i2 = qn[static_cast<std::size_t>(j - 2)];
            const double o1 = q[static_cast<std::size_t>(j - 1)];
            const double s1 = storage(t, j, o1);
            double lo = 0.0, hi = 1.0e5;
            for (int k = 0; k < 200; ++k) {
                const double o2 = 0.5 * (lo + hi);
                const double r = 0.5 * (i1 + i2) - 0.5 * (o1 + o2) - (storage(t, j, o2) - s1) / dt_s;
                (r > 0.0 ? lo : hi) = o2;
            }
            qn[static_cast<std::size_t>(j - 1)] = 0.5 * (lo + hi);
        }
        q = qn;
        out.push_back(q.back());
    }
    return out;
}

// A reach of n sections whose routing covers sections first..last (1-based).
json routing_plan(const json& inflow, double hours, int n = count, int first = 1, int last = count,
                  bool tailwater = false, double ds_stage = 0.0) {
    json tabs = json::array();
    for (int i = first; i <= last; ++i) {
        json tb = json::array();
        for (double q : profile_flows()) tb.push_back({q, table_stage(i, q)});
        tabs.push_back(tb);
    }
    const json xs = prismatic_sections(channel, n, spacing, invert_up, slope, 25.0);
    json reach{{"name", "Reach"},
               {"initial_flow", q_base},
               {"cross_sections", xs},
               {"upstream", {{"type", "flow_hydrograph"}, {"series", inflow}}},
               {"downstream", {{"type", "normal_depth"}, {"slope", slope}}}};
    if (ds_stage > 0.0)
        reach["downstream"] = json{{"type", "stage_hydrograph"}, {"series", {{0, ds_stage}, {hours, ds_stage}}}};
    const int h = static_cast<int>(hours);
    json routing{{"river", "Channel"},
                 {"reach", "Reach"},
                 {"from_station", xs[static_cast<std::size_t>(first - 1)]["station"]},
                 {"to_station", xs[static_cast<std::size_t>(last - 1)]["station"]},
                 {"tables", tabs}};
    json plan{{"units", "us"}, {"stem", "puls"}};
    plan["rivers"] = json::array({json{{"name", "Channel"}, {"reaches", json::array({reach})}}});
    plan["modified_puls"] = json{{"tailwater", tailwater}, {"routings", json::array({routing})}};
    plan["simulation"] = json{{"start", "01JAN2001,0000"},
                              {"end", "01JAN2001," + std::string(h < 10 ? "0" : "") + std::to_string(h) + "00"},
                              {"interval", "1MIN"},
                              {"hydrograph_output", "1MIN"},
                              {"mapping_output", "1MIN"}};
    return plan;
}

// Flows of every section at every output, [row][section], read from the result file.
std::vector<std::vector<float>> flows_of(const std::string& path) {
    std::vector<std::vector<float>> rows;
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const hid_t f = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    EXPECT_GE(f, 0) << path;
    if (f < 0) return rows;
    const hid_t ds = H5Dopen2(
        f, "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/Cross Sections/Flow", H5P_DEFAULT);
    EXPECT_GE(ds, 0);
    if (ds >= 0) {
        const hid_t sp = H5Dget_space(ds);
        hsize_t dims[2] = {0, 0};
        H5Sget_simple_extent_dims(sp, dims, nullptr);
        std::vector<float> v(dims[0] * dims[1]);
        H5Dread(ds, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
        for (hsize_t r = 0; r < dims[0]; ++r)
            rows.emplace_back(v.begin() + static_cast<long>(r * dims[1]), v.begin() + static_cast<long>((r + 1) * dims[1]));
        H5Sclose(sp);
        H5Dclose(ds);
    }
    H5Fclose(f);
    return rows;
}

// Steady inflow: every section keeps the inflow at every output (0.1%), and the stages
// stay on the tables.
TEST(ValidationModifiedPuls, SteadyInflowPassesUnchanged) {
    test::TempDir dir;
    const RunResult r = run_plan_in(dir, routing_plan(json{{0, q_base}, {4, q_base}}, 4.0));
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    const auto rows = flows_of(r.hdf_path);
    ASSERT_GE(rows.size(), 200u);
    for (std::size_t k = 0; k < rows.size(); ++k)
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(testing::Message() << "output " << k << " section " << i + 1);
            EXPECT_REL(rows[k][static_cast<std::size_t>(i)], q_base, 0.001);
        }
    const std::vector<Table> t = tables();
    for (int i = 1; i <= count; ++i) EXPECT_NEAR(mod_ccomp::z(i), t[static_cast<std::size_t>(i - 1)].at(q_base), 0.01);
}

// Flood hydrograph: volume balance of the routed flood (0.1%) and the outflow peak
// against the independent storage-indication routing (1%).
TEST(ValidationModifiedPuls, FloodVolumeAndPeakMatchStorageIndicationRouting) {
    const double hours = 16.0;
    json series = json::array();
    for (const auto& [t, q] : flood) series.push_back({t, q});
    test::TempDir dir;
    const RunResult r = run_plan_in(dir, routing_plan(series, hours));
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    const auto rows = flows_of(r.hdf_path);
    const std::size_t n = rows.size();
    ASSERT_EQ(n, static_cast<std::size_t>(hours * 60.0) + 1);

    // Volumes above the base flow by the trapezoidal rule over the 1-minute outputs.
    double v_in = 0.0, v_out = 0.0, q_in_peak = 0.0, q_out_peak = 0.0;
    for (std::size_t k = 1; k < n; ++k) {
        v_in += 0.5 * (rows[k - 1][0] + rows[k][0] - 2.0 * q_base) * dt_s;
        v_out += 0.5 * (rows[k - 1][count - 1] + rows[k][count - 1] - 2.0 * q_base) * dt_s;
    }
    for (const auto& row : rows) {
        q_in_peak = std::max<double>(q_in_peak, row[0]);
        q_out_peak = std::max<double>(q_out_peak, row[count - 1]);
    }
    // The inflow series is the hydrograph itself.
    EXPECT_REL(q_in_peak, 2500.0, 0.001);
    // Storage still held at the end, above the base storage, by the same storage function.
    const std::vector<Table> t = tables();
    double held = 0.0;
    for (int j = 2; j <= count; ++j)
        held += storage(t, j, rows.back()[static_cast<std::size_t>(j - 1)]) - storage(t, j, q_base);
    const double v_flood = 0.5 * (2500.0 - q_base) * 5.0 * 3600.0;  // triangle of the inflow series
    EXPECT_REL(v_in, v_flood, 0.001);
    EXPECT_LT(std::fabs(v_out + held - v_in), 0.001 * v_in) << "in " << v_in << " out " << v_out << " held " << held;

    // Peak of the independent routing; attenuation and lag must show (a true routing).
    const std::vector<double> ref = independent_outflow(t, hours);
    const double ref_peak = *std::max_element(ref.begin(), ref.end());
    EXPECT_LT(ref_peak, 2500.0);
    EXPECT_REL(q_out_peak, ref_peak, 0.01) << "engine " << q_out_peak << " independent " << ref_peak;
}

// A section inside its reach, with the tailwater option: normal stretches above and
// below are tied to it by the stage row at its first section and the flow (or
// tailwater-sensitive) row below its last. Steady inflow stays unchanged everywhere
// (0.1%); a flood's volume above the base flow leaves the reach (1%, the four-point
// stretches hold some storage at the end of the window) and its peak is attenuated.
TEST(ValidationModifiedPuls, SectionInsideItsReachWithTailwater) {
    const int n = 9;
    json series = json::array();
    for (const auto& [t, q] : flood) series.push_back({t, q});
    test::TempDir dir;
    const RunResult r = run_plan_in(dir, routing_plan(series, 16.0, n, 3, 6, true));
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    const auto rows = flows_of(r.hdf_path);
    ASSERT_EQ(rows.size(), 16u * 60u + 1u);
    for (int i = 0; i < n; ++i) EXPECT_REL(rows.front()[static_cast<std::size_t>(i)], q_base, 0.001);
    double v_in = 0.0, v_out = 0.0, peak_out = 0.0;
    for (std::size_t k = 1; k < rows.size(); ++k) {
        v_in += 0.5 * (rows[k - 1][0] + rows[k][0] - 2.0 * q_base) * dt_s;
        v_out += 0.5 * (rows[k - 1][n - 1] + rows[k][n - 1] - 2.0 * q_base) * dt_s;
        peak_out = std::max<double>(peak_out, rows[k][n - 1]);
    }
    EXPECT_REL(v_out, v_in, 0.01) << "in " << v_in << " out " << v_out;
    EXPECT_LT(peak_out, 2500.0);
    EXPECT_GT(peak_out, 2000.0);
    EXPECT_REL(rows.back()[n - 1], q_base, 0.01);
}

// A section drowned by a high downstream stage: the tailwater governs its last
// subreach, whose stage becomes the tailwater stage; a steady inflow still passes
// unchanged (0.1%) through the tailwater branch of the storage equation.
TEST(ValidationModifiedPuls, TailwaterGovernsADrownedSection) {
    const int n = 9;
    const double stage = invert(n) + channel.normal_depth(q_base, slope) + 8.0;
    test::TempDir dir;
    const RunResult r = run_plan_in(dir, routing_plan(json{{0, q_base}, {2, q_base}}, 2.0, n, 3, 6, true, stage));
    ASSERT_TRUE(test::is_finished(r.status)) << tail_of(r.text);
    const auto rows = flows_of(r.hdf_path);
    ASSERT_GE(rows.size(), 100u);
    for (int i = 0; i < n; ++i) EXPECT_REL(rows.back()[static_cast<std::size_t>(i)], q_base, 0.001) << i + 1;
    EXPECT_TRUE(mod_un_data::modpuls_reach_a(1).is_tw_control_prev);
    EXPECT_EQ(mod_un_data::modpuls_reach_a(1).tw_ics, 7);
    EXPECT_NEAR(mod_ccomp::z(6), mod_ccomp::z(7), 0.01);
    EXPECT_GT(mod_ccomp::z(6), tables()[5].at(q_base) + 1.0);  // well above its own table stage
}

}  // namespace
}  // namespace wep
