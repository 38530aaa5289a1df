// Weir records and inline-structure nodes.
#include "input/read_inline.h"

#include <string>

#include "core/field_reader.h"
#include "core/text.h"
#include "input/read_culvert.h"
#include "input/read_gates.h"
#include "input/read_geometry_common.h"
#include "input/read_plan_header.h"
#include "input/read_xs.h"
#include "services/mod_writ.h"
#include "state/mod_data.h"
#include "state/profile_results.h"

namespace wep {

using geo_read::Block;
using geo_read::check_room;
using geo_read::error_block;
using geo_read::record;

// Tries the text as a logical first and as a number second. Unreadable text also returns false, so
// a caller must look at ok to tell it from a switch that is off.
bool real_field_switch(const std::string& text, bool& ok) {
    bool l = false;
    if (parse_logical(text, l)) {
        ok = true;
        return l;
    }
    float v = 0.0f;
    ok = parse_real(text, v);
    return ok && v != 0.0f;
}

clv_header read_clv_header(TextFile& f, const geo_read::Block& b) {
    clv_header h;
    std::string s1, s2;
    // The switches are taken as text because either form may appear. They are decoded after the
    // record is complete, so a bad field stops the run with the file and line named.
    record(f, b, [&](FieldCursor& c) {
        h.num = c.i(8);
        s1 = c.a(8);
        s2 = c.a(8);
    });
    bool ok1 = false, ok2 = false;
    h.no_pos = real_field_switch(s1, ok1);
    h.no_neg = real_field_switch(s2, ok2);
    if (!ok1 || !ok2) {
        Block lines = b;
        lines.push_back(" File " + f.path() + ", line " + std::to_string(f.line_number()) +
                        ": a culvert switch field holds neither a number nor T/F");
        mod_writ::error_stop(lines);
    }
    return h;
}

// Fills one weir record in place. The stability exponent is copied from a module value set by the
// plan header, so that header must have been read first.
void read_wer(std::string_view reach, std::string_view rs, TextFile& f, bool is_lateral, weir_i& w) {
    const auto b = error_block(" An error occurred while reading weir information", rs, reach);
    w.is_sharp = false;
    w.is_line2 = false;
    record(f, b, [&](FieldCursor& c) {
        w.is_ogee = c.l(8);
        w.coef = c.f(8);
        w.weir_r2 = c.f(8);
        w.is_el_min_weir = c.l(8);
        w.el_min_weir = c.f(8);
        w.head_design = c.f(8);
        w.is_line2 = c.l(8);
        w.is_sharp = c.l(8);
        w.weir_l9 = c.l(8);
        w.weir_l10 = c.l(8);
    });
    // The second record is present just for a simple connection. Reading it for another weir would
    // swallow the next record of the structure.
    if (w.is_line2) {
        record(f, b, [&](FieldCursor& c) {
            w.simple_c_pos = c.f(8);
            w.simple_c_neg = c.f(8);
            w.simple_el_min = c.f(8);
        });
        w.simple_c_pos_c = w.simple_c_pos;
        w.simple_c_neg_c = w.simple_c_neg;
    }
    // Q = C L H^1.5: a coefficient beyond any weir's overflows the flow (NaN at 1e38); 0 is no
    // weir flow. (A simple connection passes its flow by its own two coefficients instead.)
    if (!w.is_line2) geo_read::check_within(f, w.coef, 0.0f, geo_read::weir_coef_limit, b, "weir coefficient");
    w.is_table = false;
    // Inline and lateral weir factors are equal after the plan header.
    (void)is_lateral;
    w.stab_exp = mod_data::l_weir_stability_exp;
}

// Consumes two records: three integers and four reals, then four switches. A caller that has no
// use for the values must still call it to move past them, as read_ib does.
void read_ht(const Block& b, TextFile& f, ht_i& ht) {
    record(f, b, [&](FieldCursor& c) {
        for (int k = 1; k <= 3; ++k) ht.ht_int(k) = c.i(8);
        for (int k = 1; k <= 4; ++k) ht.ht_real(k) = c.f(8);
    });
    record(f, b, [&](FieldCursor& c) {
        for (int k = 1; k <= 4; ++k) ht.ht_flag(k) = c.l(8);
    });
}

// Reads an inline structure in file order, the header switches deciding which optional parts
// follow. Tests for a connection look at the node type, so they have to come before the end, where
// a structure with hydraulic tables has its type replaced.
int32_t read_wi(job_c& job, std::string_view reach, std::string_view rs, TextFile& f, int32_t n, int32_t nxs,
                node& nd) {
    using namespace mod_data;
    // Location line: a connection off the rivers is named by its node name.
    const bool off_river = rtrim(nd.river_name).empty();
    auto blk = [&](const char* m) -> Block {
        if (off_river)
            return {m, " at connection " + fit(nd.node_name, 16), std::string(read_support::review_line)};
        return error_block(m, rs, reach);
    };
    const Block bg = blk(" An error occurred while reading gate information for an inline weir");
    const Block bh = blk(" An error occurred while reading the header information for an inline weir");
    const Block bt = blk(" An error occurred while reading the hydraulic table information");
    const Block bn = blk(" An error occurred while reading the navigation dam info");

    const int32_t niw = geo_read::next_number(f, total.num_i_weir, i_weir_i_a.ubound(), bh, "inline structure number");
    const int32_t nw = geo_read::next_number(f, total.num_weir, weir_i_a.ubound(), bh, "weir number");
    nd.type_pt = niw;
    i_weir_i& iw = i_weir_i_a(niw);

    if (nd.node_type == node_kind::inline_connection) {
        record(f, bg, [&](FieldCursor& c) {
            iw.node_us = c.i(8);
            iw.node_ds = c.i(8);
        });
        // Zero is accepted here, so code that uses either node number as an index must test for it
        // first.
        check_room(f, iw.node_us, 0, size.num_node, bg, "upstream node of the connection");
        check_room(f, iw.node_ds, 0, size.num_node, bg, "downstream node of the connection");
    }
    read_wer(reach, rs, f, false, weir_i_a(nw));
    iw.nw = nw;
    iw.nsec = n;
    iw.is_weir_line2 = weir_i_a(nw).is_line2;
    iw.w12 = 0.0f;
    iw.w62 = 0;

    iw.is_rc = false;
    bool is_spec = false;
    record(f, bh, [&](FieldCursor& c) {
        iw.is_gate = c.l(8);
        iw.num_gate = c.i(8);
        iw.dist_us = c.f(8);
        iw.width = c.f(8);
        iw.dist_ds = c.f(8);
        is_spec = c.l(8);
        iw.q_min = c.f(8);
        iw.is_htab = c.l(8);
        iw.is_nav_dam = c.l(8);
        iw.is_clv = c.l(8);
        iw.is_rc_read = c.l(8);
        iw.is_q_ts = c.l(8);
    });
    // A connection node counts as special whatever the header switch says, which gives it the
    // connection number and marks both sides as storage areas further down.
    if (nd.node_type == node_kind::inline_connection) is_spec = true;
    iw.is_sa_conn = is_spec;
    if (iw.is_rc_read) iw.is_rc = true;
    geo_read::label(f);

    // Gate groups.
    if (iw.is_gate) {
        iw.is_gate_flow = true;
        check_room(f, iw.num_gate, 0, iw_gate_max, bh, "gate group count");
        // One offset variable is passed to every gate group in turn, unlike the lateral reader,
        // which starts each group from a fresh copy.
        float offset = 0.0f;
        for (int32_t i = 1; i <= iw.num_gate; ++i) {
            gate_i g;
            read_gate(job, reach, rs, f, true, offset, g);
            iw.gate(i) = g;
        }
    } else {
        // A count written in the header without the gate switch is dropped, because the results
        // size at the end adds this count unconditionally.
        iw.num_gate = 0;
    }

    // Culvert groups; the two switches are written in real fields.
    iw.num_clv = 0;
    if (iw.is_clv) {
        geo_read::label(f);
        read_structure_culverts(reach, rs, f, bt, iw, iw_clv_max);
    }

    // Outlet rating curve.
    if (iw.is_rc) {
        geo_read::label(f);
        record(f, bg, [&](FieldCursor& c) {
            iw.num_rc = c.i(8);
            iw.w7 = c.l(8);
        });
        check_room(f, iw.num_rc, 0, iw_rc_max, bg, "rating-curve point count");
        // Each point is an elevation and a flow, ten fields to a line, so 12 points are 24 values
        // on three lines.
        const auto v = geo_read::reals_min1(f, 2L * iw.num_rc, 10, 8, bg);
        geo_read::split_pairs(v, iw.num_rc, iw.rc_elev, iw.rc_q);
    }

    // Flows per profile.
    if (iw.is_q_ts && job.is_post_processor) {
        geo_read::label(f);
        geo_read::profile_values(f, job.num_prof, mod_profile::iw_q_ts_prof_a, niw, bg, "flows", "inline structure");
    }

    iw.niw = niw;
    if (is_spec) {
        iw.nsp = total.num_conn;
        iw.is_sa_us = true;
        iw.is_sa_ds = true;
    }

    // Navigation dam.
    if (iw.is_nav_dam) {
        record(f, bn, [&](FieldCursor& c) {
            iw.nsec_hg = c.i(8);
            iw.nav_tol = c.f(8);
        });
        // This must run before the split-flow switch is set. The first member finds the switch off
        // and leaves w72 true; a second finds it on and turns w72 false. In the opposite order w72
        // would be false from the first member on.
        job.w72 = !job.is_split_opt;
        job.is_split_opt = true;
        geo_read::profile_values(f, job.num_prof, mod_profile::iw_wsel_nav_prof_a, niw, bn,
                                 "navigation water surfaces", "inline structure");
    }

    // The structure's cross section.
    bool is_q_dist = false;
    // The section is read for a simple connection too, since its records are in the file; the next
    // line then detaches the node from it.
    read_xs(job, reach, rs, f, nxs, is_q_dist);
    if (iw.is_weir_line2) nd.nxs = 0;

    if (iw.is_htab) {
        // The type changes only after all the tests on the original one.
        nd.node_type = node_kind::inline_htab;
        read_ht(bt, f, iw.ht);
    }
    // Two culvert groups and three gate groups take 5 * 2 + 3 + 4 = 17 records, or 38 when the
    // cross section has flow distribution.
    total.op_pos += 5 * iw.num_clv + iw.num_gate + 4 + (is_q_dist ? 21 : 0);
    return nxs;
}

}  // namespace wep
