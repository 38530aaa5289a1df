// Plot definitions: for a plotting client, the store pathnames, units and data types of
// every series the run can export, in blocks of tagged text records; written at the start
// of an unsteady run, only when the custom flags ask for it ("WRITE_QVX"). The same pass
// names the groundwater result records and sizes the connection-state table in every run
// with 1D cross sections.
//
//   hplotd(short_id, gate_op_found)   hydrograph-location blocks ("HY"), then spplotd
//   spplotd(short_id, ...)    interior-boundary blocks ("SP", "CO", "PD", "EF", "OV") with
//                             their part and breach blocks, storage-area blocks ("ST"),
//                             groundwater blocks ("GW"); the groundwater names; the
//                             connection-state table (dim_con_update)
//   graph_definition(...)     records of one hydrograph-location block
//   graph_definition3(...)    records of one block of the other kinds
//   plot_definition_title2(k, p)   title line 2 of part p of interior boundary k
//   plot_definition_file_names()   the two files of the records
//
// Record layouts (one line each, the tag in columns 1-2):
//   graph_definition:  head A2,2I10; T1-T3 A2,1X,A; AJ A2,F10.2,F10.4; NP A2,I10;
//                      IX A2,8I10; per pathname PA, PU, PT A2,1X,A; NO A2,I10; OH A2,1X,A
//   graph_definition3: head A2,3I10,4L4; T1-T3 A2,1X,A80; TS A2,1X,A; AJ A2; NP A2,I10;
//                      IX A2,8I10; per pathname PA, PU, PT A2,1X,A
// Texts written with A have their trailing blanks removed; A80 right-justifies.
//
// Files: created (replacing) only when mod_data::is_skip_qvx_writer is clear, named from
// the run's stem (the table file's path up to and including its last period) followed by
// "pdhy" (hydrograph locations) or "pdib" (the other blocks) and the two-digit plan number.
//
// Module data read: mod_data::is_no_1d_xsec, is_skip_qvx_writer, is_metric, node_a, reach,
// job_c_sav, l_weir_i_a, i_weir_i_a, pump_i_a, store_a; hy_tepo::num_hy, hy_tepo_a;
// mod_tepo::node2ics, ics2node; mod_cbnd::rname; mod_ibc::nibc; varo_ibc::ibc_con;
// mod_storage::nsa, saname, idsaentered; mod_ccomp::hyname; mod_un_data::hydro_other_a,
// levee_breach_con_a; mod_qvx_best::num_gw_qvx; file_set::names.
// Module data written: mod_qvx_best::gw_qvx_a (the 48-character name of each record, in
// its words reserved2, four characters a word); connection_update (dim_con_update).
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace wep {

// Whether interior boundary k has gate operations: the network solver's test, which lives
// above this layer, handed in by the run. nullptr: no boundary has any.
using gate_op_test = bool (*)(int32_t k);

// Where the records go: the hydrograph-location writer and the writer of the other
// blocks. A stream that is not open receives nothing.
struct plot_definition_out {
    std::ofstream hy;   // graph_definition
    std::ofstream ib;   // graph_definition3
};
plot_definition_out& plot_definition_streams();

struct plot_definition_files {
    std::string hy;     // stem + "pdhy" + plan number
    std::string ib;     // stem + "pdib" + plan number
};
plot_definition_files plot_definition_file_names();

void hplotd(std::string_view short_id, gate_op_test gate_op_found);
void spplotd(std::string_view short_id, int32_t& num_block, int32_t& num_path, bool is_metric,
             gate_op_test gate_op_found);

void graph_definition(std::string_view tag, int32_t location, int32_t ics, const std::string (&titles)[3],
                      float offset, float multiplier, int32_t num_path, int32_t first, int32_t last,
                      const std::vector<std::string>& paths, const std::vector<std::string>& units,
                      const std::vector<std::string>& types, int32_t num_obs, const std::vector<std::string>& obs);

struct plot_block_switches {
    bool is_breach = false;
    bool is_ts = false;
    bool is_stop = false;       // only the head record
    bool is_lat_stage = false;
};
void graph_definition3(std::string_view tag, int32_t block, int32_t object, int32_t num_part,
                       const plot_block_switches& sw, const std::string (&titles)[3], std::string_view ts_name,
                       int32_t num_path, int32_t first, int32_t last, const std::vector<std::string>& paths,
                       const std::vector<std::string>& units, const std::vector<std::string>& types);

std::string plot_definition_title2(int32_t k, int32_t p);

}  // namespace wep
