// The kind of sediment run a plan asks for, read from its plan HDF5 file before the run's
// files are read: only "Type of Run" = "Unsteady Sediment Transport Analysis" on
// "Plan Data"/"Plan Information" selects the unsteady sediment run.
#include <gtest/gtest.h>

#include <hdf5.h>

#include <fstream>
#include <optional>
#include <string>

#include "state/mod_sed.h"
#include "sediment/sed_run_kind.h"
#include "test_util.h"

namespace wep {
namespace {

// A plan file with the two groups, and the attribute when a value is given.
void write_plan(const std::string& path, const std::optional<std::string>& kind, bool with_info = true) {
    const hid_t f = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    const hid_t d = H5Gcreate2(f, "Plan Data", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    if (with_info) {
        const hid_t g = H5Gcreate2(d, "Plan Information", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        if (kind) {
            const hid_t t = H5Tcopy(H5T_C_S1);
            H5Tset_size(t, kind->size());
            const hid_t s = H5Screate(H5S_SCALAR);
            const hid_t a = H5Acreate2(g, "Type of Run", t, s, H5P_DEFAULT, H5P_DEFAULT);
            H5Awrite(a, t, kind->data());
            H5Aclose(a);
            H5Sclose(s);
            H5Tclose(t);
        }
        H5Gclose(g);
    }
    H5Gclose(d);
    H5Fclose(f);
}

TEST(SedRunKind, OnlyTheUnsteadySedimentKindSelectsTheMode) {
    test::TempDir dir;
    const std::string p = dir.file("a.p01.tmp.hdf");
    struct Case {
        std::optional<std::string> kind;
        bool with_info;
        bool expected;
    };
    const Case cases[] = {
        {"Unsteady Sediment Transport Analysis", true, true},
        {"Unsteady Sediment Transport Analysis   ", true, true},  // trailing blanks are cut
        {"Quasi-Steady Sediment Transport Analysis", true, false},
        {"Unsteady Flow Analysis", true, false},
        {"unsteady sediment transport analysis", true, false},  // compared exactly
        {std::nullopt, true, false},                            // no attribute
        {std::nullopt, false, false},                           // no "Plan Information"
    };
    for (const Case& c : cases) {
        write_plan(p, c.kind, c.with_info);
        mod_sed::is_unsteady_sed = !c.expected;
        sed_select_run_kind(p);
        EXPECT_EQ(mod_sed::is_unsteady_sed, c.expected) << c.kind.value_or("(none)");
    }
    // A missing file and a file that is not HDF5 leave the switch off (the file set
    // reports the missing plan file itself).
    mod_sed::is_unsteady_sed = true;
    sed_select_run_kind(dir.file("absent.hdf"));
    EXPECT_FALSE(mod_sed::is_unsteady_sed);
    std::ofstream(dir.file("text.hdf")) << "not a plan file\n";
    mod_sed::is_unsteady_sed = true;
    sed_select_run_kind(dir.file("text.hdf"));
    EXPECT_FALSE(mod_sed::is_unsteady_sed);
}

}  // namespace
}  // namespace wep
