// Cross-section bed adjustment: turns the pending bed mass change of a sediment cross
// section into a new ground line, once per section and computation increment, after
// the section's bed update.
//
//   sed_xsec_adj        the adjustment of one section: subsidence, pending mass to a
//                       uniform vertical change over the control volume's plan area (a
//                       bank section's widths and wet slices from the hydraulics of its
//                       changed ground line at its own stage and flow),
//                       the tolerance by elevation datum, the erosion floor, the move of
//                       the points (bridge-internal method, cut line, or the dispatcher of
//                       bed_adjust_methods.h), storing the new line in mod_data::se_data_a,
//                       volume correction or the scaling of the accounts at the floor, the
//                       invert record, the property-table reset, the dredging (or the
//                       check of its triggers) and then the invert results of the HDF5
//                       sediment output
//   sed_xs_tab_follow_bed  the unsteady network's property table of a node's section moved
//                       with its new invert and emptied (an unsteady sediment run with
//                       tables only)
//   sed_xsec_adj_tol    the smallest vertical change applied at an invert elevation
//   sed_xsec_adj_trigger  sets is_trigger ("due") of the node's dredging entries whose
//                       trigger elevation the ground reaches
//
// Module data read: mod_sed (unit_weight_tons_a, sed_subsidence_adj_a,
// sed_subsidence_rate_a, is_subsidence, is_unsteady_sed, is_xsec_sed_bottom,
// is_dredge_this_timestep), mod_sed_loads (is_dredge, sed_node_dredge_a),
// mod_data::node_a, mod_cxs::is_xs_tab, mod_ibc::node2ics, mod_hdf_output (the
// sediment invert buffers). Written: the records passed in, mod_data::se_data_a entries,
// sed_subsidence_adj_a, the dredging entries' is_trigger, the HDF5 sediment buffers.
//
// Names of the design -> model fields (see the name map of mod_sed.h): width_active ->
// width_act_conv, width_dep -> width_act_out, vol_old -> vol_cv, vol_new -> vol_cv_new,
// area_old, area_old_a -> area_max, area_max_a, area_new, area_new_a -> area_max_new,
// area_max_new_a (sed_adj_areas_new of bed_adjust_methods.h writes the new ones),
// el_bottom -> el_bed_min, invert -> bottom, invert_init -> bottom_init, eff_invert ->
// eff_bottom, eff_invert_init -> eff_bottom_init, is_at_bottom -> is_no_erosion,
// is_xs_specific -> is_clli, is_widening -> is_clli_widen; sed_con: dz_min -> el_adj_tol,
// dz_invert_max -> dz_bed_max, is_duration_end -> is_prof_end, is_bottom ->
// mod_sed::is_xsec_sed_bottom; sed_sta: sta_l -> ls_sed, sta_r -> rs_sed, seg_a ->
// mov_range_a, num_seg -> num_mov_range, is_multi_seg -> is_multi_range.
//
// Units: ft, ft2, ft3, tons, tons/ft3. Single precision.
#pragma once

#include <cstdint>
#include <functional>

#include "hydraulics/hyd_records.h"
#include "state/mod_sed.h"
#include "state/mod_sed_loads.h"
#include "sediment/sed_cursor.h"
#include "sediment/sed_formula_records.h"
#include "state/xs_clip.h"

namespace wep {

struct sed_work;

// The section record a bed adjustment works on: a record at hand, or one built from the
// section's stored lines at its first use (sed_get_xs_i, as the sweep builds the record of a
// section it holds none for). An adjustment that moves no point reads no more of the record
// than its lowest ground elevation, which the section's last build from the same lines gave
// (el_min): the record is then not built at all.
class sed_adj_section {
  public:
    explicit sed_adj_section(xs_i& xs) : xs_(&xs) {}
    // A record built into `into` at its first use; el_min: the lowest ground elevation of a
    // build from the section's stored lines as they stand (ft).
    sed_adj_section(xs_i& into, const sed_t_ct& ct, float el_min) : xs_(&into), ct_(&ct), el_min_(el_min), is_built_(false) {}
    xs_i& record();
    float el_min() const;

  private:
    xs_i* xs_;
    const sed_t_ct* ct_ = nullptr;
    float el_min_ = 0.0f;
    bool is_built_ = true;
};

// The adjustment of the section under the cursor (node ct.node, section ct.nxs). xs must
// hold the section's current geometry on entry and holds the new geometry on return.
// se_entry is the section's station-elevation entry, se_entry_br the entry of the linked
// bridge-internal section (nxs_br, or of cross section 1 when that is below 1). Stops the
// run for undefined pending mass and for an unrealistic vertical change. w: the working records
// of the sweep (a bridge-internal section's hydraulics, sed_se_adj_special).
void sed_xsec_adj(sed_work& w, sed_con_rec& con, const sed_t_ct& ct, const sed_i& set, sed_c& c, sed_xs& sx, sed_sta& st,
                  sed_t_mass_rec& tm, xs_i& xs, xs_o& o, se_data& se_entry, se_data& se_entry_br);
// The same on the record of `sec` (built where the adjustment needs it).
void sed_xsec_adj(sed_work& w, sed_con_rec& con, const sed_t_ct& ct, const sed_i& set, sed_c& c, sed_xs& sx, sed_sta& st,
                  sed_t_mass_rec& tm, sed_adj_section& sec, xs_o& o, se_data& se_entry, se_data& se_entry_br);

// The property table of node `node`'s computational section after its bed has changed:
// the lowest table elevation follows the new invert el_new (ft) and every row is computed
// again, from the ground line in xs (its pilot channel and lowest flow elevation).
void sed_xs_tab_follow_bed(int32_t node, float el_new, xs_i& xs);

// DELTA_TOL at the invert elevation `invert` (before dz_min is applied).
float sed_xsec_adj_tol(float invert);

// The dredging trigger of node `node` on the ground line `se`: each entry of the node whose
// event is tested (is_no_dates) gets is_trigger when its trigger elevation (val5) is at or
// below the ground at either station or below a point strictly between them.
void sed_xsec_adj_trigger(int32_t node, const se_line& se);

// Routines of other parts of the sediment core that the adjustment calls. The run's
// start-up connects them; a hook left empty stops the run when it is needed.
namespace bed_adjust_hooks {
// Control-volume volume of section nxs with its neighbours (new areas into vol_cv_new when
// is_new, else the previous areas into vol_cv).
extern std::function<void(int32_t nxs, int32_t nxs_us, int32_t nxs_ds, sed_xs& sx, bool is_new)> xsec_volume;
// Loads the cross-section record of the section under the cursor from the current model
// geometry (mod_data::se_data_a).
extern std::function<void(const sed_t_ct& ct, xs_i& xs)> get_xs_i;
// Restores the defaults (empty hooks).
void reset();
}  // namespace bed_adjust_hooks

}  // namespace wep
