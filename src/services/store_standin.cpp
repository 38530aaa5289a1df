// Recording stand-in of the time-series store (see store_standin.h).
#include "services/store_standin.h"

#include "core/text.h"
#include "services/calendar.h"
#include "services/clock.h"
#include "core/state_reset.h"

namespace wep {

namespace store_standin {

namespace {
// Answers the time-series store's calls from memory: an entry point turns its arguments into texts
// and doubles, appends them to one shared list and returns a preset or fixed result. The list
// therefore holds the calls in the order they were made. A caller sets next_status or
// zgintl_answer beforehand, runs the code that uses the store, then inspects calls(). reset()
// separates one such run from the next, since the list and both settings otherwise persist.
std::vector<Call> g_calls;
// Default reply to zgintl: only the status is set, so the interval text and the value count keep
// what the caller passed in.
void no_standard_interval(int32_t, std::string&, int32_t&, int32_t& status) { status = -1; }

void record(std::string name, std::vector<std::string> texts, std::vector<double> numbers) {
    g_calls.push_back({std::move(name), std::move(texts), std::move(numbers)});
}
template <class T>
void append(std::vector<double>& to, std::span<const T> v, int32_t n) {
    // Stops at the shorter of n and the span, so n = 5 with 3 values adds 3 numbers, and a zero or
    // negative n adds none. The count recorded by the caller can thus exceed the values that
    // follow it.
    for (int32_t i = 0; i < n && static_cast<std::size_t>(i) < v.size(); ++i)
        to.push_back(static_cast<double>(v[static_cast<std::size_t>(i)]));
}
}  // namespace

// Not used up by a call: every later entry point that reports it returns the same value until it
// is changed or reset.
int32_t next_status = 0;
// Must hold a callable, since zgintl invokes it without a check and an empty std::function throws.
std::function<void(int32_t, std::string&, int32_t&, int32_t&)> zgintl_answer = no_standard_interval;

// Hands out the live list, not a copy. References to its elements may dangle after the next
// recorded call, because the vector can reallocate.
std::vector<Call>& calls() { return g_calls; }

void reset() {
    g_calls.clear();
    next_status = 0;
    zgintl_answer = no_standard_interval;
}

}  // namespace store_standin

using store_standin::record;
using store_standin::next_status;

void zset(std::string_view keyword, std::string_view cvalue, int32_t ivalue) {
    record("zset", {std::string(keyword), std::string(cvalue)}, {static_cast<double>(ivalue)});
}

void zopen(std::span<int32_t> /*ifltab*/, std::string_view filename, int32_t& status) {
    record("zopen", {std::string(filename)}, {});
    status = next_status;
}

void zclose(std::span<int32_t> /*ifltab*/) { record("zclose", {}, {}); }

void zgintl(int32_t& minutes, std::string& interval_text, int32_t& nvals, int32_t& status) {
    // Recorded before the answer runs, so the entry shows the values as passed in. The status is
    // read here too and needs a value on entry.
    record("zgintl", {interval_text}, {static_cast<double>(minutes), static_cast<double>(status)});
    store_standin::zgintl_answer(minutes, interval_text, nvals, status);
}

void zpath(std::string_view a, std::string_view b, std::string_view c, std::string_view d, std::string_view e,
           std::string_view f, std::string& pathname, int32_t& npath) {
    std::string p;
    // Trailing blanks are dropped and an empty part still leaves its slash: parts A and B followed
    // by four empty ones give "/A/B/////", 9 characters.
    for (std::string_view part : {a, b, c, d, e, f}) p += "/" + rtrim(part);
    p += "/";
    record("zpath", {p}, {});
    // The length is that of the full path, taken before it is fitted to the caller's string. The
    // size pathname has on entry decides how much of the path it receives, so it must be sized
    // beforehand.
    npath = static_cast<int32_t>(p.size());
    pathname = fit(p, pathname.size());
}

void zsrts(std::span<int32_t> /*ifltab*/, std::string_view pathname, std::string_view start_date,
           std::string_view start_time, int32_t nvals, std::span<const float> values, std::string_view units,
           std::string_view type, int32_t plan, int32_t& status) {
    // The two counts come first, so the data values start at index 2.
    std::vector<double> nums{static_cast<double>(nvals), static_cast<double>(plan)};
    store_standin::append(nums, values, nvals);
    record("zsrts",
           {std::string(pathname), std::string(start_date), std::string(start_time), std::string(units),
            std::string(type)},
           std::move(nums));
    status = next_status;
}

void zsits(std::span<int32_t> /*ifltab*/, std::string_view pathname, std::span<const int32_t> times,
           std::span<const float> values, int32_t npts, int32_t base_day, std::string_view units,
           std::string_view type, int32_t insert, int32_t& status) {
    // Times start at index 3 and values follow them directly: with npts = 2 and full spans, times
    // are at 3 and 4, values at 5 and 6.
    std::vector<double> nums{static_cast<double>(npts), static_cast<double>(base_day), static_cast<double>(insert)};
    store_standin::append(nums, times, npts);
    store_standin::append(nums, values, npts);
    record("zsits", {std::string(pathname), std::string(units), std::string(type)}, std::move(nums));
    status = next_status;
}

void zsitsxd(std::span<int32_t> /*ifltab*/, std::string_view pathname, std::span<const int32_t> times,
             std::span<const double> values, int32_t npts, int32_t base_day, std::span<const int32_t> /*flags*/,
             bool flags_given, std::string_view units, std::string_view type,
             std::span<const int32_t> /*user_header*/, int32_t nuhead, int32_t insert, int32_t& status) {
    // Five leading numbers here, so times start at index 5. Of the flags and the user header, only
    // the given switch and the header count are kept, not the contents.
    std::vector<double> nums{static_cast<double>(npts), static_cast<double>(base_day), flags_given ? 1.0 : 0.0,
                             static_cast<double>(nuhead), static_cast<double>(insert)};
    store_standin::append(nums, times, npts);
    store_standin::append(nums, values, npts);
    record("zsitsxd", {std::string(pathname), std::string(units), std::string(type)}, std::move(nums));
    status = next_status;
}

void zspd(std::span<int32_t> /*ifltab*/, std::string_view pathname, int32_t nord, int32_t ncurve, int32_t ihoriz,
          std::string_view x_units, std::string_view x_type, std::string_view y_units, std::string_view y_type,
          std::span<const float> values, std::span<const std::string> labels, bool label_switch,
          std::span<const int32_t> /*user_header*/, int32_t nuhead, int32_t plan, int32_t& status) {
    std::vector<double> nums{static_cast<double>(nord),   static_cast<double>(ncurve), static_cast<double>(ihoriz),
                             label_switch ? 1.0 : 0.0,    static_cast<double>(nuhead), static_cast<double>(plan)};
    // The values cover one column more than the curves: nord = 3 and ncurve = 2 take 9 numbers, at
    // indices 6 to 14.
    store_standin::append(nums, values, (ncurve + 1) * nord);
    std::vector<std::string> texts{std::string(pathname), std::string(x_units), std::string(x_type),
                                   std::string(y_units), std::string(y_type)};
    // With the switch on, the whole label span is recorded; no count limits it.
    if (label_switch)
        for (const std::string& l : labels) texts.push_back(l);
    record("zspd", std::move(texts), std::move(nums));
    status = next_status;
}

void zptpfd(std::span<int32_t> /*ifltab*/, std::string_view pathname, int32_t npath, int32_t nord, int32_t ncurve,
            int32_t ihoriz, std::string_view x_units, std::string_view y_units, std::string_view x_type,
            std::string_view y_type, std::span<const std::string> labels, int32_t nlabels,
            std::span<const float> values, int32_t plan, int32_t& status) {
    std::vector<double> nums{static_cast<double>(npath),  static_cast<double>(nord),    static_cast<double>(ncurve),
                             static_cast<double>(ihoriz), static_cast<double>(nlabels), static_cast<double>(plan)};
    store_standin::append(nums, values, (ncurve + 1) * nord);
    // Texts follow this routine's own argument order, units before types. Index 2 is therefore
    // y_units here but x_type in a zspd entry.
    std::vector<std::string> texts{std::string(pathname), std::string(x_units), std::string(y_units),
                                   std::string(x_type), std::string(y_type)};
    // Bounded by both nlabels and the span, while the recorded number stays nlabels as passed.
    for (int32_t i = 0; i < nlabels && static_cast<std::size_t>(i) < labels.size(); ++i)
        texts.push_back(labels[static_cast<std::size_t>(i)]);
    record("zptpfd", std::move(texts), std::move(nums));
    status = next_status;
}

void zchkpn(std::string_view pathname, int32_t npath, int32_t& status) {
    // The given length is recorded as it stands and is not compared with the path's real length.
    record("zchkpn", {std::string(pathname)}, {static_cast<double>(npath)});
    status = next_status;
}

void zdtype(std::span<int32_t> /*ifltab*/, std::string_view pathname, int32_t& nvals, bool& exists,
            std::string& type_text, int32_t& itype) {
    record("zdtype", {std::string(pathname)}, {});
    // The reply is the same for any path: no such record, no values, type 0. next_status plays no
    // part, and type_text keeps its length.
    nvals = 0;
    exists = false;
    type_text = fit("", type_text.size());
    itype = 0;
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(store_standin::g_calls, store_standin::zgintl_answer, store_standin::next_status);
}  // namespace wep
