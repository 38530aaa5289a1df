// Erosion and failure of one bank for one computation increment, on the bank record.

#include "sediment/bank_erosion.h"

#include <algorithm>
#include <cmath>

#include "sediment/bank_failure.h"
#include "sediment/bank_geometry.h"
#include "sediment/bank_scour.h"

namespace wep::bank {

int32_t bank_grain_classes() {
    int32_t fines = 0;
    double low = static_cast<double>(1.953125E-6f);
    for (int32_t k = 1; k <= num_class_max; ++k) {
        mod_nsed::sed_diam_low(k) = low;
        mod_nsed::sed_diam_upp(k) = 2.0 * low;
        mod_nsed::sed_diam(k) = std::sqrt(low * 2.0 * low);
        mod_nsed::den_bulk(k) = 2650.0;
        if (mod_nsed::sed_diam_upp(k) <= static_cast<double>(6.25E-5f)) fines = k;
        low *= 2.0;
    }
    return fines;
}

bank_erosion_out sed_bank_erosion(const sed_bank_con_rec& con, sed_bank_xs& rec, bool roots, int32_t nl,
                                  const Array1<sed_bank_root>& root_records) {
    sed_bank_side& w = rec.input;
    bank_erosion_out res;
    // Root work arrays of this bank: the root routine clears and fills layers 1..nl.
    Array1<double> root_cohesion_a, root_strength_a;
    if (roots && nl > 0) {
        root_cohesion_a.allocate(nl);
        root_strength_a.allocate(nl);
    }
    // Results and work arrays of the bank, cleared.
    w.ly_pt_a.allocate(nl + 1);
    w.ly_area_toe_a.allocate(std::max(1, nl));
    w.ly_area_fail_a.allocate(std::max(1, nl));
    rec.num_fines = bank_grain_classes();
    w.threshold = static_cast<double>(mod_sed_bank::sed_bank_threshold);

    // The bank's profile and layers, its own layer count only.
    bank_profile prof{.intnumberofpoints = rec.num_pts, .inttoppoint = rec.num_top, .inttoepoint = rec.num_toe,
                      .adblstation = rec.sta_a, .adblelevation = rec.el_a};
    // The bed point beyond the toe is always read by toe scour.
    const long need = std::max<long>(rec.num_toe + 1, rec.num_pts);
    if (prof.adblstation.ubound() < need) {
        prof.adblstation.grow(need);
        prof.adblelevation.grow(need);
    }
    bank_layers lay;
    lay.allocate(nl);
    for (int32_t k = 1; k <= nl + 1; ++k) lay.adbllayerelevation(k) = w.el_layer_a(k);
    for (int32_t k = 1; k <= nl; ++k) {
        lay.adblunitweight(k) = w.unit_wt_a(k);
        lay.adblcohesion(k) = w.cohesion_a(k);
        lay.adblfrictionangle(k) = w.phi_a(k);
        lay.adblphib(k) = w.phi_b_a(k);
    }
    setbanklayerintersect(nl + 1, prof.intnumberofpoints, prof.adblstation, prof.adblelevation, prof.inttoppoint,
                          lay.adbllayerstation, lay.adbllayerelevation);

    bank_toe_soil soil;
    soil.adbllayerfraction.allocate(std::max(1, nl), num_class_max);
    soil.adblfallvelocity.allocate(std::max(1, nl), num_class_max);
    soil.adblcriticalshear.allocate(std::max(1, nl));
    soil.adblerodibility.allocate(std::max(1, nl));
    soil.adbld50.allocate(std::max(1, nl));
    soil.adblsupply.allocate(num_class_max);
    for (int32_t k = 1; k <= nl; ++k) {
        for (int32_t j = 1; j <= num_class_max; ++j) {
            soil.adbllayerfraction(k, j) = w.frac_a(k, j);
            soil.adblfallvelocity(k, j) = w.w_fall_a.allocated() ? w.w_fall_a(k, j) : 0.0;
        }
        soil.adblcriticalshear(k) = w.tau_c_a(k);
        soil.adblerodibility(k) = w.erod_a(k);
        soil.adbld50(k) = w.d50_mm_a(k);
    }
    soil.intnumfines = rec.num_fines;
    soil.dblfinesthreshold = w.threshold;
    soil.dblscourexponent = 1.0;

    bank_scour_flow flow{.dblmanningn = rec.mann_n, .dblbedshear = rec.shear, .dblslope = rec.slope,
                         .dbltimestep = con.time_step_sec, .dblsectionvelocity = rec.vel, .dblwaterelevation = rec.wsel,
                         .dblwaterbankintersectstation = rec.sta_water_bank};
    bank_scour_out sc;
    sc.adblerodedvolume.allocate(num_class_max);
    sc.adblerodedarea.allocate(std::max(1, nl));
    bankscour(prof, lay, soil, flow, sc);
    rec.wsel = flow.dblwaterelevation;
    rec.sta_water_bank = flow.dblwaterbankintersectstation;
    for (int32_t k = 1; k <= nl; ++k) w.ly_area_toe_a(k) = sc.adblerodedarea(k);
    res.sta_toe = sc.sta_toe;
    res.el_toe = sc.el_toe;
    res.sta_top = sc.sta_top;
    res.el_top = sc.el_top;

    if (rec.num_step >= mod_sed_bank::sed_bank_time_steps_bank) {
        res.failure_checked = true;
        Array1<double> base_wt(std::max(1, nl));
        for (int32_t k = 1; k <= nl; ++k) base_wt(k) = w.unit_wt_0_a(k);
        setbulkunitweight(nl, lay.adbllayerelevation, rec.el_gw, base_wt, lay.adblunitweight);
        for (int32_t k = 1; k <= nl; ++k) w.unit_wt_a(k) = lay.adblunitweight(k);
        // The failure search judges the face that the toe scour left, under the water of
        // the increment: its water's edge is taken on that face. Toe scour hands back the
        // edge of the face it started from, which lies channelward of a retreated face by
        // the retreat: the water between would count as standing on the block and the
        // confining force would lean on the old face. A dry toe keeps the water off the
        // bank (the edge at the toe, so that no slice reaches beyond it).
        if (prof.adblelevation(prof.inttoepoint) < rec.wsel) {
            bool bankfull = false;
            rec.sta_water_bank = setwaterbankintersect(prof, rec.wsel, bankfull);
        } else {
            rec.sta_water_bank = prof.adblstation(prof.inttoepoint);
        }
        bank_water water;
        water.dblwatertable = rec.el_gw;
        water.dblwaterbankintersectstation = rec.sta_water_bank;
        water.dblwaterelevation = rec.wsel;
        Array1<double> failed_volume(num_class_max), failed_area(std::max(1, nl));
        Array2<double> frac(std::max(1, nl), num_class_max);
        for (int32_t k = 1; k <= nl; ++k)
            for (int32_t j = 1; j <= num_class_max; ++j) frac(k, j) = w.frac_a(k, j);
        bank_root_args ra;
        ra.blnroots = roots;
        ra.introotlayers = nl;
        ra.roots = &root_records;
        ra.adblriproot = &root_cohesion_a;
        ra.adblwu = &root_strength_a;
        const bank_failure_result f = bankfailure(prof, lay, frac, water, failed_volume, failed_area, ra);
        w.fos = f.dblbestfos;
        res.intbestfppoint = f.intfppoint;
        if (f.failed)
            for (int32_t k = 1; k <= nl; ++k) w.ly_area_fail_a(k) = failed_area(k);
    }
    for (int32_t k = 1; k <= nl + 1; ++k) w.ly_pt_a(k) = lay.adbllayerstation(k);
    // The changed profile back into the record.
    if (rec.sta_a.ubound() < prof.intnumberofpoints) {
        rec.sta_a.grow(prof.intnumberofpoints);
        rec.el_a.grow(prof.intnumberofpoints);
    }
    for (int32_t i = 1; i <= prof.intnumberofpoints; ++i) {
        rec.sta_a(i) = prof.adblstation(i);
        rec.el_a(i) = prof.adblelevation(i);
    }
    rec.num_pts = prof.intnumberofpoints;
    rec.num_top = prof.inttoppoint;
    rec.num_toe = prof.inttoepoint;
    return res;
}

}  // namespace wep::bank
