// Steady profile results in the HDF5 file: sections packed from their hydraulic results
// (output units), one row per profile in "Water Surface", "Flow", the additional totals
// and "Cross Section Variables", read back with the HDF5 C API and through the
// water-surface read-back of the flow-distribution tables. Truth: the packed inputs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <hdf5.h>

#include "output/hdf_steady_results.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_output.h"
#include "state/topology.h"
#include "test_util.h"

namespace wep {
namespace {

namespace ho = mod_hdf_output;

std::vector<float> read2(hid_t f, const char* path, hsize_t& r, hsize_t& c) {
    const hid_t d = H5Dopen2(f, path, H5P_DEFAULT);
    const hid_t sp = H5Dget_space(d);
    hsize_t dims[3] = {0, 0, 0};
    const int rank = H5Sget_simple_extent_dims(sp, dims, nullptr);
    r = dims[0];
    c = rank == 3 ? dims[1] * dims[2] : dims[1];
    std::vector<float> v(static_cast<std::size_t>(r * c));
    H5Dread(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
    H5Sclose(sp);
    H5Dclose(d);
    return v;
}

TEST(SteadyResultsHdf, ProfilesRowByRowAndReadBack) {
    test::TempDir dir;
    mod_data::is_metric = false;
    mod_data::set_unit_factors(false);
    const std::string path = (dir.path() / "steady.hdf").string();
    const hid_t f = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    ASSERT_GE(f, 0);
    mod_hdf::hdf_file_id = f;
    // Three sections, one steady block of two profiles with two selected variables.
    ho::hdf_c.num_xs = 3;
    ho::hdf_c.num_xs_total = 3;
    ho::hdf_c.num_node = 3;
    ho::hdf_c.num_sn_var = 40;
    ho::mod_hdf_sn_real_init(false);
    mod_data::node_a.allocate(1, 3);
    for (int n = 1; n <= 3; ++n) {
        mod_data::node_a(n).node_type = 1;
        mod_data::node_a(n).nxs = n;
        mod_data::node_a(n).ns = n;
    }
    ho::ob_a.allocate(1);
    ob& block = ho::ob_a(1);
    block.is_steady = block.is_sn_real = true;
    block.num_times = 2;
    block.num_node_norm = 3;
    block.node_norm_pt_a = Array1<int32_t>{1, 2, 3};
    block.num_sn_var = 2;
    block.sn_var_a[0] = 3;  // energy elevation
    block.sn_var_a[1] = 7;  // velocity of the whole section
    mod_hdf::mod_hdf_ob_hdf_init(1);
    mod_hdf::ob_hdf_a(1).group_id = H5Gcreate2(f, "Block", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    hdf_open_sn(ho::hdf_c, block, 1);

    job_c jc;
    op_ctl c;
    c.is_sub = true;
    misc_o m;
    for (int p = 1; p <= 2; ++p) {
        for (int x = 1; x <= 3; ++x) {
            xs_o o;
            u_xs_o(o);
            o.hp.wsel = 100.0f + static_cast<float>(x) + 0.5f * static_cast<float>(p);
            o.hp.eg = o.hp.wsel + 0.25f;
            o.hp.q(1) = 1000.0f * static_cast<float>(p);
            o.hp.vel(1) = 2.0f * static_cast<float>(p);
            o.tw(1) = 100.0f;
            o.hp.area(1) = 500.0f;
            o.area_all(1) = 510.0f;
            o.hp.k(1) = 40000.0f;
            crit_o co;
            op_hdf_pack_real(jc, c, x, o, co, m, x);
        }
        block.row = p;
        hdf_sn_pack(ho::hdf_c, block);
        hdf_sn_write(ho::hdf_c, block, 1);
    }
    hsize_t r = 0, cols = 0;
    const std::vector<float> ws = read2(f, "Block/Steady Profiles/Cross Sections/Water Surface", r, cols);
    ASSERT_EQ(r, 2u);
    ASSERT_EQ(cols, 3u);
    const std::vector<float> q = read2(f, "Block/Steady Profiles/Cross Sections/Flow", r, cols);
    const std::vector<float> tw =
        read2(f, "Block/Steady Profiles/Cross Sections/Additional Variables/Top Width Total", r, cols);
    const std::vector<float> xv = read2(f, "Block/Steady Profiles/Cross Sections/Cross Section Variables", r, cols);
    ASSERT_EQ(cols, 2u * 3u);
    for (int p = 1; p <= 2; ++p)
        for (int x = 1; x <= 3; ++x) {
            const std::size_t i = static_cast<std::size_t>((p - 1) * 3 + (x - 1));
            const float wse = 100.0f + static_cast<float>(x) + 0.5f * static_cast<float>(p);
            EXPECT_EQ(ws[i], wse);
            EXPECT_EQ(q[i], 1000.0f * static_cast<float>(p));
            EXPECT_EQ(tw[i], 100.0f);
            // [profile][variable][section]
            EXPECT_EQ(xv[static_cast<std::size_t>((p - 1) * 6 + 0 * 3 + (x - 1))], wse + 0.25f);
            EXPECT_EQ(xv[static_cast<std::size_t>((p - 1) * 6 + 1 * 3 + (x - 1))], 2.0f * static_cast<float>(p));
        }
    // Read-back for the flow-distribution tables: wsel(section, profile).
    const Array2<float> w = hdf_sn_read_wsel();
    ASSERT_EQ(w.ubound(1), 3);
    ASSERT_EQ(w.ubound(2), 2);
    EXPECT_EQ(w(2, 2), 103.0f);
    EXPECT_EQ(w(3, 1), 103.5f);
    H5Gclose(mod_hdf::ob_hdf_a(1).sn_group_id);
    H5Dclose(mod_hdf::ob_hdf_a(1).sn_xs_var_dset_id);
    H5Sclose(mod_hdf::ob_hdf_a(1).sn_xs_var_space_id);
    H5Gclose(mod_hdf::ob_hdf_a(1).group_id);
    H5Fclose(f);
    mod_hdf::hdf_file_id = 0;
}

// A cross section's pack also fills its column of the flow-distribution buffer (position
// in the network) with the 45 slice velocities of its flow-distribution part as they
// stand; other node kinds, and runs without HDF5 output, pack nothing.
TEST(SteadyResultsHdf, FlowDistributionValuesOfACrossSection) {
    ho::hdf_c.num_xs = 3;
    ho::hdf_c.num_xs_total = 3;
    ho::hdf_c.num_node = 3;
    ho::hdf_c.num_sn_var = 40;
    ho::mod_hdf_sn_real_init(false);
    ho::hdf_flow_distr_a.allocate(45, 3);
    ho::hdf_flow_distr_a.fill(-1.0f);
    mod_tepo::node2ics.allocate(3);
    for (int n = 1; n <= 3; ++n) mod_tepo::node2ics(n) = 4 - n;  // network order reverses node order
    xs_o o;
    u_xs_o(o);
    for (int k = 1; k <= 45; ++k) o.q_dist.val(k, 9) = 0.5f + static_cast<float>(k);
    node nd;
    nd.node_type = 1;
    nd.nxs = 1;
    nd.ns = 1;
    job_c jc;
    op_ctl c;
    c.is_sub = true;
    misc_o m;
    crit_o co;
    ho::is_use_hdf5 = false;
    op_w_xs_hdf_pack(c, nd, jc, o, co, m);
    EXPECT_EQ(ho::hdf_flow_distr_a(1, 3), -1.0f);
    ho::is_use_hdf5 = true;
    op_w_xs_hdf_pack(c, nd, jc, o, co, m);
    for (int k = 1; k <= 45; ++k) EXPECT_EQ(ho::hdf_flow_distr_a(k, 3), 0.5f + static_cast<float>(k)) << k;
    EXPECT_EQ(ho::hdf_flow_distr_a(1, 1), -1.0f);
    nd.node_type = 3;
    nd.ns = 3;
    op_w_xs_hdf_pack(c, nd, jc, o, co, m);
    EXPECT_EQ(ho::hdf_flow_distr_a(1, 1), -1.0f);
    ho::is_use_hdf5 = false;
    ho::hdf_flow_distr_a.deallocate();
}

}  // namespace
}  // namespace wep
