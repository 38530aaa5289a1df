// Water-surface intersections: the stretches of a section that hold water at a
// trial water surface, honouring levees, encroachments, clip-out stretches,
// vertical walls, a lid (bridge deck or culvert top) and ice cover.
//
//   watint         walks the ground from a start station to where the water meets it
//   wssend         the two outer ends of the water (range 1 of the slices)
//   watbreak_norm  all wet ranges between the outer ends
//   watbreak_ice   the wet ranges per subsection under ice
//   watbreak       watbreak_ice under ice, else watbreak_norm
//
// Tolerances (ft): 0.01 near a levee or encroachment, 0.03 narrowest wet range,
// 1e-4 a hump that just touches the water surface.
// Working values are kept in routine-level storage: not re-entrant.
#pragma once

#include "state/se_clip.h"
#include "model_services/slice_records.h"

namespace wep {

// Result of a walk.
struct watint_result {
    float x = 0.0f;       // station where the water meets the ground
    float ws_used = 0.0f; // water surface the walk used
    bool not_found = true;
};

// Walks from x1 in direction dir (+1 rightward, -1 leftward). idx is the point
// index (in/out).
watint_result watint(float ws, const xs_c& xc, const se_record& se, float x1, int dir, bool is_lid, bool is_start_check,
                     bool is_wall_check, bool is_range_split, int& idx);

// Outputs of the range searches beside the slices.
struct wet_flags {
    bool spill_l = false;   // the water would extend beyond the left end found
    bool spill_r = false;   // the same at the right end
    bool dry = false;       // no water, or a single range narrower than 0.03
    bool wall_only = false; // a single wall slice
};

wet_flags wssend(float ws, const xs_c& xc, const se_record& se, const levee& lv, const encrbl& en, pslice& ps,
                 const clip_list& ca, const clip_list& cb);
wet_flags watbreak_norm(float ws, const xs_c& xc, const se_record& se, const levee& lv, const encrbl& en, pslice& ps,
                        const clip_list& ca, const clip_list& cb);
wet_flags watbreak_ice(const xs_c& xc, const se_record& se, const levee& lv, const encrbl& en, pslice& ps,
                       const clip_list& ca, const clip_list& cb);
wet_flags watbreak(float ws, const xs_c& xc, const se_record& se, const levee& lv, const encrbl& en, pslice& ps,
                   const clip_list& ca, const clip_list& cb);

}  // namespace wep
