// The run header of the restart file (the clock, the monthly output date and the volume
// totals after the simulation time) and the lines its reader writes to the text output
// file when it rejects a file. Truth: the layout table of the restart file decoded here by
// offset (not through the engine's reader), set against the model values put in by hand;
// the rejection lines as the reader's messages give them, each after one blank and the
// group after an empty record.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "output/restart_file.h"
#include "run/restart_reader.h"
#include "services/mod_global.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/run_options.h"
#include "state/shared_blocks.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"
#include "test_util.h"

using namespace wep;

namespace {

template <class T>
T at(const std::vector<uint8_t>& b, std::size_t off) {
    T v;
    std::memcpy(&v, b.data() + off, sizeof v);  // little-endian host
    return v;
}

// A model without cross sections, storage areas or structures.
void empty_model() {
    mod_cxs::ncs = 0;
    mod_storage::nsa = 0;
    mod_qvx_best::mod_qvx_alloc(0, 0, 0, 0, 0, 0);
    mod_data::size = size_rec{};
    mod_data::size.num_node = 7;
    mod_global::program_version_name = "WepUnsteady test build";
}

}  // namespace

// Offsets 269 to 348: simulation time, hour of the day, the year, month and day handed to
// the writer, step begin and end, the groundwater total and the four volume totals in the
// file's order (upstream inflow, lateral, diversion, downstream outflow).
TEST(RestartHeader, ClockAndVolumeItemsByOffset) {
    empty_model();
    mod_ccomp::t = 2.75f;
    c_job_cont.hour = 13.25;
    mod_time::d_time_step_beg = 2.5;
    mod_time::d_time_step_end = 2.75;
    mod_un_data::qgw_total_d = -1.5;
    cvol_act.tqus = 11.0;
    cvol_act.tqds = 22.0;
    cvol_act.tqlost = -33.0;
    cvol_act.tqlat = 44.0;
    const std::vector<uint8_t> b = restart_image(2001, 2, 1, false);
    ASSERT_GE(b.size(), 357u);
    EXPECT_EQ(at<float>(b, 269), 2.75f);
    EXPECT_EQ(at<double>(b, 273), 13.25);
    EXPECT_EQ(at<int32_t>(b, 281), 2001);
    EXPECT_EQ(at<int32_t>(b, 285), 2);
    EXPECT_EQ(at<int32_t>(b, 289), 1);
    EXPECT_EQ(at<double>(b, 293), 2.5);
    EXPECT_EQ(at<double>(b, 301), 2.75);
    EXPECT_EQ(at<double>(b, 309), -1.5);
    EXPECT_EQ(at<double>(b, 317), 11.0);   // upstream inflow
    EXPECT_EQ(at<double>(b, 325), 44.0);   // lateral inflow
    EXPECT_EQ(at<double>(b, 333), -33.0);  // diversions
    EXPECT_EQ(at<double>(b, 341), 22.0);   // downstream outflow
    EXPECT_EQ(at<int32_t>(b, 349), 0);
    cvol_act = cvol_act_t{};
    mod_un_data::qgw_total_d = 0.0;
}

// A file of another program version, and one of another model (node count), rejected while
// the text output file is printed: after an empty record, each line of the message behind
// one blank.
TEST(RestartHeader, RejectionLinesInTheTextOutput) {
    struct Case {
        const char* what;
        void (*spoil)();
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"version", [] { mod_global::program_version_name = "WepUnsteady other build"; },
         {"", " The Restart file is not from WepUnsteady other build",
          " Please recreate the Restart file with the current Version",
          " by re-running the plan that originally created the Restart file", " Program execution halted"}},
        {"node count", [] { mod_data::size.num_node = 8; },
         {"", " The model data appears to be different from the model data used", " to create the Restart file",
          " Please recreate the Restart file with the current data",
          " by re-running the plan that originally created the Restart file", " Program execution halted"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        empty_model();
        const std::string rst = dir.file("plan.rst");
        {
            const std::vector<uint8_t> img = restart_image(2001, 1, 1, false);
            std::ofstream f(rst, std::ios::binary);
            f.write(reinterpret_cast<const char*>(img.data()), static_cast<std::streamsize>(img.size()));
        }
        c.spoil();
        const std::string text = dir.file("out.txt");
        units::close_all();
        units::open(16, text, UnitForm::text, OpenStatus::replace);
        cio.unit_out() = 16;
        mod_un_con::is_bco_print = true;
        mod_un_custom::custom(60) = false;
        {
            test::CaptureOutput out;
            EXPECT_THROW(rdintc_file(rst, nullptr), RunStop);
        }
        mod_un_con::is_bco_print = false;
        units::close_all();
        std::ifstream f(text);
        std::vector<std::string> got;
        for (std::string l; std::getline(f, l);) got.push_back(l);
        std::size_t k = 0;
        while (k < got.size() && got[k] != c.lines[1]) ++k;
        ASSERT_LT(k, got.size()) << "no rejection line in the text output";
        ASSERT_GE(k, 1u);
        ASSERT_LE(k - 1 + c.lines.size(), got.size());
        EXPECT_EQ(std::vector<std::string>(got.begin() + static_cast<long>(k - 1),
                                           got.begin() + static_cast<long>(k - 1 + c.lines.size())),
                  c.lines);
    }
}
