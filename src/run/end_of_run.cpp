// End-of-run listing of an unsteady run.

#include "run/end_of_run.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "core/text.h"
#include "run/volume_accounting.h"
#include "services/host_protocol.h"
#include "services/mod_writ.h"
#include "services/unit_table.h"
#include "output/connection_report.h"
#include "output/hdf_summary.h"
#include "state/inline_structure.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/reach_records.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/xs_tables.h"
#include "structures/lateral_steady_node.h"
#include "structures/lateral_unsteady.h"

namespace wep {

namespace {

// Both notes are for runs with mod_misc::is_unstable set. This one follows the headings of steps 1
// to 3; the shorter one goes with the lines of heading() and of the volume error.
const char* const note_instability = "       (The extrapolation may have been caused by model instability)";
const char* const note_line = "       (This may have been caused by model instability)";

// Lines 1..n of the message buffer, sent as one block.
void block(const std::vector<std::string>& lines) { mod_writ::send_block(lines); }

void single(const std::string& line) { wepappwrite(line); }

const node& node_of(int32_t n) { return mod_data::node_a(n); }

// prefix, river, "      Reach   ", reach, "      R.S.   ", station of node n.
std::string location(const std::string& prefix, int32_t n) {
    const node& nd = node_of(n);
    return prefix + rtrim(nd.river_name) + "      Reach   " + rtrim(nd.reach_name) + "      R.S.   " +
           rtrim(nd.rs_text);
}

std::string gate_location(const std::string& prefix, int32_t n, const std::string& gate_name) {
    return location(prefix, n) + "     Gate  " + rtrim(gate_name);
}

void location_block(const std::string& text) { block({text, ""}); }

// Step 1: cross-section tables extrapolated.
void xs_table_warnings() {
    if (mod_misc::is_xsec_extrapolated_ever) {
        const bool unstable = mod_misc::is_unstable;
        mod_misc::is_write_warning_msg = true;
        const std::string warning = "*****  Warning!  Extrapolated above Cross Section Table at:  *****";
        // An unstable run gets the warning and its note in plain red. A stable run gets the
        // warning in bold, after which the font drops back to plain red for the list of sections.
        if (unstable) {
            block({"", "FONT= RED", ""});
            block({warning, note_instability, ""});
        } else {
            block({"", "FONT= RED BOLD", ""});
            block({warning, ""});
            block({"FONT= RED"});
        }
        // An entry below 1.0e38 marks a section that was extrapolated at some time. Indices
        // outside the array count as not extrapolated, so a short array is not read past its end.
        const auto is_ext = [](int32_t k) {
            return k >= 1 && k <= mod_misc::wsel_ext_ever_a.ubound() && mod_misc::wsel_ext_ever_a(k) < 1.0e38f;
        };
        // Counts the reaches with at least one extrapolated section, however many sections each
        // has. In an unstable run ten reaches are listed and the eleventh brings the closing line
        // instead; a stable run lists them all.
        int32_t reaches = 0;
        for (int32_t r = 1; r <= mod_data::job_c_sav.num_reach; ++r) {
            const int32_t k1 = mod_tepo::node2ics(mod_data::reach(r).node_first);
            const int32_t k2 = mod_tepo::node2ics(mod_data::reach(r).node_last);
            bool counted = false;
            for (int32_t k = k1; k <= k2; ++k) {
                if (!is_ext(k)) continue;
                if (!counted) {
                    counted = true;
                    if (++reaches == 11 && unstable) {
                        single("*****  Extrapolated in more than 10 Reaches:  *****");
                        return;
                    }
                }
                // Neighbouring extrapolated sections are joined into one line. With k2 = 8 and
                // sections 3, 4, 5 and 7 marked, k = 3 moves e to 5 and gives one line from 3 to
                // 5; section 7 then gets its own. The test e < k2 keeps a run from crossing into
                // the next reach.
                int32_t e = k;
                while (e < k2 && is_ext(e + 1)) ++e;
                const node& s = node_of(mod_tepo::ics2node(k));
                const std::string head = "    " + rtrim(s.river_name) + " " + rtrim(s.reach_name);
                if (e > k)
                    single(head + "    from R.S.   " + rtrim(s.rs_text) + "  to  " +
                           rtrim(node_of(mod_tepo::ics2node(e)).rs_text));
                else
                    single(head + "    R.S.   " + rtrim(s.rs_text));
                // Continues after the run just listed; without this, each section inside it would
                // start another, shorter line.
                k = e;
            }
        }
        block({"FONT= NORMAL"});
    }
    single("");
}

// Step 2: interior-boundary rating curves extrapolated.
void rating_curve_warnings() {
    int32_t count = 0;
    for (int32_t i = 1; i <= mod_ibc::nibc; ++i) {
        if (i > mod_misc::is_extrapolated_above_rating_curve_a.ubound() ||
            !mod_misc::is_extrapolated_above_rating_curve_a(i))
            continue;
        // Set for each flagged curve, whether or not it is named below, and also in an unstable
        // run, whose heading says Warning rather than Error.
        mod_misc::is_write_error_msg = true;
        if (++count == 1) {
            if (mod_misc::is_unstable) {
                block({"FONT= RED"});
                block({"*****  Warning!  Extrapolated above/beyond Rating Curve (Bridge/Culvert/etc.)  *****",
                       note_instability, ""});
            } else {
                block({"FONT= RED BOLD"});
                block({"*****  Error!  Extrapolated above/beyond Rating Curve (Bridge/Culvert/etc.)  *****", ""});
                block({"FONT= RED"});
                block({"FONT= RED", ""});
            }
        }
        // At most eleven curves are named; later ones still set the error flag. The second test
        // skips the name when ibc_con has no record for i.
        if (count <= 11 && i <= varo_ibc::ibc_con.ubound()) {
            const ibc_con_rec& c = varo_ibc::ibc_con(i);
            // A blank river name tells a storage connector, located by its own name, from a
            // structure on a river.
            if (rtrim(c.river_name).empty())
                single("    Storage Connector   " + rtrim(c.con_name));
            else
                single("    At River   " + rtrim(c.river_name) + "      Reach   " + rtrim(c.reach_name) +
                       "      R.S.   " + rtrim(c.river_station));
        }
        block({"FONT= NORMAL"});
    }
}

// Step 3: storage-area elevation-volume curves extrapolated.
void storage_curve_warnings() {
    int32_t count = 0;
    for (int32_t i = 1; i <= mod_storage::nsa; ++i) {
        if (i > mod_misc::is_extrapolated_above_store_a.ubound() || !mod_misc::is_extrapolated_above_store_a(i))
            continue;
        mod_misc::is_write_error_msg = true;
        // Red is set again for each area because the loop returns to the normal font after each
        // one.
        block({"FONT= RED"});
        if (++count == 1) {
            if (mod_misc::is_unstable)
                block({"*****  Warning!  Extrapolated beyond Storage VOL vs EL curve  *****", note_instability, ""});
            else
                block({"*****  Error!  Extrapolated beyond Storage VOL vs EL curve  *****", ""});
        }
        if (count <= 11) single("    At Storage Area   " + fit(mod_data::store_a(i).name, 16));
        block({"FONT= NORMAL"});
    }
}

// A heading: warning, the note line of an unstable run, an extra line when given.
void heading(const std::string& warning, const std::string& extra) {
    // The heading is red and the font ends in black, so the locations that callers send next are
    // set apart from it. The note line comes before the extra line when both are present.
    block({"FONT= RED"});
    std::vector<std::string> l{warning};
    if (mod_misc::is_unstable) l.push_back(note_line);
    if (!extra.empty()) l.push_back(extra);
    l.push_back("");
    block(l);
    block({"FONT= BLACK"});
}

// Gate groups of a structure whose gate rating curve has a flag set: fn(group, curve).
template <class Rec, class Fn>
void flagged_gate_groups(const Rec& rec, int32_t num_gate, Fn&& fn) {
    // Serves inline and lateral structures alike, since both offer gate(g), counted from 1. A
    // num_gate above gate_groups_max is cut to that limit.
    for (int32_t g = 1; g <= std::min<int32_t>(num_gate, gate_groups_max); ++g) {
        const gate_i& gi = rec.gate(g);
        if (!gi.is_gate_rc || gi.gate_rc_pt < 1 || gi.gate_rc_pt > mod_data::gate_rating_curve_a.ubound()) continue;
        const gate_rating_curve& c = mod_data::gate_rating_curve_a(gi.gate_rc_pt);
        // The flags belong to the curve, not to the group: two groups with the same gate_rc_pt are
        // both reported when that curve is flagged.
        if (c.is_above_wsel || c.is_below_wsel || c.is_above_open || c.is_below_open) fn(gi, c);
    }
}

// Step 4: inline-structure outlet and gate rating curves.
void inline_structure_warnings() {
    // One heading with its own memory of having been sent. due() may be called for each flagged
    // structure but sends on the first call alone, so the heading stands before its first location
    // and is absent when nothing is flagged.
    struct head {
        const char* warning;
        const char* extra;
        bool sent = false;
        void due() {
            if (!sent) heading(warning, extra);
            sent = true;
        }
    };
    // Declared outside the structure loop so that their sent flags last over all structures;
    // inside it, each structure would repeat the headings.
    head out_above{"*****  Warning!  Water surface values above Inline Structure rating curve  *****", ""};
    head out_below{"*****  Warning!  Water surface values below Inline Structure rating curve  *****", ""};
    head g_ws_above{"*****  Warning!  Water surface values above Inline Structure gate rating curve  *****", ""};
    head g_ws_below{"*****  Warning!  Water surface values below Inline Structure gate rating curve  *****",
                    "The gate water surface values start above the gate inlet. "};
    head g_op_above{"*****  Warning!  Gate opening values above Inline Structure gate rating curve  *****",
                    "The gate opening values do not go up to the maximum gate opening"};
    head g_op_below{"*****  Warning!  Gate opening values below Inline Structure gate rating curve  *****",
                    "The gate opening values do not go down to the minimum gate opening"};
    const int32_t niw = std::min<int32_t>(mod_data::job_c_sav.num_i_weir, mod_data::i_weir_i_a.ubound());
    for (int32_t s = 1; s <= niw; ++s) {
        const i_weir_i& iw = mod_data::i_weir_i_a(s);
        if (iw.is_rc && (iw.is_rc_above || iw.is_rc_below)) {
            // Headings go out before locations. A structure flagged both above and below gives two
            // headings, then its two lines, so the opening words of a line have to tell which
            // warning it belongs to.
            if (iw.is_rc_above) out_above.due();
            if (iw.is_rc_below) out_below.due();
            if (iw.is_rc_above) location_block(location("Above Outlet Curve at River   ", iw.nsec));
            if (iw.is_rc_below) location_block(location("Below Outlet Curve at River   ", iw.nsec));
        }
        if (!iw.is_gate) continue;
        flagged_gate_groups(iw, iw.num_gate, [&](const gate_i& gi, const gate_rating_curve& c) {
            if (c.is_above_wsel) g_ws_above.due();
            if (c.is_below_wsel) g_ws_below.due();
            if (c.is_above_open) g_op_above.due();
            if (c.is_below_open) g_op_below.due();
            if (c.is_above_wsel)
                location_block(gate_location("Water Surface above Gate Curve at River   ", iw.nsec, gi.name));
            if (c.is_below_wsel)
                location_block(gate_location("Water Surface below Gate Curve at River   ", iw.nsec, gi.name));
            if (c.is_above_open)
                location_block(gate_location("Gate Opening above Gate Curve at River   ", iw.nsec, gi.name));
            if (c.is_below_open)
                location_block(gate_location("Gate Opening below Gate Curve at River   ", iw.nsec, gi.name));
        });
    }
}

void write_out(const std::string& line) {
    // Unit 0 means there is no text output, and the line is dropped.
    const int32_t unit = cio.unit_out();
    if (unit != 0) units::write_line(unit, line);
}

// A run whose volume accounting error ends above 1 % of the water it accounted for (its
// percent error) has finished with errors: the water the equations lost or made is then a
// result of its own, however the steps converged. The lines say how much (percent and volume).
// A percent error that is not a number is beyond any bound.
void volume_error_warning() {
    const double pct = mod_un_data::vol_acc_err_per_d;
    // Written as a return when within the bound, so that a NaN, for which the comparison is false,
    // goes on to the error. Exactly 1.0 still passes; 1.01 is reported.
    if (pct <= volume_error_warning_percent) return;
    mod_misc::is_write_error_msg = true;
    const bool metric = mod_data::is_metric;
    // The sign chooses the wording, "made" from zero up and "lost" below, and the amount is
    // printed without it. The stored volume is in acre-feet and is converted for metric runs.
    const double volume = mod_un_data::vol_act_err_d * (metric ? acre_ft_to_1000_m3 : 1.0);
    std::vector<std::string> lines{"*****  Error!  The volume accounting error is " + trim(fmt::F(pct, 12, 2)) +
                                   " percent, above " + trim(fmt::F(volume_error_warning_percent, 6, 1)) +
                                   " percent  *****",
                                   "The run " + std::string(volume >= 0.0 ? "made " : "lost ") +
                                       trim(fmt::F(std::fabs(volume), 16, 2)) + (metric ? " 1000 m^3" : " acre-ft") +
                                       " of water that no boundary, lateral inflow or structure accounts for"};
    if (mod_misc::is_unstable) lines.emplace_back(note_line);
    lines.emplace_back("");
    block({"FONT= RED"});
    block(lines);
    block({"FONT= NORMAL"});
    for (const std::string& l : lines) write_out(" " + l);
}

}  // namespace

void write_q2d_volume_table(const std::vector<q2d_volume_row>& rows) {
    const bool metric = mod_data::is_metric;
    // The rows hold cubic feet. The metric factor gives thousands of cubic metres, 1,000,000
    // becoming about 28.32; the other gives acre-feet, 43,560 becoming 1. The percentage is a
    // ratio of unconverted volumes and does not depend on it.
    const double si_af = metric ? 0.3048 * 0.3048 * 0.3048 / 1000.0 : 1.0 / 43560.0;
    const std::string title =
        metric ? "Volume Accounting for 2D Flow Area in 1000 m^3" : "Volume Accounting for 2D Flow Area in Acre Feet";
    for (int i = 0; i < 3; ++i) write_out("");
    write_out(std::string(17, ' ') + fit(title, 64));
    write_out("");
    std::string labels = "  ", stars = "  ";
    for (const char* l : {"2D Area", "Starting Vol", "Ending Vol", "Cum Inflow", "Cum Outflow", "Error", "Percent Error"})
        labels += fmt::A(l, 16);
    for (const char* l : {"*******", "************", "**********", "**********", "***********", "*****", "************"})
        stars += fmt::A(l, 16);
    write_out(labels);
    write_out(stars);
    write_out("");
    write_out("");
    for (const q2d_volume_row& r : rows) {
        const double dflow = r.vol_in - r.vol_out;
        // Water the area gained beyond its net inflow; negative when some is missing. With 100 at
        // the start, 130 at the end, 50 in and 25 out, the net inflow is 25 and vol_diff is 5.
        const double vol_diff = r.vol_end - r.vol_beg - dflow;
        // The inflow plus any drop in storage. In the same example storage rose, so vol is 0 + 50
        // and the error is 5 / 50 = 10 percent.
        const double vol = std::max(r.vol_beg - r.vol_end, 0.0) + r.vol_in;
        // Starting at 100 and ending at 60 with nothing in and 38 out gives vol_diff -2 and 2 / 60
        // = 3.33 percent. Ending dry with 99 out gives 1 / 100 = 1 percent.
        double vol_err = 0.0;
        // An area without inflow: relative to its ending volume; one that also ends dry
        // falls back on the inflow-based ratio (0 when nothing moved) instead of 0/0.
        if (static_cast<float>(r.vol_in) <= 1.0e-7f && r.vol_end != 0.0)
            vol_err = std::fabs(vol_diff / r.vol_end) * 100.0;
        else if (vol > 0.0)
            vol_err = std::fabs(vol_diff / vol) * 100.0;
        std::string line = "  " + fmt::A(fit(r.name, 16), 16);
        // A value of exactly zero leaves its column blank, and the 16 spaces keep the columns
        // after it in place. The volume error keeps its sign; the percentage has none.
        for (double x : {r.vol_beg * si_af, r.vol_end * si_af, r.vol_in * si_af, r.vol_out * si_af,
                         vol_diff * si_af, vol_err})
            line += x != 0.0 ? final_volume_accounting_ch(x) : std::string(16, ' ');
        write_out(line);
    }
}

lateral_run_flags lateral_flags_of(int32_t k) {
    lateral_run_flags f;
    if (k < 1 || k > mod_data::l_weir_i_a.ubound()) return f;
    const l_weir_i& lw = mod_data::l_weir_i_a(k);
    f.is_rc = lw.is_rc;
    f.is_ws_above = lw.is_rc_above;
    f.is_ws_below = lw.is_rc_below;
    // The flags the structure's evaluations set in its computation records: those of the
    // unsteady run and those of the steady profile of its initial conditions.
    const auto take = [&f](const lw_rating_outlet& rc, const lw_calc& c) {
        // Flags are added and not cleared: one set in the structure's record or in either
        // computation record stays set, so the order of the calls does not matter.
        f.is_ws_above = f.is_ws_above || rc.is_high;
        f.is_ws_below = f.is_ws_below || rc.is_low;
        f.is_q_above = f.is_q_above || rc.is_q_high;
        f.is_q_below = f.is_q_below || rc.is_q_low;
        f.is_c_invalid = f.is_c_invalid || c.is_no_weir;
    };
    // rec_a counts from 0, so structure k is at k - 1, and the size test covers a structure
    // without a record. A record that is not set up is left out.
    if (static_cast<std::size_t>(k) <= mod_lw_un::rec_a.size()) {
        const lw_un_rec& s = mod_lw_un::rec_a[static_cast<std::size_t>(k - 1)];
        if (s.is_set_up) take(s.comp.rc, s.st.c);
    }
    if (const lw_steady_struct* s = lw_steady_struct_if_set(k)) take(s->comp.rc, s->c);
    return f;
}

// Steps 5 and 6: lateral structures.
void lateral_structure_warnings() {
    const int32_t nlw = std::min<int32_t>(mod_data::job_c_sav.num_l_weir, mod_data::l_weir_i_a.ubound());
    bool is_heading_sent = false;  // one heading for the whole step
    // The first caller sets the wording. When an outlet curve comes first, later gate curves are
    // listed under its heading, so each location line names its own kind of curve.
    const auto heading_once = [&](const char* warning) {
        if (!is_heading_sent) heading(warning, "");
        is_heading_sent = true;
    };
    for (int32_t s = 1; s <= nlw; ++s) {
        const l_weir_i& lw = mod_data::l_weir_i_a(s);
        const lateral_run_flags f = lateral_flags_of(s);
        // The outlet flags are reported just for a structure with an outlet rating curve; is_rc
        // comes from the structure's record, not from the computation records.
        if (f.is_rc && (f.is_ws_above || f.is_ws_below || f.is_q_above || f.is_q_below)) {
            heading_once("*****  Warning!  Water surface (or gate openings) values beyond Lateral Structure rating curve  *****");
            if (f.is_ws_above) location_block(location("Above Outlet Curve at River   ", lw.nsec));
            if (f.is_ws_below) location_block(location("Below Outlet Curve at River   ", lw.nsec));
            if (f.is_q_above) location_block(location("Q above Outlet Curve at River   ", lw.nsec));
            if (f.is_q_below) location_block(location("Q below Outlet Curve at River   ", lw.nsec));
        }
        // Gates of a structure whose headwater is not on a reach are located by node name instead
        // of river, reach and station.
        const bool on_reach = lw_headwater_on_reach(lw);
        flagged_gate_groups(lw, lw.num_gate, [&](const gate_i& gi, const gate_rating_curve& c) {
            heading_once(
                "*****  Warning!  Water surface (or gate openings) values beyond Lateral/Hydraulic Structure rating curve  *****");
            const auto text = [&](const char* what) {
                const std::string w(what);
                if (on_reach) return gate_location(w + " Gate Curve at River   ", lw.nsec, gi.name);
                return w + " Gate Curve at Hydraulic Structure   " + rtrim(node_of(lw.nsec).node_name) + "     Gate  " +
                       rtrim(gi.name);
            };
            if (c.is_above_wsel) location_block(text("Water Surface above"));
            if (c.is_below_wsel) location_block(text("Water Surface below"));
            if (c.is_above_open) location_block(text("Gate Opening above"));
            if (c.is_below_open) location_block(text("Gate Opening below"));
        });
    }
    // A second pass, so that the weir coefficient list comes after all the curve warnings and
    // under a heading of its own.
    int32_t count = 0;
    for (int32_t s = 1; s <= nlw; ++s) {
        if (!lateral_flags_of(s).is_c_invalid) continue;
        // Nine structures are named; the tenth brings the closing text and ends the step.
        if (++count == 10) {
            block({"FONT= RED"});
            block({"More than 10 Lateral Structures..."});
            return;
        }
        if (count == 1) {
            block({"FONT= RED"});
            block({"*****  Warning!  Water surface high enough for potential Lateral Structure flow  *****",
                   "But the Lateral Structure(s) have a zero (or invalid) weir coefficient", ""});
        }
        const int32_t n = mod_data::l_weir_i_a(s).nsec;
        location_block(location("", n) + rtrim(node_of(n).node_name));
    }
}

void end_of_run_warnings() {
    xs_table_warnings();
    rating_curve_warnings();
    storage_curve_warnings();
    inline_structure_warnings();
}

void unsteady_flow_end(const q2d_run* areas, const q1d_step_state& fv) {
    end_of_run_warnings();
    lateral_structure_warnings();
    // The volume accounting has to come before the next call, which reports on its percent error
    // and volume error.
    final_volume_accounting(areas, fv);
    volume_error_warning();
    if (mod_data::is_q2d) write_q2d_volume_table(q2d_volume_rows(areas));
}

}  // namespace wep
