// Families of rating curves in the network: the rows of a reach segment spanned by a
// structure given by a family, the one-way blocking rows and the rows of cross sections that
// carry their own stage-flow rating. The look-ups in a family's curves that these rows use
// (`rating_curve_get_flow`, `rating_curve_get_wsel`, `rating_curve_get_flow_free`) are in
// structures/rating_curve_lookup.h, shared with the starting profile across a crossing.
//
//   rc_qfree(cx, r, q1, zhf, s, z1, z2, d)  momentum row that puts the headwater on the free-flow curve
//   rchy(cx, ibc, iter, i1, i)          the two rows of a structure given by a family (kind 5)
//   one_way_flow(cx, s, i, i2)          rows that block the flow of a segment
//   rating_curve_xsec(cx, xs)           rows of every listed cross-section rating curve
//   rating_curve_xsec2(cx, xs, nsec)    rows of the rating curve of node record nsec (xs: the
//                                       section record it reads into, the caller's work)
//   rchy_q1d(ibc, iter, za, zb)         flow of a family structure between two stages (also the
//                                       storage-area connections by a family)
//   family_check(k, what)               stops the run on a family the look-ups cannot use
//
// Module data read: mod_data::fam_rc_a (the look-ups write its search hints),
// varo_ibc::ibc_con, mod_cxs::slgch, xmile, mod_data::gravity, mod_un_custom ("IB_NEW"), mod_misc (is_unstable,
// rating-curve list), mod_qvx_best::ibc_qvx_best_a.
// Through the rows context cx (network/network_rows_context.h): z, q, dz, dq, irowz, theta.
// Written: rows of the network matrix and b (through cx); mod_qvx_best::ibc_qvx_a; mod_misc
// is_extrapolated_above_rating_curve_a and is_extrapolated_above_rating_curve_this_time_step;
// with "IB_NEW", the listing of the flow-form rows on unit 731 (file: project stem, "ibnew",
// run number).
//
// Units: elevations ft, flows cfs, lengths ft; row notation of the interior rows (r = irowz(i)
// continuity, r+1 momentum, columns dQ(i), dZ(i), dQ(i+1), dZ(i+1)).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "structures/rating_curve_lookup.h"

namespace wep {

struct xs_i;
struct rows_context;

struct fam_rc;

// Momentum row r (columns dQ(i), dZ(i), dQ(i+1), dZ(i+1)) of free flow; returns its right side.
float rc_qfree(const rows_context& cx, int32_t r, float q1, float zhf, float s, float z1, float z2, int32_t direction);

float rchy(const rows_context& cx, int32_t ibc, int32_t iteration, int32_t i1, int32_t i);
void one_way_flow(const rows_context& cx, int32_t s, int32_t i, int32_t i2);
void rating_curve_xsec(const rows_context& cx, xs_i& xs);
void rating_curve_xsec2(const rows_context& cx, xs_i& xs, int32_t nsec);

// Magnitude of the flow from the higher to the lower stage, and its derivatives with
// respect to the higher (dq_dzh) and the lower stage (dq_dzt).
rc_flow rchy_q1d(int32_t ibc, int32_t iteration, float za, float zb);

// Stops the run through the failure path when family k cannot be searched: fewer than two
// free-flow points, a single submerged curve, or a submerged curve of fewer than two
// points. `what` names the structure in the message.
void family_check(int32_t k, const std::string& what);
// The same for the rows of every iteration: what() is only called to name the structure
// when the family cannot be used, so that a usable family costs no text.
void family_check(int32_t k, const std::function<std::string()>& what);

}  // namespace wep
