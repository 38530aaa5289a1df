// Reading and checking a plan description (JSON).
//
// Every check names the JSON path of the value and the reason. The checks that need
// the whole network (references between reaches, junctions and storage areas) are
// made here too, so that nothing is written from a description that fails.
#include "core/state_reset.h"
#include "planbuilder/description.h"
#include "planbuilder/plan_2d.h"
#include "planbuilder/plan_2d_struc.h"
#include "planbuilder/sediment.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

namespace wep::planbuilder {

using nlohmann::json;

// Declared ahead of its definition because hours_of, further up in the file, turns date texts into
// minutes. It cuts fixed columns out of the text and checks nothing itself, so check_date_time has
// to accept a text before it comes here.
static long long date_minutes(const std::string& s);

namespace {

// Builds the dotted paths that errors carry: idx("rivers", 2) gives "rivers[2]", with positions
// counted from 0, and key() on that with "name" gives "rivers[2].name". place_of takes these texts
// apart again at the dots and brackets, so a change of form here has to be made there too.
std::string idx(const std::string& path, std::size_t i) { return path + "[" + std::to_string(i) + "]"; }
// An empty path stands for the top-level object, so key("", "units") gives "units" without a
// leading dot.
std::string key(const std::string& path, const std::string& k) { return path.empty() ? k : path + "." + k; }

// The helpers report through this throw, so a parse stops at the first fault and no half-filled
// Description is returned. Because it is marked noreturn, the code behind a failed check may rely
// on the condition that was tested.
[[noreturn]] void fail(const std::string& field, const std::string& reason) { throw DescriptionError(field, reason); }

// The keys the parser has read, per object (by address: the description is read in
// place). A key left over after parsing is one the builder does not read; it is refused,
// so that a misspelt or misplaced key never passes silently for its default.
using ReadKeys = std::set<std::pair<const json*, std::string>>;
// Null while no description is being read. parse_tracked points it at a set owned by
// parse_near_keys for the length of one parse, and the readers below reach it through mark().
// There is a single pointer for the process, so it serves one parse at a time.
ReadKeys* read_keys = nullptr;

// Records that the parser asked for a key, whether or not the object holds it. The keys that were
// asked for but are absent matter as well: unknown_key_reason offers them as the likely meaning of
// a misspelt key. Entries go by the object's address, so the json tree has to stay in place until
// refuse_unread has run.
void mark(const json& o, const std::string& k) {
    if (read_keys && o.is_object()) read_keys->emplace(&o, k);
}
// For keys known to be present, usually after a contains() test. On an absent key, at() throws the
// JSON library's own exception and not a DescriptionError, so need() is the reader to use for a
// required key.
const json& member(const json& o, const std::string& k) {
    mark(o, k);
    return o.at(k);
}
// Differs from the opt_ readers in two ways: a JSON null does not count as absent, and a value of
// another type raises the JSON library's type error. The default comes back just when the key is
// not there.
template <class T>
T value_of(const json& o, const std::string& k, T dflt) {
    mark(o, k);
    return o.value(k, dflt);
}

// "~" and "/" of a key escaped for a JSON pointer.
std::string pointer_token(const std::string& k) {
    // The key "Main/Upper" becomes "Main~1Upper" and "a~b" becomes "a~0b". Keys that hold a slash
    // do occur, for the branch lengths of a junction are keyed "river/reach"; unescaped, such a
    // key would read as two steps of the pointer. Working character by character keeps the "~" put
    // in for one escape from being escaped again.
    std::string t;
    for (char c : k) t += c == '~' ? std::string("~0") : c == '/' ? std::string("~1") : std::string(1, c);
    return t;
}

}  // namespace

// Whether key `given` looks like a misspelling of key `wanted`: the same but for case,
// underscores, hyphens and blanks, or one edit away (a letter wrong, missing, added or two
// swapped; two edits for keys of 7 characters or more). Keys of one or two characters are
// near only by case and separators.
bool near_key(const std::string& given, const std::string& wanted) {
    // Reduces "Initial_Flow" and "initial-flow" to the same "initialflow". The cast to unsigned
    // char is needed because tolower is undefined for negative values, which bytes above 127 can
    // be where char is signed.
    const auto folded = [](const std::string& k) {
        std::string f;
        for (char c : k)
            if (c != '_' && c != '-' && c != ' ') f += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return f;
    };
    const std::string a = folded(given), b = folded(wanted);
    if (a == b) return true;
    if (b.size() < 3) return false;
    // The length that sets the limit is the folded one: "side_slope" counts 9 letters and allows
    // two edits, while "banks" counts 5 and allows one.
    const std::size_t limit = b.size() >= 7 ? 2 : 1;
    // The difference in length is a lower bound of the edit distance, so hopeless pairs are
    // dropped before the table is built. The limit is added on the smaller side, not subtracted,
    // because the sizes are unsigned and a difference could wrap round.
    if (a.size() > b.size() + limit || b.size() > a.size() + limit) return false;
    // optimal string alignment distance
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    // d[i][j] is the number of edits that turn the first i letters of the given key into the first
    // j of the wanted one. The borders are the cases where one side is empty: i letters to remove,
    // or j letters to add.
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // The cheapest of removing a letter, adding one, or replacing one; the last costs
            // nothing when the two letters already agree.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // Counts two swapped neighbours as one edit. Without it "shpae" would be two edits
            // from "shape", over the limit of one for a 5-letter key, and this common slip would
            // get no suggestion.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()] <= limit;
}

// "unknown key", with the key the parser looks for in the same object that it is near.
namespace {

// "unknown reach "river/reach"", with the reach of the plan it most likely means.
std::string unknown_reach(const std::set<std::pair<std::string, std::string>>& names, const std::string& river,
                          const std::string& reach) {
    // River and reach are compared as one joined text, so a slip in either name or in both counts
    // against a single limit taken from the whole length. The first near name in the order of the
    // set is offered, which need not be the nearest one.
    const std::string named = river + "/" + reach;
    for (const auto& [r, n] : names)
        if (near_key(named, r + "/" + n)) return "unknown reach \"" + named + "\" (did you mean \"" + r + "/" + n + "\"?)";
    return "unknown reach \"" + named + "\"";
}

// The set is ordered by object address and then by key, so lower_bound with an empty key lands on
// the first entry of this object and the loop walks just its keys. Keys the object does hold are
// skipped: a key present under its right name cannot be what the misspelt one stood for.
std::string unknown_key_reason(const json& object, const std::string& given, const ReadKeys& read) {
    for (auto r = read.lower_bound({&object, std::string()}); r != read.end() && r->first == &object; ++r)
        if (!object.contains(r->second) && near_key(given, r->second)) return "unknown key (did you mean \"" + r->second + "\"?)";
    return "unknown key";
}

// Refuses the first key (in key order, depth first) the parser has not read, naming its
// JSON pointer.
void refuse_unread(const json& v, const std::string& ptr, const ReadKeys& read) {
    // Runs after a parse that found no fault in the values. Besides the key itself it goes down
    // into values that were read, so code that takes a whole object as data must mark the inner
    // keys too, as parse_checked does for the branch lengths of a junction. Plain values have no
    // keys and end the descent.
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) {
            const std::string p = ptr + "/" + pointer_token(it.key());
            if (!read.count({&v, it.key()})) fail(p, unknown_key_reason(v, it.key(), read));
            refuse_unread(it.value(), p, read);
        }
    } else if (v.is_array()) {
        // An array has nothing to mark; its positions become pointer steps, so the second river's
        // key "nmae" is reported as "/rivers/1/nmae".
        for (std::size_t i = 0; i < v.size(); ++i) refuse_unread(v[i], ptr + "/" + std::to_string(i), read);
    }
}

// A required key missing from an object that holds an unread key near it. Whether that key
// is one the builder reads elsewhere in the object is found by parse_description, which
// then reports it as unknown ("did you mean") or the required key as missing.
class MissingNearKey : public DescriptionError {
public:
    // Carries the same field and reason that need() would give for a plain missing key, so
    // parse_near_keys can report exactly that when the near key turns out to have a meaning of its
    // own.
    MissingNearKey(const std::string& field, const json* object, std::string wanted, std::string given)
        : DescriptionError(field, "missing value"), object(object), wanted(std::move(wanted)), given(std::move(given)) {}
    // An address inside the description being parsed, valid as long as that description lives.
    // parse_near_keys turns it into a JSON pointer, which can then be applied to a copy.
    const json* object;  // the object without the required key
    std::string wanted;  // the required key
    std::string given;   // the unread key near it
};
// Off for the second parse in parse_near_keys, so a further missing key found there ends in a
// plain DescriptionError instead of starting another guess.
bool suggest_near_keys = false;  // need() looks for a near key (the first parse only)
// Set by parse_tracked and cleared when it ends. input_path puts it before relative file names, so
// that function gives the description's folder just while a parse is running.
std::string description_dir;     // folder that relative file paths of the description start from ("": the working directory)

// A null value counts as missing, the same as an absent key. When o is not an object at all, the
// error names o's own path and not the key. The reference returned points into the description and
// must not outlive it.
const json& need(const json& o, const std::string& path, const std::string& k) {
    if (!o.is_object()) fail(path, "must be an object");
    mark(o, k);
    auto it = o.find(k);
    if (it == o.end() || it->is_null()) {
        // A key that is near but already read has a use of its own and is passed over. An unread
        // one may still be read later in the parse, so nothing is decided here: the throw hands
        // the question to parse_near_keys, which tries it out.
        if (suggest_near_keys && read_keys)
            for (auto g = o.begin(); g != o.end(); ++g)
                if (!read_keys->count({&o, g.key()}) && near_key(g.key(), k)) throw MissingNearKey(key(path, k), &o, k, g.key());
        fail(key(path, k), "missing value");
    }
    return *it;
}

// Takes integers and reals alike, but no numbers written as text and no true or false.
double num(const json& v, const std::string& path) {
    if (!v.is_number()) fail(path, "must be a number");
    const double d = v.get<double>();
    // JSON text has no spelling for infinity or NaN, but parse_description also takes a json value
    // built in memory, which can hold them. Stopping them here keeps the comparisons that follow
    // meaningful, since a NaN makes tests such as v less than 0 come out false.
    if (!std::isfinite(d)) fail(path, "must be a finite number");
    return d;
}
double need_num(const json& o, const std::string& path, const std::string& k) { return num(need(o, path, k), key(path, k)); }
// Absent and null both give the default, and the key is marked in either case. A value that is
// present but of the wrong type is refused and does not fall back to the default. opt_int and
// opt_str keep the same rules.
double opt_num(const json& o, const std::string& path, const std::string& k, double dflt) {
    mark(o, k);
    auto it = o.find(k);
    if (it == o.end() || it->is_null()) return dflt;
    return num(*it, key(path, k));
}
int opt_int(const json& o, const std::string& path, const std::string& k, int dflt) {
    mark(o, k);
    auto it = o.find(k);
    if (it == o.end() || it->is_null()) return dflt;
    // A whole number written with a decimal point, such as 5.0, is held by the JSON library as a
    // real and is refused here.
    if (!it->is_number_integer()) fail(key(path, k), "must be an integer");
    return it->get<int>();
}
std::string str(const json& v, const std::string& path) {
    if (!v.is_string()) fail(path, "must be a text");
    return v.get<std::string>();
}
std::string need_str(const json& o, const std::string& path, const std::string& k) { return str(need(o, path, k), key(path, k)); }
std::string opt_str(const json& o, const std::string& path, const std::string& k, const std::string& dflt) {
    mark(o, k);
    auto it = o.find(k);
    if (it == o.end() || it->is_null()) return dflt;
    return str(*it, key(path, k));
}

// A name that goes into a fixed text field of the run files.
std::string name_field(const std::string& s, const std::string& path, std::size_t width) {
    // The width counts bytes, which equals characters for the printable ASCII accepted below.
    // Length is tested first, so a name that is both too long and holds an accented letter is
    // reported as too long.
    if (s.empty()) fail(path, "missing value (empty name)");
    if (s.size() > width) fail(path, "longer than " + std::to_string(width) + " characters");
    for (char c : s)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) fail(path, "holds a character that is not printable ASCII");
    return s;
}

// A free text that becomes one line (or a field) of a run file: printable ASCII only,
// so it can never break the line structure of the file.
std::string line_text(const std::string& s, const std::string& path, std::size_t width) {
    // Unlike name_field this lets an empty text through, because optional names default to an
    // empty one and still pass this way.
    if (s.size() > width) fail(path, "longer than " + std::to_string(width) + " characters");
    for (char c : s)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) fail(path, "holds a character that is not printable ASCII");
    return s;
}

// With nonempty true the caller may use the first element without a further test. With it false an
// empty list is accepted and the caller's loop simply does not run, though the key itself is still
// required.
const json& need_array(const json& o, const std::string& path, const std::string& k, bool nonempty) {
    const json& a = need(o, path, k);
    if (!a.is_array()) fail(key(path, k), "must be a list");
    if (nonempty && a.empty()) fail(key(path, k), "missing value (empty list)");
    return a;
}

// A river station: a number that fits the 8-column text field.
double station_value(const std::string& s, const std::string& path) {
    // The text is kept as written for the run files, and the number returned here serves to
    // compare stations. The length test comes before the conversion so that a long station is
    // reported for its length.
    if (s.empty()) fail(path, "missing value (empty river station)");
    if (s.size() > 8) fail(path, "river station longer than 8 characters");
    std::size_t used = 0;
    double v = 0;
    // stod throws one exception for text that is no number and another for a value out of range;
    // both become the same field error.
    try {
        v = std::stod(s, &used);
    } catch (...) {
        fail(path, "river station is not a number");
    }
    // stod stops quietly at the first character it cannot use: for "12.5*" it returns 12.5 with
    // used at 4 of 5 characters, and the comparison catches the rest. It also accepts "inf" and
    // "nan", which the second test refuses.
    if (used != s.size() || !std::isfinite(v)) fail(path, "river station is not a number");
    return v;
}

// The two entries are read left to right, as the braces guarantee, so when both are bad the first
// one is reported.
std::pair<double, double> pair_of(const json& v, const std::string& path) {
    if (!v.is_array() || v.size() != 2) fail(path, "must be a pair [a, b]");
    return {num(v[0], idx(path, 0)), num(v[1], idx(path, 1))};
}

// Declared here because hours_of has to check a date text before converting it; the definition
// stands further down.
void check_date_time(const std::string& s, const std::string& path);

// The start of the simulation window in minutes (date_minutes), when the description gives
// a valid one: times given by date and time count from it.
std::optional<long long> window_start_minutes;

// A time of a series or of a restart file: hours from the start of the simulation window,
// or a date and time ("ddMMMyyyy,hhmm") turned into those hours.
double hours_of(const json& v, const std::string& path) {
    // Numbers pass through unchanged. With a window starting at 01JAN2000,0000 the text
    // "02JAN2000,0630" becomes 1830 minutes and so 30.5 hours. A date before the start gives
    // negative hours, which are not refused here; callers that need a range test it themselves.
    if (!v.is_string()) return num(v, path);
    const std::string text = v.get<std::string>();
    check_date_time(text, path);
    // The start is unset when simulation.start is absent, is no text or is not a valid date.
    // parse_checked has to fill it before it reads the first series, because by then the hours are
    // already being worked out.
    if (!window_start_minutes) fail(path, "a date and time needs the simulation window's start (simulation.start)");
    return static_cast<double>(date_minutes(text) - *window_start_minutes) / 60.0;
}

// A series point [t, value] whose time may be given by date and time.
std::pair<double, double> series_point(const json& v, const std::string& path) {
    if (!v.is_array() || v.size() != 2) fail(path, "must be a pair [a, b]");
    return {hours_of(v[0], idx(path, 0)), num(v[1], idx(path, 1))};
}

std::vector<SeriesPoint> series_of(const json& o, const std::string& path, const std::string& k) {
    // Times have to rise strictly, so two values at one time are refused. The comparison is made
    // on converted hours, which lets numbers and date texts mix: in a window starting at
    // 01JAN2000,0000 the times 5 and "01JAN2000,0600" rise from 5 to 6.
    const json& a = need_array(o, path, k, true);
    std::vector<SeriesPoint> out;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto p = series_point(a[i], idx(key(path, k), i));
        if (!out.empty() && p.first <= out.back().t) fail(idx(key(path, k), i), "times out of order (must rise)");
        out.push_back({p.first, p.second});
    }
    return out;
}

// Ground line from an explicit point list or a shape.
void section_shape(const json& o, const std::string& path, CrossSection& xs) {
    // An explicit point list wins, and then banks are required. The early return leaves a shape
    // given beside the points unread, so refuse_unread turns it down later and it is not silently
    // ignored.
    if (o.contains("points")) {
        const json& a = need_array(o, path, "points", true);
        for (std::size_t i = 0; i < a.size(); ++i) {
            auto p = pair_of(a[i], idx(key(path, "points"), i));
            xs.points.push_back({p.first, p.second});
        }
        const json& b = need(o, path, "banks");
        auto bk = pair_of(b, key(path, "banks"));
        xs.bank_l = bk.first;
        xs.bank_r = bk.second;
        return;
    }
    // With neither points nor a shape the error names points, the plain way to give a section.
    if (!o.contains("shape")) fail(key(path, "points"), "missing value (give points or a shape)");
    const json& s = member(o, "shape");
    const std::string sp = key(path, "shape");
    const std::string type = need_str(s, sp, "type");
    const double z = need_num(s, sp, "invert");
    // These two helpers read from the shape object, not from the section, so the errors name paths
    // such as "shape.width".
    auto positive = [&](const std::string& k) {
        const double v = need_num(s, sp, k);
        if (v <= 0) fail(key(sp, k), "must be positive");
        return v;
    };
    auto nonneg = [&](const std::string& k, double dflt) {
        const double v = opt_num(s, sp, k, dflt);
        if (v < 0) fail(key(sp, k), "must not be negative");
        return v;
    };
    if (type == "rectangle") {
        const double w = positive("width"), h = positive("height");
        // Stations start at 0 on the left. Width 10, height 3 and invert 100 give (0,103),
        // (0,100), (10,100), (10,103). The walls share a station with the bed corners, which the
        // order test in parse_section allows because it refuses just falling stations. The banks
        // at 0 and 10 make the whole section channel.
        xs.points = {{0, z + h}, {0, z}, {w, z}, {w, z + h}};
        xs.bank_l = 0;
        xs.bank_r = w;
    } else if (type == "trapezoid") {
        const double b = positive("bottom_width"), h = positive("height"), m = nonneg("side_slope", 0);
        // The side slope is the horizontal run for one unit of height. With bottom width 5, height
        // 2 and slope 1.5, each side runs 3 outwards, so the stations are 0, 3, 8 and 11 and the
        // top width is 11. A slope of 0 gives the same points as a rectangle.
        xs.points = {{0, z + h}, {m * h, z}, {m * h + b, z}, {2 * m * h + b, z + h}};
        xs.bank_l = 0;
        xs.bank_r = 2 * m * h + b;
    } else if (type == "compound") {
        const double b = positive("channel_width"), d = positive("channel_depth"), m = nonneg("side_slope", 0);
        const double wl = positive("floodplain_left"), wr = positive("floodplain_right");
        const double hf = positive("floodplain_height");
        // Stations from left to right: left floodplain edge, channel bottom, channel top, far
        // edge. With floodplains of 20 and 30, channel depth 2, slope 1 and bottom width 10 they
        // are 20, 22, 32, 34 and 64.
        const double x1 = wl, x2 = wl + m * d, x3 = x2 + b, x4 = x3 + m * d, x5 = x4 + wr;
        // The floodplain floors lie flat at the channel's top, invert plus channel depth, and
        // outer walls of the floodplain height close the section at both ends. The banks go to the
        // two channel edges, x1 and x4.
        xs.points = {{0, z + d + hf}, {0, z + d}, {x1, z + d}, {x2, z}, {x3, z}, {x4, z + d}, {x5, z + d}, {x5, z + d + hf}};
        xs.bank_l = x1;
        xs.bank_r = x4;
    } else {
        fail(key(sp, "type"), "unknown shape \"" + type + "\" (rectangle, trapezoid or compound)");
    }
    // Banks given beside a shape replace the ones the shape sets. Like those of a point list, they
    // are tested against the ground line when parse_section takes over again.
    if (o.contains("banks")) {
        auto bk = pair_of(member(o, "banks"), key(path, "banks"));
        xs.bank_l = bk.first;
        xs.bank_r = bk.second;
    }
}

CrossSection parse_section(const json& o, const std::string& path) {
    if (!o.is_object()) fail(path, "must be an object");
    CrossSection xs;
    const json& st = need(o, path, "station");
    // A station may be a number or a text. A number is written out with the stream's default of
    // six significant digits, so 1500.25 becomes "1500.25"; a station that needs more digits has
    // to be given as a text.
    xs.station = st.is_number() ? [&] {
        std::ostringstream os;
        os << st.get<double>();
        return os.str();
    }()
                                : str(st, key(path, "station"));
    xs.station_value = station_value(xs.station, key(path, "station"));
    // The ground line is built before the tests below so that they cover explicit points and
    // shapes alike. Their errors name "points" in both cases.
    section_shape(o, path, xs);

    const std::string pp = key(path, "points");
    // Has to come before the bank tests, which take the first and last point.
    if (xs.points.size() < 2) fail(pp, "needs at least 2 points");
    if (xs.points.size() > 750) fail(pp, "more than 750 points");
    for (std::size_t i = 1; i < xs.points.size(); ++i) {
        const auto& p = xs.points[i - 1];
        const auto& q = xs.points[i];
        // Equal stations are allowed, for that is how a vertical wall is written.
        if (q.sta < p.sta) fail(idx(pp, i), "stations out of order (must not decrease)");
        if (q.sta == p.sta && q.elev == p.elev) fail(idx(pp, i), "the same point twice");
        // Looks at three points in a row at one station whose middle one is above both or below
        // both. Elevations 100, 105, 102 go up and come back down within no width and are refused,
        // while 100, 102, 105 is a wall in two pieces and passes.
        if (i >= 2 && q.sta == p.sta && xs.points[i - 2].sta == p.sta &&
            ((p.elev > xs.points[i - 2].elev && p.elev > q.elev) || (p.elev < xs.points[i - 2].elev && p.elev < q.elev)))
            fail(idx(pp, i), "vertical wall without width (goes up and down at one station)");
    }
    const std::string bp = key(path, "banks");
    // Equal banks pass.
    if (xs.bank_l > xs.bank_r) fail(bp, "left bank right of the right bank");
    // Stations do not fall along the line, as tested above, so the first and last points hold its
    // smallest and largest station. A bank exactly on an end is accepted.
    if (xs.bank_l < xs.points.front().sta || xs.bank_r > xs.points.back().sta) fail(bp, "bank station outside the ground line");

    const json& n = need(o, path, "n");
    if (!n.is_array() || n.size() != 3) fail(key(path, "n"), "must be [left, channel, right]");
    xs.n_l = num(n[0], idx(key(path, "n"), 0));
    xs.n_ch = num(n[1], idx(key(path, "n"), 1));
    xs.n_r = num(n[2], idx(key(path, "n"), 2));
    // Runs once all three values are read, so an entry that is no number is reported ahead of a
    // non-positive one. The index puts the failing part, left, channel or right, into the path.
    for (int k = 0; k < 3; ++k)
        if ((k == 0 ? xs.n_l : k == 1 ? xs.n_ch : xs.n_r) <= 0) fail(idx(key(path, "n"), k), "non-positive Manning's n");

    const json& len = need(o, path, "lengths");
    if (!len.is_array() || len.size() != 3) fail(key(path, "lengths"), "must be [left, channel, right]");
    xs.len_l = num(len[0], idx(key(path, "lengths"), 0));
    xs.len_ch = num(len[1], idx(key(path, "lengths"), 1));
    xs.len_r = num(len[2], idx(key(path, "lengths"), 2));
    // Zero is accepted here. Whether the channel length may be zero depends on the section's place
    // in the reach, so parse_checked tests it again: there it must be positive for all but the
    // last section.
    for (int k = 0; k < 3; ++k)
        if ((k == 0 ? xs.len_l : k == 1 ? xs.len_ch : xs.len_r) < 0) fail(idx(key(path, "lengths"), k), "negative length");

    xs.contraction = opt_num(o, path, "contraction", 0.1);
    xs.expansion = opt_num(o, path, "expansion", 0.3);
    if (xs.contraction < 0) fail(key(path, "contraction"), "must not be negative");
    if (xs.expansion < 0) fail(key(path, "expansion"), "must not be negative");
    xs.minor_loss = opt_num(o, path, "minor_loss", 0.0);
    if (xs.minor_loss < 0) fail(key(path, "minor_loss"), "must not be negative");

    if (o.contains("levees")) {
        const json& lv = member(o, "levees");
        const std::string lp = key(path, "levees");
        if (!lv.is_object()) fail(lp, "must be an object");
        for (const char* side : {"left", "right"}) {
            // Either side may be given alone; the other keeps what CrossSection starts with.
            if (!lv.contains(side)) continue;
            const std::string sp = key(lp, side);
            Levee l{need_num(member(lv, side), sp, "station"), need_num(member(lv, side), sp, "elevation")};
            if (l.sta < xs.points.front().sta || l.sta > xs.points.back().sta) fail(key(sp, "station"), "outside the ground line");
            // A levee belongs at or outside its own bank: the left one at most at the left bank,
            // the right one at least at the right bank. The banks therefore have to be final by
            // now.
            if (std::string(side) == "left") {
                if (l.sta > xs.bank_l) fail(key(sp, "station"), "left levee right of the left bank");
                xs.levee_l = l;
            } else {
                if (l.sta < xs.bank_r) fail(key(sp, "station"), "right levee left of the right bank");
                xs.levee_r = l;
            }
        }
    }
    if (o.contains("ineffective")) {
        const json& a = member(o, "ineffective");
        const std::string ip = key(path, "ineffective");
        if (!a.is_array()) fail(ip, "must be a list");
        if (a.size() > 10) fail(ip, "more than 10 ineffective areas");
        for (std::size_t i = 0; i < a.size(); ++i) {
            const std::string p = idx(ip, i);
            IneffectiveArea ia{need_num(a[i], p, "left"), need_num(a[i], p, "right"), need_num(a[i], p, "elevation")};
            // Left equal to right is refused too, since such an area has no width.
            if (ia.sta_l >= ia.sta_r) fail(key(p, "right"), "stations out of order (right must exceed left)");
            xs.ineffective.push_back(ia);
        }
    }
    if (o.contains("ice")) {
        const json& ic = member(o, "ice");
        const std::string ip = key(path, "ice");
        if (!ic.is_object()) fail(ip, "must be an object");
        // Starts from the defaults of IceCover. The thickness and n lists are required, while the
        // other properties fall back to those defaults.
        IceCover c;
        for (const char* k : {"thickness", "n"}) {
            const json& a = need(ic, ip, k);
            if (!a.is_array() || a.size() != 3) fail(key(ip, k), "must be [left, channel, right]");
            // The key chooses the array to fill, so one loop reads both lists in the order left,
            // channel, right.
            for (std::size_t i = 0; i < 3; ++i) (std::string(k) == "n" ? c.n : c.thick)[i] = num(a[i], idx(key(ip, k), i));
        }
        c.sg = opt_num(ic, ip, "specific_gravity", c.sg);
        c.phi = opt_num(ic, ip, "friction_angle", c.phi);
        c.por = opt_num(ic, ip, "porosity", c.por);
        c.k1 = opt_num(ic, ip, "k1", c.k1);
        c.v_max = opt_num(ic, ip, "max_velocity", c.v_max);
        for (const auto& [k, v] : {std::pair<const char*, bool*>{"jam", &c.jam}, {"whole_section", &c.whole_section},
                                   {"fixed_n", &c.fixed_n}}) {
            // Here only an absent key leaves the default. A null is present, is not a boolean, and
            // is refused.
            if (!ic.contains(k)) continue;
            if (!member(ic, k).is_boolean()) fail(key(ip, k), "must be true or false");
            *v = member(ic, k).get<bool>();
        }
        xs.ice = c;
    }
    if (o.contains("rating_curve")) {
        const json& rc = member(o, "rating_curve");
        const std::string rp = key(path, "rating_curve");
        if (!rc.is_object()) fail(rp, "must be an object");
        const json& a = need_array(rc, rp, "points", true);
        const std::string pp = key(rp, "points");
        if (a.size() < 2 || a.size() > 50) fail(pp, "needs 2 to 50 points");
        for (std::size_t i = 0; i < a.size(); ++i) {
            auto p = pair_of(a[i], idx(pp, i));
            // Stage and flow must both rise strictly. This is stricter than rating_of and than the
            // curve of a reach end, where the flow may stay the same from one point to the next.
            if (!xs.rating.empty() && (p.first <= xs.rating.back().first || p.second <= xs.rating.back().second))
                fail(idx(pp, i), "points out of order (stages and flows must rise)");
            xs.rating.push_back(p);
        }
        if (rc.contains("not_below")) {
            if (!member(rc, "not_below").is_boolean()) fail(key(rp, "not_below"), "must be true or false");
            xs.rating_not_below = member(rc, "not_below").get<bool>();
        }
    }
    return xs;
}

// Reads one end of a reach. The upstream flag serves just to refuse the two conditions that belong
// to the downstream end. A junction or storage area is stored by name without a test, because the
// known names are held by parse_checked, which looks the target up afterwards.
ReachEnd parse_end(const json& o, const std::string& path, bool upstream) {
    if (!o.is_object()) fail(path, "must be an object");
    ReachEnd e;
    const std::string type = need_str(o, path, "type");
    if (type == "flow_hydrograph") {
        e.kind = EndKind::flow_hydrograph;
        e.series = series_of(o, path, "series");
        e.max_flow_change = opt_num(o, path, "max_flow_change", 0);
    } else if (type == "stage_hydrograph") {
        e.kind = EndKind::stage_hydrograph;
        e.series = series_of(o, path, "series");
    } else if (type == "stage_and_flow") {
        e.kind = EndKind::stage_and_flow;
        // The triples are split: series takes time and stage, flows takes the flow. The two lists
        // are filled together and belong together by position, so an entry added to one needs its
        // partner in the other.
        const json& a = need_array(o, path, "series", true);
        const std::string sp = key(path, "series");
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!a[i].is_array() || a[i].size() != 3) fail(idx(sp, i), "must be [time, stage, flow]");
            const double t = hours_of(a[i][0], idx(idx(sp, i), 0));
            if (!e.series.empty() && t <= e.series.back().t) fail(idx(sp, i), "times out of order (must rise)");
            e.series.push_back({t, num(a[i][1], idx(idx(sp, i), 1))});
            e.flows.push_back(num(a[i][2], idx(idx(sp, i), 2)));
        }
        e.switch_time = opt_num(o, path, "switch_time", 0);
        if (e.switch_time < 0) fail(key(path, "switch_time"), "must not be negative");
    } else if (type == "normal_depth") {
        if (upstream) fail(key(path, "type"), "normal depth is a downstream condition");
        e.kind = EndKind::normal_depth;
        e.slope = need_num(o, path, "slope");
        if (e.slope <= 0) fail(key(path, "slope"), "non-positive slope");
    } else if (type == "rating_curve") {
        if (upstream) fail(key(path, "type"), "a rating curve is a downstream condition");
        e.kind = EndKind::rating_curve;
        const json& a = need_array(o, path, "points", true);
        for (std::size_t i = 0; i < a.size(); ++i) {
            auto p = pair_of(a[i], idx(key(path, "points"), i));
            // Stages must rise strictly, but a flow may repeat, so a curve can run flat.
            if (!e.rating.empty() && (p.first <= e.rating.back().first || p.second < e.rating.back().second))
                fail(idx(key(path, "points"), i), "points out of order (stages must rise, flows must not fall)");
            e.rating.push_back(p);
        }
    } else if (type == "junction") {
        e.kind = EndKind::junction;
        e.target = need_str(o, path, "name");
    } else if (type == "storage_area") {
        e.kind = EndKind::storage_area;
        e.target = need_str(o, path, "name");
    } else {
        fail(key(path, "type"), "unknown boundary kind \"" + type +
                                    "\" (flow_hydrograph, stage_hydrograph, stage_and_flow, normal_depth, rating_curve, "
                                    "junction or storage_area)");
    }
    return e;
}

// Interval texts that the engine turns into hours: a number followed by a unit keyword.
void check_interval(const std::string& s, const std::string& path) {
    // Matched exactly and in capitals: "15MIN" passes, "15min" and "15 MIN" do not.
    // interval_seconds knows the same six units, so one added here needs its line there.
    static const char* units[] = {"SEC", "MIN", "HOUR", "DAY", "WEEK", "MON"};
    if (s.empty()) fail(path, "missing value");
    if (s.size() > 16) fail(path, "longer than 16 characters");
    std::size_t i = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    const std::string u = s.substr(i);
    // At least one digit is required before stoi is called, and at most six keep it within the
    // range of an int. "0MIN" fails because the number must be above zero.
    bool ok = i > 0 && i <= 6 && std::stoi(s.substr(0, i)) > 0;
    bool unit_ok = false;
    for (const char* k : units)
        if (u == k) unit_ok = true;
    if (!ok || !unit_ok) fail(path, "not an interval text such as 1MIN, 15MIN, 1HOUR, 1DAY");
}

}  // namespace

// Turns an interval text into seconds, for example "15MIN" into 900. Without a leading number it
// counts one unit, so "HOUR" gives 3600, although check_interval insists on a number.
double interval_seconds(const std::string& t) {
    std::size_t k = 0;
    while (k < t.size() && std::isdigit(static_cast<unsigned char>(t[k]))) ++k;
    const double n = k ? std::stod(t.substr(0, k)) : 1;
    const std::string u = t.substr(k);
    if (u == "SEC") return n;
    if (u == "MIN") return 60 * n;
    if (u == "HOUR") return 3600 * n;
    if (u == "DAY") return 86400 * n;
    if (u == "WEEK") return 7 * 86400 * n;
    // Reached by MON and by any unit not matched above. A month counts 30 days, so "1MON" is
    // 2592000 seconds, whatever calendar month the run is in.
    return 30 * 86400 * n;  // MON
}

namespace {

// "ddMMMyyyy,hhmm" with a real date and a time 0000..2400.
void check_date_time(const std::string& s, const std::string& path) {
    static const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    auto bad = [&] { fail(path, "not a date and time such as 01JAN2000,0000"); };
    // The 14 characters are fixed columns: day 0 to 1, month 2 to 4, year 5 to 8, comma at 9, hour
    // and minute 10 to 13. The length is tested first, so the positions used below exist.
    if (s.size() != 14 || s[9] != ',') bad();
    // The digits are checked one by one before stoi is used, because stoi would also take blanks
    // and signs.
    for (int k : {0, 1, 5, 6, 7, 8, 10, 11, 12, 13})
        if (!std::isdigit(static_cast<unsigned char>(s[k]))) bad();
    int m = 0;
    // Month names are matched in capitals only, so "01Jan2000,0000" leaves m at 0 and is refused.
    for (int k = 0; k < 12; ++k)
        if (s.substr(2, 3) == months[k]) m = k + 1;
    if (m == 0) bad();
    const int d = std::stoi(s.substr(0, 2)), y = std::stoi(s.substr(5, 4));
    static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int dm = mdays[m - 1];
    // The Gregorian leap rule: 2000 and 2004 have a 29 February, 1900 has none.
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) dm = 29;
    if (d < 1 || d > dm) bad();
    const int hh = std::stoi(s.substr(10, 2)), mm = std::stoi(s.substr(12, 2));
    // 2400 is accepted as the end of a day, but 2430 is not. date_minutes turns 01JAN2000,2400
    // into the same minute as 02JAN2000,0000.
    if (mm > 59 || hh > 24 || (hh == 24 && mm != 0)) bad();
}


// ---- structures

std::vector<GroundPoint> line_of(const json& o, const std::string& path, const std::string& k, std::size_t min_points) {
    // Reads weir crests and low chords. Equal stations make a vertical step, as in a ground line.
    // At least one point is certain on return, so parse_structure can use the first and last point
    // of a crest without testing.
    const json& a = need_array(o, path, k, true);
    const std::string p = key(path, k);
    if (a.size() < min_points) fail(p, "needs at least " + std::to_string(min_points) + " points");
    if (a.size() > 750) fail(p, "more than 750 points");
    std::vector<GroundPoint> v;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto pt = pair_of(a[i], idx(p, i));
        if (!v.empty() && pt.first < v.back().sta) fail(idx(p, i), "stations out of order (must not decrease)");
        if (!v.empty() && pt.first == v.back().sta && pt.second == v.back().elev) fail(idx(p, i), "the same point twice");
        v.push_back({pt.first, pt.second});
    }
    return v;
}

// The key is required and zero is refused. nonneg_num is its counterpart for optional values,
// where zero passes.
double positive_num(const json& o, const std::string& path, const std::string& k) {
    const double v = need_num(o, path, k);
    if (v <= 0) fail(key(path, k), "must be positive");
    return v;
}
// A missing key quietly gives the default. Where the key is required but may be zero, callers test
// contains() as well and let need() report the absence.
double nonneg_num(const json& o, const std::string& path, const std::string& k, double dflt) {
    const double v = opt_num(o, path, k, dflt);
    if (v < 0) fail(key(path, k), "must not be negative");
    return v;
}

Weir parse_weir(const json& o, const std::string& path, std::size_t min_points) {
    if (!o.is_object()) fail(path, "must be an object");
    Weir w;
    w.coefficient = positive_num(o, path, "coefficient");
    w.crest = line_of(o, path, "crest", min_points);
    w.ogee = value_of(o, "ogee", false);
    w.sharp = value_of(o, "sharp", false);
    // Both may be false, which leaves a crest that is neither; just the combination is refused.
    if (w.ogee && w.sharp) fail(key(path, "sharp"), "a crest is either ogee or sharp");
    w.design_head = nonneg_num(o, path, "design_head", 0);
    return w;
}

// Declared ahead because pump triggers and gates name places, while the definition stands next to
// the structures.
Place parse_place(const json& o, const std::string& path, const std::set<std::string>& storage_names);

// The trigger rules of a pump station: each a cap and/or a floor, applied always, by
// thresholds at a node, by a date window, or by both.
std::vector<PumpTriggerRule> pump_trigger_rules(const json& o, const std::string& path,
                                                const std::set<std::string>& storage_names) {
    const std::string rp = key(path, "trigger_rules");
    const json& a = need_array(o, path, "trigger_rules", true);
    std::vector<PumpTriggerRule> out;
    auto opt = [](const json& v, const std::string& p, const char* k) {
        // Keeps "not given" apart from a threshold of 0, which is a valid level or flow. A key
        // that is present but null fails as a missing value.
        return v.contains(k) ? std::optional<double>(need_num(v, p, k)) : std::nullopt;
    };
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::string p = idx(rp, i);
        const json& v = a[i];
        PumpTriggerRule r;
        r.q_max = opt(v, p, "max");
        r.q_min = opt(v, p, "min");
        if (!r.q_max && !r.q_min) fail(p, "a trigger rule gives max, min or both");
        // The two ramp times are optional and default to 0.
        r.ramp_max_minutes = nonneg_num(v, p, "ramp_max_minutes", 0);
        r.ramp_min_minutes = nonneg_num(v, p, "ramp_min_minutes", 0);
        r.always = value_of(v, "always", false);
        r.ws_above = opt(v, p, "ws_above");
        r.ws_below = opt(v, p, "ws_below");
        r.q_above = opt(v, p, "q_above");
        r.q_below = opt(v, p, "q_below");
        // Any one of the four counts as thresholds, and the rule then needs a place to test them
        // at.
        const bool thresholds = r.ws_above || r.ws_below || r.q_above || r.q_below;
        if (v.contains("at")) r.at = parse_place(member(v, "at"), key(p, "at"), storage_names);
        // The place is read before this test, so none() tells whether a place was given.
        if (thresholds && r.at.none()) fail(key(p, "at"), "thresholds need the place they are tested at");
        if ((r.q_above || r.q_below) && !r.at.storage_area.empty())
            fail(key(p, "at"), "a flow threshold needs a cross section");
        if (v.contains("window")) {
            const json& w = member(v, "window");
            const std::string wp = key(p, "window");
            r.window = true;
            r.window_start = need_str(w, wp, "start");
            r.window_end = need_str(w, wp, "end");
            r.start_time = opt_str(w, wp, "start_time", r.start_time);
            r.end_time = opt_str(w, wp, "end_time", r.end_time);
            // The first date decides the form for both: "15MAR" has 5 characters, "15MAR2000" has
            // 9. The check then joins the parts into the full form, so "15MAR" with time "0600" is
            // tested as "15MAR2000,0600".
            const bool year = r.window_start.size() == 9;
            if ((r.window_start.size() != 5 && !year) || r.window_end.size() != r.window_start.size())
                fail(wp, "dates are ddMMM or ddMMMyyyy, both with a year or both without");
            // a year-less date is checked in a leap year, so 29FEB passes
            for (auto [d, t, k] : {std::tuple{r.window_start, r.start_time, "start"}, std::tuple{r.window_end, r.end_time, "end"}})
                check_date_time(d + (year ? "" : "2000") + "," + t, key(wp, k));
        }
        // A rule with a cap or floor but no condition is refused here. The conditions may be
        // combined, thresholds with a window for instance.
        if (!r.always && !thresholds && !r.window) fail(p, "a trigger rule applies always, by thresholds or in a window");
        out.push_back(r);
    }
    return out;
}


// Reads one gate group. The gate height bounds the openings that follow, and the initial opening
// read here becomes the default of the elevation control and rule blocks, so height and initial
// opening have to be read first.
GateGroup parse_gate(const json& o, const std::string& path, const std::set<std::string>& storage_names) {
    if (!o.is_object()) fail(path, "must be an object");
    GateGroup g;
    g.name = name_field(need_str(o, path, "name"), key(path, "name"), 12);
    g.openings = opt_int(o, path, "openings", 1);
    if (g.openings < 1 || g.openings > 25) fail(key(path, "openings"), "must be 1 to 25");
    g.width = positive_num(o, path, "width");
    g.height = positive_num(o, path, "height");
    g.sill = need_num(o, path, "sill");
    g.coefficient = nonneg_num(o, path, "coefficient", 0.6);
    g.orifice_coefficient = nonneg_num(o, path, "orifice_coefficient", 0.8);
    g.weir_coefficient = nonneg_num(o, path, "weir_coefficient", 2.6);
    g.trunnion_height = nonneg_num(o, path, "trunnion_height", 0);
    g.trunnion_exponent = nonneg_num(o, path, "trunnion_exponent", 0);
    g.opening_exponent = nonneg_num(o, path, "opening_exponent", 1);
    g.head_exponent = nonneg_num(o, path, "head_exponent", 0.5);
    const json& st = need_array(o, path, "stations", true);
    // One position per opening: a group with openings 3 needs three stations. They are compared
    // with the weir crest at the end of parse_structure.
    if (st.size() != static_cast<std::size_t>(g.openings)) fail(key(path, "stations"), "must give one station per opening");
    for (std::size_t i = 0; i < st.size(); ++i) g.stations.push_back(num(st[i], idx(key(path, "stations"), i)));
    g.initial_opening = nonneg_num(o, path, "initial_opening", 0);
    if (g.initial_opening > g.height) fail(key(path, "initial_opening"), "larger than the gate height");
    if (o.contains("overflow")) {
        if (!member(o, "overflow").is_boolean()) fail(key(path, "overflow"), "must be true or false");
        g.overflow = member(o, "overflow").get<bool>();
    }
    if (o.contains("series")) {
        // The values of this series are gate openings, so they are held between 0 and the gate
        // height once the times have been checked.
        g.opening_series = series_of(o, path, "series");
        for (std::size_t i = 0; i < g.opening_series.size(); ++i)
            if (g.opening_series[i].v < 0 || g.opening_series[i].v > g.height) fail(idx(key(path, "series"), i), "opening outside 0 to the gate height");
    }
    if (o.contains("elevation_control")) {
        const json& e = member(o, "elevation_control");
        const std::string ep = key(path, "elevation_control");
        GateElevationControl c;
        c.open_elev = need_num(e, ep, "open_elevation");
        c.close_elev = need_num(e, ep, "close_elevation");
        c.rate_open = positive_num(e, ep, "rate_open");
        c.rate_close = positive_num(e, ep, "rate_close");
        // The largest opening defaults to the gate height and the smallest to 0, and the pair has
        // to satisfy 0 to minimum to maximum to height.
        c.max_open = opt_num(e, ep, "max_opening", g.height);
        c.min_open = nonneg_num(e, ep, "min_opening", 0);
        if (c.max_open < c.min_open || c.max_open > g.height) fail(key(ep, "max_opening"), "outside the minimum opening to the gate height");
        // Falls back to the group's own initial opening, which is then held to this block's
        // limits. With min_opening 1 and no initial opening anywhere, the default of 0 lies below
        // the minimum and is refused at elevation_control.initial_opening.
        c.initial = opt_num(e, ep, "initial_opening", g.initial_opening);
        if (c.initial < c.min_open || c.initial > c.max_open) fail(key(ep, "initial_opening"), "outside the minimum to maximum opening");
        if (e.contains("reference")) c.reference = parse_place(member(e, "reference"), key(ep, "reference"), storage_names);
        // The two differences are read only beside a second reference, and are then required.
        // Given without it they stay unread and are refused as unknown keys.
        if (e.contains("difference_reference")) {
            c.difference_reference = parse_place(member(e, "difference_reference"), key(ep, "difference_reference"), storage_names);
            c.diff_open = need_num(e, ep, "difference_open");
            c.diff_close = need_num(e, ep, "difference_close");
        }
        g.elevation = c;
    }
    if (o.contains("rule")) {
        const json& e = member(o, "rule");
        const std::string rp = key(path, "rule");
        GateRule r;
        // An absent rate becomes 3.4e38; a given one must be positive.
        r.rate_open = opt_num(e, rp, "rate_open", 3.4e38);
        r.rate_close = opt_num(e, rp, "rate_close", 3.4e38);
        if (r.rate_open <= 0) fail(key(rp, "rate_open"), "must be positive");
        if (r.rate_close <= 0) fail(key(rp, "rate_close"), "must be positive");
        r.max_open = opt_num(e, rp, "max_opening", g.height);
        r.min_open = nonneg_num(e, rp, "min_opening", 0);
        if (r.max_open < r.min_open || r.max_open > g.height) fail(key(rp, "max_opening"), "outside the minimum opening to the gate height");
        // The same fallback as in the elevation control: the group's initial opening has to fit
        // between this rule's smallest and largest opening.
        r.initial = opt_num(e, rp, "initial_opening", g.initial_opening);
        if (r.initial < r.min_open || r.initial > r.max_open) fail(key(rp, "initial_opening"), "outside the minimum to maximum opening");
        g.rule = r;
    }
    if (o.contains("rating")) {
        const json& r = member(o, "rating");
        const std::string rp = key(path, "rating");
        // The openings are the columns of the table and are read first, because the number of
        // flows in each row is compared with them.
        const json& op = need_array(r, rp, "openings", true);
        for (std::size_t i = 0; i < op.size(); ++i) {
            const double v = num(op[i], idx(key(rp, "openings"), i));
            if (!g.rc_openings.empty() && v <= g.rc_openings.back()) fail(idx(key(rp, "openings"), i), "openings out of order (must rise)");
            g.rc_openings.push_back(v);
        }
        const json& rows = need_array(r, rp, "rows", true);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::string ip = idx(key(rp, "rows"), i);
            const double z = need_num(rows[i], ip, "elevation");
            if (!g.rc_rows.empty() && z <= g.rc_rows.back().first) fail(key(ip, "elevation"), "elevations out of order (must rise)");
            const json& fl = need_array(rows[i], ip, "flows", true);
            // With openings 1, 2 and 4 a row such as elevation 100 needs exactly three flows.
            // Their order within the row is not tested beyond being non-negative.
            if (fl.size() != g.rc_openings.size()) fail(key(ip, "flows"), "must give one flow per opening");
            std::vector<double> q;
            for (std::size_t k = 0; k < fl.size(); ++k) {
                const double v = num(fl[k], idx(key(ip, "flows"), k));
                if (v < 0) fail(idx(key(ip, "flows"), k), "negative flow");
                q.push_back(v);
            }
            g.rc_rows.push_back({z, q});
        }
        // Tested after both have been read, since either one alone is valid.
        if (g.overflow) fail(key(path, "overflow"), "an overflow gate flows by its weir coefficient, not by a gate rating curve");
    }
    return g;
}

// An operation number of a rule set: 0 (none) to the set's operation count.
int rule_ref(const json& o, const std::string& path, const std::string& k, int n_ops) {
    // n_ops is the number of operations written in the description. The closing operation that
    // parse_rules may append gets a higher number and so cannot be named by a link. References
    // forwards and backwards are both accepted.
    const int v = opt_int(o, path, k, 0);
    if (v < 0 || v > n_ops) fail(key(path, k), "must be an operation number of the set (1 to " + std::to_string(n_ops) + ") or 0");
    return v;
}

RuleTerm rule_term(const json& o, const std::string& jp, int n_ops) {
    if (!o.is_object()) fail(jp, "must be an object");
    RuleTerm t;
    // A part that is absent or null keeps the default of RuleTerm. The two operation references
    // below default to 0, meaning none.
    for (auto [k, field] : {std::pair{"coefficient", &t.coefficient}, std::pair{"exponent", &t.exponent}, std::pair{"constant", &t.constant}})
        if (o.contains(k) && !member(o, k).is_null()) *field = num(member(o, k), key(jp, k));
    t.operation = rule_ref(o, jp, "operation", n_ops);
    t.exponent_operation = rule_ref(o, jp, "exponent_operation", n_ops);
    return t;
}

std::vector<RuleTerm> rule_terms(const json& o, const std::string& path, std::size_t lo, std::size_t hi, int n_ops) {
    const json& a = need_array(o, path, "terms", true);
    const std::string tp = key(path, "terms");
    // The limits come from the caller: 1 to 4 terms for math, 2 to 4 for logic, and exactly one
    // per argument for a table, where the message then names a single count.
    if (a.size() < lo || a.size() > hi)
        fail(tp, lo == hi ? "must give " + std::to_string(lo) + " terms" : "must give " + std::to_string(lo) + " to " + std::to_string(hi) + " terms");
    std::vector<RuleTerm> out;
    for (std::size_t j = 0; j < a.size(); ++j) out.push_back(rule_term(a[j], idx(tp, j), n_ops));
    return out;
}

std::vector<double> rule_numbers(const json& o, const std::string& path, const std::string& k) {
    // Checks just that the list holds numbers. The order of table arguments is tested by
    // parse_rules, which can name the axis.
    const json& a = need_array(o, path, k, true);
    std::vector<double> v;
    for (std::size_t i = 0; i < a.size(); ++i) v.push_back(num(a[i], idx(key(path, k), i)));
    return v;
}

// The operations of a structure's rule set.
Place parse_place(const json& o, const std::string& path, const std::set<std::string>& storage_names);

// The model variable of a get or set operation.
RuleVariable parse_rule_variable(const json& o, const std::string& path, bool is_get, int n_ops,
                                 const std::set<std::string>& storage_names) {
    if (!o.is_object()) fail(path, "must be an object");
    RuleVariable v;
    v.category = line_text(need_str(o, path, "category"), key(path, "category"), 64);
    v.variable = line_text(need_str(o, path, "variable"), key(path, "variable"), 64);
    v.name = line_text(opt_str(o, path, "name", ""), key(path, "name"), 64);
    // Counts how many of the three ways to place a variable are used. At most one is allowed, and
    // none is accepted too.
    int places = 0;
    for (const char* k : {"at", "structure", "location"}) places += o.contains(k) ? 1 : 0;
    if (places > 1) fail(path, "give one of at, structure and location");
    if (o.contains("at")) v.at = parse_place(member(o, "at"), key(path, "at"), storage_names);
    v.structure = opt_str(o, path, "structure", "");
    v.location = opt_int(o, path, "location", 0);
    // A get and a set take different keys. Keys of the other kind are not read here, so a "term"
    // in a get or a "put" in a set is refused later as unknown.
    if (is_get) {
        v.put = rule_ref(o, path, "put", n_ops);
        const std::string g = opt_str(o, path, "generation", "now");
        if (g != "now" && g != "prev" && g != "best") fail(key(path, "generation"), "must be \"now\", \"prev\" or \"best\"");
        // The text was checked just above, so exactly one of the three flags is true.
        v.now = g == "now";
        v.prev = g == "prev";
        v.best = g == "best";
        // An empty text means that no statistic was asked for.
        v.statistic = opt_str(o, path, "statistic", "");
        if (!v.statistic.empty() && v.statistic != "at" && v.statistic != "sum" && v.statistic != "average" &&
            v.statistic != "max" && v.statistic != "min")
            fail(key(path, "statistic"), "must be \"at\", \"sum\", \"average\", \"max\" or \"min\"");
        v.start_hours = opt_num(o, path, "start_hours", 0.0);
        v.end_hours = opt_num(o, path, "end_hours", 0.0);
    } else if (o.contains("term")) {
        v.term = rule_term(member(o, "term"), key(path, "term"), n_ops);
    }
    v.step = opt_str(o, path, "step", "begin");
    if (v.step != "begin" && v.step != "end" && v.step != "prev") fail(key(path, "step"), "must be \"begin\", \"end\" or \"prev\"");
    return v;
}

// Operations are numbered from 1 by their place in the list, so operation k stands at out[k - 1].
// The work runs in three steps: read the operations with their links, lead open links to a closing
// operation, then check that a pass can get from the first operation to the last.
std::vector<RuleOperation> parse_rules(const json& a, const std::string& path, const std::set<std::string>& storage_names) {
    if (!a.is_array()) fail(path, "must be a list");
    // The count is needed before the loop, because an operation may link or refer to one that
    // comes after it.
    const int n = static_cast<int>(a.size());
    if (n > 9999) fail(path, "more than 9999 operations (the operation number has 4 columns)");
    std::vector<RuleOperation> out;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::string ip = idx(path, i);
        const json& o = a[i];
        if (!o.is_object()) fail(ip, "must be an object");
        RuleOperation r;
        r.name = line_text(opt_str(o, ip, "name", ""), key(ip, "name"), 32);
        r.next_true = rule_ref(o, ip, "next_true", n);
        r.next_false = rule_ref(o, ip, "next_false", n);
        // Zero kinds are allowed: such an operation carries just its name and links and keeps the
        // default kind.
        int kinds = 0;
        for (const char* k : {"declare", "math", "logic", "table", "get", "set"}) kinds += o.contains(k) ? 1 : 0;
        if (kinds > 1) fail(ip, "give one of declare, math, logic, table, get and set");
        // Handled apart from the chain below. Since at most one kind is present, none of the later
        // branches applies to a get or set.
        if (o.contains("get") || o.contains("set")) {
            const bool get = o.contains("get");
            r.kind = get ? RuleOperation::Kind::get : RuleOperation::Kind::set;
            r.var = parse_rule_variable(member(o, get ? "get" : "set"), key(ip, get ? "get" : "set"), get, n, storage_names);
        }
        if (o.contains("declare")) {
            r.kind = RuleOperation::Kind::declare;
            const std::string dp = key(ip, "declare");
            const json& dj = member(o, "declare");
            // Exactly one key, so a declaration with both real and integer is refused, as is an
            // empty one.
            if (!dj.is_object() || dj.size() != 1) fail(dp, "must give one of real, integer and logical");
            if (dj.contains("real")) {
                r.value = need_num(dj, dp, "real");
            } else if (dj.contains("integer")) {
                const json& v = member(dj, "integer");
                if (!v.is_number_integer()) fail(key(dp, "integer"), "must be an integer");
                const long long iv = v.get<long long>();
                // The limits differ because the minus sign takes a column: -9999999 and 99999999
                // both fill eight characters.
                if (iv < -9999999 || iv > 99999999) fail(key(dp, "integer"), "does not fit its 8-column field");
                r.type = RuleOperation::Type::integer;
                // The value field is a double shared by real and integer declarations. Integers of
                // up to eight digits are held in it exactly.
                r.value = static_cast<double>(iv);
            } else if (dj.contains("logical")) {
                if (!member(dj, "logical").is_boolean()) fail(key(dp, "logical"), "must be true or false");
                r.type = RuleOperation::Type::logical;
                r.truth = member(dj, "logical").get<bool>();
            } else {
                fail(dp, "must give one of real, integer and logical");
            }
        } else if (o.contains("math")) {
            r.kind = RuleOperation::Kind::math;
            const std::string mp = key(ip, "math");
            const json& mj = member(o, "math");
            r.terms = rule_terms(mj, mp, 1, 4, n);
            // The key is required even for a single term, where the list is empty: three terms
            // need two operators, one term needs none. One is added to the operator count in the
            // test because subtracting from an unsigned size could wrap round.
            const json& ops = need_array(mj, mp, "operators", false);
            if (ops.size() + 1 != r.terms.size()) fail(key(mp, "operators"), "must give one operator between each two terms");
            for (std::size_t j = 0; j < ops.size(); ++j) {
                // An entry that is no text becomes an empty one, finds no code below and gets the
                // same error as an unknown operator.
                const std::string op = ops[j].is_string() ? ops[j].get<std::string>() : "";
                const int code = op == "+" ? 1 : op == "-" ? 2 : op == "*" ? 3 : op == "/" ? 4 : 0;
                // Codes 1 to 4 stand for plus, minus, times and divided by; 0 marks an operator
                // that was not recognised.
                if (!code) fail(idx(key(mp, "operators"), j), "must be \"+\", \"-\", \"*\" or \"/\"");
                r.operators.push_back(code);
            }
            r.put = rule_ref(mj, mp, "put", n);
        } else if (o.contains("logic")) {
            r.kind = RuleOperation::Kind::logic;
            const std::string lp = key(ip, "logic");
            const json& lj = member(o, "logic");
            r.terms = rule_terms(lj, lp, 2, 4, n);
            // rule_terms can express only a range, so the count of 3 between one comparison and
            // two is refused separately.
            if (r.terms.size() == 3) fail(key(lp, "terms"), "must give 2 terms (one comparison) or 4 (two comparisons)");
            const json& c = need_array(lj, lp, "comparisons", true);
            if (c.size() != r.terms.size() / 2) fail(key(lp, "comparisons"), "must give one comparison per pair of terms");
            for (std::size_t j = 0; j < c.size(); ++j) {
                const std::string op = c[j].is_string() ? c[j].get<std::string>() : "";
                const int code = op == "<" ? 1 : op == "<=" ? 2 : op == ">" ? 3 : op == ">=" ? 4 : op == "==" ? 5 : op == "!=" ? 6 : 0;
                if (!code) fail(idx(key(lp, "comparisons"), j), "must be \"<\", \"<=\", \">\", \">=\", \"==\" or \"!=\"");
                r.comparisons.push_back(code);
            }
            const std::string join = opt_str(lj, lp, "join", "and");
            if (join != "and" && join != "or") fail(key(lp, "join"), "must be \"and\" or \"or\"");
            // The default of "and" is harmless with one comparison, so the test is whether the key
            // was written, not what it holds.
            if (r.terms.size() == 2 && lj.contains("join")) fail(key(lp, "join"), "only two comparisons are joined (give 4 terms)");
            r.join_or = join == "or";
        } else if (o.contains("table")) {
            r.kind = RuleOperation::Kind::table;
            const std::string tp = key(ip, "table");
            const json& tj = member(o, "table");
            r.x = rule_numbers(tj, tp, "x");
            if (tj.contains("y")) r.y = rule_numbers(tj, tp, "y");
            // Both axes must rise strictly. Starting at the second element lets a list of one
            // value, or an absent y, pass through without a test.
            for (std::vector<double>* arg : {&r.x, &r.y})
                for (std::size_t k = 1; k < arg->size(); ++k)
                    if ((*arg)[k] <= (*arg)[k - 1]) fail(idx(key(tp, arg == &r.x ? "x" : "y"), k), "arguments out of order (must rise)");
            // Rows go with y and columns with x: 3 values of x and 2 of y need two rows of three
            // numbers. Without y the table is a single row.
            const std::size_t ny = r.y.empty() ? 1 : r.y.size();
            const json& rows = need_array(tj, tp, "values", true);
            if (rows.size() != ny) fail(key(tp, "values"), r.y.empty() ? "must give one row (one argument)" : "must give one row per y value");
            for (std::size_t k = 0; k < rows.size(); ++k) {
                const std::string rp = idx(key(tp, "values"), k);
                if (!rows[k].is_array() || rows[k].size() != r.x.size()) fail(rp, "must give one value per x value");
                std::vector<double> row;
                for (std::size_t q = 0; q < rows[k].size(); ++q) row.push_back(num(rows[k][q], idx(rp, q)));
                r.values.push_back(row);
            }
            r.lookup = opt_int(tj, tp, "lookup", 1);
            if (r.lookup < 1 || r.lookup > 4) fail(key(tp, "lookup"), "must be 1 to 4");
            // One term for each argument of the table, so a table with y takes two and one without
            // takes one.
            r.terms = rule_terms(tj, tp, r.y.empty() ? 1 : 2, r.y.empty() ? 1 : 2, n);
            r.put = rule_ref(tj, tp, "put", n);
        }
        // Only a comparison chooses between its two links; any other operation is followed
        // by the one link it gives.
        if (r.kind != RuleOperation::Kind::logic) {
            // For these operations a single given link is copied to the other, so next_true 5
            // alone leads to 5 either way. With neither given both stay 0, which the step after
            // the loop treats as an open end.
            if (!o.contains("next_false")) r.next_false = r.next_true;
            if (!o.contains("next_true")) r.next_true = r.next_false;
        }
        out.push_back(r);
    }
    // The engine ends a pass only by evaluating the set's last operation. A link of 0 (the
    // pass ends here) before the last operation goes to an empty operation put after the
    // last one, which every link of the former last operation joins too.
    bool is_open_end = false;
    // The last operation is left out, since links of 0 are normal there. Because n is signed, an
    // empty set makes the loop run no times at all.
    for (int i = 0; i + 1 < n; ++i) is_open_end = is_open_end || out[i].next_true == 0 || out[i].next_false == 0;
    if (is_open_end) {
        const int end = n + 1;
        if (end > 9999) fail(path, "more than 9999 operations with the closing one (the operation number has 4 columns)");
        // Take three operations where 1 leads to 2 while 2 and 3 have links of 0. Operation 2 ends
        // the pass early, so a closing operation 4 is added and both 2 and 3 lead to it.
        for (int i = 0; i < n; ++i) {
            RuleOperation& r = out[i];
            // Cleared first so that the two lines below send both links of the former last
            // operation to the closing one, whatever they held before.
            if (i + 1 == n) r.next_true = r.next_false = 0;
            if (r.next_true == 0) r.next_true = end;
            if (r.next_false == 0) r.next_false = end;
        }
        // Gets nothing but a name, so its kind and links are those a new RuleOperation starts
        // with. It becomes the last operation that the check below looks for.
        RuleOperation closing;
        closing.name = "end of pass";
        out.push_back(closing);
    }
    // Every operation the pass can reach from the first must have a way on to the last one:
    // a pass that comes to one without it never ends (the engine stops the run there).
    const int m = static_cast<int>(out.size());
    // An empty rule set has no first operation and nothing to check.
    if (m > 0) {
        const auto links = [&](int k) {  // 1-based
            const RuleOperation& r = out[static_cast<std::size_t>(k - 1)];
            return std::array<int, 2>{r.next_true, r.next_false};
        };
        // Both lists have one slot more than there are operations so that the numbers from 1 can
        // be used directly; slot 0 is not used.
        std::vector<bool> reached(static_cast<std::size_t>(m) + 1, false), ends(static_cast<std::size_t>(m) + 1, false);
        std::vector<int> todo{1};
        reached[1] = true;
        // Follows the links from operation 1 and marks whatever a pass might come to, taking both
        // links of each operation because the outcome of a comparison is not known here. The
        // reached marks keep loops from being walked twice.
        while (!todo.empty()) {
            const int k = todo.back();
            todo.pop_back();
            if (k == m) continue;  // the pass ends there
            for (int j : links(k))
                if (j >= 1 && j <= m && !reached[static_cast<std::size_t>(j)]) {
                    reached[static_cast<std::size_t>(j)] = true;
                    todo.push_back(j);
                }
        }
        ends[static_cast<std::size_t>(m)] = true;
        // Works backwards from the last operation: an operation can end if one of its links leads
        // to one that can. The rounds repeat until nothing new is found, which takes care of links
        // that point backwards.
        for (bool grew = true; grew;) {
            grew = false;
            for (int k = 1; k < m; ++k) {
                if (ends[static_cast<std::size_t>(k)]) continue;
                for (int j : links(k))
                    if (j >= 1 && j <= m && ends[static_cast<std::size_t>(j)]) {
                        ends[static_cast<std::size_t>(k)] = true;
                        grew = true;
                        break;
                    }
            }
        }
        // With four operations where 1 leads to 2, 2 to 3 and 3 back to 2, none of the first three
        // gets to 4, and operation 1 is reported. A loop with one link leading out passes.
        // Operations that cannot be reached are left alone, as no pass comes to them.
        for (int k = 1; k < m && k <= n; ++k)
            if (reached[static_cast<std::size_t>(k)] && !ends[static_cast<std::size_t>(k)])
                fail(idx(path, static_cast<std::size_t>(k - 1)),
                     "the pass can reach this operation but its links never lead on to the set's last operation "
                     "(operation " + std::to_string(m) + "): the pass would not end");
    }
    return out;
}

// The contracted-opening parameter block of a bridge: 19 reals, 2 integers, 12 switches.
ContractedOpening parse_contracted(const json& o, const std::string& path) {
    ContractedOpening c;
    const json& r = need_array(o, path, "reals", true);
    // The counts come from the fixed arrays of ContractedOpening, and the numbers in the messages
    // repeat them, so the two have to change together.
    if (r.size() != c.reals.size()) fail(key(path, "reals"), "must give 19 values");
    for (std::size_t k = 0; k < r.size(); ++k) c.reals[k] = num(r[k], idx(key(path, "reals"), k));
    const json& n = need_array(o, path, "integers", true);
    if (n.size() != c.ints.size()) fail(key(path, "integers"), "must give 2 values");
    for (std::size_t k = 0; k < n.size(); ++k) {
        const std::string ip = idx(key(path, "integers"), k);
        if (!n[k].is_number_integer()) fail(ip, "must be an integer");
        const long long v = n[k].get<long long>();
        // The same eight-column limits as for a declared integer: the minus sign costs one digit.
        if (v < -9999999 || v > 99999999) fail(ip, "does not fit its 8-column field");
        c.ints[k] = static_cast<int>(v);
    }
    const json& f = need_array(o, path, "flags", true);
    if (f.size() != c.flags.size()) fail(key(path, "flags"), "must give 12 switches");
    for (std::size_t k = 0; k < f.size(); ++k) {
        if (!f[k].is_boolean()) fail(idx(key(path, "flags"), k), "must be true or false");
        c.flags[k] = f[k].get<bool>();
    }
    return c;
}

// The piers of a bridge or bridge opening (at most 125).
std::vector<Pier> parse_piers(const json& o, const std::string& path) {
    std::vector<Pier> piers;
    // Without the key the list is empty, which the callers use to tell parse_bridge_hydraulics
    // that there are no piers.
    if (!o.contains("piers")) return piers;
    const json& a = need_array(o, path, "piers", false);
    if (a.size() > 125) fail(key(path, "piers"), "more than 125 piers");
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::string pp = idx(key(path, "piers"), i);
        Pier pr;
        pr.centerline = need_num(a[i], pp, "centerline");
        const json& w = need_array(a[i], pp, "widths", true);
        for (std::size_t k = 0; k < w.size(); ++k) {
            auto v = pair_of(w[k], idx(key(pp, "widths"), k));
            if (v.first <= 0) fail(idx(key(pp, "widths"), k), "non-positive pier width");
            // Each pair is a width and an elevation. The elevation may repeat, which lets a pier
            // change its width in one step at that height.
            if (!pr.widths.empty() && v.second < pr.widths.back().second) fail(idx(key(pp, "widths"), k), "elevations out of order (must not fall)");
            pr.widths.push_back(v);
        }
        piers.push_back(pr);
    }
    return piers;
}

// The high-flow method and coefficients of a bridge or bridge opening; the pier
// coefficients only with piers.
BridgeHydraulics parse_bridge_hydraulics(const json& o, const std::string& path, bool piers) {
    BridgeHydraulics h;
    // The default leaves high_energy as BridgeHydraulics sets it; just "energy" switches it on.
    const std::string method = opt_str(o, path, "high_flow_method", "pressure_weir");
    if (method == "energy") h.high_energy = true;
    else if (method != "pressure_weir") fail(key(path, "high_flow_method"), "unknown method \"" + method + "\" (pressure_weir or energy)");
    // A coefficient in (0, 1]: the engine stops on a missing one (below 0.001).
    auto coefficient = [&](const char* k, double dflt) {
        const double v = opt_num(o, path, k, dflt);
        if (!(v >= 0.001 && v <= 1)) fail(key(path, k), "must be 0.001 to 1");
        return v;
    };
    h.orifice_coefficient = coefficient("orifice_coefficient", h.orifice_coefficient);
    h.sluice_coefficient = coefficient("sluice_coefficient", h.sluice_coefficient);
    if (o.contains("sluice_curve")) {
        if (!member(o, "sluice_curve").is_boolean()) fail(key(path, "sluice_curve"), "must be true or false");
        h.sluice_curve = member(o, "sluice_curve").get<bool>();
    }
    // Set only when given, so that the stored value can still tell an absent elevation from any
    // number.
    if (o.contains("pressure_elevation")) h.pressure_elevation = need_num(o, path, "pressure_elevation");
    h.pressure_head_share = opt_num(o, path, "pressure_head_share", h.pressure_head_share);
    if (!(h.pressure_head_share >= 0 && h.pressure_head_share <= 1)) fail(key(path, "pressure_head_share"), "must be 0 to 1");
    h.tolerance = opt_num(o, path, "tolerance", h.tolerance);
    if (!(h.tolerance > 0)) fail(key(path, "tolerance"), "non-positive tolerance");
    h.flow_tolerance = opt_num(o, path, "flow_tolerance", h.flow_tolerance);
    if (!(h.flow_tolerance > 0 && h.flow_tolerance < 1)) fail(key(path, "flow_tolerance"), "must lie between 0 and 1");
    // Refused with a reason instead of being ignored, since the values would have no pier to apply
    // to. The defaults read below still fill both fields.
    for (const char* k : {"pier_coefficient", "drag_coefficient"})
        if (!piers && o.contains(k)) fail(key(path, k), "only a bridge with piers takes it");
    h.pier_coefficient = opt_num(o, path, "pier_coefficient", h.pier_coefficient);
    if (!(h.pier_coefficient > 0)) fail(key(path, "pier_coefficient"), "non-positive pier coefficient");
    h.drag_coefficient = opt_num(o, path, "drag_coefficient", h.drag_coefficient);
    if (!(h.drag_coefficient > 0)) fail(key(path, "drag_coefficient"), "non-positive drag coefficient");
    return h;
}

CulvertGroup parse_culvert(const json& o, const std::string& path) {
    if (!o.is_object()) fail(path, "must be an object");
    CulvertGroup c;
    c.name = name_field(need_str(o, path, "name"), key(path, "name"), 12);
    const std::string shape = opt_str(o, path, "shape", "box");
    static const char* const shapes[] = {"circular", "box", "pipe_arch", "ellipse", "semi_ellipse",
                                         "semicircle", "low_profile_arch", "arch", "table"};
    // The stored shape is the position in the list above counted from 1, so "circular" is 1, "box"
    // is 2 and "table" is 9. Reordering the list would change the numbers, including the 1 and 9
    // tested further down.
    c.shape = 0;
    for (int k = 0; k < 9; ++k)
        if (shape == shapes[k]) c.shape = k + 1;
    if (c.shape == 0)
        fail(key(path, "shape"), "unknown shape \"" + shape +
                                     "\" (circular, box, pipe_arch, ellipse, semi_ellipse, semicircle, low_profile_arch, arch or table)");
    c.barrels = opt_int(o, path, "barrels", 1);
    if (c.barrels < 1 || c.barrels > 25) fail(key(path, "barrels"), "must be 1 to 25");
    c.rise = positive_num(o, path, "rise");
    // A circular barrel takes its rise as span. A span written for it is not read, so it ends as
    // an unknown key.
    c.span = c.shape == 1 ? c.rise : positive_num(o, path, "span");
    c.length = positive_num(o, path, "length");
    c.n = opt_num(o, path, "n", 0.013);
    if (c.n <= 0) fail(key(path, "n"), "non-positive Manning's n");
    c.entrance_loss = nonneg_num(o, path, "entrance_loss", 0.5);
    c.exit_loss = nonneg_num(o, path, "exit_loss", 1.0);
    const json& inv = need(o, path, "inverts");
    auto pr = pair_of(inv, key(path, "inverts"));
    // The inverts are given as upstream, then downstream. No order between them is required here.
    c.invert_us = pr.first;
    c.invert_ds = pr.second;
    c.chart = opt_int(o, path, "chart", 1);
    c.scale = opt_int(o, path, "scale", 1);
    const std::string control = opt_str(o, path, "control", "computed");
    if (control == "computed") c.control = 0;
    else if (control == "inlet") c.control = 1;
    else if (control == "outlet") c.control = 2;
    else fail(key(path, "control"), "unknown control \"" + control + "\" (computed, inlet or outlet)");
    c.fill = nonneg_num(o, path, "fill", 0.0);
    // Fill as high as the barrel would leave no opening, so it has to stay below the rise.
    if (c.fill >= c.rise) fail(key(path, "fill"), "fill at or above the rise");
    if (o.contains("bottom_n")) {
        auto bn = pair_of(member(o, "bottom_n"), key(path, "bottom_n"));
        if (bn.first <= 0 || bn.second <= 0) fail(key(path, "bottom_n"), "must be [positive depth, positive n]");
        c.bottom_depth = bn.first;
        c.bottom_n = bn.second;
    }
    c.tolerance = opt_num(o, path, "tolerance", 0.01);
    if (c.tolerance <= 0) fail(key(path, "tolerance"), "non-positive tolerance");
    const json& st = need_array(o, path, "stations", true);
    // One pair per barrel, giving its upstream and its downstream station; the count is compared
    // with barrels, which defaults to 1.
    if (st.size() != static_cast<std::size_t>(c.barrels)) fail(key(path, "stations"), "must give one [upstream, downstream] pair per barrel");
    for (std::size_t i = 0; i < st.size(); ++i) c.stations.push_back(pair_of(st[i], idx(key(path, "stations"), i)));
    if (c.shape == 9) {
        const json& t = need_array(o, path, "table", true);
        if (t.size() > 100) fail(key(path, "table"), "more than 100 rows");
        for (std::size_t i = 0; i < t.size(); ++i) {
            const std::string tp = idx(key(path, "table"), i);
            if (!t[i].is_array() || t[i].size() != 5) fail(tp, "must be [depth, area, perimeter, top width, fifth property]");
            std::array<double, 5> row{};
            for (std::size_t k = 0; k < 5; ++k) row[k] = num(t[i][k], idx(tp, k));
            // Rows are ordered by the first column, the depth, which must rise strictly. The other
            // four columns are only required to be numbers.
            if (!c.table.empty() && row[0] <= c.table.back()[0]) fail(idx(tp, 0), "depths out of order (must rise)");
            c.table.push_back(row);
        }
    } else if (o.contains("table")) {
        // The key would be refused as unknown in any case; naming it here tells the reader which
        // shape it belongs to.
        fail(key(path, "table"), "only a culvert of shape \"table\" has a table");
    }
    return c;
}

std::vector<std::pair<double, double>> rating_of(const json& o, const std::string& path, const std::string& k, std::size_t max_points) {
    const json& a = need_array(o, path, k, true);
    const std::string p = key(path, k);
    if (a.size() > max_points) fail(p, "more than " + std::to_string(max_points) + " points");
    std::vector<std::pair<double, double>> v;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto pt = pair_of(a[i], idx(p, i));
        // Stages rise strictly and flows may repeat. The comparison is with the last accepted
        // point, so the whole list is in order once the loop ends.
        if (!v.empty() && (pt.first <= v.back().first || pt.second < v.back().second))
            fail(idx(p, i), "points out of order (stages must rise, flows must not fall)");
        v.push_back(pt);
    }
    return v;
}

Place parse_place(const json& o, const std::string& path, const std::set<std::string>& storage_names) {
    if (!o.is_object()) fail(path, "must be an object");
    Place pl;
    // A storage area takes precedence. River, reach or station written beside it are not read here
    // and are refused later unless the caller reads them itself.
    if (o.contains("storage_area")) {
        pl.storage_area = need_str(o, path, "storage_area");
        if (!storage_names.count(pl.storage_area)) fail(key(path, "storage_area"), "unknown storage area \"" + pl.storage_area + "\"");
    } else {
        // The reach is not looked up here because its names are not passed in; for a number of
        // uses parse_checked compares it with the known reaches afterwards. The station has to be
        // a text in this place, whereas a cross section also accepts a number.
        pl.river = need_str(o, path, "river");
        pl.reach = need_str(o, path, "reach");
        pl.station = need_str(o, path, "station");
    }
    return pl;
}

// Reads one structure in a set order: kind, name and place, then the parts its kind takes in the
// switch, then the blocks several kinds share, such as breach, rules and flow series. The shared
// blocks test the crest and the gates, so they depend on the switch having filled them.
Structure parse_structure(const json& o, const std::string& path, const std::set<std::string>& storage_names) {
    if (!o.is_object()) fail(path, "must be an object");
    Structure s;
    const std::string type = need_str(o, path, "type");
    if (type == "inline") s.kind = StructureKind::inline_structure;
    else if (type == "bridge") s.kind = StructureKind::bridge;
    else if (type == "culvert") s.kind = StructureKind::culvert;
    else if (type == "lateral") s.kind = StructureKind::lateral;
    else if (type == "connection") s.kind = StructureKind::connection;
    else if (type == "pump") s.kind = StructureKind::pump;
    else if (type == "multiple_opening") s.kind = StructureKind::multiple_opening;
    else fail(key(path, "type"), "unknown structure \"" + type + "\" (inline, bridge, culvert, multiple_opening, lateral, connection or pump)");
    s.name = name_field(need_str(o, path, "name"), key(path, "name"), 16);
    // Connections and pumps are not placed on a reach and keep an empty river, which parse_checked
    // uses to skip the lookup of the reach.
    const bool on_reach = s.kind != StructureKind::connection && s.kind != StructureKind::pump;
    if (on_reach) {
        s.river = need_str(o, path, "river");
        s.reach = need_str(o, path, "reach");
        const json& st = need(o, path, "station");
        if (st.is_number()) {
            // Formatted the same way as the station of a cross section, so equal numbers give
            // equal texts.
            std::ostringstream os;
            os << st.get<double>();
            s.station = os.str();
        } else {
            s.station = str(st, key(path, "station"));
        }
        s.station_value = station_value(s.station, key(path, "station"));
    }
    if (s.kind != StructureKind::bridge && o.contains("contracted_opening"))
        fail(key(path, "contracted_opening"), "only a bridge has a contracted opening");
    // Each flag says whether the kind takes that list. The keys would be refused as unknown
    // anyway, but this gives the reason.
    auto check_lists = [&](bool gates, bool culverts, bool rating) {
        if (!gates && o.contains("gates")) fail(key(path, "gates"), "this structure has no gates");
        if (!culverts && o.contains("culverts")) fail(key(path, "culverts"), "this structure has no culvert groups");
        if (!rating && o.contains("rating_curve")) fail(key(path, "rating_curve"), "this structure has no outlet rating curve");
    };
    auto read_gates = [&] {
        if (!o.contains("gates")) return;
        const json& a = need_array(o, path, "gates", false);
        if (a.size() > 20) fail(key(path, "gates"), "more than 20 gate groups");
        // Each group is parsed in full before the comparison between groups below, so a fault
        // inside a group is reported first.
        for (std::size_t i = 0; i < a.size(); ++i) s.gates.push_back(parse_gate(a[i], idx(key(path, "gates"), i), storage_names));
        // The gate section lists elevation-controlled and rule groups per structure:
        // either every group of the structure has one or none has.
        for (const char* k : {"elevation_control", "rule"})
            for (std::size_t i = 1; i < a.size(); ++i)
                if (a[i].contains(k) != a[0].contains(k))
                    fail(key(idx(key(path, "gates"), i), k), "give it for every gate group of the structure or for none");
    };
    auto read_culverts = [&](bool required) {
        // For a culvert structure the list is required and must hold a group; elsewhere it may be
        // left out. In that case flap_gates is not read either, so flap gates without culverts end
        // as an unknown key.
        if (!required && !o.contains("culverts")) return;
        const json& a = need_array(o, path, "culverts", required);
        if (a.size() > 10) fail(key(path, "culverts"), "more than 10 culvert groups");
        for (std::size_t i = 0; i < a.size(); ++i) s.culverts.push_back(parse_culvert(a[i], idx(key(path, "culverts"), i)));
        const std::string flap = opt_str(o, path, "flap_gates", "none");
        if (flap != "none" && s.kind != StructureKind::inline_structure && s.kind != StructureKind::lateral)
            fail(key(path, "flap_gates"), "only the culverts of inline and lateral structures take flap gates");
        // "both" sets the two flags, "positive" and "reverse" one each. An unknown word sets
        // neither and is refused below.
        if (flap == "positive" || flap == "both") s.culvert_flap_pos = true;
        if (flap == "reverse" || flap == "both") s.culvert_flap_neg = true;
        if (flap != "none" && flap != "positive" && flap != "reverse" && flap != "both")
            fail(key(path, "flap_gates"), "unknown flap gates \"" + flap + "\" (none, positive, reverse or both)");
    };
    switch (s.kind) {
        case StructureKind::inline_structure:
            check_lists(true, true, true);
            // All kinds but the pump pass through parse_weir, so the breach, gate and headwater
            // tests below can count on a crest of at least two points.
            s.weir = parse_weir(need(o, path, "weir"), key(path, "weir"), 2);
            read_gates();
            read_culverts(false);
            if (o.contains("rating_curve")) s.rating = rating_of(o, path, "rating_curve", 50);
            s.hydraulic_tables = value_of(o, "hydraulic_tables", false);
            break;
        case StructureKind::culvert:
            check_lists(false, true, false);
            s.weir = parse_weir(need(o, path, "weir"), key(path, "weir"), 2);
            read_culverts(true);
            break;
        case StructureKind::multiple_opening: {
            check_lists(false, false, false);
            s.weir = parse_weir(need(o, path, "weir"), key(path, "weir"), 2);
            const json& a = need_array(o, path, "openings", true);
            const std::string op = key(path, "openings");
            // Counts of bridge, culvert and conveyance openings, compared with their limits after
            // the loop.
            int nb = 0, nc = 0, nk = 0;
            for (std::size_t i = 0; i < a.size(); ++i) {
                const std::string ip = idx(op, i);
                Opening on;
                const std::string t = need_str(a[i], ip, "type");
                // The type numbers 1, 2 and 3 decide below which keys an opening takes: lengths,
                // culverts, or the bridge data.
                if (t == "conveyance") on.type = 1, ++nk;
                else if (t == "culvert") on.type = 2, ++nc;
                else if (t == "bridge") on.type = 3, ++nb;
                else fail(key(ip, "type"), "unknown opening \"" + t + "\" (conveyance, culvert or bridge)");
                const json& sg = need_array(a[i], ip, "stagnation", true);
                if (sg.size() != 4) fail(key(ip, "stagnation"), "must give 4 stations (upstream left, right, downstream left, right)");
                for (std::size_t k = 0; k < 4; ++k) on.stagnation[k] = num(sg[k], idx(key(ip, "stagnation"), k));
                // Checked separately for the upstream and the downstream pair. Equal stations
                // pass.
                if (on.stagnation[0] > on.stagnation[1] || on.stagnation[2] > on.stagnation[3]) fail(key(ip, "stagnation"), "left station right of the right one");
                if (on.type != 3 && a[i].contains("contracted_opening"))
                    fail(key(ip, "contracted_opening"), "only a bridge opening has a contracted opening");
                if (on.type == 1) {
                    const json& l = need_array(a[i], ip, "lengths", true);
                    if (l.size() != 3) fail(key(ip, "lengths"), "must be [left, channel, right]");
                    for (std::size_t k = 0; k < 3; ++k) {
                        on.lengths[k] = num(l[k], idx(key(ip, "lengths"), k));
                        if (on.lengths[k] < 0) fail(idx(key(ip, "lengths"), k), "negative length");
                    }
                } else if (on.type == 2) {
                    const json& c = need_array(a[i], ip, "culverts", true);
                    if (c.size() > 10) fail(key(ip, "culverts"), "more than 10 culvert groups");
                    for (std::size_t k = 0; k < c.size(); ++k) on.culverts.push_back(parse_culvert(c[k], idx(key(ip, "culverts"), k)));
                } else {
                    on.low_chord = line_of(a[i], ip, "low_chord", 2);
                    on.bridge_width = positive_num(a[i], ip, "bridge_width");
                    on.low_flow_method = opt_int(a[i], ip, "low_flow_method", 0);
                    if (on.low_flow_method < 0 || on.low_flow_method > 6) fail(key(ip, "low_flow_method"), "must be 0 to 6");
                    if (a[i].contains("contracted_opening"))
                        on.contracted = parse_contracted(member(a[i], "contracted_opening"), key(ip, "contracted_opening"));
                    on.piers = parse_piers(a[i], ip);
                    // The piers have to be read before this call, because whether there are any
                    // decides if the pier and drag coefficients are accepted.
                    on.hydraulics = parse_bridge_hydraulics(a[i], ip, !on.piers.empty());
                }
                s.openings.push_back(on);
            }
            // Tested after the loop, so a fault inside an opening is reported ahead of too many
            // openings.
            if (a.size() > 7) fail(op, "more than 7 openings");
            if (nb > 7) fail(op, "more than 7 bridges");
            if (nc > 7) fail(op, "more than 7 culvert openings");
            if (nk > 2) fail(op, "more than 2 conveyance sections");
            break;
        }
        case StructureKind::bridge: {
            check_lists(false, false, false);
            s.weir = parse_weir(need(o, path, "weir"), key(path, "weir"), 2);
            s.low_chord = line_of(o, path, "low_chord", 2);
            s.bridge_width = positive_num(o, path, "bridge_width");
            s.low_flow_method = opt_int(o, path, "low_flow_method", 0);
            if (s.low_flow_method < 0 || s.low_flow_method > 6) fail(key(path, "low_flow_method"), "must be 0 to 6");
            if (o.contains("contracted_opening")) s.contracted = parse_contracted(member(o, "contracted_opening"), key(path, "contracted_opening"));
            s.piers = parse_piers(o, path);
            // As for a bridge opening, the piers come first because the coefficients depend on
            // them.
            s.hydraulics = parse_bridge_hydraulics(o, path, !s.piers.empty());
            break;
        }
        case StructureKind::lateral:
        case StructureKind::connection:
            check_lists(true, true, true);
            s.weir = parse_weir(need(o, path, "weir"), key(path, "weir"), 2);
            read_gates();
            for (std::size_t i = 0; i < s.gates.size(); ++i)
                if (s.gates[i].overflow)
                    fail(key(idx(key(path, "gates"), i), "overflow"), "only the gate groups of an inline structure are overflow gates");
            read_culverts(false);
            if (o.contains("rating_curve")) s.rating = rating_of(o, path, "rating_curve", 50);
            if (o.contains("rating_curve_on")) {
                // The engine computes outlet curves by the headwater stage; one marked as keyed
                // on the river flow is written only where the engine stops on it.
                const std::string rp = key(path, "rating_curve_on");
                const std::string on = opt_str(o, path, "rating_curve_on", "stage");
                if (on != "stage" && on != "flow") fail(rp, "must be \"stage\" or \"flow\"");
                // Choosing what the curve is keyed on makes no sense without a curve, so
                // rating_curve has to be read before this block.
                if (s.rating.empty()) fail(rp, "the structure has no outlet rating curve");
                s.rating_by_flow = on == "flow";
                if (s.rating_by_flow && s.kind != StructureKind::connection)
                    fail(rp, "only a connection's curve is written keyed on the flow (the engine stops on it)");
            }
            if (s.kind == StructureKind::connection) {
                s.from_storage = need_str(o, path, "from");
                // The names come from the storage areas read earlier, 2D flow areas included,
                // since both are entries of the same list.
                if (!storage_names.count(s.from_storage)) fail(key(path, "from"), "unknown storage area \"" + s.from_storage + "\"");
                // A connection ends in one of three ways: at a cross section of a reach, in a
                // storage area, or outside the model. Each branch refuses the keys that have no
                // meaning for it.
                if (o.contains("tailwater")) {
                    // From a storage area or a 2D flow area into a reach: the reach's section at
                    // the structure and the next one.
                    if (o.contains("to")) fail(key(path, "tailwater"), "a connection has one tailwater (to or tailwater)");
                    const json& e = member(o, "tailwater");
                    if (!e.is_object() || e.contains("storage_area"))
                        fail(key(path, "tailwater"), "must name a cross section (river, reach, station)");
                    s.tailwater = parse_place(e, key(path, "tailwater"), storage_names);
                    for (const char* k : {"internal_2d", "tailwater_2d", "links_2d", "culvert_record"})
                        if (o.contains(k)) fail(key(path, k), "not with a tailwater reach");
                    if (value_of(o, "inline_record", false)) fail(key(path, "inline_record"), "not with a tailwater reach");
                } else if (o.contains("to")) {
                    s.to_storage = need_str(o, path, "to");
                    if (!storage_names.count(s.to_storage)) fail(key(path, "to"), "unknown storage area \"" + s.to_storage + "\"");
                } else {
                    // Neither `to` nor `tailwater`: the flow leaves the model, written as a
                    // lateral-structure record with no tailwater side.
                    for (const char* k : {"internal_2d", "tailwater_2d", "links_2d", "culvert_record"})
                        if (o.contains(k)) fail(key(path, k), "not with a connection whose flow leaves the model");
                    if (value_of(o, "inline_record", false))
                        fail(key(path, "inline_record"), "not with a connection whose flow leaves the model");
                }
                // Without "to" the name stays empty and differs from any storage area, so a flow
                // that leaves the model passes. An area joined to itself needs internal_2d or a
                // tailwater reach.
                if (s.to_storage == s.from_storage && !o.contains("internal_2d") && !s.tailwater)
                    fail(key(path, "to"), "a connection joins two different storage areas (or has internal_2d)");
            } else if (o.contains("to")) {
                // A lateral structure may run into a storage area or a reach, or have neither;
                // just giving both is refused.
                s.to_storage = need_str(o, path, "to");
                if (!storage_names.count(s.to_storage)) fail(key(path, "to"), "unknown storage area \"" + s.to_storage + "\"");
                if (o.contains("tailwater")) fail(key(path, "tailwater"), "a lateral structure has one tailwater (to or tailwater)");
            } else if (o.contains("tailwater")) {
                const json& e = member(o, "tailwater");
                if (!e.is_object() || e.contains("storage_area"))
                    fail(key(path, "tailwater"), "must name a cross section (river, reach, station)");
                s.tailwater = parse_place(e, key(path, "tailwater"), storage_names);
            }
            if (o.contains("links_2d")) s.links_2d = parse_links_2d(member(o, "links_2d"), key(path, "links_2d"));
            if (s.kind == StructureKind::connection) {
                // By default an inline structure between the two areas; the default is set
                // once the areas are known (a 2D flow area at an end keeps the lateral record).
                s.culvert_record = value_of(o, "culvert_record", false);
                // This form leaves no room for other flow paths, so the keys that would add one
                // are refused by name.
                if (s.culvert_record) {
                    // Culverts under a road between two storage areas: the culverts and the
                    // road weir are the connection's only flow paths.
                    if (s.culverts.empty()) fail(key(path, "culverts"), "a culvert connection needs culvert groups");
                    for (const char* k : {"gates", "rating_curve", "flow_series", "breach", "rule_set", "rules", "links_2d",
                                          "headwater_2d", "tailwater_2d", "internal_2d"})
                        if (o.contains(k)) fail(key(path, k), "a culvert connection has only its culverts and road weir");
                    if (value_of(o, "inline_record", false)) fail(key(path, "inline_record"), "not with culvert_record");
                }
                // The default is true for a plain connection with "to" and none of the 2D or
                // tailwater keys. parse_checked turns it off again when an end is a 2D flow area
                // and the key was not written. With culvert_record set this read is skipped, but
                // the key has already been marked by the test above.
                s.inline_record = !s.culvert_record && value_of(o, "inline_record",
                                                                !o.contains("links_2d") && !o.contains("headwater_2d") &&
                                                                    !o.contains("tailwater_2d") && !o.contains("internal_2d") &&
                                                                    !o.contains("tailwater") && o.contains("to"));
                if (s.inline_record && o.contains("links_2d"))
                    fail(key(path, "links_2d"), "a connection written as an inline structure has no 2D links");
                // The side lines of a connection between two 2D areas, one on each area's perimeter.
                for (const char* k : {"headwater_2d", "tailwater_2d"}) {
                    if (!o.contains(k)) continue;
                    if (s.inline_record) fail(key(path, k), "a connection written as an inline structure has no 2D lines");
                    auto t = parse_tailwater_2d(member(o, k), key(path, k));
                    // The stage option is accepted for a lateral structure's line, which is read
                    // further down without this test.
                    if (t->stage) fail(key(key(path, k), "stage"), "a connection's line gives no stage");
                    (std::string(k) == "headwater_2d" ? s.headwater_2d : s.tailwater_2d) = t;
                }
                // A structure inside one 2D area: its crest line through the area's faces.
                if (o.contains("internal_2d")) {
                    const std::string ip = key(path, "internal_2d");
                    if (s.inline_record) fail(ip, "a connection written as an inline structure has no 2D lines");
                    // Compares the two names read above, so an internal structure has to be
                    // written with "to" equal to "from".
                    if (s.from_storage != s.to_storage) fail(ip, "only a connection from an area to itself");
                    // Tests what the loop above filled. The line of an internal structure is
                    // stored in the headwater slot too, so a headwater line given as well would be
                    // overwritten.
                    if (s.headwater_2d) fail(ip, "not with headwater_2d and tailwater_2d");
                    s.headwater_2d = parse_tailwater_2d(member(o, "internal_2d"), ip);
                    if (s.headwater_2d->stage) fail(key(ip, "stage"), "a connection's line gives no stage");
                    s.headwater_2d->internal = true;
                    const json& io = member(o, "internal_2d");
                    if (io.contains("by_2d_equations")) {
                        const json& v = member(io, "by_2d_equations");
                        if (!v.is_boolean()) fail(key(ip, "by_2d_equations"), "must be true or false");
                        s.headwater_2d->by_2d_equations = v.get<bool>();
                    }
                }
            }
            // parse_weir has read the rest of the weir but not this key, since it applies to
            // lateral structures alone. The weir is known to be present, because need() asked for
            // it earlier in this branch.
            if (s.kind == StructureKind::lateral && member(o, "weir").contains("simple")) {
                const std::string wp = key(key(path, "weir"), "simple");
                const json& e = member(member(o, "weir"), "simple");
                if (!e.is_object()) fail(wp, "must be an object");
                s.weir.simple = true;
                auto share = [&](const char* k) {
                    const double v = need_num(e, wp, k);
                    if (v < 0) fail(key(wp, k), "must not be negative");
                    return v;
                };
                s.weir.simple_positive = share("positive");
                s.weir.simple_negative = share("negative");
                s.weir.simple_min_elevation = need_num(e, wp, "min_elevation");
                // A simple connection needs a storage area to run into, walk_sections to find its
                // sections, and no other flow path; the three tests follow in that order.
                if (s.to_storage.empty() || o.contains("tailwater_2d"))
                    fail(wp, "a simple connection runs into a storage area (to)");
                if (!value_of(o, "walk_sections", false))
                    fail(wp, "a simple connection finds its headwater sections by walk_sections");
                for (const char* k : {"gates", "culverts", "rating_curve", "flow_series", "breach"})
                    if (o.contains(k)) fail(key(path, k), "a simple connection is the structure's only flow path");
            } else if (member(o, "weir").contains("simple")) {
                fail(key(key(path, "weir"), "simple"), "only a lateral structure is a simple connection");
            }
            // The lateral-weir coefficient of a lateral record: a lateral structure, or a
            // connection written as one.
            if (o.contains("lateral_coefficient")) {
                const std::string cp = key(path, "lateral_coefficient");
                // By now inline_record holds its default when it was not written, so a plain
                // connection between two storage areas is refused here as well.
                if (s.kind == StructureKind::connection && (s.inline_record || s.culvert_record))
                    fail(cp, "only a lateral structure or a connection with a 2D line has a lateral-weir coefficient");
                const json& e = member(o, "lateral_coefficient");
                if (!e.is_object()) fail(cp, "must be an object");
                s.lateral_coef = true;
                s.lateral_coef_height = nonneg_num(e, cp, "height", 0);
                s.lateral_coef_breadth = nonneg_num(e, cp, "breadth", 0);
                // The flag keeps a slope of 0 apart from no slope given, since the value is 0 in
                // both cases. The angle is handled the same way.
                s.lateral_coef_has_slope = e.contains("slope");
                s.lateral_coef_slope = s.lateral_coef_has_slope ? need_num(e, cp, "slope") : 0.0;
                s.lateral_coef_has_angle = e.contains("angle");
                s.lateral_coef_angle = s.lateral_coef_has_angle ? need_num(e, cp, "angle") : 0.0;
            }
            if (s.kind == StructureKind::lateral) {
                if (o.contains("tailwater_2d"))
                    s.tailwater_2d = parse_tailwater_2d(member(o, "tailwater_2d"), key(path, "tailwater_2d"));
                s.split_flow = value_of(o, "split_flow", false);
                s.walk_sections = value_of(o, "walk_sections", false);
                if (o.contains("headwater_stations")) {
                    const std::string hp = key(path, "headwater_stations");
                    // The two are alternative ways of finding the headwater sections, so
                    // walk_sections is read first and excludes the list.
                    if (s.walk_sections) fail(hp, "not with walk_sections");
                    const json& a = need_array(o, path, "headwater_stations", true);
                    if (a.size() < 2 || a.size() > 20) fail(hp, "2 to 20 stations");
                    for (std::size_t i = 0; i < a.size(); ++i) {
                        const double x = num(a[i], idx(hp, i));
                        if (!s.headwater_stations.empty() && !(x > s.headwater_stations.back()))
                            fail(idx(hp, i), "stations out of order (must rise)");
                        s.headwater_stations.push_back(x);
                    }
                    // The first station may lie at or before the start of the crest and the last
                    // at or beyond its end. For a crest from 0 to 100 the stations 0, 50, 100 pass
                    // and 10, 50, 100 do not.
                    if (s.headwater_stations.front() > s.weir.crest.front().sta ||
                        s.headwater_stations.back() < s.weir.crest.back().sta)
                        fail(hp, "the stations must span the crest");
                }
            }
            break;
        case StructureKind::pump: {
            check_lists(false, false, false);
            // The inlet is required, the outlet optional; without one, s.outlet keeps its starting
            // state.
            s.inlet = parse_place(need(o, path, "inlet"), key(path, "inlet"), storage_names);
            if (o.contains("outlet")) s.outlet = parse_place(member(o, "outlet"), key(path, "outlet"), storage_names);
            const json& a = need_array(o, path, "groups", true);
            if (a.size() > 20) fail(key(path, "groups"), "more than 20 pump groups");
            for (std::size_t i = 0; i < a.size(); ++i) {
                const std::string gp = idx(key(path, "groups"), i);
                PumpGroup g;
                g.name = name_field(need_str(a[i], gp, "name"), key(gp, "name"), 16);
                const json& c = need_array(a[i], gp, "curve", true);
                if (c.size() > 20) fail(key(gp, "curve"), "more than 20 points");
                for (std::size_t k = 0; k < c.size(); ++k) {
                    auto v = pair_of(c[k], idx(key(gp, "curve"), k));
                    if (v.first < 0) fail(idx(key(gp, "curve"), k), "negative flow");
                    // Each point is a flow and a head. The points are ordered by head, which must
                    // rise strictly, while the flows just have to be non-negative.
                    if (!g.curve.empty() && v.second <= g.curve.back().second) fail(idx(key(gp, "curve"), k), "heads out of order (must rise)");
                    g.curve.push_back(v);
                }
                const json& pu = need_array(a[i], gp, "pumps", true);
                if (pu.size() > 20) fail(key(gp, "pumps"), "more than 20 pumps");
                for (std::size_t k = 0; k < pu.size(); ++k) {
                    const std::string up = idx(key(gp, "pumps"), k);
                    PumpUnit u;
                    u.name = name_field(need_str(pu[k], up, "name"), key(up, "name"), 16);
                    u.on = need_num(pu[k], up, "on");
                    u.off = need_num(pu[k], up, "off");
                    g.pumps.push_back(u);
                }
                g.start_minutes = nonneg_num(a[i], gp, "start_minutes", 0);
                g.stop_minutes = nonneg_num(a[i], gp, "stop_minutes", 0);
                s.pump_groups.push_back(g);
            }
            // Read after the groups and stored for the station as a whole, not per group.
            if (o.contains("trigger_rules")) s.trigger_rules = pump_trigger_rules(o, path, storage_names);
            break;
        }
    }
    if (o.contains("breach")) {
        const std::string bp = key(path, "breach");
        if (s.kind != StructureKind::inline_structure && s.kind != StructureKind::lateral && s.kind != StructureKind::connection)
            fail(bp, "only inline structures, lateral structures and storage-area connections breach");
        const json& b = member(o, "breach");
        if (!b.is_object()) fail(bp, "must be an object");
        Breach br;
        br.center = need_num(b, bp, "center_station");
        // Needs the crest, which the switch has filled for the three kinds allowed here.
        if (br.center < s.weir.crest.front().sta || br.center > s.weir.crest.back().sta) fail(key(bp, "center_station"), "outside the weir crest");
        br.final_width = nonneg_num(b, bp, "final_width", 0);
        // nonneg_num gives 0 for an absent key, but here the width is required and may be 0. This
        // line brings back the "missing value" error; the same pattern is used for other keys
        // further down.
        if (!b.contains("final_width")) need(b, bp, "final_width");
        br.final_bottom = need_num(b, bp, "final_bottom");
        if (b.contains("side_slopes")) {
            auto ss = pair_of(member(b, "side_slopes"), key(bp, "side_slopes"));
            if (ss.first < 0 || ss.second < 0) fail(key(bp, "side_slopes"), "must not be negative");
            br.side_slope_l = ss.first;
            br.side_slope_r = ss.second;
        }
        br.form_time = positive_num(b, bp, "form_time");
        const json& t = need(b, bp, "trigger");
        const std::string tp = key(bp, "trigger");
        if (!t.is_object()) fail(tp, "must be an object");
        // The first of the three keys found decides. A second one written beside it is not read
        // and is refused as unknown, so a trigger has one condition only.
        if (t.contains("elevation")) {
            br.trigger = Breach::Trigger::elevation;
            br.trigger_elev = need_num(t, tp, "elevation");
        } else if (t.contains("time")) {
            br.trigger = Breach::Trigger::time;
            br.start_time = nonneg_num(t, tp, "time", 0);
        } else if (t.contains("duration")) {
            br.trigger = Breach::Trigger::duration;
            br.duration = positive_num(t, tp, "duration");
            br.trigger_elev = need_num(t, tp, "duration_elevation");
        } else {
            fail(tp, "missing value (give elevation, time, or duration with duration_elevation)");
        }
        br.piping = value_of(b, "piping", false);
        br.pipe_coefficient = nonneg_num(b, bp, "pipe_coefficient", 0.5);
        // Defaults to the bottom of the finished breach, which therefore has to be read first.
        br.pipe_elev = opt_num(b, bp, "pipe_elevation", br.final_bottom);
        br.weir_coefficient = nonneg_num(b, bp, "weir_coefficient", 0);
        if (b.contains("repair")) {
            const json& r = member(b, "repair");
            const std::string rp = key(bp, "repair");
            br.repair = true;
            br.repair_delay = nonneg_num(r, rp, "delay", 0);
            if (!r.contains("delay")) need(r, rp, "delay");
            br.repair_time = positive_num(r, rp, "time");
            br.repair_elev = need_num(r, rp, "elevation");
        }
        if (b.contains("curve")) {
            const json& c = need_array(b, bp, "curve", true);
            if (c.size() > 50) fail(key(bp, "curve"), "more than 50 points");
            for (std::size_t i = 0; i < c.size(); ++i) {
                auto v = pair_of(c[i], idx(key(bp, "curve"), i));
                // Both numbers are fractions of the whole, the first of time and the second of the
                // breach. The curve need not begin at 0 or end at 1 to pass.
                if (v.first < 0 || v.first > 1 || v.second < 0 || v.second > 1) fail(idx(key(bp, "curve"), i), "fractions must lie between 0 and 1");
                if (!br.curve.empty() && (v.first <= br.curve.back().first || v.second < br.curve.back().second))
                    fail(idx(key(bp, "curve"), i), "points out of order (time fractions must rise, breach fractions must not fall)");
                br.curve.push_back(v);
            }
        }
        br.method = opt_int(b, bp, "method", 0);
        if (br.method < 0 || br.method > 2) fail(key(bp, "method"), "must be 0, 1 (simple start) or 2 (embankment-erosion model)");
        br.pipe_initial_size = nonneg_num(b, bp, "pipe_initial_size", 0);
        if (b.contains("velocity_rates")) {
            const json& v = member(b, "velocity_rates");
            const std::string vp = key(bp, "velocity_rates");
            if (!v.is_object()) fail(vp, "must be an object");
            // Depends on the curve having been read just above.
            if (!br.curve.empty()) fail(vp, "give a progression curve or velocity rates, not both");
            br.velocity_rates = true;
            // Two tables with the same rules: pairs of velocity and rate, neither negative, with
            // velocities rising strictly. The pointer picks the list of the breach to fill.
            for (auto [k, table] : {std::pair{"downcutting", &br.downcutting}, std::pair{"widening", &br.widening}}) {
                const json& a = need_array(v, vp, k, true);
                for (std::size_t i = 0; i < a.size(); ++i) {
                    const std::string ip = idx(key(vp, k), i);
                    auto pt = pair_of(a[i], ip);
                    if (pt.first < 0 || pt.second < 0) fail(ip, "velocity and rate must not be negative");
                    if (!table->empty() && pt.first <= table->back().first) fail(ip, "velocities out of order (must rise)");
                    table->push_back(pt);
                }
            }
        }
        if (b.contains("initial_phase")) {
            const json& ph = member(b, "initial_phase");
            const std::string pp = key(bp, "initial_phase");
            if (!br.velocity_rates) fail(pp, "a pilot phase needs velocity_rates");
            br.initial_phase = true;
            br.initial_width = nonneg_num(ph, pp, "width", 0);
            if (!ph.contains("width")) need(ph, pp, "width");
            br.initial_time = positive_num(ph, pp, "time");
            br.initial_bottom = need_num(ph, pp, "bottom");
        }
        // The method is read before the velocity rates, so this condition between them has to wait
        // until both are known.
        if (br.method == 1 && !br.velocity_rates) fail(key(bp, "method"), "the simple start needs velocity_rates");
        s.breach = br;
    }
    if (o.contains("diversion")) {
        const std::string dp = key(path, "diversion");
        if (s.kind != StructureKind::lateral) fail(dp, "only a lateral structure is a diversion");
        const json& dv = member(o, "diversion");
        if (!dv.is_object()) fail(dp, "must be an object");
        DiversionRule r;
        // Both places must be cross sections. Their reaches are looked up by parse_checked, which
        // also makes sure that the plan holds one diversion.
        for (auto [k, pl] : {std::pair<const char*, Place*>{"tributary", &r.tributary}, {"outlet", &r.outlet}}) {
            const json& e = need(dv, dp, k);
            if (!e.is_object() || e.contains("storage_area")) fail(key(dp, k), "must name a cross section (river, reach, station)");
            *pl = parse_place(e, key(dp, k), storage_names);
        }
        r.fraction = num(need(dv, dp, "fraction"), key(dp, "fraction"));
        if (!(r.fraction >= 0 && r.fraction <= 1)) fail(key(dp, "fraction"), "must lie between 0 and 1");
        const std::string mode = opt_str(dv, dp, "mode", "fraction");
        if (mode == "fraction") r.mode = DiversionRule::Mode::fraction;
        else if (mode == "flow") r.mode = DiversionRule::Mode::flow;
        else if (mode == "flow_then_fraction") r.mode = DiversionRule::Mode::flow_then_fraction;
        else fail(key(dp, "mode"), "unknown mode \"" + mode + "\" (fraction, flow or flow_then_fraction)");
        if (dv.contains("series")) {
            const json& sr = need_array(dv, dp, "series", true);
            for (std::size_t k = 0; k < sr.size(); ++k) {
                const std::string sp = idx(key(dp, "series"), k);
                if (!sr[k].is_array() || sr[k].size() != 3) fail(sp, "must be [time, flow, fraction]");
                // Times are plain numbers in this series. A date and time is not accepted, because
                // the value goes through num() and not hours_of().
                const std::array<double, 3> v{num(sr[k][0], idx(sp, 0)), num(sr[k][1], idx(sp, 1)), num(sr[k][2], idx(sp, 2))};
                if (!r.series.empty() && v[0] <= r.series.back()[0]) fail(sp, "times out of order (must rise)");
                if (!(v[2] >= 0 && v[2] <= 1)) fail(idx(sp, 2), "the fraction must lie between 0 and 1");
                r.series.push_back(v);
            }
        }
        // Optional, with 0 as the default, and read whichever mode is chosen.
        r.switch_time = nonneg_num(dv, dp, "switch_time", 0);
        s.diversion = r;
    }
    if (o.contains("navigation")) {
        const std::string np = key(path, "navigation");
        if (s.kind != StructureKind::inline_structure || s.gates.empty()) fail(np, "only an inline structure with gates is a navigation dam");
        // A gate group with an operation of its own would compete with the dam's, so all groups
        // are looked at before the settings are read.
        for (std::size_t i = 0; i < s.gates.size(); ++i)
            if (!s.gates[i].opening_series.empty() || s.gates[i].elevation || s.gates[i].rule)
                fail(idx(key(path, "gates"), i), "the gates of a navigation dam follow its operation only (no series, elevation control or rule)");
        const json& n = member(o, "navigation");
        if (!n.is_object()) fail(np, "must be an object");
        NavigationDam nd;
        if (n.contains("control_points")) {
            const json& a = need_array(n, np, "control_points", false);
            if (a.size() > 5) fail(key(np, "control_points"), "more than 5 control points");
            for (std::size_t i = 0; i < a.size(); ++i) {
                const std::string cp = idx(key(np, "control_points"), i);
                NavigationDam::ControlPoint c;
                c.at = parse_place(a[i], cp, storage_names);
                if (!c.at.storage_area.empty()) fail(key(cp, "storage_area"), "a control point is a cross section");
                const json& lv = need_array(a[i], cp, "levels", true);
                // The arrays of a control point have fixed sizes, so shorter or longer lists are
                // refused instead of being filled up or cut.
                if (lv.size() != 9) fail(key(cp, "levels"), "must give 9 water surfaces");
                for (std::size_t k = 0; k < 9; ++k) c.levels[k] = num(lv[k], idx(key(cp, "levels"), k));
                const json& fw = need_array(a[i], cp, "flows", true);
                if (fw.size() != 6) fail(key(cp, "flows"), "must give 6 flows");
                for (std::size_t k = 0; k < 6; ++k) c.flows[k] = num(fw[k], idx(key(cp, "flows"), k));
                nd.control_points.push_back(c);
            }
        }
        if (n.contains("hinge")) {
            const json& a = need_array(n, np, "hinge", false);
            if (a.size() > 20) fail(key(np, "hinge"), "more than 20 hinge points");
            for (std::size_t i = 0; i < a.size(); ++i) {
                const std::string hp = idx(key(np, "hinge"), i);
                if (!a[i].is_array() || a[i].size() != 3) fail(hp, "must be [flow, largest water surface, smallest water surface]");
                // Each point is a flow, the largest and the smallest water surface, in that order.
                // Flows rise strictly, and the smallest may equal the largest.
                std::array<double, 3> h{num(a[i][0], idx(hp, 0)), num(a[i][1], idx(hp, 1)), num(a[i][2], idx(hp, 2))};
                if (!nd.hinge.empty() && h[0] <= nd.hinge.back()[0]) fail(idx(hp, 0), "flows out of order (must rise)");
                if (h[2] > h[1]) fail(idx(hp, 2), "smallest water surface above the largest");
                nd.hinge.push_back(h);
            }
        }
        if (n.contains("flow_locations")) {
            const json& a = need_array(n, np, "flow_locations", false);
            if (a.size() > 3) fail(key(np, "flow_locations"), "more than 3 flow locations");
            for (std::size_t i = 0; i < a.size(); ++i) nd.flow_locations.push_back(parse_place(a[i], idx(key(np, "flow_locations"), i), storage_names));
        }
        const int hhmm = opt_int(n, np, "time_of_day", 0);
        // The number is read by its decimal digits: 1530 is half past three in the afternoon, 1275
        // is refused because its last two digits are 75, and 2400 is accepted.
        if (hhmm < 0 || hhmm > 2400 || hhmm % 100 > 59) fail(key(np, "time_of_day"), "must be a time of day hhmm");
        nd.time_op = hhmm;
        nd.time_inc = nonneg_num(n, np, "interval", 0);
        nd.time_lag = nonneg_num(n, np, "lag", 0);
        nd.scheduled = value_of(n, "scheduled", false);
        nd.extra = value_of(n, "extra", false);
        nd.min_opening = nonneg_num(n, np, "min_opening", 0);
        if (!n.contains("min_opening")) need(n, np, "min_opening");
        nd.max_opening = positive_num(n, np, "max_opening");
        // Equal openings pass, which leaves a gate range of a single value.
        if (nd.max_opening < nd.min_opening) fail(key(np, "max_opening"), "below the minimum opening");
        nd.rate_open = positive_num(n, np, "rate_open");
        nd.rate_close = positive_num(n, np, "rate_close");
        nd.pool = need_num(n, np, "pool");
        s.navigation = nd;
    }
    s.rule_set = value_of(o, "rule_set", false);
    // A list of rules switches rule_set on, even when the description sets it to false.
    if (o.contains("rules")) {
        s.rules = parse_rules(member(o, "rules"), key(path, "rules"), storage_names);
        s.rule_set = true;
    }
    // Tested after both keys are read. The error names the one that was written, with rules taking
    // precedence.
    if (s.rule_set && s.kind != StructureKind::inline_structure && s.kind != StructureKind::lateral && s.kind != StructureKind::connection &&
        s.kind != StructureKind::pump)
        fail(key(path, o.contains("rules") ? "rules" : "rule_set"), "only inline structures, lateral structures, storage-area connections and pump stations take rules");
    if (o.contains("flow_series")) {
        if (s.kind != StructureKind::inline_structure && s.kind != StructureKind::lateral && s.kind != StructureKind::connection)
            fail(key(path, "flow_series"), "only inline and lateral structures and connections take a flow series");
        // max_flow_change is read only together with the series; alone it is refused as an unknown
        // key.
        s.flow_series = series_of(o, path, "flow_series");
        s.max_flow_change = nonneg_num(o, path, "max_flow_change", 0);
    }
    // Placed at the end because it needs both the gates and the crest. Stations exactly on an end
    // of the crest are accepted.
    if (s.kind == StructureKind::inline_structure || s.kind == StructureKind::lateral || s.kind == StructureKind::connection)
        for (std::size_t i = 0; i < s.gates.size(); ++i)
            for (std::size_t k = 0; k < s.gates[i].stations.size(); ++k)
                if (s.gates[i].stations[k] < s.weir.crest.front().sta || s.gates[i].stations[k] > s.weir.crest.back().sta)
                    fail(idx(key(idx(key(path, "gates"), i), "stations"), k), "outside the weir crest");
    return s;
}

}  // namespace

// Minutes from an arbitrary origin, for ordering the window (days by a civil-date count).
static long long date_minutes(const std::string& s) {
    // The text has to have passed check_date_time. A month that is not found would leave m at 1.
    static const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    int m = 1;
    for (int k = 0; k < 12; ++k)
        if (s.substr(2, 3) == months[k]) m = k + 1;
    long long y = std::stoi(s.substr(5, 4)), d = std::stoi(s.substr(0, 2));
    // days from civil (proleptic Gregorian)
    y -= m <= 2;
    // January and February count to the year before, so the leap day falls at the end of a year.
    // 01JAN2000 is taken as year 1999, which gives era 4 and year 399 of that era. The shift by
    // 399 makes the division round down for negative years.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    // Day of a year that starts on 1 March. The formula (153 * k + 2) / 5 gives the days before
    // month k, counted from March as 0: April gives 31 and May 61. For 01JAN the month is 10 and
    // the result 306.
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    // Adds a day for every fourth year and takes one off for every hundredth. For year 399 of the
    // era and day 306 this is 145635 + 99 - 3 + 306 = 146037.
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, so 01JAN2000 becomes 4 * 146097 + 146037 = 730425. The
    // origin does not matter, as the callers use differences and comparisons.
    const long long days = era * 146097 + doe;
    return days * 1440 + std::stoi(s.substr(10, 2)) * 60 + std::stoi(s.substr(12, 2));
}

// The description read and checked value by value; parse_description adds the refusal
// of the keys this leaves unread.
// A boundary series of two or more points must reach the end of the simulation window
// (window_h hours from its start): past its last point the engine extrapolates it along
// its last interval, which can turn an inflow into an outflow of any size. A series of
// one point holds its value.
// Hours as the messages show them.
static std::string hours_text(double h) {
    // Nine significant digits without trailing zeros, so 24 hours show as "24" and 30.5 as "30.5".
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9G", h);
    return std::string(buf);
}

static void check_series_reaches_window_end(const std::vector<SeriesPoint>& s, const std::string& path,
                                            double window_h) {
    // The slack of 0.001 h is 3.6 seconds: in a 24-hour window a series ending at 23.9995 passes
    // and one ending at 23.5 does not.
    if (s.size() < 2 || s.back().t >= window_h - 1.0e-3) return;
    const auto hours = hours_text;
    fail(idx(path, s.size() - 1), "the series ends at " + hours(s.back().t) + " h, before the end of the simulation window at " +
                                      hours(window_h) + " h (past its last point it would be extrapolated)");
}

// The store file of the unsteady run file: `store_file`, a name of at most 511 characters
// (the run's exports write into it; without it the switch stays off).
static void parse_store_output(const json& s, const std::string& sp, Simulation& sim) {
    sim.store_file = opt_str(s, sp, "store_file", "");
    if (sim.store_file.size() > 511) fail(key(sp, "store_file"), "longer than 511 characters");
    // The default is empty as well, so contains() is needed to tell a blank name, which is
    // refused, from no name at all. An empty text counts as blank.
    if (s.contains("store_file") && sim.store_file.find_first_not_of(' ') == std::string::npos)
        fail(key(sp, "store_file"), "must not be blank");
}

// Reads the sections in the order in which they refer to each other: junction and storage area
// names before the reaches, reaches before whatever sits on them, roughness tables and observed
// series before the calibration. The simulation window is read late, and the series are then held
// against it. The checks that take the whole Description come last.
static Description parse_checked(const json& j) {
    if (!j.is_object()) fail("(top)", "the description must be a JSON object");
    Description d;
    // The window's start, for the times given by date and time (checked where it is read).
    window_start_minutes.reset();
    // Looks ahead with at(), which does not mark the keys, so the normal reading of the simulation
    // below still decides whether they count as read.
    if (j.contains("simulation") && j.at("simulation").is_object() && j.at("simulation").contains("start") &&
        j.at("simulation").at("start").is_string()) {
        const std::string start = j.at("simulation").at("start").get<std::string>();
        try {
            // A bad start is swallowed here and reported where the simulation is read. Until then
            // a series with a date text fails with the message that the window's start is needed.
            check_date_time(start, "simulation.start");
            window_start_minutes = date_minutes(start);
        } catch (const DescriptionError&) {
        }
    }
    // The unit system just sets a flag; no value is converted while reading.
    const std::string units = opt_str(j, "", "units", "us");
    if (units == "us") d.metric = false;
    else if (units == "metric") d.metric = true;
    else fail("units", "unknown unit system \"" + units + "\" (us or metric)");
    d.title = line_text(opt_str(j, "", "title", "Plan"), "title", 511);
    // Each default is cut from the longer text before it: a title of 80 characters gives a plan
    // title of its first 64 and a short id of the first 12 of those. The cut keeps a default from
    // breaking the limit that the line itself tests.
    d.plan_title = line_text(opt_str(j, "", "plan_title", d.title.substr(0, std::min<std::size_t>(64, d.title.size()))), "plan_title", 64);
    d.short_id = line_text(opt_str(j, "", "short_id", d.plan_title.substr(0, std::min<std::size_t>(12, d.plan_title.size()))), "short_id", 511);
    if (j.contains("log_file")) {
        if (!member(j, "log_file").is_boolean()) fail("log_file", "must be true or false");
        d.log_file = member(j, "log_file").get<bool>();
    }
    d.stem = opt_str(j, "", "stem", "plan");
    // A path or an extension is refused, so the stem stays a single word to which endings can be
    // added.
    if (d.stem.empty() || d.stem.find_first_of("/\\. ") != std::string::npos) fail("stem", "must be a plain file-name stem (no period, blank or separator)");
    // Plan and run number stay texts of exactly two digits: "01" keeps its zero and "1" is
    // refused.
    d.plan_number = opt_str(j, "", "plan_number", "01");
    d.run_number = opt_str(j, "", "run_number", "01");
    for (const auto& [k, v] : {std::pair<std::string, std::string>{"plan_number", d.plan_number}, {"run_number", d.run_number}})
        if (v.size() != 2 || !std::isdigit(static_cast<unsigned char>(v[0])) || !std::isdigit(static_cast<unsigned char>(v[1])))
            fail(k, "must be two digits");

    // Junctions and storage areas first, so reach ends can be checked against them.
    std::set<std::string> junction_names, storage_names;
    // The section is optional, and an empty list is accepted. Whether a junction is really joined
    // to reaches is tested after the reaches have been read.
    if (j.contains("junctions")) {
        const json& a = need_array(j, "", "junctions", false);
        for (std::size_t i = 0; i < a.size(); ++i) {
            const std::string p = idx("junctions", i);
            Junction jn;
            jn.name = name_field(need_str(a[i], p, "name"), key(p, "name"), 16);
            jn.length = opt_num(a[i], p, "length", 0);
            if (jn.length < 0) fail(key(p, "length"), "negative length");
            if (a[i].contains("lengths")) {
                const json& l = member(a[i], "lengths");
                if (!l.is_object()) fail(key(p, "lengths"), "must be an object of \"river/reach\": length");
                for (const auto& [k, v] : l.items()) {
                    // The keys of this object are names chosen by the modeller, not fixed words,
                    // so each is marked by hand. Otherwise refuse_unread would turn them down as
                    // unknown.
                    mark(l, k);
                    const double len = num(v, key(key(p, "lengths"), k));
                    if (len < 0) fail(key(key(p, "lengths"), k), "negative length");
                    // Stored under the text "river/reach" as written. The names are matched once
                    // the reaches are known.
                    jn.branch_lengths.push_back({k, len});
                }
            }
            // insert() reports whether the name was new, so one call both tests for a duplicate
            // and records the name for the checks of reach ends.
            if (!junction_names.insert(jn.name).second) fail(key(p, "name"), "junction name given twice");
            d.junctions.push_back(jn);
        }
    }
    if (j.contains("storage_areas")) {
        const json& a = need_array(j, "", "storage_areas", false);
        for (std::size_t i = 0; i < a.size(); ++i) {
            const std::string p = idx("storage_areas", i);
            StorageArea sa;
            sa.name = name_field(need_str(a[i], p, "name"), key(p, "name"), 16);
            if (!storage_names.insert(sa.name).second) fail(key(p, "name"), "storage area name given twice");
            // Three ways to describe an area, tried in this order: a curve of elevation and
            // volume, a 2D flow area, or a constant area with a lowest elevation. Keys of a way
            // not taken are left unread and refused.
            if (a[i].contains("curve")) {
                const json& c = need_array(a[i], p, "curve", true);
                if (c.size() > 100) fail(key(p, "curve"), "more than 100 points");
                for (std::size_t k = 0; k < c.size(); ++k) {
                    auto pt = pair_of(c[k], idx(key(p, "curve"), k));
                    if (pt.second < 0) fail(idx(key(p, "curve"), k), "negative volume");
                    if (!sa.curve.empty() && (pt.first <= sa.curve.back().first || pt.second < sa.curve.back().second))
                        fail(idx(key(p, "curve"), k), "points out of order (elevations must rise, volumes must not fall)");
                    sa.curve.push_back(pt);
                }
                if (sa.curve.size() < 2) fail(key(p, "curve"), "needs at least 2 points");
            } else if (a[i].contains("area_2d")) {
                sa.area_2d = parse_area_2d(member(a[i], "area_2d"), key(p, "area_2d"));
                // The lowest elevation of a 2D area comes from its own data and is not asked for
                // separately.
                sa.min_elev = sa.area_2d->min_elevation;
            } else {
                sa.area = need_num(a[i], p, "area");
                if (sa.area <= 0) fail(key(p, "area"), "non-positive area");
                sa.min_elev = need_num(a[i], p, "min_elevation");
            }
            // Set only when given, independent of which of the three ways describes the area.
            if (a[i].contains("initial_elevation")) sa.initial_elev = need_num(a[i], p, "initial_elevation");
            d.storage_areas.push_back(sa);
        }
    }

    const json& rivers = need_array(j, "", "rivers", true);
    // Keyed by river and reach together, so two rivers may each have a reach of the same name.
    std::set<std::pair<std::string, std::string>> reach_names;
    std::vector<std::string> reach_paths;  // of d.reaches, for the checks against the window
    for (std::size_t r = 0; r < rivers.size(); ++r) {
        const std::string rp = idx("rivers", r);
        const std::string river = name_field(need_str(rivers[r], rp, "name"), key(rp, "name"), 16);
        const json& reaches = need_array(rivers[r], rp, "reaches", true);
        for (std::size_t k = 0; k < reaches.size(); ++k) {
            const std::string p = idx(key(rp, "reaches"), k);
            Reach rc;
            rc.river = river;
            rc.name = name_field(need_str(reaches[k], p, "name"), key(p, "name"), 16);
            if (!reach_names.insert({river, rc.name}).second) fail(key(p, "name"), "reach name given twice in this river");
            const json& xs = need_array(reaches[k], p, "cross_sections", true);
            for (std::size_t i = 0; i < xs.size(); ++i) rc.sections.push_back(parse_section(xs[i], idx(key(p, "cross_sections"), i)));
            if (rc.sections.size() < 2) fail(key(p, "cross_sections"), "a reach needs at least 2 cross sections");
            for (std::size_t i = 1; i < rc.sections.size(); ++i) {
                const std::string sp = idx(key(p, "cross_sections"), i);
                // Sections are listed from upstream to downstream and their numbers must fall
                // strictly, as in 1000, 800, 500.
                if (rc.sections[i].station_value >= rc.sections[i - 1].station_value)
                    fail(key(sp, "station"), "stations out of order (river stations must fall downstream)");
                const auto& up = rc.sections[i - 1];
                // The length belongs to the upstream section of each pair and leads to the next
                // one, so the error names section i - 1. The last section leads to none, and its
                // length is not tested.
                if (up.len_ch <= 0) fail(idx(key(idx(key(p, "cross_sections"), i - 1), "lengths"), 1), "non-positive channel length to the next cross section");
            }
            rc.upstream = parse_end(need(reaches[k], p, "upstream"), key(p, "upstream"), true);
            rc.downstream = parse_end(need(reaches[k], p, "downstream"), key(p, "downstream"), false);
            for (auto* e : {&rc.upstream, &rc.downstream}) {
                const std::string ep = key(p, e == &rc.upstream ? "upstream" : "downstream");
                // The ends have been read without knowledge of the names, so the lookup happens
                // here. This is why junctions and storage areas are read before the reaches.
                if (e->kind == EndKind::junction && !junction_names.count(e->target)) fail(key(ep, "name"), "unknown junction \"" + e->target + "\"");
                if (e->kind == EndKind::storage_area && !storage_names.count(e->target)) fail(key(ep, "name"), "unknown storage area \"" + e->target + "\"");
            }
            rc.initial_flow = need_num(reaches[k], p, "initial_flow");
            d.reaches.push_back(rc);
            // Filled in step with d.reaches, so that the window check further down can name a
            // reach by its position in the description.
            reach_paths.push_back(p);
        }
    }
    // Each junction joins at least two reach ends, at most 5 on a side; at most 4 connections at an end.
    for (std::size_t i = 0; i < d.junctions.size(); ++i) {
        // nu counts the reaches that end at the junction, nd those that start from it.
        int nu = 0, nd = 0;
        for (const auto& rc : d.reaches) {
            if (rc.downstream.kind == EndKind::junction && rc.downstream.target == d.junctions[i].name) ++nu;
            if (rc.upstream.kind == EndKind::junction && rc.upstream.target == d.junctions[i].name) ++nd;
        }
        const std::string p = idx("junctions", i);
        if (nu < 1 || nd < 1) fail(p, "a junction needs at least one reach ending and one reach starting there");
        if (nu > 5 || nd > 5) fail(p, "more than 5 reaches on one side of the junction");
        if (nu + nd > 5) fail(p, "more than 5 reach ends at one junction");
        // A branch length names a reach on the side with several reaches (either side
        // when both have one).
        for (const auto& [name, len] : d.junctions[i].branch_lengths) {
            bool found = false;
            for (const auto& rc : d.reaches) {
                if (rc.river + "/" + rc.name != name) continue;
                const bool ends = rc.downstream.kind == EndKind::junction && rc.downstream.target == d.junctions[i].name;
                const bool starts = rc.upstream.kind == EndKind::junction && rc.upstream.target == d.junctions[i].name;
                // With two reaches coming in and one going out, a length may be given for the two
                // incoming ones and not for the outgoing one. With one on each side, or several on
                // both, either side may be named.
                found = (ends && (nu > 1 || nd == 1)) || (starts && (nd > 1 || nu == 1));
            }
            if (!found)
                fail(key(key(p, "lengths"), name), "not a branch of the junction (a reach \"river/reach\" on its side with several reaches)");
        }
    }

    if (j.contains("lateral_inflows")) {
        const json& a = need_array(j, "", "lateral_inflows", false);
        for (std::size_t i = 0; i < a.size(); ++i) {
            const std::string p = idx("lateral_inflows", i);
            LateralInflow li;
            // An inflow goes into a storage area or onto a reach. On a reach the second station is
            // optional, and an empty text means that none was given.
            if (a[i].contains("storage_area")) {
                li.storage_area = need_str(a[i], p, "storage_area");
                if (!storage_names.count(li.storage_area)) fail(key(p, "storage_area"), "unknown storage area \"" + li.storage_area + "\"");
            } else {
                li.river = need_str(a[i], p, "river");
                li.reach = need_str(a[i], p, "reach");
                if (!reach_names.count({li.river, li.reach})) fail(key(p, "reach"), unknown_reach(reach_names, li.river, li.reach));
                li.station = need_str(a[i], p, "station");
                li.to_station = opt_str(a[i], p, "to_station", "");
            }
            li.name = line_text(opt_str(a[i], p, "name", ""), key(p, "name"), 16);
            li.series = series_of(a[i], p, "series");
            li.max_flow_change = opt_num(a[i], p, "max_flow_change", 0);
            d.laterals.push_back(li);
        }
    }

    if (j.contains("structures")) {
        const json& a = need_array(j, "", "structures", false);
        std::set<std::string> names;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const std::string p = idx("structures", i);
            Structure st = parse_structure(a[i], p, storage_names);
            // parse_structure cannot see which areas are 2D, so its default is corrected here. An
            // inline_record written in the description is left as it is.
            if (st.kind == StructureKind::connection && !a[i].contains("inline_record")) {
                // A connection that reaches a 2D flow area is coupled through its lateral record.
                for (const StorageArea& sa : d.storage_areas)
                    if (sa.area_2d && (sa.name == st.from_storage || sa.name == st.to_storage)) st.inline_record = false;
            }
            // The same lookup for culvert connections, but here a 2D area is an error and not a
            // reason to change a default.
            if (st.culvert_record)
                for (const StorageArea& sa : d.storage_areas)
                    if (sa.area_2d && (sa.name == st.from_storage || sa.name == st.to_storage))
                        fail(key(p, "culvert_record"), "a culvert connection joins two storage areas (\"" + sa.name + "\" is a 2D flow area)");
            if (!names.insert(st.name).second) fail(key(p, "name"), "structure name given twice");
            // Connections and pumps have an empty river and are passed over.
            if (!st.river.empty() && !reach_names.count({st.river, st.reach})) fail(key(p, "reach"), unknown_reach(reach_names, st.river, st.reach));
            if (st.tailwater && !reach_names.count({st.tailwater->river, st.tailwater->reach}))
                fail(key(p, "tailwater"), unknown_reach(reach_names, st.tailwater->river, st.tailwater->reach));
            if (st.diversion) {
                for (const Place* pl : {&st.diversion->tributary, &st.diversion->outlet})
                    if (!reach_names.count({pl->river, pl->reach}))
                        fail(key(p, "diversion"), unknown_reach(reach_names, pl->river, pl->reach));
                // d.structures holds the structures accepted so far, so the second diversion in
                // the list is the one reported.
                for (const auto& other : d.structures)
                    if (other.diversion) fail(key(p, "diversion"), "a plan holds one diversion");
            }
            d.structures.push_back(st);
        }
    }

    if (j.contains("interior_hydrographs")) {
        const json& a = need_array(j, "", "interior_hydrographs", false);
        for (std::size_t i = 0; i < a.size(); ++i) {
            const std::string p = idx("interior_hydrographs", i);
            InteriorHydrograph h;
            h.river = need_str(a[i], p, "river");
            h.reach = need_str(a[i], p, "reach");
            if (!reach_names.count({h.river, h.reach})) fail(key(p, "reach"), unknown_reach(reach_names, h.river, h.reach));
            h.station = need_str(a[i], p, "station");
            const std::string kind = need_str(a[i], p, "kind");
            if (kind == "stage_and_flow") h.kind = InteriorKind::stage_and_flow;
            else if (kind == "stage") h.kind = InteriorKind::stage;
            else if (kind == "flow") h.kind = InteriorKind::flow;
            else fail(key(p, "kind"), "unknown kind \"" + kind + "\" (stage, flow or stage_and_flow)");
            const json& sr = need_array(a[i], p, "series", true);
            // The kind decides the length of each entry, so it has to be read before the series.
            const std::size_t width = h.kind == InteriorKind::stage_and_flow ? 3 : 2;
            for (std::size_t k = 0; k < sr.size(); ++k) {
                const std::string sp2 = idx(key(p, "series"), k);
                if (!sr[k].is_array() || sr[k].size() != width) fail(sp2, width == 3 ? "must be [time, stage, flow]" : "must be [time, value]");
                // Points are stored in three slots for all kinds; with a single value per time the
                // third slot is 0. The times are plain numbers here, not dates.
                std::array<double, 3> v{num(sr[k][0], idx(sp2, 0)), num(sr[k][1], idx(sp2, 1)), width == 3 ? num(sr[k][2], idx(sp2, 2)) : 0.0};
                if (!h.points.empty() && v[0] <= h.points.back()[0]) fail(sp2, "times out of order (must rise)");
                h.points.push_back(v);
            }
            h.switch_time = nonneg_num(a[i], p, "switch_time", 0);
            d.interior_hydrographs.push_back(h);
        }
    }
    if (j.contains("observed")) {
        const json& a = need_array(j, "", "observed", false);
        for (std::size_t i = 0; i < a.size(); ++i) {
            const std::string p = idx("observed", i);
            ObservedSeries ob;
            // The place is read from the entry itself, not from an object inside it, so river,
            // reach and station stand beside the series. Calibration sets refer to these entries
            // by their position in the list.
            ob.at = parse_place(a[i], p, storage_names);
            const std::string q = opt_str(a[i], p, "quantity", "stage");
            if (q != "stage" && q != "flow") fail(key(p, "quantity"), "must be stage or flow");
            ob.flow = q == "flow";
            ob.name = line_text(opt_str(a[i], p, "name", ""), key(p, "name"), 16);
            ob.series = series_of(a[i], p, "series");
            d.observed.push_back(ob);
        }
    }
    if (j.contains("groundwater")) {
        const json& a = need_array(j, "", "groundwater", false);
        for (std::size_t i = 0; i < a.size(); ++i) {
            const std::string p = idx("groundwater", i);
            Groundwater gw;
            gw.from = parse_place(a[i], p, storage_names);
            // On a reach a second station is required; a storage area needs none.
            if (gw.from.storage_area.empty()) gw.to_station = need_str(a[i], p, "to_station");
            gw.seepage_length = positive_num(a[i], p, "seepage_length");
            gw.conductivity = positive_num(a[i], p, "conductivity");
            gw.series = series_of(a[i], p, "series");
            d.groundwater.push_back(gw);
        }
    }

    if (j.contains("interior_points")) {
        const json& a = need_array(j, "", "interior_points", false);
        for (std::size_t i = 0; i < a.size(); ++i) {
            const std::string p = idx("interior_points", i);
            InteriorPoint ip;
            ip.river = need_str(a[i], p, "river");
            ip.reach = need_str(a[i], p, "reach");
            if (!reach_names.count({ip.river, ip.reach})) fail(key(p, "reach"), unknown_reach(reach_names, ip.river, ip.reach));
            ip.station = need_str(a[i], p, "station");
            ip.observed = value_of(a[i], "observed", false);
            ip.gage = value_of(a[i], "gage", false);
            if (a[i].contains("ungaged")) {
                const json& u = member(a[i], "ungaged");
                const std::string up = key(p, "ungaged");
                // Marks the point as one that has such a block; the laterals list inside must hold
                // at least one entry.
                ip.ungaged = true;
                ip.averaging_window = nonneg_num(u, up, "averaging_window", 0);
                const json& la = need_array(u, up, "laterals", true);
                for (std::size_t k = 0; k < la.size(); ++k) {
                    const std::string lp = idx(key(up, "laterals"), k);
                    UngagedLateral ul;
                    ul.river = need_str(la[k], lp, "river");
                    ul.reach = need_str(la[k], lp, "reach");
                    if (!reach_names.count({ul.river, ul.reach})) fail(key(lp, "reach"), unknown_reach(reach_names, ul.river, ul.reach));
                    ul.station = need_str(la[k], lp, "station");
                    ul.to_station = opt_str(la[k], lp, "to_station", "");
                    ul.fraction = opt_num(la[k], lp, "fraction", 1);
                    if (ul.fraction < 0 || ul.fraction > 1) fail(key(lp, "fraction"), "must lie between 0 and 1");
                    ul.lag = opt_num(la[k], lp, "lag", 0);
                    ul.max_flow = opt_num(la[k], lp, "max_flow", 3.4e38);
                    ul.min_flow = opt_num(la[k], lp, "min_flow", 3.4e38);
                    // An absent smallest flow is stored as 3.4e38 and is told apart by the test
                    // against 1e38. Without that test a max_flow of 500 given alone would lie
                    // below the default and be refused.
                    if (ul.min_flow < 1e38 && ul.max_flow < ul.min_flow) fail(key(lp, "max_flow"), "below the smallest flow");
                    ul.name = line_text(opt_str(la[k], lp, "name", ""), key(lp, "name"), 64);
                    ip.laterals.push_back(ul);
                }
            }
            d.interior_points.push_back(ip);
        }
    }
    // Fills the two names through references and looks the reach up in one step. The sections
    // below use it for entries that carry river and reach directly.
    auto reach_of = [&](const json& o, const std::string& p, std::string& river, std::string& reach) {
        river = need_str(o, p, "river");
        reach = need_str(o, p, "reach");
        if (!reach_names.count({river, reach})) fail(key(p, "reach"), unknown_reach(reach_names, river, reach));
    };
    if (j.contains("modified_puls")) {
        const json& mp = member(j, "modified_puls");
        if (!mp.is_object()) fail("modified_puls", "must be an object");
        if (mp.contains("tailwater")) {
            if (!member(mp, "tailwater").is_boolean()) fail("modified_puls.tailwater", "must be true or false");
            d.modified_puls_tailwater = member(mp, "tailwater").get<bool>();
        }
        const json& a = need_array(mp, "modified_puls", "routings", true);
        for (std::size_t i = 0; i < a.size(); ++i) {
            const std::string p = idx("modified_puls.routings", i);
            ModifiedPuls r;
            reach_of(a[i], p, r.river, r.reach);
            r.from_station = need_str(a[i], p, "from_station");
            r.to_station = need_str(a[i], p, "to_station");
            const json& t = need_array(a[i], p, "tables", true);
            for (std::size_t k = 0; k < t.size(); ++k) {
                const std::string tp = idx(key(p, "tables"), k);
                if (!t[k].is_array() || t[k].empty()) fail(tp, "must be a list of [flow, water surface]");
                std::vector<std::pair<double, double>> tab;
                for (std::size_t q = 0; q < t[k].size(); ++q) {
                    auto v = pair_of(t[k][q], idx(tp, q));
                    // The first flow must be above zero and each later one above the one before
                    // it, so flows are positive throughout a table.
                    if (v.first <= 0 || (!tab.empty() && v.first <= tab.back().first)) fail(idx(tp, q), "flows must be positive and rise");
                    tab.push_back(v);
                }
                // The tables are compared with the first one in number of rows, so an odd table is
                // reported at its own place in the list.
                if (!r.tables.empty() && tab.size() != r.tables.front().size()) fail(tp, "every table needs the same profiles");
                r.tables.push_back(tab);
            }
            d.modified_puls.push_back(r);
        }
    }

    if (j.contains("encroachments")) {
        const json& a = need_array(j, "", "encroachments", false);
        for (std::size_t i = 0; i < a.size(); ++i) {
            const std::string p = idx("encroachments", i);
            Encroachment e;
            reach_of(a[i], p, e.river, e.reach);
            e.station = need_str(a[i], p, "station");
            e.option = value_of(a[i], "option", false);
            e.value_a = opt_num(a[i], p, "value_a", 0);
            e.value_b = opt_num(a[i], p, "value_b", 0);
            e.method = opt_int(a[i], p, "method", 0);
            if (e.method < -1 || e.method > 5) fail(key(p, "method"), "must be -1 to 5");
            if (a[i].contains("values")) {
                auto v = pair_of(member(a[i], "values"), key(p, "values"));
                e.value_1 = v.first;
                e.value_2 = v.second;
            }
            d.encroachments.push_back(e);
        }
    }
    if (j.contains("observed_water_surfaces")) {
        const json& a = need_array(j, "", "observed_water_surfaces", false);
        for (std::size_t i = 0; i < a.size(); ++i) {
            const std::string p = idx("observed_water_surfaces", i);
            ObservedWaterSurface o;
            reach_of(a[i], p, o.river, o.reach);
            o.station = need_str(a[i], p, "station");
            o.value = opt_num(a[i], p, "value", 0);
            // Either a rating or a single water surface; without a rating the water surface is
            // required. A wsel beside a rating stays unread and is refused.
            if (a[i].contains("rating")) o.rating = rating_of(a[i], p, "rating", 100);
            else o.wsel = need_num(a[i], p, "wsel");
            d.observed_water_surfaces.push_back(o);
        }
    }
    if (j.contains("roughness_tables")) {
        const json& rt = member(j, "roughness_tables");
        if (!rt.is_object()) fail("roughness_tables", "must be an object");
        for (const char* which : {"geometry", "plan"}) {
            if (!rt.contains(which)) continue;
            const json& a = need_array(rt, "roughness_tables", which, false);
            for (std::size_t i = 0; i < a.size(); ++i) {
                const std::string p = idx(key("roughness_tables", which), i);
                RoughnessTable t;
                reach_of(a[i], p, t.river, t.reach);
                t.from_station = need_str(a[i], p, "from_station");
                t.to_station = need_str(a[i], p, "to_station");
                // The two tests are equal when both keys are there and when neither is, so one
                // comparison covers both faults.
                if (a[i].contains("by_flow") == a[i].contains("by_date")) fail(key(p, "by_flow"), "give by_flow or by_date");
                if (a[i].contains("by_flow")) {
                    const json& f = need_array(a[i], p, "by_flow", true);
                    if (f.size() > 50) fail(key(p, "by_flow"), "more than 50 points");
                    for (std::size_t k = 0; k < f.size(); ++k) {
                        auto v = pair_of(f[k], idx(key(p, "by_flow"), k));
                        if (!t.by_flow.empty() && v.first <= t.by_flow.back().first) fail(idx(key(p, "by_flow"), k), "flows out of order (must rise)");
                        if (v.second <= 0) fail(idx(key(p, "by_flow"), k), "non-positive factor");
                        t.by_flow.push_back(v);
                    }
                } else {
                    t.seasonal = true;
                    const json& f = need_array(a[i], p, "by_date", true);
                    if (f.size() > 50) fail(key(p, "by_date"), "more than 50 points");
                    for (std::size_t k = 0; k < f.size(); ++k) {
                        const std::string kp = idx(key(p, "by_date"), k);
                        if (!f[k].is_array() || f[k].size() != 3 || !f[k][0].is_number_integer() || !f[k][1].is_number_integer())
                            fail(kp, "must be [month, day, factor] with whole month and day");
                        const int mo = f[k][0].get<int>(), dy = f[k][1].get<int>();
                        if (mo < 1 || mo > 12 || dy < 1 || dy > 31) fail(kp, "not a month and day");
                        const double fac = num(f[k][2], idx(kp, 2));
                        if (fac <= 0) fail(idx(kp, 2), "non-positive factor");
                        // Month and day are whole numbers in the description but are stored as
                        // doubles, so that the three fit into one array with the factor.
                        t.by_date.push_back({static_cast<double>(mo), static_cast<double>(dy), fac});
                    }
                }
                (std::string(which) == "geometry" ? d.roughness_geometry : d.roughness_plan).push_back(t);
            }
        }
    }
    if (j.contains("calibration")) {
        // Has to come after the roughness tables and the observed series, because the sets refer
        // to both by position.
        const json& c = member(j, "calibration");
        const std::string cp = "calibration";
        Calibration cal;
        cal.max_trials = opt_int(c, cp, "max_trials", 10);
        if (cal.max_trials < 0) fail(key(cp, "max_trials"), "must not be negative");
        cal.adjustment_limit = nonneg_num(c, cp, "adjustment_limit", 0.1);
        cal.max_value = opt_num(c, cp, "max_value", 2);
        cal.min_value = opt_num(c, cp, "min_value", 0.5);
        if (cal.max_value < cal.min_value) fail(key(cp, "max_value"), "below the smallest value");
        cal.tolerance = positive_num(c, cp, "tolerance");
        cal.average_error = value_of(c, "average_error", true);
        cal.squared_error = value_of(c, "squared_error", false);
        cal.sequential = value_of(c, "sequential", false);
        cal.start = nonneg_num(c, cp, "start", 0);
        // Defaults to the start, so a period that gives neither is 0 to 0.
        cal.end = opt_num(c, cp, "end", cal.start);
        if (cal.end < cal.start) fail(key(cp, "end"), "the period ends before it starts");
        const json& a = need_array(c, cp, "sets", true);
        for (std::size_t i = 0; i < a.size(); ++i) {
            const std::string sp2 = idx(key(cp, "sets"), i);
            CalibrationSet cs;
            cs.plan = value_of(a[i], "plan", false);
            cs.table = opt_int(a[i], sp2, "table", -1);
            if (!a[i].contains("table")) need(a[i], sp2, "table");
            // The plan flag chooses which of the two lists of tables the number refers to.
            const auto& tables = cs.plan ? d.roughness_plan : d.roughness_geometry;
            // Positions count from 0, so with two tables the valid numbers are 0 and 1. This test
            // also protects the access in the line below it.
            if (cs.table < 0 || cs.table >= static_cast<int>(tables.size())) fail(key(sp2, "table"), "no such roughness table");
            if (tables[static_cast<std::size_t>(cs.table)].seasonal) fail(key(sp2, "table"), "a calibration adjusts a table by flow");
            cs.observed = opt_int(a[i], sp2, "observed", -1);
            if (!a[i].contains("observed")) need(a[i], sp2, "observed");
            if (cs.observed < 0 || cs.observed >= static_cast<int>(d.observed.size())) fail(key(sp2, "observed"), "no such observed series");
            cal.sets.push_back(cs);
        }
        d.calibration = cal;
    }
    if (j.contains("ungaged")) {
        const json& u = member(j, "ungaged");
        d.ungaged.all_at_once = value_of(u, "all_at_once", false);
        d.ungaged.add_row = value_of(u, "add_row", false);
        d.ungaged.max_passes = opt_int(u, "ungaged", "max_passes", 5);
        if (d.ungaged.max_passes < 1) fail("ungaged.max_passes", "must be at least 1");
        // Required as soon as the block is given, while the other settings have defaults.
        d.ungaged.tolerance = positive_num(u, "ungaged", "tolerance");
    }

    const json& s = need(j, "", "simulation");
    const std::string sp = "simulation";
    d.sim.start = need_str(s, sp, "start");
    check_date_time(d.sim.start, key(sp, "start"));
    d.sim.end = need_str(s, sp, "end");
    check_date_time(d.sim.end, key(sp, "end"));
    // Compared in minutes, and equal times are refused, so the window has a positive length.
    if (date_minutes(d.sim.end) <= date_minutes(d.sim.start)) fail(key(sp, "end"), "the window ends before it starts");
    // The field's own starting value serves as the default and is passed through check_interval as
    // well. The three output intervals follow the same pattern.
    d.sim.interval = opt_str(s, sp, "interval", d.sim.interval);
    check_interval(d.sim.interval, key(sp, "interval"));
    d.sim.hydrograph_output = opt_str(s, sp, "hydrograph_output", d.sim.hydrograph_output);
    check_interval(d.sim.hydrograph_output, key(sp, "hydrograph_output"));
    d.sim.detailed_output = opt_str(s, sp, "detailed_output", d.sim.detailed_output);
    check_interval(d.sim.detailed_output, key(sp, "detailed_output"));
    d.sim.mapping_output = opt_str(s, sp, "mapping_output", d.sim.mapping_output);
    check_interval(d.sim.mapping_output, key(sp, "mapping_output"));
    d.sim.warmup_step = opt_num(s, sp, "warmup_step", 0);
    d.sim.warmup_steps = opt_int(s, sp, "warmup_steps", 0);
    if (d.sim.warmup_steps < 0) fail(key(sp, "warmup_steps"), "must not be negative");
    d.sim.theta = opt_num(s, sp, "theta", 1.0);
    if (d.sim.theta < 0.5 || d.sim.theta > 1.0) fail(key(sp, "theta"), "must lie between 0.5 and 1");
    d.sim.theta_warmup = opt_num(s, sp, "theta_warmup", 1.0);
    if (d.sim.theta_warmup < 0.5 || d.sim.theta_warmup > 1.0) fail(key(sp, "theta_warmup"), "must lie between 0.5 and 1");
    d.sim.friction_slope_method = opt_int(s, sp, "friction_slope_method", 1);
    if (d.sim.friction_slope_method < 0 || d.sim.friction_slope_method > 4) fail(key(sp, "friction_slope_method"), "must be 0 to 4");
    // A null is treated as absent here, so the setting keeps its starting value; anything else but
    // true or false is refused.
    if (s.contains("mixed_regime") && !member(s, "mixed_regime").is_null()) {
        if (!member(s, "mixed_regime").is_boolean()) fail(key(sp, "mixed_regime"), "must be true or false");
        d.sim.mixed_regime = member(s, "mixed_regime").get<bool>();
    }
    d.sim.max_iterations = opt_int(s, sp, "max_iterations", 20);
    if (d.sim.max_iterations < 1) fail(key(sp, "max_iterations"), "must be at least 1");
    d.sim.iter_ratio_max = opt_int(s, sp, "iteration_ratio_max", 0);
    d.sim.dz_max_abort = opt_num(s, sp, "dz_max_abort", 100);
    d.sim.tol_wsel = opt_num(s, sp, "tolerance_wsel", 0.02);
    d.sim.tol_storage = opt_num(s, sp, "tolerance_storage", 0.05);
    d.sim.tol_flow = opt_num(s, sp, "tolerance_flow", 0);
    // The tolerances for water surface and storage must be positive. The one for flow may be 0,
    // which is its default.
    if (d.sim.tol_wsel <= 0) fail(key(sp, "tolerance_wsel"), "must be positive");
    if (d.sim.tol_storage <= 0) fail(key(sp, "tolerance_storage"), "must be positive");
    d.sim.weir_stability = opt_num(s, sp, "weir_stability", 2);
    d.sim.spill_stability = opt_num(s, sp, "spill_stability", 2);
    d.sim.weir_submergence_exponent = opt_num(s, sp, "weir_submergence_exponent", 0);
    d.sim.gate_submergence_exponent = opt_num(s, sp, "gate_submergence_exponent", 0);
    // Pairs each key with the value just read, so the error can name the one that failed.
    for (const auto& [k, v] : {std::pair<const char*, double>{"weir_submergence_exponent", d.sim.weir_submergence_exponent},
                               {"gate_submergence_exponent", d.sim.gate_submergence_exponent}})
        if (v < 0) fail(key(sp, k), "must not be negative");
    if (s.contains("adaptive")) {
        const json& a = member(s, "adaptive");
        const std::string ap = key(sp, "adaptive");
        AdaptiveStep ad;
        ad.max_halving = opt_int(a, ap, "max_halving", 0);
        ad.max_doubling = opt_int(a, ap, "max_doubling", 0);
        ad.count_to_double = opt_int(a, ap, "count_to_double", 0);
        if (ad.max_halving < 0 || ad.max_halving > 30) fail(key(ap, "max_halving"), "must be 0 to 30");
        if (ad.max_doubling < 0 || ad.max_doubling > 30) fail(key(ap, "max_doubling"), "must be 0 to 30");
        ad.max_courant = opt_num(a, ap, "max_courant", 1.0);
        ad.min_courant = opt_num(a, ap, "min_courant", 0.5);
        if (ad.max_courant <= 0) fail(key(ap, "max_courant"), "must be positive");
        ad.method = opt_str(a, ap, "method", ad.method);
        if (ad.method.size() > 32) fail(key(ap, "method"), "longer than 32 characters");
        d.sim.adaptive = ad;
    }
    if (s.contains("detailed_window")) {
        const json& w = member(s, "detailed_window");
        const std::string wp = key(sp, "detailed_window");
        const double start = need_num(w, wp, "start"), end = need_num(w, wp, "end");
        // A window whose start and end are equal is accepted here, unlike the one for time slicing
        // below, which needs a length.
        if (end < start) fail(key(wp, "end"), "the window ends before it starts");
        d.sim.detailed_window = std::pair{start, end};
    }
    if (s.contains("froude_reduction") && !member(s, "froude_reduction").is_null()) {
        const json& f = member(s, "froude_reduction");
        const std::string fp = key(sp, "froude_reduction");
        Simulation::FroudeReduction fr;
        fr.power = positive_num(f, fp, "power");
        fr.max_froude = positive_num(f, fp, "max_froude");
        fr.ratio = opt_num(f, fp, "ratio", 1.0);
        if (fr.ratio < 0 || fr.ratio > 1) fail(key(fp, "ratio"), "must lie between 0 and 1");
        d.sim.froude_reduction = fr;
    }
    if (s.contains("time_slicing")) {
        const json& t = member(s, "time_slicing");
        const std::string tp = key(sp, "time_slicing");
        TimeSlicing ts;
        ts.min_step = positive_num(t, tp, "min_step");
        ts.iteration_limit = opt_int(t, tp, "iteration_limit", 0);
        // The default of 0 would fail the next test with a message about the range; asking need()
        // first reports an absent key as missing.
        if (!t.contains("iteration_limit")) need(t, tp, "iteration_limit");
        if (ts.iteration_limit < 1) fail(key(tp, "iteration_limit"), "must be at least 1");
        if (t.contains("window")) {
            const json& w = member(t, "window");
            const std::string wp = key(tp, "window");
            ts.window = true;
            ts.window_start = need_num(w, wp, "start");
            ts.window_end = need_num(w, wp, "end");
            if (ts.window_end <= ts.window_start) fail(key(wp, "end"), "the window ends before it starts");
            ts.window_step = positive_num(w, wp, "step");
        }
        d.sim.time_slicing = ts;
    }
    if (s.contains("plan_hdf")) {
        const json& h = member(s, "plan_hdf");
        const std::string hp = key(sp, "plan_hdf");
        PlanHdfSettings& p = d.sim.plan_hdf;
        // A boolean reader that takes null as absent and reports a wrong type as a field error,
        // neither of which value_of does.
        auto flag = [&](const char* k, bool dflt) {
            mark(h, k);
            auto it = h.find(k);
            if (it == h.end() || it->is_null()) return dflt;
            if (!it->is_boolean()) fail(key(hp, k), "must be true or false");
            return it->get<bool>();
        };
        p.sparse_solver = flag("sparse_solver", false);
        p.solver_cores = opt_int(h, hp, "solver_cores", 0);
        p.methodology = line_text(opt_str(h, hp, "methodology", p.methodology), key(hp, "methodology"), 32);
        if (h.contains("step_divisors")) {
            const json& a = need_array(h, hp, "step_divisors", false);
            for (std::size_t i = 0; i < a.size(); ++i) {
                const std::string ip = idx(key(hp, "step_divisors"), i);
                // The second entry has to be an integer in JSON terms, so [0.5, 4] passes and
                // [0.5, 4.0] does not.
                if (!a[i].is_array() || a[i].size() != 2 || !a[i][1].is_number_integer())
                    fail(ip, "must be [days, divisor]");
                p.step_divisors.emplace_back(num(a[i][0], ip), a[i][1].get<int>());
            }
        }
        p.write_warmup = flag("write_warmup", false);
        p.flush_buffer = flag("flush_buffer", false);
        p.write_time_slices = flag("write_time_slices", false);
        p.chunk_size = opt_num(h, hp, "chunk_size", 1.0);
        p.compression = opt_int(h, hp, "compression", 1);
        p.fixed_rows = opt_int(h, hp, "fixed_rows", 1);
        p.spatial_parts = opt_int(h, hp, "spatial_parts", 1);
        p.use_max_rows = opt_int(h, hp, "use_max_rows", 0);
    }
    parse_store_output(s, sp, d.sim);
    if (s.contains("output_locations")) {
        const json& a = need_array(s, sp, "output_locations", false);
        for (std::size_t i = 0; i < a.size(); ++i) d.sim.output_locations.push_back(str(a[i], idx(key(sp, "output_locations"), i)));
    }

    // The hydrographs of the reach ends and the lateral inflows cover the window.
    const double window_h = static_cast<double>(date_minutes(d.sim.end) - date_minutes(d.sim.start)) / 60.0;
    if (s.contains("restart") && !member(s, "restart").is_null()) {
        const json& r = member(s, "restart");
        const std::string rp = key(sp, "restart");
        if (!r.is_object()) fail(rp, "must be an object");
        RestartOptions& o = d.sim.restart;
        if (r.contains("write_at") && !member(r, "write_at").is_null()) {
            o.write_at = hours_of(member(r, "write_at"), key(rp, "write_at"));
            // The small slack allows for rounding when minutes are turned into fractions of an
            // hour, so a time exactly at the end of the window is not refused.
            if (*o.write_at < 0 || *o.write_at > window_h + 1.0e-6)
                fail(key(rp, "write_at"), "outside the simulation window (0 to " + hours_text(window_h) + " h)");
        }
        o.every = nonneg_num(r, rp, "every", 0);
        // An interval of 0 means no repetition and needs no first time.
        if (o.every > 0 && !o.write_at) fail(key(rp, "every"), "repeated restart files start at write_at");
        if (r.contains("at_end") && !member(r, "at_end").is_null()) {
            if (!member(r, "at_end").is_boolean()) fail(key(rp, "at_end"), "must be true or false");
            o.at_end = member(r, "at_end").get<bool>();
        }
        o.start_from = line_text(opt_str(r, rp, "start_from", ""), key(rp, "start_from"), 511);
        // As for the store file, the text is refused for being blank only when the key was
        // written, since an absent key gives an empty text too.
        if (r.contains("start_from") && o.start_from.find_first_not_of(' ') == std::string::npos)
            fail(key(rp, "start_from"), "must not be blank");
    }
    for (std::size_t r = 0; r < d.reaches.size(); ++r) {
        for (const ReachEnd* e : {&d.reaches[r].upstream, &d.reaches[r].downstream}) {
            // The other kinds of reach end carry no series of their own.
            if (e->kind != EndKind::flow_hydrograph && e->kind != EndKind::stage_hydrograph && e->kind != EndKind::stage_and_flow)
                continue;
            // Uses the path recorded for the reach. The address of the end tells whether it is the
            // upstream or the downstream one.
            const std::string ep = key(reach_paths[r], e == &d.reaches[r].upstream ? "upstream" : "downstream");
            check_series_reaches_window_end(e->series, key(ep, "series"), window_h);
        }
    }
    for (std::size_t i = 0; i < d.laterals.size(); ++i)
        check_series_reaches_window_end(d.laterals[i].series, key(idx("lateral_inflows", i), "series"), window_h);

    if (j.contains("custom_flags")) {
        const json& a = need_array(j, "", "custom_flags", false);
        for (std::size_t i = 0; i < a.size(); ++i) {
            const std::string p = idx("custom_flags", i);
            CustomFlag f;
            // A flag may be a bare text or an object with a keyword and values. The path for
            // errors differs accordingly and is worked out after the branch.
            if (a[i].is_string()) {
                f.keyword = a[i].get<std::string>();
            } else {
                f.keyword = need_str(a[i], p, "keyword");
                if (a[i].contains("values")) {
                    const json& v = need_array(a[i], p, "values", false);
                    for (std::size_t k = 0; k < v.size(); ++k) {
                        const std::string vp = idx(key(p, "values"), k);
                        // Integers are written without a decimal point and reals with one, so 5
                        // and 5.0 in the description come out differently: "5" and "5.".
                        if (v[k].is_number_integer()) {
                            f.values.push_back(std::to_string(v[k].get<long long>()));
                        } else if (v[k].is_number()) {
                            // A real value line needs a decimal point.
                            char buf[64];
                            std::snprintf(buf, sizeof buf, "%.9G", num(v[k], vp));
                            std::string s = buf;
                            // The format drops the point of a whole number, so it is put back: 5.0
                            // prints as "5" and becomes "5.", and 1e20 prints as "1E+20" and
                            // becomes "1.E+20". A text that has a point already, such as "2.5", is
                            // left alone.
                            if (s.find_first_of(".E") == std::string::npos) s += ".";
                            else if (s.find('.') == std::string::npos) s.insert(s.find('E'), ".");
                            f.values.push_back(s);
                        } else {
                            fail(vp, "must be a number");
                        }
                    }
                }
            }
            const std::string kp = a[i].is_string() ? p : key(p, "keyword");
            if (f.keyword.empty()) fail(kp, "missing value (empty keyword)");
            // Called for its checks alone; the text it returns is the same keyword.
            line_text(f.keyword, kp, 64);
            d.custom_flags.push_back(f);
        }
    }

    if (j.contains("breach_models")) {
        const json& a = need_array(j, "", "breach_models", false);
        for (std::size_t i = 0; i < a.size(); ++i) {
            const std::string p = idx("breach_models", i);
            BreachModelFile f;
            f.file = need_str(a[i], p, "file");
            if (f.file != "DL_BREACH.TXT" && f.file != "DL_QUAMOR.TXT")
                fail(key(p, "file"), "must be \"DL_BREACH.TXT\" or \"DL_QUAMOR.TXT\"");
            const json& cards = need_array(a[i], p, "cards", true);
            for (std::size_t k = 0; k < cards.size(); ++k) {
                const std::string cp = idx(key(p, "cards"), k);
                if (cards[k].is_string()) {
                    const std::string c = cards[k].get<std::string>();
                    // A text entry is kept as it stands, so it has to be a comment. Data lines are
                    // given as lists and are put together below.
                    if (c.empty() || c[0] != '!') fail(cp, "a text entry must be a comment starting with \"!\"");
                    f.lines.push_back(line_text(c, cp, 200));
                    continue;
                }
                if (!cards[k].is_array() || cards[k].empty() || !cards[k][0].is_string())
                    fail(cp, "must be a comment or [keyword, number, ...]");
                std::string line = line_text(cards[k][0].get<std::string>(), idx(cp, 0), 34);
                // A blank inside the keyword would shift the numbers that follow it on the line,
                // which are separated by blanks.
                if (line.empty() || line.find(' ') != std::string::npos) fail(idx(cp, 0), "must be one word");
                // Starts after the keyword. An entry of the word KEY with 3 and 2.5 becomes the
                // line "KEY 3 2.5". A keyword without numbers is accepted.
                for (std::size_t v = 1; v < cards[k].size(); ++v) {
                    char buf[64];
                    if (cards[k][v].is_number_integer()) std::snprintf(buf, sizeof buf, "%lld", cards[k][v].get<long long>());
                    else std::snprintf(buf, sizeof buf, "%.9G", num(cards[k][v], idx(cp, v)));
                    line += std::string(" ") + buf;
                }
                f.lines.push_back(line);
            }
            // Compares with the files accepted before this one, so the second entry of the same
            // name is reported.
            for (const BreachModelFile& g : d.breach_models)
                if (g.file == f.file) fail(key(p, "file"), "given twice");
            d.breach_models.push_back(f);
        }
    }

    if (j.contains("table")) {
        const json& t = member(j, "table");
        d.table.rows = opt_int(t, "table", "rows", 100);
        if (d.table.rows < 2 || d.table.rows > 100000) fail("table.rows", "must be 2 to 100000");
        d.table.height = opt_num(t, "table", "height", 0);
        if (d.table.height < 0) fail("table.height", "must not be negative");
    }
    if (j.contains("settings_2d"))
        d.settings_2d = std::make_shared<const Settings2D>(parse_settings_2d(member(j, "settings_2d"), "settings_2d"));
    // These two take the whole Description, so they come after the areas, structures and reaches
    // have been filled.
    check_links_2d(d);
    place_tailwaters_2d(d);
    // Read last because it is given the Description as filled so far.
    if (j.contains("sediment")) d.sediment = std::make_shared<const Sediment>(parse_sediment(member(j, "sediment"), "sediment", d));
    return d;
}

namespace {

// The description read with its keys tracked in `read`; `suggest` lets need() report a
// missing required key with an unread key near it.
Description parse_tracked(const json& j, const std::string& base_dir, ReadKeys& read, bool suggest) {
    // Sets the shared tracking variables and puts them back in its destructor, so that they are
    // also cleared when a check throws. Otherwise read_keys would go on pointing at a set that no
    // longer exists.
    struct Track {
        Track(ReadKeys* r, bool suggest, const std::string& dir) {
            read_keys = r;
            suggest_near_keys = suggest;
            description_dir = dir;
        }
        ~Track() {
            read_keys = nullptr;
            suggest_near_keys = false;
            description_dir.clear();
        }
    } track(&read, suggest, base_dir);
    // A faulty value ends the parse here, so unknown keys are reported only for a description
    // whose values pass. The caller's set keeps what was read up to a throw, and parse_near_keys
    // relies on that.
    Description d = parse_checked(j);
    refuse_unread(j, "", read);
    return d;
}

// The JSON pointer of the value at address `target` inside v ("" for v itself); false when
// it is not there.
bool pointer_of(const json& v, const json* target, std::string& ptr) {
    // Compares addresses, not contents, because a description can hold several equal objects and
    // just one of them is meant.
    if (&v == target) return true;
    // The length before each branch; cutting back to it after a failed branch lets one string
    // serve the whole search. When nothing is found the text is left as it was passed in.
    const std::size_t at = ptr.size();
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) {
            ptr += "/" + pointer_token(it.key());
            if (pointer_of(it.value(), target, ptr)) return true;
            ptr.resize(at);
        }
    } else if (v.is_array()) {
        for (std::size_t i = 0; i < v.size(); ++i) {
            ptr += "/" + std::to_string(i);
            if (pointer_of(v[i], target, ptr)) return true;
            ptr.resize(at);
        }
    }
    return false;
}

}  // namespace

// The place a field names in the modeller's terms: the river, reach, cross section (by
// station), junction, storage area or structure it lies in, read from the description by
// the list positions of the field's dotted path or JSON pointer ("" when it names none).
std::string place_of(const json& j, const std::string& field) {
    static const std::map<std::string, std::pair<const char*, const char*>> named = {
        {"rivers", {"river", "name"}},
        {"reaches", {"reach", "name"}},
        {"cross_sections", {"cross section", "station"}},
        {"junctions", {"junction", "name"}},
        {"storage_areas", {"storage area", "name"}},
        {"structures", {"structure", "name"}}};
    // the path's steps: keys, and list positions as numbers
    std::vector<std::string> steps;
    // The errors come in two forms: the value checks give paths such as "rivers[0].name", the
    // unknown keys give pointers such as "/rivers/0/nmae". Both are turned into the same steps:
    // rivers, 0, and the key.
    if (!field.empty() && field[0] == '/') {
        std::size_t i = 1;
        while (i <= field.size()) {
            // find() returns the largest size when no slash is left, and the smaller of the two is
            // then the end of the text.
            const std::size_t e = std::min(field.find('/', i), field.size());
            std::string t = field.substr(i, e - i), u;
            // Undoes pointer_token: "~1" becomes a slash and "~0" a tilde, so the step equals the
            // key in the description again.
            for (std::size_t k = 0; k < t.size(); ++k)
                u += t[k] == '~' && k + 1 < t.size() ? (t[++k] == '1' ? '/' : '~') : t[k];
            steps.push_back(u);
            i = e + 1;
        }
    } else {
        std::string cur;
        for (char c : field) {
            // Brackets and dots both end a step. The empty pieces between "]" and "." are dropped,
            // so "rivers[0].name" gives three steps.
            if (c == '.' || c == '[' || c == ']') {
                if (!cur.empty()) steps.push_back(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        if (!cur.empty()) steps.push_back(cur);
    }
    std::string place, list;
    const json* at = &j;
    // Follows the steps through the description as far as they lead. The last key met is
    // remembered, so that a position after it can be named by its kind of list.
    for (const std::string& t : steps) {
        if (at->is_object() && at->contains(t)) {
            list = t;
            at = &at->at(t);
            continue;
        }
        // A step that is no list position ends the walk, and what has been collected so far is
        // kept. At most nine digits keep the conversion within range.
        if (!at->is_array() || t.empty() || t.find_first_not_of("0123456789") != std::string::npos || t.size() > 9) break;
        const std::size_t pos = static_cast<std::size_t>(std::stoul(t));
        if (pos >= at->size()) break;
        at = &at->at(pos);
        const auto it = named.find(list);
        if (it != named.end() && at->is_object() && at->contains(it->second.second)) {
            const json& v = at->at(it->second.second);
            const std::string text = v.is_string() ? v.get<std::string>() : v.is_number() ? v.dump() : std::string();
            // The parts are joined from the outside in, for example "river Main, reach Upper,
            // cross section 1200" for a field inside that section. An entry whose name is empty or
            // is neither text nor number is passed over.
            if (!text.empty()) place += (place.empty() ? "" : ", ") + std::string(it->second.first) + " " + text;
        }
    }
    return place;
}

// A required key that is missing beside an unread key near it: the description is read
// again with the near key's value given to the required key as well. When that value fits
// the required key and the parser does not read the near key then either, the near key is
// refused as unknown (a misspelling of the required one); otherwise the required key is
// reported missing.
static Description parse_near_keys(const json& j, const std::string& base_dir) {
    // The first parse, in which need() may suspect a misspelt key. Any error other than
    // MissingNearKey passes straight through to parse_description.
    try {
        ReadKeys read;
        return parse_tracked(j, base_dir, read, true);
    } catch (const MissingNearKey& e) {
        std::string ptr;
        // Thrown anew as a plain DescriptionError, so that callers do not meet the internal type
        // with its address.
        if (!pointer_of(j, e.object, ptr)) throw DescriptionError(e.field(), e.reason());
        // The trial works on a copy, and the description passed in stays as the modeller wrote it.
        json repaired = j;
        json& o = repaired.at(json::json_pointer(ptr));
        o[e.wanted] = o.at(e.given);
        // A new set, because the entries go by address and the objects of the copy have other
        // addresses than those of the description.
        ReadKeys read;
        bool fits = true;
        try {
            parse_tracked(repaired, base_dir, read, false);
        } catch (const DescriptionError& r) {
            // refused at the required key or inside it: the value is not one for that key
            const std::string& f = r.field();
            // rfind with position 0 tests whether the text starts with the given one. An error at
            // "shape.height" or at "shape.height[0]" speaks against the guess, while an error
            // elsewhere says nothing about this key.
            fits = !(f == e.field() || f.rfind(e.field() + ".", 0) == 0 || f.rfind(e.field() + "[", 0) == 0);
        } catch (const std::exception&) {
            // what else the description holds is reported once the key is mended
        }
        // If the second parse reads the near key, that key has a meaning of its own and the
        // required one is simply missing. For a shape with "hieght": 3 the copy gets height 3,
        // "hieght" stays unread, and it is reported as the misspelling.
        if (!fits || read.count({&o, e.given})) throw DescriptionError(e.field(), e.reason());
        fail(ptr + "/" + pointer_token(e.given), "unknown key (did you mean \"" + e.wanted + "\"? it is required here)");
    }
}

// Every error names its field, and the river, reach, cross section or structure it lies in.
Description parse_description(const json& j, const std::string& base_dir) {
    try {
        // place_of is given j itself and not the trial copy, whose paths are the same for the list
        // positions it follows.
        return parse_near_keys(j, base_dir);
    } catch (const DescriptionError& e) {
        const std::string place = place_of(j, e.field());
        // Rethrows the error unchanged when no place is found or when it already carries one.
        if (place.empty() || !e.place().empty()) throw;
        throw DescriptionError(e.field(), e.reason(), place);
    }
}

Description load_description(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw DescriptionError(path, "cannot open the description file");
    json j;
    try {
        // Syntax faults are turned into a DescriptionError that names the file, since there is no
        // field to name yet.
        j = json::parse(in);
    } catch (const json::parse_error& e) {
        throw DescriptionError(path, std::string("not valid JSON: ") + e.what());
    }
    // The file's folder becomes the base for relative paths in the description. For a bare file
    // name the folder is empty, and input_path then leaves such paths to the working directory.
    return parse_description(j, std::filesystem::path(path).parent_path().string());
}

namespace json_in {
// These functions make the helpers of the unnamed namespaces available to other source files. They
// share the same key tracking, so a key read through them counts as read. The planbuilder:: prefix
// is needed: without it each function would find its own name first and call itself.
void fail(const std::string& field, const std::string& reason) { planbuilder::fail(field, reason); }
std::string key(const std::string& path, const std::string& k) { return planbuilder::key(path, k); }
std::string idx(const std::string& path, std::size_t i) { return planbuilder::idx(path, i); }
const json& member(const json& o, const std::string& k) { return planbuilder::member(o, k); }
const json& need(const json& o, const std::string& path, const std::string& k) { return planbuilder::need(o, path, k); }
const json& need_array(const json& o, const std::string& path, const std::string& k, bool nonempty) {
    return planbuilder::need_array(o, path, k, nonempty);
}
double num(const json& v, const std::string& path) { return planbuilder::num(v, path); }
double opt_num(const json& o, const std::string& path, const std::string& k, double dflt) {
    return planbuilder::opt_num(o, path, k, dflt);
}
int opt_int(const json& o, const std::string& path, const std::string& k, int dflt) {
    return planbuilder::opt_int(o, path, k, dflt);
}
std::string opt_str(const json& o, const std::string& path, const std::string& k, const std::string& dflt) {
    return planbuilder::opt_str(o, path, k, dflt);
}
std::string name_field(const std::string& s, const std::string& path, std::size_t width) {
    return planbuilder::name_field(s, path, width);
}
std::pair<double, double> pair_of(const json& v, const std::string& path) { return planbuilder::pair_of(v, path); }
std::pair<double, double> series_point(const json& v, const std::string& path) { return planbuilder::series_point(v, path); }
std::string input_path(const std::string& file) {
    const std::filesystem::path f(file);
    // Absolute names are returned as they are. With the description in "runs", the name "a.txt"
    // becomes "a.txt" inside "runs". The folder is known only while parse_tracked is active, so a
    // path has to be resolved during the parse and not afterwards.
    if (f.is_absolute() || planbuilder::description_dir.empty()) return file;
    return (std::filesystem::path(planbuilder::description_dir) / f).string();
}
void check_date_time(const std::string& s, const std::string& path) { planbuilder::check_date_time(s, path); }
std::vector<std::pair<double, double>> rating_of(const json& o, const std::string& path, const std::string& k,
                                                 std::size_t max_points) {
    return planbuilder::rating_of(o, path, k, max_points);
}
}  // namespace json_in

}  // namespace wep::planbuilder

namespace wep {
// The key tracker of a description being read is registered with the module state.
WEP_KEEP_INITIAL(planbuilder::read_keys, planbuilder::suggest_near_keys, planbuilder::description_dir,
                 planbuilder::window_start_minutes);
}  // namespace wep
