// Interior stage/flow points and ungaged inflow areas.
#include "input/read_ungaged.h"

#include <string>

#include "core/markers.h"
#include "core/text.h"
#include "input/read_hydro_interior.h"
#include "input/read_un_common.h"
#include "state/mod_data.h"
#include "state/ungaged_puls.h"
#include "state/unsteady_series.h"

namespace wep {

using namespace read_un_common;

namespace {
constexpr const char* section = "UNGAGED AREAS";
}

// Each ungaged point is followed at once by the lines of its area, so points and areas are read in
// one pass. The node records, observed series, interior boundaries and user laterals must already
// be loaded, because points are matched against them and new laterals are numbered after the
// user's.
void read_zqb(TextFile& f, job_c& job) {
    // The body is a lambda, so the return statements inside it leave the lambda, and read errors
    // reach un_guard, which stops the run under this section's name.
    un_guard(section, [&] {
        auto& su = mod_un_data::size_un;
        auto& tu = mod_un_data::total_un;
        auto& ug = mod_un_data::ungaged;
        {
            FieldCursor c = un_label_then_line(f, "Z0", "Z1");
            su.num_zqb = c.i(8);
            su.num_unga = c.i(8);
        }
        if (su.num_zqb < 0 || su.num_unga < 0)
            un_stop(section, "Z1", "negative point or area count",
                    std::to_string(su.num_zqb) + ", " + std::to_string(su.num_unga));
        // Every point and every area takes at least one line, hence 1 per line. Both checks come
        // before the allocations below.
        un_check_room(f, section, "Z1", "point count", su.num_zqb, 1);
        un_check_room(f, section, "Z1", "area count", su.num_unga, 1);
        ug.num_area = su.num_unga;
        mod_un_data::ungaged_total = su.num_unga;
        // The Z2 line is read only when areas are declared; reading it otherwise would swallow the
        // first point's label line.
        if (su.num_unga > 0) {
            FieldCursor c = un_line_at(f, "Z2");
            ug.is_all_areas = c.l(8);
            ug.is_option2 = c.l(8);
            ug.pass_max = c.i(8);
            ug.flow_tol = c.f(8);
            ug.is_not_all_areas = !ug.is_all_areas;
        }
        // Must come before zqb_a and unga_a are indexed in the loop.
        if (su.num_zqb > 0 || su.num_unga > 0) {
            mod_un_data::mod_size_un_alloc_unga();
            mod_un_data::mod_size_un_alloc_zqb();
        }
        if (su.num_zqb < 1) return;

        int32_t unga_laterals = 0;  // ungaged lateral records used so far, over all areas
        for (int32_t e = 1; e <= su.num_zqb; ++e) {
            const int32_t k = ++tu.n_zqb;
            const std::string rec = "point " + std::to_string(k);
            FieldCursor c = un_label_then_line(f, "P0 of " + rec, "P1 of " + rec);
            zqb& z = mod_un_data::zqb_a(k);
            z.node = c.i(8);
            z.is_ungaged = c.l(8);
            z.is_observed = c.l(8);
            // Has to precede the next line, which indexes node_a with this number.
            un_check_node(section, "P1 of " + rec, z.node, job.num_node);
            // Links the node back to its point; if two points name the same node, the later one
            // stays.
            mod_data::node_a(z.node).type_pt = k;

            if (z.is_observed) {
                for (int32_t o = 1; o <= mod_un_data::other_total; ++o) {
                    const hydro_other& h = mod_un_data::hydro_other_a(o);
                    // An observed series matches within two nodes either way: a point at node 10
                    // accepts nodes 8 to 12. The loop runs on, so the last match is kept.
                    if (h.is_observed && h.node >= z.node - 2 && h.node <= z.node + 2) z.obs = o;
                }
            } else {
                for (int32_t i = 1; i <= mod_un_data::kib_total; ++i) {
                    hydro_kib& h = mod_un_data::hydro_kib_a(i);
                    // The match looks downstream in numbering only: a boundary at node 10 takes
                    // points at 10, 11 and 12, but not 9.
                    if (z.node == h.node || z.node == h.node + 1 || z.node == h.node + 2) {
                        h.is_ungaged = z.is_ungaged;
                        // An ungaged point switches the interior boundary condition off; a point
                        // that is not ungaged leaves that switch alone.
                        if (z.is_ungaged) h.is_interior_bc = false;
                        z.kib = i;
                    }
                }
            }
            // Points that are not ungaged have no U1 or U2 lines, so the next line belongs to the
            // next point.
            if (!z.is_ungaged) continue;

            // Tested before the total is raised: with 2 areas declared, the third ungaged point
            // stops the run before unga_a is indexed.
            if (tu.n_unga + 1 > su.num_unga)
                un_stop(section, "P1 of " + rec, "more ungaged areas than declared", std::to_string(su.num_unga));
            const int32_t a = ++tu.n_unga;
            z.unga = a;
            unga& u = mod_un_data::unga_a(a);
            u.node = z.node;
            u.zqb = k;
            u.kib = z.kib;
            u.ics_up = un_node_ics(z.node - 1);
            // Derived from the section of the node before, not looked up for z.node itself: 14
            // upstream gives 15 here.
            u.ics = u.ics_up + 1;
            un_at("U1 of area " + std::to_string(a));
            {
                FieldCursor c1 = un_line(f);
                u.num_lat = c1.i(8);
                u.smooth = c1.f(8);
            }
            // An undefined smoothing value becomes 0.
            if (u.smooth > 1.0e38f) u.smooth = 0.0f;
            if (u.num_lat < 0)
                un_stop(section, "U1 of area " + std::to_string(a), "negative lateral count", std::to_string(u.num_lat));
            un_check_room(f, section, "U1 of area " + std::to_string(a), "lateral count", u.num_lat, 1);
            mod_un_data::mod_unga_lat_alloc(a, u.num_lat);
            for (int32_t j = 1; j <= u.num_lat; ++j) {
                const std::string lrec = "U2 of area " + std::to_string(a) + ", lateral " + std::to_string(j);
                FieldCursor c2 = un_line_at(f, lrec);
                // The cursor moves on with each read, so these reads must keep the order of the
                // fields on the line.
                u.frac_a(j) = c2.f(8);
                u.offset_a(j) = c2.f(8);
                // The estimate is shifted to earlier times only: a lateral cannot take a
                // difference the gage finds before it.
                if (u.offset_a(j) < 0.0f)
                    un_stop(section, lrec, "negative time offset of an ungaged lateral inflow", std::to_string(u.offset_a(j)));
                u.flow_max_a(j) = c2.f(8);
                // read in double precision: a value above 1e38 (3.5e38 included, beyond the
                // single-precision range) means no lower limit
                const double q_min = c2.d(8);
                u.flow_min_a(j) = q_min > 1.0e38 ? -undefined : static_cast<float>(q_min);
                const int32_t node = c2.i(8);
                const int32_t node_ds = c2.i(8);
                const bool is_uniform = c2.l(8);
                std::string name = c2.a(64);
                un_check_node(section, lrec, node, job.num_node);
                // The downstream node is checked only for a uniform inflow; otherwise it is stored
                // as read.
                if (is_uniform) un_check_node(section, lrec, node_ds, job.num_node);
                // Numbering continues after the user's laterals and across areas: with 5 user
                // laterals and 2 ungaged ones already placed, the next is 5 + 2 + 1 = 8.
                const int32_t L = mod_un_data::lat_user_total + unga_laterals + 1;
                // The capacity comes from the lateral block's own count, which must cover user and
                // ungaged laterals together.
                if (L > mod_un_data::size_un.num_lat)
                    un_stop(section, lrec, "more lateral inflow records than the lateral block declared",
                            std::to_string(mod_un_data::size_un.num_lat));
                ++unga_laterals;
                u.lat_a(j) = L;
                // The default name uses the node's station text, which is why the node is checked
                // first.
                if (is_blank(name)) name = "Ungaged Inflow  " + trim(mod_data::node_a(node).rs_text);
                u.lat_name_a(j) = fit(name, 64);
                hydro_lat& l = mod_un_data::hydro_lat_a(L);
                l.node = node;
                l.node_ds = node_ds;
                l.is_uniform = is_uniform;
                l.ics = un_node_ics(node);
                // Called last, once the record holds both nodes and its section.
                if (is_uniform) uniform_lateral_stretch(l, job);
            }
        }
    });
}

}  // namespace wep
