// Layout of the sediment results of an output block: the groups "Sediment Time Series",
// "Cross Sections" and "Cross Section SE", the optional root links, and the catalogue of
// result datasets (names, units, the four string attributes, the identifier entries).
#include <algorithm>
#include <string>
#include <vector>

#include "core/text.h"
#include "output/hdf_access.h"
#include "sediment/sed_results.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/unsteady_arrays.h"

namespace wep {

namespace {

// Builds the HDF5 groups and datasets that later receive one row per output time. hdf_open_sed
// creates the time series group of a block and, as the block's switches ask, hands over to
// hdf_open_sed_real for the section datasets and adds the station-elevation group.
// hdf_open_sed_real picks its wording from make_words and creates each dataset through a maker,
// which stores the identifier in the block's ob_sed_hdf record. An entry left at 0 means that the
// dataset was not asked for, and the row writer skips it. The block's own group must be open
// before either function runs.
constexpr std::string_view routine_real = "hdf_open_sed_real";

// The words substituted into the catalogue's names and units.
struct words {
    // This word becomes part of dataset names, so the same result is "Mass Out" in one run and
    // "Vol Out" in another. A reader that looks datasets up by name has to allow for both.
    std::string t;           // type word "Mass" or "Vol"
    std::string ut, ur, um;  // amount, rate and mass units
    std::string feet_full, feet, area, vel, cfs;
    std::string w;  // layer word "Subsurface" or "Active"
};

// Chooses the words from the unit system and the volume switch. A metric run with volume output
// gets t "Vol", ut "m^3", ur "m^3/day" and um "tonnes"; the same run without volume output gets
// "Mass", "tonnes", "tonnes/day" and "tonnes".
words make_words(const sed_con_rec& s) {
    words w;
    const bool metric = mod_data::is_metric;
    const bool vol = s.is_vol_output;
    w.t = vol ? "Vol" : "Mass";
    // Set outside the volume test, because um stays a mass word in volume mode too. The datasets
    // labelled with um therefore carry a different unit from those labelled with ut when volumes
    // are written.
    w.um = metric ? "tonnes" : "tons";
    if (vol) {
        w.ut = metric ? "m^3" : "ft^3";
        w.ur = metric ? "m^3/day" : "ft^3/day";
    } else {
        w.ut = w.um;
        w.ur = metric ? "tonnes/day" : "tons/day";
    }
    // Trailing blanks are cut because these words go straight into the "Units" attributes, whose
    // length is taken from the string. The slope unit also joins the word to itself around a
    // slash.
    w.feet_full = rtrim(mod_data::si_ch_feet_full);
    w.feet = rtrim(mod_data::si_ch_feet);
    w.area = rtrim(mod_data::si_ch_area);
    w.vel = rtrim(mod_data::si_ch_vel);
    w.cfs = rtrim(mod_data::si_ch_cfs);
    // The word names the layer below the cover for the two methods that have a cover layer, and
    // the active layer for the others. It ends up in dataset names, for example "d50 Subsurface"
    // against "d50 Active".
    w.w = s.is_thomas || s.is_copeland ? "Subsurface" : "Active";
    return w;
}

// Creates one dataset in "Cross Sections" with the shared space and lists and writes its
// four attributes; the identifier goes to `entry`.
struct maker {
    // Both identifiers and the properties must be set before the first call. They are shared by
    // the datasets of the group, so the properties may be closed only after the last call.
    hid_t group = 0, space = 0;
    hdf_props props;

    void operator()(hid_t& entry, const std::string& name, const std::string& units, const std::string& base,
                    const std::string& grain, const std::vector<std::string>& keywords) const {
        // HDF5 refuses a second dataset of the same name in a group, and the check below then ends
        // the run. A new catalogue entry therefore needs a name that differs from the others under
        // every combination of switches.
        const hid_t d =
            H5Dcreate2(group, name.c_str(), H5T_NATIVE_FLOAT, space, props.link, props.create, props.access);
        hdf_check(d, routine_real);
        // Stored only after the check, so a nonzero entry stands for a dataset that exists. The
        // row writer relies on this when it tests the entry.
        entry = d;
        hdf_attri_scalar_ch(d, "Base Type", base, base.size());
        hdf_attri_scalar_ch(d, "Grain Class", grain, grain.size());
        hdf_attri_scalar_ch(d, "Units", units, units.size());
        hdf_attri_array_ch1(d, "Keywords", keywords, 32, static_cast<int32_t>(keywords.size()));
    }
};

}  // namespace

// The time series group comes first because the other groups and the root link hang from it. The
// section datasets are laid out before the station-elevation group is made, so a stop in the
// former leaves the latter uncreated.
void hdf_open_sed(const ob& block, int32_t b) {
    constexpr std::string_view routine = "hdf_open_sed";
    ob_hdf& h = mod_hdf::ob_hdf_a(b);
    // 1
    h.sed_ts_group_id = H5Gcreate2(h.group_id, "Sediment Time Series", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    hdf_check(h.sed_ts_group_id, routine);
    // 2: the root link; its status is left for the result layout to look at
    if (mod_q2d::is_q2d_soft_link && !mod_data::is_vs) {
        herr_t e = 0;
        H5E_BEGIN_TRY {
            e = H5Lcreate_hard(h.sed_ts_group_id, ".", mod_hdf::hdf_file_id, "Sediment Time Series", H5P_DEFAULT,
                               H5P_DEFAULT);
        }
        // The TRY pair keeps HDF5 from printing its error stack for a failed link. The outcome is
        // kept in hdf_error as -1 or 0 instead of being checked on the spot.
        H5E_END_TRY;
        mod_hdf::hdf_error = e < 0 ? -1 : 0;
    }
    // 3
    if (block.is_sed_xs) hdf_open_sed_real(block, b);
    // 4
    if (block.is_sed_se) {
        h.sed.sed_se_grp_id = H5Gcreate2(h.sed_ts_group_id, "Cross Section SE", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        hdf_check(h.sed.sed_se_grp_id, routine);
    }
}

// Works in a fixed order: clear the record, fix the dimensions, open the group, prepare the shared
// space and properties, create the datasets, then close the properties and make the memory space
// for the rows.
void hdf_open_sed_real(const ob& block, int32_t b) {
    // a failed root link of the block stops the run here
    if (mod_hdf::hdf_error < 0) hdf_fail(routine_real);
    const sed_con_rec& s = mod_sed::sed_con;
    const sed_out_switch& o = s.out_a;
    ob_hdf& h = mod_hdf::ob_hdf_a(b);
    ob_sed_hdf& e = h.sed;
    // 1: every dataset entry 0 (the group identifiers stay)
    {
        // The record is replaced as a whole so that identifiers of an earlier layout cannot pass
        // for datasets of this one. The station-elevation group is not made here, so its
        // identifier has to be carried across the reset.
        const hid_t se = e.sed_se_grp_id;
        e = ob_sed_hdf{};
        e.sed_se_grp_id = se;
    }
    // 2
    const words w = make_words(s);
    const std::string& T = w.t;
    // 3
    const int32_t num_xs = block.num_node_norm;
    // Order is sections, then times, while the row writer gives its extent as rows, then sections.
    // Negative counts are raised to 0 first, since a cast of -1 to the unsigned hsize_t would give
    // an enormous dimension.
    e.sed_dims = {static_cast<hsize_t>(std::max<int32_t>(num_xs, 0)),
                  static_cast<hsize_t>(std::max<int32_t>(block.num_times, 0))};
    // 4
    e.sed_xs_grp_id = H5Gcreate2(h.sed_ts_group_id, "Cross Sections", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    hdf_check(e.sed_xs_grp_id, routine_real);
    if (mod_un_custom::custom(custom_slot::sed_soft_link))
        hdf_check(H5Lcreate_hard(h.sed_ts_group_id, "Cross Sections", mod_hdf::hdf_file_id, "Sediment Cross Sections",
                                 H5P_DEFAULT, H5P_DEFAULT),
                  routine_real);
    // 5
    maker make;
    make.group = e.sed_xs_grp_id;
    // Takes the dimensions and fills in both the file space and the creation properties, so it has
    // to come after sed_dims and before the first use of the maker.
    hdf_open_compression(e.sed_dims, e.sed_space_id, make.props);
    make.space = e.sed_space_id;

    // Many datasets below have no switch of their own and depend on this level. The layer, bank
    // and diameter results appear step by step as it rises from 3 to 6.
    const int32_t L = mod_sed::qw_sed_log_level;
    // The row writer clamps the class count in the same way. The two must agree, or the writer
    // would look for the totals in another entry than the one filled here.
    const int32_t n = std::clamp<int32_t>(s.num_class, 0, mod_sed::num_class_max);
    // Totals sit in the entry after the last class. With 6 classes they are in entry 7 and the
    // classes in 1 to 6; with no class they are in entry 1.
    const int32_t all = n + 1;
    const bool ex = s.is_thomas || s.is_copeland;
    const std::string none = "None", All = "All";
    const std::string& FF = w.feet_full;

    // 6, part 1: values without classes and the "All" datasets
    make(e.bottom_id, "Invert Elevation", FF, "Invert Elevation", none, {"Invert", "Elevation"});
    if (o.is_hdf_bottom_delta)
        make(e.bottom_delta_id, "Invert Change", FF, "Invert Change", none, {"Invert", "Elevation", "Change"});
    if (o.is_hdf_frac_move)
        make(e.frac_move_id, "Fraction Moveable", none, "Fraction Moveable", none, {"Fraction", "Moveable"});
    if (o.is_hdf_area_inside_move)
        make(e.area_inside_move_id, "Area Inside Moveable", w.area, "Area Moveable", none, {"Area Inside", "Moveable"});
    if (o.is_hdf_area_conv_move)
        make(e.area_conv_move_id, "Area Conveyance Moveable", w.area, "Area Moveable", none,
             {"Area Conveyance", "Moveable"});
    if (o.is_hdf_area_total) make(e.area_total_id, "Area Total", w.area, "Area Total", none, {"Area", "Total"});
    if (o.is_hdf_obs) make(e.obs_id, "Observed Data", FF, "Invert Change", none, {"Observed", "Elevation"});
    if (o.is_hdf_eff_bottom) {
        const std::string nm = "Mean Effective Invert Elevation";
        make(e.eff_bottom_id, nm, FF, nm, none, {"Invert", "Elevation"});
    }
    if (o.is_hdf_eff_bottom_delta) {
        const std::string nm = "Mean Effective Invert Change";
        make(e.eff_bottom_delta_id, nm, FF, nm, none, {"Invert", "Elevation", "Change"});
    }
    // a dataset whose Base Type is its own name
    auto own = [&](hid_t& entry, const std::string& nm, const std::string& units, const std::string& grain,
                   const std::vector<std::string>& kw) { make(entry, nm, units, nm, grain, kw); };
    if (o.is_hdf_mass_out) own(e.mass_out_id[all], T + " Out", w.ut, All, {T, "Out"});
    if (o.is_hdf_mass_in) own(e.mass_in_id[all], T + " In", w.ut, All, {T, "In"});
    if (o.is_hdf_mass_out_cum) own(e.mass_out_cum_id[all], T + " Out Cum", w.ut, All, {T, "Out"});
    if (o.is_hdf_mass_in_cum) own(e.mass_in_cum_id[all], T + " In Cum", w.ut, All, {T, "In"});
    if (o.is_hdf_mass_bed_change_cum)
        own(e.mass_bed_change_cum_id[all], T + " Bed Change Cum", w.ut, All, {T, "Bed", "Change"});
    if (o.is_hdf_mass_bed_change) own(e.mass_bed_change_id[all], T + " Bed Change", w.ut, All, {T, "Bed", "Change"});
    if (o.is_hdf_mass_bed_change_cum_move)
        own(e.mass_bed_change_cum_move_id[all], T + " Bed Change Cum Move", w.ut, All, {T, "Bed", "Change", "Move"});
    if (o.is_hdf_mass_bed_change_move)
        own(e.mass_bed_change_move_id[all], T + " Bed Change Move", w.ut, All, {T, "Bed", "Change", "Move"});
    if (o.is_hdf_mass_capacity) {
        own(e.mass_capacity_id[all], T + " Capacity", w.ur, All, {T, "Capacity"});
        own(e.mass_capacity_cum_id[all], T + " Capacity Cum", w.um, All, {T, "Capacity Cum"});
    }
    if (o.is_hdf_long_cum_mass_change)
        own(e.long_cum_mass_change_id[all], "Long. Cum " + T + " Change", w.ut, All, {T, "Longitudinal", "Change"});
    if (o.is_hdf_long_cum_mass_mov_lim)
        own(e.long_cum_mass_mov_lim_id[all], "Long. Cum " + T + " Moveable Limit", w.ut, All, {T, "Longitudinal"});
    if (o.is_hdf_lat_struc_mass_div) {
        own(e.lat_struc_mass_div_id[all], "Lat Struc " + T + " Div", w.ut, All, {T, "Diversion"});
        own(e.lat_struc_mass_div_cum_id[all], "Lat Struc " + T + " Div Cum", w.ut, All, {T, "Diversion"});
    }
    if (ex && L >= 5) {
        own(e.cover_id[all], T + " Cover", w.ut, All, {T, "Cover", "Layers"});
        own(e.cover_thickness_id, "Thickness Cover", FF, none, {"Cover", "Thickness", "Layers"});
    }
    // At level 5 the total of this layer needs is_active_layer, and from level 6 it is created in
    // any case. The thickness on the next statement needs only level 5, so a level 5 run without
    // is_active_layer has the thickness but no total.
    if (L >= 5 && (s.is_active_layer || L >= 6))
        own(e.subsurface_id[all], T + " " + w.w, w.ut, All, {T, w.w, "Layers"});
    if (L >= 5) own(e.subsurface_thickness_id, "Thickness " + w.w, FF, none, {w.w, "Thickness", "Layers"});
    // The inactive amounts start at level 6, one level later than the inactive thickness.
    if (L >= 6) own(e.inactive_id[all], T + " Inactive", w.ut, All, {T, "Inactive", "Layers"});
    if (L >= 5) own(e.inactive_thickness_id, "Thickness Inactive", FF, none, {"Inactive", "Thickness", "Layers"});
    if (o.is_hdf_armor_reduction)
        own(e.armor_reduction_id[all], "Reduce Armor Factor", "fraction", All, {"Reduce Armor Factor", "Fraction"});
    if (o.is_hdf_dredge_cum) own(e.dredge_cum_id, "Dredged Cum", w.ut, none, {T, "Dredged"});
    static const char* const zone[4] = {"Toff Zone Capacity U", "Toff Zone Capacity M", "Toff Zone Capacity L",
                                        "Toff Zone Capacity B"};
    // The zone index runs from 1 in the identifier table and from 0 in the name table, so z = 1
    // takes zone[0], "Toff Zone Capacity U".
    for (int z = 1; z <= 4; ++z)
        if (o.is_hdf_g_toff_zone) own(e.g_toff_zone_class_id[all][z], zone[z - 1], w.ur, All, {T, zone[z - 1]});
    if (o.is_hdf_concentration) own(e.concentration_id[all], "Sediment Concentration", "mg/l", All, {"Concentration"});
    if (o.is_hdf_fall_vel) own(e.fall_vel_id[all], "Fall Velocity", w.vel, All, {"Fall Velocity"});
    if (o.is_hdf_mann_n_ch) own(e.mann_n_ch_id, "Manning's n Channel", " ", none, {"Manning", "Hydraulics"});
    if (o.is_hdf_froude_ch) own(e.froude_ch_id, "Froude Number Channel", " ", none, {"Froude", "Hydraulics"});
    if (o.is_hdf_wsel) own(e.wsel_id, "Water Surface", FF, none, {"Water Surface", "Hydraulics"});
    if (o.is_hdf_slope) own(e.slope_id, "Slope", w.feet + "/" + w.feet, none, {"Slope", "Hydraulics"});
    // Effective depth and width follow the Froude number switch; they have none of their own here.
    if (o.is_hdf_froude_ch) {
        own(e.eff_depth_id, "Effective Depth", FF, none, {"Effective Depth", "Hydraulics"});
        own(e.eff_width_id, "Effective Width", FF, none, {"Effective Width", "Hydraulics"});
    }
    if (o.is_hdf_shear_vel) own(e.shear_vel_id, "Shear Velocity", w.vel, none, {"Shear Velocity", "Hydraulics"});
    if (o.is_hdf_shear_stress)
        own(e.shear_stress_id, "Shear Stress", mod_data::is_metric ? "pa" : "lb/sq ft", none,
            {"Shear Stress", "Hydraulics"});
    if (o.is_hdf_hyd_rad) own(e.hyd_rad_id, "Hydraulic Radius", FF, none, {"Hydraulic Radius", "Hydraulics"});
    // Flow and velocity are likewise tied to the shear stress switch, so turning that one off
    // removes three datasets.
    if (o.is_hdf_shear_stress) {
        own(e.q_id, "Flow", w.cfs, none, {"Flow", "Hydraulics"});
        own(e.vel_id, "Velocity", w.vel, none, {"Velocity", "Hydraulics"});
    }
    if (L >= 5)
        own(e.temperature_id, "Temperature", mod_data::is_metric ? "C" : "F", none, {"Temperature", "Hydraulics"});
    if (L >= 6) {
        own(e.move_toe_sta_l_id, "Moveable Sta L", FF, none, {"Station", "BSTEM"});
        own(e.move_toe_sta_r_id, "Moveable Sta R", FF, none, {"Station", "BSTEM"});
        own(e.move_toe_elv_l_id, "Moveable Elv L", FF, none, {"Elevation", "BSTEM"});
        own(e.move_toe_elv_r_id, "Moveable Elv R", FF, none, {"Elevation", "BSTEM"});
    }
    // The bank results are spread over three levels: the totals of all classes from level 4, the
    // toe and top stations from level 5, and the failure masses, elevations, safety factors and
    // classes from level 6.
    if (s.is_bank && L >= 5) {
        own(e.bank_toe_sta_l_id, "BSTEM L Toe Station", FF, none, {"Station", "BSTEM"});
        own(e.bank_toe_sta_r_id, "BSTEM R Toe Station", FF, none, {"Station", "BSTEM"});
        own(e.bank_top_sta_l_id, "BSTEM L Top Station", FF, none, {"Station", "BSTEM"});
        own(e.bank_top_sta_r_id, "BSTEM R Top Station", FF, none, {"Station", "BSTEM"});
    }
    if (s.is_bank && L >= 6) {
        const std::string& M = T;  // "Mass" or "Vol" in the names; the unit stays the mass word
        own(e.bank_failure_l_id, "BSTEM L " + M + " Failure", w.um, none, {"Mass", "BSTEM"});
        own(e.bank_failure_r_id, "BSTEM R " + M + " Failure", w.um, none, {"Mass", "BSTEM"});
        own(e.bank_failure_l_cum_id, "BSTEM L " + M + " Failure Cum", w.um, none, {"Mass", "BSTEM"});
        own(e.bank_failure_r_cum_id, "BSTEM R " + M + " Failure Cum", w.um, none, {"Mass", "BSTEM"});
        own(e.bank_toe_l_id, "BSTEM L Toe " + M, w.um, none, {"Mass", "BSTEM"});
        own(e.bank_toe_r_id, "BSTEM R Toe " + M, w.um, none, {"Mass", "BSTEM"});
        own(e.bank_toe_l_cum_id, "BSTEM L Toe " + M + " Cum", w.um, none, {"Mass", "BSTEM"});
        own(e.bank_toe_r_cum_id, "BSTEM R Toe " + M + " Cum", w.um, none, {"Mass", "BSTEM"});
        own(e.bank_toe_elv_l_id, "BSTEM L Toe Elevation", FF, none, {"Elevation", "BSTEM"});
        own(e.bank_toe_elv_r_id, "BSTEM R Toe Elevation", FF, none, {"Elevation", "BSTEM"});
        own(e.bank_top_elv_l_id, "BSTEM L Top Elevation", FF, none, {"Elevation", "BSTEM"});
        own(e.bank_top_elv_r_id, "BSTEM R Top Elevation", FF, none, {"Elevation", "BSTEM"});
        own(e.bank_fos_l_id, "BSTEM L Factor of Safety", none, none, {"BSTEM"});
        own(e.bank_fos_r_id, "BSTEM R Factor of Safety", none, none, {"BSTEM"});
        own(e.bank_gw_id, "Ground Water", FF, none, {"BSTEM", "Ground Water", "Hydraulics"});
    }
    if (s.is_bank && L >= 4) {
        own(e.bank_id[all], "BSTEM " + T, w.ut, All, {T, "BSTEM"});
        own(e.bank_cum_id[all], "BSTEM Cum" + T, w.ut, All, {T, "BSTEM Cum"});
        own(e.bank_long_cum_id[all], "BSTEM Long Cum" + T, w.ut, All, {T, "BSTEM Long Cum"});
    }

    // part 2: the datasets of each class in use
    for (int32_t k = 1; k <= n; ++k) {
        const std::string g = std::to_string(s.class_first + k - 1);
        // a dataset of class g of the variable `base`
        auto cls = [&](hid_t& entry, const std::string& base, const std::string& units,
                       const std::vector<std::string>& kw) { make(entry, base + " " + g, units, base, g, kw); };
        if (s.is_bank && L >= 6) {
            cls(e.bank_id[k], "BSTEM " + T, w.ut, {T, "BSTEM"});
            cls(e.bank_cum_id[k], "BSTEM Cum" + T, w.ut, {T, "BSTEM Cum"});
            cls(e.bank_long_cum_id[k], "BSTEM Long Cum" + T, w.ut, {T, "BSTEM Long Cum"});
        }
        // The class switches, ending in _gr, are separate from those of the totals. A run can
        // therefore hold class datasets of a variable without its total, or the reverse.
        if (o.is_hdf_mass_out_gr) cls(e.mass_out_id[k], T + " Out", w.ut, {T, "Out"});
        if (o.is_hdf_mass_in_gr) cls(e.mass_in_id[k], T + " In", w.ut, {T, "In"});
        if (o.is_hdf_mass_bed_change_cum_gr)
            cls(e.mass_bed_change_cum_id[k], T + " Bed Change Cum", w.ut, {T, "Bed", "Change"});
        if (o.is_hdf_mass_bed_change_gr) cls(e.mass_bed_change_id[k], T + " Bed Change", w.ut, {T, "Bed", "Change"});
        if (o.is_hdf_mass_out_cum_gr) cls(e.mass_out_cum_id[k], T + " Out Cum", w.ut, {T, "Out"});
        if (o.is_hdf_mass_in_cum_gr) cls(e.mass_in_cum_id[k], T + " In Cum", w.ut, {T, "In"});
        if (o.is_hdf_mass_capacity_gr) {
            cls(e.mass_capacity_id[k], T + " Capacity", w.ur, {T, "Capacity"});
            cls(e.mass_capacity_cum_id[k], T + " Capacity Cum", w.um, {T, "Capacity Cum"});
        }
        if (o.is_hdf_long_cum_mass_change_gr)
            cls(e.long_cum_mass_change_id[k], "Long. Cum " + T + " Change", w.ut, {T, "Longitudinal", "Change"});
        if (o.is_hdf_long_cum_mass_mov_lim_gr)
            cls(e.long_cum_mass_mov_lim_id[k], "Long. Cum " + T + " Moveable Limit", w.ut, {T, "Longitudinal"});
        if (o.is_hdf_lat_struc_mass_div_gr) {
            cls(e.lat_struc_mass_div_id[k], "Lat Struc " + T + " Div", w.ut, {T, "Diversion"});
            cls(e.lat_struc_mass_div_cum_id[k], "Lat Struc " + T + " Div Cum", w.ut, {T, "Diversion"});
        }
        if (ex && L >= 5) cls(e.cover_id[k], T + " Cover", w.ut, {T, "Cover", "Layers"});
        // Unlike the total of this layer, the class datasets do not ask for is_active_layer at
        // level 5.
        if (L >= 5) cls(e.subsurface_id[k], T + " " + w.w, w.ut, {T, w.w, "Layers"});
        if (L >= 6) cls(e.inactive_id[k], T + " Inactive", w.ut, {T, "Inactive", "Layers"});
        if (o.is_hdf_armor_reduction_gr)
            cls(e.armor_reduction_id[k], "Reduce Armor Factor", "fraction", {"Reduce Armor Factor", "Fraction"});
        for (int z = 1; z <= 4; ++z)
            if (o.is_hdf_g_toff_zone_gr) cls(e.g_toff_zone_class_id[k][z], zone[z - 1], w.ur, {T, zone[z - 1]});
        if (o.is_hdf_fall_vel_gr) cls(e.fall_vel_id[k], "Fall Velocity", w.vel, {"Fall Velocity"});
        if (o.is_hdf_concentration_gr) cls(e.concentration_id[k], "Sediment Concentration", "mg/l", {"Concentration"});
    }

    // part 3: the gradation diameters
    static const char* const pct[5] = {"d10", "d16", "d50", "d84", "d90"};
    for (int p = 1; p <= 5; ++p) {
        const std::string d = pct[p - 1];
        // d16 and d84 (p 2 and 4) wait for level 5, the other three for level 3. A level 3 run
        // thus gets d10, d50 and d90. The entry p stays tied to the same diameter at every level,
        // which keeps it in step with the buffer column the writer uses.
        const bool on = (p == 2 || p == 4) ? L >= 5 : L >= 3;
        if (!on) continue;
        if (ex) own(e.cover_diam_id[p], d + " Cover", "mm", none, {"Cover", d});
        own(e.subsurface_diam_id[p], d + " " + w.w, "mm", none, {w.w, d});
        own(e.inactive_diam_id[p], d + " Inactive", "mm", none, {"Inactive", d});
    }
    // Must follow the last dataset, since each creation above uses these properties.
    hdf_close_props(make.props);

    // 7: the memory space of one row
    const hsize_t row[1] = {e.sed_dims[0]};
    e.sed_mem_space_id = H5Screate_simple(1, row, nullptr);
    hdf_check(e.sed_mem_space_id, routine_real);
}

}  // namespace wep
