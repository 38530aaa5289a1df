// Stand-ins for the engine pieces the diffusion-wave coefficients read (see dw_standin.h).
#include "solver/dw_standin.h"

#include <limits>

namespace wep::dwstandin {

// Splits the flow of each curve over its cells in proportion to face conveyance: with conveyances
// 300 and 100, a curve flow of 80 becomes 60 and 20.
void updatehydraulicsetupbcratingcurves(HydraulicSetup& s, ratingcurvestate::RatingCurveState& rs,
                                        const gridbathstate::GridBathState& fs, const Array1<int32_t>& bdryface) {
    const long n = s.ratc_cells.size();
    const long m = rs.last_stage.size();
    if (n <= 0 || m <= 0) return;
    Array1<double> k(n), ksum(m), stage(m), lowest(m);
    lowest.fill(std::numeric_limits<double>::max());
    for (long j = 1; j <= n; ++j) {
        const int32_t f = bdryface(s.ratc_cells(j));
        const int32_t c = s.ratc_curve(j);
        k(j) = fs.faceconv(f);
        ksum(c) += k(j);
        const double z = fs.bath->faces(f).elev(1);
        // The face with the lowest first elevation sets the curve's stage; on a tie the earlier
        // cell keeps it.
        if (z < lowest(c)) {
            lowest(c) = z;
            stage(c) = fs.facewsel(f);
        }
    }
    // Must sit between the loops, since it needs the stage of every curve and the second loop
    // reads the resulting flows.
    ratingcurvestate::updateratcstate(rs, stage);
    for (long j = 1; j <= n; ++j) {
        const int32_t c = s.ratc_curve(j);
        // A curve whose faces carry no conveyance gets zero flow instead of a division by zero.
        s.ratc_val(j) = ksum(c) > 0.0 ? rs.flow(c) * k(j) / ksum(c) : 0.0;
    }
}

// An unallocated list counts as empty and leaves vn unchanged.
void overridehydraulicsfacebdryvelfromflowvel(const HydraulicSetup& s, Array1<double>& vn) {
    const long n = s.flowvel_cells.allocated() ? s.flowvel_cells.extent(2) : 0;
#pragma omp parallel for schedule(static)
    for (long k = 1; k <= n; ++k) vn(s.flowvel_cells(2, k)) = s.flowvel_val(2, k);
}

void q2d_compute1d(int32_t, SolverControl&, gridbathstate::GridBathState&, HydraulicSetup&, const Array1<double>&,
                   const Array1<double>&, const Array1<double>&, int32_t, const Array1<double>&, int32_t) {}

}  // namespace wep::dwstandin
