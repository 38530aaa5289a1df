// Grow-only scratch arrays, routine names and the 20-line message buffer.
#include <gtest/gtest.h>

#include "state/scratch.h"
#include "test_util.h"

using namespace wep;
namespace qv = wep::mod_qvx;

// 100, 50, 100 allocate once and keep the same storage; 101 reallocates; truth: the
// grow-only contract.
TEST(Scratch, GrowOnlyKeepsStorage) {
    qv::mqvx_init_d1(100);
    float* p = qv::d1_a.data();
    qv::d1_a(100) = 7.0f;
    qv::mqvx_init_d1(50);
    qv::mqvx_init_d1(100);
    EXPECT_EQ(qv::d1_a.data(), p);
    EXPECT_EQ(qv::d1_a(100), 7.0f);
    EXPECT_EQ(qv::num_d1, 100);
    qv::mqvx_init_d1(101);
    EXPECT_EQ(qv::num_d1, 101);
    EXPECT_EQ(qv::d1_a.size(), 101);
}

// A request of 0 or less on an unallocated array allocates it empty and records the
// request; the two-dimensional array is remade on every call.
TEST(Scratch, NonPositiveRequestsAndD2) {
    qv::mqvx_init_i1(-5);
    EXPECT_TRUE(qv::i1_a.allocated());
    EXPECT_EQ(qv::i1_a.size(), 0);
    EXPECT_EQ(qv::num_i1, -5);
    qv::mqvx_init_d2(3, 4);
    qv::d2_a(3, 4) = 2.0f;
    qv::mqvx_init_d2(3, 4);
    EXPECT_EQ(qv::d2_a(3, 4), 0.0f);
    qv::mqvx_init_d2(-1, 2);
    EXPECT_EQ(qv::d2_a.size(), 0);
    qv::mqvx_init_d1b(4);
    qv::mqvx_init_d1c(2);
    EXPECT_EQ(qv::num_db, 4);
    EXPECT_EQ(qv::num_dc, 2);
}

// Buffer lines are printed trimmed; a blank line prints empty; n <= 0 prints nothing;
// truth: the printing rule.
TEST(Scratch, MessageBufferPrinting) {
    test::CaptureOutput cap;
    mod_wrt_hdf::line(1) = "HDF_ERROR trying to use HDF output file   ";
    mod_wrt_hdf::line(2) = std::string(100, ' ');
    mod_wrt_hdf::line(3) = "Subroutine WRITE_X";
    mod_wrt_hdf::mwr_l_all(0);
    EXPECT_EQ(cap.text(), "");
    mod_wrt_hdf::mwr_l_all(3);
    EXPECT_EQ(cap.text(), "HDF_ERROR trying to use HDF output file\n\nSubroutine WRITE_X\n");
    cap.clear();
    mod_wrt_hdf::mwr_line(1);
    EXPECT_EQ(cap.text(), "HDF_ERROR trying to use HDF output file\n");
}

// Routine names are held at their widths; iteration counts are set.
TEST(Scratch, DebugNames) {
    EXPECT_EQ(mod_debug::asub, std::string(64, ' '));
    mod_debug::set_name("SKYRED");
    EXPECT_EQ(mod_debug::asub.size(), 64u);
    EXPECT_EQ(mod_debug::asub.substr(0, 7), "SKYRED ");
    mod_debug::set_nameb("UPBND");
    EXPECT_EQ(mod_debug::bsub.size(), 80u);
    mod_debug::set_iter(5);
    EXPECT_EQ(mod_debug::num_iter, 5);
}
