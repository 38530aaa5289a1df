// Time slicing, output locations and operation-rule sets.
#include "input/read_slicing_locations_rules.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/markers.h"
#include "core/text.h"
#include "input/read_rules.h"
#include "input/read_un_common.h"
#include "services/mod_writ.h"
#include "services/host_protocol.h"
#include "state/mod_data.h"
#include "state/rules.h"
#include "state/run_options.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/ungaged_puls.h"

namespace wep {

using namespace read_un_common;

// Reads three consecutive parts of the open unsteady-flow run file: slicing settings, output
// locations and rule sets. Each reader starts at the line where the one before stopped, so they
// have to run in file order, and a record read or skipped by mistake shifts what follows. Each
// body runs inside un_guard under its section name, with the record named ahead of each read for
// error messages. Results go to shared module state, and counts are checked before they size an
// allocation. The rule reader passes the same file on to read_rule for the operations of each set.
void read_time_slicing(TextFile& f, job_c& job) {
    namespace un = mod_un_con;
    if (job.is_unsteady_sed) un::stop_time_slicing_sediment();
    un_guard("TIME SLICING", [&] {
        FieldCursor c = un_label_then_line(f, "T1", "T2");
        un::time_slice_delta_min = c.f(8);
        un::num_time_slice_iter_crit = c.i(8);
        // A count outside 1 to iter_max becomes iter_max: with iter_max 20, both 0 and 25 turn
        // into 20, while 5 stays. The run header must therefore have been read already.
        if (un::num_time_slice_iter_crit < 1 || un::num_time_slice_iter_crit > c_iter.iter_max)
            un::num_time_slice_iter_crit = c_iter.iter_max;
        // the run driver divides the step by the shortest sub-step
        if (!(un::time_slice_delta_min > 0.0f))
            un_stop("TIME SLICING", "T2", "the shortest sub-step must be positive",
                    std::to_string(un::time_slice_delta_min));
        un::is_time_slice_window = un_label_then_line(f, "T3", "T4").l(8);
        // T5 is read only with the switch on. Otherwise the window fields keep their earlier
        // values and the next line taken is the T6 label.
        if (un::is_time_slice_window) {
            FieldCursor c5 = un_line_at(f, "T5");
            un::time_slice_window_start = c5.f(8);
            un::time_slice_window_end = c5.f(8);
            un::time_slice_window_delta = c5.f(8);
        }
        (void)un_label_then_line(f, "T6", "T7").l(8);  // cross-section-specific slicing: read and not used
    });
}

void read_hydro_locations(job_c& job, TextFile& f) {
    constexpr const char* section = "OUTPUT LOCATIONS";
    un_guard(section, [&] {
        const int32_t n = un_label_then_line(f, "L1", "L2").i(8);
        if (n < 0) un_stop(section, "L2", "negative output location count", std::to_string(n));
        // A count of 0 ends the section: no L3 list is read and alloc_hy is not called.
        if (n < 1) return;
        // A count above num_node is refused before L3 is read, so a damaged count does not size
        // the list. With 50 nodes, a count of 51 goes straight to the message below.
        bool bad = n > job.num_node;
        std::vector<int32_t> nodes;
        if (!bad) {
            un_at("L3");
            nodes = un_int_list(f, n);
            for (int32_t v : nodes)
                if (v > job.num_node) bad = true;
        }
        if (bad) {
            mod_writ::line_a(1) = "FONT= RED LARGE";
            mod_writ::line_a(2) = " ";
            mod_writ::line_a(3) = "ERROR";
            mod_writ::line_a(4) = "FONT= RED";
            mod_writ::line_a(5) = " hydrograph locations exceed number of nodes";
            mod_writ::mwr_l_all(5);
            mod_writ::error_stop(std::vector<std::string>{
                "FONT= BLUE", " ", "To fix this problem; try the following:", "From the Unsteady Run Editor, select",
                "Options > Stage and Flow Output Locations", "Click on <Clear Selected List> and then",
                "Re-select any desired Output Locations", "FONT= BLACK"});
        }
        for (int32_t v : nodes)
            if (v < 1) un_stop(section, "L3", "output location node number below 1", std::to_string(v));
        // Allocation waits until the whole list has passed. hy_tepo_a counts from 1 and nodes from
        // 0, so entry 1 takes nodes[0].
        hy_tepo::alloc_hy(n);
        for (int32_t k = 1; k <= n; ++k) hy_tepo::hy_tepo_a(k) = nodes[static_cast<std::size_t>(k - 1)];
    });
}

void read_un_rules(job_c& job, TextFile& f) {
    constexpr const char* section = "OPERATION RULES";
    un_guard(section, [&] {
        FieldCursor c = un_label_then_line(f, "R1", "R2");
        const int32_t num_set = c.i(8);
        const int32_t num_lookback = c.i(8);
        const int32_t num_table = c.i(8);
        if (num_set < 0 || num_lookback < 0 || num_table < 0)
            un_stop(section, "R2", "negative rule-set, look-back or table count",
                    std::to_string(num_set) + ", " + std::to_string(num_lookback) + ", " + std::to_string(num_table));
        // each rule set takes lines of this file, and its operations name the look-back
        // variables and tables (taken generously as ten a line)
        un_check_room(f, section, "R2", "rule-set count", num_set, 1);
        un_check_room(f, section, "R2", "look-back count", num_lookback, 10);
        un_check_room(f, section, "R2", "table count", num_table, 10);
        job.num_rule_set = num_set;
        // Set ahead of md_init_rule_con, which is given no count of its own.
        mod_data::size.num_rule_con = num_set;
        mod_data::md_init_rule_set(num_set);
        mod_data::md_init_rule_con();
        mod_un_data::lookback_time.num_var = num_lookback;
        if (num_lookback >= 1) {
            mod_un_data::lookback_time.is_active = true;
            mod_un_data::lookback_time.dt_keep = -undefined;
        } else {
            mod_un_data::lookback_time.is_active = false;
        }
        // Look-back variables and tables get at least one entry even when the file asks for none.
        // Code that needs the true look-back count must use num_var, which stays 0 in that case.
        mod_un_data::lookback_var_total = std::max(1, num_lookback);
        mod_un_data::mod_lookback_var_alloc(mod_un_data::lookback_var_total);
        mod_data::md_init_table_var(std::max(1, num_table));

        for (int32_t i = 1; i <= num_set; ++i) {
            const std::string rec = "rule set " + std::to_string(i);
            un_at("R3 of " + rec);
            const std::string kind = un_text_line(f, 64);
            FieldCursor c4 = un_line_at(f, "R4 of " + rec);
            rule_set& rs = mod_data::rule_set_a(i);
            rs.node_pt = c4.i(8);
            rs.num_rule = c4.i(8);
            // A pump set given with node 0 is put at node 2. This has to come before the node
            // check; other kinds go to the check with the number as read.
            if (rtrim(kind) == "PUMP" && rs.node_pt == 0) rs.node_pt = 2;
            un_check_node(section, "R4 of " + rec, rs.node_pt, job.num_node);
            if (rs.num_rule < 0)
                un_stop(section, "R4 of " + rec, "negative operation count", std::to_string(rs.num_rule));
            un_check_room(f, section, "R4 of " + rec, "operation count", rs.num_rule, 1);
            ++mod_data::total.num_rule_con;
            read_rule_con_init(i);
            // Takes only the set number, so num_rule must already be in the set's record and
            // checked.
            mod_data::md_init_rule_set_rule(i);
            rs.log_unit = cio.unit_out();
            rs.is_log = false;
            un_at("R5 of " + rec);
            // Moves the shared file past this set's operations, so that the next pass finds its
            // own R3 line. The log fields are set before the call so that they cannot overwrite
            // anything it stores.
            read_rule(f, i);
        }
    });
}

}  // namespace wep
