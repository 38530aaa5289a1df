// Card file of the breach model: a test-side writer puts values on cards in the forms the
// format allows (comma or blank separators, continuation lines, trailing remarks, slash,
// two-pass cards, side files) and the reader must give them back field by field, with the
// unit conversions done by hand here.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/run_stop.h"
#include "structures/breach_cards.h"
#include "test_util.h"

namespace wep {
namespace {

// Writes card files and side files into a temporary directory.
class CardWriter {
public:
    explicit CardWriter(const test::TempDir& dir) : dir_(dir) {}
    CardWriter& line(const std::string& l) {
        text_ << l << '\n';
        return *this;
    }
    // A card with its values separated by `sep`, `per_line` values to a line.
    CardWriter& card(const std::string& key, const std::vector<std::string>& values, const std::string& sep = " ",
                     std::size_t per_line = 100, const std::string& tail = "") {
        // The first value follows the keyword after one blank whatever `sep` is. A value whose
        // index is a multiple of `per_line` starts a new line, and that line break replaces the
        // separator: seven values with `per_line` 3 give lines of 3, 3 and 1. With `per_line` 1,
        // `sep` therefore never appears.
        text_ << key;
        for (std::size_t i = 0; i < values.size(); ++i) {
            text_ << (i == 0 ? std::string(" ") : (i % per_line == 0 ? std::string("\n") : sep)) << values[i];
        }
        text_ << tail << '\n';
        return *this;
    }
    std::string write(const std::string& name = "DL_BREACH.TXT") {
        const std::string path = dir_.file(name);
        // The unnamed stream is destroyed at the end of this statement, so the text is flushed and
        // the file closed before a reader opens the returned path.
        std::ofstream(path) << text_.str();
        // Emptying the buffer lets one writer produce several files in turn: the next write holds
        // just the cards added after this one. Under the same name it replaces the earlier file.
        text_.str("");
        return path;
    }
    std::string side(const std::string& name, const std::string& body) {
        const std::string path = dir_.file(name);
        std::ofstream(path) << body;
        return path;
    }

private:
    // Held by reference, so the directory must outlive the writer; the tests declare it first.
    const test::TempDir& dir_;
    std::ostringstream text_;
};

// Defaults go in before the cards, so a card wins over a default. The state comes in by value:
// what a test sets beforehand can steer the defaults (the embankment height) or survive them where
// a field has none, and the caller's copy changes only if the result is assigned back.
dlb_state read(const std::string& path, dlb_state s = {}) {
    dlb_default(s);
    dlb_read_cards(s, path);
    return s;
}

TEST(BreachCards, ScalarCardsRoundTripInEveryForm) {
    test::TempDir dir;
    CardWriter w(dir);
    // The cards below mix the accepted forms: a comma as separator, a remark after a value, a
    // Fortran exponent (0.5D0 reads as 0.5), three values on three lines, and a slash closing a
    // value list. The second porosity card stands after the end marker on purpose: if the reader
    // went past the marker, the porosity would come out as 0.1 instead of 0.42.
    w.line("! a remark, with a comma / a slash and 'quotes'")
        .line("# another remark")
        .line("")
        .card("Time_Step", {"30"})
        .card("Simulation_Period", {"0", "7200"}, ",")
        .card("Water_Density", {"998.2"}, " ", 100, " ! fresh water")
        .card("Embankment_Height", {"6.5"})
        .card("Embankment_Crest_Width", {"4"})
        .card("Embankment_Upstream_Slope", {"0.33"})
        .card("Embankment_Downstream_Slope", {"0.5D0"})
        .card("Embankment_Length", {"120"})
        .card("Breach_Side_Slope_Constant", {"1.5"})
        .card("Breach_Location", {"1.0"})
        .card("Noncohesive_or_Cohesive_Sediment", {"1"})
        .card("Sediment_Diameter", {"2.5e-4"})
        .card("Cohesive_Soil_Erosion_kd", {"5"})
        .card("Core_Cohesive_Erosion_kd", {"2"})
        .card("Clay_Cover_Soil_Erosion_kd", {"0.5"})
        .card("Clay_Cover_at_Breach_Top", {"1", "0.02", "0.3"}, ", ", 1)  // one value a line
        .card("Clay_Cover_Soil_Specific_Graveity", {"2.7"})
        .card("Wave_Setup_Coeficient", {"0.3"})
        .card("Sediment_Porosity", {"0.42", "/"})
        .line("END_PARAMETERS_AND_MORE")
        .card("Sediment_Porosity", {"0.1"});
    const dlb_state s = read(w.write());
    EXPECT_EQ(s.dtdlb, 30.0f);
    EXPECT_EQ(s.timedlbbeg, 0.0f);
    EXPECT_EQ(s.timedlbend, 7200.0f);
    EXPECT_EQ(s.rhowdlb, 998.2f);
    EXPECT_EQ(s.embankheight, 6.5f);
    EXPECT_EQ(s.embankcrest, 4.0f);
    EXPECT_EQ(s.slopeup, 0.33f);
    EXPECT_EQ(s.slopedown, 0.5f);
    EXPECT_EQ(s.embanklength, 120.0f);
    EXPECT_EQ(s.breachsideslope0, 1.5f);
    EXPECT_EQ(s.methodsidelope, 2);
    EXPECT_EQ(s.breachlocate, 1.0f);
    EXPECT_EQ(s.nsedmod, 1);
    EXPECT_EQ(s.diaseddlb, 2.5e-4f);
    // The factor 1e-6 is applied here in single precision, as a product, because the comparison is
    // exact; a literal such as 5.0e-6f could differ in the last bit.
    EXPECT_EQ(s.coefkd, 5.0f * 1.0e-6f);
    EXPECT_EQ(s.corecoefkd, 2.0f * 1.0e-6f);
    EXPECT_EQ(s.covercoefkd, 0.5f * 1.0e-6f);
    EXPECT_EQ(s.mcoverbreach, 1);
    EXPECT_EQ(s.coveranbreach, 0.02f);
    EXPECT_EQ(s.coverthickbreach, 0.3f);
    EXPECT_EQ(s.coverspecdlb, 2.7f);
    EXPECT_EQ(s.coefwavesetup, 0.3f);
    EXPECT_EQ(s.porodlb, 0.42f);  // the card after the end marker is never read
    // Defaults of cards the file does not give.
    EXPECT_EQ(s.amiudlb, 1.0e-6f);
    EXPECT_EQ(s.anbreach, 0.016f);
    EXPECT_EQ(s.breachphasetime, 1.0e22f);
}

TEST(BreachCards, ValueOnTheNextLineAndSlashKeepsTheRest) {
    test::TempDir dir;
    CardWriter w(dir);
    // Three ways of leaving values out or moving them: the time step stands on the line after its
    // keyword, the slash ends the water-level card after its first value, and the two commas
    // enclose an empty second value while the third is still taken.
    w.line("Time_Step").line("30").line("Initial_Up&Downstream_WSL 4.5 /").line("Breach_Manning_n_Segments 0.03 , , 0.022");
    dlb_state before;
    before.zsdownstr0 = 7.0f;
    dlb_state s = before;
    dlb_default(s);
    // Set after the defaults, with the reader called directly, so that 7.0 is surely the value
    // held when the card is read. The `read` helper would apply the defaults once more.
    s.zsdownstr0 = 7.0f;  // kept by the slash
    dlb_read_cards(s, w.write());
    EXPECT_EQ(s.dtdlb, 30.0f);
    EXPECT_EQ(s.zsupstr0, 4.5f);
    EXPECT_EQ(s.zsdownstr0, 7.0f);
    EXPECT_EQ(s.anupslope, 0.03f);
    EXPECT_EQ(s.anbreach, 0.016f);  // null value: unchanged
    EXPECT_EQ(s.andownslope, 0.022f);
}

TEST(BreachCards, OrderOfCardsDecides) {
    struct order_case {
        std::vector<std::string> lines;
        float up, top, down;
    } cases[] = {
        {{"Breach_Manning_n 0.02", "Breach_Manning_n_Segments 0.03 0.025 0.022"}, 0.03f, 0.025f, 0.022f},
        {{"Breach_Manning_n_Segments 0.03 0.025 0.022", "Breach_Manning_n 0.02"}, 0.02f, 0.02f, 0.02f},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        CardWriter w(dir);
        for (const auto& l : c.lines) w.line(l);
        const dlb_state s = read(w.write());
        EXPECT_EQ(s.anupslope, c.up);
        EXPECT_EQ(s.anbreach, c.top);
        EXPECT_EQ(s.andownslope, c.down);
    }
    // The pipe elevation takes the height held when its card is read.
    CardWriter w(dir);
    w.line("Embankment_Height 10").line("Initial_Piping_Breach 3 0.5").line("Embankment_Height 20");
    dlb_state s;
    s.embankheight = 4.0f;
    s = read(w.write(), s);
    // The first card value is taken off the height and half the second is added: 10 - 3 + 0.25 =
    // 7.25. The height of 4 set before the read would give 1.25, and the later card's 20 would
    // give 17.25, so the result shows which height was used.
    EXPECT_EQ(s.pilotelev, 10.0f - 3.0f + 0.25f);
    EXPECT_EQ(s.pilotwidth, 0.5f);
    EXPECT_EQ(s.pilotheight, 0.5f);
    // Overtopping mode 2 then 1 leaves the headcut flag set.
    w.line("Overtopping_Mode 2").line("Overtopping_Mode 1");
    s = read(w.write());
    EXPECT_TRUE(s.headcut);
    EXPECT_EQ(s.modovertop, 1);
}

TEST(BreachCards, TwoPassCards) {
    test::TempDir dir;
    CardWriter w(dir);
    // The count stands on the keyword's line and the pairs run on over the line breaks: "3 0
    // 10.5", then "1 11.0 2", then "11.2". A pair may thus be split between two lines.
    w.card("Upstream_WSL_Time_Series", {"3", "0", "10.5", "1", "11.0", "2", "11.2"}, " ", 3)
        .card("Upstream_Reservoir", {"2", "500000", "100000", "10"})
        .card("Wave_Time_Series", {"1", "0", "1.5", "6", "90"})
        .card("Wind_Time_Series", {"1000", "2000", "2", "0", "10", "45", "1", "12", "45"}, ",", 4)
        .card("Breach_Phase_Time", {"3", "2.5"})
        .card("Headcut_Model", {"1", "0.5"})
        .card("Spillways_on_Embankment", {"0"})
        .card("Downstream_Storage_Basin", {"0", "2", "0", "0", "5", "1000"});
    const dlb_state s = read(w.write());
    EXPECT_EQ(s.num_zsupstrm, 3);
    // Series times are given in hours and held in seconds: 1 becomes 3600 and 2 becomes 7200.
    EXPECT_EQ(s.zsupstrm_time, (std::vector<float>{0.0f, 3600.0f, 7200.0f}));
    EXPECT_EQ(s.zsupstrm_zs, (std::vector<float>{10.5f, 11.0f, 11.2f}));
    EXPECT_EQ(s.iupstrm, 1);  // the reservoir card came later
    EXPECT_EQ(s.methodresvr, 2);
    // The expected pair fits an area alpha h^m whose integral is the volume alpha h^(m+1)/(m+1).
    // With depth 10, m = 1 and alpha = 10000, the area is 100000 and the volume 10000 x 100 / 2 =
    // 500000, the values on the card.
    EXPECT_REL(s.resvrm, 1.0, 1e-6);
    EXPECT_REL(s.resvralpha, 10000.0, 1e-5);
    ASSERT_EQ(s.waveangleseries.size(), 1u);
    EXPECT_EQ(s.waveangleseries[0], 90.0f * 3.14159f / 180.0f);
    EXPECT_REL(s.waveangleseries[0], 1.570795, 2e-7);  // not pi/2 = 1.5707963
    EXPECT_EQ(s.waveheightseries[0], 1.5f);
    EXPECT_EQ(s.waveperiodseries[0], 6.0f);
    EXPECT_EQ(s.fetchupstr, 1000.0f);
    EXPECT_EQ(s.fetchdownstr, 2000.0f);
    EXPECT_EQ(s.num_wind, 2);
    EXPECT_EQ(s.windtime, (std::vector<float>{0.0f, 3600.0f}));
    EXPECT_EQ(s.windspeedseries, (std::vector<float>{10.0f, 12.0f}));
    EXPECT_TRUE(s.wind);
    EXPECT_EQ(s.ibreachphasetime, 3);
    // 2.5 hours times 3600.
    EXPECT_EQ(s.breachphasetime, 9000.0f);
    EXPECT_EQ(s.mheadcut, 1);
    EXPECT_EQ(s.erodindex, 0.5f);
    EXPECT_TRUE(s.headcut);
    // A count of zero still sets the flag, with the list left empty, so the flag alone does not
    // mean that there are entries to index.
    EXPECT_TRUE(s.spillway);
    EXPECT_TRUE(s.spillelev.empty());
    EXPECT_EQ(s.idownstrm, 2);
    EXPECT_EQ(s.downstore_zs, (std::vector<float>{0.0f, 5.0f}));
    EXPECT_EQ(s.downstore_vol, (std::vector<float>{0.0f, 1000.0f}));
    // Mode 2 of the phase time sets only the mode.
    CardWriter w2(dir);
    w2.card("Breach_Phase_Time", {"2"});
    const dlb_state t = read(w2.write());
    EXPECT_EQ(t.ibreachphasetime, 2);
    EXPECT_EQ(t.breachphasetime, 1.0e22f);
}

// Side-file names are taken relative to the working directory (first 30 characters).
class InDirectory {
public:
    // The old directory is stored in the initialiser list, before the body changes it. The working
    // directory belongs to the whole process, so it has to be put back for the tests that follow.
    explicit InDirectory(const std::filesystem::path& p) : prev_(std::filesystem::current_path()) {
        std::filesystem::current_path(p);
    }
    ~InDirectory() { std::filesystem::current_path(prev_); }

private:
    std::filesystem::path prev_;
};

TEST(BreachCards, SideFilesRoundTrip) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "sub");
    CardWriter w(dir);
    // The word after the first pair must be ignored, and the second pair uses a comma. The time
    // 1.5 h becomes 5400 s.
    w.side("sub/up.txt", "2\n0 3.5 extra\n1.5, 4.25\n");
    w.side("wind.txt", "100 200\n1\n2 7.5 30\n");
    // The quoted name has a backslash although the file was written with a forward slash; the
    // reader has to find it all the same. The other name is unquoted and followed by a remark that
    // must not become part of it.
    w.card("Upstream_WSL_File", {"'sub\\up.txt'"}).card("Wind_Data_File", {"wind.txt", "! remark"});
    const std::string cards = w.write();
    // Declared after `dir`, so it is destroyed first and the process has left the temporary
    // directory before that object goes.
    InDirectory here(dir.path());
    const dlb_state s = read(cards);
    EXPECT_EQ(s.iupstrm, 2);
    EXPECT_EQ(s.zsupstrm_time, (std::vector<float>{0.0f, 5400.0f}));
    EXPECT_EQ(s.zsupstrm_zs, (std::vector<float>{3.5f, 4.25f}));
    EXPECT_EQ(s.fetchupstr, 100.0f);
    EXPECT_EQ(s.fetchdownstr, 200.0f);
    EXPECT_EQ(s.windtime, (std::vector<float>{7200.0f}));
    EXPECT_EQ(s.windangleseries, (std::vector<float>{30.0f * 3.14159f / 180.0f}));
}

TEST(BreachCards, UnknownKeywordsAreReportedAndSkipped) {
    test::TempDir dir;
    CardWriter w(dir);
    // Keywords are matched with their case, so the lower-case name is unknown and its 99 is
    // dropped. The breach mode 3 draws a message but is stored and the run goes on; the third card
    // is accepted silently.
    w.line("time_step 99").line("Breach_Mode 3").line("Waves 0 1");
    test::CaptureOutput out;
    dlb_state s;
    // Survives the defaults applied inside `read`, so 12 at the end shows that the unknown card
    // changed nothing.
    s.dtdlb = 12.0f;
    s = read(w.write(), s);
    EXPECT_EQ(out.text(), " time_step                          not found\n There is a mistake in Breach Mode\n");
    EXPECT_EQ(s.dtdlb, 12.0f);
    EXPECT_EQ(s.overtop_pipe, 3);
    EXPECT_EQ(s.wavedownstr, 1);
}

// Every bad input ends on the failure path (RunStop) with its message.
TEST(BreachCards, BadInputStopsTheRun) {
    // The series with its count on the next line has all six numbers that a count of 3 needs, so
    // it fails for the position of the count, not for a lack of values. The count of 2000000000
    // must be refused by comparison with the file.
    struct bad_case {
        std::string body;
        std::string expected;  // a piece of the output
    } cases[] = {
        {"Headcut_Model 3\n", " Headcut model is wrong"},
        {"Waves 1 1\n", " Wave cannot be specified on both sides of the levee"},
        {"Water_Density heavy\n", "is not a number"},
        {"Breach_Mode 1.5\n", "is not an integer"},
        {"Simulation_Period 0\n", "the file ends"},
        {"Noncohesive_or_Cohesive_Sediment 3\n", "must be 1 (non-cohesive) or 2 (cohesive)"},
        {"Core_Noncohesive_or_Cohesive 0\n", "must be 1 (non-cohesive) or 2 (cohesive)"},
        {"Upstream_WSL_Time_Series\n3 0 1 1 2 2 3\n", "must stand on the line"},
        {"Upstream_WSL_Time_Series 2000000000 0 1\n", "larger than the file can hold"},
        {"Upstream_WSL_File missing_side_file.txt\n", "missing_side_file.txt"},
        {"(1001 comment lines)", "more than 1000 card and comment lines"},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        CardWriter w(dir);
        // One comment per line for the capacity case: rebuild it as 1001 comment lines.
        std::string body = c.body;
        // The expected message marks the capacity case: no other entry contains "1000". Its `body`
        // in the table is just a label.
        if (c.expected.find("1000") != std::string::npos) {
            body.clear();
            for (int i = 0; i < 1001; ++i) body += "! remark\n";
        }
        w.line(body);
        // A new capture for each case, so a message from an earlier case cannot satisfy the
        // search.
        test::CaptureOutput out;
        EXPECT_THROW(read(w.write()), RunStop) << c.body.substr(0, 40);
        EXPECT_NE(out.text().find(c.expected), std::string::npos) << out.text();
    }
    // Exactly 1000 comment lines then the end of the file are accepted.
    CardWriter w(dir);
    // The other side of the limit: 1000 lines pass where 1001 stop the run.
    for (int i = 0; i < 1000; ++i) w.line("! remark");
    EXPECT_NO_THROW(read(w.write()));
    // A missing card file stops the run naming it.
    test::CaptureOutput out;
    EXPECT_THROW(read(dir.file("DL_QUAMOR.TXT")), RunStop);
    EXPECT_NE(out.text().find("DL_QUAMOR.TXT"), std::string::npos);
}

TEST(BreachCards, DefaultsFollowTheHeightHeld) {
    dlb_state s;
    // The height must be set before the defaults are applied, because the pilot elevation and the
    // upstream level are derived from it: 10 - 0.8 x 10 + 0.05 = 2.05, and 10.
    s.embankheight = 10.0f;
    s.coveranupslope = 0.07f;  // no default: kept
    dlb_default(s);
    EXPECT_EQ(s.pilotelev, 10.0f - 0.8f * 10.0f + 0.05f);
    EXPECT_EQ(s.zsupstr0, 10.0f);
    EXPECT_EQ(s.coveranupslope, 0.07f);
    // The default is already in the stored unit; the factor 1e-6 applies to card values, where 5
    // becomes 5e-6.
    EXPECT_EQ(s.coefkd, 1.0e-5f);
    EXPECT_EQ(s.nsedmod, 2);
    EXPECT_EQ(s.iupstrm, -999);
}

}  // namespace
}  // namespace wep
