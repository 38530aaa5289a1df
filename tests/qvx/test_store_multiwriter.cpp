// Two processes writing one store file in multi-user access at the same time, and a third
// listing its catalogue while they write: afterwards every series of both writers is in
// the catalogue and reads back value by value; every pass of the lister, taken under the
// file's lock, finds each listed record whole. Files are read through the independent
// reader of the layout tables (qvxdump/store_decode.h).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "qvx/store_locking.h"
#include "qvx/store_open.h"
#include "qvx/store_params.h"
#include "qvx/store_regular.h"
#include "qvxdump/store_decode.h"
#include "store_test_files.h"
#include "store_test_fixture.h"
#include "test_util.h"

using wep::test::qvxfile::run_child;
using wep::test::qvxfile::wait_child;

namespace q = wep::qvx;
namespace qf = wep::test::qvxfile;
namespace qc = wep::qvxdecode::cat;
namespace qr = wep::qvxdecode::regular;

namespace multiwriter_test {

constexpr int series_per_writer = 200;
constexpr int values_per_series = 12;

std::string series_path(int writer, int i) {
    return "/MULTI/W" + std::to_string(writer) + " S" + std::to_string(i) + "/FLOW//1HOUR/RUN/";
}
std::string block_path(int writer, int i) {
    return "/MULTI/W" + std::to_string(writer) + " S" + std::to_string(i) + "/FLOW/01JAN2024/1HOUR/RUN/";
}
// Value k of series i of a writer: exact in single precision.
float value_of(int writer, int i, int k) { return static_cast<float>(writer * 10000 + i * 10) + 0.25f * static_cast<float>(k); }


void await_go(int fd) {
    char c;
    [[maybe_unused]] const ssize_t n = ::read(fd, &c, 1);  // returns when the parent closes the pipe
}

// Whether the block of series i of a writer holds its values from 01JAN2024 01:00 and
// missing values after them.
bool block_holds_series(const qc::Image& img, int writer, int i) {
    const auto b = qr::read_block(img, block_path(writer, i));
    if (!b || b->info.type != 100 || b->info.logical != 744 || b->values.size() != 744u) return false;
    for (int k = 0; k < 744; ++k) {
        const double want = k < values_per_series ? value_of(writer, i, k) : -901.0;
        if (b->values[static_cast<std::size_t>(k)] != want) return false;
    }
    return true;
}

// Writer and series number of a pathname written by this test (false for another one).
bool parse_path(const std::string& p, int& writer, int& i) {
    return std::sscanf(p.c_str(), "/MULTI/W%d S%d/FLOW/01JAN2024/1HOUR/RUN/", &writer, &i) == 2 &&
           p == block_path(writer, i);
}

std::vector<std::string> live_paths(const qc::Image& img) {
    std::vector<std::string> out;
    for (int32_t h = 1; h <= qc::hash_size(img); ++h)
        for (const qc::Entry& e : qc::chain(img, h))
            if (e.status == 1 && qc::hash_of(e.path, qc::hash_size(img)) == h) out.push_back(e.path);
    return out;
}

TEST(StoreMultiWriter, TwoWritersAndAListerShareOneFile) {
    wep::test::TempDir dir;
    const std::string name = dir.file("multi.qvx");
    q::zset("MLEV", "", 0);
    {
        std::vector<int32_t> t(400, 0);
        int32_t status = 99;
        q::zopen(t, name, status);
        ASSERT_EQ(status, 0);
        q::zclose(t);
    }
    int go[2];
    ASSERT_EQ(::pipe(go), 0);

    auto writer = [&](int w) {
        return run_child([&, w] {
            ::close(go[1]);
            q::zset("MLEV", "", 0);
            q::zset("MULT", "", 0);
            std::vector<int32_t> t(400, 0);
            int32_t status = 99;
            q::zopen(t, name, status);
            if (status != 0 || t[25] != 2) return 1;
            await_go(go[0]);
            for (int i = 0; i < series_per_writer; ++i) {
                std::vector<float> v;
                for (int k = 0; k < values_per_series; ++k) v.push_back(value_of(w, i, k));
                q::zsrts(t, series_path(w, i), "01JAN2024", "0100", values_per_series, v, "CFS", "INST-VAL", 0, status);
                if (status != 0) return 2;
            }
            q::zclose(t);
            return 0;
        });
    };
    // The lister: under the file's lock, every record it finds is whole; it ends when it
    // has seen both writers' series complete. Exit 0 when a pass also met the writers
    // midway, 3 when every pass saw the file before or after them.
    const pid_t lister = run_child([&] {
        ::close(go[1]);
        q::zset("MLEV", "", 0);
        q::zset("MULT", "", 0);
        std::vector<int32_t> t(400, 0);
        int32_t status = 99;
        q::zopen(t, name, status);
        if (status != 0) return 1;
        await_go(go[0]);
        bool midway = false;
        for (int pass = 0; pass < 100000; ++pass) {
            q::zmultu(t, true, true);
            const qc::Image img = qf::read_bytes(name);
            q::zmultu(t, false, true);
            const std::vector<std::string> paths = live_paths(img);
            if (static_cast<int32_t>(paths.size()) != qc::nrec(img)) return 4;
            for (const std::string& p : paths) {
                int w = 0, i = 0;
                if (!parse_path(p, w, i) || !block_holds_series(img, w, i)) return 2;
            }
            if (!paths.empty() && paths.size() < 2u * series_per_writer) midway = true;
            if (paths.size() == 2u * series_per_writer) {
                q::zclose(t);
                return midway ? 0 : 3;
            }
        }
        return 5;
    });
    const pid_t w1 = writer(1);
    const pid_t w2 = writer(2);
    ::close(go[0]);
    ::close(go[1]);  // all three start together
    EXPECT_EQ(wait_child(w1), 0);
    EXPECT_EQ(wait_child(w2), 0);
    const int lister_status = wait_child(lister);
    EXPECT_TRUE(lister_status == 0 || lister_status == 3) << "lister status " << lister_status;

    const qc::Image img = qf::read_bytes(name);
    EXPECT_EQ(qc::nrec(img), 2 * series_per_writer);
    const std::vector<std::string> paths = live_paths(img);
    EXPECT_EQ(paths.size(), 2u * series_per_writer);
    for (int w = 1; w <= 2; ++w)
        for (int i = 0; i < series_per_writer; ++i) EXPECT_TRUE(block_holds_series(img, w, i)) << block_path(w, i);
}

}  // namespace multiwriter_test
