// Residuals of the network equations of an iteration: how far the rows just assembled are
// from holding, before their solution turns them into corrections. A step counts as
// converged only when its changes and these residuals are within the run's tolerances: a
// small stage change alone can leave a flow imbalance standing (the corrections go to the
// flows when no flow tolerance is set, or stall on a clamped stage).
//
//   segment_residuals(cont, b_cont, mom, b_mom, dxe)  the four measures of one reach
//                                       segment's continuity and momentum rows
//   row_residuals(res)                  after the assembly of an iteration: the largest
//                                       residual against its tolerance over the segment
//                                       rows of the reaches and the storage areas' rows
//   residuals_within_tolerances(res)    whether that largest residual is within tolerance
//   segment_row_scales(w), scaled_residual_norm(w)   each segment row's scale, and the sum of
//                                       the squared scaled residuals (the step-length search)
//
// Each residual is expressed both as a flow and as a stage that would cancel it:
//   continuity row of a segment: flow = |b| DXE, the segment's imbalance of inflow, outflow
//     and storage change (cfs); stage = |b| / (dF/dz1 + dF/dz2), the rise of both sections
//     that would store that imbalance over the step (ft), the measure the finite-volume
//     network takes of its cells (volume residual over surface area);
//   momentum row: flow = |b| / (|dF/dQ1| + |dF/dQ2|), stage = |b| / (|dF/dz1| + |dF/dz2|):
//     the smallest change, in the larger of the row's two flows or two stages, that cancels
//     it (the stage one is the head that the segment's forces leave unbalanced);
//   storage area: flow = |b|, its imbalance of inflow, outflow and storage change (cfs);
//     stage = |b| / dF/dzsa, the change of its stage that would cancel it (ft).
// The flows are measured against the flow tolerance (none when the run sets none), the
// stages against the water-surface tolerance (storage areas: the storage-area tolerance).
// The segment rows are recognised by their flow coefficients, -theta/DXE and theta/DXE: a
// segment whose rows a structure or an interior series wrote instead is left to the change
// tests, as are the reach-end and junction rows (their equations are linear in the unknowns,
// so their residuals fall with the corrections), and the structures' own rows, whose flow
// through a stage derivative that vanishes (a weir at its crest, a closed gate) gives no
// sound stage measure.
//
// Module data read: the skyline store and right-hand side of mod_ccomp, irowz, irowzsa,
// dxequiv; mod_cbnd (reaches and their nodes); the storage areas' records; c_iter;
// c_job_cont.theta. Units: ft, cfs.
#pragma once

#include <cstdint>
#include <vector>

namespace wep {

struct sky_row4;  // four elements of a row (network/skyline.h)

// The measures of one segment's two rows.
struct segment_residual_values {
    float cont_flow = 0.0f;   // continuity: flow imbalance (cfs)
    float cont_stage = 0.0f;  // continuity: stage that stores it (ft)
    float mom_flow = 0.0f;    // momentum: flow equivalent (cfs)
    float mom_stage = 0.0f;   // momentum: head equivalent (ft)
};

// The largest residual of an iteration against its tolerance, and where it stands.
struct residual_max {
    float ratio = 0.0f;  // largest residual over its tolerance (below 1: within; NaN counts as above)
    int32_t node = 0;    // upstream section of the segment whose row it is (0: none, or a storage area)
    int32_t store = 0;   // storage area whose row it is (0: none, or a segment)
};

segment_residual_values segment_residuals(const sky_row4& cont, float b_cont, const sky_row4& mom, float b_mom,
                                          float dxe);
void row_residuals(residual_max& res);
// 1 / the scale of each segment row of the rows just assembled (index r - 1; 0 for the rows
// not measured): the larger of the row's stage measure over the water-surface tolerance and
// its flow measure over the flow tolerance, per unit of residual.
void segment_row_scales(std::vector<float>& scales);
// The sum of the squared residuals of the rows just assembled, each times its scale.
double scaled_residual_norm(const std::vector<float>& scales);
bool residuals_within_tolerances(const residual_max& res);

}  // namespace wep
