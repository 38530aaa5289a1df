// qvxdump against a store file written by the library: the listing of every record and
// each kind of record printed value by value, compared with the values written. The
// expected times are counted here from the dates given to the writers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "qvx/store_irregular.h"
#include "qvx/store_open.h"
#include "qvx/store_paired.h"
#include "qvx/store_params.h"
#include "qvx/store_regular.h"
#include "services/calendar.h"
#include "services/clock.h"
#include "qvx/store_damage.h"
#include "qvx/store_test_files.h"
#include "test_util.h"

namespace q = wep::qvx;

namespace qvxdump_test {

struct DumpRun {
    int status = -1;
    std::vector<std::string> lines;
};

DumpRun qvxdump(const std::string& args) {
    DumpRun r;
    const std::string cmd = std::string(WEP_QVXDUMP) + " " + args + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::string text;
    char buf[4096];
    std::size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    const int w = pclose(p);
    r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) r.lines.push_back(line);
    return r;
}

std::string shell_arg(const std::string& s) { return "'" + s + "'"; }

// "YYYY-MM-DD HH:MM" of a day number and minutes past its midnight (1..1440).
std::string stamp(int32_t jul, int32_t minutes) {
    while (minutes > 1440) {
        minutes -= 1440;
        ++jul;
    }
    int32_t y = 0, m = 0, d = 0;
    wep::jliymd(jul, y, m, d);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", y, m, d, minutes / 60, minutes % 60);
    return buf;
}

// A printed line "<date> <time>  <value...>": the time text and the numbers after it.
struct Line {
    std::string time;
    std::vector<double> values;
};
Line split(const std::string& s, bool timed) {
    Line l;
    std::istringstream in(s);
    if (timed) {
        std::string d, t;
        in >> d >> t;
        l.time = d + " " + t;
    }
    for (double v = 0; in >> v;) l.values.push_back(v);
    return l;
}

struct Qvxdump : ::testing::Test {
    wep::FakeClock clock;
    wep::ScopedClock use{clock};
    wep::test::TempDir dir;
    wep::test::CaptureOutput out;
    std::vector<int32_t> t = std::vector<int32_t>(400, 0);
    std::string file = dir.file("dump.qvx");
    Qvxdump() {
        wep::LocalTime lt;
        lt.year = 2024;
        lt.month = 3;
        lt.day = 5;
        lt.hour = 14;
        clock.set_local_time(lt);
        q::zset("MLEV", "", 1);
    }
};

const std::string regular = "/RIVER/GAUGE 1/FLOW//1HOUR/RUN/";
const std::string jan = "/RIVER/GAUGE 1/FLOW/01JAN2024/1HOUR/RUN/";
const std::string feb = "/RIVER/GAUGE 1/FLOW/01FEB2024/1HOUR/RUN/";
const std::string offset_series = "/RIVER/GAUGE 2/STAGE/01JAN2024/1HOUR/RUN/";
const std::string irregular = "/RIVER/GAUGE 3/SED CONC/01JAN2024/IR-MONTH/RUN/";
const std::string paired = "/RIVER/GAUGE 1/STAGE-FLOW///RATING/";

TEST_F(Qvxdump, ListsTheCatalogueAndPrintsEveryKindOfRecord) {
    int32_t status = 99;
    q::zopen(t, file, status);
    ASSERT_EQ(status, 0);

    // 48 hourly values from 31 January 2024 01:00: the last 24 of the January block, the
    // first 24 of the February one.
    std::vector<float> flow;
    for (int i = 0; i < 48; ++i) flow.push_back(100.0f + 2.5f * static_cast<float>(i));
    q::zsrts(t, regular, "31JAN2024", "0100", 48, flow, "CFS", "INST-VAL", 0, status);
    ASSERT_EQ(status, 0);
    // 5 hourly values given at 30 minutes past the hour: the header keeps the offset.
    const std::vector<float> stage = {1.25f, 1.5f, 1.75f, 2.0f, 2.25f};
    q::zsrts(t, "/RIVER/GAUGE 2/STAGE//1HOUR/RUN/", "10JAN2024", "0630", 5, stage, "FEET", "INST-VAL", 0, status);
    ASSERT_EQ(status, 0);
    // Irregular points: minutes after 1 January 2024.
    const int32_t base = wep::iymdjl(2024, 1, 1);
    const std::vector<int32_t> times = {3 * 1440 + 75, 4 * 1440 + 600, 20 * 1440 + 1};
    const std::vector<double> conc = {12.125, 0.1, 1234.5678901};
    q::zsitsxd(t, "/RIVER/GAUGE 3/SED CONC//IR-MONTH/RUN/", times, conc, 3, base, {}, false, "MG/L", "INST-VAL", {}, 0,
               0, status);
    ASSERT_EQ(status, 0);
    // A rating of 4 ordinates and 2 curves, in column order.
    const std::vector<float> rating = {1, 2, 3, 4, 10, 20, 35, 55, 11.5f, 21.5f, 36.5f, 56.5f};
    const std::vector<std::string> labels;
    q::zspd(t, paired, 4, 2, 1, "FEET", "UNT", "CFS", "UNT", rating, labels, false, {}, 0, 0, status);
    ASSERT_EQ(status, 0);
    q::zclose(t);

    // The listing: every record once, by pathname, with its record type and logical count.
    const DumpRun list = qvxdump(shell_arg(file));
    ASSERT_EQ(list.status, 0);
    const std::vector<std::string> want_list = {
        jan + "  100  744",      // 31 days of hours
        feb + "  100  696",      // 29 days (2024 is a leap year)
        paired + "  200  12",    // (2 curves + the ordinates) x 4 values
        offset_series + "  100  744",
        irregular + "  115  3",  // one block of double values, three points
    };
    std::vector<std::string> sorted = want_list;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(list.lines, sorted);

    // The regular series, block by block: the values given, at block start + i hours.
    const int32_t jan31 = wep::iymdjl(2024, 1, 31);
    std::size_t k = 0;
    for (const std::string& block : {jan, feb}) {
        const DumpRun r = qvxdump(shell_arg(file) + " " + shell_arg(block));
        ASSERT_EQ(r.status, 0) << block;
        ASSERT_EQ(r.lines.size(), 24u) << block;
        for (const std::string& s : r.lines) {
            const Line l = split(s, true);
            EXPECT_EQ(l.time, stamp(jan31, 60 * static_cast<int32_t>(k + 1))) << s;
            ASSERT_EQ(l.values.size(), 1u) << s;
            EXPECT_ABS(l.values[0], flow[k], 1e-6);
            ++k;
        }
    }
    EXPECT_EQ(k, flow.size());

    // The offset series: each value at the time it was given, 30 minutes past the hour.
    {
        const DumpRun r = qvxdump(shell_arg(file) + " " + shell_arg(offset_series));
        ASSERT_EQ(r.status, 0);
        ASSERT_EQ(r.lines.size(), stage.size());
        const int32_t jan10 = wep::iymdjl(2024, 1, 10);
        for (std::size_t i = 0; i < stage.size(); ++i) {
            const Line l = split(r.lines[i], true);
            EXPECT_EQ(l.time, stamp(jan10, 390 + 60 * static_cast<int32_t>(i))) << r.lines[i];
            ASSERT_EQ(l.values.size(), 1u);
            EXPECT_ABS(l.values[0], stage[i], 1e-6);
        }
    }

    // The irregular series: each point's time and its double value in full.
    {
        const DumpRun r = qvxdump(shell_arg(file) + " " + shell_arg(irregular));
        ASSERT_EQ(r.status, 0);
        ASSERT_EQ(r.lines.size(), times.size());
        for (std::size_t i = 0; i < times.size(); ++i) {
            const Line l = split(r.lines[i], true);
            EXPECT_EQ(l.time, stamp(base, times[i])) << r.lines[i];
            ASSERT_EQ(l.values.size(), 1u);
            EXPECT_REL(l.values[0], conc[i], 1e-15);
        }
    }

    // The paired data: one row per ordinate, the ordinate then each curve's value.
    {
        const DumpRun r = qvxdump(shell_arg(file) + " " + shell_arg(paired));
        ASSERT_EQ(r.status, 0);
        ASSERT_EQ(r.lines.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            const Line l = split(r.lines[i], false);
            ASSERT_EQ(l.values.size(), 3u) << r.lines[i];
            for (std::size_t c = 0; c < 3; ++c) EXPECT_ABS(l.values[c], rating[c * 4 + i], 1e-6) << r.lines[i];
        }
    }
}

// Refusals: a record not in the file, a file that is not a store, a missing file.
TEST_F(Qvxdump, RefusesWhatItCannotRead) {
    int32_t status = 99;
    q::zopen(t, file, status);
    ASSERT_EQ(status, 0);
    q::zclose(t);
    EXPECT_EQ(qvxdump(shell_arg(file)).lines.size(), 0u);
    EXPECT_EQ(qvxdump(shell_arg(file)).status, 0);
    EXPECT_EQ(qvxdump(shell_arg(file) + " '/NO/SUCH/RECORD///X/'").status, 1);
    const std::string other = dir.file("other.txt");
    {
        std::FILE* f = std::fopen(other.c_str(), "w");
        std::fputs("not a store file\n", f);
        std::fclose(f);
    }
    EXPECT_EQ(qvxdump(shell_arg(other)).status, 1);
    EXPECT_EQ(qvxdump(shell_arg(dir.file("missing.qvx"))).status, 1);
    EXPECT_EQ(qvxdump("").status, 2);
}

// A name the file does not hold: the answer lists the names nearest to it, a name that
// differs only in case first, then one that differs only in its date part, then those a few
// letters away; a name far from all of them gets the count and the listing command. Truth:
// the names written.
TEST_F(Qvxdump, ANameNotHeldGetsTheNearestNames) {
    int32_t status = 99;
    q::zopen(t, file, status);
    ASSERT_EQ(status, 0);
    std::vector<float> flow(48, 100.0f);
    q::zsrts(t, regular, "31JAN2024", "0100", 48, flow, "CFS", "INST-VAL", 0, status);
    ASSERT_EQ(status, 0);
    q::zsrts(t, "/RIVER/GAUGE 1/STAGE//1HOUR/RUN/", "31JAN2024", "0100", 4, flow, "FEET", "INST-VAL", 0, status);
    ASSERT_EQ(status, 0);
    q::zclose(t);
    const auto answer = [&](const std::string& name) {
        std::string text;
        FILE* p = popen((std::string(WEP_QVXDUMP) + " " + shell_arg(file) + " " + shell_arg(name) + " 2>&1").c_str(), "r");
        char buf[4096];
        for (std::size_t n; p && (n = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
        const int w = p ? pclose(p) : -1;
        EXPECT_TRUE(WIFEXITED(w) && WEXITSTATUS(w) == 1) << text;
        return text;
    };
    const std::string head = "qvxdump: no record ";
    const std::string near = "the nearest names in " + file + ":\n";
    const std::string stage_jan = "/RIVER/GAUGE 1/STAGE/01JAN2024/1HOUR/RUN/";  // its 4 hours all in January
    // in case: the name itself first, then the other month's block, then the other series
    std::string lower = jan;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(answer(lower), head + lower + "\n" + near + "  " + jan + "\n  " + feb + "\n  " + stage_jan + "\n");
    // another date: the blocks of the series, nearest date first
    const std::string march = "/RIVER/GAUGE 1/FLOW/01MAR2024/1HOUR/RUN/";
    EXPECT_EQ(answer(march), head + march + "\n" + near + "  " + feb + "\n  " + jan + "\n  " + stage_jan + "\n");
    EXPECT_EQ(answer("/NO/SUCH/RECORD///X/"),
              head + "/NO/SUCH/RECORD///X/\n" + file + " holds 3 records (list them with: qvxdump " + file + ")\n");
}

// A file of the other byte order (numbers most significant byte first, made by the
// test-side writer of new files) with blocks the library compressed by repeat, delta and
// significant-digit coding and one left uncompressed: the listing finds them all and each
// block prints its values at their times, within the precision each coding keeps.
TEST_F(Qvxdump, CompressedBlocksOfAnOtherEndianFile) {
    wep::test::qvxfile::ImageSpec spec;
    spec.big_endian = true;
    wep::qvxdecode::file::write_bytes(file, wep::test::qvxfile::build_image(spec));
    int32_t status = 99;
    q::zopen(t, file, status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(t[3], 1);  // the file's words are byte-reversed on this machine
    struct Case {
        const char* c_part;
        int method;     // 0: uncompressed
        int prec;
        double tol;     // absolute
    } cases[] = {{"REPEAT", 1, 0, 0.0}, {"DELTA", 2, -2, 0.005}, {"DIGITS", 4, 0, 0.006}, {"PLAIN", 0, 0, 0.0}};
    std::vector<float> v;
    for (int i = 0; i < 30; ++i) v.push_back(3.25f + 0.01f * static_cast<float>(i / 4));
    for (const Case& c : cases) {
        const std::string path = std::string("/RIVER/GAUGE 9/") + c.c_part + "//1HOUR/RUN/";
        q::zsrtsx(t, path, "10JAN2024", "0100", 30, v, {}, false, "FEET", "INST-VAL", {}, 0, 0, c.method, 0.0f, false,
                  false, c.prec, status);
        ASSERT_EQ(status, 0) << c.c_part;
    }
    q::zclose(t);
    // The blocks are stored in the form asked (the independent reader's view of the file).
    {
        const auto img = wep::qvxdecode::file::read_bytes(file);
        wep::qvxdecode::cat::big_endian = true;
        for (const Case& c : cases) {
            const auto b = wep::qvxdecode::regular::read_block(
                img, std::string("/RIVER/GAUGE 9/") + c.c_part + "/01JAN2024/1HOUR/RUN/");
            ASSERT_TRUE(b.has_value()) << c.c_part;
            EXPECT_EQ(b->info.compression, c.method) << c.c_part;
        }
        wep::qvxdecode::cat::big_endian = false;
    }

    const DumpRun list = qvxdump(shell_arg(file));
    ASSERT_EQ(list.status, 0);
    ASSERT_EQ(list.lines.size(), 4u);
    for (const std::string& l : list.lines) EXPECT_NE(l.find("/01JAN2024/1HOUR/RUN/  100  744"), std::string::npos) << l;
    const int32_t jan10 = wep::iymdjl(2024, 1, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.c_part);
        const std::string block = std::string("/RIVER/GAUGE 9/") + c.c_part + "/01JAN2024/1HOUR/RUN/";
        const DumpRun r = qvxdump(shell_arg(file) + " " + shell_arg(block));
        ASSERT_EQ(r.status, 0);
        ASSERT_EQ(r.lines.size(), v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            const Line l = split(r.lines[i], true);
            EXPECT_EQ(l.time, stamp(jan10, 60 * static_cast<int32_t>(i + 1))) << r.lines[i];
            ASSERT_EQ(l.values.size(), 1u);
            EXPECT_ABS(l.values[0], v[i], c.tol + 1e-6) << r.lines[i];
        }
    }
}

// Damaged and cut-short copies of a sound file (the table of tests/qvx/store_damage.h):
// the listing and the print of the damaged record each end with a message and exit 1,
// never with a crash (exit by a signal) and nothing printed on standard output.
TEST_F(Qvxdump, DamagedFilesEndWithAMessage) {
    int32_t status = 99;
    q::zopen(t, file, status);
    ASSERT_EQ(status, 0);
    std::vector<float> flow;
    for (int i = 0; i < 48; ++i) flow.push_back(100.0f + 2.5f * static_cast<float>(i));
    q::zsrts(t, regular, "31JAN2024", "0100", 48, flow, "CFS", "INST-VAL", 0, status);
    ASSERT_EQ(status, 0);
    q::zclose(t);
    ASSERT_EQ(qvxdump(shell_arg(file) + " " + shell_arg(feb)).status, 0);
    const wep::qvxdecode::cat::Image image = wep::qvxdecode::file::read_bytes(file);
    for (const wep::test::damage::Case& c : wep::test::damage::cases()) {
        if (c.writer_only) continue;  // read as sound: no write refuses it here
        SCOPED_TRACE(c.name);
        wep::qvxdecode::cat::Image img = image;
        ASSERT_TRUE(c.apply(img, feb));
        const std::string damaged = dir.file("damaged.qvx");
        wep::qvxdecode::file::write_bytes(damaged, img);
        for (const std::string& args : {shell_arg(damaged), shell_arg(damaged) + " " + shell_arg(feb)}) {
            const DumpRun r = qvxdump(args);
            EXPECT_EQ(r.status, 1) << args;
            EXPECT_TRUE(r.lines.empty()) << args << ": " << ::testing::PrintToString(r.lines);
        }
    }
    // the message names the file and the damage
    const std::string cmd = std::string(WEP_QVXDUMP) + " " + shell_arg(dir.file("damaged.qvx")) + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[512] = {};
    const std::size_t n = fread(buf, 1, sizeof buf - 1, p);
    pclose(p);
    EXPECT_EQ(std::string(buf, n).rfind("qvxdump: " + dir.file("damaged.qvx") + " is damaged: ", 0), 0u) << buf;
}

}  // namespace qvxdump_test
