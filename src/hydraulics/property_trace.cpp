// Trace of a property computation in the text output.
#include "hydraulics/property_trace.h"

#include <string>

#include "core/fortran_format.h"
#include "services/unit_table.h"

namespace wep {

namespace {

// Writes entries six to a line, each line indented by 8 blanks.
template <class Entry>
void listing(int unit, int n, Entry entry) {
    std::string line;
    int on_line = 0;
    for (int i = 1; i <= n; ++i) {
        if (on_line == 0) line = std::string(8, ' ');
        line += entry(i);
        // The count rises after each entry and returns to 0 at six, so the next entry starts a
        // fresh indented row. With n = 14 the rows hold 6, 6 and 2 entries.
        if (++on_line == 6) {
            units::write_line(unit, line);
            on_line = 0;
        }
    }
    // Writes the short last row. When n is 0 or a multiple of six nothing is pending, and no blank
    // row appears.
    if (on_line > 0) units::write_line(unit, line);
}

}  // namespace

void hyd_log(int level, int unit, const kslice& ksl, const prop_slices& sl, const region4& area, const region4& wp,
             const region4& k) {
    // Level 6 skips the slice listings and writes just the subsection sums and the table header;
    // lower levels write nothing.
    if (level < 6) return;
    if (level >= 7) {
        // Generic because property slices and conveyance slices are different types. The inner
        // lambda holds a reference, which stays valid since the records are arguments of hyd_log.
        const auto stations = [](const auto& s) {
            return [&s](int i) {
                return fmt::I(i, 4) + fmt::F(s.sta_beg(i), 9, 1) + fmt::F(s.sta_end(i), 9, 1);
            };
        };
        // An entry is 4 + 4 + 10 + 4 = 22 characters, the same as a station entry (4 + 9 + 9), so
        // values line up under their stations.
        const auto value = [](const auto& arr) {
            return [&arr](int i) { return fmt::I(i, 4) + std::string(4, ' ') + fmt::F(arr(i), 10, 2) + std::string(4, ' '); };
        };
        // a title indented by `indent` blanks, then the n entries under it
        const auto titled = [unit](int indent, const char* title, int n, const auto& entry) {
            units::write_line(unit, std::string(indent, ' ') + title);
            listing(unit, n, entry);
        };
        units::write_line(unit, "");
        titled(9, "PROPERTY SLICES -- NUMBER, STARTING STATION, ENDING STATION", sl.num, stations(sl));
        titled(8, "AREA OF PROPERTY SLICES", sl.num, value(sl.area));
        titled(9, "WETTED PERIMETER OF PROPERTY SLICES", sl.num, value(sl.wp));
        units::write_line(unit, "");
        titled(8, "CONVEYANCE SLICES -- NUMBER, STARTING STATION, ENDING STATION", ksl.num, stations(ksl));
        titled(8, "AREA OF CONVEYANCE SLICES", ksl.num, value(ksl.area));
        titled(8, "WETTED PERIMETER OF CONVEYANCE SLICES", ksl.num, value(ksl.wp));
        // Conveyance needs a wider number: 4 + 2 + 12 + 4 still gives 22 characters.
        titled(8, "CONVYENACE OF CONVEYANCE SLICES", ksl.num, [&ksl](int i) {
            return fmt::I(i, 4) + std::string(2, ' ') + fmt::F(ksl.k(i), 12, 2) + std::string(4, ' ');
        });
    }
    units::write_line(unit, "");
    units::write_line(unit,
                      "   AREA-LEFT  AREA-MAIN AREA-RIGHT AREA-TOTAL     WP LEFT    WP MAIN   WP RIGHT   WP TOTAL"
                      "      K LEFT     K MAIN    K RIGHT    K TOTAL");
    std::string line = " ";
    for (const region4* g : {&area, &wp, &k}) {
        // Element 1 holds the total and 2 to 4 the left, main and right parts; this order matches
        // the header, where the total comes last.
        for (int r : {2, 3, 4, 1}) line += fmt::F((*g)(r), 11, 2);
        line += " ";
    }
    units::write_line(unit, line);
    units::write_line(unit, "");
    units::write_line(unit, "");
    units::write_line(unit, "  I  ASSUMED    CALC     ERROR        EG       HL        FL    F_SLOPE    K        A            WP");
}

}  // namespace wep
