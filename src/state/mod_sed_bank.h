// Bank-failure data (modules mod_sed_bank and mod_nsed): one record per cross section
// with bank data, their soil-layer tables, the bank model's method settings, and the
// working values of the bank erosion computation. The bank model works in double
// precision and SI units (m, N/m3, Pa, radians; grain diameters of the layers in mm).
//
//   msb_alloc_sed_bank_xs(n)                  n bank records, zero; eroded sums cleared
//   msb_alloc_sed_bank_xs_layer(rec, nl, nr)  the three layer tables of a record
//
// Tables of a record: `input` (the layers of the bank being read, sized by the larger
// count), `left` and `right` (each bank's own count). Each table holds 2 arrays of
// layers + 1 values at the layer boundaries, 10 arrays of one value per layer, 2 tables
// of layers x 20 classes, 6 arrays of 20 values by class and 2 blocks of 20 values that
// the record allocation clears.
#pragma once

#include <cstdint>
#include <string>

#include "core/array.h"
#include "core/fixed_array.h"
#include "core/markers.h"
#include "state/sed_class_count.h"

namespace wep {

struct sed_bank_side {
    double sta_top = 0.0, sta_top_org = 0.0;  // top station (m; right bank negated)
    double el_top = 0.0;                       // top elevation (m)
    double sta_toe = 0.0, sta_toe_org = 0.0;   // toe station (m)
    int32_t num_layer = 0;                     // layers of this table
    // At the layer boundaries (layers + 1): entry k + 1 is the bottom of layer k (m).
    Array1<double> el_layer_a, el_layer_org_a;
    // One value per layer.
    Array1<double> phi_a;        // angle of shearing resistance (rad)
    Array1<double> cohesion_a;   // Pa
    Array1<double> phi_b_a;      // suction angle (rad)
    Array1<double> tau_c_a;      // critical shear (Pa)
    Array1<double> erod_a;       // erodibility
    Array1<double> unit_wt_a;    // N/m3
    Array1<double> coef_a;       // layer coefficient (0.3 when read)
    Array1<double> unit_wt_0_a;  // unit weight as read (N/m3)
    Array1<double> d50_mm_a;     // median diameter (mm)
    Array1<double> gw_coef_a;    // water-table coefficient
    // Layers x 20 classes.
    Array2<double> frac_a;       // class fractions of the layer material
    Array2<double> mass_a;       // eroded mass by layer and class
    // By grain class (20).
    Array1<double> frac_toe_a, frac_fail_a, mass_toe_a, mass_fail_a, vol_toe_a, vol_fail_a;
    Fixed1<double, num_class_max> mass_class_a;  // cleared by the record allocation
    Fixed1<double, num_class_max> vol_class_a;   // cleared by the record allocation
    double dz_ref = 0.0;
    bool is_toe_at_mov_l = false, is_toe_at_mov_r = false;
    bool is_stop = false;        // the bank stops failing at date_stop
    std::string date_stop;       // 9 characters ddMMMyyyy
    int32_t jday_stop = 0;       // Julian day of date_stop
    // State and results of the bank model (bank_work: the bank being computed).
    Array1<double> ly_pt_a;         // layers + 1: station where each boundary meets the face (m)
    Array1<double> ly_area_toe_a;   // per layer: area eroded at the toe (m2; ft2 after write-back)
    Array1<double> ly_area_fail_a;  // per layer: failed area (m2; ft2 after write-back)
    Array2<double> w_fall_a;        // layers x 20: fall velocity of each class (m/s)
    double threshold = 0.0;         // fines fraction from which a layer erodes by excess shear
    double el_toe = 0.0;            // toe elevation (m)
    double vert_max = undefined_d;  // largest vertical spacing on the face (m); undefined at first
    double fos = 0.0;               // least factor of safety of the last failure check
    double mass_fail = 0.0, mass_toe = 0.0;  // failed and toe-eroded mass of the increment (tons)
    double vol_fail = 0.0, vol_toe = 0.0;    // the same as volumes (ft3)
};

// Copies the soil properties of layers 1..n and the n + 1 layer boundaries from one bank
// side to another (unit weight and unit weight as read, friction angles, cohesion, critical
// shear, erodibility, D50, class fractions): each bank keeps its own soil, also where the
// other bank has a layer of the same number.
inline void copy_bank_layers(const sed_bank_side& from, sed_bank_side& to, int32_t n) {
    for (int32_t k = 1; k <= n; ++k) {
        to.unit_wt_a(k) = from.unit_wt_a(k);
        to.unit_wt_0_a(k) = from.unit_wt_0_a(k);
        for (int32_t j = 1; j <= num_class_max; ++j) to.frac_a(k, j) = from.frac_a(k, j);
        to.phi_a(k) = from.phi_a(k);
        to.cohesion_a(k) = from.cohesion_a(k);
        to.phi_b_a(k) = from.phi_b_a(k);
        to.tau_c_a(k) = from.tau_c_a(k);
        to.erod_a(k) = from.erod_a(k);
        to.d50_mm_a(k) = from.d50_mm_a(k);
    }
    for (int32_t k = 1; k <= n + 1; ++k) to.el_layer_a(k) = from.el_layer_a(k);
}

// Root rows of one bank layer.
struct sed_bank_root {
    Array1<int32_t> i_code_a;
    Array1<float> val1_a, val2_a, val3_a;
    int32_t num_row = 0;
    bool is_root = false;
};

struct sed_bank_xs {
    sed_bank_side input, left, right;
    Array1<sed_bank_root> root_l_a, root_r_a;  // one per layer of that bank
    int32_t node = 0, nxs = 0;
    int32_t num_layer_l = 0, num_layer_r = 0, num_layer_max = 0;
    int32_t i_state = 0;         // cleared by the record allocation
    double el_gw = 0.0;          // water-table elevation (m)
    Array1<double> sta_a, el_a;  // bank profile of the bank model
    bool is_root = false, is_root_l = false, is_root_r = false, is_gw_dynamic = false;
    // Working state of the bank model for the bank being computed (bank frame, SI).
    int32_t num_top = 0, num_toe = 0;  // top and toe points of the profile
    int32_t num_pts = 0;               // points in use (to the lowest point beyond the toe)
    double wsel = 0.0;                 // water surface of the increment (m)
    double mann_n = 0.0;               // channel Manning n
    double slope = 0.0;                // energy slope
    double shear = 0.0;                // bed shear stress (Pa)
    double vel = 0.0;                  // mean velocity (m/s)
    double sta_water_bank = 0.0;       // where the water surface meets the bank, as toe scour left it (m)
    Fixed1<double, num_class_max> mass_class{};   // material of both banks in the increment by class (tons)
    bool is_gw_step = false;           // one water-table update allowed in this increment
    int32_t num_step = 0;              // increments since the last failure check
    int32_t num_fines = 0;             // fine grain classes
    int32_t num_filter = 0;            // counter of the stand-alone profile checks
};

struct sed_bank_con_rec {
    bool is_method_1 = false;
    bool is_method_other = false;
    int32_t w3 = 0, w4 = 0;      // 16 bytes in all
    // Set and read by the bank driver (not part of the 16 bytes).
    double time_step_sec = 0.0;             // length of the increment (s)
    Fixed1<double, num_class_max> mass_cum_class{};    // bank material of the run by class (output units)
};

namespace mod_sed_bank {

extern Array1<sed_bank_xs> sed_bank_xs_a;
extern int32_t num_sbx;
extern int32_t i_method_erosion;        // (1)
extern int32_t i_method_grain;          // (0)
extern int32_t i_method_sed_capacity;   // (1) transport formula of the toe scour
extern int32_t cintbaseelevations;      // (100) trial failure-plane base elevations
extern int32_t sed_bank_time_steps_bank;  // (1)
extern float sed_bank_threshold;        // (0.2)
extern int32_t num_xy;                  // (750)
extern int32_t num_sed_bank;
extern sed_bank_con_rec sed_bank_con;
extern Fixed1<double, num_class_max> vol_linear_eroded_a, mass_linear_eroded_a;

void msb_alloc_sed_bank_xs(int32_t n);
void msb_alloc_sed_bank_xs_layer(sed_bank_xs& rec, int32_t num_left, int32_t num_right);

}  // namespace mod_sed_bank

// Working values of the bank erosion computation (never allocated by the run).
namespace mod_nsed {

extern int32_t sed_nfract;
extern Fixed1<double, num_class_max> sed_diam, sed_diam_low, sed_diam_upp, den_bulk, mass_alayer, conc_t;
extern double spec_grav, temperature;

}  // namespace mod_nsed
}  // namespace wep
