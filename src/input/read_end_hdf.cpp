// Earlier results of a plan whose profiles are dates: the output time stamps of the
// unsteady results in the plan HDF5 input file and, per lateral structure, the datasets
// of its headwater and tailwater cells and of its breach (into mod_lw::l_weir_hdf_c_a).
//
// The file is opened read-only on a handle of this reader's own (the result file's
// handle is never replaced); the groups and datasets stay open for the lateral
// structures' start values and are closed by read_end_hdf_close.
#include <hdf5.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "input/hdf_read.h"
#include "input/read_end.h"
#include "services/calendar.h"
#include "services/mod_writ.h"
#include "state/lateral_state.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/pump_storage.h"
#include "core/state_reset.h"

namespace wep {

namespace read_end_hdf_file {
hid_t file_id = 0;
}  // namespace read_end_hdf_file

namespace {

const HdfReader rd("READ_END_HDF");

std::vector<hid_t> groups;  // groups opened on the way, closed last

hid_t open_group(hid_t loc, const char* name) {
    const hid_t g = rd.group(loc, name).release();
    groups.push_back(g);
    return g;
}

// Name of lateral structure i as the results name it: parts without trailing blanks,
// joined by one blank, cut to 64 characters.
std::string lateral_name(int32_t i) {
    using namespace mod_data;
    const l_weir_i& lw = l_weir_i_a(i);
    const node& nd = node_a(lw.nsec);
    std::string s;
    const bool same_area = lw.is_hw_store() && lw.is_sa && lw.hw_store() == lw.nsa;
    if (same_area)
        s = rtrim(store_a(lw.hw_store()).name) + " " + rtrim(nd.node_name);
    else if (mod_data::reach.size() >= 1 && lw.nsec < mod_data::reach(1).node_first)
        s = rtrim(nd.node_name);
    else
        s = rtrim(nd.river_name) + " " + rtrim(nd.reach_name) + " " + rtrim(nd.rs_text);
    return s.substr(0, 64);
}

void open_dataset(hid_t g, const char* name, hid_t& dset, hid_t& space) {
    dset = rd.dataset(g, name).release();
    space = H5Dget_space(dset);
    if (space < 0) rd.fail(hdf_dataset_label(dset) + ": its shape cannot be read");
}

// True when t is a whole time stamp "ddMMMyyyy hh:mm:ss" (a real calendar date, hours
// 0 to 24, minutes and seconds 0 to 59) followed by blanks only.
bool is_time_stamp(const std::string& t) {
    static const char* const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    auto digits = [&](std::size_t at, std::size_t n, int32_t& v) {
        v = 0;
        for (std::size_t k = at; k < at + n; ++k) {
            if (k >= t.size() || t[k] < '0' || t[k] > '9') return false;
            v = v * 10 + (t[k] - '0');
        }
        return true;
    };
    int32_t day = 0, year = 0, hour = 0, minute = 0, second = 0, month = 0;
    if (t.size() < 18 || !digits(0, 2, day) || !digits(5, 4, year) || t[9] != ' ' || !digits(10, 2, hour) ||
        t[12] != ':' || !digits(13, 2, minute) || t[15] != ':' || !digits(16, 2, second))
        return false;
    const std::string mon = upper(t.substr(2, 3));
    for (int32_t k = 0; k < 12; ++k)
        if (mon == months[k]) month = k + 1;
    if (month == 0 || hour > 24 || minute > 59 || second > 59 || !is_blank(std::string_view(t).substr(18))) return false;
    // the day must exist in its month
    int32_t y = 0, m = 0, d = 0;
    const int32_t jul = iymdjl(year, month, day);
    return jul != no_julian_day && jliymd(jul, y, m, d) == 0 && y == year && m == month && d == day;
}

}  // namespace

void read_end_hdf(const std::string& path, int32_t num_lw) {
    hdf_quiet_errors();
    read_end_hdf_close();
    const hid_t f = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) rd.fail("the plan file \"" + blank_controls(path) + "\" cannot be opened");
    read_end_hdf_file::file_id = f;

    // 2: the path to the time series of the unsteady results.
    hid_t g = f;
    for (const char* name : {"Results", "Unsteady", "Output", "Output Blocks", "QVX Hydrograph Output"}) {
        if (!rd.exists(g, name))
            mod_writ::error_stop(
                std::vector<std::string>{"HDF_ERROR trying to use HDF output file", "Unsteady results not found"});
        g = open_group(g, name);
    }
    if (!rd.exists(g, "Unsteady Time Series"))
        mod_writ::error_stop(
            std::vector<std::string>{"HDF_ERROR trying to use HDF output file", "Unsteady results not found"});
    const hid_t ts = open_group(g, "Unsteady Time Series");

    // 3-4: time stamps as 30-character texts, and the profile names made from them.
    const HdfId dset = rd.dataset(ts, "Time Date Stamp");
    const std::vector<std::string> stamps = rd.texts(dset, 30);
    for (std::size_t i = 0; i < stamps.size(); ++i)
        if (!is_time_stamp(stamps[i]))
            rd.fail(hdf_dataset_label(dset) + " row " + std::to_string(i + 1) + " is \"" + rtrim(stamps[i]) +
                    "\"; expected a date and time such as 05MAR2011 23:45:00");
    const int32_t n = static_cast<int32_t>(stamps.size());
    mod_lw::num_time_date = n;
    mod_lw::time_date_a.allocate(n);
    mod_lw::prof_hdf_name_a.allocate(n);
    for (int32_t i = 1; i <= n; ++i) {
        const std::string& t = stamps[static_cast<std::size_t>(i - 1)];
        mod_lw::time_date_a(i) = t;
        mod_lw::prof_hdf_name_a(i) = t.substr(0, 12) + t.substr(13, 2) + "  ";
    }
    if (num_lw < 1) return;

    // 6-7: the datasets of every lateral structure found among the members.
    std::vector<std::string> names(static_cast<std::size_t>(num_lw) + 1);
    for (int32_t i = 1; i <= num_lw; ++i) names[static_cast<std::size_t>(i)] = lateral_name(i);
    if (mod_lw::l_weir_hdf_c_a.ubound() < num_lw) mod_lw::l_weir_hdf_c_a.reallocate(num_lw);
    for (const char* gname : {"Lateral Structures", "SA 2D Area Conn"}) {
        if (!rd.exists(ts, gname)) continue;
        const hid_t ls = open_group(ts, gname);
        mod_lw::group_ls_id = ls;
        for (const std::string& member : rd.members(ls)) {
            int32_t match = 0;
            for (int32_t i = 1; i <= num_lw; ++i)
                if (rtrim(names[static_cast<std::size_t>(i)]) == rtrim(member)) match = i;
            if (match == 0 || member.empty()) continue;
            const l_weir_i& lw = mod_data::l_weir_i_a(match);
            l_weir_hdf_c& sets = mod_lw::l_weir_hdf_c_a(match);
            const hid_t mg = open_group(ls, member.c_str());
            if (lw.is_hw_2d || lw.is_tw_2d) {
                const hid_t cells = open_group(mg, "HW TW Cells");
                if (lw.is_hw_2d) open_dataset(cells, "Water Surface HW Cells", sets.hw_cells_dset, sets.hw_cells_space);
                if (lw.is_tw_2d) open_dataset(cells, "Water Surface TW Cells", sets.tw_cells_dset, sets.tw_cells_space);
            }
            if (rd.exists(mg, "Breaching Variables"))
                open_dataset(mg, "Breaching Variables", sets.breach_dset, sets.breach_space);
        }
    }
}

void read_end_hdf_close() {
    for (long i = mod_lw::l_weir_hdf_c_a.lbound(); i <= mod_lw::l_weir_hdf_c_a.ubound(); ++i) {
        l_weir_hdf_c& s = mod_lw::l_weir_hdf_c_a(i);
        for (hid_t* h : {&s.hw_cells_space, &s.tw_cells_space, &s.breach_space})
            if (*h > 0) H5Sclose(*h), *h = 0;
        for (hid_t* h : {&s.hw_cells_dset, &s.tw_cells_dset, &s.breach_dset})
            if (*h > 0) H5Dclose(*h), *h = 0;
    }
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) H5Gclose(*it);
    groups.clear();
    mod_lw::group_ls_id = 0;
    if (read_end_hdf_file::file_id > 0) H5Fclose(read_end_hdf_file::file_id);
    read_end_hdf_file::file_id = 0;
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(groups, read_end_hdf_file::file_id);
}  // namespace wep

namespace wep {
// The reader of this file is constant once made; it is registered with the module state.
WEP_KEEP_INITIAL(rd);
}  // namespace wep
