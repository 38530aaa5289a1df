// Connection states of the interior-boundary connections and the connection report.

#include "output/connection_report.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/binary_stream.h"
#include "core/fortran_format.h"
#include "core/text.h"
#include "services/unit_table.h"
#include "state/inline_structure.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/topology.h"

namespace wep {

// Keeps a table of the latest state of each connection, and separately prints a text report of
// structure flows. dim_con_update sizes the table and has to run before connection_at_timen, which
// drops a state whose number lies outside it. report_connections does not read that table: its
// five section writers take their flows from the best-pass records in mod_qvx_best and their names
// from the node and structure tables, then send finished lines through one Report. The test below
// is true when a lateral structure's headwater is neither a storage area nor a 2D area, and
// lateral_weirs uses it to choose how a row is named.
bool lw_headwater_on_reach(const l_weir_i& lw) { return !lw.is_hw_store() && !lw.is_hw_2d; }

// Resizing discards the states held so far, since both tables are released before the new counts
// are looked at. A count of zero or less leaves its table unallocated.
void dim_con_update(int32_t nsc, int32_t nocon) {
    using namespace connection_update;
    sc.deallocate();
    ocon.deallocate();
    msc = nsc;
    if (msc > 0) sc.allocate(msc);
    mocon = nocon;
    if (mocon > 0) ocon.allocate(mocon);
    // Each record starts from the defaults of con_state, so a connection not yet reported holds no
    // leftover values. The max keeps the loop from running for a negative count.
    for (int32_t i = 1; i <= std::max(msc, 0); ++i) sc(i) = con_state{};
}

// Overwrites record n in place, so the last call for a connection wins and no history is kept.
// Values are stored as passed, without unit conversion.
void connection_at_timen(int32_t n, int32_t kind, const std::string& type, int32_t side1, float z1, int32_t side2,
                         float z2, float q, float qspill, float gate) {
    if (mod_data::is_no_1d_xsec) return;
    // A connection outside the sized table has no record to keep (a table not sized yet).
    if (n < 1 || n > connection_update::sc.ubound()) return;
    con_state& r = connection_update::sc(n);
    r.kind = kind;
    r.type = fit(type, 2) + " ";
    r.side_us = side1;
    r.z_us = z1;
    r.side_ds = side2;
    r.z_ds = z2;
    r.q = q;
    r.q_spill = qspill;
    // Any negative opening, say -1, is stored as the single value -901, while 0 and above are kept
    // as they are.
    r.gate = gate < 0.0f ? -901.0f : gate;
}

namespace {

using fmt::F;

// n must not be negative: the cast to an unsigned size would turn it into a huge length.
std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Holds just the unit number; it neither opens nor closes the unit, so the caller must pass one
// that is ready for writing.
class Report {
public:
    explicit Report(int32_t unit) : unit_(unit) {}
    void line(const std::string& s) const { units::write_line(unit_, s); }
    void title(const std::string& t) const {
        line("");
        line(blanks(19) + t);
        line("");
    }

private:
    int32_t unit_;
};

// Does no range check of its own; rating_curves and groundwater test the node number before they
// call it.
const node& node_at(int32_t n) { return mod_data::node_a(n); }

// Gate groups: a leading blank, then up to 30 groups per line, further lines without it.
void gate_lines(const Report& out, const Fixed1<gate_i, gate_groups_max>& gate, const Fixed2<float, 6, gate_groups_max>& res, int32_t num) {
    const float sq = mod_data::si_cfs, sf = mod_data::si_feet;
    std::string l = " ";
    int on_line = 0;
    for (int32_t g = 1; g <= std::min<int32_t>(num, 20); ++g) {
        if (on_line == 30) {
            out.line(l);
            l.clear();
            on_line = 0;
        }
        // Row 1 of res is the group's flow and row 2 its opening, printed in the opposite order.
        // Both are converted to the output units only here.
        l += fit(gate(g).name, 12) + " GO=" + F(res(2, g) * sf, 6, 2) + "   Q=" + F(res(1, g) * sq, 9, 2) + "   ";
        ++on_line;
    }
    out.line(l);
}

void lateral_weirs(const Report& out) {
    namespace b = mod_qvx_best;
    if (b::num_l_weir_qvx <= 0) return;
    const float sq = mod_data::si_cfs;
    out.title("Lateral Weirs");
    out.line("RIVER" + blanks(12) + "STATION" + blanks(6) + "QTOTAL" + blanks(6) + "QWEIR" + blanks(4) + "QGATE" +
             blanks(5) + "QCULVERT" + blanks(2) + "SUBMERGENCE" + blanks(6) + "Q PER CROSS SECTION");
    for (int32_t s = 1; s <= b::num_l_weir_qvx; ++s) {
        const l_weir_qvx& r = b::l_weir_qvx_best_a(s);
        const l_weir_i& lw = mod_data::l_weir_i_a(s);
        std::string river, name;
        // A structure on a reach is named by river and station through its connection record;
        // otherwise the river column stays blank and the structure's own node name is used, which
        // keeps the columns aligned.
        const bool hw_on_reach = lw_headwater_on_reach(lw);
        if (hw_on_reach && r.ibc >= 1 && r.ibc <= b::ibc_qvx_best_a.ubound()) {
            const node& nd = node_at(b::ibc_qvx_best_a(r.ibc).node);
            river = fit(nd.river_name, 16);
            name = fit(fit(nd.rs_text, 8), 16);
        } else {
            river = blanks(16);
            name = fit(node_at(lw.nsec).node_name, 16);
        }
        std::string l = river + " " + name + F(r.flow_total * sq, 11, 2) + " " + F(r.flow_weir * sq, 10, 2) + " " +
                        F(r.flow_gate * sq, 10, 2) + " " + F(r.flow_culvert * sq, 10, 2) + " " +
                        F(r.submergence, 7, 3) + " ";
        // Flows belong to the segments between sections, hence one fewer than the sections: num =
        // 5 prints 4 values, and num = 0 prints none. The count is capped at 100 and the loop also
        // stops at the array's extent.
        const int32_t nseg = std::min<int32_t>(std::max(r.num - 1, 0), 100);
        for (int32_t i = 1; i <= nseg && i <= r.flow_xs_a.ubound(); ++i) l += F(r.flow_xs_a(i) * sq, 12, 2);
        out.line(l);
        if (r.num_gate > 0) gate_lines(out, lw.gate, r.gate, r.num_gate);
    }
}

void inline_weirs(const Report& out) {
    namespace b = mod_qvx_best;
    if (b::num_i_weir_qvx <= 0) return;
    const float sq = mod_data::si_cfs;
    // Storage-area connections and inline weirs share one table and one loop. Each heading is
    // written just before the first row of its kind, so a kind without rows gets no heading.
    bool sa_head = false, iw_head = false;
    for (int32_t s = 1; s <= b::num_i_weir_qvx; ++s) {
        const i_weir_qvx& r = b::i_weir_qvx_best_a(s);
        // Rating-curve and observed connections are passed over before any heading is written, so
        // they cannot cause an empty section.
        if (r.is_rating) continue;
        if (r.ibc >= 1 && r.ibc <= b::ibc_qvx_best_a.ubound() && b::ibc_qvx_best_a(r.ibc).is_observed) continue;
        const i_weir_i& iw = mod_data::i_weir_i_a(s);
        const node& nd = node_at(iw.nsec);
        std::string name, station;
        if (iw.is_sa_conn) {
            if (!sa_head) {
                out.title("SA Connections");
                out.line("NAME" + blanks(26) + "QTOTAL" + blanks(6) + "QWEIR" + blanks(6) + "QGATE" + blanks(3) +
                         "SUBMERGENCE" + blanks(4) + "QPIPING");
                sa_head = true;
            }
            name = fit(nd.node_name, 16);
            station = blanks(8);
        } else {
            if (!iw_head) {
                out.title("Inline Weirs");
                out.line("RIVER" + blanks(12) + "STATION" + blanks(6) + "QTOTAL" + blanks(6) + "QWEIR" + blanks(6) +
                         "QGATE" + blanks(3) + "SUBMERGENCE" + blanks(4) + "QPIPING");
                iw_head = true;
            }
            name = fit(nd.river_name, 16);
            station = fit(nd.rs_text, 8);
        }
        out.line(name + " " + station + F(r.flow_total * sq, 11, 2) + " " + F(r.flow_weir * sq, 10, 2) + " " +
                 F(r.flow_gate * sq, 10, 2) + " " + F(r.submergence, 8, 3) + blanks(3) + F(r.flow_piping * sq, 10, 2));
        if (r.num_gate > 0) gate_lines(out, iw.gate, r.gate, r.num_gate);
    }
}

void pumps(const Report& out) {
    namespace b = mod_qvx_best;
    if (b::num_pump_qvx <= 0) return;
    out.title("Pumps");
    out.line(blanks(4) + "NAME" + blanks(14) + "QTOTAL");
    for (int32_t p = 1; p <= b::num_pump_qvx; ++p) {
        const pump_qvx& r = b::pump_qvx_best_a(p);
        // The name stays blank when the pump's connection number is out of range, but its flow is
        // still printed.
        std::string name = blanks(16);
        if (r.ibc >= 1 && r.ibc <= b::ibc_qvx_best_a.ubound()) name = fit(node_at(b::ibc_qvx_best_a(r.ibc).node).node_name, 16);
        out.line(name + " " + F(r.flow * mod_data::si_cfs, 10, 2));
    }
}

void rating_curves(const Report& out) {
    namespace b = mod_qvx_best;
    // The section is left out when lateral and inline records account for all connections: with 3
    // lateral and 2 inline records, nibc = 5 prints nothing and nibc = 6 goes on.
    if (mod_ibc::nibc <= b::num_l_weir_qvx + b::num_i_weir_qvx) return;
    const float sq = mod_data::si_cfs, sf = mod_data::si_feet;
    bool sa_head = false, rv_head = false;
    out.title("Rating curves");
    for (int32_t i = 1; i <= std::min<int32_t>(mod_ibc::nibc, b::ibc_qvx_best_a.ubound()); ++i) {
        const ibc_qvx& r = b::ibc_qvx_best_a(i);
        const int32_t t = r.node_type;
        if (!node_kind::is_ib(t) && t != node_kind::culvert_connection && t != node_kind::inline_htab) continue;
        if (r.node < 1 || r.node > mod_data::node_a.ubound()) continue;  // the line is abandoned
        const node& nd = node_at(r.node);
        std::string name;
        // A node without a river name is listed as a storage-area connection whatever its type,
        // because it has no reach or station to print.
        if (t == node_kind::culvert_connection || t == node_kind::inline_htab || rtrim(nd.river_name).empty()) {
            if (!sa_head) {
                out.line("SA CONNECTION" + blanks(34) + "QTOTAL" + blanks(6) + "HEAD WATER" + blanks(6) + "TAIL WATER" +
                         blanks(6) + "HEAD DERIVATIVE");
                sa_head = true;
            }
            // The width of 42 equals the river form of the name below, 16 + 1 + 16 + 1 + 8, so the
            // flow columns line up in both layouts.
            name = fit(nd.node_name, 42);
        } else {
            if (!rv_head) {
                out.line("");
                out.line("RIVER" + blanks(12) + "REACH" + blanks(12) + "STATION" + blanks(6) + "QTOTAL" + blanks(6) +
                         "HEAD WATER" + blanks(6) + "TAIL WATER" + blanks(6) + "HEAD DERIVATIVE");
                rv_head = true;
            }
            name = fit(nd.river_name, 16) + " " + fit(nd.reach_name, 16) + " " + fit(nd.rs_text, 8);
        }
        const float d = r.dflow_dstage_hw * sf / sq;
        // Large values give up decimals to fit the 12-character field: 1234.5 prints with one
        // decimal, 12.5 with six.
        const std::string dtext = d >= 1000.0f ? F(d, 12, 1) : F(d, 12, 6);
        out.line(name + " " + F(r.flow * sq, 10, 2) + blanks(6) + F(r.stage_hw * sf, 10, 2) + blanks(6) +
                 F(r.stage_tw * sf, 10, 2) + blanks(9) + dtext);
    }
}

void groundwater(const Report& out) {
    namespace b = mod_qvx_best;
    if (b::num_gw_qvx <= 0) return;
    const float sq = mod_data::si_cfs;
    out.title("Groundwater Interflow");
    out.line("RIVER" + blanks(12) + "STATION" + blanks(6) + "QTOTAL" + blanks(6) + "Q PER CROSS SECTION");
    for (int32_t g = 1; g <= b::num_gw_qvx; ++g) {
        const gw_qvx& r = b::gw_qvx_best_a(g);
        if (r.node < 1 || r.node > mod_data::node_a.ubound()) continue;
        const node& nd = node_at(r.node);
        // A storage area has no cross sections to share the flow among, so its row ends with the
        // total.
        if (r.is_store) {
            out.line(fit(nd.node_name, 16) + blanks(8) + F(r.flow_total * sq, 14, 4));
            continue;
        }
        std::string l = fit(nd.river_name, 16) + " " + fit(nd.rs_text, 8) + F(r.flow_total * sq, 11, 2) + " ";
        // Here the count is that of the sections themselves, without the subtraction made for
        // lateral weirs, and is limited by both 100 and the array's extent.
        const int32_t n = std::min<int32_t>({r.num_xs, 100, static_cast<int32_t>(r.flow_xs_a.ubound())});
        for (int32_t i = 1; i <= n; ++i) l += F(r.flow_xs_a(i) * sq, 12, 4);
        out.line(l);
    }
}

}  // namespace

// The time only decides whether to print and does not appear in the report. Sections come in a
// fixed order, and each one returns without output when it has no records.
void report_connections(float time, bool is_detailed, int32_t unit) {
    if (time < -9000.0f || unit == 0 || !is_detailed) return;
    const Report out(unit);
    lateral_weirs(out);
    inline_weirs(out);
    pumps(out);
    rating_curves(out);
    groundwater(out);
}

}  // namespace wep
