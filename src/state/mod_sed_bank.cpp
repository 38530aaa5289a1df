// Bank-failure data: module variables and allocators (see mod_sed_bank.h).
#include "state/mod_sed_bank.h"

#include <algorithm>

#include "core/state_reset.h"
#include "services/mod_writ.h"

namespace wep::mod_sed_bank {

// Holds the bank-failure state and sizes it in two stages. The first stage creates the section
// records and clears the run's eroded sums; the second takes one record and gives it three layer
// tables, so the record has to exist first. The grain-class arrays in mod_nsed have a fixed size
// and need no allocation step.
Array1<sed_bank_xs> sed_bank_xs_a;
int32_t num_sbx = 0;
int32_t i_method_erosion = 1;
int32_t i_method_grain = 0;
int32_t i_method_sed_capacity = 1;
int32_t cintbaseelevations = 100;
int32_t sed_bank_time_steps_bank = 1;
float sed_bank_threshold = 0.2f;
int32_t num_xy = 750;
int32_t num_sed_bank = 0;
sed_bank_con_rec sed_bank_con;
Fixed1<double, num_class_max> vol_linear_eroded_a, mass_linear_eroded_a;

namespace {

// A negative count is treated as zero layers. The boundary arrays get one entry more than the
// layers: 3 layers need 4 boundaries, and an empty table still has one.
void alloc_table(sed_bank_side& t, int32_t n) {
    const int32_t m = std::max(n, 0);
    t.num_layer = m;
    t.el_layer_a.allocate(m + 1);
    t.el_layer_org_a.allocate(m + 1);
    for (Array1<double>* a : {&t.phi_a, &t.cohesion_a, &t.phi_b_a, &t.tau_c_a, &t.erod_a, &t.unit_wt_a, &t.coef_a,
                              &t.unit_wt_0_a, &t.d50_mm_a, &t.gw_coef_a})
        a->allocate(m);
    t.frac_a.allocate(m, num_class_max);
    t.mass_a.allocate(m, num_class_max);
    for (Array1<double>* a : {&t.frac_toe_a, &t.frac_fail_a, &t.mass_toe_a, &t.mass_fail_a, &t.vol_toe_a, &t.vol_fail_a})
        a->allocate(num_class_max);
}

}  // namespace

void msb_alloc_sed_bank_xs(int32_t n) {
    // Keeps the count as passed, while the array size is clamped at zero.
    num_sbx = n;
    sed_bank_xs_a.allocate(std::max(n, 0));
    vol_linear_eroded_a.fill(0.0);
    mass_linear_eroded_a.fill(0.0);
}

void msb_alloc_sed_bank_xs_layer(sed_bank_xs& rec, int32_t num_left, int32_t num_right) {
    // One array stands for the whole record here, because alloc_table allocates el_layer_a first
    // in each table.
    if (rec.input.el_layer_a.allocated())
        mod_writ::error_stop({"Error allocating bank data: the layers of a bank section are already allocated",
                              "Subroutine MSB_ALLOC_SED_BANK_XS_LAYER"});
    rec.num_layer_l = num_left;
    rec.num_layer_r = num_right;
    // With 3 layers left and 5 right, input gets 5 layers and 6 boundaries, so either bank fits in
    // it, while left keeps 4 boundaries.
    rec.num_layer_max = std::max(num_left, num_right);
    alloc_table(rec.input, rec.num_layer_max);
    alloc_table(rec.left, num_left);
    alloc_table(rec.right, num_right);
    // The input table keeps the larger count; the banks' tables their own.
    rec.left.num_layer = num_left;
    rec.right.num_layer = num_right;
}

}  // namespace wep::mod_sed_bank

namespace wep::mod_nsed {

int32_t sed_nfract = 0;
Fixed1<double, num_class_max> sed_diam, sed_diam_low, sed_diam_upp, den_bulk, mass_alayer, conc_t;
double spec_grav = 0.0, temperature = 0.0;
// The variables are listed by name, so one added above must be added here to be covered by the
// reset.
WEP_KEEP_INITIAL(sed_nfract, sed_diam, sed_diam_low, sed_diam_upp, den_bulk, mass_alayer, conc_t, spec_grav,
                 temperature);

}  // namespace wep::mod_nsed

namespace wep::mod_sed_bank {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(sed_bank_xs_a, num_sbx, i_method_erosion, i_method_grain, i_method_sed_capacity, cintbaseelevations,
                 sed_bank_time_steps_bank, sed_bank_threshold, num_xy, num_sed_bank, sed_bank_con, vol_linear_eroded_a,
                 mass_linear_eroded_a);
}  // namespace wep::mod_sed_bank
