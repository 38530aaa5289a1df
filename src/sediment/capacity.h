// Transport capacity of a sediment cross section: the dispatcher and the per-section
// routines of the seven transport functions (common scheme: subsections with flow,
// classes with a fraction, Colby factor, slot totals).
//
//   sed_trans_pot             dispatcher: grain shear, d_g, sand fraction, the selected
//                             function (on the run's classes in use), slot 0 and the
//                             method number
//   sed_trans_pot_reads_diameters  whether the dispatcher reads the gradations' diameters
//   sed_acker_white           function 1 (slot 1)
//   sed_engelund_hansen       function 2
//   sed_laursen               function 3
//   sed_meyer_peter_mueller   function 4 (also called by the Toffaleti routine for MPM-Toffaleti)
//   sed_toffaleti             function 5, with the zone loads in g_toff_zone_a
//   sed_yang                  function 6
//   sed_wiclcock              function 7 (Wilcock-Crowe, actual fractions, no Colby factor)
//   sed_function_on           whether the set selects function m (1..7)
//   sed_function              function m (1..7) by its number
//   sed_slot_totals           totals of a slot (element 0 and per subsection)
//   sed_silt_pot              silt potential: does nothing (nothing in the run calls it)
//
// Reads sed_con, the parameter set, sed_sta.num_sub, the hydraulics sed_c, the gradations
// and the grain-class tables (mod_sed::g_spec_g_a, unit_wt_water); writes the capacity
// record sed_o and sed_c.shear_vel_grain_a. Units: ft, ft/s, ft3/s, tons/day.
#pragma once

#include "state/mod_sed.h"
#include "sediment/sed_formula_records.h"

namespace wep {

void sed_trans_pot(const sed_con_rec& con, const sed_i& set, const sed_sta& sta, const sed_grade& grade,
                   const sed_grade& grade_pot, sed_c& hyd, sed_o& cap,
                   const Fixed1<sed_class_size, num_class_max>& class_size);

// Whether sed_trans_pot under set reads the diameters of its gradations (d90 to d10): every
// function reads them but Engelund-Hansen, and so do the grain shear methods and the Colby
// factor.
bool sed_trans_pot_reads_diameters(const sed_i& set);

void sed_acker_white(const sed_con_rec& con, float q2, const sed_i& set, const sed_sta& sta, const sed_grade& grade,
                     const sed_c& hyd, sed_o& cap, const Fixed1<sed_class_size, num_class_max>& class_size);
// The classes of a capacity call whose values its caller reads.
struct sed_class_span {
    int first = 1;
    int last = num_class_max;
};

// Classes outside span (the bed updates read only the run's classes in use) are left
// undefined; an empty intersection with the function's own classes computes them all.
void sed_engelund_hansen(const sed_con_rec& con, float q2, const sed_i& set, const sed_sta& sta, float d_g, bool hiding,
                         const sed_grade& grade, const sed_c& hyd, sed_o& cap,
                         const Fixed1<sed_class_size, num_class_max>& class_size, sed_class_span span = {});
void sed_laursen(const sed_con_rec& con, float q2, const sed_i& set, const sed_sta& sta, float d_g, bool hiding,
                 const sed_grade& grade, const sed_c& hyd, sed_o& cap,
                 const Fixed1<sed_class_size, num_class_max>& class_size);
void sed_meyer_peter_mueller(const sed_con_rec& con, float q2, const sed_i& set, const sed_sta& sta, float d_g,
                             bool hiding, const sed_grade& grade, const sed_c& hyd, sed_o& cap,
                             const Fixed1<sed_class_size, num_class_max>& class_size);
void sed_toffaleti(const sed_con_rec& con, float q2, const sed_i& set, const sed_sta& sta, float d_g, bool hiding,
                   const sed_grade& grade, const sed_c& hyd, sed_o& cap,
                   const Fixed1<sed_class_size, num_class_max>& class_size);
void sed_yang(const sed_con_rec& con, float q2, const sed_i& set, const sed_sta& sta, float d_g, bool hiding,
              const sed_grade& grade, const sed_c& hyd, sed_o& cap,
              const Fixed1<sed_class_size, num_class_max>& class_size);
void sed_wiclcock(const sed_con_rec& con, float q2, const sed_i& set, const sed_sta& sta, float d_g,
                  const sed_grade& grade, float fs, const sed_c& hyd, sed_o& cap,
                  const Fixed1<sed_class_size, num_class_max>& class_size);

// Number of transport functions (1 Ackers-White .. 7 Wilcock); each has the slot of its number.
constexpr int num_sed_function = 7;

// The parameter set's switch of each transport function, function m at m - 1.
inline constexpr bool sed_i::*sed_function_switch[num_sed_function] = {
    &sed_i::is_aw, &sed_i::is_eh, &sed_i::is_laursen, &sed_i::is_mpm, &sed_i::is_toff, &sed_i::is_yang, &sed_i::is_wilcock};

// Whether the parameter set selects transport function m (1..7).
inline bool sed_function_on(const sed_i& set, int m) {
    return m >= 1 && m <= num_sed_function && set.*sed_function_switch[m - 1];
}

// Transport function m (1..7) into cap: functions 1 to 6 take the gradation grade_pot,
// Wilcock (7) the actual gradation grade and the sand fraction fs. Engelund-Hansen
// computes only the classes of span; the other functions compute all their classes (their
// fall velocities and zone loads by class and the shear velocity of their last class are
// results of the section).
void sed_function(int m, const sed_con_rec& con, float q2, const sed_i& set, const sed_sta& sta, float d_g,
                  bool hiding, const sed_grade& grade, const sed_grade& grade_pot, float fs, const sed_c& hyd,
                  sed_o& cap, const Fixed1<sed_class_size, num_class_max>& class_size, sed_class_span span = {});

// Totals of slot (1..8) over subsections 1..nsub.
void sed_slot_totals(sed_o& cap, int slot, int nsub);

// The silt potential routine of the function family: it has no arguments and does nothing.
void sed_silt_pot();

}  // namespace wep
