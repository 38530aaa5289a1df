// Which sections of the finite-volume network keep compact tables: the sections between the
// reach ends but the two at each end, in a plan whose run reads no more of them than their
// channel velocity; every section keeps its whole table in a plan with any feature that reads
// more. Truth: the sections listed by hand for two reaches of six and three sections.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "coupling/q1d_jobinit.h"
#include "coupling/q1d_region.h"
#include "solver/fv1d_bath_tables.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/run_options.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"

namespace wep {
namespace {

constexpr int32_t num_sections = 9;

// Sections 1-6 (reach 1) and 7-9 (reach 2), each a full table of four points.
void two_reaches() {
    mod_cbnd::alloc_cbnd(2);
    mod_cbnd::icsu(1) = 1;
    mod_cbnd::icsd(1) = 6;
    mod_cbnd::icsu(2) = 7;
    mod_cbnd::icsd(2) = 9;
    mod_data::cvar_xs_a.allocate(num_sections);
    for (int32_t i = 1; i <= num_sections; ++i) {
        cvar_xs& t = mod_data::cvar_xs_a(i);
        t.np = 4;
        t.alloc_points(4);
        for (int32_t k = 1; k <= 4; ++k)
            for (int32_t c = 1; c <= cvar_xs::num_values; ++c) t.point(c, k) = static_cast<float>(10 * k + c);
    }
}

std::vector<int32_t> compact_sections() {
    std::vector<int32_t> s;
    for (int32_t i = 1; i <= num_sections; ++i)
        if (mod_data::cvar_xs_a(i).is_compact()) s.push_back(i);
    return s;
}

TEST(Q1dCompactTables, SectionsBetweenTheReachEndsInAPlanThatReadsOnlyTheirVelocity) {
    struct Case {
        const char* feature;
        std::function<void(job_c&, bool)> set;  // on: the feature in the plan; off: as before
    };
    const Case cases[] = {
        {"none", [](job_c&, bool) {}},
        {"on-demand tables", [](job_c&, bool on) { mod_cxs::is_xs_tab = on; }},
        {"structures", [](job_c& j, bool on) { j.num_ib = on ? 1 : 0; }},
        {"bridges", [](job_c& j, bool on) { j.num_br = on ? 1 : 0; }},
        {"lateral structures", [](job_c& j, bool on) { j.num_l_weir = on ? 1 : 0; }},
        {"inline structures", [](job_c& j, bool on) { j.num_i_weir = on ? 1 : 0; }},
        {"2D areas", [](job_c& j, bool on) { j.num_q2d = on ? 1 : 0; }},
        {"breaches", [](job_c& j, bool on) { j.num_levee_breach = on ? 1 : 0; }},
        {"pumps", [](job_c&, bool on) { mod_pump::num_pump = on ? 1 : 0; }},
        {"sediment", [](job_c& j, bool on) { j.is_sed = on; }},
        {"connections", [](job_c& j, bool on) { j.is_conn = on; }},
        {"Modified Puls", [](job_c&, bool on) { mod_un_data::is_modpuls = on; }},
        {"interior series", [](job_c&, bool on) { mod_un_data::kib_total = on ? 1 : 0; }},
        {"groundwater",
         [](job_c&, bool on) {
             mod_un_data::groundwater_ics_pt_a.allocate_fill(1, num_sections, 0);
             if (on) mod_un_data::groundwater_ics_pt_a(4) = 1;
         }},
        {"exchange file", [](job_c&, bool on) { mod_un_con::is_qw_write = on; }},
        {"volume check", [](job_c&, bool on) { mod_ccomp::is_dq_error_fix = on; }},
    };
    for (const Case& c : cases) {
        job_c job;
        c.set(job, true);
        two_reaches();
        EXPECT_EQ(q1d_compacts_section_tables(job), c.feature == std::string("none")) << c.feature;
        q1d_compact_section_tables(job);
        const std::vector<int32_t> want =
            c.feature == std::string("none") ? std::vector<int32_t>{3, 4} : std::vector<int32_t>{};
        EXPECT_EQ(compact_sections(), want) << c.feature;
        // a compact table keeps the areas and conveyances of every point
        for (const int32_t i : want)
            for (int32_t k = 1; k <= 4; ++k) {
                const cvar_xs& t = mod_data::cvar_xs_a(i);
                EXPECT_EQ(t.area_ch(k), static_cast<float>(10 * k + 1));
                EXPECT_EQ(t.area_ob(k), static_cast<float>(10 * k + 2));
                EXPECT_EQ(t.conv_ch(k), static_cast<float>(10 * k + 4));
                EXPECT_EQ(t.conv_ob(k), static_cast<float>(10 * k + 5));
                EXPECT_TRUE(std::isnan(t.stor(k)) && std::isnan(t.top_width(k)) && std::isnan(t.alpha(k)));
            }
        c.set(job, false);
    }
    mod_un_data::groundwater_ics_pt_a.deallocate();
    mod_data::cvar_xs_a.deallocate();
}

// Which compact tables read their channel areas from their faces' tables: those whose face
// holds every point's channel area to the bit (section point k at face point k + 1), as
// single-precision values or as doubles that are such a value; not a full table, not one whose
// face holds a point one unit in the last place off, or one point fewer, or a double that is
// no single-precision value. When the tables go, each takes its own back with the same bits.
// Truth: the values written by hand (section i's channel area of point k is 10 k + 1).
TEST(Q1dCompactTables, ChannelAreasReadFromTheFacesThatHoldTheSameBits) {
    mod_cbnd::alloc_cbnd(1);
    mod_cbnd::icsu(1) = 1;
    mod_cbnd::icsd(1) = 8;
    mod_data::cvar_xs_a.allocate(8);
    for (int32_t i = 1; i <= 8; ++i) {
        cvar_xs& t = mod_data::cvar_xs_a(i);
        t.np = 4;
        t.alloc_points(4);
        for (int32_t k = 1; k <= 4; ++k)
            for (int32_t c = 1; c <= cvar_xs::num_values; ++c) t.point(c, k) = static_cast<float>(10 * k + c);
    }
    job_c job;
    q1d_compact_section_tables(job);  // sections 3-6
    const auto area = [](int32_t k) { return k == 1 ? 0.0f : static_cast<float>(10 * (k - 1) + 1); };  // face point k
    struct Case {
        int32_t section;
        const char* face;
        bool shared;
    };
    const Case cases[] = {{1, "same", false},  {3, "same", true},    {4, "ulp", false},
                          {5, "short", false}, {6, "double", false}, {7, "same", false}};
    solverregion1d::SolverRegion1D r;
    Array1<gridbathface1d::GridBathFace1D>& faces = r.geometry.bath.bathfaces;
    faces.allocate(8);
    for (const Case& c : cases) {
        gridbathface1d::GridBathFace1D& f = faces(c.section);
        const std::string kind = c.face;
        const int32_t n = kind == "short" ? 4 : 5;
        if (kind == "double") {
            gridbathface1d::allocatebathface(f, n);
            for (int32_t k = 1; k <= n; ++k) f.area_chan(k) = static_cast<double>(area(k)) + (k == 3 ? 1e-9 : 0.0);
            continue;
        }
        gridbathface1d::allocatebathfacesourcepacked(f, n, 1.0, 0.03f, 0.05f, 0.05f);
        for (int32_t k = 1; k <= n; ++k) {
            float* row = f.source_row(k);
            row[f.place(gridbathface1d::col_elev)] = static_cast<float>(k);
            row[f.place(gridbathface1d::col_area_chan)] = kind == "ulp" && k == 3 ? std::nextafter(area(k), 1e9f) : area(k);
        }
    }
    q1d_share_channel_areas(r);
    for (const Case& c : cases) {
        const cvar_xs& t = mod_data::cvar_xs_a(c.section);
        EXPECT_EQ(t.is_shared(), c.shared) << c.section << " " << c.face;
        for (int32_t k = 1; k <= 4; ++k) EXPECT_EQ(t.area_ch(k), static_cast<float>(10 * k + 1)) << c.section << " " << k;
    }
    ASSERT_EQ(mod_data::cvar_xs_a(3).width, cvar_xs::shared_values);
    q1d_release_tables(r);
    for (int32_t i = 3; i <= 6; ++i) {
        const cvar_xs& t = mod_data::cvar_xs_a(i);
        EXPECT_EQ(t.width, cvar_xs::compact_values) << i;
        for (int32_t k = 1; k <= 4; ++k) {
            EXPECT_EQ(t.area_ch(k), static_cast<float>(10 * k + 1)) << i;
            EXPECT_EQ(t.area_ob(k), static_cast<float>(10 * k + 2)) << i;
            EXPECT_EQ(t.conv_ch(k), static_cast<float>(10 * k + 4)) << i;
            EXPECT_EQ(t.conv_ob(k), static_cast<float>(10 * k + 5)) << i;
        }
    }
    EXPECT_FALSE(faces(3).allocated());
    mod_data::cvar_xs_a.deallocate();
}

}  // namespace
}  // namespace wep
