// Sediment output variables (routines listed in sed_output_vars.h).
#include "sediment/sed_output_vars.h"

#include "core/text.h"
#include "sediment/sed_formula_records.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/run_options.h"

namespace wep {

// Chooses which sediment results are written for a cross section and hands them out one row at a
// time with title, unit and factor. jobinit_sed_qw_switches turns the log level and model options
// into the switches of con.out_a, so it has to run before the catalogue is walked. A Walker then
// goes through a fixed list of rows, skips those switched off and passes the others to the
// caller's emit function. Values stay in model units beside their factor, except grain sizes,
// which are turned into mm here. sed_qw_num_values counts with the same walk, so count and rows
// follow the same switches.
sed_qw_units sed_qw_units_of(const sed_con_rec& con) {
    sed_qw_units u;
    const bool metric = mod_data::is_metric;
    if (con.is_vol_output)
        u.a = metric ? "m^3" : "ft^3";
    else
        u.a = metric ? "tonnes" : "tons";
    u.l = rtrim(mod_data::si_ch_feet);
    u.v = rtrim(mod_data::si_ch_vel);
    u.q = rtrim(mod_data::si_ch_cfs);
    u.f_l = mod_data::si_feet;
    // Volumes take the flow factor: ft^3 to m^3 has the same ratio as cfs to m3/s, because the
    // second is common to both.
    u.f_a = con.is_vol_output ? mod_data::si_cfs : mod_data::si_tons;
    u.f_q = mod_data::si_cfs;
    // Shear is a force over an area, so the length factor is divided out twice.
    u.f_s = mod_data::si_pounds / (mod_data::si_feet * mod_data::si_feet);
    return u;
}

// Sets the switches from the log level n. Where a variable has a total switch and a class switch,
// the class switch never comes on at a lower level than the total, because by_class emits nothing
// while the total is off. Example: with movement on, n = 3 gives the retention total alone and n =
// 4 adds its classes.
void jobinit_sed_qw_switches(sed_con_rec& con) {
    sed_out_switch& s = con.out_a;
    // The reset comes before the early returns, so a job that leaves below keeps the default
    // switches and nothing from an earlier set-up.
    s = sed_out_switch{};
    if (mod_un_con::is_qw_write && !mod_data::job_c_sav.is_unsteady_sed) return;
    const int32_t n = mod_sed::qw_sed_log_level;
    if (n <= 0) return;
    const bool ex = con.is_thomas || con.is_copeland;
    const bool act = con.is_active_layer;
    // The size test must come first: it keeps element 1 from being read when there are no sediment
    // sets. Only the first set decides about the Toffaleti zone rows.
    const bool toff = mod_sed::sed_i_a.size() >= 1 && mod_sed::sed_i_a(1).is_toff;

    // Levels of 0 and below have already returned, so every n >= 1 test from here on is true.
    s.is_out_invert = n >= 1;
    s.is_out_invert_max = s.is_out_invert_min = n >= 5;
    s.is_hdf_wsel = s.is_hdf_obs = s.is_hdf_bottom_delta = n >= 1;
    s.is_hdf_mass_out = s.is_hdf_mass_out_gr = n >= 5;
    s.is_out_retention = con.is_movement && n >= 3;
    s.is_out_retention_cls = con.is_movement && n >= 4;
    s.is_hdf_mass_in = s.is_hdf_mass_in_gr = n >= 5;
    // This switch governs three rows in Walker::run: flow, velocity and shear stress.
    s.is_hdf_shear_stress = n >= 2;
    s.is_hdf_slope = n >= 4;
    s.is_hdf_mass_bed_change_cum = n >= 1;
    s.is_hdf_mass_bed_change_cum_gr = n >= 4;
    s.is_out_bed_change_cum_max = s.is_out_bed_change_cum_min = n >= 5;
    s.is_hdf_mass_bed_change = s.is_hdf_mass_bed_change_gr = n >= 5;
    // With the active layer method the cumulative outflow appears two levels earlier: total from 3
    // and classes from 4, instead of 5 and 6.
    s.is_hdf_mass_out_cum = act ? n >= 3 : n >= 5;
    s.is_hdf_mass_out_cum_gr = act ? n >= 4 : n >= 6;
    s.is_hdf_mass_in_cum = n >= 3;
    s.is_hdf_mass_in_cum_gr = n >= 4;
    s.is_hdf_mass_capacity = n >= 5;
    s.is_hdf_mass_capacity_gr = n >= 6;
    s.is_hdf_eff_bottom = s.is_hdf_eff_bottom_delta = n >= 4;
    s.is_hdf_long_cum_mass_change = n >= 1;
    s.is_hdf_long_cum_mass_change_gr = n >= 4;
    s.is_hdf_long_cum_mass_mov_lim = s.is_hdf_long_cum_mass_mov_lim_gr = n >= 6;
    s.is_hdf_lat_struc_mass_div = s.is_hdf_lat_struc_mass_div_gr = n >= 4;
    s.is_out_d50_csi = ex && n >= 3;
    s.is_out_d50_ai = act && n >= 3;
    s.is_out_thick_csi = ex && n >= 5;
    s.is_out_thick_active = act && n >= 6;
    s.is_out_cover_mass = s.is_out_cover_mass_cls = ex && n >= 5;
    s.is_out_surface_mass = s.is_out_surface_mass_cls = n >= 6;
    s.is_out_inactive_mass = s.is_out_inactive_mass_cls = n >= 6;
    s.is_hdf_armor_reduction = s.is_hdf_armor_reduction_gr = n >= 6;
    s.is_out_bank = s.is_out_bank_cls = con.is_bank && n >= 6;
    s.is_out_bank_detail = con.is_bank && n >= 6;
    s.is_hdf_fall_vel = s.is_hdf_fall_vel_gr = n >= 5;
    s.is_out_discharge = n >= 6;
    // Also turns on the effective depth and effective width rows, not just the Froude number.
    s.is_hdf_froude_ch = n >= 3;
    s.is_hdf_hyd_rad = n >= 6;
    s.is_hdf_shear_vel = n >= 6;
    s.is_out_d90_d10_csi = ex && n >= 3;
    s.is_out_d90_d10_ai = act && n >= 3;
    s.is_out_d84_d16_csi = ex && n >= 6;
    s.is_out_d84_d16_ai = act && n >= 6;
    s.is_hdf_concentration = n >= 4;
    s.is_hdf_mann_n_ch = n >= 3;
    s.is_hdf_g_toff_zone = toff && n >= 4;
    s.is_hdf_g_toff_zone_gr = toff && n >= 6;
    s.is_out_van_rijn = con.is_van_rijn && n >= 6;
    s.is_hdf_dredge_cum = n >= 3;
    // Read only by the HDF5 sediment output.
    s.is_hdf_frac_move = s.is_hdf_area_inside_move = s.is_hdf_area_conv_move = s.is_hdf_area_total = n >= 6;
    s.is_hdf_mass_bed_change_cum_move = s.is_hdf_mass_bed_change_move = n >= 6;
}

// Builds a class title by replacing the last four characters with the class number: "Mass Out:
// All" loses " All", and class 12 gives "Mass Out: 12". A new by-class title should therefore end
// in a blank and a three-letter word.
std::string sed_qw_class_title(const std::string& title, int32_t k) {
    // Trailing blanks have to go first, or the cut below would remove them instead of the last
    // word.
    std::string t = rtrim(title);
    t = t.size() > 4 ? t.substr(0, t.size() - 4) : std::string();
    // I2 for classes up to 9, I3 from 10: always one blank before the number.
    return t + (k <= 9 ? " " : " ") + std::to_string(k);
}

namespace {

// Walks the catalogue rows in writing order.
class Walker {
public:
    // Keeps references to con and emit, so both must outlive the walker; the section record is
    // copied, but the records it points to are not. With a null sec the pointers stay null, and
    // the same rows are walked with values of 0.
    Walker(const sed_con_rec& con, const sed_qw_section* sec, const std::function<void(const sed_qw_item&)>& emit)
        : con_(con), s_(con.out_a), u_(sed_qw_units_of(con)), emit_(emit) {
        if (sec) sec_ = *sec;
    }

    void run();

private:
    const sed_con_rec& con_;
    // Bound to con.out_a itself, so con_ and s_ show the same switches.
    const sed_out_switch& s_;
    sed_qw_units u_;
    const std::function<void(const sed_qw_item&)>& emit_;
    sed_qw_section sec_;
    // Stands in for the bank masses when the section has no mass balance record.
    const Fixed1<float, num_class_all> zero21_{};

    // A title beginning with "Mass" names a volume with volumes.
    std::string mass_title(const std::string& t) const {
        // rfind with position 0 matches only at the start of the title. "Mass Out: All" becomes
        // "Volume Out: All"; substr(4) keeps the blank after the word. Titles with "Mass" further
        // in pass unchanged.
        if (con_.is_vol_output && t.rfind("Mass", 0) == 0) return "Volume" + t.substr(4);
        return t;
    }
    // A row's title, unit, unit factor and volume flag.
    static sed_qw_item item(const std::string& title, const std::string& unit, float factor, bool is_vol) {
        sed_qw_item it;
        it.title = title;
        it.unit = unit;
        it.factor = factor;
        it.is_vol = is_vol;
        return it;
    }
    // One value, not by class.
    void one(bool on, const std::string& title, const std::string& unit, float factor, float value,
             bool is_vol = false) {
        // A row that is off emits nothing at all, not a blank entry, so the switches decide the
        // position of every later row.
        if (!on) return;
        sed_qw_item it = item(title, unit, factor, is_vol);
        it.total = value;
        emit_(it);
    }
    // A variable with its total in element 21 and its class values, by class when cls is on.
    void by_class(bool on, bool cls, const std::string& title, const std::string& unit, float factor,
                  const Fixed1<float, num_class_all>& v, bool is_vol) {
        if (!on) return;
        sed_qw_item it = item(title, unit, factor, is_vol);
        it.is_cls = cls;
        it.total = v(num_class_all);
        // The class values are filled in even when cls is off; is_cls alone tells the receiver
        // whether they are to be written.
        for (int k = 1; k <= num_class_max; ++k) it.cls(k) = v(k);
        emit_(it);
    }
    // These are members and not temporaries because xs() and c() return references to them.
    const sed_xs none_xs_{};  // the values of a missing record
    const sed_c none_c_{};
    const sed_xs& xs() const { return sec_.xs ? *sec_.xs : none_xs_; }
    const sed_c& c() const { return sec_.c ? *sec_.c : none_c_; }
    float shear_vel() const { return sec_.o ? sec_.o->shear_vel : 0.0f; }
    Fixed1<float, num_class_all> bank() const { return sec_.tm ? sec_.tm->mass_bank_a : zero21_; }
    // Converts ft to mm at once, for example 0.001 ft to 0.3048 mm. That is why the grain size
    // rows carry a factor of 1 and the text "mm" in both unit systems.
    float diam(int layer, int kind) const { return xs().diam_a(layer, kind) * 304.8f; }
};

// The order of the calls below is the order in which rows reach emit. Moving or inserting one
// shifts everything written after it, so a reader of the file has to follow the change.
void Walker::run() {
    const sed_xs& x = xs();
    const sed_c& h = c();
    const std::string& A = u_.a;
    const std::string& L = u_.l;
    const float fl = u_.f_l, fa = u_.f_a;
    const bool vol = con_.is_vol_output;
    const bool ex = con_.is_thomas || con_.is_copeland;
    const bool act = con_.is_active_layer;

    one(s_.is_out_invert, "Ch Invert El", L, fl, x.bottom);
    one(s_.is_out_invert_max, "Ch Inv El Max", L, fl, sec_.bottom_max);
    one(s_.is_out_invert_min, "Ch Inv El Min", L, fl, sec_.bottom_min);
    one(s_.is_hdf_wsel, "Wsel", L, fl, h.wsel);
    one(s_.is_hdf_obs, "Observed Data", "", 1.0f, x.obs);
    // Negative where the bed has gone down: an invert of 101.5 against an initial 103.0 gives
    // -1.5.
    one(s_.is_hdf_bottom_delta, "Invert Change", L, fl, x.bottom - x.bottom_init);
    by_class(s_.is_hdf_mass_out, s_.is_hdf_mass_out_gr, mass_title("Mass Out: All"), A, fa, x.mass_out_a, true);
    by_class(s_.is_out_retention, s_.is_out_retention_cls, mass_title("Mass Retention: All"), A, fa, x.mass_held_a,
             true);
    by_class(s_.is_hdf_mass_in, s_.is_hdf_mass_in_gr, mass_title("Mass In: All"), A, fa, x.mass_in_a, true);
    one(s_.is_hdf_shear_stress, "Flow", u_.q, u_.f_q, h.q);
    // Velocity needs only the length factor, since seconds are the same in both unit systems.
    one(s_.is_hdf_shear_stress, "Velocity", u_.v, fl, h.vel_a(2));
    one(s_.is_hdf_shear_stress, "Shear Stress", mod_data::is_metric ? "pa" : "lb/sq ft", u_.f_s, h.shear_stress);
    one(s_.is_hdf_slope, "EG Slope", mod_data::is_metric ? "m/m" : "ft/ft", 1.0f, h.slope);
    by_class(s_.is_hdf_mass_bed_change_cum, s_.is_hdf_mass_bed_change_cum_gr, mass_title("Mass Bed Change Cum: All"),
             A, fa, x.mass_bed_change_cum_a, true);
    one(s_.is_out_bed_change_cum_max, mass_title("Mass Bed Change Cum: Max"), A, fa, x.mass_bed_cum_max, true);
    one(s_.is_out_bed_change_cum_min, mass_title("Mass Bed Change Cum: Min"), A, fa, x.mass_bed_cum_min, true);
    by_class(s_.is_hdf_mass_bed_change, s_.is_hdf_mass_bed_change_gr, mass_title("Mass Bed Change: All"), A, fa,
             x.mass_bed_change_a, true);
    by_class(s_.is_hdf_mass_out_cum, s_.is_hdf_mass_out_cum_gr, mass_title("Mass Out Cum: All"), A, fa,
             x.mass_out_cum_a, true);
    by_class(s_.is_hdf_mass_in_cum, s_.is_hdf_mass_in_cum_gr, mass_title("Mass In Cum: All"), A, fa, x.mass_in_cum_a,
             true);
    // The capacity is a rate, so the unit text gets "/day" while the factor stays that of the
    // plain amount.
    by_class(s_.is_hdf_mass_capacity, s_.is_hdf_mass_capacity_gr, mass_title("Mass Capacity: All"), A + "/day", fa,
             x.mass_capacity_a, true);
    one(s_.is_hdf_eff_bottom, "Mean Eff Ch Invert", L, fl, x.eff_bottom);
    one(s_.is_hdf_eff_bottom_delta, "Mean Eff Ch Invert Change", L, fl, x.eff_bottom - x.eff_bottom_init);
    // mass_title changes only titles that begin with "Mass", so these three variables choose their
    // volume wording here.
    by_class(s_.is_hdf_long_cum_mass_change, s_.is_hdf_long_cum_mass_change_gr,
             vol ? "Long. Cum Vol change" : "Long. Cum Mass change", A, fa, x.long_cum_mass_change_a, true);
    by_class(s_.is_hdf_long_cum_mass_mov_lim, s_.is_hdf_long_cum_mass_mov_lim_gr,
             vol ? "Long. Cum Vol mov lim" : "Long. Cum Mass mov lim", A, fa, x.long_cum_mass_mov_lim_a, true);
    by_class(s_.is_hdf_lat_struc_mass_div, s_.is_hdf_lat_struc_mass_div_gr,
             vol ? "Lat Struc Vol Div" : "Lat Struc Mass Div", A, fa, x.lat_struc_mass_div_a, true);
    // diam_a(layer, kind): layers 1 cover, 2 surface, 3 inactive; kinds 1 D50, 2 D90, 3 D10, 4 D84, 5 D16.
    one(s_.is_out_d50_csi, "d50 Cover", "mm", 1.0f, diam(1, 1));
    one(s_.is_out_d50_csi, "d50 Subsurface", "mm", 1.0f, diam(2, 1));
    one(s_.is_out_d50_csi, "d50 Inactive", "mm", 1.0f, diam(3, 1));
    // Layer 2 is shown as "Subsurface" under the Thomas and Copeland methods and as "Active" under
    // the active layer method; both read the same diameters.
    one(s_.is_out_d50_ai, "d50 Active", "mm", 1.0f, diam(2, 1));
    one(s_.is_out_d50_ai, "d50 Inactive", "mm", 1.0f, diam(3, 1));
    one(s_.is_out_thick_csi, "Cover Thickness", L, fl, x.cover_thickness);
    one(s_.is_out_thick_csi, "Subsurface Thickness", L, fl, x.subsurface_thickness);
    one(s_.is_out_thick_csi, "Inactive Thickness", L, fl, x.inactive_thickness);
    one(s_.is_out_thick_active, "Active Thickness", L, fl, x.active_thickness);
    {
        // The cover record keeps its classes and its total apart. They are joined here because
        // by_class expects the total in the last element.
        Fixed1<float, num_class_all> cover;
        for (int k = 1; k <= num_class_max; ++k) cover(k) = x.cover.mass_a(k);
        cover(num_class_all) = x.cover.mass_total;
        by_class(s_.is_out_cover_mass, s_.is_out_cover_mass_cls, "Cover: All", A, fa, cover, true);
    }
    {
        // The surface title follows the sorting method; the later test wins.
        std::string t = "Subsurface: All";
        if (ex) t = "Subsurface: All";
        if (act) t = "Active: All";
        // Tested last, so it replaces "Active: All" when both flags are set.
        if (con_.is_active_subsurface) t = "Active/Subsurface: All";
        Fixed1<float, num_class_all> v = x.subsurface_a;
        // Works on a copy, so putting the total into the last element leaves the section state
        // untouched. The inactive layer, armor reduction and fall velocity below are handled in
        // the same way.
        v(num_class_all) = x.subsurface_total;
        by_class(s_.is_out_surface_mass, s_.is_out_surface_mass_cls, t, A, fa, v, true);
        Fixed1<float, num_class_all> w = x.inactive_a;
        w(num_class_all) = x.inactive_total;
        by_class(s_.is_out_inactive_mass, s_.is_out_inactive_mass_cls, "Inactive: All", A, fa, w, true);
    }
    {
        Fixed1<float, num_class_all> ar = x.armor_reduction_a;
        ar(num_class_all) = x.armor_reduction;
        // A dimensionless fraction: the factor is 1 and the volume flag stays off, so it reads the
        // same in either unit system.
        by_class(s_.is_hdf_armor_reduction, s_.is_hdf_armor_reduction_gr, "Armor Reduction", "fraction", 1.0f, ar,
                 false);
    }
    {
        Fixed1<float, num_class_all> b = bank();
        float t = 0.0f;
        for (int k = 1; k <= num_class_all; ++k) t += b(k);
        b(num_class_all) = t;
        by_class(s_.is_out_bank, s_.is_out_bank_cls, "BSTEM All", A, fa, b, true);
    }
    {
        // Bank detail: amounts x 1, factor of safety x 1, lengths x F_L. The values of the bank
        // model are not kept in the section state; they are written as 0.
        const bool on = s_.is_out_bank_detail;
        one(on, "L BSTEM Mass Failure", A, 1.0f, 0.0f);
        one(on, "L BSTEM Mass Toe", A, 1.0f, 0.0f);
        one(on, "L Factor of Safety", "Decimal Fraction", 1.0f, 0.0f);
        one(on, "R BSTEM Mass Failure", A, 1.0f, 0.0f);
        one(on, "R BSTEM Mass Toe", A, 1.0f, 0.0f);
        one(on, "R Factor of Safety", "Decimal Fraction", 1.0f, 0.0f);
        one(on, "Groundwater Elev", L, fl, 0.0f);
        one(on, "BSTEM L Toe Station", L, fl, 0.0f);
        one(on, "BSTEM R Toe Station", L, fl, 0.0f);
        one(on, "BSTEM L Toe Elevation", L, fl, 0.0f);
        one(on, "BSTEM R Toe Elevation", L, fl, 0.0f);
        one(on, "Sed L Moveable Station", L, fl, x.sta_move_l);
        one(on, "Sed R Moveable Station", L, fl, x.sta_move_r);
    }
    {
        Fixed1<float, num_class_all> fv = x.fall_vel_a;
        fv(num_class_all) = x.fall_vel;
        by_class(s_.is_hdf_fall_vel, s_.is_hdf_fall_vel_gr, "Fall Velocity ave", L + "/sec", fl, fv, false);
    }
    {
        float out = 0.0f;
        for (int k = 1; k <= num_class_max; ++k) out += x.mass_out_a(k);
        // The step length is in hours. An outflow of 50 tons in a 6 hour step is 0.25 days, hence
        // 200 tons/day; a step of zero length gives 0 instead of a division by zero.
        const float days = con_.dt / 24.0f;
        one(s_.is_out_discharge, "Sediment Discharge", A + "/day", fa, days > 0.0f ? out / days : 0.0f, true);
    }
    one(s_.is_hdf_froude_ch, "Eff Depth", L, fl, h.eff_depth_a(2));
    one(s_.is_hdf_froude_ch, "Eff Width", L, fl, h.eff_width_a(2));
    one(s_.is_hdf_froude_ch, "Ch Froude Num", "", 1.0f, h.froude_ch);
    one(s_.is_hdf_hyd_rad, "Hyd Rad", L, fl, h.hyd_rad_a(2));
    one(s_.is_hdf_shear_vel, "Shear Velocity u*", u_.v, fl, shear_vel());
    one(s_.is_out_d90_d10_csi, "d90 Cover", "mm", 1.0f, diam(1, 2));
    one(s_.is_out_d90_d10_csi, "d90 Subsurface", "mm", 1.0f, diam(2, 2));
    one(s_.is_out_d90_d10_csi, "d90 Inactive", "mm", 1.0f, diam(3, 2));
    one(s_.is_out_d90_d10_csi, "d10 Cover", "mm", 1.0f, diam(1, 3));
    one(s_.is_out_d90_d10_csi, "d10 Subsurface", "mm", 1.0f, diam(2, 3));
    one(s_.is_out_d90_d10_csi, "d10 Inactive", "mm", 1.0f, diam(3, 3));
    one(s_.is_out_d90_d10_ai, "d90 Active", "mm", 1.0f, diam(2, 2));
    one(s_.is_out_d90_d10_ai, "d90 Inactive", "mm", 1.0f, diam(3, 2));
    one(s_.is_out_d90_d10_ai, "d10 Active", "mm", 1.0f, diam(2, 3));
    one(s_.is_out_d90_d10_ai, "d10 Inactive", "mm", 1.0f, diam(3, 3));
    one(s_.is_out_d84_d16_csi, "d84 Cover", "mm", 1.0f, diam(1, 4));
    one(s_.is_out_d84_d16_csi, "d84 Subsurface", "mm", 1.0f, diam(2, 4));
    one(s_.is_out_d84_d16_csi, "d84 Inactive", "mm", 1.0f, diam(3, 4));
    one(s_.is_out_d84_d16_csi, "d16 Cover", "mm", 1.0f, diam(1, 5));
    one(s_.is_out_d84_d16_csi, "d16 Subsurface", "mm", 1.0f, diam(2, 5));
    one(s_.is_out_d84_d16_csi, "d16 Inactive", "mm", 1.0f, diam(3, 5));
    one(s_.is_out_d84_d16_ai, "d84 Active", "mm", 1.0f, diam(2, 4));
    one(s_.is_out_d84_d16_ai, "d84 Inactive", "mm", 1.0f, diam(3, 4));
    one(s_.is_out_d84_d16_ai, "d16 Active", "mm", 1.0f, diam(2, 5));
    one(s_.is_out_d84_d16_ai, "d16 Inactive", "mm", 1.0f, diam(3, 5));
    {
        float sum = 0.0f;
        for (int k = 1; k <= num_class_all; ++k) sum += x.concentration_a(k);
        one(s_.is_hdf_concentration, "Sediment Concentration", "mg/l", 1.0f, sum);
    }
    one(s_.is_hdf_mann_n_ch, "Ch Mann n", "", 1.0f, h.mann_n_ch);
    {
        static const char* const zone[4] = {"Capacity Toff U: All", "Capacity Toff M: All", "Capacity Toff L: All",
                                            "Capacity Toff B: All"};
        for (int z = 1; z <= 4; ++z) {
            Fixed1<float, num_class_all> g;
            // The last element is copied along with the classes, because by_class takes the zone's
            // total from it.
            for (int k = 1; k <= num_class_all; ++k) g(k) = x.g_toff_zone_class_a(k, z);
            by_class(s_.is_hdf_g_toff_zone, s_.is_hdf_g_toff_zone_gr, zone[z - 1], A + "/day", fa, g, true);
        }
    }
    one(s_.is_out_van_rijn, "Van Rijn T bed roughness", "", 1.0f, h.t_van_rijn);
    one(s_.is_hdf_dredge_cum, "Dredged Cum", A, fa, x.dredge_cum, true);
}

}  // namespace

void sed_qw_catalogue(const sed_con_rec& con, const sed_qw_section* sec,
                      const std::function<void(const sed_qw_item&)>& emit) {
    Walker(con, sec, emit).run();
}

// Each row counts one value for its total, and a by-class row adds one per class in use. With
// classes 3 to 8 in use, c is 6, so a by-class row counts 7 and a plain row 1. A last class below
// the first counts as no classes.
int32_t sed_qw_num_values(const sed_con_rec& con) {
    const int32_t c = con.class_last >= con.class_first ? con.class_last - con.class_first + 1 : 0;
    int32_t nv = 0;
    // No section is needed, because the switches and not the values decide which rows are emitted.
    sed_qw_catalogue(con, nullptr, [&](const sed_qw_item& it) { nv += 1 + (it.is_cls ? c : 0); });
    return nv;
}

}  // namespace wep
