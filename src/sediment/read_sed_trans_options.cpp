// Sediment plan options from the plan HDF5 file: grain classes, transport function and
// calibration, sorting and mixing, capacity partitioning, cohesive method, fall
// velocity (see read_sed_trans.h). Everything goes into sed_con, parameter set 1 and
// the class tables of mod_sed.
#include <cmath>
#include <cstdio>
#include <string>

#include "core/markers.h"
#include "core/text.h"
#include "state/mod_sed.h"
#include "sediment/read_sed_trans.h"

namespace wep {

namespace {

using namespace mod_sed;

constexpr double ft_per_mm = 0.00328084;

// A string attribute as a keyword: 32 characters, trailing blanks removed.
std::string keyword(hid_t obj, std::string_view name) { return rtrim(hdf_attri_scalar_ch_read(obj, name, 32)); }

// A dataset read whole that must hold exactly rows x cols reals (cols 0: one dimension).
HdfArray<float> table(const HdfReader& rd, hid_t g, std::string_view name, hsize_t rows, hsize_t cols) {
    const HdfId d = rd.dataset(g, name);
    HdfArray<float> a = rd.reals(d, cols == 0 ? 1 : 2, cols == 0 ? 0 : cols);
    if (a.rows() != rows || (cols != 0 && a.cols() != cols))
        rd.fail(hdf_dataset_label(d) + " of " + sed_plan_file_name() + " has " + std::to_string(a.rows()) + " x " +
                std::to_string(a.cols()) + " values; " + std::to_string(rows) +
                (cols == 0 ? "" : " x " + std::to_string(cols)) + " expected");
    return a;
}

constexpr float max_diameter_mm = 10000.0f;  // largest grain-class bound (mm)
constexpr float max_unit_weight = 10000.0f;  // largest unit weight of a class's deposit

// A value of grain class i (row i, 0-based column c) that no class can have.
[[noreturn]] void bad_class_value(const HdfReader& rd, hid_t g, std::string_view name, int i, hsize_t c, float v,
                                  const std::string& expected) {
    const HdfId d = rd.dataset(g, name);
    rd.fail(hdf_dataset_label(d) + " of " + sed_plan_file_name() + " row " + std::to_string(i) + " (grain class " +
            std::to_string(i) + ") column " + std::to_string(c + 1) + ": value " + g7_text(v) + "; " + expected +
            " expected");
}

// The three coefficients of a calibration group of "Coefficents".
struct coefs {
    float a, b, c;
};
coefs read_coefs(const HdfReader& rd, hid_t coefficents, std::string_view group, std::string_view n1,
                 std::string_view n2, std::string_view n3) {
    const HdfId g = rd.group(coefficents, group);
    return {hdf_attri_scalar_r_read(g, n1), hdf_attri_scalar_r_read(g, n2), hdf_attri_scalar_r_read(g, n3)};
}

// A transport function's three coefficients into a, b and c: read from its group when the
// calibration is by coefficients, else the function's defaults.
void function_coefs(const HdfReader& rd, hid_t coefficents, bool by_coef, std::string_view group,
                    std::string_view n1, std::string_view n2, std::string_view n3, const coefs& defaults, float& a,
                    float& b, float& c) {
    const coefs v = by_coef ? read_coefs(rd, coefficents, group, n1, n2, n3) : defaults;
    a = v.a;
    b = v.b;
    c = v.c;
}

}  // namespace

void sed_trans_grain_classes(const HdfReader& rd, hid_t sediment, bool with_density) {
    const HdfId g = rd.group(sediment, "Grain Class Data");
    const HdfArray<float> b = table(rd, g, "Grain Class Bounds", num_class_max, 3);
    // Diameters (mm) from 0 to 10 m; unit weights from 0 to a bound no deposit
    // approaches in any unit (or blank).
    for (int i = 1; i <= num_class_max; ++i)
        for (hsize_t c = 0; c < 3; ++c)
            if (!(b.at(i - 1, c) >= 0.0f && b.at(i - 1, c) <= max_diameter_mm))
                bad_class_value(rd, g, "Grain Class Bounds", i, c, b.at(i - 1, c),
                                "a diameter from 0 to " + g7_text(max_diameter_mm) + " mm");
    for (int i = 1; i <= num_class_max; ++i) {
        sed_class_size& c = class_size_a(i);
        // Each product in double precision, stored in single.
        c.lower = static_cast<float>(static_cast<double>(b.at(i - 1, 0)) * ft_per_mm);
        c.upper = static_cast<float>(static_cast<double>(b.at(i - 1, 2)) * ft_per_mm);
        c.mean = static_cast<float>(static_cast<double>(b.at(i - 1, 1)) * ft_per_mm);
        c.d57 = c.lower + 0.57f * (c.upper - c.lower);
    }
    if (with_density) {
        const HdfArray<float> d = table(rd, g, "Density Data", num_class_max, 3);
        for (int i = 1; i <= num_class_max; ++i)
            if (!std::isfinite(d.at(i - 1, 2)) ||
                !((d.at(i - 1, 2) >= 0.0f && d.at(i - 1, 2) <= max_unit_weight) || d.at(i - 1, 2) > defined_limit))
                bad_class_value(rd, g, "Density Data", i, 2, d.at(i - 1, 2),
                                "a blank or a unit weight from 0 to " + g7_text(max_unit_weight));
        for (int i = 1; i <= num_class_max; ++i) {
            unit_weight_lbs_a(i) = d.at(i - 1, 2);
            unit_weight_tons_a(i) = d.at(i - 1, 2) / 2000.0f;
        }
    }
    const HdfArray<float> s = table(rd, g, "Settling Depth", num_class_max, 0);
    for (int i = 1; i <= num_class_max; ++i) depth_grain_multiplier_a(i) = s.v[static_cast<std::size_t>(i - 1)];
}

void sed_trans_transport(const HdfReader& rd, const sed_trans_groups& g, bool is_2d_only) {
    sed_i& s = sed_i_a(1);
    sed_con_rec& sc = sed_con;
    const std::string k = keyword(g.sediment, "Transport Function");
    // The run computes the transport of the function the keyword names, written as listed;
    // without one it would go on with no transport at all.
    static const char* const functions[] = {"Ackers-White", "Engelund-Hansen", "Laursen (Copeland)", "Meyer Peter Muller",
                                            "Toffaleti",    "MPM-Toffaleti",   "Yang",               "Wilcock-Crowe"};
    bool is_known = false;
    std::string list;
    for (const char* f : functions) {
        is_known = is_known || k == f;
        list += std::string(list.empty() ? "" : ", ") + "\"" + f + "\"";
    }
    if (!is_known)
        rd.fail(hdf_attr_label(g.sediment, "Transport Function") + " of " + sed_plan_file_name() + " is \"" +
                blank_controls(k) + "\"; one of " + list + " is expected");
    const float method = hdf_attri_scalar_r_read(g.calibration, "Calibration Method");
    const float use = hdf_attri_scalar_r_read(g.calibration, "Use Calibration Factors");
    s.is_pot_a.fill(false);
    const bool by_coef = use < -0.5f && method > 0.5f;
    sc.transport_ratio = sc.mobility_ratio = 1.0f;
    if (use < -0.5f && method < 0.5f) {
        sc.transport_ratio = hdf_attri_scalar_r_read(g.ratios, "Transport Ratio");
        sc.mobility_ratio = hdf_attri_scalar_r_read(g.ratios, "Mobility Ratio");
    }
    if (k == "Ackers-White") {
        s.is_aw = true;
        s.is_pot_a(1) = true;
        function_coefs(rd, g.coefficents, by_coef, "AW", "A", "C", "m", {undefined, undefined, undefined}, sc.aw_a,
                       sc.aw_c, sc.aw_m);
    }
    if (k == "Engelund-Hansen") {
        s.is_eh = true;
        s.is_pot_a(2) = true;
    }
    if (k == "Laursen (Copeland)") {
        s.is_laursen = true;
        s.is_pot_a(3) = true;
        function_coefs(rd, g.coefficents, by_coef, "LC", "tc", "C", "m", {undefined, 0.01f, 1.0f}, sc.lc_tc, sc.lc_c,
                       sc.lc_m);
    }
    if (k == "Meyer Peter Muller") {
        s.is_mpm = true;
        s.is_pot_a(4) = true;
        function_coefs(rd, g.coefficents, by_coef, "MPM", "tc", "C", "m", {0.047f, 8.0f, 1.5f}, sc.mpm_tc, sc.mpm_c,
                       sc.mpm_m);
    }
    // The fall-velocity limit: a magnitude above 0.5 on the plan route (a missing value
    // turns it on), a value below -0.5 on the 2D-only route.
    const float v = hdf_attri_scalar_r_read(g.calibration, "Toff FV Limit");
    const bool fv_limit = is_2d_only ? v < -0.5f : std::fabs(v) > 0.5f;
    s.is_toff_fv_limit = false;
    if (k == "Toffaleti") {
        s.is_toff = true;
        s.is_toff_only = true;
        s.is_pot_a(5) = true;
        if (fv_limit) s.is_toff_fv_limit = true;
    }
    if (k == "MPM-Toffaleti") {
        s.is_toff = true;
        s.is_mpm_toff = true;
        s.is_toff_only = false;
        s.is_pot_a(6) = true;
        if (fv_limit) s.is_toff_fv_limit = true;
        // With coefficients a given positive, defined value replaces the default; a
        // missing "MPM" group leaves the defaults in place.
        if (by_coef && hdf_link_exists(g.coefficents, "MPM") > 0) {
            const coefs c = read_coefs(rd, g.coefficents, "MPM", "tc", "C", "m");
            if (c.a > 0.0f && c.a < defined_limit) sc.mpm_tc = c.a;
            if (c.b > 0.0f && c.b < defined_limit) sc.mpm_c = c.b;
            if (c.c > 0.0f && c.c < defined_limit) sc.mpm_m = c.c;
        }
    }
    s.grain_shear_method = s.is_toff ? 1 : 0;
    if (k == "Yang") {
        s.is_yang = true;
        s.is_pot_a(6) = true;
        sc.yang_coef = undefined;
    }
    if (k == "Wilcock-Crowe") {
        s.is_wilcock = true;
        s.is_pot_a(7) = true;
        if (is_2d_only) {
            if (by_coef) (void)rd.group(g.coefficents, "WC");
            sc.wc_coef = undefined;
        } else {
            sc.wc_coef = by_coef ? 0.0f : undefined;
        }
    }
}

void sed_trans_sorting(const HdfReader& rd, const sed_trans_groups& g) {
    sed_con_rec& sc = sed_con;
    // 1-2: exchange weights.
    sc.is_copeland = sc.is_thomas = sc.is_active_layer = sc.is_sort_ex5_b = sc.is_sort_active_b =
        sc.is_active_subsurface = false;
    sc.exch_bed_frac = 0.0f;
    float active = 0.0f;
    const float b = hdf_attri_scalar_r_read(g.mixing, "Exchange Inc Bed Fraction");
    if (b < defined_limit) sc.exch_bed_frac = b;
    const float a = hdf_attri_scalar_r_read(g.mixing, "Exchange Inc Active Fraction");
    if (a < defined_limit) active = a;
    if (sc.exch_bed_frac + active > 0.0f) sc.exch_bed_frac = sc.exch_bed_frac / (sc.exch_bed_frac + active);
    // 3: sorting method.
    const std::string sort = keyword(g.sediment, "Sorting Method");
    if (sort == "Thomas (Ex5)" || sort == "Exner 5") sc.is_thomas = sc.is_sort_ex5_b = true;
    if (sort == "Active Layer") sc.is_active_layer = sc.is_sort_active_b = true;
    sc.is_copeland_option = false;
    if (sort == "Copeland (Ex7)") {
        sc.is_copeland = true;
        sc.is_copeland_option = hdf_attri_scalar_r_read(g.mixing, "Copeland Option") > 0.5f;
    }
    if (sort == "Eulerian Multi-Layer") sc.is_copeland = true;
    // 4-5: active-layer thickness and exchange increment.
    sc.is_active_d90 = sc.is_active_x_d90 = sc.is_active_equil = sc.is_active_x_depth = sc.is_active_bedform =
        sc.is_exch_weighted = sc.is_exch_surface = sc.is_bedform_dune = false;
    const std::string layer = keyword(g.mixing, "Active Layer Method");
    if (layer == "d90") sc.is_active_d90 = true;
    if (layer == "X d90") {
        sc.is_active_x_d90 = true;
        const float m = hdf_attri_scalar_r_read(g.mixing, "Active Multiplier");
        if (m < defined_limit) sc.active_mult = m;
    }
    if (keyword(g.mixing, "Exchange Increment Method") == "Weighted") sc.is_exch_weighted = true;
    // 6: capacity partitioning; a missing method turns it on. A missing percentage keeps
    // the whole capacity with the bed gradation; one outside 0..100 cannot be used.
    if (hdf_attri_scalar_r_read(g.mixing, "Capacity Partitioning Method") > 0.5f) {
        is_capacity_with_load = true;
        const float p = hdf_attri_scalar_r_read(g.mixing, "Capacity Percentage");
        if (p < defined_limit) {
            if (!(p >= 0.0f && p <= 100.0f))
                rd.fail(hdf_attr_label(g.mixing, "Capacity Percentage") + " of " + sed_plan_file_name() + " is " +
                        std::to_string(p) + "; a percentage from 0 to 100 is expected");
            capacity_with_load_frac = p / 100.0f;
            capacity_with_bed_frac = static_cast<float>(1.0 - static_cast<double>(p / 100.0f));
        }
    }
}

void sed_trans_cohesive(const HdfReader& rd, const sed_trans_groups& g) {
    sed_i& s = sed_i_a(1);
    s.is_cohesive_set = s.is_cohesive_b = s.is_cohesive_jov6 = false;
    const std::string m = keyword(g.cohesive, "Cohesive Method");
    if (m == "Krone-Parth") s.is_cohesive_set = true;
    if (m == "JOV6") s.is_cohesive_set = s.is_cohesive_jov6 = true;
    if (!s.is_cohesive_set) return;
    const HdfId d = rd.dataset(g.cohesive, "Global Parameters");
    const HdfArray<float> p = rd.reals(d, 2, 4);
    if (p.v.size() < 4) rd.fail(hdf_dataset_label(d) + " of " + sed_plan_file_name() + " holds fewer than 4 values");
    s.krone_shear = p.v[0];
    s.krone_mass = p.v[1];
    s.erosion_rate = p.v[2];
    s.mass_rate = p.v[3];
}

void sed_trans_fall_velocity(hid_t sediment) {
    sed_i& s = sed_i_a(1);
    const std::string m = keyword(sediment, "Fall Velocity Method");
    s.fall_vel_method = 0;
    const char* names[5] = {"Toffaleti", "Van Rijn", "Ruby", "Report 12", "Dietrich"};
    for (int k = 0; k < 5; ++k)
        if (m == names[k]) {
            s.fall_vel_method = k + 1;
            break;
        }
}

}  // namespace wep
