// Store pathnames: building with the cutting rules at the limits, splitting,
// validation statuses, selection parts and the collection form. Truth: the
// building and splitting rules applied by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qvx/pathnames.h"

namespace wep::qvx {
namespace {

std::string trim_to(const std::string& s, int32_t n) { return s.substr(0, static_cast<std::size_t>(n)); }

int count_slashes(const std::string& s) {
    int n = 0;
    for (char c : s) n += c == '/';
    return n;
}

// Trimmed parts, blanks inside kept, "/" and control characters made "?".
TEST(QvxPathnames, BuildTrimsAndSanitisesParts) {
    std::string path(64, 'x');
    int32_t n = -1;
    zpath(" A ", "B", "   ", "D/X", "", "F", path, n);
    EXPECT_EQ(n, 13);
    EXPECT_EQ(trim_to(path, n), "/A/B//D?X//F/");
    EXPECT_EQ(path.substr(13), std::string(51, ' '));

    zpath("", "", "", "", "", "", path, n);
    EXPECT_EQ(trim_to(path, n), "///////");
    EXPECT_EQ(n, 7);

    zpath("RIVER 1", std::string("L\tC"), "FLOW", "01JAN2000", "1HOUR", "RUN", path, n);
    EXPECT_EQ(trim_to(path, n), "/RIVER 1/L?C/FLOW/01JAN2000/1HOUR/RUN/");
}

// Six 64-character parts: 6 x 65 + 1 = 391 characters when the text allows it;
// cut to the text's length, or to the limit setting, with the slashes of the parts
// that no longer fit at the end.
TEST(QvxPathnames, BuildCutsAtTheLimits) {
    const std::string p64(64, 'P');
    const std::string p70 = std::string(64, 'Q') + "TAIL";  // cut at 64 characters
    int32_t n = 0;

    std::string out(400, ' ');
    zpath(p64, p64, p64, p64, p64, p70, out, n);
    EXPECT_EQ(n, 391);
    EXPECT_EQ(out.substr(325, 66), "/" + std::string(64, 'Q') + "/");
    EXPECT_EQ(count_slashes(out), 7);

    std::string out100(100, ' ');
    zpath(p64, p64, p64, p64, p64, p64, out100, n);
    EXPECT_EQ(n, 100);
    // "/" + 64 P + "/" then part B up to position 95, then the five remaining slashes.
    EXPECT_EQ(out100.substr(0, 66), "/" + p64 + "/");
    EXPECT_EQ(out100.substr(66, 29), std::string(29, 'P'));
    EXPECT_EQ(out100.substr(95), "/////");
    EXPECT_EQ(count_slashes(out100), 7);

    // Exactly at the limit: p + length == limit cuts.
    std::string out390(390, ' ');
    zpath(p64, p64, p64, p64, p64, p64, out390, n);
    EXPECT_EQ(n, 390);
    EXPECT_EQ(out390.back(), '/');
    EXPECT_EQ(count_slashes(out390), 7);
    std::string out391(391, ' ');
    zpath(p64, p64, p64, p64, p64, p64, out391, n);
    EXPECT_EQ(n, 391);

    // The short-pathname setting limits to 80 characters whatever the text's size.
    zpath(p64, std::string(20, 'B'), "C", "D", "E", "F", out, n, short_path_limits);
    EXPECT_EQ(n, 80);
    EXPECT_EQ(out.substr(0, 66), "/" + p64 + "/");
    EXPECT_EQ(out.substr(66, 14), std::string(9, 'B') + "/////");
    EXPECT_EQ(out.substr(80), std::string(320, ' '));
    zpath("A", "B", "C", "D", "E", "F", out, n, short_path_limits);
    EXPECT_EQ(trim_to(out, n), "/A/B/C/D/E/F/");

    // A text shorter than seven characters still gets only slashes inside it.
    std::string out5(5, ' ');
    zpath("", "", "", "", "", "", out5, n);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(out5, "/////");
    std::string none;
    zpath("A", "", "", "", "", "", none, n);
    EXPECT_EQ(n, 0);
}

// Explicit part lengths: above the part limit count as the limit, 0 or less as one blank.
TEST(QvxPathnames, BuildFromPartsWithLengths) {
    std::string out(200, ' ');
    int32_t n = 0;
    zfpn("ABCDEF", 3, "XYZ", 0, "FLOW", 4, "D", -1, "1HOUR", 5, std::string(70, 'F'), 70, out, n);
    EXPECT_EQ(trim_to(out, n), "/ABC//FLOW//1HOUR/" + std::string(64, 'F') + "/");
    zfpn("ABCDEF", 40, "", 0, "", 0, "", 0, "", 0, "", 0, out, n, short_path_limits);
    EXPECT_EQ(trim_to(out, n), "/ABCDEF//////");
}

// Truth: part positions counted by hand.
TEST(QvxPathnames, PartPositions) {
    const PathParts p = zupath("xx/A/BB//DDDD/E/F/  ");
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.begin, (std::array<int32_t, 6>{4, 6, 9, 10, 15, 17}));
    EXPECT_EQ(p.end, (std::array<int32_t, 6>{4, 7, 9, 13, 15, 17}));
    EXPECT_EQ(p.length, (std::array<int32_t, 6>{1, 2, 0, 4, 1, 1}));
    EXPECT_EQ(zupath("/A/B/C/D/E/F").status, -1);   // no seventh slash
    EXPECT_EQ(zupath("A B C").status, -1);          // no slash at all
    EXPECT_EQ(zupath("/A/B/C/D/E/F/tail").status, 0);  // characters after the seventh slash ignored
}

TEST(QvxPathnames, SplitIntoParts) {
    std::array<std::string, 6> parts;
    for (auto& s : parts) s.assign(8, '#');
    std::array<int32_t, 6> len{9, 9, 9, 9, 9, 9};
    int32_t status = 77;
    zufpn(std::string(20, ' '), 20, parts, len, status);
    EXPECT_EQ(status, 77);  // left as the caller set it
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(parts[i], std::string(8, ' '));
        EXPECT_EQ(len[i], 0);
    }
    const std::string path = "/RIVER/REACH 1//01JAN2000/IR-MONTH/A-LONG-F-PART/";
    zufpn(path, static_cast<int32_t>(path.size()), parts, len, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(parts[0], "RIVER   ");
    EXPECT_EQ(parts[1], "REACH 1 ");
    EXPECT_EQ(parts[2], std::string(8, ' '));
    EXPECT_EQ(parts[3], "01JAN200");  // cut to the text's size; the length is the part's
    EXPECT_EQ(len, (std::array<int32_t, 6>{5, 7, 0, 9, 8, 13}));
    // Only the first npath characters count: the sixth slash is cut off.
    zufpn(path, 30, parts, len, status);
    EXPECT_EQ(status, -1);
}

// Each fault gives its status; the first failure decides.
TEST(QvxPathnames, CheckStatuses) {
    struct Case {
        std::string path;
        int32_t npath;
        int32_t status;
    };
    const std::string long_path = "/" + std::string(390, 'A') + "//////";  // 397 characters
    const std::vector<Case> cases = {
        {"/A/B/C/D/E/F/", 13, 0},
        {"//////", 6, -4},
        {long_path, 397, -5},
        {"/" + std::string(385, 'A') + "//////", 392, 0},
        {"A/B/C/D/E/F//", 13, -1},
        {"/A/B/C/D/E/F/G", 14, -2},
        {"/A/B/C/D/E/F/", 20, -2},          // length beyond the text
        {"/A/B/D/E/F/G/", 14, -6},
        {"/A/B/D/E/F/G/", 14, -6},
        {"/A/B/C/D/E/F/G/", 15, -3},
        {"/A/B/C/D/E/", 11, -3},
    };
    for (const Case& c : cases) {
        std::string p = c.path;
        int32_t status = 99;
        zchkpn(p, c.npath, status);
        EXPECT_EQ(status, c.status) << c.path.substr(0, 20);
    }
    std::string with_nul = std::string("/A/B") + '\0' + "/C/D/E/F/";
    int32_t status = 0;
    zchkpn(with_nul, static_cast<int32_t>(with_nul.size()), status);
    EXPECT_EQ(status, 6);
    EXPECT_EQ(with_nul, "/A/B /C/D/E/F/");
}

TEST(QvxPathnames, CheckWritesMessagesFromLevelThree) {
    std::vector<std::string> lines;
    StoreLineOut out = [&](const std::string& l) { lines.push_back(l); };
    std::string p = "/A/B/C/";
    int32_t status = 0;
    zchkpn(p, 7, status, 2, out);
    EXPECT_EQ(status, -3);
    EXPECT_TRUE(lines.empty());
    zchkpn(p, 7, status, 3, out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], " Invalid Pathname Given;  Status:  -3");
    EXPECT_NE(lines[1].find("/A/B/C/"), std::string::npos);
    lines.clear();
    std::string good = "/A/B/C/D/E/F/";
    zchkpn(good, 13, status, 10, out);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(lines.empty());
}

TEST(QvxPathnames, SelectionParts) {
    std::array<std::string, 6> parts;
    for (auto& s : parts) s.assign(10, '#');
    std::array<int32_t, 6> len{0, 0, 0, 0, 0, 0};
    zgpnp("B=LOC, C=FLOW", parts, len);
    EXPECT_EQ(len, (std::array<int32_t, 6>{-1, 3, 4, -1, -1, -1}));
    EXPECT_EQ(parts[1], "LOC       ");
    EXPECT_EQ(parts[2], "FLOW      ");
    EXPECT_EQ(parts[0], std::string(10, '#'));  // a part not given is not written

    len = {0, 0, -2, 0, 0, 0};
    zgpnp("B=LOC, C=FLOW", parts, len);
    EXPECT_EQ(len, (std::array<int32_t, 6>{-1, 3, -1, -1, -1, -1}));

    len = {0, 0, 0, 0, 0, 0};
    zgpnp("X=LOC", parts, len);
    EXPECT_EQ(len[0], -10);

    // A later item overrides an earlier one; lower-case keys are not part keys.
    len = {0, 0, 0, 0, 0, 0};
    zgpnp("A=ONE B=TWO A=THREE e=X", parts, len);
    EXPECT_EQ(len, (std::array<int32_t, 6>{5, 3, -1, -1, -1, -1}));
    EXPECT_EQ(parts[0], "THREE     ");
}

TEST(QvxPathnames, CollectionForm) {
    const std::string member = "/A/B/C:000012|FLOW/01JAN2000/1HOUR/F/";
    std::string rep(60, '#');
    int32_t flag = -1;
    zcolpath(member, static_cast<int32_t>(member.size()), rep, flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(rep, "/A/B/C:XXXXXX|FLOW/01JAN2000/1HOUR/F/" + std::string(23, ' '));

    const std::string four = "/A/B/C:0012|FLOW/01JAN2000/1HOUR/F/";
    rep.assign(60, '#');
    zcolpath(four, static_cast<int32_t>(four.size()), rep, flag);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(rep, std::string(60, '#'));
    zcolpath("/A/B/FLOW/01JAN2000/1HOUR/F/", 28, rep, flag);
    EXPECT_EQ(flag, 0);
    // The "|" beyond the given length does not count.
    zcolpath(member, 12, rep, flag);
    EXPECT_EQ(flag, 0);
}

}  // namespace
}  // namespace wep::qvx
