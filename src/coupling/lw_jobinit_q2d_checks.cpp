// Checks of a lateral structure's openings against the 2D cells they draw from or discharge
// into, at job start, and the state the 2D coupling takes from them.

#include "coupling/lw_jobinit_q2d_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "core/markers.h"
#include "coupling/lw_jobinit_text.h"
#include "services/mod_writ.h"
#include "services/table_search.h"
#include "state/lateral_structure.h"
#include "state/struc_links.h"

namespace wep {

using lw_text::padded;
using lw_text::send;
using lw_text::trim_right;
using lw_text::trimmed;

namespace {

// An elevation as the messages show it: two decimals in 9 characters.
std::string elev_text(float v) { return lw_text::fixed_field(static_cast<double>(v), 9, 2); }

// Everything one structure's checks share.
struct Checks {
    // s is read only, while the cells, elevations and reference levels found are written to o, and
    // f carries the message state on from the crest checks. All four are references, so the object
    // must not outlive the call that builds it.
    const lw_q2d_struct& s;
    lw_q2d_openings& o;
    const lw_q2d_areas& a;
    lw_q2d_flags& f;
    // Null for a side outside a 2D area. bottom() turns null into a very low elevation, so such a
    // side produces no finding.
    const solverregion2d::SolverRegion2D* r_hw = nullptr;
    const solverregion2d::SolverRegion2D* r_tw = nullptr;
    int32_t nst = 0;  // area named by the messages

    // Returns null without a message; jobinit_lw_q2d has already reported a missing record or area
    // by then.
    const solverregion2d::SolverRegion2D* region(int32_t st) const {
        if (st < 1 || st > static_cast<int32_t>(a.store_nqd.size())) return nullptr;
        const int32_t nqd = a.store_nqd[static_cast<std::size_t>(st - 1)];
        return nqd >= 1 && nqd <= a.multi.num_regions ? &a.multi.regions(nqd) : nullptr;
    }
    std::string sa_name(int32_t st) const {
        return st >= 1 && st <= static_cast<int32_t>(a.store_names.size())
                   ? padded(a.store_names[static_cast<std::size_t>(st - 1)], 16) : padded("", 16);
    }
    std::string place() const { return trimmed(s.river) + " " + trimmed(s.reach) + " " + trimmed(s.rs); }
    std::string header(bool conn_form) const {
        return conn_form ? "The SA 2D Connection at  " + trimmed(s.conn_name) : "The Lateral Structure at  " + trimmed(place());
    }

    // Unlike the collected findings this ends the run at once, because without a cell there is
    // nothing to compare. It does not return, so callers index their lists right after the test.
    // It also serves an opening that has no outlet line at all.
    [[noreturn]] void side_stop(const char* what) const {
        mod_writ::error_stop({" ", "FONT= RED", header(s.is_sa2d_conn || !o.is_hw_reach),
                              std::string(what) + " has fewer than two points: it cannot be placed on the 2D cells."});
    }

    // The segment (1-based) and interior cell of a station on a side.
    std::pair<int, int32_t> side_cell(const lw_q2d_side& side, float cl) const {
        // n - 1 segments need n - 1 interior cells, so the lists are tested against each other
        // before the search.
        const int n = static_cast<int>(std::min(side.sta.size(), side.fp.size()));
        if (n < 2 || static_cast<int>(side.cell_in.size()) < n - 1) side_stop("A 2D side of the structure");
        int i = 1;
        bool onpt = false;
        findct(side.sta.data(), n, cl, i, onpt);
        // A station exactly on a face point is moved into the next segment. The clamp then keeps
        // the ends valid: with n = 5, an exact hit at i = 5 becomes 6, i - 1 gives 5, and the
        // result is segment 4, the last one.
        if (onpt) ++i;
        const int k = std::clamp(i - 1, 1, n - 1);
        return {k, side.cell_in[static_cast<std::size_t>(k - 1)]};
    }
    // The cell at half the length of a remote outlet line.
    int32_t line_cell(const lw_q2d_line& l) const {
        // m stations bound m - 1 cells, and both lists must be long enough before the search. A
        // line with one point or none stops the run.
        const int m = static_cast<int>(l.sta.size());
        if (m < 2 || static_cast<int>(l.cell.size()) < m - 1) side_stop("A remote outlet line of the structure");
        const float cl = 0.5f * (l.sta.back() - l.sta.front());
        int i = 1;
        bool exact = false;
        findct(l.sta.data(), m, cl, i, exact);
        // i - 1 numbers the interval that ends at point i. In contrast to side_cell, an exact hit
        // is not moved on to the next interval.
        const int n = std::clamp(i - 1, 1, m - 1);
        return l.cell[static_cast<std::size_t>(n - 1)];
    }
    // Highest bottom over the cells of a remote outlet line (-3.4e38 when it has none).
    float line_top(const lw_q2d_line& l, const solverregion2d::SolverRegion2D* r) const {
        // Starting from the lowest value lets the first real bottom win. Cells with an invalid
        // number also return that value and so drop out of the maximum.
        float el = -undefined;
        const int m = static_cast<int>(l.sta.size());
        for (int k = 1; r && k <= m - 1 && k <= static_cast<int>(l.cell.size()); ++k)
            el = std::max(el, bottom(r, l.cell[static_cast<std::size_t>(k - 1)]));
        return el;
    }
    static float bottom(const solverregion2d::SolverRegion2D* r, int32_t c) {
        // An unknown cell counts as extremely low, so the tests for a cell above an invert come
        // out false and no message is sent for it.
        if (!r || c < 1 || c > r->geometry.bath.cellminelev.size()) return -undefined;
        return static_cast<float>(r->geometry.bath.cellminelev(c));
    }

    // An opening outside the crest cannot be given a cell, so this ends the run directly and does
    // not wait for jobinit_lw_stop. A structure on a river reach is named by its node, any other
    // by its connection name and the area in nst.
    [[noreturn]] void stationing_stop() const {
        std::vector<std::string> l{" ", "FONT= RED"};
        if (o.is_hw_reach) {
            l.push_back("For the Lateral Structure at");
            l.push_back(padded(s.river, 16) + " " + padded(s.reach, 16) + " " + padded(s.rs, 8));
        } else {
            l.push_back("For the Hydraulic Structure " + padded(s.conn_name, 16));
            l.push_back("in 2D area " + sa_name(nst));
        }
        l.push_back("there is a gate or culvert that is outside of the weir stationing");
        mod_writ::error_stop(l);
    }

    // Opens a finding. The banner goes out once per run and the heading once per structure,
    // through the same two flags that lw_q2d_check_crest uses, so a structure already headed there
    // is not headed again. The red font is sent again after the heading because the heading
    // switches to black.
    void lead(bool conn_form) {
        if (f.is_lw_ok) {
            f.is_lw_ok = false;
            send({"FONT= RED BOLD LARGE", " ", "ERROR with Connection(s)"});
        }
        send({"FONT= RED", " "});
        if (f.is_header) {
            f.is_header = false;
            send({"FONT= BLACK BOLD LARGE", header(conn_form), " "});
            send({"FONT= RED", " "});
        }
    }

    // k is the 1-based segment, so its face points are fp[k - 1] and fp[k]; k = 3 reads entries 2
    // and 3. A remote end has k = 0 and no face points, and is_remote must be true for it so that
    // fp is not indexed. nst must be set before the call, as it names the area.
    void body(std::vector<std::string> l, int32_t nc, float el_cell, bool is_remote, const lw_q2d_side* side, int k) {
        l.push_back("cell " + trim_right(lw_text::int_field(nc - 1, 16)) + "  cell elev" + trim_right(elev_text(el_cell * a.si_feet)));
        if (is_remote || !side) {
            l.push_back("FONT= BLACK");
        } else {
            l.push_back("between Face Points " + trim_right(lw_text::int_field(side->fp[static_cast<std::size_t>(k - 1)] - 1, 8)) +
                        "  " + trim_right(lw_text::int_field(side->fp[static_cast<std::size_t>(k)] - 1, 8)));
            l.push_back("for 2D Area " + sa_name(nst));
            l.push_back("FONT= BLACK");
        }
        send(l);
    }

    // One end of an opening: its cell (remote line or side) and whether the cell lies too high.
    struct End {
        bool bad = false;
        int32_t nc = 0;
        float el_cell = 0.0f;
        int k = 0;
    };
    // Finds the cell at one end, from the remote outlet line if the group has one, else from the
    // opening's station along the side, and compares its bottom with the invert. For a remote end
    // it also stores the invert in el_out and may set the reference cell.
    End end(bool hw, const lw_q2d_group& g, std::size_t j, float el_invert, bool& is_remote, float& el_out, float sta_us,
            float sta_ds) {
        End e;
        const lw_q2d_side& side = hw ? s.hw : s.tw;
        const bool remote = hw ? g.is_remote_hw : g.is_remote_tw;
        if (remote) {
            el_out = el_invert;
            is_remote = true;
            const auto& lines = hw ? g.line_hw : g.line_tw;
            if (j >= lines.size()) side_stop("A remote outlet line of the structure");
            e.nc = line_cell(lines[j]);
            int32_t& ref = hw ? o.nc_ref_hw : o.nc_ref_tw;
            // -1 marks a reference cell not yet set, so the first match stays. The exact
            // comparison works because lw_q2d_openings_of took el_min as the minimum over these
            // same el_low values. With a crest low point of 20 and groups at 12 and 15, the group
            // at 12 supplies the cell.
            if (ref == -1 && o.el_min == g.el_low) ref = e.nc;
        } else {
            const auto& st = hw ? g.sta_hw : g.sta_tw;
            const float cl = j < st.size() ? st[j] : 0.0f;
            // Tested before side_cell because the clamp there would quietly place an outside
            // station in the first or last segment. Stations equal to either crest end are
            // accepted.
            if (sta_us > cl || cl > sta_ds) stationing_stop();
            std::tie(e.k, e.nc) = side_cell(side, cl);
        }
        e.el_cell = bottom(hw ? r_hw : r_tw, e.nc);
        // No margin is applied here, unlike in the crest check: a bottom level with the invert
        // passes, and any higher one is a finding.
        e.bad = e.el_cell > el_invert;
        return e;
    }

    // Handles gates and culverts alike, apart from the word used in the message. Each opening of a
    // group is tested separately, so one group can send several findings.
    void groups(std::vector<lw_q2d_group>& gs, bool is_gate) {
        const float sta_us = s.crest_sta.empty() ? 0.0f : s.crest_sta.front();
        const float sta_ds = s.crest_sta.empty() ? 0.0f : s.crest_sta.back();
        for (lw_q2d_group& g : gs) {
            const std::size_t n = std::max(g.sta_hw.size(), g.sta_tw.size());
            for (std::size_t j = 0; j < n; ++j) {
                bool is_remote = false;
                End hw, tw;
                if (s.is_hw_q2d) hw = end(true, g, j, g.el_inv_hw, is_remote, g.el_hw, sta_us, sta_ds);
                // The tailwater end is skipped once the headwater end has failed, so an opening
                // gives at most one message. A skipped end leaves its elevation and reference cell
                // unset, which does not matter because the finding clears is_lw_ok and the run
                // stops after the set-up.
                if (s.is_tw_q2d && !hw.bad) tw = end(false, g, j, g.el_inv_tw, is_remote, g.el_tw, sta_us, sta_ds);
                if (!hw.bad && !tw.bad) continue;
                const End& e = hw.bad ? hw : tw;
                // Set before body() so that the message names the area of the end that failed.
                nst = hw.bad ? s.hw.nst : s.tw.nst;
                const float el_invert = hw.bad ? g.el_inv_hw : g.el_inv_tw;
                lead(s.is_hw_q2d);
                const std::string kind = is_gate ? "gate" : "culvert";
                body({"has a " + kind + " lower than the cell it is connected to (this is not allowed in JOV-WEP):",
                      kind + " " + trimmed(g.name) + "  " + kind + " elev" + trim_right(elev_text(el_invert * a.si_feet))},
                     e.nc, e.el_cell, is_remote, hw.bad ? &s.hw : &s.tw, e.k);
            }
        }
    }

    // Runs after the gates and culverts. The curve's first elevation plays the part of the invert
    // and is tested at the headwater end; the tailwater end just receives the highest bottom along
    // its remote line.
    void rating_curve() {
        if (!o.lrc.is_on) return;
        // A curve in flow form on a storage or 2D headwater ends the run at once. The banner is
        // therefore sent directly here, without going through lead() and its flags.
        if (o.is_hw_store && !o.is_lrc_hw_stage) {
            send({"FONT= RED BOLD LARGE", " ", "ERROR with Connection(s)"});
            send({"FONT= RED", " "});
            mod_writ::error_stop({"The SA 2D Connection at  " + trimmed(s.conn_name), "has an Outlet Rating Curve that is set to Flow,",
                                  s.is_hw_q2d ? "but the upstream connection is a 2D area."
                                              : "but the upstream connection is a storage area.",
                                  s.is_hw_q2d ? "This is not currently supported for 2D areas." : "This is not allowed in JOV-WEP."});
        }
        if (s.is_hw_q2d) {
            const float el_invert = o.lrc_el1;
            bool is_remote = false;
            int32_t nc = 0;
            int k = 0;
            if (o.lrc.is_remote_hw) {
                o.lrc.el_hw = o.lrc_el1;
                is_remote = true;
                nc = line_cell(o.lrc.line_hw);
                // Gates and culverts are handled before this and may have claimed the reference
                // cell already, in which case it is kept. The curve supplies it if its first
                // elevation equals el_min.
                if (o.nc_ref_hw == -1 && o.el_min == o.lrc_el1) o.nc_ref_hw = nc;
            } else {
                std::tie(k, nc) = side_cell(s.hw, o.sta_lrc);
            }
            const float el_cell = bottom(r_hw, nc);
            if (el_cell > el_invert) {
                nst = s.hw.nst;
                lead(true);
                body({"has a rating curve with a starting flow elevation lower than the cell",
                      " it is connected to (this is not allowed in JOV-WEP):"},
                     nc, el_cell, is_remote, &s.hw, k);
            }
        }
        if (s.is_tw_q2d && o.lrc.is_remote_tw) o.lrc.el_tw = line_top(o.lrc.line_tw, r_tw);
    }

    void run() {
        // The regions come first because every bottom lookup below depends on them.
        r_hw = s.is_hw_q2d ? region(s.hw.nst) : nullptr;
        r_tw = s.is_tw_q2d ? region(s.tw.nst) : nullptr;
        // The starting choice for messages sent before a finding sets nst, such as the stationing
        // stop: the tailwater area if there is one, else the headwater area.
        nst = s.is_tw_q2d ? s.tw.nst : s.hw.nst;
        groups(o.gates, true);
        groups(o.culverts, false);
        rating_curve();
        if (o.lts.is_on) {
            if (s.is_hw_q2d && o.lts.is_remote_hw) o.lts.el_hw = line_top(o.lts.line_hw, r_hw);
            if (s.is_tw_q2d && o.lts.is_remote_tw) o.lts.el_tw = line_top(o.lts.line_tw, r_tw);
        }
        // Read after the groups and the rating curve, since those may have just set the reference
        // cell. A cell still at -1 or outside the area leaves the reference level as it was.
        if (r_hw && o.nc_ref_hw > 0 && o.nc_ref_hw <= r_hw->wsel.size())
            o.ws_ref_hw = static_cast<float>(r_hw->wsel(o.nc_ref_hw));
        if (r_tw && o.nc_ref_tw > 0 && o.nc_ref_tw <= r_tw->wsel.size())
            o.ws_ref_tw = static_cast<float>(r_tw->wsel(o.nc_ref_tw));
        // The breach takes its cells from the mapped sides, so cell_in must be filled for every
        // side that lies in a 2D area.
        if (s.is_levee_breach) {
            if (s.is_hw_q2d) {
                o.ratio_us_to_ds = 1.0f;
                o.nloc_hw = breach_cell(s.hw);
            }
            if (s.is_tw_q2d) o.nloc_tw = breach_cell(s.tw);
        }
    }

    // Cell of the segment whose end lies at or beyond the breach centre; the last one if none.
    int32_t breach_cell(const lw_q2d_side& side) const {
        const int n = static_cast<int>(std::min(side.sta.size(), side.fp.size()));
        if (n < 2 || static_cast<int>(side.cell_in.size()) < n - 1) side_stop("A 2D side of the structure");
        // With stations 0, 40 and 90, a centre at 40 takes the first segment's cell: a centre on a
        // shared point belongs to the segment ending there, where side_cell would choose the one
        // starting there. A centre at 95 passes the loop and gets the last cell.
        for (int k = 2; k <= n; ++k)
            if (side.sta[static_cast<std::size_t>(k - 1)] >= s.sta_breach_cl) return side.cell_in[static_cast<std::size_t>(k - 2)];
        return side.cell_in[static_cast<std::size_t>(n - 2)];
    }
};

}  // namespace

namespace {

// The outlet line of one end of a linked opening (m stations, m - 1 cells).
lw_q2d_line line_of(const Array1<float>& sta, const Array1<int32_t>& cell, int32_t num_pt) {
    lw_q2d_line l;
    // Both loops are also bounded by the stored arrays. A stored list that is too short gives a
    // short line, which line_cell later turns into a stop, and num_pt = 0 gives an empty line.
    for (int32_t i = 1; i <= num_pt && i <= sta.ubound(); ++i) l.sta.push_back(sta(i));
    for (int32_t i = 1; i < num_pt && i <= cell.ubound(); ++i) l.cell.push_back(cell(i));
    return l;
}

// The ends of group g of `groups` linked to 2D cells, with their outlet lines per opening.
void links_of(const Array1<lw_group>* groups, int32_t g, std::size_t n, lw_q2d_group& out) {
    // Without link data, or for a group beyond it, out is left as it came: not remote and without
    // lines, so end() places the opening by its station.
    const lw_group* grp = groups && g <= groups->ubound() ? &(*groups)(g) : nullptr;
    if (!grp) return;
    // One barrel with line points makes the whole group remote at that end. end() then expects a
    // usable line for every opening of the group, and one whose barrel has no points stops the run
    // if that side is in a 2D area.
    for (int32_t b = 1; b <= grp->barrel_a.ubound(); ++b) {
        out.is_remote_hw = out.is_remote_hw || grp->barrel_a(b).num_pt_us > 0;
        out.is_remote_tw = out.is_remote_tw || grp->barrel_a(b).num_pt_ds > 0;
    }
    out.is_remote_hw = out.is_remote_hw || grp->is_us;
    out.is_remote_tw = out.is_remote_tw || grp->is_ds;
    for (std::size_t j = 1; j <= n; ++j) {
        const int32_t b = static_cast<int32_t>(j);
        if (b > grp->barrel_a.ubound()) break;
        const lw_conn& c = grp->barrel_a(b);
        // Both ends are pushed for each barrel, even when empty, so that entry j - 1 of either
        // list belongs to opening j.
        out.line_hw.push_back(line_of(c.sta_us, c.cell_us, c.num_pt_us));
        out.line_tw.push_back(line_of(c.sta_ds, c.cell_ds, c.num_pt_ds));
    }
}

// A rating curve or time series has a single outlet, so the first barrel of the first group is
// read through a temporary group. If there is none, the lines in o stay unchanged.
void outlet_of(const Array1<lw_group>* groups, lw_q2d_outlet& o) {
    lw_q2d_group g;
    links_of(groups, 1, 1, g);
    o.is_remote_hw = g.is_remote_hw;
    o.is_remote_tw = g.is_remote_tw;
    if (!g.line_hw.empty()) o.line_hw = g.line_hw.front();
    if (!g.line_tw.empty()) o.line_tw = g.line_tw.front();
}

}  // namespace

// Collects what the checks need from the structure's record and links. It must finish before
// lw_q2d_check_openings, because the reference cell is chosen by comparing with el_min, which is
// final only after the crest and all groups have been taken in.
void lw_q2d_openings_of(const l_weir_i& rec, const l_w_i* lk, float adj, float sta_lrc, lw_q2d_openings& o) {
    o.gates.clear();
    o.culverts.clear();
    // The current crest is preferred, and the other one serves when the current has no points. If
    // neither has any, el_min starts at the huge value of undefined and the first group lowers it.
    const lw_crest& crest = rec.cur.num_pt >= 1 ? rec.cur : rec.crest;
    o.el_min = undefined;
    for (int32_t i = 1; i <= crest.num_pt && i <= crest.elev_a.ubound(); ++i) o.el_min = std::min(o.el_min, crest.elev_a(i));
    for (int32_t g = 1; g <= std::clamp(rec.num_gate, 0, gate_groups_max); ++g) {
        const gate_i& gi = rec.gate(g);
        lw_q2d_group grp;
        grp.name = gi.name;
        // A gate has one invert for both ends, and below it also uses the same stations on both
        // sides. A culvert has its own invert and stations at each end, with the upstream invert
        // as its low elevation.
        grp.el_inv_hw = grp.el_inv_tw = grp.el_low = gi.invert;
        // adj shifts the stations to the crest stationing used by the checks: 150 with adj = 100
        // becomes 50. The clamp keeps a bad count within the 25 places read from the record.
        for (int32_t j = 1; j <= std::clamp(gi.num_sta, 0, 25); ++j) grp.sta_hw.push_back(gi.sta(j) - adj);
        grp.sta_tw = grp.sta_hw;
        // The stations must be filled first, since their number tells how many barrels get an
        // outlet line.
        links_of(lk ? &lk->g_group_a : nullptr, g, grp.sta_hw.size(), grp);
        o.el_min = std::min(o.el_min, grp.el_low);
        o.gates.push_back(std::move(grp));
    }
    // The is_clv switch is part of the loop condition, so a record with culverts switched off adds
    // none whatever its count says.
    for (int32_t g = 1; rec.is_clv && g <= std::clamp(rec.num_clv, 0, 10); ++g) {
        const clvrt_i& ci = rec.clvrt(g);
        lw_q2d_group grp;
        grp.name = ci.name;
        grp.el_inv_hw = grp.el_low = ci.inv_us;
        grp.el_inv_tw = ci.inv_ds;
        for (int32_t j = 1; j <= std::clamp(ci.num_barrel, 0, 25); ++j) {
            grp.sta_hw.push_back(ci.sta_us(j) - adj);
            grp.sta_tw.push_back(ci.sta_ds(j) - adj);
        }
        links_of(lk ? &lk->c_group_a : nullptr, g, grp.sta_hw.size(), grp);
        o.el_min = std::min(o.el_min, grp.el_low);
        o.culverts.push_back(std::move(grp));
    }
    o.lrc.is_on = rec.is_rc && rec.num_rc >= 1;
    if (o.lrc.is_on) {
        // Taken inside the test because the first curve elevation exists only when the curve has
        // at least one point.
        o.lrc_el1 = rec.rc_elev(1);
        o.sta_lrc = sta_lrc;
        // The switch of the rating-curve line: the curve gives the outflow by the headwater
        // stage (its first stage the lowest elevation); off, by the river flow.
        o.is_lrc_hw_stage = rec.is_rc_elmin;
        outlet_of(lk ? &lk->rc_group_a : nullptr, o.lrc);
    }
    o.lts.is_on = rec.is_q_ts;
    if (o.lts.is_on) outlet_of(lk ? &lk->ts_group_a : nullptr, o.lts);
    // A value of -1 lets a remote line supply the cell during the checks; any other value from the
    // record is kept.
    o.nc_ref_hw = rec.hw.cl_cell;
    o.nc_ref_tw = rec.tw.cl_cell;
}

// The crest mapping must have run first, as the checks read cell_in of each 2D side. Results come
// back through o and f, and a fatal case ends the run from inside run().
void lw_q2d_check_openings(const lw_q2d_struct& s, lw_q2d_openings& o, const lw_q2d_areas& a, lw_q2d_flags& f) {
    Checks c{s, o, a, f};
    c.run();
}

}  // namespace wep
