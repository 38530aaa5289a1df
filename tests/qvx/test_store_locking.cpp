// Multi-user access between processes (POSIX record locks belong to the process, so the
// second user is a forked child), exclusive access, waiting through the program clock, and
// a writer stopped in the middle of its writes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "core/output_sink.h"
#include "core/run_stop.h"
#include "qvx/store_buffers.h"
#include "qvx/store_file_layer.h"
#include "qvx/store_layout.h"
#include "qvx/store_locking.h"
#include "qvx/store_open.h"
#include "qvx/store_params.h"
#include "services/clock.h"
#include "store_test_files.h"
#include "store_test_fixture.h"
#include "test_util.h"

using wep::test::qvxfile::run_child;
using wep::test::qvxfile::wait_child;

namespace q = wep::qvx;
namespace qf = wep::test::qvxfile;

namespace {

// Host lines of a child process, sent down a pipe to the parent.
class PipeSink final : public wep::OutputSink {
public:
    explicit PipeSink(int fd) : fd_(fd) {}
    void line(std::string_view text) override {
        std::string s(text);
        s.push_back('\n');
        [[maybe_unused]] const ssize_t n = ::write(fd_, s.data(), s.size());
    }

private:
    int fd_;
};


// Reads the pipe until a line holding `what` arrives (false when the writer went away).
bool wait_for(int fd, const std::string& what) {
    std::string got;
    char buf[256];
    while (got.find(what) == std::string::npos) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

void signal_fd(int fd) {
    const char c = 'x';
    [[maybe_unused]] const ssize_t n = ::write(fd, &c, 1);
}
void await_fd(int fd) {
    char c;
    [[maybe_unused]] const ssize_t n = ::read(fd, &c, 1);
}

int32_t open_file(std::vector<int32_t>& t, const std::string& name) {
    int32_t status = 99;
    q::zopen(t, name, status);
    return status;
}

void write_perm(std::vector<int32_t>& t) { q::zptrec(t, std::span<const int32_t>(t).subspan(38, 69), 69, 1, false); }

}  // namespace

// The compatibility lock of lock base 8704 lies at byte 2160; a lock leaves the file
// position where it was.
TEST(StoreLocking, CompatibilityLockAndFilePosition) {
    EXPECT_EQ(q::compatibility_lock_position(8704), 2160);
    wep::test::TempDir dir;
    const std::string name = dir.file("p.bin");
    qf::write_bytes(name, std::vector<unsigned char>(100, 0));
    const int fd = ::open(name.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ::lseek(fd, 37, SEEK_SET);
    EXPECT_EQ(q::lockFile64(fd, 2, 8704, 12), 0);
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 37);
    EXPECT_EQ(q::lockFile64(fd, 3, 8704, 12), 0);  // the process's own lock is not another's
    EXPECT_EQ(q::lockFile64(fd, 0, 8704, 12), 0);
    EXPECT_EQ(q::lockFile64(fd, 9, 0, 4), -1);
    ::close(fd);
}

// One process: every locked period takes and releases lock word 1, which another process
// sees held in between; the access mode stays 3.
TEST(StoreLocking, SingleWriterTakesAndReleasesLockWordOne) {
    wep::test::TempDir dir;
    const std::string name = dir.file("one.qvx");
    q::zset("MLEV", "", 0);
    std::vector<int32_t> t(400, 0);
    ASSERT_EQ(open_file(t, name), 0);
    const int64_t p = t[29];
    auto other_sees_word1_held = [&] {
        const pid_t pid = run_child([&] {
            const int fd = ::open(name.c_str(), O_RDWR);
            return q::lockFile64(fd, 3, p, 4) != 0 ? 1 : 0;
        });
        return wait_child(pid) == 1;
    };
    EXPECT_FALSE(other_sees_word1_held());
    q::zmultu(t, true, true);
    EXPECT_EQ(t[27], 2);
    EXPECT_TRUE(other_sees_word1_held());
    q::zmultu(t, false, true);
    EXPECT_EQ(t[27], 1);
    EXPECT_EQ(t[25], 3);
    EXPECT_FALSE(other_sees_word1_held());
    q::zclose(t);
}

// Two processes write one file: the second finds lock word 1 held, switches to multi-user
// access, holds lock word 2 and waits; the first switches to multi-user access when it
// sees lock word 2 held at its release. Each re-reads the permanent section after taking
// the lock and sees the other's record count.
TEST(StoreLocking, TwoProcessesWriteOneFile) {
    wep::test::TempDir dir;
    const std::string name = dir.file("two.qvx");
    q::zset("MLEV", "", 0);
    std::vector<int32_t> t(400, 0);
    ASSERT_EQ(open_file(t, name), 0);
    q::zmultu(t, true, true);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = run_child([&] {
        ::close(fds[0]);
        PipeSink sink(fds[1]);
        wep::set_output_sink(&sink);
        q::zset("MLEV", "", 2);
        std::vector<int32_t> c(400, 0);
        if (open_file(c, name) != 0) return 1;
        q::zmultu(c, true, true);  // waits for the parent
        if (c[25] != 2) return 2;
        if (c[28] != 1) return 3;    // lock word 2 held
        if (c[39] != 1) return 4;    // the parent's record count
        c[39] = 2;
        write_perm(c);
        q::zmultu(c, false, true);
        if (c[28] != 0) return 5;
        q::zclose(c);
        return 0;
    });
    ::close(fds[1]);
    ASSERT_TRUE(wait_for(fds[0], " -----QVX--- Waiting for file access..."));
    t[39] = 1;
    write_perm(t);
    q::zmultu(t, false, true);
    EXPECT_EQ(t[25], 2);  // lock word 2 was held by the waiting process
    EXPECT_EQ(wait_child(pid), 0);
    ::close(fds[0]);
    q::zmultu(t, true, true);
    EXPECT_EQ(t[39], 2);
    q::zmultu(t, false, true);
    q::zclose(t);
    const auto img = qf::read_bytes(name);
    EXPECT_EQ(qf::word_at(img, 2), 2);
}

// An exclusive user holds the file: another open returns -5; an exclusive open while
// another process holds lock word 1 cannot take its range (error 210, here with aborting
// off; with aborting on the run stops).
TEST(StoreLocking, ExclusiveAccess) {
    wep::test::TempDir dir;
    const std::string name = dir.file("ex.qvx");
    q::zset("MLEV", "", 0);
    std::vector<int32_t> t(400, 0);
    ASSERT_EQ(open_file(t, name), 0);
    q::zclose(t);

    q::zset("EXCL", "", 0);
    ASSERT_EQ(open_file(t, name), 0);
    EXPECT_EQ(t[25], 4);
    pid_t pid = run_child([&] {
        std::vector<int32_t> c(400, 0);
        const int32_t s = open_file(c, name);
        return s == -5 && c[34] == -5 ? 0 : 1;
    });
    EXPECT_EQ(wait_child(pid), 0);
    q::zclose(t);

    ASSERT_EQ(open_file(t, name), 0);
    q::zmultu(t, true, true);  // lock word 1 held here
    pid = run_child([&] {
        q::zset("ABOR", "OFF", 0);
        q::zset("EXCL", "", 0);
        std::vector<int32_t> c(400, 0);
        open_file(c, name);
        return c[34] == 210 && c[33] == 1 ? 0 : 1;
    });
    EXPECT_EQ(wait_child(pid), 0);
    pid = run_child([&] {
        q::zset("EXCL", "", 0);
        std::vector<int32_t> c(400, 0);
        open_file(c, name);
        return 1;  // not reached: the error stop ends the run (exit 77)
    });
    EXPECT_EQ(wait_child(pid), 77);
    q::zmultu(t, false, true);
    q::zclose(t);
}

// A multi-user writer that meets an exclusive holder tests lock word 3 every 0.1 s, 200
// times, then stops with error 210; the waiting goes through the program clock.
TEST(StoreLocking, WaitingForAnExclusiveHolderUsesTheClock) {
    wep::test::TempDir dir;
    const std::string name = dir.file("wait.qvx");
    q::zset("MLEV", "", 0);
    std::vector<int32_t> t(400, 0);
    ASSERT_EQ(open_file(t, name), 0);
    q::zclose(t);
    int opened[2], locked[2];
    ASSERT_EQ(::pipe(opened), 0);
    ASSERT_EQ(::pipe(locked), 0);
    const pid_t pid = run_child([&] {
        wep::FakeClock clock;
        wep::ScopedClock use(clock);
        q::zset("ABOR", "OFF", 0);
        std::vector<int32_t> c(400, 0);
        if (open_file(c, name) != 0) return 1;
        signal_fd(opened[1]);
        await_fd(locked[0]);
        q::zmultu(c, true, true);
        if (c[34] != 210) return 2;
        if (clock.sleeps() != 200) return 3;
        if (clock.wall_seconds() < 19.99) return 4;
        return 0;
    });
    await_fd(opened[0]);
    q::zset("EXCL", "", 0);
    ASSERT_EQ(open_file(t, name), 0);
    signal_fd(locked[1]);
    EXPECT_EQ(wait_child(pid), 0);
    q::zclose(t);
    for (int fd : {opened[0], opened[1], locked[0], locked[1]}) ::close(fd);
}

// A writer stopped before each of its physical writes in turn (creating a file, then one
// locked write of 200 words and the permanent section): the next open either accepts the
// file, with the state before or after the write complete on disk, or reports the
// unfinished layout with status -2. Never a crash, never a half-written state accepted.
TEST(StoreLocking, WriterStoppedMidWrite) {
    wep::test::TempDir dir;
    std::vector<int32_t> data(200);
    for (int i = 0; i < 200; ++i) data[static_cast<std::size_t>(i)] = 1000 + i;
    auto writer = [&](const std::string& name) {
        q::zset("MLEV", "", 0);
        std::vector<int32_t> t(400, 0);
        int32_t status = 0;
        q::zopen(t, name, status);
        q::zmultu(t, true, true);
        const int32_t eof = t[43];
        q::zptrec(t, data, 200, eof, false);
        t[39] = 1;
        t[43] = eof + 200;
        write_perm(t);
        q::zmultu(t, false, true);
        q::zclose(t);
    };
    int writes = 0;
    q::write_hook = [&](int64_t) { ++writes; };
    writer(dir.file("full.qvx"));
    q::write_hook = nullptr;
    ASSERT_GT(writes, 50);

    int accepted_before = 0, accepted_after = 0, unfinished = 0;
    for (int k = 1; k <= writes + 1; ++k) {  // the last pass is not stopped
        SCOPED_TRACE("stopped before write " + std::to_string(k));
        const std::string name = dir.file("k" + std::to_string(k) + ".qvx");
        const pid_t pid = run_child([&] {
            int n = 0;
            q::write_hook = [&](int64_t) {
                if (++n == k) ::_exit(0);
            };
            writer(name);
            return 0;
        });
        ASSERT_EQ(wait_child(pid), 0);
        q::zset("MLEV", "", 0);
        q::zset("ABOR", "OFF", 0);
        std::vector<int32_t> t(400, 0);
        const int32_t status = open_file(t, name);
        ASSERT_TRUE(status == 0 || status == -2) << status;
        if (status == -2) {
            ++unfinished;
            continue;
        }
        const int32_t eof = t[43];
        ASSERT_TRUE(eof == 6351 || eof == 6551) << eof;
        std::vector<int32_t> w(200, 0);
        q::zgtrec(t, w, 200, 2287, false);  // the bins
        EXPECT_EQ(t[34], 0);
        EXPECT_EQ(w, std::vector<int32_t>(200, 0));
        if (eof == 6551) {
            ++accepted_after;
            EXPECT_EQ(t[39], 1);
            q::zgtrec(t, w, 200, 6351, false);
            EXPECT_EQ(w, data);
        } else {
            ++accepted_before;
            EXPECT_EQ(t[39], 0);
        }
        q::zclose(t);
    }
    EXPECT_GT(accepted_before, 0);
    EXPECT_GT(accepted_after, 0);
    EXPECT_GT(unfinished, 0);
}
