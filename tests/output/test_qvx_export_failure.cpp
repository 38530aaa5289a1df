// Store export failures, each in a child process that ends as the program does (the exit
// status of the run stop): a store file with read access only, and a full disk simulated by
// a file-size limit. Truth: the failure lines of the series writer or of the store's error
// stop, a non-zero exit, and the result file still readable with the values it held.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "qvx/store_damage.h"
#include "qvx/store_file_layer.h"
#include "qvx/store_layout.h"
#include "qvx/store_locking.h"
#include "qvx/store_open.h"
#include "qvx/store_params.h"
#include "output/test_qvx_export_fixture.h"
#include "test_util.h"

namespace wep::test {
namespace {

using qvxfix::ExportFixture;
using qvxfix::hours_to_days;
using qvxfix::linear_block;

struct ChildEnd {
    int status = -1;   // exit status of the child
    std::string host;  // its host lines
};

// Runs body in a child process with the host lines captured; the child's exit status is
// that of the run stop (0 when the body returns).
ChildEnd in_child(const std::string& dir, const std::function<void()>& body) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        int status = 0;
        {
            CaptureOutput out;
            try {
                body();
            } catch (const RunStop& e) {
                status = e.exit_status() == 0 ? 98 : e.exit_status();
            } catch (...) {
                status = 97;
            }
            std::ofstream(dir + "/host.txt") << out.text();
        }
        _exit(status);
    }
    int ws = 0;
    waitpid(pid, &ws, 0);
    ChildEnd r;
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    std::ifstream f(dir + "/host.txt");
    r.host.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return r;
}

// The result file reopened through the HDF5 C API: the stages of block 2 as the fixture
// wrote them.
void expect_results_intact(const std::string& hdf_path, const qvxfix::BlockData& d) {
    const hid_t f = H5Fopen(hdf_path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    ASSERT_GE(f, 0) << "the result file does not open";
    const hid_t ds = H5Dopen2(f, "block2/Water Surface", H5P_DEFAULT);
    ASSERT_GE(ds, 0);
    const hid_t sp = H5Dget_space(ds);
    hsize_t dims[2] = {0, 0};
    H5Sget_simple_extent_dims(sp, dims, nullptr);
    std::vector<float> v(dims[0] * dims[1]);
    EXPECT_GE(H5Dread(ds, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()), 0);
    for (std::size_t c = 0; c < d.stage.size(); ++c)
        for (std::size_t r = 0; r < d.time.size(); ++r) EXPECT_EQ(v[r * dims[1] + c], d.stage[c][r]) << c << " " << r;
    H5Sclose(sp);
    H5Dclose(ds);
    H5Fclose(f);
}

// The export of a run whose result file holds block 2 (data d over two sections),
// written into the directory `at`.
void export_block(const std::string& at, const qvxfix::BlockData& d) {
    ExportFixture fx(at);
    ExportFixture::nodes(2);
    fx.blocks(2);
    fx.block(2, d);
    H5Fflush(fx.file, H5F_SCOPE_GLOBAL);
    double e = 0;
    qvx_export::qvx(e);
}

// A store file with read access only: the store refuses the first series, and the export
// ends with "ERROR trying to write to  QVX file" / "Subroutine QVX_WRITE_HYDRO_TO_FILE" and
// the failure ending; the store file is left as it was (no record in it).
TEST(QvxExportFailure, ReadOnlyStoreFile) {
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    const auto d = linear_block(hours_to_days({0, 1, 2}), 2);
    const ChildEnd r = in_child(dir.path().string(), [&] {
        // the superuser opens any file for writing: the child gives up that right first
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(96);
        ExportFixture fx(dir.path().string());
        ExportFixture::nodes(2);
        fx.blocks(2);
        fx.block(2, d);
        H5Fflush(fx.file, H5F_SCOPE_GLOBAL);
        int32_t st = 0;
        qvx::zset("MLEVEL", " ", 0);
        qvx::zopen(mod_qvx::ifltab, fx.store_path, st);
        qvx::zclose(mod_qvx::ifltab);
        chmod(fx.store_path.c_str(), 0444);
        double e = 0;
        qvx_export::qvx(e);
    });
    ASSERT_NE(r.status, 96) << "could not drop the superuser's rights";
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.host.find("ERROR trying to write to  QVX file\nSubroutine QVX_WRITE_HYDRO_TO_FILE\n"), std::string::npos)
        << r.host;
    EXPECT_NE(r.host.find("FONT= RED LARGE\n\nUnsteady flow encountered an error.\n\nFONT= NORMAL\n"), std::string::npos)
        << r.host;
    expect_results_intact(dir.file("plan.p01.tmp.hdf"), d);
    EXPECT_TRUE(storeread::pathnames(storeread::load(dir.file("plan.qvx"))).empty());
}

// A full disk (a file-size limit a little above the files' sizes, the signal of the limit
// ignored): the store's write fails, the run ends through the failure ending with a non-zero
// exit, the series written before the failure are in the store file and the result file is
// intact.
TEST(QvxExportFailure, FileSizeLimit) {
    TempDir dir;
    auto d = linear_block(hours_to_days({0, 1, 2, 3, 4, 5, 6}), 60);
    const ChildEnd r = in_child(dir.path().string(), [&] {
        ExportFixture fx(dir.path().string());
        ExportFixture::nodes(60);
        fx.blocks(2);
        fx.block(2, d);
        H5Fflush(fx.file, H5F_SCOPE_GLOBAL);
        int32_t st = 0;
        qvx::zset("MLEVEL", " ", 0);
        qvx::zopen(mod_qvx::ifltab, fx.store_path, st);
        qvx::zclose(mod_qvx::ifltab);
        const auto size = std::max(std::filesystem::file_size(fx.hdf_path), std::filesystem::file_size(fx.store_path));
        signal(SIGXFSZ, SIG_IGN);
        const rlim_t limit = static_cast<rlim_t>(size + 8192);
        rlimit rl{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(95);
        double e = 0;
        qvx_export::qvx(e);
    });
    ASSERT_NE(r.status, 95);
    EXPECT_NE(r.status, 0) << r.host;
    EXPECT_NE(r.host.find("FONT= RED LARGE\n\nUnsteady flow encountered an error.\n\nFONT= NORMAL\n"), std::string::npos)
        << r.host;
    expect_results_intact(dir.file("plan.p01.tmp.hdf"), d);
    // the first section's stages were written before the file reached its limit
    const auto img = storeread::load(dir.file("plan.qvx"));
    const auto s = storeread::regular_series(img, "RIVER REACH", "100", "STAGE", "1HOUR", "EXPORT TEST");
    EXPECT_EQ(ExportFixture::values(s, 7, 60), (std::vector<double>{101, 101.5, 102, 102.5, 103, 103.5, 104}));
}

// An existing store file that is damaged (each case of the damage table that the store's
// reading refuses, at the record of the first stage series): the export into it ends
// through the failure ending with a non-zero exit and lines naming the store file, never
// with a crash, and the result file keeps every value it held.
TEST(QvxExportFailure, DamagedExistingStoreFile) {
    const auto d = linear_block(hours_to_days({0, 1, 2}), 2);
    for (const damage::Case& c : damage::cases()) {
        if (c.is_last_record_cut) continue;
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string at = dir.path().string();
        ASSERT_EQ(in_child(at, [&] { export_block(at, d); }).status, 0);
        const std::string store = dir.file("plan.qvx");
        qvxdecode::cat::Image img = storeread::load(store);
        std::string path;
        for (const std::string& p : storeread::pathnames(img))
            if (path.empty() && p.find("/STAGE/") != std::string::npos) path = p;
        ASSERT_FALSE(path.empty());
        ASSERT_TRUE(c.apply(img, path));
        qvxdecode::file::write_bytes(store, img);
        const ChildEnd r = in_child(at, [&] { export_block(at, d); });
        EXPECT_NE(r.status, 0) << r.host;
        EXPECT_NE(r.status, 97) << "the run ended by an exception other than the run stop";
        EXPECT_NE(r.host.find(store.substr(0, 64)), std::string::npos) << "the store file is named\n" << r.host;
        EXPECT_NE(r.host.find("FONT= RED LARGE\n\nUnsteady flow encountered an error.\n\nFONT= NORMAL\n"),
                  std::string::npos)
            << r.host;
        expect_results_intact(dir.file("plan.p01.tmp.hdf"), d);
    }
}

// A store file that another process uses (it holds the lock word of a multi-user writer):
// the export does not take it for itself but writes in the default access, flushing the
// file after every series, and the run ends normally with every series in the file (truth:
// the flushes counted in the exporting process, the series read back).
TEST(QvxExportFailure, StoreFileInUseByAnotherProcessKeepsTheDefaultAccess) {
    TempDir dir;
    const std::string at = dir.path().string();
    const auto d = linear_block(hours_to_days({0, 1, 2}), 2);
    const std::string store = dir.file("plan.qvx");
    std::vector<int32_t> other(400, 0);
    int32_t st = 0;
    qvx::zset("MLEVEL", " ", 0);
    qvx::zopen(other, store, st);
    ASSERT_EQ(st, 0);
    qvx::FileTable t(other);
    int32_t lock_status = 0;
    qvx::lockqvx(t(qvx::ft::handle), 2, t(qvx::ft::lock_base) + 4, 4, lock_status);
    ASSERT_EQ(lock_status, 0);
    const ChildEnd r = in_child(at, [&] {
        int flushes = 0;
        qvx::flush_hook = [&](int32_t) { ++flushes; };
        export_block(at, d);
        std::ofstream(at + "/flushes.txt") << flushes;
    });
    qvx::lockqvx(t(qvx::ft::handle), 0, t(qvx::ft::lock_base) + 4, 4, lock_status);
    qvx::zclose(other);
    EXPECT_EQ(r.status, 0) << r.host;
    int flushes = 0;
    std::ifstream(at + "/flushes.txt") >> flushes;
    EXPECT_GE(flushes, 6) << "a flush after each of the 6 series";
    const auto img = storeread::load(store);
    const auto s = storeread::regular_series(img, "RIVER REACH", "100", "STAGE", "1HOUR", "EXPORT TEST");
    for (double v : ExportFixture::values(s, 3, 60)) EXPECT_FALSE(std::isnan(v)) << "every hour written";
}

}  // namespace
}  // namespace wep::test
