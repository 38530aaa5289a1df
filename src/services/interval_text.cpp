// Interval texts to hours (and minutes); see interval_text.h.
//
// The number in front of the keyword is read in the precision of the routine:
// the single-precision form through jov_xreal (blanks, signs, digits, "." and E
// only), the double-precision form through xreal8 (blanks ignored anywhere).
#include "services/interval_text.h"

#include <array>
#include <string_view>

#include "services/store_wrappers.h"
#include "services/text_utils.h"

namespace wep {

namespace {

enum class Unit { month, week, day, hour, minute, second, none };

struct Keyword {
    std::size_t pos = std::string::npos;  // 0-based start of the keyword
    Unit unit = Unit::none;
};

// The first keyword present, in the order MON, WEEK, DAY, HOUR, MIN, SEC.
Keyword find_keyword(const std::string& text) {
    static constexpr std::array<std::pair<std::string_view, Unit>, 6> order = {
        {{"MON", Unit::month}, {"WEEK", Unit::week}, {"DAY", Unit::day}, {"HOUR", Unit::hour}, {"MIN", Unit::minute},
         {"SEC", Unit::second}}};
    for (const auto& [word, unit] : order) {
        const std::size_t p = text.find(word);
        if (p != std::string::npos) return {p, unit};
    }
    return {};
}

// The characters before the keyword (position 1 alone when the keyword comes first).
std::string_view number_part(const std::string& text, std::size_t keyword_pos) {
    return std::string_view(text).substr(0, keyword_pos == 0 ? 1 : keyword_pos);
}

}  // namespace

float jov_int_to_hr(std::string& text) {
    jov_upcase(text);
    const Keyword k = find_keyword(text);
    if (k.unit == Unit::month) return 744.0f;
    if (k.unit == Unit::week) return 168.0f;
    int32_t status;
    float n;
    if (k.unit == Unit::none) {
        n = jov_xreal(text, 1, lchar(text), status);
    } else {
        const std::string_view part = number_part(text, k.pos);
        n = jov_xreal(part, 1, static_cast<int32_t>(part.size()), status);
    }
    if (status != 0) return interval_unreadable;
    switch (k.unit) {
        case Unit::day: return n * 24.0f;
        case Unit::minute: return n / 60.0f;
        case Unit::second: return n / 3600.0f;
        default: return n;  // HOUR, or a plain number of hours
    }
}

void djov_int_to_hr(std::string& text, double& hours) {
    jov_upcase(text);
    const Keyword k = find_keyword(text);
    if (k.unit == Unit::month) {
        hours = 744.0;
        return;
    }
    if (k.unit == Unit::week) {
        hours = 168.0;
        return;
    }
    int32_t status;
    const double n = k.unit == Unit::none ? xreal8(text, status) : xreal8(number_part(text, k.pos), status);
    if (status != 0) {
        hours = static_cast<double>(interval_unreadable);
        return;
    }
    switch (k.unit) {
        case Unit::day: hours = n * 24.0; break;
        case Unit::minute: hours = n / 60.0; break;
        case Unit::second: hours = n / 3600.0; break;
        default: hours = n; break;
    }
}

int32_t jov_int_to_min(std::string& text) {
    std::string t = text;
    jov_upcase(t);
    struct Unit2 {
        std::string_view word;
        int32_t minutes;
    };
    for (Unit2 u : {Unit2{"DAY", 1440}, Unit2{"HOUR", 60}, Unit2{"MIN", 1}}) {
        const std::size_t p = t.find(u.word);
        if (p == std::string::npos) continue;
        int32_t status;
        const int32_t n = integer_no(number_part(t, p), status);
        return status != 0 ? -901 : n * u.minutes;
    }
    if (t.find("SEC") != std::string::npos) return -901;
    int32_t status;
    const int32_t n = integer_no(t, status);
    return status != 0 ? -901 : n;
}

bool check_jov_int(std::string& text) {
    const int32_t m = jov_int_to_min(text);
    for (int32_t s : {1, 3, 5, 10, 15, 20, 30, 60, 120, 180, 240, 360, 720, 1440})
        if (m == s) return true;
    return false;
}

std::string min_to_jov_int(int32_t minutes, int32_t& status) {
    status = 0;
    if (minutes > 0 && minutes < 60) return std::to_string(minutes) + "MIN";
    if (minutes > 0 && minutes % 60 == 0 && minutes / 60 < 24) return std::to_string(minutes / 60) + "HOUR";
    if (minutes > 0 && minutes % 1440 == 0 && minutes / 1440 < 100) return std::to_string(minutes / 1440) + "DAY";
    status = -1;
    return std::string(6, ' ');
}

}  // namespace wep
