// Maxima and minima of the 1D network in "Summary Output".
#include "output/hdf_maxima.h"

#include <hdf5.h>

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <vector>

#include "core/text.h"
#include "output/hdf_access.h"
#include "output/hdf_rows.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/network_unknowns.h"
#include "state/scratch.h"
#include "state/topology.h"

namespace wep {

namespace {

namespace ho = mod_hdf_output;
namespace mc = mod_ccomp;

// Fills the station cells for which no velocity was computed.
constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
// Station velocity minima start at the undefined value 3.4e38; anything this large was
// never computed.
constexpr float undefined_min = 1.0e38f;

// "Variables": one (name, units) pair per row of the dataset, 32 characters each.
void variables(hid_t dset, const std::vector<std::array<std::string, 2>>& pairs) {
    // Column k + 1 holds pair k, with the name at first index 1 and the units at 2. Each text is
    // trimmed and then brought to exactly 32 characters, the width the attribute is written with.
    Array2<std::string> a;
    a.allocate(2, static_cast<long>(pairs.size()));
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        a(1, static_cast<long>(k) + 1) = fit(rtrim(pairs[k][0]), 32);
        a(2, static_cast<long>(k) + 1) = fit(rtrim(pairs[k][1]), 32);
    }
    hdf_attri_array_ch2(dset, "Variables", a, 32, static_cast<int32_t>(pairs.size()));
}

// Index 0 is the maximum and 1 the minimum. The layout closes these two datasets after making them
// and the final write finds them again by these names, so both sides must use this one table.
constexpr char station_names[2][36] = {"Maximum Velocity Flow Distribution", "Minimum Velocity Flow Distribution"};

}  // namespace

// Needs the block's group to be open already. Both new group ids stay in the block's record,
// because the final write looks up the station datasets through the cross section group. The
// extreme datasets depend on is_max_min, the same flag that gates the writing.
void hdf_open_un_non_time(hdf_c_rec& hdf_c, ob& block, int32_t b) {
    constexpr std::string_view routine = "hdf_open_un_non_time";
    ob_hdf& h = mod_hdf::ob_hdf_a(b);
    h.summary_group_id = hdf_create_group(h.group_id, "Summary Output", routine);
    h.summary_xs_group_id = hdf_create_group(h.summary_group_id, "Cross Sections", routine);
    if (block.is_max_min) hdf_open_un_nt_max_min(hdf_c, block, b);
}

// Creates the datasets empty, and hdf_un_write_nt_max_min fills them at the end of the run. Apart
// from the two station datasets, the ids stay open in max_min_dset_a under their max_min_slot
// index.
void hdf_open_un_nt_max_min(hdf_c_rec& /*hdf_c*/, ob& block, int32_t b) {
    constexpr std::string_view routine = "hdf_open_un_nt_max_min";
    ob_hdf& h = mod_hdf::ob_hdf_a(b);
    const hid_t g = h.summary_xs_group_id;
    // A negative count becomes 0 before the cast, since hsize_t is unsigned and would turn it into
    // a huge size.
    const hsize_t nx = static_cast<hsize_t>(std::max<int32_t>(block.num_node_norm, 0));
    const std::string len_u = mod_data::si_ch_feet_full, flow_u = mod_data::si_ch_cfs, vel_u = mod_data::si_ch_vel;
    // 1: the station velocities (only with stations to hold: a plan without
    // flow-distribution tables has none)
    const hsize_t ns = static_cast<hsize_t>(std::max<int32_t>(ho::hdf_q_dist_num_sta_max, 0));
    // These two are laid out as sections by stations, whereas the section extremes below have one
    // row per variable and one column per section.
    if (!mod_data::is_no_1d_xsec && ns > 0 && nx > 0) {
        for (int k = 0; k < 2; ++k) {
            const hid_t d = hdf_create_fixed(g, station_names[k], nx, ns, routine);
            variables(d, {{k == 0 ? "Max Velocity" : "Min Velocity", vel_u}});
            H5Dclose(d);
        }
    }
    // 2: the section extremes
    auto& ds = h.max_min_dset_a;
    // The number of entries in vars is also the number of dataset rows, and their order is the row
    // order. The writer relies on this: it passes 3 rows for water surface and flow and 4 for
    // velocity, and fills them in the same order.
    struct spec {
        int slot;
        const char* name;
        std::vector<std::array<std::string, 2>> vars;
    };
    const std::vector<spec> specs = {
        {max_min_slot::max_ws, "Maximum Water Surface",
         {{"Max WSEL", len_u}, {"Flow at Max WSEL", flow_u}, {"Time at Max WSEL", "Days"}}},
        {max_min_slot::min_ws, "Minimum Water Surface",
         {{"Min WSEL", len_u}, {"Flow at Min WSEL", flow_u}, {"Time at Min WSEL", "Days"}}},
        {max_min_slot::max_flow, "Maximum Flow",
         {{"Max Flow", flow_u}, {"WSEL at Max Flow", len_u}, {"Time at Max Flow", "Days"}}},
        {max_min_slot::min_flow, "Minimum Flow",
         {{"Min Flow", flow_u}, {"WSEL at Min Flow", len_u}, {"Time at Min Flow", "Days"}}},
        {max_min_slot::max_vel, "Maximum Channel Velocity",
         {{"Max Velocity", vel_u}, {"Stage at Max Vel", len_u}, {"Flow at Max Vel", flow_u}, {"Time at Max Vel", "Days"}}},
        {max_min_slot::min_vel, "Minimum Channel Velocity",
         {{"Min Velocity", vel_u}, {"Stage at Min Vel", len_u}, {"Flow at Min Vel", flow_u}, {"Time at Min Vel", "Days"}}},
    };
    for (const spec& s : specs) {
        ds[s.slot] = hdf_create_fixed(g, s.name, s.vars.size(), nx, routine);
        variables(ds[s.slot], s.vars);
    }
    // 3: the storage areas
    const int32_t nsa = block.num_store;
    // Without storage areas neither the group nor the two datasets are made; the writer tests the
    // same count. The group is closed at the end while its datasets stay open for the final write.
    if (nsa > 0) {
        const hid_t sg = hdf_create_group(h.summary_group_id, "Storage Areas", routine);
        for (int slot : {max_min_slot::sa_max_ws, max_min_slot::sa_min_ws}) {
            const char* name = slot == max_min_slot::sa_max_ws ? "Maximum Water Surface" : "Minimum Water Surface";
            ds[slot] = hdf_create_fixed(sg, name, 2, static_cast<hsize_t>(nsa), routine);
            hdf_attri_scalar_ch(ds[slot], "Row 0:  WSEL", mod_data::si_ch_feet_full, 16);
            hdf_attri_scalar_ch(ds[slot], "Row 1:  Time", "Days", 4);
        }
        H5Gclose(sg);
    }
}

// The extremes are complete only when the run ends, so nothing is written before hdf_call_output
// has set is_last on the block.
void hdf_un_write_non_time(hdf_c_rec& hdf_c, ob& block, int32_t b) {
    if (block.is_max_min && block.is_last) hdf_un_write_nt_max_min(hdf_c, block, b);
}

// Goes through the datasets in the order of the layout, converting each row into a scratch buffer
// and writing it before the buffer is used again.
void hdf_un_write_nt_max_min(hdf_c_rec& /*hdf_c*/, ob& block, int32_t b) {
    const ob_hdf& h = mod_hdf::ob_hdf_a(b);
    const auto& ds = h.max_min_dset_a;
    const int32_t nx = std::max<int32_t>(block.num_node_norm, 0);
    const hsize_t cols = static_cast<hsize_t>(nx);
    const float fz = mod_data::si_feet, fq = mod_data::si_cfs;
    // 1
    mod_qvx::mqvx_init_d1(std::max<int32_t>(nx, 1));
    // Points into the shared scratch array, so it is good only until the next mqvx_init_d1. The
    // storage area part sizes the array anew and takes its own pointer.
    float* buf = mod_qvx::d1_a.data();
    // 2: water surface and flow: rows 1 to 3, within each row the four datasets
    {
        constexpr std::string_view routine = "hdf_un_write_nt_max_min_file";
        using arr = const Array1<float>&;
        // Holds a reference to the extreme array, not a copy, together with its unit factor.
        struct column {
            arr v;
            float f;
        };
        // The first index is the dataset row less one and the second follows slots below. For
        // example, table[1][2] is the stage at maximum flow, which goes into row 2 of "Maximum
        // Flow".
        const column table[3][4] = {
            {{mc::zmax, fz}, {mc::zmin_a, fz}, {mc::qmax, fq}, {mc::qmin_a, fq}},
            {{mc::flow_at_zmax, fq}, {mc::flow_at_zmin, fq}, {mc::stage_at_qmax, fz}, {mc::stage_at_qmin, fz}},
            {{mc::time_at_zmax, 1.0f / 24.0f}, {mc::time_at_zmin, 1.0f / 24.0f}, {mc::time_at_qmax, 1.0f / 24.0f},
             {mc::time_at_qmin, 1.0f / 24.0f}},
        };
        const int slots[4] = {max_min_slot::max_ws, max_min_slot::min_ws, max_min_slot::max_flow, max_min_slot::min_flow};
        for (int row = 1; row <= 3; ++row) {
            for (int k = 0; k < 4; ++k) {
                const column& c = table[row - 1][k];
                for (int32_t j = 1; j <= nx; ++j) {
                    // These arrays are read at the index node2ics gives for the j-th normal node,
                    // while column j of the dataset keeps the block's own order. The velocity
                    // extremes further down are read with j itself.
                    const int32_t i = mod_tepo::node2ics(block.node_norm_pt_a(j));
                    // Row 3 holds times in hours and is divided by 24 to give days, so 36 becomes
                    // 1.5.
                    buf[j - 1] = row == 3 ? hdf_value_at(c.v, i) / 24.0f : hdf_value_at(c.v, i) * c.f;
                }
                // A slot without an open dataset is passed over.
                if (ds[slots[k]] > 0) hdf_write_fixed_row(ds[slots[k]], 3, cols, static_cast<hsize_t>(row), buf, routine);
            }
        }
    }
    // 3: velocities
    {
        constexpr std::string_view routine = "hdf_un_write_nt_max_vel";
        const hsize_t ns = static_cast<hsize_t>(std::max<int32_t>(ho::hdf_q_dist_num_sta_max, 0));
        // The layout may have left the station datasets out, so their presence in the file
        // decides. A missing group counts as absent, while a negative answer is an error and
        // fails.
        const int e = h.summary_xs_group_id > 0 ? hdf_link_exists(h.summary_xs_group_id, station_names[0]) : 0;
        if (e < 0) hdf_fail(routine);
        if (e > 0 && ns > 0) {
            // stations by cross sections as they stand. A station the velocity update
            // never reached (no table there, a station beyond the section's own, or no
            // update yet) still holds the minimum's start value, the undefined 3.4e38:
            // it is NaN in both datasets, as is a station or section the tables do not
            // reach.
            const Array2<float>& amax = ho::hdf_q_dist_vel_max_a;
            const Array2<float>& amin = ho::hdf_q_dist_vel_min_a;
            // The order is that of the dataset, with the stations of one section side by side:
            // with ns = 5, section j = 2 and station s = 3 lie at 2 * 5 + 3 = 13.
            std::vector<float> vmax(cols * ns, nan_f), vmin(cols * ns, nan_f);
            for (hsize_t j = 0; j < cols; ++j)
                for (hsize_t s = 0; s < ns; ++s) {
                    // Counting from the lower bounds lets the loops run from 0 whatever index the
                    // arrays start at.
                    const long s1 = amin.lbound(1) + static_cast<long>(s), j1 = amin.lbound(2) + static_cast<long>(j);
                    // The bounds are tested before the element is read, and the order of the
                    // conditions must keep it so. The minimum decides for both datasets.
                    if (s1 > amin.ubound(1) || j1 > amin.ubound(2) || amin(s1, j1) >= undefined_min) continue;
                    vmin[j * ns + s] = amin(s1, j1);
                    if (s1 <= amax.ubound(1) && j1 <= amax.ubound(2)) vmax[j * ns + s] = amax(s1, j1);
                }
            const std::vector<float>* all[2] = {&vmax, &vmin};
            for (int k = 0; k < 2; ++k) {
                const hid_t d = H5Dopen2(h.summary_xs_group_id, station_names[k], H5P_DEFAULT);
                hdf_check(d, routine);
                // The result is kept until the dataset is closed, so a failed write does not leave
                // it open.
                const herr_t w = H5Dwrite(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, all[k]->data());
                H5Dclose(d);
                hdf_check(w, routine);
            }
        }
        // The order matches the "Variables" of the velocity datasets: velocity, stage, flow, time.
        // Velocity takes the length factor, as seconds are the same in both unit systems.
        const Array1<float>* mx[4] = {&mc::vmax, &mc::stage_at_vmax, &mc::flow_at_vmax, &mc::time_at_vmax};
        const Array1<float>* mn[4] = {&mc::vmin_a, &mc::stage_at_vmin, &mc::flow_at_vmin, &mc::time_at_vmin};
        const float f[4] = {fz, fz, fq, 0.0f};
        for (int row = 1; row <= 4; ++row) {
            for (int k = 0; k < 2; ++k) {
                const Array1<float>& v = k == 0 ? *mx[row - 1] : *mn[row - 1];
                for (int32_t j = 1; j <= nx; ++j) buf[j - 1] = row == 4 ? hdf_value_at(v, j) / 24.0f : hdf_value_at(v, j) * f[row - 1];
                const hid_t d = ds[k == 0 ? max_min_slot::max_vel : max_min_slot::min_vel];
                if (d > 0) hdf_write_fixed_row(d, 4, cols, static_cast<hsize_t>(row), buf, routine);
            }
        }
    }
    // 4: storage areas
    const int32_t nsa = block.num_store;
    if (nsa > 0) {
        constexpr std::string_view routine = "hdf_un_write_nt_max_min_store";
        // The scratch array now needs one element per storage area, which may be more than the
        // sections needed.
        mod_qvx::mqvx_init_d1(nsa);
        float* sb = mod_qvx::d1_a.data();
        // Column k takes the value of the storage area that store_pt_a(k) points to. Times are
        // turned from hours into days and the factor is then not applied.
        auto fill = [&](const Array1<float>& v, float factor, bool is_time) {
            for (int32_t k = 1; k <= nsa; ++k) {
                const float x = hdf_value_at(v, block.store_pt_a(k));
                sb[k - 1] = is_time ? x / 24.0f : x * factor;
            }
        };
        const hsize_t n = static_cast<hsize_t>(nsa);
        fill(mc::zsamax, fz, false);
        // The row argument counts from 1, so row 1 here is the one the attribute calls "Row 0".
        // All four rows share sb, so each must be written before the next fill.
        hdf_write_fixed_row(ds[max_min_slot::sa_max_ws], 2, n, 1, sb, routine);
        fill(mc::zsamin, fz, false);
        hdf_write_fixed_row(ds[max_min_slot::sa_min_ws], 2, n, 1, sb, routine);
        fill(mc::time_at_zsamax, 1.0f, true);
        hdf_write_fixed_row(ds[max_min_slot::sa_max_ws], 2, n, 2, sb, routine);
        fill(mc::time_at_zsamin, 1.0f, true);
        hdf_write_fixed_row(ds[max_min_slot::sa_min_ws], 2, n, 2, sb, routine);
    }
}

}  // namespace wep
