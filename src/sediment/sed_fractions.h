// Grain fractions, characteristic diameters and the Gessler armour stability.
//
//   sed_fraction     class fractions of a layer's masses (extra mass in the denominator)
//   sed_get_diam     D90, D84, D65, D50, D16, D10 of the three gradations of a record
//   sed_get_diam_one the same of one gradation (1 to 3) of a record, the others untouched
//   sed_diam_of_fractions  the same of 20 class fractions given alone (no record)
//   sed_get_diam_kept, sed_diam_of_fractions_kept  the same through records kept with a
//                    section: computed only when the fractions or class sizes differ bit
//                    for bit from those the record was kept with; with the curve sizes
//                    taken once (sed_diam_curve_sizes) for several gradations
//   sed_gessler_bsf  Gessler stability of the cover layer into sed_xs.gessler_bsf
//   sed_sae_surface_armor  the tractive force and the critical coefficient of a section,
//                    returned (nothing in the run calls it)
//
// Reads mod_sed::class_size_a, is_pf_geo_mean, g_spec_g_a, unit_wt_water and
// mod_data::gravity. Units: ft, tons, lb/ft2, ft2/s.
#pragma once

#include "state/mod_sed.h"
#include "sediment/sed_formula_records.h"

namespace wep {

// mass(1..20) tons; fractions(1..20) written (all 20: 0 outside first..last).
void sed_fraction(const float* mass, float extra, Fixed1<float, num_class_max>& fractions, int first, int last,
                  bool use_extra);
void sed_get_diam(sed_grade& grade, const Fixed1<sed_class_size, num_class_max>& class_size);
void sed_get_diam_one(sed_grade& grade, int g, const Fixed1<sed_class_size, num_class_max>& class_size);

// D90, D84, D65, D50, D16, D10 (ft, in that order) of the class fractions f (classes 1..20):
// those sed_get_diam_one gives for a gradation holding f.
struct sed_diameters {
    float d90 = 0.0f, d84 = 0.0f, d65 = 0.0f, d50 = 0.0f, d16 = 0.0f, d10 = 0.0f;
};
sed_diameters sed_diam_of_fractions(const Fixed1<float, num_class_max>& f,
                                    const Fixed1<sed_class_size, num_class_max>& class_size);
// sed_get_diam through kept; sed_diam_of_fractions with kept.
void sed_get_diam_kept(sed_grade& grade, const Fixed1<sed_class_size, num_class_max>& class_size,
                       sed_grade_diam_kept& kept);
sed_diameters sed_diam_of_fractions_kept(const Fixed1<float, num_class_max>& f,
                                         const Fixed1<sed_class_size, num_class_max>& class_size,
                                         sed_diam_kept& kept);
// The class sizes (ft) the percent-finer curves of the diameters stand on, for several
// gradations of one set of classes: the same diameters as with class_size itself.
struct sed_curve_sizes {
    Fixed1<float, num_class_max> v;
};
sed_curve_sizes sed_diam_curve_sizes(const Fixed1<sed_class_size, num_class_max>& class_size);
sed_diameters sed_diam_of_fractions_kept(const Fixed1<float, num_class_max>& f, const sed_curve_sizes& sizes,
                                         sed_diam_kept& kept);
void sed_gessler_bsf(const sed_con_rec& con, const sed_i& set, const sed_c& hyd, sed_xs& xs, float extra,
                     bool use_extra);

// The values sed_sae_surface_armor returns: the actual tractive force gamma_w R S (lb/ft2)
// and the critical coefficient 0.047 gamma_w (s - 1) (lb/ft3; times a diameter in ft it is
// the critical shear stress), s the specific gravity of the sediment as a whole.
struct sed_sae_armor {
    float tau_actual = 0.0f;     // lb/ft2
    float tau_crit_coef = 0.0f;  // lb/ft3
};
// The first two arguments are not used; R is the hydraulic radius of the movable bed
// (subsection 2) and S the energy slope of hyd.
sed_sae_armor sed_sae_surface_armor(const sed_con_rec& con, const sed_xs& xs, const sed_c& hyd);

// Probability that a grain stays at rest at the ratio tau_c / tau (table, end segments
// extrapolated below 0, constant 0.95 beyond 2.5).
float sed_gessler_probability(float taur);

}  // namespace wep
