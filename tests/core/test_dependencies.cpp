// The libraries the engine links: HDF5 (an attribute written and read back),
// UMFPACK (a 3x3 unsymmetric system with a hand-computed solution) and OpenMP
// (a reduction whose sum is known in closed form).
#include <gtest/gtest.h>
#include <hdf5.h>
#include <omp.h>
#include <umfpack.h>

#include "test_util.h"

TEST(Dependencies, Hdf5AttributeRoundTrip) {
    wep::test::TempDir dir;
    const std::string p = dir.file("a.h5");
    hid_t f = H5Fcreate(p.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    ASSERT_GE(f, 0);
    hid_t sp = H5Screate(H5S_SCALAR);
    hid_t a = H5Acreate2(f, "Time Step", H5T_NATIVE_DOUBLE, sp, H5P_DEFAULT, H5P_DEFAULT);
    const double v = 12.5;
    ASSERT_GE(H5Awrite(a, H5T_NATIVE_DOUBLE, &v), 0);
    H5Aclose(a);
    H5Sclose(sp);
    H5Fclose(f);

    f = H5Fopen(p.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    ASSERT_GE(f, 0);
    a = H5Aopen(f, "Time Step", H5P_DEFAULT);
    double r = 0;
    ASSERT_GE(H5Aread(a, H5T_NATIVE_DOUBLE, &r), 0);
    H5Aclose(a);
    H5Fclose(f);
    EXPECT_EQ(r, 12.5);
}

TEST(Dependencies, UmfpackSolvesUnsymmetric3x3) {
    // A = [[2,1,0],[0,3,1],[1,0,4]], x = (1,2,3) -> b = (4,9,13)
    const int n = 3;
    const int Ap2[] = {0, 2, 4, 6};  // compressed columns
    const int Ai2[] = {0, 2, 0, 1, 1, 2};
    const double Ax2[] = {2, 1, 1, 3, 1, 4};
    const double b[] = {4, 9, 13};
    double x[3] = {0, 0, 0};
    void *sym = nullptr, *num = nullptr;
    ASSERT_EQ(umfpack_di_symbolic(n, n, Ap2, Ai2, Ax2, &sym, nullptr, nullptr), UMFPACK_OK);
    ASSERT_EQ(umfpack_di_numeric(Ap2, Ai2, Ax2, sym, &num, nullptr, nullptr), UMFPACK_OK);
    ASSERT_EQ(umfpack_di_solve(UMFPACK_A, Ap2, Ai2, Ax2, x, b, num, nullptr, nullptr), UMFPACK_OK);
    umfpack_di_free_symbolic(&sym);
    umfpack_di_free_numeric(&num);
    EXPECT_NEAR(x[0], 1.0, 1e-12);
    EXPECT_NEAR(x[1], 2.0, 1e-12);
    EXPECT_NEAR(x[2], 3.0, 1e-12);
}

TEST(Dependencies, OpenMpReduction) {
    long sum = 0;
#pragma omp parallel for reduction(+ : sum) num_threads(2)
    for (long i = 1; i <= 10000; ++i) sum += i;
    EXPECT_EQ(sum, 10000L * 10001L / 2);
    EXPECT_GE(omp_get_max_threads(), 1);
}
