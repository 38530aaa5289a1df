// Writers of the four input files of a plan, and the whole-plan build.
//
//   geometry_file_text(m)   the geometry/plan run file (stem.xNN)
//   unsteady_file_text(m)   the unsteady-flow run file (stem.bNN): its opening records
//                           (read while the model is sized and the plan header is read)
//                           followed by the run header and the unsteady sections
//   table_file_bytes(m)     the binary cross-section and structure table file (stem.cNN)
//   write_plan_hdf(m, path) the plan HDF5 file (stem.pNN.tmp.hdf), in the plan's units
//   build_plan(d, outdir)   all four into outdir; everything is built in memory and
//                           written to a temporary directory first, then moved into
//                           place, so a failure leaves no half-written plan
//   earlier_results_in(p)   whether a plan HDF5 file holds an earlier run's results
//   restart_source_warning(d, outdir)  the warning of a start_from file that is not there
//   planbuilder_main(...)   the builder's command line
//
// Every file but the plan HDF5 file carries feet, cfs, acre-feet and hours.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "planbuilder/description.h"
#include "planbuilder/fields.h"
#include "planbuilder/plan_model.h"

namespace wep::planbuilder {

std::string geometry_file_text(const PlanModel& m);
std::string unsteady_file_text(const PlanModel& m);
std::vector<uint8_t> table_file_bytes(const PlanModel& m);
void write_plan_hdf(const PlanModel& m, const std::string& path);

// Writes the plan's files into outdir (created when missing); returns their names.
PlanFileNames build_plan(const Description& d, const std::string& outdir);

// What of an earlier run's results the plan HDF5 file at hdf_path holds ("/Results"), or
// "" when it holds none or is not there.
std::string earlier_results_in(const std::string& hdf_path);

// The warning that the restart file the plan starts from is not there (a relative name taken
// from outdir, the folder the engine runs in); "" when it is, or when the plan starts from
// its starting profile. The plan is written all the same: its restart file may come from a
// run still to be made.
std::string restart_source_warning(const Description& d, const std::string& outdir);

// The command line `planbuilder [--overwrite] DESCRIPTION.json OUTDIR`: writes the plan
// and prints its files and the engine's command on out; 0 on success, 1 on a bad
// description, a failed write or an output folder whose plan HDF5 file holds the results
// of an earlier run (refused, nothing written, unless --overwrite), 2 on a wrong command
// line. Messages go to err.
int planbuilder_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Counts of what the node records of the geometry file hold, for its size records.
struct GeometryTotals {
    int xs = 0;          // cross sections, internal ones included
    int se = 0;          // station-elevation points of all sets
    int mann = 0;        // Manning's n stations
    int xs_pier = 0;     // pier sections
    int ib = 0, br = 0, clvrt = 0, clvrt_tab = 0;
    int weir = 0, i_weir = 0, l_weir = 0;
    int gate = 0, gate_rc = 0;
    int pump = 0, pump_grp = 0;
    int rule_pump_con = 0, rule_pump = 0;  // pump stations with trigger rules, their rules
    int frc = 0;         // families of rating curves
    int in_rc = 0;       // cross sections with their own rating curve
};

// The node records of the geometry file (every node line with the records of its
// type and, after structure nodes, the family of rating curves), counting into tot.
Lines node_records(const PlanModel& m, GeometryTotals& tot);

// Roughness-adjustment tables: their counts (by flow, by date) and their records (a
// label line, the flow tables, then the seasonal tables), shared by the geometry file
// (the geometry's tables) and the unsteady file (the plan's).
std::pair<int, int> roughness_counts(const std::vector<RoughnessTable>& t);
void roughness_tables(Lines& g, const std::vector<RoughnessTable>& t, const std::vector<std::pair<int, int>>& nodes);

// The operations of one rule set as the unsteady-flow file holds them; location(v) gives
// the node (or storage-area) number written for a variable's place.
void rule_operations(Lines& u, const std::vector<RuleOperation>& ops,
                     const std::function<int(const RuleVariable&)>& location);
// Helpers shared by the text writers.
std::string station_text(const CrossSection& xs);     // river station, 8 columns, left-justified
int steady_boundary_type(const ReachEnd& e);           // boundary code of the steady start profile
double first_stage(const ReachEnd& e);                 // first stage of a stage hydrograph

}  // namespace wep::planbuilder
