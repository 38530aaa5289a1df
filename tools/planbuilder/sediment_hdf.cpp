// The group "/Sediment" of the plan HDF5 file.
//
//   /Sediment                       "Transport Function", "Sorting Method", "Fall Velocity
//                                   Method" (strings of 32 characters)
//     Options/Mixing Parameters     "Shape Factor", exchange fractions, "Copeland Option",
//                                   "Active Layer Method", "Active Multiplier", "Exchange
//                                   Increment Method", "Capacity Partitioning Method",
//                                   "Capacity Percentage"
//     Options/Transport Calibration "Calibration Method", "Use Calibration Factors",
//                                   "Toff FV Limit"; groups "Coefficents" (with "AW", "LC",
//                                   "MPM", "WC") and "Ratios"
//     Options/Bed Change            "Fill Channel MBL", "OB_SPI_Erode", "Widen CEM";
//                                   "XS Specific"/"Properties" [N][4]
//     Options/Cohesive Parameters   "Cohesive Method"; "Global Parameters" [3][4]
//     Grain Class Data              "Grain Class Bounds" [20][3] (mm), "Density Data"
//                                   [20][3], "Settling Depth" [20]
//     Sediment Control Volume       "Movable Bed Limits" [N][M], "Bottom" [N][2]
//     Bed Gradation Data            "Base Gradation" [N][20], "Base Cohesive" [N][5],
//                                   "Cover Gradation" [N][20] with "Layer Thickness"
//     XS Parameters                 "Subsidence" [N], "Observed Data" [N], "Pass Through" [N]
//     Boundary Conditions/Sediment Time Series/"River: r Reach: x RS: s"
//                                   "Loads" [n][2], "Start Time Type", "Fixed Start Date",
//                                   "Fixed Start Time", "Gradation Data" [21][m]
// N is the number of cross-section nodes (type 1), one row each in node order. Real
// datasets and attributes are 32-bit floats; a blank value is the undefined 3.4E38.
// Strings are fixed-length and blank-padded. A 2D-only plan gets the option groups and
// the grain classes only.
#include <hdf5.h>

#include <cmath>
#include <functional>
#include <stdexcept>

#include "planbuilder/plan_model.h"
#include "planbuilder/sediment.h"
#include "planbuilder/sediment_units.h"

namespace wep::planbuilder {

namespace {

// HDF5 reports failure through negative return values rather than exceptions, so each status
// passes through here to become a runtime_error. `what` is normally the name of the object being
// written.
void check(herr_t e, const std::string& what) {
    if (e < 0) throw std::runtime_error("HDF5 error while writing " + what);
}
// The same test for calls that return an identifier. It hands the identifier back, so a create or
// open call can be wrapped in place; the caller still has to close it.
hid_t checked(hid_t id, const std::string& what) {
    if (id < 0) throw std::runtime_error("HDF5 error while creating " + what);
    return id;
}

// Creates one level only: the default link properties do not build missing parents, and a name
// that already exists in `loc` makes the call fail and throw. The returned group stays open and
// the caller closes it.
hid_t group(hid_t loc, const char* name) {
    hid_t p = checked(H5Pcreate(H5P_GROUP_CREATE), name);
    // Without tracked times the object header carries no creation or modification stamps, so the
    // time of the run does not show up in the group.
    check(H5Pset_obj_track_times(p, false), name);
    hid_t g = checked(H5Gcreate2(loc, name, H5P_DEFAULT, p, H5P_DEFAULT), name);
    H5Pclose(p);
    return g;
}

// A scalar string attribute of exactly `size` characters, blank-padded.
void attr_text(hid_t loc, const char* name, const std::string& value, std::size_t size) {
    // Longer text is cut and shorter text filled with spaces, so the buffer holds exactly the
    // `size` bytes that H5Awrite reads. "Fixed" written with size 32 becomes those 5 letters plus
    // 27 spaces.
    std::string buf = value.substr(0, size);
    buf.resize(size, ' ');
    hid_t t = checked(H5Tcopy(H5T_C_S1), name);
    check(H5Tset_size(t, size), name);
    // Space padding tells readers that no terminating null is stored, which lets a text use all
    // `size` characters, as the 4-character start time does.
    check(H5Tset_strpad(t, H5T_STR_SPACEPAD), name);
    hid_t sp = checked(H5Screate(H5S_SCALAR), name);
    hid_t a = checked(H5Acreate2(loc, name, t, sp, H5P_DEFAULT, H5P_DEFAULT), name);
    check(H5Awrite(a, t, buf.data()), name);
    H5Aclose(a);
    H5Sclose(sp);
    H5Tclose(t);
}
// The option texts are held in 32 characters.
void attr_keyword(hid_t loc, const char* name, const std::string& value) { attr_text(loc, name, value, 32); }

void attr_real(hid_t loc, const char* name, double v) {
    const float f = static_cast<float>(v);
    hid_t sp = checked(H5Screate(H5S_SCALAR), name);
    hid_t a = checked(H5Acreate2(loc, name, H5T_IEEE_F32LE, sp, H5P_DEFAULT, H5P_DEFAULT), name);
    check(H5Awrite(a, H5T_NATIVE_FLOAT, &f), name);
    H5Aclose(a);
    H5Sclose(sp);
}
// An empty optional leaves the attribute out altogether. That differs from the datasets, where a
// row must keep its width and a blank is stored as undefined_value.
void attr_opt(hid_t loc, const char* name, const std::optional<double>& v) {
    if (v) attr_real(loc, name, *v);
}

// Shared by the real and integer writers. The null maximum dimensions fix the extent at `dims`.
// The property list and dataspace can be closed once the dataset exists, but the returned dataset
// is the caller's to close.
hid_t dataset_create(hid_t loc, const char* name, hid_t type, const std::vector<hsize_t>& dims) {
    hid_t sp = checked(H5Screate_simple(static_cast<int>(dims.size()), dims.data(), nullptr), name);
    hid_t p = checked(H5Pcreate(H5P_DATASET_CREATE), name);
    check(H5Pset_obj_track_times(p, false), name);
    hid_t ds = checked(H5Dcreate2(loc, name, type, sp, H5P_DEFAULT, p, H5P_DEFAULT), name);
    H5Pclose(p);
    H5Sclose(sp);
    return ds;
}
// A dataset of 32-bit reals, row-major (first dimension slowest).
void dataset_real(hid_t loc, const char* name, const std::vector<float>& v, const std::vector<hsize_t>& dims,
                  const std::function<void(hid_t)>& attrs = {}) {
    hid_t ds = dataset_create(loc, name, H5T_IEEE_F32LE, dims);
    // H5S_ALL transfers the full extent, so `v` must hold as many values as the product of `dims`;
    // a shorter vector would be read past its end. With no values the write is skipped, and the
    // dataset still exists with its zero-sized shape.
    if (!v.empty()) check(H5Dwrite(ds, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()), name);
    // The callback attaches attributes while the dataset is still open. It must not close the
    // handle, because that happens on the next line.
    if (attrs) attrs(ds);
    H5Dclose(ds);
}
void dataset_int(hid_t loc, const char* name, const std::vector<int32_t>& v, const std::vector<hsize_t>& dims) {
    hid_t ds = dataset_create(loc, name, H5T_STD_I32LE, dims);
    if (!v.empty()) check(H5Dwrite(ds, H5T_NATIVE_INT32, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()), name);
    H5Dclose(ds);
}

// Turns an optional into a cell value, so that a blank still takes up its place in the row.
float blank_or(const SedValue& v) { return v ? static_cast<float>(*v) : undefined_value; }

// Writes what does not depend on cross-sections, and so runs for 2D-only plans as well. It must
// come before the "Bed Change" step of write_plan_sediment, which reopens the "Options" group
// created here.
void write_options(const Sediment& s, bool metric, hid_t sed) {
    attr_keyword(sed, "Transport Function", s.transport_function);
    attr_keyword(sed, "Sorting Method", s.sorting_method);
    attr_keyword(sed, "Fall Velocity Method", s.fall_velocity_method);

    hid_t opt = group(sed, "Options");
    hid_t mix = group(opt, "Mixing Parameters");
    attr_real(mix, "Shape Factor", s.shape_factor);
    attr_opt(mix, "Exchange Inc Bed Fraction", s.exchange_bed_fraction);
    attr_opt(mix, "Exchange Inc Active Fraction", s.exchange_active_fraction);
    attr_real(mix, "Copeland Option", s.copeland_option ? 1.0 : 0.0);
    attr_keyword(mix, "Active Layer Method", s.active_layer_method);
    attr_opt(mix, "Active Multiplier", s.active_multiplier);
    attr_keyword(mix, "Exchange Increment Method", s.exchange_method);
    attr_real(mix, "Capacity Partitioning Method", s.capacity_partitioning ? 1.0 : 0.0);
    // The percentage is written only when partitioning is on; otherwise the attribute is absent
    // rather than zero.
    if (s.capacity_partitioning) attr_real(mix, "Capacity Percentage", s.capacity_percentage);
    H5Gclose(mix);

    const SedCalibration& c = s.calibration;
    hid_t cal = group(opt, "Transport Calibration");
    attr_real(cal, "Calibration Method", c.by_coefficients ? 1.0 : 0.0);
    // This flag and the next store true as -1.0, while "Calibration Method" above uses 1.0. The
    // two conventions are not interchangeable in the file.
    attr_real(cal, "Use Calibration Factors", c.use ? -1.0 : 0.0);
    attr_real(cal, "Toff FV Limit", s.toffaleti_fv_limit ? -1.0 : 0.0);
    hid_t coef = group(cal, "Coefficents");
    hid_t aw = group(coef, "AW");
    attr_opt(aw, "A", c.aw_a);
    attr_opt(aw, "C", c.aw_c);
    attr_opt(aw, "m", c.aw_m);
    H5Gclose(aw);
    hid_t lc = group(coef, "LC");
    attr_opt(lc, "tc", c.lc_tc);
    attr_opt(lc, "C", c.lc_c);
    attr_opt(lc, "m", c.lc_m);
    H5Gclose(lc);
    hid_t mpm = group(coef, "MPM");
    attr_opt(mpm, "tc", c.mpm_tc);
    attr_opt(mpm, "C", c.mpm_c);
    attr_opt(mpm, "m", c.mpm_m);
    H5Gclose(mpm);
    // The group has no attributes, so it is created and closed in one step.
    H5Gclose(group(coef, "WC"));
    H5Gclose(coef);
    hid_t rat = group(cal, "Ratios");
    attr_opt(rat, "Transport Ratio", c.transport_ratio);
    attr_opt(rat, "Mobility Ratio", c.mobility_ratio);
    H5Gclose(rat);
    H5Gclose(cal);

    hid_t coh = group(opt, "Cohesive Parameters");
    attr_keyword(coh, "Cohesive Method", s.cohesive_method);
    // Twelve zeros form the 3 by 4 table. The loop fills indices 0 to 3, which is the first row,
    // and the other two rows stay zero.
    std::vector<float> gp(12, 0.0f);
    for (int k = 0; k < 4; ++k) gp[static_cast<std::size_t>(k)] = static_cast<float>(s.cohesive_parameters[static_cast<std::size_t>(k)]);
    dataset_real(coh, "Global Parameters", gp, {3, 4});
    H5Gclose(coh);
    H5Gclose(opt);

    hid_t gc = group(sed, "Grain Class Data");
    std::vector<float> b, dens, sd;
    for (int k = 0; k < 20; ++k) {
        for (int c3 = 0; c3 < 3; ++c3) b.push_back(static_cast<float>(s.grains.bounds[static_cast<std::size_t>(k)][static_cast<std::size_t>(c3)]));
        // Each class adds one row of three values: two zeros, then the unit weight after
        // conversion by lb_ft3. For class k the weight therefore lands at index 3 * k + 2.
        dens.insert(dens.end(), {0.0f, 0.0f, static_cast<float>(sed_units::lb_ft3(metric, s.grains.unit_weight[static_cast<std::size_t>(k)]))});
        sd.push_back(static_cast<float>(s.grains.settling_depth[static_cast<std::size_t>(k)]));
    }
    dataset_real(gc, "Grain Class Bounds", b, {20, 3});
    dataset_real(gc, "Density Data", dens, {20, 3});
    dataset_real(gc, "Settling Depth", sd, {20});
    H5Gclose(gc);
}

// The sediment entry of each cross-section node, in node order (nullptr: none given).
struct SectionRow {
    const SedSection* sed = nullptr;
    const CrossSection* xs = nullptr;  // in feet
};
// Pairs every cross-section node with its geometry and, if one matches, its sediment entry. The
// rows hold pointers into `m` and `s`, so both must outlive the result and stay unmodified while
// it is in use.
std::vector<SectionRow> section_rows(const PlanModel& m, const Sediment& s) {
    std::vector<SectionRow> rows;
    for (const ModelNode& nd : m.nodes) {
        if (nd.type != node_type_xs) continue;
        // The node's `xs` number counts from 1, hence the subtraction. The entry found gives the
        // reach index and the section index within that reach.
        const auto& [r, k] = m.xs[static_cast<std::size_t>(nd.xs - 1)];
        const Reach& rc = m.d.reaches[static_cast<std::size_t>(r)];
        SectionRow row;
        row.xs = &rc.sections[static_cast<std::size_t>(k)];
        // River, reach and station must all be equal for a match. The loop does not stop at the
        // first hit, so with duplicate entries the last one wins; with none, `sed` stays null and
        // defaults are written later.
        for (const auto& x : s.sections)
            if (x.at.river == rc.river && x.at.reach == rc.name && x.at.station == row.xs->station) row.sed = &x;
        rows.push_back(row);
    }
    return rows;
}

// One pass over the rows fills all the arrays together, so row i means the same node in each
// dataset. Every branch must therefore push a fixed number of values per node, even when a node
// has no sediment entry.
void write_sections(const PlanModel& m, const Sediment& s, hid_t sed, hid_t bed_change) {
    const double L = m.d.metric ? 0.3048 : 1.0;  // ft (the converted model) -> plan length unit
    const auto rows = section_rows(m, s);
    const hsize_t n = rows.size();
    // The widest section sets the column count for all rows. Starting at 1 leaves room for the
    // bank-station pair used when a section gives no ranges.
    std::size_t ranges = 1;
    bool cover = false;
    for (const auto& r : rows)
        if (r.sed) {
            ranges = std::max(ranges, r.sed->movable.size());
            cover = cover || r.sed->has_cover;
        }
    std::vector<float> mbl, bottom, base, coh, cov, subs, obs, props;
    std::vector<int32_t> pass;
    for (const auto& r : rows) {
        const SedSection* x = r.sed;
        std::vector<std::pair<double, double>> mv;
        // Given limits are taken as they are. Without them the bank stations stand in, multiplied
        // by L because the model geometry is in feet: a bank at 100 ft becomes 30.48 in a metric
        // plan.
        if (x && !x->movable.empty()) mv = x->movable;
        else mv = {{r.xs->bank_l * L, r.xs->bank_r * L}};
        // Pads each row to 2 * ranges values. With ranges = 2, a section with a single range
        // writes left, right, undefined, undefined.
        for (std::size_t k = 0; k < ranges; ++k) {
            mbl.push_back(k < mv.size() ? static_cast<float>(mv[k].first) : undefined_value);
            mbl.push_back(k < mv.size() ? static_cast<float>(mv[k].second) : undefined_value);
        }
        bottom.push_back(x ? blank_or(x->max_depth) : undefined_value);
        bottom.push_back(x ? blank_or(x->min_elevation) : undefined_value);
        for (std::size_t k = 0; k < 20; ++k) {
            // Cover values are collected for every node even if no section has a cover, which
            // keeps the array at 20 values per node; whether it is written is decided once, after
            // the loop.
            base.push_back(x && x->has_base ? blank_or(x->base[k]) : undefined_value);
            cov.push_back(x && x->has_cover ? blank_or(x->cover[k]) : undefined_value);
        }
        for (std::size_t k = 0; k < 5; ++k)
            coh.push_back(x && x->cohesive ? static_cast<float>((*x->cohesive)[k]) : undefined_value);
        // Subsidence and the pass-through flag default to zero for a node without an entry, unlike
        // the neighbouring columns, which default to undefined.
        subs.push_back(x ? static_cast<float>(x->subsidence) : 0.0f);
        obs.push_back(x ? blank_or(x->observed) : undefined_value);
        pass.push_back(x && x->pass_through ? 1 : 0);
        // The first column is 0 in both branches; the three template values follow it, or three
        // undefined values if the section has no template.
        if (x && x->template_) {
            props.insert(props.end(), {0.0f, static_cast<float>((*x->template_)[0]), static_cast<float>((*x->template_)[1]),
                                       static_cast<float>((*x->template_)[2])});
        } else {
            props.insert(props.end(), {0.0f, undefined_value, undefined_value, undefined_value});
        }
    }
    hid_t cv = group(sed, "Sediment Control Volume");
    dataset_real(cv, "Movable Bed Limits", mbl, {n, 2 * ranges});
    dataset_real(cv, "Bottom", bottom, {n, 2});
    H5Gclose(cv);
    hid_t bg = group(sed, "Bed Gradation Data");
    dataset_real(bg, "Base Gradation", base, {n, 20});
    dataset_real(bg, "Base Cohesive", coh, {n, 5});
    // The dataset is left out unless at least one section has a cover. Where it is written,
    // sections without one appear as rows of undefined values, and the thickness is attached as an
    // attribute if given.
    if (cover)
        dataset_real(bg, "Cover Gradation", cov, {n, 20}, [&](hid_t ds) { attr_opt(ds, "Layer Thickness", s.cover_thickness); });
    H5Gclose(bg);
    hid_t xp = group(sed, "XS Parameters");
    dataset_real(xp, "Subsidence", subs, {n});
    dataset_real(xp, "Observed Data", obs, {n});
    dataset_int(xp, "Pass Through", pass, {n});
    H5Gclose(xp);
    hid_t xs = group(bed_change, "XS Specific");
    dataset_real(xs, "Properties", props, {n, 4});
    H5Gclose(xs);
}

void write_series(const PlanModel& m, const Sediment& s, hid_t sed) {
    hid_t bc = group(sed, "Boundary Conditions");
    bool any = false;
    // The series group is created only if some load has a series, so "Boundary Conditions" may be
    // left empty.
    for (const auto& l : s.loads) any = any || l.series.has_value();
    if (any) {
        hid_t ts = group(bc, "Sediment Time Series");
        for (const auto& l : s.loads) {
            if (!l.series) continue;
            // The location text is the group name, so two loads with a series at the same location
            // would collide and the second creation would throw.
            const std::string name = "River: " + l.at.river + " Reach: " + l.at.reach + " RS: " + l.at.station;
            hid_t g = group(ts, name.c_str());
            const SedLoadSeries& ser = *l.series;
            std::vector<float> loads;
            // Each interval becomes one row: its first value unchanged, then the load converted by
            // `tons`.
            for (const auto& [d, v] : ser.intervals) loads.insert(loads.end(), {static_cast<float>(d), static_cast<float>(sed_units::tons(m.d.metric, v))});
            dataset_real(g, "Loads", loads, {ser.intervals.size(), 2});
            if (ser.fixed_start) {
                attr_text(g, "Start Time Type", "Fixed", 5);
                // The text is cut by position: characters 0 to 8 are the date, character 9 is
                // skipped and 10 to 13 are the time. "01JAN2000 0600" gives "01JAN2000" and
                // "0600".
                attr_text(g, "Fixed Start Date", ser.fixed_start->substr(0, 9), 9);
                attr_text(g, "Fixed Start Time", ser.fixed_start->substr(10, 4), 4);
            } else {
                attr_text(g, "Start Time Type", "Simulation", 10);
            }
            const std::size_t e = ser.gradation.size();
            // Entries are columns here, not rows: value k of entry j sits at k * e + j. With e =
            // 3, value 2 of entry 1 goes to index 7. An empty gradation gives a dataset of 21 by
            // 0.
            std::vector<float> grad(21 * e);
            for (std::size_t j = 0; j < e; ++j) {
                // Row 0 holds the load of each entry and is the only row converted to tons; the 20
                // values below it are copied unconverted.
                grad[j] = static_cast<float>(sed_units::tons(m.d.metric, ser.gradation[j][0]));
                for (std::size_t k = 1; k < 21; ++k) grad[k * e + j] = static_cast<float>(ser.gradation[j][k]);
            }
            dataset_real(g, "Gradation Data", grad, {21, e});
            H5Gclose(g);
        }
        H5Gclose(ts);
    }
    H5Gclose(bc);
}

}  // namespace

// Does nothing for a plan without sediment data, so the group is then absent. The file handle
// belongs to the caller and stays open. Any HDF5 failure surfaces as a runtime_error, possibly
// with part of the group already written.
void write_plan_sediment(const PlanModel& m, int64_t file) {
    if (!m.d.sediment) return;
    const Sediment& s = *m.d.sediment;
    const hid_t f = static_cast<hid_t>(file);
    hid_t sed = group(f, "Sediment");
    write_options(s, m.d.metric, sed);
    if (!s.only_2d) {
        // Opened rather than created, because write_options has already made and closed this group
        // and a second creation would fail.
        hid_t opt = checked(H5Gopen2(sed, "Options", H5P_DEFAULT), "Options");
        hid_t bcg = group(opt, "Bed Change");
        attr_real(bcg, "Fill Channel MBL", s.fill_channel_mbl ? 1.0 : 0.0);
        attr_text(bcg, "OB_SPI_Erode", s.ob_spi_erode ? "1" : "0", 1);
        attr_real(bcg, "Widen CEM", s.widen_cem ? 1.0 : 0.0);
        // The "Bed Change" group must still be open here, since the per-section properties are
        // written beneath it while the other section tables go directly under `sed`.
        write_sections(m, s, sed, bcg);
        H5Gclose(bcg);
        H5Gclose(opt);
        write_series(m, s, sed);
    }
    H5Gclose(sed);
}

}  // namespace wep::planbuilder
