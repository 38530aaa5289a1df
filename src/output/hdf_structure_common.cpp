// Pieces shared by the structure result families. See hdf_structure_common.h.
#include "output/hdf_structure_common.h"

#include "core/text.h"
#include "input/hdf_read.h"
#include "output/hdf_access.h"
#include "output/hdf_storage_results.h"
#include "services/mod_writ.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_output.h"

namespace wep {

// Supplies the steps that structure result families have in common: creating groups, creating time
// series whose columns carry names and units, and reporting failures. hdf_group_series builds on
// the other helpers to make one group with a dataset per item. Ids and sizes go back to the caller
// or into the block's record and stay open, because later row writes need them.
void hdf_structure_fail(std::string_view routine, const std::string& what) {
    mod_writ::error_stop({"HDF_ERROR trying to use HDF output file", "Subroutine " + upper(routine), what});
    hdf_fail(routine);  // not reached: error_stop ends the run
}

// Creates and never opens, so a second object of the same name stops the run. The caller closes
// the group.
hid_t hdf_structure_group(hid_t parent, const std::string& name, std::string_view routine) {
    const hid_t g = H5Gcreate2(parent, name.c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    if (g < 0) hdf_structure_fail(routine, "Cannot create the group \"" + name + "\" (a second object of that name?)");
    return g;
}

// Makes one column per entry of cols, in that order, and sets dims to columns by times for the row
// writer.
hid_t hdf_series_with_units(hid_t g, const std::string& name, const std::vector<hdf_name_unit>& cols, const ob& block,
                            std::string_view routine, std::array<hsize_t, 2>& dims) {
    const auto n = static_cast<int32_t>(cols.size());
    const hid_t d = hdf_create_series(g, name, static_cast<hsize_t>(n), block, routine);
    dims = {static_cast<hsize_t>(n), static_cast<hsize_t>(block.num_times)};
    Array2<std::string> pairs(2, n);
    for (int32_t c = 1; c <= n; ++c) {
        pairs(1, c) = fit(cols[static_cast<std::size_t>(c - 1)].name, 32);
        pairs(2, c) = fit(cols[static_cast<std::size_t>(c - 1)].unit, 32);
    }
    hdf_attri_array_ch2(d, "Variable_Unit", pairs, 32, n);
    return d;
}

// Item numbers passed to both callbacks start at 1, and ids must already hold at least n entries.
hid_t hdf_group_series(hid_t parent, const char* title, const std::string& kind, int32_t n,
                       const std::function<std::string(int32_t)>& name_of,
                       const std::function<std::vector<hdf_name_unit>(int32_t)>& cols_of, const ob& block,
                       std::string_view routine, Array1<gate_hdf>& ids) {
    const hid_t g = hdf_structure_group(parent, title, routine);
    for (int32_t j = 1; j <= n; ++j) {
        // Only 12 characters are kept: "Main Gate No 1" and "Main Gate No 2" both become "Main
        // Gate No", so names must differ earlier than that.
        const std::string dn = rtrim(fit(name_of(j), 12));
        hdf_check_link_name(kind, dn);
        ids(j).dset_id = hdf_series_with_units(g, dn, cols_of(j), block, routine, ids(j).dims);
    }
    return g;
}

// May be called by each family in turn: the first call opens or creates the group, later ones
// return at once. struct_parent_id must be set beforehand.
void hdf_sa_2d_conn_group(ob_hdf& h, std::string_view routine) {
    if (h.sa_2d_conn_group_id > 0) return;
    const hid_t p = h.struct_parent_id;
    const int e = hdf_link_exists(p, "SA 2D Area Conn");
    if (e < 0) hdf_fail(routine);
    h.sa_2d_conn_group_id = e > 0 ? H5Gopen2(p, "SA 2D Area Conn", H5P_DEFAULT)
                                  : H5Gcreate2(p, "SA 2D Area Conn", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    hdf_check(h.sa_2d_conn_group_id, routine);
}

}  // namespace wep
