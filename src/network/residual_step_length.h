// The step length of a network iteration chosen on the rows' residual, in the steps whose
// stage corrections turn back (the turn the correction damping meets): the iterations swing
// about the solution there, and a full correction can leave the rows further from holding
// than the iterate it started from.
//
//   is_residual_search_on(iteration)   whether the search runs at this iteration's rows (a step
//       whose corrections turned, in a plan it covers); at a step's first iteration it clears
//       the last step's base
//   settle_on_residual(pass, assemble)   after the rows of an iteration are assembled
//       (and their residuals measured): in a step whose corrections have turned, where the
//       scaled residual norm of the new iterate rises clearly (by more than a twentieth) above
//       the last iterate's, the change of the iteration is halved (at most twice) and the rows
//       are assembled again by `assemble` at the shorter step; where no share brings the norm
//       under that bound, the share whose norm was least is kept. The iterate kept becomes the base the next iteration's is
//       measured against. A step's first iterate after its first turn is taken as it is (it
//       is the first base), and an iterate whose rows are within their tolerances too.
//
// The norm is the sum of the squared residuals of the reaches' segment rows, each over its own
// scale: the change of the row's stage (against the water-surface tolerance) or flow (against
// the flow tolerance) that would cancel it, as the convergence test measures the rows
// (network/row_residuals.h). The scales are those of the base iterate, so both sides are
// measured alike. Where the stalled-segment rule switches a segment's columns between the
// base and the new iterate the rows changed form, and the new iterate is kept as it is.
//
// Plans of one reach (whose steps at the iteration limit owe their rows' residual to the next),
// plans with storage or 2D areas, Modified Puls routing, a diversion rule, interior series or
// structure rows keep their iterations as they are (their corrections keep the relaxation, or
// their rows hold state of their own from one assembly to the next).
//
// Module data read: the assembled store and right-hand side of mod_ccomp (through
// row_residuals.h); written: mod_ccomp::dz, dq.
#pragma once

#include <cstdint>
#include <functional>

namespace wep {

struct residual_max;

bool is_residual_search_on(int32_t iteration);
void settle_on_residual(const residual_max& pass, const std::function<void()>& assemble);

}  // namespace wep
