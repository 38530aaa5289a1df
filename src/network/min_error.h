// Minimum-error fallback of a time step: the iteration with the smallest error is
// remembered and its changes replace those of an unconverged last iteration.
//
//   iteration_error_ratio()            R = max(|dz_max|/tol_ws, |dzsa_max|/tol_sa)
//   init_save_changes_at_min_error(lat)   start of a step: forget the minimum, copy_best
//   save_change_at_min_err(lat, i)     after an iteration: keep it when its error is least
//   iter_ratio_stop(i, time)           early stop: no new minimum for iter_ratio_num_max
//   use_change_at_min_err(w, time, iter)  after an unconverged step: fall back to the minimum
//                                      (w.is_fallback_taken records it for the step-end update)
//   min_err_solve_end(w, conv, no_iter)   the end of a step's iterations records in
//                                      w.is_fallback_due whether the step will fall back to
//                                      its minimum-error iteration (it did not converge, its
//                                      iteration limit is positive and the last iteration is
//                                      not the minimum); the 2D areas, solved before the step
//                                      results, take the flows of the iteration the network keeps
//   copy_prev()                        start of a step: best results -> previous-step copies
//
// Module data: the minimum-error scalars and best copies of mod_ccomp, mod_storage::dzsa
// and mod_ccomp::dzsa_best, the best copies of mod_misc and mod_un_data, the result
// generations of mod_qvx_best, pumps, gate groups and navigation dams, mod_debug.
// The best-iteration copies take the lateral structures' rows with them (lat); the fallback
// switch is the caller's min_error_work (network/network_work.h).
// The report goes to the text output file when it is printed.
#pragma once

#include <cstdint>

namespace wep {

struct lateral_rows_work;
struct min_error_work;

float iteration_error_ratio();
void init_save_changes_at_min_error(lateral_rows_work& lat);
void save_change_at_min_err(lateral_rows_work& lat, int32_t iteration);
bool iter_ratio_stop(int32_t iteration, float time);
// iteration: in, the last iteration; out, -(minimum-error iteration) when its
// changes replaced the last ones, else unchanged.
void use_change_at_min_err(min_error_work& w, float time, int32_t& iteration);
void copy_prev();
void min_err_solve_end(min_error_work& w, bool has_converged, int32_t no_iter);

}  // namespace wep
