// Job initialisation of the culvert crossings.
#include "structures/culvert_setup.h"

#include <cmath>
#include <string>

#include "core/text.h"
#include "services/mod_writ.h"
#include "state/mod_data.h"
#include "structures/culvert_inlet.h"
#include "structures/culvert_shapes.h"

namespace wep {

namespace {

// Walks the nodes of a job once before the run, follows each culvert-bearing node to its crossings
// and their barrel groups, and stops the run with a message naming the station when an index or
// size is unusable. Absent links are skipped, while bad data in a crossing that exists is fatal.
// check_group tests the shape, table and chart choices first, because the coefficient and property
// calls after them depend on those choices.
[[noreturn]] void stop(const node& nd, const std::string& what) {
    mod_writ::error_stop({"Culvert data error at river station " + rtrim(nd.rs_text) + " of reach " +
                              rtrim(nd.reach_name) + ":",
                          what, "The computation cannot continue."});
}

std::string group_name(const clvrt_i& g, int k) { return "culvert group " + std::to_string(k) + " (" + rtrim(g.name) + ")"; }

void check_group(const node& nd, clvrt_i& g, int k) {
    if (g.shape < 1 || g.shape > 9)
        stop(nd, group_name(g, k) + ": shape code " + std::to_string(g.shape) + " is not 1 to 9");
    if (g.shape == 9) {
        // Both the job's table count and the array bound must cover ntab before the table is
        // referenced below.
        const bool in_range = g.ntab >= 1 && g.ntab <= mod_data::total.num_clvrt_tab &&
                              g.ntab <= mod_data::clvrt_tab_a.ubound();
        if (!in_range) stop(nd, group_name(g, k) + ": property table " + std::to_string(g.ntab) + " does not exist");
        const clvrt_tab& t = mod_data::clvrt_tab_a(g.ntab);
        if (t.num_row < 2 || t.tab_col(1, 1) != 0.0f)
            stop(nd, group_name(g, k) + ": property table " + std::to_string(g.ntab) +
                         " needs at least 2 rows, the first at depth 0");
    }
    if (g.shape != 7 && g.shape != 8) {
        const c_chart_entry e = c_chart(g.chart, g.scale);
        // One nonzero coefficient is enough to pass; four zeros mean that the chart and scale pair
        // selected nothing.
        if (e.k == 0.0f && e.m == 0.0f && e.c == 0.0f && e.y == 0.0f)
            stop(nd, group_name(g, k) + ": chart " + std::to_string(g.chart) + " with scale " +
                         std::to_string(g.scale) + " selects no inlet-control coefficients");
    } else if (g.scale < 1 || g.scale > 4) {
        stop(nd, group_name(g, k) + ": scale " + std::to_string(g.scale) + " is not 1 to 4");
    }
    const float drop = std::fabs(g.inv_us_eff - g.inv_ds_eff);
    // Equality fails too: a length of 50 with a drop of 50 stops. The negated test also catches a
    // length that is not a number.
    if (!(g.length > drop))
        stop(nd, group_name(g, k) + ": the barrel length is not greater than the drop between its inverts");
    // The coefficients are written into the group record itself, which is why g is not const.
    c_coeff(g);
    if (g.shape != 7 && g.shape != 8) c_coeff_check(g, nd.rs_text, nd.reach_name);
    // The full barrel's properties of a culvert opening among several: a size outside its
    // shape's table stops here, at the start of the run, since such openings are computed
    // from weir and orifice tables in the run and their barrels would never be met. (A culvert
    // crossing's barrels are computed for its rating curves, which stop on them naming the
    // structure.)
    if (nd.node_type != node_kind::culvert) (void)c_props(g.rise, 0.1f, g);
}

}  // namespace

void c_job_setup() {
    using namespace mod_data;
    for (int32_t n = 1; n <= node_a.ubound(); ++n) {
        const node& nd = node_a(n);
        if (nd.node_type != node_kind::culvert && nd.node_type != node_kind::multiple_opening &&
            nd.node_type != node_kind::culvert_connection)
            continue;
        // A node without a valid bridge or culvert record has no crossings to check, so it is
        // passed over without a message.
        if (nd.ib_pt < 1 || nd.ib_pt > ib_i_a.ubound()) continue;
        const ib_i& ib = ib_i_a(nd.ib_pt);
        for (int32_t i = 1; i <= ib.num_cuv && i <= 7; ++i) {
            const int32_t ncuv = ib.cuv_slot(i).ncuv;
            if (ncuv < 1 || ncuv > cuv_i_a.ubound()) continue;
            const cuv_i& cv = cuv_i_a(ncuv);
            if (cv.num_clv < 1 || cv.num_clv > 10)
                stop(nd, "the crossing has " + std::to_string(cv.num_clv) + " culvert groups (1 to 10 allowed)");
            // Only the upper end is tested, so a road weir number of zero or less does not stop
            // the run here.
            if (cv.nweir > total.num_weir || cv.nweir > weir_i_a.ubound())
                stop(nd, "the road weir " + std::to_string(cv.nweir) + " of the crossing does not exist");
            for (int32_t k = 1; k <= cv.num_clv; ++k) {
                // The groups of a crossing lie side by side in clvrt_i_a: nclv = 12 with three
                // groups gives records 12, 13 and 14.
                const int32_t ng = cv.nclv + k - 1;
                if (ng < 1 || ng > clvrt_i_a.ubound()) stop(nd, "culvert group " + std::to_string(k) + " does not exist");
                check_group(nd, clvrt_i_a(ng), k);
            }
        }
    }
}

}  // namespace wep
