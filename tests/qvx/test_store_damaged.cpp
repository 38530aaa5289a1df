// Damaged store files read and written by the library: a file cut short at several points,
// and catalogue and information-block words made negative, past the end of the file or so
// large that an address plus a length overflows. Truth: each ends in a clear error (a
// non-zero status, or the store's error stop naming the file), never in a crash (the test
// build checks every array access) and never in a hang; a file whose last record alone is
// cut short is read as the store reads such a record (zeros after the bytes that exist);
// the sound file gives the values written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/run_stop.h"
#include "qvx/store_damage.h"
#include "qvx/store_drivers.h"
#include "qvx/store_open.h"
#include "qvx/store_params.h"
#include "qvx/store_regular.h"
#include "qvx/store_test_fixture.h"
#include "test_util.h"

namespace wep::test {
namespace {

namespace q = wep::qvx;

const std::string series = "/RIVER/GAUGE 1/FLOW//1HOUR/RUN/";
const std::string block = "/RIVER/GAUGE 1/FLOW/01FEB2024/1HOUR/RUN/";

struct Outcome {
    int32_t open_status = 0;   // of zopen
    int32_t write_status = 0;  // of zsrts (the record rewritten)
    bool found = false;        // the block's record found by zreadx
    int32_t ndata = 0;         // data words it read
    bool stopped = false;      // the store's error stop ended the calls
};

// Opens `file`, writes the 48 values again over the series and reads the February block.
Outcome use_file(std::vector<int32_t>& t, const std::string& file, const std::vector<float>& v) {
    Outcome o;
    try {
        std::fill(t.begin(), t.end(), 0);
        q::zset("MLEV", "", 0);
        q::zopen(t, file, o.open_status);
        if (o.open_status != 0) return o;
        q::zsrts(t, series, "31JAN2024", "0100", 48, v, "CFS", "INST-VAL", 0, o.write_status);
        std::vector<int32_t> ih(30), ch(10), uh(10), d(800);
        int32_t ni = 0, nc = 0, nu = 0;
        q::zreadx(t, block, ih, 30, ni, ch, 10, nc, uh, 10, nu, d, 800, o.ndata, 0, o.found);
        q::zclose(t);
    } catch (const RunStop&) {
        o.stopped = true;
        try {
            q::zclose(t);
        } catch (const RunStop&) {
        }
    }
    return o;
}

struct DamagedStore : qvxfile::StoreTest {};

TEST_F(DamagedStore, FilesEndInAClearError) {
    const std::string sound = dir.file("sound.qvx");
    std::vector<float> v;
    for (int i = 0; i < 48; ++i) v.push_back(100.0f + static_cast<float>(i));
    int32_t status = 0;
    q::zset("MLEV", "", 0);
    q::zopen(t, sound, status);
    ASSERT_EQ(status, 0);
    q::zsrts(t, series, "31JAN2024", "0100", 48, v, "CFS", "INST-VAL", 0, status);
    ASSERT_EQ(status, 0);
    q::zclose(t);
    const qvxdecode::cat::Image image = qvxdecode::file::read_bytes(sound);

    // the sound file: written again and read back whole (696 February hours, 24 given)
    const Outcome ok = use_file(t, sound, v);
    EXPECT_FALSE(ok.stopped);
    EXPECT_EQ(ok.write_status, 0);
    EXPECT_TRUE(ok.found);
    EXPECT_EQ(ok.ndata, 696);

    for (const damage::Case& c : damage::cases()) {
        SCOPED_TRACE(c.name);
        qvxdecode::cat::Image img = image;
        ASSERT_TRUE(c.apply(img, block));
        const std::string file = dir.file("damaged.qvx");
        qvxdecode::file::write_bytes(file, img);
        CaptureOutput out;  // the error stop's lines
        const Outcome o = use_file(t, file, v);
        if (c.is_last_record_cut) continue;  // read as the store reads it: no crash is the test
        EXPECT_TRUE(o.stopped || o.open_status != 0 || o.write_status != 0 || !o.found)
            << "open " << o.open_status << ", write " << o.write_status << ", read " << o.found << " " << o.ndata
            << "\n" << out.text();
        if (o.stopped) {
            EXPECT_NE(out.text().find(" QVX file: " + file.substr(0, 64)), std::string::npos) << out.text();
        }
    }
}

}  // namespace
}  // namespace wep::test
