// Fixture of the structure-result tests: one output block of four times whose structure
// results lie in the root of a new file in a test directory, at row 1; the file can be
// closed with every identifier the writers opened in it and opened again for reading.
#pragma once

#include <gtest/gtest.h>
#include <hdf5.h>

#include <string>
#include <vector>

#include "core/state_reset.h"
#include "h5_readback.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_output.h"
#include "test_util.h"

namespace wep::test {

class StructureResultsTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.file("r.hdf");
    hid_t file = -1;

    void SetUp() override {
        reset_model_state();
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
        file = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
        ASSERT_GE(file, 0);
        mod_hdf_output::hdf_c.num_ob = 1;
        mod_hdf_output::mod_hdf_ob_init(1);
        mod_hdf::ob_hdf_a.allocate(1);
        mod_hdf::ob_hdf_a(1).struct_parent_id = file;
        block().num_times = 4;
        block().row = 1;
    }
    void TearDown() override {
        mod_hdf::ob_hdf_a.deallocate();  // identifiers go with the file
        close_file();
        reset_model_state();
    }
    static ob& block() { return mod_hdf_output::ob_a(1); }
    // Close the file (every identifier the writers opened with it) and open it for reading.
    h5file reopen() {
        close_file();
        return h5file(path);
    }
    void close_file() {
        if (file < 0) return;
        close_objects();
        H5Fclose(file);
        file = -1;
    }
    // Close every identifier the writers opened in the file.
    void close_objects() const {
        const unsigned kinds = H5F_OBJ_DATASET | H5F_OBJ_GROUP | H5F_OBJ_DATATYPE | H5F_OBJ_ATTR | H5F_OBJ_LOCAL;
        std::vector<hid_t> ids(static_cast<std::size_t>(H5Fget_obj_count(file, kinds)));
        H5Fget_obj_ids(file, kinds, ids.size(), ids.data());
        for (hid_t id : ids) H5Idec_ref(id);
        EXPECT_EQ(H5Fget_obj_count(file, kinds), 0);
    }
};

}  // namespace wep::test
