// Internal-boundary structure nodes.
//
// Record order: openings count (type 4), two hydraulic-table records, two internal
// cross sections, one deck/road weir per bridge or culvert opening, openings list with
// stagnation stations (type 4), conveyance-section lengths, culvert openings, bridges.
// Steady-results records per opening: conveyance section 48 (90 with flow
// distribution), culvert opening 5 per group + 28, bridge 28 (52 inside a
// multiple-opening node) + 42 with flow distribution.
#include "input/read_ib.h"

#include <string>

#include "input/read_bridge.h"
#include "input/read_culvert.h"
#include "input/read_geometry_common.h"
#include "input/read_inline.h"
#include "input/read_xs.h"
#include "services/mod_writ.h"
#include "state/mod_data.h"

namespace wep {

using geo_read::Block;
using geo_read::check_room;
using geo_read::error_block;
using geo_read::record;

// Reads one bridge, culvert crossing or multiple-opening node in strict file order, handing out
// numbers in the shared tables as it goes. Counts come first, because they decide how many weirs,
// conveyance lengths, culverts and bridges follow. The flow-distribution flags gathered from the
// cross sections and bridges are kept until the last loop, which needs them to size the results
// records. The section number is carried through the two internal sections and each bridge and is
// then returned, so the caller must continue from the returned value.
int32_t read_ib(job_c& job, std::string_view reach, std::string_view rs, TextFile& f, int32_t n, int32_t nxs,
                node& nd) {
    using namespace mod_data;
    const auto bn = error_block(" An error occurred while reading number of each type of opening", rs, reach);
    const auto bt = error_block(" An error occurred while reading the culvert hydraulic table information", rs, reach);
    const auto bo =
        error_block(" An error occurred while reading the type of opening and/or stagnation points", rs, reach);
    const auto bk =
        error_block(" An error occurred while reading the lengths of the conveyance sections", rs, reach);

    const int32_t nib = geo_read::next_number(f, total.num_ib, ib_i_a.ubound(), bn, "internal-boundary number");
    nd.ib_pt = nib;
    ib_i& ib = ib_i_a(nib);
    // The single bridge and culvert branches set just one of the three counts, while the opening
    // total adds all three, so the other two rely on this reset.
    ib = ib_i{};
    const int32_t type = nd.node_type;
    if (type == node_kind::multiple_opening) {
        nd.type_pt = nib;
        total.op_pos += 4;
        record(f, bn, [&](FieldCursor& c) {
            ib.num_br = c.i(8);
            ib.num_cuv = c.i(8);
            ib.num_k = c.i(8);
        });
        check_room(f, ib.num_br, 0, ib_br_max, bn, "bridge opening count");
        check_room(f, ib.num_cuv, 0, ib_cuv_max, bn, "culvert opening count");
        check_room(f, ib.num_k, 0, ib_k_max, bn, "conveyance-section count");
        // The limits per kind are not enough: 4 bridges and 4 culverts each pass their own check,
        // but their sum of 8 exceeds the 7 openings a structure can hold.
        check_room(f, ib.num_br + ib.num_cuv + ib.num_k, 0, ib_open_max, bn, "opening count");
    } else if (type == node_kind::bridge) {
        ib.num_br = 1;
        ib.open_type(1) = 3;
        // For a single bridge or culvert the node points at its entry in the bridge or culvert
        // table, not at the internal boundary as a multiple opening does. The number is predicted
        // from the current count, so no other bridge may be numbered before the loop below reaches
        // this one.
        nd.type_pt = total.num_br + 1;
    } else {
        ib.num_cuv = 1;
        ib.open_type(1) = 2;
        nd.type_pt = total.num_cuv + 1;
    }

    // Hydraulic-table records: read and not kept.
    ht_i ht_unused;
    read_ht(bt, f, ht_unused);
    ib.num_open = ib.num_br + ib.num_cuv + ib.num_k;

    // Two internal cross sections at nxs and nxs + 1.
    bool q_dist_k[2] = {false, false};
    for (int k = 0; k < 2; ++k) {
        if (k == 1) {
            // The second number is checked before it is used as an index into the cross-section
            // tables.
            check_room(f, static_cast<long>(nxs) + 1, 1, size.num_xs, bn, "cross-section number");
            ++nxs;
        }
        read_xs(job, reach, rs, f, nxs, q_dist_k[k]);
        if (clip_a(nxs).is_on) clip_a.edit(nxs).is_on = false;
        num_se_a(nxs) = 1;
    }

    // Deck/road weirs.
    const int32_t nweir = ib.num_br + ib.num_cuv;
    const int32_t nwp = total.num_weir + 1;
    // With 12 weirs stored and 2 openings, the new ones take 13 and 14. With no openings the last
    // number equals the present count, so the check accepts it and the total stays as it was.
    check_room(f, static_cast<long>(nwp) + nweir - 1, nwp - 1, weir_i_a.ubound(), bn, "last weir number");
    if (nweir > 0) ib.first_weir = nwp;
    for (int32_t k = 0; k < nweir; ++k) read_wer(reach, rs, f, false, weir_i_a(nwp + k));
    total.num_weir = nwp + nweir - 1;

    // Openings list with stagnation stations.
    if (type == node_kind::multiple_opening) {
        // An empty openings list still takes up one record, which must be consumed to keep the
        // following reads in step.
        if (ib.num_open < 1) record(f, bo, [](FieldCursor&) {});
        for (int32_t i = 1; i <= ib.num_open; ++i)
            record(f, bo, [&](FieldCursor& c) {
                ib.open_type(i) = c.i(8);
                for (int k = 1; k <= 4; ++k) ib.open_val(i, k) = c.f(8);
            });
        int32_t nb = 0, nc = 0, nk = 0;
        for (int32_t i = 1; i <= ib.num_open; ++i) {
            const int32_t t = ib.open_type(i);
            if (t == 1) ++nk;
            else if (t == 2 || t == 9) ++nc;
            else ++nb;
        }
        // The results loop picks culvert and bridge slots by running counters over this list. A
        // list that disagreed with the counts would lead it to slots that were never filled.
        if (nb != ib.num_br || nc != ib.num_cuv || nk != ib.num_k) {
            Block lines = bo;
            lines.push_back(" File " + f.path() + ", line " + std::to_string(f.line_number()) +
                            ": the openings list does not match the opening counts");
            mod_writ::error_stop(lines);
        }
    }

    // Conveyance sections.
    for (int32_t i = 1; i <= ib.num_k; ++i)
        record(f, bk, [&](FieldCursor& c) {
            for (int k = 1; k <= 3; ++k) ib.k_len(k, i) = c.f(8);
        });

    // Culvert openings.
    for (int32_t i = 1; i <= ib.num_cuv; ++i) {
        const int32_t ncuv = geo_read::next_number(f, total.num_cuv, cuv_i_a.ubound(), bn, "culvert opening number");
        const int32_t first = geo_read::next_number(f, total.num_clvrt, clvrt_i_a.ubound(), bn, "culvert group number");
        cuv_i& op = cuv_i_a(ncuv);
        read_cuv(job, reach, rs, f, ncuv, op);
        op.sc.is_sc_node = type == node_kind::culvert_connection;
        op.nweir = total.num_weir;
        ib.cuv_slot(i).ncuv = ncuv;
        // The total moves past every group of this opening: a first number of 5 with 3 groups
        // leaves 7, so the next opening starts at 8.
        total.num_clvrt = first + op.num_clv - 1;
    }

    // Bridges.
    bool q_dist_br[ib_br_max + 1] = {};
    for (int32_t i = 1; i <= ib.num_br; ++i) {
        const int32_t nbr = geo_read::next_number(f, total.num_br, br_i_a.ubound(), bn, "bridge number");
        ib.br_slot(i).nbr = nbr;
        // Each bridge starts from the last section number of the one before, so the bridges must
        // be read in slot order.
        nxs = read_br(job, reach, rs, f, n, nxs, nd, ib.br_slot(i), q_dist_br[i]);
    }

    // Steady-results records per opening.
    int32_t kc = 0, kb = 0;
    for (int32_t i = 1; i <= ib.num_open; ++i) {
        // The start is stored before the opening's own size is added. If a multiple opening begins
        // with the position at 200, its header moves it to 204, the first opening starts there,
        // and after a conveyance opening of 48 the second starts at 252.
        ib.op_start(i) = total.op_pos;
        const int32_t t = ib.open_type(i);
        if (t == 1) {
            total.op_pos += (q_dist_k[0] || q_dist_k[1]) ? 90 : 48;
        } else if (t == 2 || t == 9) {
            ++kc;
            // An opening with 3 culvert groups takes 5 * 3 + 28 = 43 records.
            total.op_pos += 5 * cuv_i_a(ib.cuv_slot(kc).ncuv).num_clv + 28;
        } else {
            ++kb;
            total.op_pos += (type == node_kind::multiple_opening ? 52 : 28) + (q_dist_br[kb] ? 42 : 0);
        }
    }
    return nxs;
}

}  // namespace wep
