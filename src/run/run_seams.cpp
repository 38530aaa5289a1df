// Defaults of the run driver's test seams.
#include "run/run_seams.h"

#include "hydraulics/steady_icond.h"
#include "hydraulics/steady_groundwater.h"
#include "run/mann_cal_trials.h"
#include "network/boundary_series.h"
#include "coupling/q2d_restart.h"
#include "output/restart_file.h"
#include "run/restart_reader.h"
#include "run/run_standin.h"
#include "network/change_report.h"
#include "network/iteration_control.h"
#include "network/min_error.h"
#include "network/network_matrix.h"
#include "network/network_properties.h"
#include "network/skyline.h"
#include "network/skytoyale.h"
#include "network/update_unknowns.h"
#include "output/hdf_blocks.h"
#include "output/hdf_file.h"
#include "output/hdf_output.h"
#include "output/output_timing.h"
#include "output/connection_report.h"
#include "run/time_loop.h"
#include "run/ungaged.h"
#include "run/end_of_run.h"
#include "services/unit_table.h"
#include "state/mod_hdf_output.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "core/state_reset.h"

namespace wep::run_seams {

// Holds the run driver's outgoing calls as global std::function objects, so that a caller can swap
// one without touching the driver. A single routine points them all at their defaults; it runs
// once during static initialisation and again at each reset. Most defaults just forward to the
// solver, steady profile, output or repeat routine of the same name. As the objects are global, a
// replacement stays in force for every later call until a reset puts the default back.
std::function<void(int32_t, float)> build_matrix;
std::function<void()> gaussian_elimination;
std::function<void()> sparse_update;
std::function<void()> sparse_solve;
// The pass number is part of the signature though the default ignores it, so a replacement can
// still act on a given pass. The same holds for constrain_change.
std::function<void(int32_t)> max_change_iter0;
std::function<void(int32_t)> max_change_itern;
std::function<void(int32_t)> check_stability;
std::function<void(int32_t)> constrain_change;
std::function<void()> init_save_changes_at_min_error;
std::function<void(int32_t)> save_change_at_min_err;
// The second argument is a reference: the callee may change the caller's pass number, and a
// replacement must keep the reference for that to work.
std::function<void(float, int32_t&)> use_change_at_min_err;
std::function<void()> copy_best;
std::function<void()> copy_prev;
std::function<void()> update_unknowns;
std::function<void(float)> hydro_update;
std::function<void(float)> hydro_restart;
std::function<void()> gw_sum_a;

// Takes no 2D areas, unlike rdintc, which receives them as a writable pointer.
std::function<void()> icond;
std::function<void()> icond_end;

std::function<void(bool)> hdf_call_output;
std::function<void()> hdf_call_is_ob_write;
std::function<void(float)> hdf_copy_file;
std::function<void()> hdf_blocks_rewind;
std::function<void(const job_c&)> jobinit_hdf;
std::function<void()> write_prof;
std::function<void(float, bool)> report_connections;
// The areas are const here because writing a restart only reads them.
std::function<void(const std::string&, bool, const q2d_run*)> restart_write;
std::function<void(q2d_run*)> rdintc;
std::function<void(const q2d_run*)> unsteady_flow_end;
std::function<void()> op_head;

std::function<void(q2d_run*)> ungaged_control;
std::function<void(q2d_run*)> mann_cal_unsteady;

namespace {
// Assigns every seam declared above. A new seam needs a line here as well, since calling an empty
// std::function throws std::bad_function_call. The first call comes from the initialiser of
// defaults_set, which must stay below the seam definitions: objects in one file are initialised in
// order, and a seam constructed after that call would end up empty.
void set_defaults() {
    // The ::wep:: prefix is essential. Inside this namespace the bare name is the seam itself, so
    // the lambda would call itself without end.
    build_matrix = [](int32_t iter, float tlast) { ::wep::build_matrix(iter, tlast); };
    gaussian_elimination = [] { ::wep::gaussian_elimination(); };  // a failed solution leaves NaN corrections
    sparse_update = [] { skytoyale::updateyaledata(); };
    // Solve first, then fetch: the second call hands on the solution that the first has just
    // computed.
    sparse_solve = [] {
        skytoyale::pardisosolve();
        skytoyale::getpardisosolution();
    };
    max_change_iter0 = [](int32_t) { ::wep::max_change_iter0(); };
    max_change_itern = [](int32_t iter) { ::wep::max_change_itern(iter); };
    check_stability = [](int32_t iter) { ::wep::check_stability(iter); };
    constrain_change = [](int32_t) { ::wep::constrain_change(); };
    init_save_changes_at_min_error = [] { ::wep::init_save_changes_at_min_error(); };
    save_change_at_min_err = [](int32_t iter) { ::wep::save_change_at_min_err(iter); };
    // The lambda takes iter by reference too; by value, the changed pass number would be lost on
    // return.
    use_change_at_min_err = [](float t, int32_t& iter) { ::wep::use_change_at_min_err(t, iter); };
    copy_best = [] { ::wep::copy_best(); };
    copy_prev = [] { ::wep::copy_prev(); };
    update_unknowns = [] { ::wep::update_unknowns(); };
    hydro_update = [](float time) { ::wep::hydro_update(time); };
    hydro_restart = [](float time) { ::wep::hydro_restart(time); };
    gw_sum_a = [] { ::wep::gw_sum_a(); };

    // The saved job is read when the seam is called, not when the default is set. This matters
    // because the defaults are set before main, when no job has been read. The same goes for
    // hdf_c, profile_date and cio below.
    icond = [] { ::wep::icond(mod_data::job_c_sav); };
    icond_end = [] { ::wep::icond_end(); };

    hdf_call_output = [](bool is_last) { ::wep::hdf_call_output(is_last); };
    hdf_call_is_ob_write = [] { ::wep::hdf_call_is_ob_write(mod_hdf_output::hdf_c, false); };
    hdf_copy_file = [](float fraction) {
        // Serves only as the routine's argument; it ends with the call and no name reaches the
        // caller.
        std::string name;
        ::wep::hdf_copy_file(name, fraction);
    };
    hdf_blocks_rewind = [] { hdf_restore_saved_timing(); };
    jobinit_hdf = [](const job_c& job) { ::wep::jobinit_hdf(job, mod_hdf_output::hdf_c); };
    // Uses the same global profile_date as restart_write below, so the date that stands after a
    // profile output is the one a later restart file records.
    write_prof = [] { ::wep::write_prof(profile_date.year, profile_date.month, profile_date.day); };
    report_connections = [](float t, bool is_detail) { ::wep::report_connections(t, is_detail, cio.unit_out()); };
    // The file records the date of the last profile output (the next monthly output date).
    restart_write = [](const std::string& name, bool is_scratch, const q2d_run* areas) {
        ::wep::restart_write(name, profile_date.year, profile_date.month, profile_date.day, is_scratch,
                             [areas](BinaryWriter& w) { q2d_restart_write(areas, w); });
    };
    rdintc = [](q2d_run* areas) { ::wep::rdintc(areas); };
    // The end-of-run warnings, the volume balance and the 2D volume table.
    unsteady_flow_end = [](const q2d_run* areas) { ::wep::unsteady_flow_end(areas); };
    // The default does nothing, so no steady results header is written through this seam unless it
    // is replaced. An empty lambda is used because an unset seam would throw when called.
    op_head = [] {};

    // The seam passes only the areas; the output unit is looked up at each call, so it follows a
    // unit changed since start-up.
    ungaged_control = [](q2d_run* areas) { ::wep::ungaged_control(cio.unit_out(), areas); };
    mann_cal_unsteady = [](q2d_run* areas) { ::wep::mann_cal_unsteady(areas); };
}

// The defaults are in place before main runs.
const bool defaults_set = (set_defaults(), true);
}  // namespace

void reset_run_seams() {
    set_defaults();
    run_standin::reset_run_standins();
}

}  // namespace wep::run_seams

namespace wep {
// The seams go back to their defaults on a state reset.
WEP_KEEP_INITIAL(run_seams::build_matrix, run_seams::gaussian_elimination, run_seams::sparse_update,
                 run_seams::sparse_solve, run_seams::max_change_iter0, run_seams::max_change_itern,
                 run_seams::check_stability, run_seams::constrain_change,
                 run_seams::init_save_changes_at_min_error, run_seams::save_change_at_min_err,
                 run_seams::use_change_at_min_err, run_seams::copy_best, run_seams::copy_prev,
                 run_seams::update_unknowns, run_seams::hydro_update, run_seams::hydro_restart,
                 run_seams::gw_sum_a, run_seams::icond, run_seams::icond_end,
                 run_seams::hdf_call_output, run_seams::hdf_call_is_ob_write,
                 run_seams::hdf_copy_file, run_seams::hdf_blocks_rewind, run_seams::jobinit_hdf,
                 run_seams::write_prof, run_seams::report_connections, run_seams::restart_write,
                 run_seams::rdintc, run_seams::unsteady_flow_end, run_seams::op_head,
                 run_seams::ungaged_control, run_seams::mann_cal_unsteady);
}  // namespace wep
