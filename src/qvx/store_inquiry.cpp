// Inquiries of the time-series store (see store_inquiry.h).
#include "qvx/store_inquiry.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/text.h"
#include "qvx/store_buffers.h"
#include "qvx/store_layout.h"
#include "qvx/store_listing.h"
#include "qvx/store_paired.h"
#include "qvx/store_params.h"

namespace wep::qvx {

namespace {

const char* on_off(bool b) { return b ? "ON" : "OFF"; }

// The permanent section again from the file, when the table is open.
void reread(FileTable& t) {
    // A table that fails either test is left as it is, so NREC, SIZE and DEAD then answer from the
    // words it already holds.
    if (t(ft::version) == table_version && t(ft::key1) == nkey) zrdprm(t.all(), false);
}

// The deleted records of an open file, counted by listing them; -1 when the listing
// meets a damaged catalogue (its own message says where).
int32_t deleted_records(std::span<int32_t> ifltab) {
    FileTable t(ifltab);
    // A table that is not open gives the same -1 as a damaged catalogue, before any listing
    // starts.
    if (t(ft::version) != table_version || t(ft::key1) != nkey) return -1;
    std::string path(static_cast<std::size_t>(max_pathname), ' ');
    // The listing's place in the catalogue: it starts at 0 and must pass unchanged from one zplist
    // call to the next.
    int32_t position = 0;
    int32_t npath = 0;
    int32_t status = 0;
    int32_t count = 0;
    // Every call returns a further entry of a finite catalogue; the bound only guards a
    // catalogue whose bins lead back into themselves.
    const int64_t bound = std::max<int64_t>(t(pm::eof), 1);
    for (int64_t i = 0; i <= bound; ++i) {
        zplist(ifltab, "DELETE", position, path, npath, status);
        // Status 1 is the normal end of the list, any other non-zero status is damage. The ending
        // call is not counted: three deleted records take four calls.
        if (status != 0) return status == 1 ? count : -1;
        ++count;
    }
    // Reached only when the bound runs out before the list ends; the count is then meaningless and
    // is dropped.
    return -1;
}

}  // namespace

// Words before the end of file, 4 bytes each, in units of 1000 bytes: eof 1001 gives 1000 * 4 *
// 1.007874 / 1000, about 4.03.
double file_size_kb(int32_t eof) { return static_cast<double>(eof - 1) * 4.0 * record_factor / 1000.0; }

double pointer_utilisation(int32_t nrec, int32_t bin_words, int32_t hash_used) {
    // Keeps the division below from a zero divisor, as with a blank table. Otherwise 700 records,
    // bins of 112 words and 100 hash codes give 700 / (1 * 3.5 * 100) = 2.0; there is no upper
    // limit.
    if (bin_words < 1 || hash_used < 1) return 0.0;
    const double u = static_cast<double>(nrec) /
                     ((static_cast<double>(bin_words) / 112.0) * 3.5 * static_cast<double>(hash_used));
    return std::max(u, 0.01);
}

// Both answers are also inputs: the length of text on entry sets the width of the answer, and CLEA
// and CPDD read value. An answer the keyword does not use keeps what the caller passed. Only four
// characters of the keyword count, in either case, so "nrecords" asks for NREC.
void zinqir(std::span<int32_t> ifltab, std::string_view keyword, std::string& text, int32_t& value) {
    zinit();
    const std::string key = upper(fit(keyword, 4));
    const bool has_table = ifltab.size() >= static_cast<std::size_t>(ifltab_used);
    std::span<int32_t> none;
    std::vector<int32_t> blank;
    if (!has_table) {
        // A span too short for a table is replaced by zeros, so library settings can be asked for
        // without a file and table lookups stay in range. The vector must outlive t, which views
        // it.
        blank.assign(ifltab_used, 0);
        none = blank;
    }
    FileTable t(has_table ? ifltab : none);
    const bool sw = t.swapped();
    auto yes_no = [&](bool b) {
        value = b ? 1 : 0;
        text = fit(on_off(b), text.size());
    };
    if (key == "UNIT") {
        value = t(ft::unit);
    } else if (key == "MLEV" || key == "MLVL") {
        value = zqvxmz.level;
    } else if (key == "MUNI" || key == "MLFN") {
        value = zqvxmz.unit;
    } else if (key == "PREC") {
        value = zqvxiz.valid ? zqvxiz.precision : 0;
    } else if (key == "NAME") {
        // Unlike the dates and times below, the name is unpacked without regard to the file's swap
        // state.
        text = fit(unpack_text(t.words(ft::name, ft::name_words), 64, false), text.size());
    } else if (key == "LWDA") {
        text = fit(unpack_text(t.words(pm::write_date, 2), 7, sw), text.size());
    } else if (key == "LWTI") {
        text = fit(unpack_text(t.words(pm::write_time, 2), 8, sw), text.size());
    } else if (key == "FDAT") {
        text = fit(unpack_text(t.words(pm::create_date, 2), 7, sw), text.size());
    } else if (key == "FVER") {
        value = 6;
        text = fit(unpack_text(t.words(pm::file_version, 1), 4, sw), text.size());
    } else if (key == "VERS") {
        value = 6;
        text = fit(software_version, text.size());
    } else if (key == "RDAT") {
        text = fit(zqvxiz.write_date, text.size());
    } else if (key == "RTIM") {
        text = fit(zqvxiz.write_time, text.size());
    } else if (key == "PROG") {
        text = fit(zqvxiz.program, text.size());
    } else if (key == "RVER") {
        value = zqvxiz.version;
    } else if (key == "ZONE") {
        value = zqvxiz.zone_offset;
        text = fit(zqvxiz.zone_name, text.size());
    } else if (key == "FLAG" || key == "QUAL") {
        value = zqvxiz.quality;
    } else if (key.substr(0, 3) == "TAG") {
        text = fit(zqvxiz.valid ? zqvxiz.tag : std::string(8, ' '), text.size());
    } else if (key == "TYPE") {
        value = t(ft::last_type);
        // Stays the answer when the type number is not in the table.
        std::string code = "UND";
        for (const auto& [number, c] : zqvxcz.type_codes)
            if (number == value) code = c;
        text = fit(code, text.size());
    } else if (key == "TABL") {
        value = t(pm::table_kind);
        text = fit(value == 1 ? "DYNAMIC" : "STABLE", text.size());
    } else if (key == "HSIZ") {
        value = t(pm::size_class);
    } else if (key == "NREC") {
        reread(t);
        value = t(pm::nrec);
    } else if (key == "SIZE") {
        reread(t);
        value = static_cast<int32_t>(file_size_kb(t(pm::eof)));
    } else if (key == "DEAD") {
        reread(t);
        const int32_t used = t(pm::eof) - 1;
        // Dead space as a whole percentage, cut not rounded: eof 2001 with 500 dead words gives
        // 25. The division is done in double, since integers would give 0.
        value = used > 0 ? static_cast<int32_t>(static_cast<double>(t(pm::dead)) / used * 100.0) : 0;
    } else if (key == "POIN") {
        // Uses the table's words without rereading the file, unlike NREC, SIZE and DEAD.
        value = static_cast<int32_t>(pointer_utilisation(t(pm::nrec), t(pm::bin_words), t(pm::hash_used)) * 100.0);
    } else if (key == "MULT") {
        value = t(ft::kmult);
        text = fit("", text.size());
    } else if (key == "STAT") {
        value = t(ft::status);
    } else if (key == "KSTA") {
        // Answers the index of the status word within the table, not its content.
        value = ft::status;
    } else if (key == "ERRO") {
        value = zqvxmz.last_error;
        text = fit(zqvxmz.error_text, text.size());
    } else if (key == "CLEA") {
        // Here data flows inward: the caller's value and text become the last error, so 0 with
        // blanks clears it.
        if (has_table) t(ft::status) = value;
        zqvxmz.last_error = value;
        zqvxmz.error_text = text.substr(0, std::min<std::size_t>(132, text.size()));
        zqvxmz.error_text.resize(132, ' ');
    } else if (key == "READ") {
        yes_no(t(ft::read_only) == 1);
    } else if (key == "SWAP") {
        yes_no(t(ft::swap) == 1);
    } else if (key == "REMO") {
        yes_no(t(ft::remote) == 1);
    } else if (key == "COLL") {
        yes_no(t(pm::collection) == 1);
    } else if (key == "80CO") {
        yes_no(zqvxmz.col80);
    } else if (key == "QPRO") {
        yes_no(zqvxlz.quality_protect);
    } else if (key == "ABOR") {
        yes_no(zqvxmz.abort_on);
    } else if (key == "DELE") {
        value = has_table ? deleted_records(ifltab) : -1;
        text = fit("", text.size());
    } else if (key == "CPDD") {
        // The given integer is the check's instruction (0..3); the answer is the number of
        // records found in the wrong byte order, or -1 when the check could not run.
        int32_t found = 0;
        int32_t status = 0;
        const bool open = has_table && t(ft::version) == table_version && t(ft::key1) == nkey;
        if (open) zckpdd(ifltab, value, found, status);
        // The open test is needed because status is still 0 when the check never ran. Status 30 or
        // a negative one also gives -1; other positive statuses still answer the count.
        value = open && status >= 0 && status != 30 ? found : -1;
        text = fit("", text.size());
    } else {
        if (at_level(4)) zmessage(" ----ZINQIR - Unrecognized Inquire: " + std::string(keyword));
        value = -1;
        text = fit("", text.size());
    }
}

}  // namespace wep::qvx
