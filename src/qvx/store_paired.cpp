// Paired-data records of the time-series store: one column of ordinates and up to 100
// curves of values over them, with units and types of both axes and optional labels.

#include "qvx/store_paired.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/text.h"
#include "qvx/store_buffers.h"
#include "qvx/store_drivers.h"
#include "qvx/store_layout.h"
#include "qvx/store_locking.h"
#include "qvx/store_params.h"
#include "qvx/store_records.h"

namespace wep::qvx {

namespace {

// A curve number above this limit is refused by zspdi on writing and taken as damage by zrpdi on
// reading. The same limit sizes the header buffer of the readers.
constexpr int32_t max_curves = 100;
constexpr int32_t max_label = 100;
// Counted in file words, so a record holds up to 500000 single or 250000 double values, ordinates
// included.
constexpr int32_t max_data_words = 500000;

// Label i of the caller (blank when fewer are given), cut at 100 characters, trailing blanks dropped.
std::string label_of(std::span<const std::string> labels, int32_t i) {
    if (i < 0 || static_cast<std::size_t>(i) >= labels.size()) return {};
    return rtrim_blanks(cut(labels[static_cast<std::size_t>(i)], max_label));
}

// Rounds characters up to 4-byte words: 12 gives 3, 13 gives 4 and 100 gives 25. Expects at least
// one character.
int32_t long_label_words(int32_t chars) { return (chars - 1) / 4 + 1; }

// Values as file words: one word a single value, two a double value (exchanged on a file
// of the other byte order, so that the 8 bytes read back in the file's order).
std::vector<int32_t> value_words(std::span<const float> values, std::span<const double> dvalues, bool use_double,
                                 std::size_t first, std::size_t n, bool exchange) {
    // The caller must have checked that n values from first on exist in the array chosen by
    // use_double, since the copy itself tests nothing. The bits are copied unchanged; no number is
    // converted to an integer.
    std::vector<int32_t> w(use_double ? 2 * n : n);
    if (use_double) {
        std::memcpy(w.data(), dvalues.data() + first, n * sizeof(double));
        if (exchange) zdswap(w, static_cast<int32_t>(w.size()));
    } else {
        std::memcpy(w.data(), values.data() + first, n * sizeof(float));
    }
    return w;
}

void write_error(std::string_view pathname) {
    if (at_level(1)) {
        zmessage(" *** ERROR:  zspd;  Error writting record");
        zmessage(" Pathname: " + std::string(pathname));
    }
}

// Locks the file and reads the record's info (st 0, or 3 for a record without data); any
// other st unlocks the file, reports the write failed and returns false.
bool lock_and_read_info(std::span<int32_t> ifltab, std::string_view pathname, int32_t& nuh, int32_t& nd,
                        int32_t& st) {
    // After a return of true the file is still locked and the caller has to release it with
    // zmultu; after false it is already released. The call also leaves the record's information
    // block in zqvxib, from which the callers take addresses and lengths.
    zmultu(ifltab, true, true);
    zrdinf(ifltab, pathname, nuh, nd, st);
    if (st != 0 && st != 3) {
        zmultu(ifltab, false, true);
        write_error(pathname);
        return false;
    }
    return true;
}

// Replaces curve `ncurve` (and its label) of an existing record.
void replace_curve(std::span<int32_t> ifltab, std::string_view pathname, int32_t nord, int32_t ncurve,
                   std::span<const float> values, std::span<const double> dvalues, bool use_double,
                   std::span<const std::string> labels, bool label_switch, int32_t& status) {
    FileTable t(ifltab);
    int32_t nuh = 0;
    int32_t nd = 0;
    int32_t st = 0;
    if (!lock_and_read_info(ifltab, pathname, nuh, nd, st)) {
        status = -1;
        return;
    }
    // Positions in the information block depend on the length of the pathname in words, so the
    // info:: lookups below take w.
    const int32_t w = zqvxib.npathw;
    const int32_t per = use_double ? 2 : 1;
    // The ordinates fill the first nord places of the data area, so curve c starts nord * c values
    // in. With 10 ordinates, curve 2 in double form starts 40 words in and ends at word 59, which
    // needs a data area of at least 60 words. The product is formed in 64 bits so that a large
    // curve number cannot wrap round and pass the test.
    const int64_t offset = static_cast<int64_t>(nord) * ncurve * per;
    const int64_t room = zqvxib.at(info::data_len(w));
    // The curve must lie inside the stored data area.
    if (offset + static_cast<int64_t>(nord) * per > room) {
        zmultu(ifltab, false, true);
        if (at_level(1)) {
            zmessage(" *** ERROR:  zspd;  The curve does not fit in the stored record");
            zmessage(" Pathname: " + std::string(pathname));
        }
        status = -5;
        return;
    }
    const auto data = value_words(values, dvalues, use_double, 0, static_cast<std::size_t>(nord),
                                  t(ft::dswap) == 1);
    // Overwrites the curve in place. The record keeps its address and length, and the ordinates
    // and other curves are not touched.
    zptrec(ifltab, data, static_cast<int32_t>(data.size()), zqvxib.at(info::data_addr(w)) + static_cast<int32_t>(offset),
           false);
    if (label_switch) {
        const int32_t nh = zqvxib.at(info::ihead_len(w));
        const int32_t ha = zqvxib.at(info::ihead_addr(w));
        // The stored header must already reach the end of this curve's short label and be no
        // longer than the largest header zspdi builds. A record stored without labels has 11
        // words, so its labels are left out rather than the header being lengthened.
        if (nh >= 11 + 3 * ncurve && nh <= 11 + 3 * max_curves + 1 + max_curves * 25) {
            std::vector<int32_t> head(static_cast<std::size_t>(nh));
            zgtrec(ifltab, head, nh, ha, false);
            // The curve's label: the caller's label of that curve, or its only label.
            const std::string lab =
                label_of(labels, labels.size() >= static_cast<std::size_t>(ncurve) ? ncurve - 1 : 0);
            // Short labels are three words each from 0-based word 11 on, so label c starts at 11 +
            // 3 * (c - 1) = 8 + 3 * c: word 11 for curve 1, word 14 for curve 2.
            pack_text(cut(lab, 12), std::span<int32_t>(head).subspan(static_cast<std::size_t>(8 + 3 * ncurve), 3),
                      t.swapped());
            // The long labels follow the short labels of the s curves the record was stored with,
            // preceded by their length L in words. With s = 3 and L = 5 the short labels fill
            // words 11 to 19, L is word 20, and curve 2's long label starts at 12 + 9 + 5 = 26.
            // The tests keep a bad L from leading outside the header.
            const int32_t s = head[1];
            if (s >= ncurve && nh > 11 + 3 * s) {
                const int32_t l = head[static_cast<std::size_t>(11 + 3 * s)];
                const int32_t at = 12 + 3 * s + l * (ncurve - 1);  // 0-based word of the long label
                if (l >= 1 && l <= 25 && at + l <= nh)
                    pack_text(lab, std::span<int32_t>(head).subspan(static_cast<std::size_t>(at),
                                                                    static_cast<std::size_t>(l)),
                              t.swapped());
            }
            // The whole header goes back at its old address and length, so the label has just the
            // room that was reserved when the record was written.
            zptrec(ifltab, head, nh, ha, false);
        }
    }
    zmultu(ifltab, false, true);
    status = 0;
}

}  // namespace

// Common writer behind zspd and zptpfd. Plan 11 replaces one curve of an existing record, with
// ncurve as the curve's number. Plan 10 creates a record of zeros with just the ordinates filled
// in, ready for later plan 11 calls. Other plans write the ordinates and curves given and are
// handed on to zwritx. Failed argument checks return before the file is written.
void zspdi(std::span<int32_t> ifltab, std::string_view pathname, int32_t nord, int32_t ncurve, int32_t ihoriz,
           std::string_view x_units, std::string_view x_type, std::string_view y_units, std::string_view y_type,
           std::span<const float> values, std::span<const double> dvalues, bool use_double,
           std::span<const std::string> labels, bool label_switch, std::span<const int32_t> user_header,
           int32_t nuhead, int32_t plan, int32_t& status) {
    FileTable t(ifltab);
    if (t(ft::version) != table_version) {
        zerror(ifltab, 5, "ZSPD  ", "", "", 0);
        status = -12;
        return;
    }
    const std::size_t given = use_double ? dvalues.size() : values.size();
    if (plan == 11) {
        // For plan 11 the array holds the new curve alone, without ordinates, so nord values are
        // enough.
        if (nord < 1 || ncurve < 1 || given < static_cast<std::size_t>(nord)) {
            status = nord < 1 ? -4 : -5;
            return;
        }
        replace_curve(ifltab, pathname, nord, ncurve, values, dvalues, use_double, labels, label_switch, status);
        return;
    }
    if (nord < 1) {
        if (at_level(1)) {
            zmessage(" *** ERROR:  zspd;  The Number of Ordinates is Less than One ***");
            zmessage(" Number Supplied:" + fmt_i(nord, 8));
            zmessage(" Pathname: " + std::string(pathname));
        }
        status = -4;
        return;
    }
    if (ncurve < 1) {
        if (at_level(1)) zmessage(" *** ERROR:  ZSPD;  The Number of Curves is Less than One ***");
        status = -5;
        return;
    }
    if (ncurve > max_curves) {
        if (at_level(1)) {
            zmessage(" *** ERROR:  zspd;  The Number of Curves is Greater than 100 ***");
            zmessage(" Number Supplied:" + fmt_i(ncurve, 8));
            zmessage("(Up to 100 curves may be stored in one record)");
        }
        status = -5;
        return;
    }
    const int32_t per = use_double ? 2 : 1;
    // The ordinates count as one more column: 10 ordinates and 3 curves make 40 values, or 80
    // words in double form. Working in 64 bits keeps a huge nord from overflowing before the limit
    // is tested.
    const int64_t nvalues = static_cast<int64_t>(ncurve + 1) * nord;
    const int64_t nwords = nvalues * per;
    // Plan 10 reads just the ordinates from the caller; the curves start as zeros.
    const int64_t needed = plan == 10 ? nord : nvalues;
    if (nwords > max_data_words || static_cast<int64_t>(given) < needed) {
        if (at_level(1)) {
            zmessage(" *** ERROR:  zspd;  Exceeded size limit for number of data ***");
            zmessage(" Data words:" + fmt_i(static_cast<long>(nwords), 10) + "  Limit:" + fmt_i(max_data_words, 10) +
                     "  Values given:" + fmt_i(static_cast<long>(given), 10));
        }
        status = -5;
        return;
    }

    // Internal header.
    const bool sw = t.swapped();
    // Words 0 to 2 hold the counts and the axis choice; then come four texts of two words each: x
    // units, x type, y units, y type. zrpdi reads by these same positions, so the two must change
    // together.
    std::vector<int32_t> head(11, 0);
    head[0] = nord;
    head[1] = ncurve;
    // A value other than 2 is stored as 1, so the header holds one of these two.
    head[2] = ihoriz == 2 ? 2 : 1;
    pack_text(cut(x_units, 8), std::span<int32_t>(head).subspan(3, 2), sw);
    pack_text(cut(x_type, 8), std::span<int32_t>(head).subspan(5, 2), sw);
    pack_text(cut(y_units, 8), std::span<int32_t>(head).subspan(7, 2), sw);
    pack_text(cut(y_type, 8), std::span<int32_t>(head).subspan(9, 2), sw);
    if (label_switch) {
        head.resize(static_cast<std::size_t>(11 + 3 * ncurve), 0);
        int32_t longest = 0;
        if (plan == 10) {
            // Under plan 10 the first label is just a measure of width. Its text is not stored,
            // but its length decides how much room each curve's long label gets: 40 characters
            // reserve 10 words per curve for later plan 11 calls.
            longest = static_cast<int32_t>(label_of(labels, 0).size());
        } else {
            for (int32_t i = 0; i < ncurve; ++i)
                longest = std::max(longest, static_cast<int32_t>(label_of(labels, i).size()));
        }
        for (int32_t i = 0; i < ncurve; ++i)
            pack_text(plan == 10 ? std::string() : cut(label_of(labels, i), 12),
                      std::span<int32_t>(head).subspan(static_cast<std::size_t>(11 + 3 * i), 3), sw);
        // Labels of up to 12 characters fit in the short form and need no long part. If the
        // longest has 30, L is 8, and for 3 curves the header has 11 + 9 + 1 + 24 = 45 words. The
        // short forms are stored as well, cut at 12 characters.
        if (longest > 12) {
            const int32_t l = long_label_words(longest);
            head.push_back(l);
            for (int32_t i = 0; i < ncurve; ++i) {
                const std::size_t at = head.size();
                head.resize(at + static_cast<std::size_t>(l), 0);
                pack_text(plan == 10 ? std::string() : label_of(labels, i),
                          std::span<int32_t>(head).subspan(at, static_cast<std::size_t>(l)), sw);
            }
        }
    }

    // The type is how a reader learns the width of a value: 205 for double, 200 for single. zrpdi
    // refuses other types, and zckpdd examines 205 alone.
    const int32_t type = use_double ? 205 : 200;
    const bool exchange = t(ft::dswap) == 1;
    // The count is clamped to the array given, so a negative nuhead means no user header and too
    // large a one takes just what is there.
    std::vector<int32_t> uh(user_header.begin(), user_header.begin() + std::clamp<int32_t>(nuhead, 0, static_cast<int32_t>(user_header.size())));
    const int32_t nuh = static_cast<int32_t>(uh.size());
    std::vector<int32_t> data;
    if (plan == 10) data.assign(static_cast<std::size_t>(nwords), 0);
    else data = value_words(values, dvalues, use_double, 0, static_cast<std::size_t>(nvalues), exchange);

    bool found = false;
    int32_t st = 0;
    const std::vector<int32_t> none;
    // Plan 10 is a matter for this function alone, so zwritx gets 0 in its place. The zeros
    // written here fix the full length of the data area, which lets replace_curve fill in curves
    // later without moving the record.
    zwritx(ifltab, pathname, static_cast<int32_t>(pathname.size()), head, static_cast<int32_t>(head.size()), none, 0,
           uh, nuh, data, static_cast<int32_t>(data.size()), type, plan == 10 ? 0 : plan, st, found);
    status = st;
    if (plan != 10) return;
    if (st != 0) {
        write_error(pathname);
        return;
    }
    int32_t nu = 0;
    int32_t nd = 0;
    // Reads the new record's information block back, because its data address is needed for the
    // ordinates. On failure the file is already unlocked, so returning is enough.
    if (!lock_and_read_info(ifltab, pathname, nu, nd, st)) {
        status = st;
        return;
    }
    const auto ords = value_words(values, dvalues, use_double, 0, static_cast<std::size_t>(nord), exchange);
    // The ordinates stand at the start of the data area, so they go to its address with no offset.
    zptrec(ifltab, ords, static_cast<int32_t>(ords.size()), zqvxib.at(info::data_addr(zqvxib.npathw)), false);
    zmultu(ifltab, false, true);
    status = 0;
}

void zspd(std::span<int32_t> ifltab, std::string_view pathname, int32_t nord, int32_t ncurve, int32_t ihoriz,
          std::string_view x_units, std::string_view x_type, std::string_view y_units, std::string_view y_type,
          std::span<const float> values, std::span<const std::string> labels, bool label_switch,
          std::span<const int32_t> user_header, int32_t nuhead, int32_t plan, int32_t& status) {
    // Passes the single values with an empty double array; use_double false keeps the latter from
    // being read.
    zspdi(ifltab, pathname, nord, ncurve, ihoriz, x_units, x_type, y_units, y_type, values, {}, false, labels,
          label_switch, user_header, nuhead, plan, status);
}

// The parameters name both units before both types, while zspdi expects units and type axis by
// axis, so the call below reorders them. nlabels is used just as a switch: labels are stored when
// it is above 0, and their number comes from the array. npath is clamped to the length of the
// pathname.
void zptpfd(std::span<int32_t> ifltab, std::string_view pathname, int32_t npath, int32_t nord, int32_t ncurve,
            int32_t ihoriz, std::string_view x_units, std::string_view y_units, std::string_view x_type,
            std::string_view y_type, std::span<const std::string> labels, int32_t nlabels,
            std::span<const float> values, int32_t plan, int32_t& status) {
    const std::string_view p = pathname.substr(0, static_cast<std::size_t>(std::clamp<int32_t>(npath, 0, static_cast<int32_t>(pathname.size()))));
    zspdi(ifltab, p, nord, ncurve, ihoriz, x_units, x_type, y_units, y_type, values, {}, false, labels, nlabels > 0,
          {}, 0, plan, status);
}

}  // namespace wep::qvx

// ---------------------------------------------------------------- readers

namespace wep::qvx {

namespace {

constexpr int32_t max_long_words = 25;  // 100 characters
// Comes to 11 + 300 + 1 + 2500 = 2812 words: the fixed part, 100 short labels, the length word and
// 100 long labels.
constexpr int32_t max_header_words = 11 + 3 * max_curves + 1 + max_curves * max_long_words;

void not_paired_message() {
    if (at_level(1)) zmessage(" ----QVX---ZRPD;  ERROR:  Record specified was not stored as Paired Data");
}

void damaged_message(std::string_view pathname) {
    if (at_level(1)) {
        zmessage(" ----QVX---ZRPD;  ERROR:  The record does not hold what its header says");
        zmessage(" Pathname: " + std::string(pathname));
    }
}

// One stored value of the data words: word k (0-based value index) in single or double form.
double stored_value(std::span<const int32_t> words, std::size_t k, bool dbl, bool exchange) {
    if (dbl) {
        // Undoes the exchange made by value_words: the two halves change places before they are
        // joined into a double. Word 2 * k + 1 must exist, which the callers see to by their
        // counts.
        int32_t two[2] = {words[2 * k], words[2 * k + 1]};
        if (exchange) std::swap(two[0], two[1]);
        double d = 0;
        std::memcpy(&d, two, 8);
        return d;
    }
    float f = 0;
    std::memcpy(&f, &words[k], 4);
    return f;
}

}  // namespace

// Common reader behind zrpd and zgtpfd. It first fetches the headers without data, checks that
// header and data length agree, and then reads as many values as the caller has room for. Status 1
// means that labels or values were cut short but what was delivered is good; -1 means no such
// record, 20 another kind of record, and 16 a record that contradicts its own header.
void zrpdi(std::span<int32_t> ifltab, std::string_view pathname, PairedRead& out, std::span<float> values,
           std::span<double> dvalues, bool want_double, int32_t kvals, std::span<std::string> labels,
           int32_t klabels, std::span<int32_t> user_header, int32_t kuhead, int32_t& status) {
    FileTable t(ifltab);
    // Resetting the result first means that a failed read leaves zero counts and blank texts,
    // which zgtpfd then copies to its caller.
    out = PairedRead{};
    if (t(ft::version) != table_version) {
        zerror(ifltab, 5, "ZRPD  ", "", "", 0);
        status = -12;
        return;
    }
    // The caller's room, never beyond its arrays.
    const int64_t room_vals =
        std::clamp<int64_t>(kvals, 0, static_cast<int64_t>(want_double ? dvalues.size() : values.size()));
    const int64_t room_labels = std::clamp<int64_t>(klabels, 0, static_cast<int64_t>(labels.size()));
    const int32_t room_uh = static_cast<int32_t>(std::clamp<int64_t>(kuhead, 0, static_cast<int64_t>(user_header.size())));

    // The information block, the internal header and the user header; the data follow
    // once the header says how many values to take.
    std::vector<int32_t> head(static_cast<std::size_t>(max_header_words));
    std::vector<int32_t> none(1);
    int32_t nh = 0, nch = 0, nuh = 0, nd = 0;
    bool found = false;
    // The room for data is 0, so just the headers arrive. The call also fills zqvxib, from which
    // the type, the lengths and the data address are taken afterwards.
    zreadx(ifltab, pathname, head, max_header_words, nh, none, 0, nch, user_header, room_uh, nuh, none, 0, nd, 0,
           found);
    if (!found) {
        status = -1;
        return;
    }
    const int32_t w = zqvxib.npathw;
    const int32_t type = zqvxib.at(info::type(w));
    // Tested before the header is interpreted, since the words of another record type would have
    // other meanings.
    if (type != 200 && type != 205) {
        not_paired_message();
        status = 20;
        return;
    }
    const int32_t stored_nh = zqvxib.at(info::ihead_len(w));
    const int32_t stored_nd = zqvxib.at(info::data_len(w));
    const bool dbl = type == 205;
    // With fewer than three header words the counts become 0, and the test below then reports the
    // record as damaged.
    const int32_t nord = nh >= 3 ? head[0] : 0;
    const int32_t ncurve = nh >= 3 ? head[1] : 0;
    const int64_t nvalues = static_cast<int64_t>(ncurve + 1) * nord;
    // Nothing from the header is used as a size until this has passed. The stored header must fit
    // the buffer, and the data area must hold the ordinates and every curve: 10 ordinates and 3
    // curves in double form need 80 stored words.
    if (stored_nh > max_header_words || nh < 11 || nord < 1 || ncurve < 1 || ncurve > max_curves ||
        nvalues * (dbl ? 2 : 1) > stored_nd) {
        damaged_message(pathname);
        status = 16;
        return;
    }
    const bool sw = t.swapped();
    out.nord = nord;
    out.ncurve = ncurve;
    out.ihoriz = head[2];
    out.x_units = rtrim(unpack_text(std::span<const int32_t>(head).subspan(3, 2), 8, sw));
    out.x_type = rtrim(unpack_text(std::span<const int32_t>(head).subspan(5, 2), 8, sw));
    out.y_units = rtrim(unpack_text(std::span<const int32_t>(head).subspan(7, 2), 8, sw));
    out.y_type = rtrim(unpack_text(std::span<const int32_t>(head).subspan(9, 2), 8, sw));
    out.nuhead = nuh;
    status = 0;

    // Labels: 12 characters each, or the long labels of L words when the header has them.
    out.labels = nh >= 11 + 3 * ncurve;
    if (out.labels) {
        int32_t l = 0;
        // A header longer than the short labels should carry L and the long labels. With 3 curves
        // and L = 8 that takes 12 + 9 + 24 = 45 words. If L is out of range or the labels would
        // run past the header, l becomes 0 and the short labels are used instead.
        if (nh > 11 + 3 * ncurve) {
            l = head[static_cast<std::size_t>(11 + 3 * ncurve)];
            if (l < 1 || l > max_long_words || 12 + 3 * ncurve + ncurve * l > nh) l = 0;
        }
        for (int32_t i = 0; i < ncurve; ++i) {
            // Running out of room for labels sets status 1 and ends the labels, but the values are
            // still read below.
            if (i >= room_labels) {
                status = 1;
                break;
            }
            const std::span<const int32_t> at =
                l > 0 ? std::span<const int32_t>(head).subspan(static_cast<std::size_t>(12 + 3 * ncurve + i * l),
                                                               static_cast<std::size_t>(l))
                      : std::span<const int32_t>(head).subspan(static_cast<std::size_t>(11 + 3 * i), 3);
            labels[static_cast<std::size_t>(i)] = rtrim(unpack_text(at, static_cast<int>(at.size()) * 4, sw));
        }
    }

    // The values the caller has room for.
    const int64_t take = std::min(nvalues, room_vals);
    if (take < nvalues) status = 1;
    if (take > 0) {
        const int32_t nwords = static_cast<int32_t>(take * (dbl ? 2 : 1));
        std::vector<int32_t> data(static_cast<std::size_t>(nwords));
        zgtrec(ifltab, data, nwords, zqvxib.at(info::data_addr(w)), false);
        const bool exchange = t(ft::dswap) == 1;
        for (int64_t k = 0; k < take; ++k) {
            const double v = stored_value(data, static_cast<std::size_t>(k), dbl, exchange);
            // Either array can be filled from either stored form. Double values read into the
            // single array lose precision.
            if (want_double) dvalues[static_cast<std::size_t>(k)] = v;
            else values[static_cast<std::size_t>(k)] = static_cast<float>(v);
        }
    }
    out.nvals = static_cast<int32_t>(take);
}

void zrpd(std::span<int32_t> ifltab, std::string_view pathname, PairedRead& out, std::span<float> values,
          int32_t kvals, std::span<std::string> labels, int32_t klabels, std::span<int32_t> user_header,
          int32_t kuhead, int32_t& status) {
    // Offers single results alone; values stored as doubles are converted on the way.
    zrpdi(ifltab, pathname, out, values, {}, false, kvals, labels, klabels, user_header, kuhead, status);
}

void zgtpfd(std::span<int32_t> ifltab, std::string_view pathname, int32_t npath, int32_t kvals, int32_t& nord,
            int32_t& ncurve, int32_t& ihoriz, std::string& x_units, std::string& y_units, std::string& x_type,
            std::string& y_type, std::span<std::string> labels, int32_t& nlabels, std::span<float> values,
            int32_t& status) {
    // Cuts the pathname at npath characters, clamped so that a negative or too large count stays
    // inside the text.
    const std::string_view p = pathname.substr(
        0, static_cast<std::size_t>(std::clamp<int32_t>(npath, 0, static_cast<int32_t>(pathname.size()))));
    PairedRead r;
    zrpdi(ifltab, p, r, values, {}, false, kvals, labels, static_cast<int32_t>(labels.size()), {}, 0, status);
    nord = r.nord;
    ncurve = r.ncurve;
    ihoriz = r.ihoriz;
    x_units = r.x_units;
    y_units = r.y_units;
    x_type = r.x_type;
    y_type = r.y_type;
    // This is the number of curves in the record, not of labels delivered, so it can exceed the
    // size of the labels array; status is 1 in that case.
    nlabels = r.labels ? r.ncurve : 0;
}

}  // namespace wep::qvx

// ---------------------------------------------------------------- byte-order check

namespace wep::qvx {

namespace {

// The version code is 100 times the third character's code plus the fourth's, and the letter O has
// code 79, so the limit is reached by versions whose third character is O or later.
constexpr int32_t first_version_exchanged = 7900;  // files from this version code exchange double words
constexpr int32_t max_check_words = 500000;        // the most data words of one record examined

void range_message(std::string_view what, int32_t info_address, int64_t value, std::string_view pathname) {
    if (!at_level(1)) return;
    zmessage(" -----QVX*** ZCKPDD;  Error: " + std::string(what) + " out of Range");
    zmessage(" Unable to Copy Record;  Information block address:" + fmt_i(info_address, 10) + ";  Value:" +
             fmt_i(static_cast<long>(value), 12));
    zmessage(" Pathname: " + std::string(pathname));
}

// Whether double values read as exchanged words: the mean of |log10 |x|| over the
// non-zero values exceeds 20 (sound values of any physical quantity stay far below).
bool looks_exchanged(std::span<const int32_t> words, bool exchange) {
    double sum = 0;
    int64_t n = 0;
    for (std::size_t k = 0; 2 * k + 1 < words.size(); ++k) {
        const double x = stored_value(words, k, true, exchange);
        // Zeros look the same with their words exchanged and have no finite logarithm, so they are
        // left out. A record of nothing but zeros is therefore not counted as exchanged.
        if (x == 0.0) continue;
        // Values of 1, 1000 and 1000000 give a mean of 2. If the words of 1.0 change places, the
        // result is about 5e-315, whose logarithm is near -314, so a wrong word order shows up far
        // above the limit of 20.
        sum += std::fabs(std::log10(std::fabs(x)));
        ++n;
    }
    return n > 0 && sum / static_cast<double>(n) > 20.0;
}

}  // namespace

// Looks for double paired data whose two words are in the older order and, if asked, puts them
// right. Instruction 0 just tells by status 1 that the file is of an older version, 1 counts such
// records in an older file, 2 counts them in a file of any version, and 3 rewrites them and raises
// the file's version. It scans the file word by word for information blocks instead of going
// through the pathname bins.
void zckpdd(std::span<int32_t> ifltab, int32_t instruction, int32_t& nfound, int32_t& status) {
    FileTable t(ifltab);
    nfound = 0;
    status = 0;
    if (t(ft::version) != table_version) {
        zerror(ifltab, 5, "ZCKPDD", "", "", 0);
        status = -12;
        return;
    }
    if (t(ft::read_only) == 1 && instruction > 2) {
        if (at_level(1)) zmessage(" -----QVX---ZCKPDD:  ERROR;  File has Read Access Only");
        status = 30;
        return;
    }
    zmultu(ifltab, true, true);
    // The destructor releases the file on each way out below, including the early returns, so no
    // return needs its own zmultu call.
    struct Unlock {
        std::span<int32_t> tab;
        ~Unlock() { zmultu(tab, false, true); }
    } unlock{ifltab};
    const bool older = t(ft::version_code) < first_version_exchanged;
    if (instruction == 0) {
        status = older ? 1 : 0;
        return;
    }
    // Instructions 1 and 3 do nothing on a file that already has the newer version, and end with
    // status 0. Together with the version change at the end this keeps a second repair from
    // exchanging the words back.
    if (instruction < 1 || instruction > 3 || (instruction != 2 && !older)) return;

    // Doubles as the file holds them from version 7900 on: word pairs exchanged on a file
    // of the other byte order.
    const bool exchange = t(ft::swap) == 1;
    const int32_t eof = t(pm::eof);
    // Room for the three leading words, up to 98 words of pathname and 28 words after it.
    const int32_t block_room = 3 + 98 + 28;
    std::vector<int32_t> rec(static_cast<std::size_t>(words_per_record));
    std::vector<int32_t> blk(static_cast<std::size_t>(block_room));
    for (int32_t start = 1; start < eof; start += words_per_record) {
        // The last piece is shortened to end at eof - 1, the last word in use.
        const int32_t nrec = std::min(words_per_record, eof - start);
        zgtrec(ifltab, rec, nrec, start, false);
        for (int32_t k = 0; k < nrec; ++k) {
            // Ordinary data can happen to equal the flag, so a hit is merely a candidate. The
            // tests of status, pathname length, block size and type that follow drop hits that are
            // not the block of a double paired-data record.
            if (rec[static_cast<std::size_t>(k)] != info_flag) continue;
            const int32_t a = start + k;
            const int32_t n = std::min(block_room, eof - a);
            if (n < 4) continue;
            // Read again from the flag's own address, because a block may run over the end of the
            // piece held in rec.
            zgtrec(ifltab, blk, n, a, false);
            const int32_t st = blk[1];
            const int32_t len = blk[2];
            if ((st != 1 && st != 11) || len < 1 || len > max_pathname) continue;
            // Pathname characters rounded up to words: 5 characters take 2. The positions of the
            // later fields depend on it, so the next test makes sure the whole block was read.
            const int32_t w = (len - 1) / 4 + 1;
            if (info::words(w) > n) continue;
            // The info:: positions count from 1, the vector from 0.
            auto word = [&](int i) { return blk[static_cast<std::size_t>(i - 1)]; };
            if (word(info::type(w)) != 205) continue;
            const std::string path =
                unpack_text(std::span<const int32_t>(blk).subspan(3, static_cast<std::size_t>(w)), len, t.swapped());
            const int32_t da = word(info::data_addr(w));
            const int32_t nd = word(info::data_len(w));
            if (da < 100 || da >= eof) {
                range_message("Data address", a, da, path);
                continue;
            }
            // The sum is formed in 64 bits so that a large bad length cannot wrap round. da + nd
            // may equal eof, since eof itself is the first address not in use.
            if (nd < 2 || nd > max_check_words || static_cast<int64_t>(da) + nd > eof) {
                range_message("Number of data values", a, nd, path);
                continue;
            }
            std::vector<int32_t> data(static_cast<std::size_t>(nd));
            zgtrec(ifltab, data, nd, da, false);
            if (!looks_exchanged(data, exchange)) continue;
            // Raised for instruction 3 as well, so nfound is then the number of records rewritten.
            ++nfound;
            if (instruction == 3) {
                // The exchanged words go back to the same address with the same length, so no
                // address elsewhere in the file has to change.
                zdswap(data, nd);
                zptrec(ifltab, data, nd, da, false);
                if (at_level(3)) zmessage(" -----QVX--- ZCKPDD;  Updated Endian for Record: " + path);
            }
        }
    }
    // A repaired older file is marked as holding doubles in the current form.
    if (instruction == 3 && older) {
        std::string v = unpack_text(t.words(pm::file_version, 1), 4, t.swapped());
        // Just the last two characters change, so the comparison of the first two in zopen still
        // succeeds. The code becomes 79 * 100 + 65 = 7965, which counts as newer on the next call.
        v.replace(2, 2, "OA");
        pack_text(v, t.words(pm::file_version, 1), t.swapped());
        t(ft::version_code) = 100 * static_cast<unsigned char>(v[2]) + static_cast<unsigned char>(v[3]);
        // Brings the open table into line at once: on a file of the other byte order, doubles are
        // from here on read and written with their words exchanged, without closing and opening
        // the file again.
        t(ft::dswap) = t(ft::swap) == 1 && t(ft::version_code) > 7899 ? 1 : 0;
        // Done even when no record needed repair, so that the file is not taken for an older one
        // again. It happens while the lock is still held, as the guard releases it on return.
        zptrec(ifltab, t.words(pm::ident, perm_length), perm_length, 1, false);
        status = 2;
    }
    // Overrides the 2 set above: a repair ends with 3 if it rewrote records and with 2 if it just
    // raised the version.
    if (nfound > 0) status = 3;
}

}  // namespace wep::qvx
