// The bed-layer restart file (routines listed in sed_bed_restart.h).
#include "sediment/sed_bed_restart.h"

#include <hdf5.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "core/text.h"
#include "input/hdf_read.h"
#include "input/read_geometry_common.h"
#include "model_services/file_set.h"
#include "output/hdf_access.h"
#include "output/hdf_layout_hooks.h"
#include "sediment/exner_layers.h"
#include "sediment/sed_run_state.h"
#include "services/mod_writ.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/reach_records.h"
#include "state/se_points.h"
#include "state/xs_clip.h"

namespace wep {

namespace {

// These names are the layout of the file. The writer and the reader share them, so changing one
// makes files already written unreadable or silently drops the part stored under it.
const char* const root_name = "Sediment Bed Gradations";
const char* const count_name = "Number of Bed Layers";
const char* const state_name = "Sediment Run State";  // what a continued run needs beyond the gradations
const char* const line_name = "Station Elevation";
const char* const pending_name = "Pending Mass";
const char* const conc_name = "Suspended Concentration";
const char* const column_name = "Suspended Water Column";
const char* const profile_name = "Sediment Profile";

// The 21 values of a dataset: fractions of the 20 class masses and the thickness.
std::vector<float> layer_values(const sed_ly& ly) {
    // The vector starts at zero, so a layer without mass is written as zero fractions and no
    // division by a zero sum takes place. Masses of 2 and 6 in two classes become 0.25 and 0.75;
    // the thickness goes last, at index 20.
    std::vector<float> v(num_class_max + 1, 0.0f);
    float sum = 0.0f;
    for (int k = 1; k <= num_class_max; ++k) sum += ly.mass_a(k);
    if (sum > 0.0f)
        for (int k = 1; k <= num_class_max; ++k) v[static_cast<std::size_t>(k - 1)] = ly.mass_a(k) / sum;
    v[num_class_max] = ly.thickness;
    return v;
}

// The nodes of the given types of the model in reach order, node order within a reach.
template <class F>
void each_node_of(std::initializer_list<int32_t> types, F&& f) {
    // The reach table holds the model's reaches (the saved run-control record may not be
    // complete yet while the sediment input runs).
    const int32_t num_reach = static_cast<int32_t>(mod_data::reach.size());
    const long num_node = static_cast<long>(mod_data::node_a.size());
    for (int32_t r = 1; r <= num_reach; ++r) {
        // The node range of a reach is cut to the nodes that exist, so a first node of 0 starts at
        // 1 and a last node past the table stops at its end. A reach whose range is empty after
        // that contributes nothing.
        const int32_t first = std::max(mod_data::reach(r).node_first, 1);
        const int32_t last = static_cast<int32_t>(std::min<long>(mod_data::reach(r).node_last, num_node));
        for (int32_t n = first; n <= last; ++n)
            if (std::find(types.begin(), types.end(), mod_data::node_a(n).node_type) != types.end()) f(n);
    }
}

// The cross sections of the model in reach order, node order within a reach.
template <class F>
void each_cross_section(F&& f) {
    // Passes on the node itself, while each_node_of passes its number; the run state needs the
    // number to find sections and water values.
    each_node_of({1}, [&f](int32_t n) { f(mod_data::node_a(n)); });
}

// With the strong close degree, closing the file also closes groups, datasets and attributes still
// open in it. The failure paths below rely on this, as they close the file without tracking the
// other identifiers. The caller closes the list; a negative result means it could not be made,
// which stops the writer but lets the reader go on with the default list.
hid_t strong_close_fapl() {
    const hid_t fapl = H5Pcreate(H5P_FILE_ACCESS);
    if (fapl >= 0) H5Pset_fclose_degree(fapl, H5F_CLOSE_STRONG);
    return fapl;
}

// ---- writer ----

struct Writer {
    // Negative while no file is open; fail() and close() use this to avoid closing twice.
    hid_t file = -1;
    // Closes the file once: after a failed close its identifier is not valid any more.
    herr_t close() {
        const hid_t f = file;
        file = -1;
        return hdf_close_written(f);
    }
    // Closes what has been opened and ends the run, so callers need no path for a failed write.
    [[noreturn]] void fail() {
        if (file >= 0) close();
        mod_writ::error_stop({"HDF_ERROR trying to use HDF output file", "Subroutine HDF_OUTPUT_SED_LY"});
    }
    // Returns the identifier unchanged when it is valid, so that a creating call can be wrapped in
    // place. HDF5 reports failure with a negative identifier.
    hid_t ok(hid_t id) {
        if (id < 0) fail();
        return id;
    }
    void ok_status(herr_t s) {
        if (s < 0) fail();
    }
    // Both dataspaces belong to the caller and are reused from one layer to the next; they must
    // describe as many values as v holds, which is 21 for the layers.
    void dataset(hid_t group, const std::string& name, hid_t mspace, hid_t fspace, const std::vector<float>& v) {
        const hid_t d = ok(H5Dcreate2(group, name.c_str(), H5T_NATIVE_FLOAT, fspace, H5P_DEFAULT, H5P_DEFAULT,
                                      H5P_DEFAULT));
        ok_status(H5Dwrite(d, H5T_NATIVE_FLOAT, mspace, fspace, H5P_DEFAULT, v.data()));
        ok_status(H5Dclose(d));
    }
    // A dataset of rows x cols reals (cols 0: one dimension), row by row.
    void table(hid_t group, const std::string& name, hsize_t rows, hsize_t cols, const std::vector<float>& v) {
        // With cols 0 the rank is 1 and the second extent is ignored. v must hold rows * cols
        // values, or rows values for one dimension, since the write takes its length from the
        // dataspace.
        const hsize_t dims[2] = {rows, cols};
        const hid_t sp = ok(H5Screate_simple(cols == 0 ? 1 : 2, dims, nullptr));
        const hid_t d = ok(H5Dcreate2(group, name.c_str(), H5T_NATIVE_FLOAT, sp, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
        ok_status(H5Dwrite(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()));
        ok_status(H5Dclose(d));
        ok_status(H5Sclose(sp));
    }
};

// The group "Sediment Run State": per cross-section and bridge node its sections' ground
// lines and pending masses, and the class concentrations of its water (sed_run_state.h).
void write_run_state(Writer& w, const Array1<sed_xs>& xs_a) {
    namespace rs = sed_run_state;
    // The run state has a root group of its own beside the gradations, so a file can be read for
    // its gradations even when it holds no run state.
    const hid_t root = w.ok(H5Gcreate2(w.file, state_name, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
    each_node_of({1, 3}, [&](int32_t n) {
        const node& nd = mod_data::node_a(n);
        const hid_t g = w.ok(H5Gcreate2(root, sed_ly_group_name(nd).c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
        for (int32_t role = rs::cross_section; role <= rs::bridge_downstream; ++role) {
            // A role that the node does not have, or whose section lies outside the table, is
            // passed over. The group then simply lacks those datasets, and the reader accepts
            // their absence.
            const int32_t s = sed_run_state_section(n, role);
            if (s < 1 || s > static_cast<int32_t>(xs_a.size())) continue;
            const std::string suffix = rs::role_suffix[role];
            if (s <= mod_data::se_data_a.ubound() && mod_data::se_data_a(s).line_a.allocated() &&
                mod_data::se_data_a(s).line_a.ubound() >= 1) {
                const se_data_line& l = mod_data::se_data_a(s).line_a(1);
                // The point count is cut to the shorter of the two arrays, so the loop below
                // cannot read past either one.
                const int32_t num = std::min<int32_t>(l.num, std::min(l.sta_a.ubound(), l.el_a.ubound()));
                if (num >= 1) {
                    std::vector<float> v;
                    // Station and elevation alternate: points (0, 10) and (50, 8) become 0, 10,
                    // 50, 8, a table of 2 rows by 2 columns. The reader takes the values apart in
                    // the same order.
                    for (int32_t i = 1; i <= num; ++i) v.insert(v.end(), {l.sta_a(i), l.el_a(i)});
                    w.table(g, line_name + suffix, static_cast<hsize_t>(num), 2, v);
                }
            }
            const sed_xs& sx = xs_a(s);
            std::vector<float> m;
            // One row per array in the order channel adjustment, overbank adjustment, overbank
            // mass. The order carries no label in the file, so whoever takes the block up has to
            // assume the same one, and the number of arrays here has to equal pending_rows.
            for (const Fixed1<float, num_class_all>* a : {&sx.mass_adj_ch_a, &sx.mass_adj_ob_a, &sx.mass_overbank_a})
                for (int32_t k = 1; k <= num_class_all; ++k) m.push_back((*a)(k));
            w.table(g, pending_name + suffix, rs::pending_rows, num_class_all, m);
        }
        // An empty vector means that the node has nothing of this kind to keep. Its dataset is
        // left out, since an empty one would be refused when read back.
        const std::vector<float> p = sed_run_state_profile(n);
        if (!p.empty()) w.table(g, profile_name, 2, 0, p);
        const std::vector<float> c = sed_run_state_concentration(n);
        if (!c.empty()) w.table(g, conc_name, num_class_max, 0, c);
        const std::vector<float> column = sed_run_state_water_column(n);
        if (!column.empty()) w.table(g, column_name, rs::water_column_values, 0, column);
        w.ok_status(H5Gclose(g));
    });
    w.ok_status(H5Gclose(root));
}

// ---- reader ----

std::string shown_name(const std::string& file) {
    // Cuts the name to 100 characters to keep the message line short; the full name is still used
    // to open the file.
    std::string s = rtrim(file);
    return s.size() > 100 ? s.substr(0, 100) : s;
}

// Ends the run after the calling routine has put its own message lines out.
[[noreturn]] void halted() { mod_writ::error_stop({"FONT= RED LARGE", "Program execution halted"}); }

// File not opened, or no group "Sediment Bed Gradations".
[[noreturn]] void not_usable(const std::string& file, const char* why) {
    // The lines are gathered in a vector first because their number varies with the extension
    // hint; they are then copied to the message buffer, which counts from 1.
    std::vector<std::string> l = {"FONT= RED", "The restart file", shown_name(file), why};
    std::string up = rtrim(file);
    for (char& ch : up) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const std::string ext = "RST.HDF";
    // The comparison is made in capitals, so "run.p01.rst.HDF" gets no hint. The length is tested
    // first because the unsigned subtraction would wrap for a name shorter than the extension.
    if (up.size() < ext.size() || up.compare(up.size() - ext.size(), ext.size(), ext) != 0)
        l.push_back("The file should normally have the extension .rst.hdf");
    l.push_back("Please recheck your files");
    for (std::size_t i = 0; i < l.size(); ++i) mod_writ::line_a(static_cast<int>(i + 1)) = l[i];
    mod_writ::mwr_l_all(static_cast<int>(l.size()));
    halted();
}

struct Reader {
    std::string name;
    hid_t file = -1;
    // Does not return, so the code after a failed check may assume valid data. The file is closed
    // before the message; groups and datasets still open go with it when it was opened with the
    // strong close degree.
    [[noreturn]] void fail() {
        if (file >= 0) H5Fclose(file);
        mod_writ::line_a(1) = "FONT= RED";
        mod_writ::line_a(2) = "Error reading Sediment Bed Gradations from the restart file";
        mod_writ::line_a(3) = shown_name(name);
        mod_writ::line_a(4) = "Please recheck your files";
        mod_writ::mwr_l_all(4);
        halted();
    }
    hid_t ok(hid_t id) {
        if (id < 0) fail();
        return id;
    }
    // A value of a dataset of the group "Sediment Run State" that the plan's own geometry
    // would not take.
    [[noreturn]] void fail_value(const std::string& where, const std::string& item, float v, double limit) {
        // Names the group, dataset, point and value, since a bad coordinate can be found and
        // corrected by hand, unlike the structural errors that end in fail().
        if (file >= 0) H5Fclose(file);
        const std::vector<std::string> l = {"FONT= RED", "Error reading Sediment Bed Gradations from the restart file",
                                            shown_name(name),
                                            std::string(state_name) + "/" + where + ", " + item + " = " + g7_text(v) +
                                                " (a finite number of magnitude at most " + g7_text(limit) + ")",
                                            "Please recheck your files"};
        for (std::size_t i = 0; i < l.size(); ++i) mod_writ::line_a(static_cast<int>(i + 1)) = l[i];
        mod_writ::mwr_l_all(static_cast<int>(l.size()));
        halted();
    }
    // A dataset of rows x cols finite reals (rows 0: any number from 1 to max_rows; cols 0:
    // one dimension), row by row; rows gets the number read.
    std::vector<float> table(hid_t group, const std::string& ds, hsize_t& rows, hsize_t max_rows, hsize_t cols) {
        // On entry rows is a demand: 0 accepts 1 to max_rows, any other number must match exactly.
        // With rows 0 and max_rows 750, a dataset of 300 rows passes and sets rows to 300, while
        // one of 0 or 751 rows stops the run.
        const hid_t d = ok(H5Dopen2(group, ds.c_str(), H5P_DEFAULT));
        const hid_t sp = ok(H5Dget_space(d));
        hsize_t dims[2] = {0, 0};
        const int rank = H5Sget_simple_extent_ndims(sp);
        // The rank is tested before the extents are fetched, because dims has room for two and a
        // dataset of higher rank would write past it.
        const bool shape_ok = rank == (cols == 0 ? 1 : 2) && H5Sget_simple_extent_dims(sp, dims, nullptr) == rank;
        H5Sclose(sp);
        if (!shape_ok || (cols != 0 && dims[1] != cols) || dims[0] < 1 || dims[0] > max_rows || (rows != 0 && dims[0] != rows))
            fail();
        rows = dims[0];
        // The buffer is sized after the extents have been checked, so a damaged or foreign file
        // cannot cause a huge allocation here.
        std::vector<float> v(static_cast<std::size_t>(rows * (cols == 0 ? 1 : cols)));
        if (H5Dread(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()) < 0) fail();
        H5Dclose(d);
        for (float x : v)
            if (!std::isfinite(x)) fail();
        return v;
    }
    // A dataset of exactly 21 reals.
    std::vector<float> read(hid_t group, const std::string& ds) {
        // The existence test comes before the open so that a missing layer is reported as a
        // reading error of the restart file.
        if (H5Lexists(group, ds.c_str(), H5P_DEFAULT) <= 0) fail();
        const hid_t d = ok(H5Dopen2(group, ds.c_str(), H5P_DEFAULT));
        const hid_t s = ok(H5Dget_space(d));
        const hssize_t n = H5Sget_simple_extent_npoints(s);
        H5Sclose(s);
        // The total number of values is what counts here, not the rank; the read fills a vector of
        // exactly that many.
        if (n != num_class_max + 1) fail();
        std::vector<float> v(num_class_max + 1);
        if (H5Dread(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()) < 0) fail();
        H5Dclose(d);
        return v;
    }
};

// Widens the run's class range to every class with a positive value; never narrows it.
void widen(sed_con_rec& con, const std::vector<float>& v) {
    // Searches upward and stops below the present first class, so a range can grow but not shrink.
    // A range of 5 to 8 and positive values in classes 3 and 10 give 3 to 10. The min keeps the
    // search within the 20 classes when class_first still has a larger starting value, and so
    // keeps the thickness at index 20 out of it.
    for (int k = 1; k < std::min(con.class_first, num_class_max + 1); ++k)
        if (v[static_cast<std::size_t>(k - 1)] > 0.0f) {
            con.class_first = k;
            break;
        }
    // The same search downward from class 20; the max keeps k at 1 or above when class_last has
    // not been set yet.
    for (int k = num_class_max; k > std::max(con.class_last, 0); --k)
        if (v[static_cast<std::size_t>(k - 1)] > 0.0f) {
            con.class_last = k;
            break;
        }
}

// The values are the fractions written by layer_values, so mass_a then holds fractions summing to
// about 1, or to 0 for an empty layer, and no longer the masses of the run that wrote the file.
void into_layer(sed_ly& ly, const std::vector<float>& v) {
    for (int k = 1; k <= num_class_max; ++k) ly.mass_a(k) = v[static_cast<std::size_t>(k - 1)];
    ly.thickness = v[num_class_max];
}

// The group "Sediment Run State"; a file without it gives nothing.
// A ground line holds 1 to 750 points of stations that do not fall; masses and
// concentrations are finite (the solver's concentrations may undershoot 0 a little, as the
// run that wrote them had them).
sed_run_state::held read_run_state(Reader& r) {
    namespace rs = sed_run_state;
    // Filled as the nodes are walked and applied to nothing here: the model's ground lines and
    // masses stay as they are until the caller takes the records up.
    rs::held kept;
    if (H5Lexists(r.file, state_name, H5P_DEFAULT) <= 0) return kept;
    const hid_t root = r.ok(H5Gopen2(r.file, state_name, H5P_DEFAULT));
    each_node_of({1, 3}, [&](int32_t n) {
        const std::string gname = sed_ly_group_name(mod_data::node_a(n));
        // A node that the file does not know gets no record. Nodes are matched by name and not by
        // number, so the file may come from a model whose nodes are numbered differently.
        if (H5Lexists(root, gname.c_str(), H5P_DEFAULT) <= 0) return;
        const hid_t g = r.ok(H5Gopen2(root, gname.c_str(), H5P_DEFAULT));
        const auto has = [g](const std::string& ds) { return H5Lexists(g, ds.c_str(), H5P_DEFAULT) > 0; };
        for (int32_t role = rs::cross_section; role <= rs::bridge_downstream; ++role) {
            // The roles are taken from the present model, so datasets for a role that the node
            // lacks here are ignored.
            if (sed_run_state_section(n, role) < 1) continue;
            const std::string suffix = rs::role_suffix[role];
            if (has(line_name + suffix)) {
                // Zero asks the table reader for any number of points up to se_line_max and comes
                // back as the number found.
                hsize_t num = 0;
                const std::vector<float> v = r.table(g, line_name + suffix, num, se_line_max, 2);
                rs::ground line{n, role, {}, {}};
                for (hsize_t i = 0; i < num; ++i) {
                    line.sta.push_back(v[2 * i]);
                    line.el.push_back(v[2 * i + 1]);
                    // Equal stations are accepted, as a vertical bank needs two points at one
                    // station; a station below the one before it stops the run, because table
                    // searches on the line need ascending order.
                    if (i > 0 && line.sta[i] < line.sta[i - 1]) r.fail();
                    // stations and elevations as the geometry readers take them
                    const std::string where = gname + "/" + line_name + suffix;
                    const std::string point = "point " + std::to_string(i + 1);
                    if (!(std::fabs(line.sta[i]) <= geo_read::station_limit))
                        r.fail_value(where, "station of " + point, line.sta[i], geo_read::station_limit);
                    if (!(std::fabs(line.el[i]) <= geo_read::elevation_limit))
                        r.fail_value(where, "elevation of " + point, line.el[i], geo_read::elevation_limit);
                }
                kept.lines.push_back(std::move(line));
            }
            if (has(pending_name + suffix)) {
                // A nonzero demand: the block must have exactly this many rows, so its flat values
                // can later be split by position.
                hsize_t rows = rs::pending_rows;
                kept.pending.push_back({n, role, r.table(g, pending_name + suffix, rows, rs::pending_rows, num_class_all)});
            }
        }
        // Bridges are passed over even if their group holds such a dataset; the type is that of
        // the node in the present model.
        if (has(profile_name) && mod_data::node_a(n).node_type == node_kind::cross_section) {
            hsize_t rows = 2;
            const std::vector<float> p = r.table(g, profile_name, rows, 2, 0);
            kept.profiles.push_back({n, p[0], p[1]});
        }
        if (has(conc_name)) {
            hsize_t rows = num_class_max;
            rs::concentration c{n, r.table(g, conc_name, rows, num_class_max, 0), {}};
            // The water column is looked for only beside a concentration, as both go into one
            // record. Without the dataset the column stays empty.
            if (has(column_name)) {
                rows = rs::water_column_values;
                c.column = r.table(g, column_name, rows, rs::water_column_values, 0);
            }
            kept.concentrations.push_back(std::move(c));
        }
        H5Gclose(g);
    });
    H5Gclose(root);
    return kept;
}

}  // namespace

// Everything after the last dot is replaced: "run.p01.hdf" gives "run.p01.rst.HDF". A name without
// a dot gives just "rst.HDF".
std::string sed_ly_restart_name(const std::string& result_file) {
    const std::string s = rtrim(result_file);
    const std::size_t dot = s.rfind('.');
    return (dot == std::string::npos ? std::string() : s.substr(0, dot + 1)) + "rst.HDF";
}

// This is the key under which a node is stored in both root groups. River, reach and station must
// together be unique among the nodes written, because creating a second group of the same name
// fails and stops the run. Renaming any of the three in the model cuts its node off from files
// already written.
std::string sed_ly_group_name(const node& nd) {
    return rtrim(nd.river_name) + " " + rtrim(nd.reach_name) + " " + rtrim(nd.rs_text);
}

void hdf_output_sed_ly(const std::string& result_file, sed_con_rec& con, Array1<sed_xs>& xs_a) {
    const std::string name = sed_ly_restart_name(result_file);
    hdf_quiet_errors();
    Writer w;
    const hid_t fapl = w.ok(strong_close_fapl());
    // An existing file of this name is emptied. The property list is closed before the result is
    // checked, so it is released on either outcome.
    w.file = H5Fcreate(name.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, fapl);
    H5Pclose(fapl);
    w.ok(w.file);
    const hid_t root = w.ok(H5Gcreate2(w.file, root_name, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
    const hsize_t n21 = num_class_max + 1, one = 1, start = 0;
    // One pair of 21-value dataspaces serves all layer datasets; both selections below cover the
    // full extent.
    const hid_t mspace = w.ok(H5Screate_simple(1, &n21, nullptr));
    const hid_t fspace = w.ok(H5Screate_simple(1, &n21, nullptr));
    w.ok_status(H5Sselect_hyperslab(mspace, H5S_SELECT_SET, &start, nullptr, &n21, nullptr));
    w.ok_status(H5Sselect_hyperslab(fspace, H5S_SELECT_SET, &start, nullptr, &n21, nullptr));
    const hid_t aspace = w.ok(H5Screate_simple(1, &one, nullptr));

    sed_xs none;  // a node without a section state writes empty layers
    each_cross_section([&](const node& nd) {
        none = sed_xs{};
        // An index outside the table falls back to the blank section, which is reset for each node
        // because the depth routine below is given it to work on.
        sed_xs& xs = nd.nxs >= 1 && nd.nxs <= static_cast<int32_t>(xs_a.size()) ? xs_a(nd.nxs) : none;
        const hid_t g = w.ok(H5Gcreate2(root, sed_ly_group_name(nd).c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
        const hid_t a = w.ok(H5Acreate2(g, count_name, H5T_NATIVE_INT32, aspace, H5P_DEFAULT, H5P_DEFAULT));
        if (xs.is_bed_ly) {
            // The count is held between 0 and the layers actually allocated, so a count of 6 with
            // 4 allocated writes 4. The attribute and the loop use the same number, which the
            // reader depends on.
            const int32_t n = std::min<int32_t>(std::max(xs.num_bed_ly, 0), static_cast<int32_t>(xs.bed_ly_a.size()));
            w.ok_status(H5Awrite(a, H5T_NATIVE_INT32, &n));
            for (int32_t k = 1; k <= n; ++k) {
                // A scratch layer: the section's own bed layer stays as it is.
                sed_ly tmp;
                // The masses alone are copied; the thickness written is the one the scratch layer
                // has after the depth routine.
                for (int c = 1; c <= num_class_max; ++c) tmp.mass_a(c) = xs.bed_ly_a(k).mass_a(c);
                sed_depth_uw_layer(con, xs, tmp);
                w.dataset(g, "Bed" + std::to_string(k), mspace, fspace, layer_values(tmp));
            }
        } else {
            // A count of 0 tells the reader to look for the named layers below in place of "Bed1",
            // "Bed2" and so on.
            const int32_t zero = 0;
            w.ok_status(H5Awrite(a, H5T_NATIVE_INT32, &zero));
            // The sorting method decides which layers are written, and the reader repeats these
            // tests with its own run's flags. A file written under one method can therefore lack a
            // layer that another method asks for, which stops that run. Any change here has to be
            // made in hdf_read_sed_ly too.
            if (con.is_thomas || con.is_copeland || con.is_active_layer) {
                // Unlike the bed layers above, the section's own layer is handed over here,
                // without a scratch copy.
                sed_depth_uw_layer(con, xs, xs.inactive);
                w.dataset(g, "Inactive Layer", mspace, fspace, layer_values(xs.inactive));
            }
            if (con.is_thomas || con.is_copeland) {
                sed_depth_uw_layer(con, xs, xs.cover);
                w.dataset(g, "Cover Layer", mspace, fspace, layer_values(xs.cover));
            }
            if (con.is_active_layer || con.is_copeland) {
                sed_depth_uw_layer(con, xs, xs.surface);
                // The same surface layer is stored under one of two names; the active-layer name
                // wins when both flags are set.
                w.dataset(g, con.is_active_layer ? "Active Layer" : "Subsurface Layer", mspace, fspace,
                          layer_values(xs.surface));
            }
        }
        w.ok_status(H5Aclose(a));
        w.ok_status(H5Gclose(g));
    });
    H5Sclose(aspace);
    H5Sclose(mspace);
    H5Sclose(fspace);
    H5Gclose(root);
    write_run_state(w, xs_a);
    // The status of the close counts as well, since HDF5 may hold data back until then and a full
    // disk can show up only at this point.
    w.ok_status(w.close());
}

void hdf_output_sed_ly_mod() {
    hdf_output_sed_ly(file_set::names.hdf_filename, mod_sed::sed_con, mod_sed::sed_xs_a);
}

namespace {

// The reader of a bed-layer file opened; a file that cannot be opened stops the run.
Reader open_reader(const std::string& file) {
    // Quiets the library's own error output before the first call, as the failures are reported
    // through the message lines instead.
    hdf_quiet_errors();
    Reader r;
    r.name = file;
    const hid_t fapl = strong_close_fapl();
    // The returned reader owns the open file, and its caller has to close it. If the property list
    // could not be made, the file is opened with the default one.
    r.file = H5Fopen(rtrim(file).c_str(), H5F_ACC_RDONLY, fapl >= 0 ? fapl : H5P_DEFAULT);
    if (fapl >= 0) H5Pclose(fapl);
    if (r.file < 0) not_usable(file, "Was not found or could not be opened");
    return r;
}

}  // namespace

// Puts the gradations straight into the sections of mod_sed and widens the class range in con, but
// hands the run state back unapplied. A failure part way stops the run, so no caller sees a
// half-filled bed.
sed_run_state::held hdf_read_sed_ly(const std::string& file, sed_con_rec& con) {
    Reader r = open_reader(file);
    if (H5Lexists(r.file, root_name, H5P_DEFAULT) <= 0) {
        H5Fclose(r.file);
        not_usable(file, "Did not have Sediment Bed Gradations");
    }
    const hid_t root = H5Gopen2(r.file, root_name, H5P_DEFAULT);
    if (root < 0) {
        H5Fclose(r.file);
        not_usable(file, "Did not have Sediment Bed Gradations");
    }

    each_cross_section([&](const node& nd) {
        const std::string gname = sed_ly_group_name(nd);
        if (H5Lexists(root, gname.c_str(), H5P_DEFAULT) <= 0) return;  // keeps the bed of the input
        if (nd.nxs < 1 || nd.nxs > static_cast<int32_t>(mod_sed::sed_xs_a.size())) return;
        const hid_t g = r.ok(H5Gopen2(root, gname.c_str(), H5P_DEFAULT));
        sed_xs& xs = mod_sed::sed_xs_a(nd.nxs);
        // Set for sections found in the file only; the others keep it as it was.
        xs.is_ly_restart = true;
        // The layer count: one integer, at most the number of datasets of the group.
        H5G_info_t info{};
        if (H5Gget_info(g, &info) < 0) r.fail();
        const hid_t a = r.ok(H5Aopen(g, count_name, H5P_DEFAULT));
        const hid_t as = r.ok(H5Aget_space(a));
        const hssize_t na = H5Sget_simple_extent_npoints(as);
        H5Sclose(as);
        if (na != 1) r.fail();
        int32_t n = 0;
        if (H5Aread(a, H5T_NATIVE_INT32, &n) < 0) r.fail();
        H5Aclose(a);
        // The check comes before the count is used for allocation: a count of 5 in a group of 3
        // datasets cannot be right and stops the run here.
        if (n < 0 || static_cast<hsize_t>(n) > info.nlinks) r.fail();

        if (n > 0) {
            if (xs.is_bed_ly) {
                // Storage grows when the file has more layers than are allocated. With fewer, the
                // allocation stays and just the count in use drops.
                if (n > xs.num_bed_ly_alloc) mod_sed::ms_realloc_sed_xs_bed_ly(nd.nxs, n);
                xs.num_bed_ly = n;
            } else {
                xs.is_bed_ly = true;
                // The section had no bed layers from the input, so it is switched over to them.
                // This flag belongs to the whole run: sections read later with a count of 0 are
                // then expected to have an "Inactive Layer" and an "Active Layer".
                con.is_active_layer = true;
                xs.num_bed_ly = n;
                // Two layers more than the file holds are allocated, so 4 layers read get room for
                // 6; num_bed_ly still counts the 4 in use.
                if (xs.bed_ly_a.allocated())
                    mod_sed::ms_realloc_sed_xs_bed_ly(nd.nxs, n + 2);
                else
                    mod_sed::ms_init_sed_xs_bed_ly(nd.nxs, n + 2);
            }
            for (int32_t k = 1; k <= n; ++k) {
                const std::vector<float> v = r.read(g, "Bed" + std::to_string(k));
                sed_bed& b = xs.bed_ly_a(k);
                for (int c = 1; c <= num_class_max; ++c) b.mass_a(c) = v[static_cast<std::size_t>(c - 1)];
                b.thickness = v[num_class_max];
                // A class that occurs in any layer must fall within the run's range, even one that
                // the input's own gradations do not contain.
                widen(con, v);
            }
        } else {
            // The file decides: a section given bed layers by the input goes back to the named
            // layers when its stored count is 0.
            xs.is_bed_ly = false;
            if (con.is_thomas || con.is_copeland || con.is_active_layer) {
                const std::vector<float> v = r.read(g, "Inactive Layer");
                into_layer(xs.inactive, v);
                widen(con, v);
            }
            if (con.is_thomas || con.is_copeland) {
                const std::vector<float> v = r.read(g, "Cover Layer");
                into_layer(xs.cover, v);
                widen(con, v);
            }
            if (con.is_active_layer || con.is_copeland) {
                // The name is chosen by the same rule as in the writer, so both must give the
                // active-layer flag precedence.
                const std::vector<float> v = r.read(g, con.is_active_layer ? "Active Layer" : "Subsurface Layer");
                into_layer(xs.surface, v);
                widen(con, v);
            }
        }
        H5Gclose(g);
    });
    H5Gclose(root);
    // Read from the same open file after the gradations; the reader must still be open, so the
    // close comes last.
    sed_run_state::held kept = read_run_state(r);
    H5Fclose(r.file);
    return kept;
}

void hdf_read_sed_ly_mod() {
    // The input takes the gradations; the run takes up the run state once its plan is read
    // (hdf_read_sed_run_state_mod). Reading the whole file here stops a run whose file it
    // could not take up while its input is read.
    (void)hdf_read_sed_ly(mod_sed::sed_ly_read_filename, mod_sed::sed_con);
}

// Leaves the section beds alone and does not ask for the gradations group. A file without a run
// state gives an empty result and no error.
sed_run_state::held hdf_read_sed_run_state(const std::string& file) {
    Reader r = open_reader(file);
    sed_run_state::held kept = read_run_state(r);
    H5Fclose(r.file);
    return kept;
}

sed_run_state::held hdf_read_sed_run_state_mod(const job_c& job) {
    // The input reads the file in its closing summary, which a run without sediment does not reach.
    if (!mod_sed::is_sed_ly_read || !job.is_sed_transport) return {};
    return hdf_read_sed_run_state(mod_sed::sed_ly_read_filename);
}

}  // namespace wep
