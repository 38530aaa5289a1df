// Rating curves of the boundaries of a 2D area (flow as a function of stage) and the
// lookup state of one user of a set of curves.
//
//   ratingcurves::RatingCurve, RatingCurves   stages, flows, point count, remembered segment
//   readratingcurves(c, group, bcgroup, area)  the datasets of "Rating Curves" in the
//                                boundary-condition group whose names begin with "SA: " and
//                                the area name (a prefix test: an area whose name begins
//                                another's takes that area's curves too), in name order
//   allocateratingcurves/-curve, deallocateratingcurves/-curve, rescaleratingcurves/-curve
//   updateratingcurves/-curve    flow at a stage: nothing for an unchanged stage; the
//                                remembered segment, the first flow at or below the curve,
//                                the last segment's line above it, else a walk
//   ratcurveget                  the line of the remembered segment at a stage
//   ratingcurvestate::RatingCurveState, initratcstate, allocateratcstate,
//   deallocateratcstate, updateratcstate   last stages and flows of one user
//
// Reading checks each curve (rank 2, at least 2 columns and 2 rows, stages strictly
// increasing) and rejects a member that is not a dataset: the run ends through
// err_mod_write "READRatingCurves" with a line naming the dataset.
// Symbols: stage in ft, flow in ft^3/s once rescaled (file units before).
#pragma once

#include <hdf5.h>

#include <cstdint>
#include <limits>
#include <string_view>

#include "core/array.h"

namespace wep {

namespace ratingcurves {

struct RatingCurve {
    Array1<double> stage;    // stage of each point, increasing (ft)
    Array1<double> flow;     // flow of each point (ft^3/s)
    int32_t num_points = 0;  // points; 0: an empty curve, never looked up
    int32_t last_index = 0;  // point that ends the segment of the last lookup
};

struct RatingCurves {
    Array1<RatingCurve> curves;  // the curves of one area
    int32_t num_curves = 0;      // curves
};

void readratingcurves(RatingCurves& c, hid_t group, hid_t bcgroup, std::string_view area);
void allocateratingcurves(RatingCurves& c, int32_t n);
void allocateratingcurve(RatingCurve& c, int32_t n);
void deallocateratingcurves(RatingCurves& c);
void deallocateratingcurve(RatingCurve& c);
void rescaleratingcurves(RatingCurves& c, double f);
void rescaleratingcurve(RatingCurve& c, double f);
void updateratingcurves(RatingCurves& c, const Array1<double>& stages, Array1<double>& last_stages,
                        Array1<double>& flows);
void updateratingcurve(RatingCurve& c, double stage, double& last_stage, double& flow);
void ratcurveget(const RatingCurve& c, double stage, double& flow);

}  // namespace ratingcurves

namespace ratingcurvestate {

struct RatingCurveState {
    Array1<double> last_stage;                        // stage of each curve's last update (ft)
    Array1<double> flow;                              // flow at that stage (ft^3/s)
    ratingcurves::RatingCurves* curves = nullptr;     // the curves followed (not owned)
};

void initratcstate(RatingCurveState& s, ratingcurves::RatingCurves& curves);
void allocateratcstate(RatingCurveState& s, int32_t n);
void deallocateratcstate(RatingCurveState& s);
void updateratcstate(RatingCurveState& s, const Array1<double>& stages);

}  // namespace ratingcurvestate

}  // namespace wep
