// The changes of an iteration (max_change_iter0, max_change_itern) scanned by a team of threads,
// each its own range of nodes, are the one-thread scan's bit for bit: the changes and their
// measures node by node, the largest stage and flow changes and their nodes, the floor lifts.
// On the state the example run leaves (three reaches), the team asked for by lowering the
// network size a team scans from. Cases of corrections: spread values of both signs; the
// largest stage and flow changes equal at two nodes of different ranges (the first node keeps
// them, as the one scan's strict test does); a correction that is not a number in a later
// range, a larger one after it (the scan keeps the one that is not a number); corrections
// taking sections of two ranges under their inverts (each lifted to its floor). Truth: the
// same scan on one thread, and the nodes each case makes largest by hand.
#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "assembly_fixture.h"
#include "network/iteration_control.h"
#include "network/update_unknowns.h"
#include "state/network_unknowns.h"
#include "state/topology.h"
#include "state/xs_tables.h"

using namespace wep;

namespace {

// What one scan wrote, as raw bits.
struct scanned {
    std::vector<float> values;
    float dz_max = 0.0f, dq_max = 0.0f;
    int32_t nz_max = 0, nq_max = 0;
    std::vector<int32_t> lifted;
};

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

scanned scan(int threads, bool first, int32_t nn, const std::vector<float>& dz0, const std::vector<float>& dq0) {
    namespace cc = mod_ccomp;
    for (int32_t k = 1; k <= nn; ++k) {
        cc::dz(k) = dz0[static_cast<std::size_t>(k - 1)];
        cc::dq(k) = dq0[static_cast<std::size_t>(k - 1)];
    }
    cc::nz_max = 1;
    cc::nq_max = 1;
    const int keep = omp_get_max_threads();
    omp_set_num_threads(threads);
    if (first)
        max_change_iter0();
    else
        max_change_itern(1);
    omp_set_num_threads(keep);
    scanned s;
    for (int32_t k = 1; k <= nn; ++k) {
        s.values.push_back(cc::dz(k));
        s.values.push_back(cc::dq(k));
        s.values.push_back(cc::dz_error_a(k));
        s.values.push_back(cc::dq_error_a(k));
        if (is_lifted_in_step(k)) s.lifted.push_back(k);
    }
    s.dz_max = cc::dz_max;
    s.dq_max = cc::dq_max;
    s.nz_max = cc::nz_max;
    s.nq_max = cc::nq_max;
    return s;
}

}  // namespace

TEST(ChangeScanThreads, ATeamsScanIsTheOneThreadScan) {
    ASSERT_NO_FATAL_FAILURE(test::assembly::run_example_river());
    namespace cc = mod_ccomp;
    const int32_t nn = mod_cbnd::noded(mod_cbnd::nrch);
    ASSERT_GE(nn, 12);
    const int32_t keep_nodes = change_scan_team_nodes;
    change_scan_team_nodes = 1;
    std::vector<float> dz0(static_cast<std::size_t>(nn)), dq0(static_cast<std::size_t>(nn)), dd0;
    for (int32_t k = 1; k <= nn; ++k) {
        dz0[static_cast<std::size_t>(k - 1)] = cc::dz(k);
        dq0[static_cast<std::size_t>(k - 1)] = cc::dq(k);
    }
    for (long r = 1; r <= cc::dd.size(); ++r) dd0.push_back(cc::dd(r));
    const auto stage_row = [](int32_t k) { return cc::irowz(k); };
    const auto flow_row = [](int32_t k) { return cc::irowz(k) - 1; };
    // nodes of the first, the third and the last of four ranges
    const int32_t early = 2, third = nn / 2 + 1, late = nn - 1;
    enum class kind { spread, ties, not_a_number, lifts };
    for (const kind c : {kind::spread, kind::ties, kind::not_a_number, kind::lifts}) {
        for (long r = 1; r <= cc::dd.size(); ++r) cc::dd(r) = dd0[static_cast<std::size_t>(r - 1)];
        uint32_t seed = 12345u;
        for (int32_t k = 1; k <= nn; ++k) {  // small corrections of both signs everywhere
            seed = seed * 1664525u + 1013904223u;
            const float u = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
            cc::dd(stage_row(k)) = 0.01f * u;
            cc::dd(flow_row(k)) = 0.3f * u;
        }
        int32_t want_z = 0, want_q = 0;
        if (c == kind::ties) {
            cc::dd(stage_row(early)) = cc::dd(stage_row(late)) = -0.2f;
            cc::dd(flow_row(early)) = cc::dd(flow_row(late)) = 7.0f;
            want_z = want_q = early;
        } else if (c == kind::not_a_number) {
            cc::dd(stage_row(third)) = std::nanf("");
            cc::dd(stage_row(late)) = 0.5f;
            want_z = third;
        } else if (c == kind::lifts) {
            for (const int32_t k : {early, late})
                cc::dd(stage_row(k)) = mod_data::cvar_xs_a(k).z_min - 2.0f - cc::z(k);
        }
        for (const bool first : {true, false}) {
            // the team first: the marks of a step's lifts stay to its end
            const scanned team = scan(4, first, nn, dz0, dq0);
            const scanned one = scan(1, first, nn, dz0, dq0);
            ASSERT_EQ(one.values.size(), team.values.size());
            for (std::size_t i = 0; i < one.values.size(); ++i)
                ASSERT_TRUE(same_bits(one.values[i], team.values[i]))
                    << "case " << static_cast<int>(c) << " first " << first << " value " << i;
            EXPECT_TRUE(same_bits(one.dz_max, team.dz_max)) << static_cast<int>(c);
            EXPECT_TRUE(same_bits(one.dq_max, team.dq_max)) << static_cast<int>(c);
            EXPECT_EQ(one.nz_max, team.nz_max) << static_cast<int>(c);
            EXPECT_EQ(one.nq_max, team.nq_max) << static_cast<int>(c);
            EXPECT_EQ(one.lifted, team.lifted) << static_cast<int>(c);
            if (want_z > 0) EXPECT_EQ(team.nz_max, want_z) << static_cast<int>(c);
            if (want_q > 0) EXPECT_EQ(team.nq_max, want_q) << static_cast<int>(c);
            if (c == kind::not_a_number) EXPECT_TRUE(std::isnan(team.dz_max));
            if (c == kind::lifts) {
                for (const int32_t k : {early, late}) {
                    EXPECT_NE(std::find(team.lifted.begin(), team.lifted.end(), k), team.lifted.end()) << k;
                    EXPECT_GT(cc::z(k) + cc::dz(k), mod_data::cvar_xs_a(k).z_min) << k;
                }
            }
        }
    }
    change_scan_team_nodes = keep_nodes;
    for (long r = 1; r <= cc::dd.size(); ++r) cc::dd(r) = dd0[static_cast<std::size_t>(r - 1)];
    for (int32_t k = 1; k <= nn; ++k) {
        cc::dz(k) = dz0[static_cast<std::size_t>(k - 1)];
        cc::dq(k) = dq0[static_cast<std::size_t>(k - 1)];
    }
}
