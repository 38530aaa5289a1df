// Node loop over the geometry/plan run file.
//
// Node line (columns): 5-8 type, 9-24 reach name, 25-32 river station text, 33-56
// reach lengths (left overbank, channel, right overbank), 57-64 an integer that is
// cleared, 65-80 node name, 81-96 and 97-112 two node values in double precision.
// A line starting with "Section" where a node line is expected is skipped.
//
// Steady-results record numbering: a cross section takes 12 records (33 with a
// flow-distribution entry), carried to the next numbered node as c; structure
// readers add theirs to op_pos; lateral-structure nodes are skipped when the next
// cross section points back to its upstream record.
#include "input/readin.h"

#include <algorithm>
#include <string>

#include "core/text.h"
#include "input/read_culvert.h"
#include "input/read_end.h"
#include "input/read_geometry_common.h"
#include "input/read_ib.h"
#include "input/read_inline.h"
#include "input/read_lateral.h"
#include "input/read_plan_header.h"
#include "input/read_pump.h"
#include "input/read_storage.h"
#include "input/read_xs.h"
#include "input/plan_reading.h"
#include "services/host_protocol.h"
#include "services/mod_writ.h"
#include "services/unit_table.h"
#include "state/profile_results.h"

namespace wep {

using geo_read::Block;
using geo_read::check_room;
using geo_read::record;

namespace {
const char* const msg_node = " An error occurred while reading a node, the last node read was";
const char* const msg_family =
    " An error occurred while reading the family of rating curves, the last node read was";

void label_line(std::string_view text) {
    mod_writ::line_a(1) = text;
    mod_writ::mwr_l_all(1);
}
}  // namespace

// The cursor only moves forward, so the order of these calls is the column layout. The widths add
// up to 112 (4+4+16+8+3*8+8+16+2*16); changing one of them shifts every field after it.
void read_node_line(const std::string& line, const std::string& file, long line_no, node& nd) {
    FieldCursor c(line, file, line_no);
    c.skip(4);
    nd.node_type = c.i(4);
    nd.reach_name = c.a(16);
    nd.rs_text = c.a(8);
    nd.len_lob = c.f(8);
    nd.len_ch = c.f(8);
    nd.len_rob = c.f(8);
    // Read mainly to move the cursor past columns 57-64; readin sets the field to 0 right after
    // this call. Without the read, the node name would start eight columns early.
    nd.node_flag = c.i(8);
    nd.node_name = c.a(16);
    nd.rs = c.d(16);
    nd.rs_2 = c.d(16);
}

// Reads one family into slot k, in strict file order: switch, six values, two counts, direction
// record, free-flow points, then each submerged curve with its own header and points. The caller
// has already checked k against the array.
void read_fam_rc(TextFile& f, int32_t k, std::string_view rs, std::string_view reach) {
    const Block b = geo_read::error_block(msg_family, rs, reach);
    fam_rc& fr = mod_data::fam_rc_a(k);
    record(f, b, [&](FieldCursor& c) { fr.is_frc = c.l(8); });
    // A family that is switched off takes up just this one record, and the other fields of slot k
    // keep the values they had.
    if (!fr.is_frc) return;
    // Both direction flags are cleared first because the code below only ever sets them.
    fr.is_pos_only = false;
    fr.is_neg_only = false;
    record(f, b, [&](FieldCursor& c) {
        for (int j = 1; j <= 6; ++j) fr.frc_val6(j) = c.f(8);
    });
    int32_t nf = 0, nc = 0;
    record(f, b, [&](FieldCursor& c) {
        nf = c.i(8);
        nc = c.i(8);
    });
    // The counts drive the loops that fill the curve arrays, so they are checked before they are
    // stored or used. Zero is accepted and leaves the matching loop without a pass.
    check_room(f, nf, 0, fam_free_max, b, "free-flow curve point count");
    check_room(f, nc, 0, fam_curve_max, b, "submerged curve count");
    fr.num_free = nf;
    fr.num_curves = nc;
    // The two 16-column values are read in double precision and narrowed to float when they are
    // stored further down.
    double v1 = 0.0, v2 = 0.0;
    record(f, b, [&](FieldCursor& c) {
        fr.flow_dir = c.i(8);
        fr.frc_int = c.i(8);
        v1 = c.d(16);
        v2 = c.d(16);
    });
    // At most one flag gets set: 1 gives positive only, -1 negative only, and any other value such
    // as 0 leaves both false.
    if (fr.flow_dir == 1) fr.is_pos_only = true;
    if (fr.flow_dir == -1) fr.is_neg_only = true;
    const auto pts = geo_read::doubles_min1(f, 2L * nf, 10, 16, b);
    for (int32_t j = 1; j <= nf; ++j) {
        // pts is a flat 0-based list of elevation and flow pairs, while the curve is 1-based:
        // point 1 takes pts[0] and pts[1], point 3 takes pts[4] and pts[5].
        fr.free_elev(j) = static_cast<float>(pts[2 * (j - 1)]);
        fr.free_flow(j) = static_cast<float>(pts[2 * (j - 1) + 1]);
    }
    fr.frc_real_a = static_cast<float>(v1);
    fr.rev_elev = static_cast<float>(v2);
    // Each curve's points directly follow its header, so one curve must be read completely before
    // the next header can be read.
    for (int32_t k2 = 1; k2 <= nc; ++k2) {
        sub_rc& cv = fr.curve(k2);
        int32_t np = 0;
        double tw = 0.0;
        record(f, b, [&](FieldCursor& c) {
            np = c.i(8);
            tw = c.d(16);
        });
        check_room(f, np, 0, sub_rc_pt_max, b, "submerged curve point count");
        cv.num_pt = np;
        cv.tw_elev = static_cast<float>(tw);
        const auto cp = geo_read::doubles_min1(f, 2L * np, 10, 16, b);
        for (int32_t j = 1; j <= np; ++j) {
            cv.hw_elev(j) = static_cast<float>(cp[2 * (j - 1)]);
            cv.flow(j) = static_cast<float>(cp[2 * (j - 1) + 1]);
        }
    }
}

// Clears the totals, reads the plan header, then walks the node lines. Each node line is followed
// by the records of its type, so the reader called in the switch must consume exactly those
// records for the next node line to be found.
void readin(job_c& job, Array1<reach>& reaches, Array1<junction>& /*junctions*/, total_rec& total) {
    using mod_data::node_a;
    using mod_data::size;

    // 1-3: start values, progress, plan header.
    total = total_rec{};
    // These start values must come after the reset of total, which would overwrite them. The pools
    // and result records are numbered from 1.
    total.next_se = 1;
    total.next_mann = 1;
    total.next_q_dist_sta = 1;
    total.op_pos = 1;
    // Blank names of full field width, used in error messages until a first node line has been
    // read.
    std::string last_reach(16, ' '), last_rs(8, ' ');
    job.first_xs_node = 0;
    TextFile& geo = geo_read::geo_file(job);
    TextFile& un = geo_read::un_file(job);
    label_line("LABEL= Reading Data");
    wepappsetprogress(0.2f);
    read_beg(job, geo, un);

    // The node count comes from the reach table: the last reach's last node must be
    // the highest last node, so that no node line is left unread.
    int32_t last_node = job.num_reach > 0 ? reaches(job.num_reach).node_last : job.num_node;
    // With last nodes 10, 25 and 20, last_node is 20 and reach 2 stops the run, since nodes 21 to
    // 25 would not be read.
    for (int32_t r = 1; r <= job.num_reach; ++r)
        if (reaches(r).node_last > last_node)
            mod_writ::error_stop(std::vector<std::string>{
                "An error occurred reading header information for reach " + geo_read::iw(r, 4),
                " File " + geo.path() + ": the last node" + geo_read::iw(reaches(r).node_last, 8) +
                    " of this reach lies beyond the last node" + geo_read::iw(last_node, 8) + " of the last reach"});
    // Checked against both the configured size and the real array bound before the loop writes
    // node_a(n); the message reports the smaller of the two.
    if (last_node > size.num_node || last_node > node_a.ubound())
        mod_writ::error_stop(std::vector<std::string>{
            msg_node, " File " + geo.path() + ": the reach table asks for" + geo_read::iw(last_node, 8) +
                          " nodes; the model sizes allow" + geo_read::iw(std::min<long>(size.num_node, node_a.ubound()), 8)});

    // 4: node loop.
    int32_t n = 1, c = 0;
    while (n <= last_node) {
        // Built from the previous node's names, because the current line is not decoded yet and
        // may be the one that fails.
        const Block bnode = geo_read::error_block(msg_node, last_rs, last_reach);
        std::string line = read_support::read_guarded([&] { return geo.line(); });
        // n is not advanced here, so the next line fills the same node slot.
        if (line.compare(0, 7, "Section") == 0) continue;
        node& nd = node_a(n);
        read_support::read_or_stop(bnode, [&] { read_node_line(line, geo.path(), geo.line_number(), nd); });
        nd.node_flag = 0;
        nd.w18 = 0;
        nd.w23 = 0;
        nd.ns = n;
        // Two neighbours with equal station values would be indistinguishable, so the second is
        // raised. The step is the float 0.1 widened to double, about 0.1000000015; a plain double
        // 0.1 would give slightly different stations.
        if (n > 1 && nd.rs == node_a(n - 1).rs && nd.rs_2 == node_a(n - 1).rs_2)
            nd.rs += static_cast<double>(0.1f);
        last_reach = nd.reach_name;
        last_rs = nd.rs_text;
        // A node without a river station is identified by its node name in the messages and in the
        // calls to the readers.
        if (rtrim(nd.rs_text).empty()) last_reach = nd.node_name;
        // A type code that names no node kind (a blank or shifted line reads as 0) would
        // read the records that follow as something else, or nothing: refuse it.
        check_room(geo, nd.node_type, node_kind::cross_section, node_kind::pump_station,
                   geo_read::error_block(msg_node, last_rs, last_reach), "node type");
        if (nd.node_type == node_kind::cross_section) {
            const Block b = geo_read::error_block(msg_node, last_rs, last_reach);
            // Only cross sections have their reach lengths checked here; other node types pass
            // with whatever was read.
            geo_read::check_not_negative(geo, nd.len_lob, b, "left overbank reach length");
            geo_read::check_not_negative(geo, nd.len_ch, b, "channel reach length");
            geo_read::check_not_negative(geo, nd.len_rob, b, "right overbank reach length");
        }

        // Taken before the switch moves total.op_pos. After a cross section or a structure closed
        // by structure_end, this is the first record of that node, not its end.
        const int32_t op_before = total.op_pos;
        // The next number is checked before the counter moves, so a section number beyond
        // size.num_xs is never handed out.
        auto reserve_xs = [&](const Block& b) {
            check_room(geo, static_cast<long>(total.num_xs) + 1, 1, size.num_xs, b, "cross-section number");
            nd.nxs = ++total.num_xs;
            return nd.nxs;
        };
        // Starts the node c records after the start of the previous one. With total.op_pos 13 and
        // c 12, the structure starts at 25, and its reader counts on from there.
        auto structure_start = [&] {
            nd.op_pos_prev = total.op_pos;
            nd.op_pos = total.op_pos + c;
            total.op_pos = nd.op_pos;
        };
        // Turns the reader's advance into c and moves total.op_pos back to the node's start. If
        // the reader went from 25 to 30, c becomes 5 and the next numbered node starts at 30.
        // Without the step back, those 5 records would be counted twice.
        auto structure_end = [&] {
            c = total.op_pos - nd.op_pos;
            total.op_pos = nd.op_pos;
        };
        auto spec_entry = [&] {
            ++total.num_conn;
            nd.sp_pt = total.num_conn;
            nd.is_sp_end = true;
        };
        switch (nd.node_type) {
        case node_kind::cross_section: {
            const int32_t nxs = reserve_xs(bnode);
            // 0 means no cross section has been met yet, so only the first one is recorded.
            if (job.first_xs_node == 0) job.first_xs_node = n;
            bool is_q_dist = false;
            read_xs(job, last_reach, last_rs, geo, nxs, is_q_dist);
            nd.type_pt = ++total.num_xs_node;
            // The first cross section, with op_pos 1 and c 0, starts at record 1; a following one
            // starts at 13, or at 34 if the first has a flow-distribution entry.
            nd.op_pos = total.op_pos + c;
            total.op_pos = nd.op_pos;
            c = is_q_dist ? 33 : 12;
            if (mod_data::clip_a(nxs).is_on) mod_data::clip_a.edit(nxs).is_on = false;
            ++total.num_xs_node_2;
            nd.op_pos_prev = op_before;
            // For a cross section at node 5, a lateral structure at node 4 alone makes it point to
            // node 3; laterals at nodes 3 and 4 make it point to node 2. The test n > 2 keeps the
            // index at 1 or more.
            if (n > 2 && node_a(n - 1).node_type == node_kind::lateral_structure)
                nd.op_pos_prev = (n - 2 > 1 && node_a(n - 2).node_type == node_kind::lateral_structure)
                                     ? node_a(n - 3).op_pos
                                     : node_a(n - 2).op_pos;
            break;
        }
        case node_kind::culvert:
        case node_kind::bridge:
        case node_kind::multiple_opening:
        case node_kind::culvert_connection: {
            if (nd.node_type == node_kind::culvert_connection) {
                job.is_conn = true;
                ++total.num_rc_conn;
                spec_entry();
            }
            const int32_t nxs = reserve_xs(bnode);
            structure_start();
            const int32_t last = read_ib(job, last_reach, last_rs, geo, n, nxs, nd);
            structure_end();
            // The reader may use more section numbers than the one reserved and returns the last.
            // If 8 was reserved and 11 comes back, the next section gets 12.
            total.num_xs = last;
            break;
        }
        case node_kind::inline_structure:
        case node_kind::inline_connection: {
            job.is_iw = true;
            if (nd.node_type == node_kind::inline_connection) {
                job.is_conn = true;
                spec_entry();
            }
            const int32_t nxs = reserve_xs(bnode);
            structure_start();
            const int32_t last = read_wi(job, last_reach, last_rs, geo, n, nxs, nd);
            if (nd.node_type == node_kind::inline_htab) ++total.num_rc_conn;
            structure_end();
            total.num_xs = last;
            // The returned number is checked against the array before it is used as an index.
            if (last >= 1 && last <= mod_data::clip_a.ubound() && mod_data::clip_a(last).is_on)
                mod_data::clip_a.edit(last).is_on = false;
            break;
        }
        case node_kind::lateral_structure:
            job.is_lw = true;
            nd.nxs = 0;
            structure_start();
            read_wl(job, last_reach, last_rs, geo, n, nd);
            structure_end();
            break;
        case node_kind::no_data:
            // type_pt counts within a kind of node: here it comes from num_ib_loc, for cross
            // sections from num_xs_node. No records are added and c is kept, so the previous
            // node's records still count for the next numbered node.
            nd.type_pt = ++total.num_ib_loc;
            break;
        case node_kind::storage_area:
            nd.nxs = 0;
            structure_start();
            read_sto(job, last_reach, last_rs, nd, geo, un);
            break;
        case node_kind::pump_station:
            job.is_pump = true;
            nd.nxs = 0;
            structure_start();
            read_pump(job, last_reach, last_rs, geo, n, nd);
            break;
        default:
            break;
        }

        // 6: family of rating curves after structure nodes.
        const int32_t t = nd.node_type;
        // The family records come after the structure's own records in the file, so this must run
        // after the switch.
        if (node_kind::is_ib(t) || t == node_kind::culvert_connection || t == node_kind::inline_htab) {
            const Block bf = geo_read::error_block(msg_family, last_rs, last_reach);
            check_room(geo, static_cast<long>(total.num_fam_rc) + 1, 1, mod_data::fam_rc_a.ubound(), bf,
                       "family number");
            ++total.num_fam_rc;
            read_fam_rc(geo, total.num_fam_rc, last_rs, last_reach);
        }
        ++n;
    }

    // 7: calibration regions.
    if (last_node >= 1 && rtrim(node_a(1).node_name) == "MANN_CAL" && job.num_mann_cal == 0) job.num_mann_cal = 1;
    if (job.num_mann_cal > 0) mod_cal::mod_cal_alloc_mann_cal(job.num_mann_cal);

    // 8: sediment data that follow the nodes.
    if ((job.is_sed || job.is_sed_transport) && !job.is_unsteady_sed && job.reading && job.reading->read_sed)
        job.reading->read_sed(job);

    // 9: end of reading.
    const int32_t num_nodes = n - 1;
    wepappsetprogress(0.3f);
    label_line("LABEL= Initializing");
    // n has moved one past the last node read, so num_nodes equals last_node, or 0 when the loop
    // never ran.
    read_end(job, num_nodes, total);
    units::close(job.unit_geo);
}

}  // namespace wep
