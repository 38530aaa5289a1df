// Catalogue listing, selection and the compression-settings lookup (see store_listing.h).
#include "qvx/store_listing.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <vector>

#include "core/array.h"
#include "core/state_reset.h"
#include "core/text.h"
#include "qvx/intervals.h"
#include "qvx/pathnames.h"
#include "qvx/store_buffers.h"
#include "qvx/store_catalogue.h"
#include "qvx/store_layout.h"
#include "qvx/store_params.h"
#include "qvx/store_records.h"
#include "services/calendar.h"
#include "services/char_lib.h"

namespace wep::qvx {

// Walks the bins of a store file to return one matching pathname per call, and looks up
// compression settings by pathname parts. A listing starts with position 0: zplist turns the
// instruction into a state, and for a catalogue selection has zsetca parse the text into zqvxsz,
// with zcatdr resolving relative dates. Under such a selection zplist splits the path of a live
// entry and lets zmatca judge it. Later calls take their place from the file table but the
// patterns from the shared zqvxsz, so one listing must end before another selection is parsed.
// zgetci does not touch zqvxsz.
zqvxsz_block zqvxsz;

namespace {

bool begins(std::string_view s, std::string_view p) { return s.size() >= p.size() && s.substr(0, p.size()) == p; }
bool ends(std::string_view s, std::string_view p) { return s.size() >= p.size() && s.substr(s.size() - p.size()) == p; }
bool contains(std::string_view s, std::string_view p) { return s.find(p) != std::string_view::npos; }

// Puts the parts back to kind 1, which accepts whatever it is compared with, and drops the old
// date, program and substring tests. The state and instruction fields are left alone, because
// zplist stores the instruction just before it calls zsetca.
void reset_selection() {
    zqvxsz.on = false;
    zqvxsz.kind.fill(1);
    for (auto& t : zqvxsz.text) t.clear();
    zqvxsz.lw_compare = 0;
    zqvxsz.lw_day = 0;
    zqvxsz.program_on = false;
    zqvxsz.program.clear();
    zqvxsz.substring.clear();
}

// Kinds 2 to 5 mean equal, begins with, ends with and contains; adding 4 gives the negated forms 6
// to 9. Short parts are treated differently: kind 7 rejects a part shorter than its text, while
// kind 8 accepts it, since such a part cannot end with the text. A kind outside 1 to 9 rejects the
// entry.
bool part_passes(int32_t kind, std::string_view part, std::string_view text) {
    switch (kind) {
    case 1: return true;
    case 2: return part == text;
    case 3: return begins(part, text);
    case 4: return ends(part, text);
    case 5: return text.empty() || contains(part, text);
    case 6: return part != text;
    case 7: return part.size() >= text.size() && !begins(part, text);
    case 8: return !ends(part, text);
    case 9: return text.empty() || (part.size() >= text.size() && !contains(part, text));
    default: return false;
    }
}

void listing_error(std::string_view line, int32_t value) {
    if (at_level(1)) {
        zmessage(" -----QVX---Error:  File error detected in ZPLIST");
        zmessage(std::string(line) + fmt_i(value, 10));
    }
}

}  // namespace

// Makes three passes over the same upper-cased text: path parts, then the listed items, then the
// substring. The result is true when at least one of them set a condition; a blank selection
// leaves everything cleared and the result false.
void zsetca(std::string_view selection, bool& on) {
    reset_selection();
    on = false;
    const std::string text = upper(selection);
    if (rtrim_blanks(text).empty()) return;
    std::array<std::string, 6> parts;
    for (auto& p : parts) p.assign(64, ' ');
    std::array<int32_t, 6> lengths{};
    zgpnp(text, parts, lengths);
    if (lengths[0] != -10) {
        zqvxsz.on = true;
        for (std::size_t i = 0; i < 6; ++i) {
            // A negative length leaves the part at kind 1, so it is not tested. A length of 0
            // carries on and becomes kind 2 with empty text, which only an empty part satisfies.
            if (lengths[i] < 0) continue;
            std::string value = parts[i].substr(0, static_cast<std::size_t>(lengths[i]));
            // The fourth part may be a relative date of up to six characters. It is replaced by
            // the resolved date before the markers are read; when zcatdr returns 0 the text stays
            // an ordinary pattern.
            if (i == 3 && !value.empty() && value.size() <= 6) {
                std::string d = value;
                if (zcatdr(d) > 0) {
                    value = rtrim_blanks(d);
                    if (at_level(3)) zmessage(" -----QVX--- ZCATLG: Date reference set to D=" + value);
                }
            }
            // The markers are peeled from the outside in: "#" has to come first, as a "#" after an
            // "@" is taken as pattern text.
            bool negate = false;
            if (!value.empty() && value[0] == '#') {
                negate = true;
                value.erase(0, 1);
            }
            bool lead = false;
            bool trail = false;
            // A lone "@" is used up here as the leading marker. That gives kind 4 with empty text,
            // which accepts any part.
            if (!value.empty() && value[0] == '@') {
                lead = true;
                value.erase(0, 1);
            }
            if (!value.empty() && value.back() == '@') {
                trail = true;
                value.pop_back();
            }
            // For example "FLOW@" has a trailing marker and gives 3 (begins with), while "#@FLOW@"
            // has both markers and gives 5 + 4 = 9 (does not contain).
            int32_t kind = lead ? (trail ? 5 : 4) : (trail ? 3 : 2);
            if (negate) kind += 4;
            zqvxsz.kind[i] = kind;
            zqvxsz.text[i] = value.substr(0, 20);
        }
    }
    // Last-write and program conditions among the blank- or comma-separated items.
    Array1<int32_t> ibeg;
    Array1<int32_t> iend;
    Array1<int32_t> ilen;
    int32_t count = 0;
    parsli(text, 20, count, ibeg, iend, ilen);
    for (int32_t k = 1; k <= count; ++k) {
        // parsli reports start positions counted from 1, hence the subtraction.
        const std::string item = text.substr(static_cast<std::size_t>(ibeg(k) - 1), static_cast<std::size_t>(ilen(k)));
        if (item.size() >= 2 && begins(item, "LW")) {
            // The comparison sign is the third character and the date starts at the fourth. An
            // item too short to hold a date keeps status -1 and so takes the error branch.
            const char c = item.size() >= 3 ? item[2] : ' ';
            int32_t jul = 0;
            int32_t status = -1;
            if (item.size() >= 4) datjul(item.substr(3), jul, status);
            if ((c == '<' || c == '=' || c == '>') && status == 0) {
                zqvxsz.lw_compare = c == '<' ? 1 : (c == '=' ? 2 : 3);
                zqvxsz.lw_day = jul;
                zqvxsz.on = true;
            } else {
                if (at_level(1)) {
                    zmessage(" -----QVX*** ZCAT:  Unrecognized Last Write Date");
                    zmessage(" Catalog Instructions: " + rtrim_blanks(text));
                }
                // The value -1 lies outside the 1 to 3 that zmatca tests, so no date filter
                // applies. The break also ends the scan, and later items are not read; conditions
                // already set remain in force.
                zqvxsz.lw_compare = -1;
                break;
            }
        } else if (begins(item, "PR") && contains(item, "=")) {
            const std::string name = item.substr(item.find('=') + 1);
            if (name.empty()) {
                if (at_level(1)) {
                    zmessage(" -----QVX*** ZCAT:  Unrecognized Program Reference");
                    zmessage(" Catalog Instructions: " + rtrim_blanks(text));
                }
                zqvxsz.lw_compare = -1;
                break;
            }
            zqvxsz.program_on = true;
            zqvxsz.on = true;
            // Cut to six characters, the same width zmatca compares.
            zqvxsz.program = name.substr(0, 6);
        }
    }
    // The substring is taken from the whole text rather than from a listed item, so it may hold
    // blanks and commas. It runs to the end of the text, up to 100 characters.
    const auto s = text.find("S=");
    if (s != std::string::npos) {
        zqvxsz.substring = rtrim_blanks(std::string_view(text).substr(s + 2, 100));
        if (!zqvxsz.substring.empty()) zqvxsz.on = true;
    }
    on = zqvxsz.on;
}

// Tests the six parts, then the write date, then the program, and returns at the first failure.
// The begin values count from 1, as zupath supplies them to zplist.
void zmatca(std::string_view pathname, const std::array<int32_t, 6>& begin, const std::array<int32_t, 6>& end,
            const std::array<int32_t, 6>& length, std::string_view write_date, std::string_view program, bool& match) {
    (void)end;
    // Set before the other tests, so a pathname holding the substring stays matched even when a
    // later test returns early.
    match = !zqvxsz.substring.empty() && contains(pathname, zqvxsz.substring);
    for (std::size_t i = 0; i < 6; ++i) {
        // A part with no length, or one reaching outside the pathname, stays empty and is still
        // tested, so a negated pattern can accept it.
        std::string_view part;
        if (length[i] > 0 && begin[i] >= 1 && begin[i] - 1 + length[i] <= static_cast<int32_t>(pathname.size()))
            part = pathname.substr(static_cast<std::size_t>(begin[i] - 1), static_cast<std::size_t>(length[i]));
        if (!part_passes(zqvxsz.kind[i], part, zqvxsz.text[i])) return;
    }
    if (zqvxsz.lw_compare >= 1 && zqvxsz.lw_compare <= 3) {
        int32_t jul = 0;
        int32_t status = -1;
        datjul(rtrim_blanks(write_date), jul, status);
        // A write date that cannot be read as a day number fails the date condition.
        if (status != 0) return;
        const bool ok = zqvxsz.lw_compare == 1 ? jul < zqvxsz.lw_day
                                               : (zqvxsz.lw_compare == 2 ? jul == zqvxsz.lw_day : jul > zqvxsz.lw_day);
        if (!ok) return;
    }
    if (zqvxsz.program_on && rtrim_blanks(program.substr(0, std::min<std::size_t>(program.size(), 6))) != rtrim_blanks(zqvxsz.program))
        return;
    match = true;
}

// Returns the length of the date text and overwrites the argument, or returns 0 and leaves the
// argument as it was. The form is a base letter, a sign, digits and a unit letter.
int32_t zcatdr(std::string& dpart) {
    const std::string d = upper(rtrim_blanks(dpart));
    // Four to six characters leave one to three digits, so the number conversion below cannot
    // overflow.
    if (d.size() < 4 || d.size() > 6) return 0;
    const char first = d[0];
    const char unit = d.back();
    if ((first != 'T' && first != 'D' && first != 'M' && first != 'Y') || (d[1] != '+' && d[1] != '-') ||
        (unit != 'D' && unit != 'M' && unit != 'Y'))
        return 0;
    const std::string digits = d.substr(2, d.size() - 3);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    int32_t n = std::stoi(digits);
    if (d[1] == '-') n = -n;
    int32_t jul = 0;
    int32_t minutes = 0;
    curtim(jul, minutes);
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    jliymd(jul, year, month, day);
    // T and D start from the current day, M from the first of its month and Y from 1 January. In
    // 2024, "Y+1Y" starts at 1 January 2024 and gives 1 January 2025.
    if (first == 'M') jul = iymdjl(year, month, 1);
    if (first == 'Y') jul = iymdjl(year, 1, 1);
    if (unit == 'D') {
        jul += n;
    } else if (unit == 'M') {
        int32_t jul_end = 0;
        int32_t min_end = 0;
        inctim(43200, 0, n, jul, 1440, jul_end, min_end);
        jul = jul_end;
    } else {
        jliymd(jul, year, month, day);
        jul = iymdjl(year + n, month, day);
    }
    std::string text(20, ' ');
    int32_t nchar = 0;
    juldat(jul, 104, text, nchar);
    if (nchar <= 0) return 0;
    dpart = text.substr(0, static_cast<std::size_t>(nchar));
    return nchar;
}

// Returns at most one pathname and stores where to go on. Position 0 starts a listing; a caller
// passes the returned position back unchanged, and the instruction is not read again on those
// calls.
void zplist(std::span<int32_t> ifltab, std::string_view instruction, int32_t& position, std::string& pathname,
            int32_t& npath, int32_t& status) {
    FileTable t(ifltab);
    status = 0;
    npath = 0;
    const int32_t blen = t(pm::bin_words);
    int32_t bin = 0;
    int32_t p = 1;
    int32_t left = 0;
    // Shared exit for errors and the end of the file. It blanks the pathname without changing its
    // size and clears the resume words, so that no stale place is left behind.
    auto finish = [&](int32_t st) {
        status = st;
        if (st == 1) position = t(pm::eof);
        std::fill(pathname.begin(), pathname.end(), ' ');
        npath = 0;
        for (int i = 0; i < 3; ++i) t(listing_words + i) = 0;
    };
    if (t(ft::version) != table_version) {
        zerror(ifltab, 5, "ZPLIST", "", "", 0);
        finish(-2);
        return;
    }
    t(ft::status) = 0;
    // The bin is read into a buffer of bin_length words, so a larger size would overrun it.
    if (blen < 14 || blen > bin_length) {
        listing_error(" ZPLIST Error: File address out of range:", blen);
        finish(-2);
        return;
    }
    if (position == 0) {
        const std::string ins = upper(instruction.substr(0, std::min<std::size_t>(instruction.size(), 100)));
        zqvxsz.instruction = ins;
        const std::string trimmed = rtrim_blanks(ins);
        if (trimmed.empty() || begins(ins, "LW")) {
            zqvxsz.state = 0;
        } else if (begins(ins, "DEL")) {
            zqvxsz.state = 10;
        } else if (begins(ins, "REN")) {
            zqvxsz.state = 11;
        } else if (begins(ins, "PR=")) {
            zqvxsz.state = 3;
        } else if (begins(ins, "S=")) {
            zqvxsz.state = 1;
            zqvxsz.substring = rtrim_blanks(std::string_view(ins).substr(2));
        } else {
            bool on = false;
            zsetca(ins, on);
            zqvxsz.state = on ? 2 : 0;
        }
        // The parameters are read afresh before the first bin address and the bin counts are taken
        // from them.
        zrdprm(ifltab, false);
        bin = t(pm::first_bin);
        // A stable table's first run holds one bin for each of the H hash codes.
        left = t(pm::table_kind) == 2 ? t(pm::hash_size) : t(pm::bins_per_block);
        p = 1;
        if (bin < 1) {
            listing_error(" ZPLIST Error: File address out of range:", bin);
            finish(-2);
            return;
        }
    } else {
        // The stored entry position may lie past the last entry of this bin; the entry loop then
        // does not return anything from it and the walk moves on.
        bin = position;
        p = t(listing_words);
        left = t(listing_words + 1);
        zqvxsz.state = t(listing_words + 2);
        if (p < 1) p = 1;
    }
    const bool swapped = t.swapped();
    for (;;) {
        // The end of file held in the table may be out of date, so the parameters are read once
        // more before the address is rejected.
        if (t(pm::eof) < bin + blen - 1) {
            zrdprm(ifltab, false);
            if (t(pm::eof) < bin + blen - 1 || bin < t(pm::first_bin)) {
                listing_error(" ZPLIST Error: File address out of range:", bin);
                finish(-3);
                return;
            }
        }
        zgtrec(ifltab, std::span<int32_t>(zqvxhz.bin.data(), bin_length), blen, bin, false);
        zqvxhz.bin_address = bin;
        if (t(ft::status) != 0) {
            finish(-3);
            return;
        }
        // Entries must end by word blen - 2. The last word of the bin is the link to the next
        // block.
        while (p <= blen - 2) {
            const int32_t s = zqvxhz.at(p);
            // A status of zero or less marks the end of the entries in this bin.
            if (s <= 0) break;
            const int32_t n = zqvxhz.at(p + 1);
            const int32_t w = n >= 1 ? pathname_words(n) : 0;
            // Checked before the pathname is unpacked, since the length decides how many words are
            // read and where the next entry starts. A bad value would carry the walk out of the
            // bin.
            if (s > 1000 || n < 1 || n > max_pathname || p + entry::words(w) - 1 > blen - 2) {
                listing_error(" ZPLIST Error: Pathname status out of range:", s);
                finish(-4);
                return;
            }
            std::string path = unpack_text(std::span<const int32_t>(&zqvxhz.at(p + entry::path), static_cast<std::size_t>(w)), n, swapped);
            const bool live = s == 1 || s == 11;
            bool pass = false;
            switch (zqvxsz.state) {
            case 10: pass = s == 2 || s == 12; break;
            case 11: pass = s == 3 || s == 13; break;
            case 1: pass = live && contains(path, zqvxsz.substring); break;
            case 2: {
                if (!live) break;
                const PathParts parts = zupath(path);
                std::string date(7, ' ');
                std::string program(6, ' ');
                // The information block costs another read per entry, so it is fetched only when a
                // date or program condition needs it. Otherwise both texts stay blank.
                if (zqvxsz.lw_compare >= 1 || zqvxsz.program_on) {
                    // Last-write date and program come from the record's information block.
                    const int32_t info_addr = zqvxhz.at(p + entry::info(w));
                    if (info_addr >= 1 && info_addr + w + 27 < t(pm::eof)) {
                        std::vector<int32_t> block(static_cast<std::size_t>(w + 28));
                        // The shared bin buffer is put back after the read, because the pseudo
                        // word and the entries that follow are still taken from it.
                        std::array<int32_t, bin_length> saved = zqvxhz.bin;
                        zgtrec(ifltab, block, w + 28, info_addr, false);
                        zqvxhz.bin = saved;
                        date = unpack_text(std::span<const int32_t>(&block[static_cast<std::size_t>(w + 11)], 2), 7, swapped);
                        program = unpack_text(std::span<const int32_t>(&block[static_cast<std::size_t>(w + 9)], 2), 6, swapped);
                    }
                }
                zmatca(path, parts.begin, parts.end, parts.length, date, program, pass);
                break;
            }
            default: pass = live; break;
            }
            const int32_t next_p = p + entry::words(w);
            if (pass) {
                // Selection has already been made on the stored pathname; only the returned text
                // changes. If the conversion fails, the stored name is returned.
                if (zqvxlz.pseudo_on && zqvxhz.at(p + entry::pseudo(w)) > 0) {
                    std::string shown(path.size() + 16, ' ');
                    int32_t interval = zqvxhz.at(p + entry::pseudo(w));
                    int32_t st = 0;
                    zpseudorts(path, shown, interval, 2, st);
                    if (st == 0) path = rtrim_blanks(shown);
                }
                npath = static_cast<int32_t>(path.size());
                // An empty string grows to fit the pathname. Any other string is a fixed-width
                // field: a shorter path is padded with blanks, a longer one is cut, and npath
                // never exceeds the field.
                if (pathname.empty()) {
                    pathname = path;
                } else {
                    const std::size_t size = pathname.size();
                    pathname = path;
                    pathname.resize(size, ' ');
                    npath = std::min<int32_t>(npath, static_cast<int32_t>(size));
                }
                // The place saved is the entry after this one in the same bin, so the next call
                // does not return this one again.
                position = bin;
                t(listing_words) = next_p;
                t(listing_words + 1) = left;
                t(listing_words + 2) = zqvxsz.state;
                status = 0;
                return;
            }
            p = next_p;
        }
        p = 1;
        // Bins of a block lie one after another. With left = 3 the walk reads bin, bin + blen and
        // bin + 2 * blen, and follows the link word of the last one.
        if (left > 1) {
            --left;
            bin += blen;
        } else {
            const int32_t next = zqvxhz.at(blen);
            if (next == 0) {
                finish(1);
                return;
            }
            // Blocks are made at the end of the file: a link never leads back.
            if (next <= bin) {
                listing_error(" ZPLIST Error: File address out of range:", next);
                finish(-2);
                return;
            }
            bin = next;
            left = t(pm::bins_per_block);
        }
    }
}

// Returns the first entry in link order whose descriptors all fit; method 0 means none did. The
// base, its flag and the precision fields are written only for methods 2 and 3, so the caller must
// set them beforehand.
void zgetci(std::span<int32_t> ifltab, const std::array<std::string, 6>& parts, int32_t& method, float& base,
            bool& base_set, bool& high_precision, int32_t& precision) {
    FileTable t(ifltab);
    method = 0;
    const int32_t table = t(pm::settings_addr);
    const int32_t nwords = t(pm::settings_len);
    if (nwords <= 0 || table < 1 || table + nwords - 1 >= t(pm::eof)) return;
    t(ft::status) = 0;
    // An incoming precision of -99 asks for a literal comparison, in which "@" is an ordinary
    // character. Precision then returns the position of the entry in the table.
    const bool plain = precision == -99;
    const bool swapped = t.swapped();
    std::array<std::string, 6> values;
    for (std::size_t i = 0; i < 6; ++i) values[i] = rtrim_blanks(parts[i]);
    int32_t pos = 1;
    int32_t guard = 0;
    // Links must lead forward and the guard bounds the number of entries, so a damaged table
    // cannot loop.
    while (pos >= 1 && pos <= nwords && ++guard <= nwords) {
        // One entry: at most 5 bytes and six descriptors of up to 66 bytes after two words.
        const int32_t n = std::min(nwords - pos + 1, 2 + (5 + 6 * 66 + 3) / 4);
        // The limit comes to 2 + 404 / 4 = 103 words, and is shortened near the end of the table
        // so that the read stays inside it.
        std::vector<int32_t> e(static_cast<std::size_t>(n));
        zgtrec(ifltab, e, n, table + pos - 1, false);
        if (t(ft::status) != 0) return;
        const int32_t next = e[0];
        const int32_t nbytes = (n - 2) * 4;
        // Bytes count from 1 after the first two words. A byte outside the entry gives -1, which
        // the checks below reject or treat as no descriptors.
        auto byte = [&](int k) -> int32_t {
            return k >= 1 && k <= nbytes ? file_byte(std::span<const int32_t>(e).subspan(2), k, swapped) : -1;
        };
        const int32_t m = n >= 3 ? byte(1) : 0;
        // Method 0 marks an entry to pass over. An entry with no descriptors fits every pathname,
        // because nothing clears the flag.
        if (m > 0) {
            bool all = true;
            int32_t k = 6;
            const int32_t np = byte(5);
            for (int32_t d = 0; d < np && all; ++d) {
                const int32_t part = byte(k);
                const int32_t len = byte(k + 1);
                // The last text byte is k + 1 + len, so a descriptor running past the entry makes
                // it fail instead of being compared in part.
                if (part < 1 || part > 6 || len < 0 || k + 1 + len > nbytes) {
                    all = false;
                    break;
                }
                std::string pat;
                for (int32_t c = 0; c < len; ++c) pat.push_back(static_cast<char>(byte(k + 2 + c)));
                k += 2 + len;
                const std::string& v = values[static_cast<std::size_t>(part - 1)];
                bool ok = false;
                // "AB@" fits values that begin with AB. A leading "@" means contains here, unlike
                // in zsetca, where it means ends with.
                if (plain) ok = v == pat;
                else if (pat == "@") ok = true;
                else if (!pat.empty() && pat.back() == '@') ok = begins(v, pat.substr(0, pat.size() - 1));
                else if (!pat.empty() && pat[0] == '@') ok = contains(v, pat.substr(1));
                else ok = v == pat;
                all = ok;
            }
            if (all) {
                method = m;
                if (m == 2 || m == 3) {
                    // Stored with 50 added so that negative values fit in a byte: 48 stands for
                    // -2.
                    precision = byte(4) - 50;
                    if (byte(2) == 1) {
                        base = std::bit_cast<float>(e[1]);
                        base_set = true;
                    }
                    high_precision = byte(3) == 2;
                }
                if (plain) precision = pos;
                return;
            }
        }
        if (next <= pos) return;
        pos = next;
    }
}

}  // namespace wep::qvx

namespace wep::qvx {
WEP_KEEP_INITIAL(zqvxsz);
}  // namespace wep::qvx
