// Set-up of the Modified Puls sections and the export of their tables. See modpuls_setup.h.
#include "run/modpuls_setup.h"

#include <hdf5.h>

#include <algorithm>
#include <vector>

#include "core/text.h"
#include "model_services/file_set.h"
#include "network/network_properties.h"
#include "output/hdf_access.h"
#include "output/hdf_storage_results.h"
#include "services/mod_writ.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/reach_records.h"
#include "state/topology.h"
#include "state/ungaged_puls.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"

namespace wep {

namespace {

namespace ud = mod_un_data;

// Cross sections are numbered on their own while node records are kept by node number, so each
// lookup goes through ics2node. The index is not checked here: ics must be a section the network
// holds, which varo_init_modpuls verifies for the ranges it accepts.
const node& node_of_ics(int32_t ics) { return mod_data::node_a(mod_tepo::ics2node(ics)); }

[[noreturn]] void export_fail() { mod_writ::error_stop({"HDF_ERROR trying to use HDF output file"}); }

// HDF5 returns a negative id on failure. Stopping here keeps a bad id from reaching the next call.
hid_t checked(hid_t id) {
    if (id < 0) export_fail();
    return id;
}
void checked_status(herr_t s) {
    if (s < 0) export_fail();
}

// One row of an exported table (16 bytes).
struct export_row {
    // The order and 4-byte size of these fields fix the offsets 0, 4, 8 and 12 given to H5Tinsert
    // in jobinit_modpuls_write. Moving a field without changing its offset there would export
    // values under the wrong column name.
    float wse;
    float flow;
    float area_ch;
    float area_lr;
};

}  // namespace

// Lays the section tables of all ranges end to end in modpuls_tab_a, with m counting the entries
// used so far. Ranges 3 to 5 and 9 to 10 take tables 1 to 3 and 4 to 5. range_a must already hold
// cross section numbers, not node numbers; jobinit makes that conversion.
void varo_init_modpuls() {
    modpuls_con_rec& con = ud::modpuls_con;
    const int32_t num = std::min<int32_t>(con.num_range, static_cast<int32_t>(ud::modpuls_reach_a.ubound()));
    for (long i = 1; i <= con.inline_a.ubound(); ++i) con.inline_a(i) = 0;
    int32_t largest = 0, m = 0;
    for (int32_t i = 1; i <= num; ++i) {
        const int32_t a = con.range_a(i, 1), b = con.range_a(i, 2);
        // Tested before anything is indexed by a or b, including whether the tables still free
        // after m can take the whole range.
        if (a < 1 || b < a || b > mod_tepo::ics2node.ubound() || b > ud::modpuls_ics_pt_a.ubound() ||
            m + (b - a + 1) > ud::modpuls_tab_a.ubound()) {
            mod_writ::error_stop({"Modified Puls reach " + std::to_string(i) + " names cross sections " +
                                      std::to_string(a) + " to " + std::to_string(b) +
                                      " that the network or its tables do not hold.",
                                  "The computation cannot continue."});
        }
        modpuls_reach& rec = ud::modpuls_reach_a(i);
        // Starts from defaults, so a range without an inline structure or tailwater section keeps
        // nothing from an earlier set-up.
        rec = modpuls_reach{};
        largest = std::max(largest, b - a + 1);
        const int32_t u = mod_tepo::ics2node(a);
        const int32_t r = mod_data::node_a(u).reach_pt;
        if (r >= 1 && r <= ud::reach_un_a.ubound()) ud::reach_un_a(r).is_modpuls_reach = true;
        rec.ics_up = a;
        rec.ics_dn = b;
        // Inline structure between the previous cross section and the first one.
        if (r >= 1 && r <= mod_data::reach.ubound() && u > mod_data::reach(r).node_first && a >= 2) {
            // Walks the nodes from the previous section to this one, since structures are nodes
            // between sections. If several inline structures lie there, the last one is kept.
            const int32_t p = mod_tepo::ics2node(a - 1);
            for (int32_t n = p; n <= u; ++n)
                if (mod_data::node_a(n).node_type == node_kind::inline_structure) {
                    con.inline_a(i) = mod_data::node_a(n).type_pt;
                    rec.inline_ = con.inline_a(i);
                }
        }
        rec.is_tailwater = con.is_tailwater;
        if (con.is_tailwater) {
            const int32_t last = r >= 1 && r <= mod_data::reach.ubound() ? mod_data::reach(r).node_last : 0;
            // The tailwater section is the one after the range, but only while the range ends
            // before the reach's last node. A range ending at section 12 inside the reach gets 13;
            // one ending at the reach's last node gets 0, meaning none.
            rec.tw_ics = mod_tepo::ics2node(b) < last ? b + 1 : 0;
            con.tw_ics_a(i) = rec.tw_ics;
        }
        for (int32_t c = a; c <= b; ++c) {
            // With m = 3 and a range starting at 9, section 10 gets table 3 + 1 + 1 = 5.
            const int32_t t = m + (c - a) + 1;
            modpuls_tab& tab = ud::modpuls_tab_a(t);
            tab.ics = c;
            // Inside its reach the section's inflow is the flow the stretch above delivers.
            tab.is_entry = c == a && r >= 1 && r <= mod_data::reach.ubound() && u > mod_data::reach(r).node_first;
            // The way back from a section to its table; the export finds its tables through it.
            ud::modpuls_ics_pt_a(c) = t;
            tab.wsel = undefined;
            // Row 1 is overwritten just below with the zero-flow point, so a usable table needs at
            // least one profile from row 2 on.
            if (tab.num_pt < 2) {
                mod_writ::error_stop({"The Modified Puls table of cross section " + std::to_string(c) +
                                          " holds no profile.",
                                      "The computation cannot continue."});
            }
            // Anchors the table at no flow with the water surface at the section's lowest point,
            // replacing whatever row 1 held.
            tab.flow_a(1) = 0.0f;
            tab.wsel_a(1) = mod_data::cvar_xs_a(c).z_min;
        }
        m += b - a + 1;
    }
    ud::modpuls_tab_total = m;
    // Sized by the longest range, not by the total of all tables.
    ud::mod_modpuls_tab_tw_alloc(largest);
}

// Drops the last extension and the four characters ending at its dot, which assumes a
// three-character extension before it: "Run.p01.hdf" has k = 8, keeps "Run." and gives
// "Run.ModPuls.hdf". With no dot, or fewer than five characters through it, the result is plain
// "ModPuls.hdf".
std::string modpuls_export_name(const std::string& hdf_filename) {
    const std::size_t dot = hdf_filename.rfind('.');
    const std::size_t k = dot == std::string::npos ? 0 : dot + 1;
    return (k >= 5 ? hdf_filename.substr(0, k - 4) : std::string()) + "ModPuls.hdf";
}

// Writes one group per range, holding a list of section names and one table per section. It reads
// the range ends and section-to-table index set by varo_init_modpuls, so that must have run first.
// An existing file of the same name is replaced.
void jobinit_modpuls_write() {
    const std::string name = modpuls_export_name(file_set::names.hdf_filename);
    const float f = mod_data::si_feet, fq = mod_data::si_cfs, fa = mod_data::si_area;
    const hid_t file = checked(H5Fcreate(name.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT));
    hdf_attri_scalar_ch(file, "Units", mod_data::is_metric ? "SI" : "US Customary", mod_data::is_metric ? 2 : 12);
    const hid_t row_t = checked(H5Tcreate(H5T_COMPOUND, sizeof(export_row)));
    checked_status(H5Tinsert(row_t, "WSE", 0, H5T_NATIVE_FLOAT));
    checked_status(H5Tinsert(row_t, "Flow", 4, H5T_NATIVE_FLOAT));
    checked_status(H5Tinsert(row_t, "Area Ch", 8, H5T_NATIVE_FLOAT));
    checked_status(H5Tinsert(row_t, "Area L+R", 12, H5T_NATIVE_FLOAT));
    const hid_t str8 = checked(H5Tcopy(H5T_C_S1));
    checked_status(H5Tset_size(str8, 8));
    checked_status(H5Tset_strpad(str8, H5T_STR_SPACEPAD));

    const modpuls_con_rec& con = ud::modpuls_con;
    std::vector<export_row> rows;
    for (int32_t i = 1; i <= con.num_range && i <= ud::modpuls_reach_a.ubound(); ++i) {
        const int32_t a = ud::modpuls_reach_a(i).ics_up, b = ud::modpuls_reach_a(i).ics_dn;
        const node& nu = node_of_ics(a);
        std::string gname = rtrim(nu.river_name) + " " + rtrim(nu.reach_name) + " " + trim(nu.rs_text) + " to " +
                            trim(node_of_ics(b).rs_text);
        // The cut at 80 characters can leave a trailing blank, hence the second trim. Two ranges
        // whose names agree after the cut would stop the run, as HDF5 refuses a second group of
        // the same name.
        gname = rtrim(cut(gname, 80));
        hdf_check_link_name("Modified Puls reach", gname);
        const hid_t grp = checked(H5Gcreate2(file, gname.c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
        hdf_attri_scalar_ch(grp, "River", rtrim(nu.river_name), rtrim(nu.river_name).size());
        hdf_attri_scalar_ch(grp, "Reach", rtrim(nu.reach_name), rtrim(nu.reach_name).size());
        const hsize_t nxs = static_cast<hsize_t>(b - a + 1);
        {
            const hid_t space = checked(H5Screate_simple(1, &nxs, nullptr));
            const hid_t ds = checked(
                H5Dcreate2(grp, "Cross Section Names", str8, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
            const hsize_t one = 1;
            const hid_t mem = checked(H5Screate_simple(1, &one, nullptr));
            for (hsize_t k = 0; k < nxs; ++k) {
                const std::string st = fit(node_of_ics(a + static_cast<int32_t>(k)).rs_text, 8);
                // Selects the single element k, counted from 0, so each name is written from its
                // own 8-character buffer.
                checked_status(H5Sselect_hyperslab(space, H5S_SELECT_SET, &k, nullptr, &one, nullptr));
                checked_status(H5Dwrite(ds, str8, mem, space, H5P_DEFAULT, st.data()));
            }
            H5Sclose(mem);
            H5Dclose(ds);
            H5Sclose(space);
        }
        for (int32_t c = a; c <= b; ++c) {
            const modpuls_tab& tab = ud::modpuls_tab_a(ud::modpuls_ics_pt_a(c));
            const node& nd = node_of_ics(c);
            const std::string dname = trim(nd.rs_text);
            hdf_check_link_name("Modified Puls cross section", dname);
            // hsize_t is unsigned, so a negative count would otherwise turn into a huge dimension.
            const hsize_t nrow = static_cast<hsize_t>(std::max(tab.num_pt, 0));
            // The buffer is reused between sections of equal row count. Nothing stale survives,
            // because the loop below sets all four fields of each row.
            if (rows.size() != nrow) rows.assign(nrow, export_row{});
            const hid_t space = checked(H5Screate_simple(1, &nrow, nullptr));
            const hid_t ds = checked(H5Dcreate2(grp, dname.c_str(), row_t, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
            hdf_attri_scalar_r(ds, "Length Ch", nd.len_ch * f);
            hdf_attri_scalar_r(ds, "Length L+R", 0.5f * (nd.len_lob + nd.len_rob) * f);
            for (hsize_t j = 1; j <= nrow; ++j) {
                export_row& row = rows[j - 1];
                row.wse = tab.wsel_a(static_cast<long>(j)) * f;
                row.flow = tab.flow_a(static_cast<long>(j)) * fq;
                row.area_ch = row.area_lr = 0.0f;
                // Row 1 is the zero-flow point at the section bottom, so its areas stay 0 and cvar
                // is not called for it.
                if (j > 1) {
                    // cvar gets the table's own unconverted flow and elevation; the unit factors
                    // are applied only to what is exported.
                    const cvar_values cv = cvar(0.0f, tab.flow_a(static_cast<long>(j)), tab.wsel_a(static_cast<long>(j)), c);
                    row.area_ch = cv.ac * fa;
                    // A trace of av with no s is written as exactly 0: av = 0.0005 and s = 0 gives
                    // 0, while av = 0.0005 and s = 2 gives 2.0005 times fa.
                    row.area_lr = (cv.av <= 0.001f && cv.s == 0.0f) ? 0.0f : (cv.av + cv.s) * fa;
                }
            }
            if (nrow > 0) checked_status(H5Dwrite(ds, row_t, H5S_ALL, H5S_ALL, H5P_DEFAULT, rows.data()));
            H5Dclose(ds);
            H5Sclose(space);
        }
        H5Gclose(grp);
    }
    H5Tclose(str8);
    H5Tclose(row_t);
    // Buffered data may reach the disk only on closing, so a failure here stops the run just as a
    // failed write does.
    checked_status(hdf_close_written(file));
}

}  // namespace wep
