// Character library: scans, items, number fields, edits and packed characters.
// See char_lib.h for the routine list. Positions are 1-based throughout; every
// access outside the caller's text is clipped rather than read.
#include "services/char_lib.h"

#include <bit>
#include <cmath>
#include <cstdio>

#include "core/field_reader.h"
#include "core/text.h"
#include "services/mod_writ.h"
#include "core/state_reset.h"

namespace wep {

// Finds, splits and converts pieces of fixed-length texts, and packs characters into arrays of
// 32-bit words. Scans and item parsers return positions in the caller's text, with 0 for nothing
// found, while the number routines report failure by status or by -1. iscan and nscan share one
// clipped range for both directions, and nscan hands its one-character case to nindx or nindxr.
// The packing routines all map a character position to a byte address and then read or write that
// byte. They depend on the shared words block for characters per word and their order, so packing
// and unpacking must run under the same settings.
words_block words;

void bkdatw() {}

namespace {

inline int32_t len_of(std::string_view s) { return static_cast<int32_t>(s.size()); }
// There is no bounds check here, so callers must first bring p into 1..size.
inline char at(std::string_view s, int32_t p) { return s[static_cast<std::size_t>(p - 1)]; }

// The part of the field ibeg..ibeg+n-1 that lies inside the text.
std::string_view field_of(std::string_view text, int32_t ibeg, int32_t n) {
    // Clipping at the front shortens the field instead of moving it: ibeg -1 with n 4 on "ABCDE"
    // covers positions -1..2 and yields "AB".
    int32_t a = std::max<int32_t>(ibeg, 1);
    int32_t b = std::min<int32_t>(ibeg + n - 1, len_of(text));
    if (b < a) return {};
    return text.substr(static_cast<std::size_t>(a - 1), static_cast<std::size_t>(b - a + 1));
}

// Scan positions start, start+step, ... over |count| characters, kept inside 1..len.
struct ScanRange {
    // The defaults describe an empty forward range, because from lies past to.
    int32_t from = 1, to = 0, step = 1;
};
ScanRange scan_range(int32_t len, int32_t start, int32_t count) {
    ScanRange r;
    if (count > 0) {
        r.from = std::max<int32_t>(start, 1);
        // The end is computed from the unclipped start, so positions outside the text still use up
        // the count: start -1 with count 4 scans only 1..2.
        r.to = std::min<int32_t>(start + count - 1, len);
        r.step = 1;
    } else if (count < 0) {
        r.from = std::min<int32_t>(start, len);
        // Going backward, start 9 with count -4 covers 9..6; in a text of 7 characters that leaves
        // 7 and 6.
        r.to = std::max<int32_t>(start + count + 1, 1);
        r.step = -1;
    } else {
        r.from = 1;
        r.to = 0;
        r.step = 1;  // empty: a call count of 0 finds nothing
    }
    return r;
}
// The comparison depends on the sign of step, so one loop form serves both directions and an empty
// range ends before its first character is read.
inline bool in_range(const ScanRange& r, int32_t i) { return r.step > 0 ? i <= r.to : i >= r.to; }

[[noreturn]] void packing_not_loaded() { mod_writ::error_stop({" ERROR - BLOCK DATA BKDATW NOT LOADED"}); }

int32_t checked_chars_per_word() {
    const int32_t n = words.chars_per_word();
    // byte_of divides by this number, so a block that was never filled in must stop the program
    // here rather than produce wrong addresses.
    if (n < 2 || n > 10) packing_not_loaded();
    return n;
}

// Byte address (0-based over the whole array) of a character position.
long byte_of(int32_t pos, int32_t n, bool reversed) {
    // With 4 characters per word, position 6 is word 2, place 2, hence byte 5. In reversed order
    // place 2 becomes 4 + 1 - 2 = 3, hence byte 6.
    const int32_t word = (pos - 1) / n + 1;
    int32_t place = pos - n * ((pos - 1) / n);
    if (reversed) place = n + 1 - place;
    return static_cast<long>(word - 1) * 4 + (place - 1);
}

// Replaces one byte and leaves the other three of the word as they were. Byte 0 is the low-order
// byte by arithmetic, so the layout does not depend on the machine's byte order; unsigned shifts
// keep the sign bit out of the calculation.
void put_byte(Array1<int32_t>& iw, long b, int32_t code) {
    const long w = iw.lbound() + b / 4;
    const int shift = static_cast<int>(b % 4) * 8;
    uint32_t v = static_cast<uint32_t>(iw(w));
    v = (v & ~(0xFFu << shift)) | ((static_cast<uint32_t>(code) & 0xFFu) << shift);
    iw(w) = static_cast<int32_t>(v);
}

// The mask makes the result 0..255 even when the word is negative.
int32_t get_byte(const Array1<int32_t>& iw, long b) {
    const long w = iw.lbound() + b / 4;
    const int shift = static_cast<int>(b % 4) * 8;
    return static_cast<int32_t>((static_cast<uint32_t>(iw(w)) >> shift) & 0xFFu);
}

}  // namespace

// ---------------------------------------------------------------- scans

void chrlnb(std::string_view text, int32_t& last) {
    last = 0;
    for (int32_t i = len_of(text); i >= 1; --i)
        if (at(text, i) != ' ') {
            last = i;
            return;
        }
}

// Both results are 0 for an empty or blank text. Otherwise the forward loop must succeed, since
// chrlnb has already found a non-blank character at last.
void chrflb(std::string_view text, int32_t& first, int32_t& last) {
    chrlnb(text, last);
    first = 0;
    if (last == 0) return;
    for (int32_t i = 1; i <= last; ++i)
        if (at(text, i) != ' ') {
            first = i;
            return;
        }
}

// Blanks inside the field count towards len: "  A B " with ibeg 2 and nchar 5 gives first 3 and
// len 3. The position refers to the whole text, not to the field, and both results are 0 when the
// field is blank.
void lflnb(std::string_view text, int32_t ibeg, int32_t nchar, int32_t& first, int32_t& len) {
    first = 0;
    len = 0;
    const int32_t a = std::max<int32_t>(ibeg, 1);
    const int32_t b = std::min<int32_t>(ibeg + nchar - 1, len_of(text));
    int32_t f = 0, l = 0;
    for (int32_t i = a; i <= b; ++i)
        if (at(text, i) != ' ') {
            if (f == 0) f = i;
            l = i;
        }
    if (f == 0) return;
    first = f;
    len = l - f + 1;
}

// Compares the pattern at every position, not at multiples of its length: "ABABX" against "AB"
// matches at 1 but not at 2, where "BA" stands, so the result is 2. A result of 0 can mean that
// every position matches or that the pattern is empty or longer than the text.
int32_t nindx(std::string_view text, std::string_view pattern) {
    const int32_t lt = len_of(text), lp = len_of(pattern);
    if (lt == 0 || lp == 0 || lt < lp) return 0;
    for (int32_t i = 1; i <= lt - lp + 1; ++i)
        if (text.substr(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(lp)) != pattern) return i;
    return 0;
}

int32_t nindxr(std::string_view text, std::string_view pattern) {
    const int32_t lt = len_of(text), lp = len_of(pattern);
    if (lt == 0 || lp == 0 || lt < lp) return 0;
    for (int32_t i = lt - lp + 1; i >= 1; --i)
        if (text.substr(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(lp)) != pattern) return i;
    return 0;
}

int32_t indexr(std::string_view text, std::string_view pattern) {
    // rfind places an empty pattern at the end of the text, which would come back as length + 1;
    // the test turns that into 0.
    if (pattern.empty() || pattern.size() > text.size()) return 0;
    const std::size_t p = text.rfind(pattern);
    return p == std::string_view::npos ? 0 : static_cast<int32_t>(p) + 1;
}

// The order of the text decides, not the order of the set. With set "XY,;", set_start 3 and
// set_len 2, scanning "A;B" forward from 1 returns 2 and sets which to 4, the place of ";" in the
// whole set text. If the set holds a character twice, the earlier place is reported.
int32_t iscan(std::string_view text, int32_t start, int32_t count, std::string_view set, int32_t set_start,
              int32_t set_len, int32_t& which) {
    which = 0;
    const std::string_view cset = field_of(set, set_start, set_len);
    if (cset.empty()) return 0;
    const ScanRange r = scan_range(len_of(text), start, count);
    for (int32_t i = r.from; in_range(r, i); i += r.step) {
        const std::size_t k = cset.find(at(text, i));
        if (k != std::string_view::npos) {
            // A set of one character is a substring search; `which` is then the set start.
            which = set_len == 1 ? set_start : set_start + static_cast<int32_t>(k);
            return i;
        }
    }
    return 0;
}

int32_t nscan(std::string_view text, int32_t start, int32_t count, std::string_view set, int32_t set_start,
              int32_t set_len) {
    // An empty set is not an early exit as it is in iscan: no character belongs to it, so the loop
    // returns the first position scanned.
    const std::string_view cset = field_of(set, set_start, set_len);
    const ScanRange r = scan_range(len_of(text), start, count);
    // An empty range has to leave here, because the substring below needs at least one position.
    if (r.step > 0 ? r.from > r.to : r.from < r.to) return 0;
    if (set_len == 1 && cset.size() == 1) {
        const int32_t lo = std::min(r.from, r.to), hi = std::max(r.from, r.to);
        const std::string_view part = text.substr(static_cast<std::size_t>(lo - 1), static_cast<std::size_t>(hi - lo + 1));
        const int32_t p = r.step > 0 ? nindx(part, cset) : nindxr(part, cset);
        // Turns a position within the part back into one within the text: "AAAABC" scanned from 5
        // over 2 characters for anything but "B" gives part "BC", p 2 and result 5 + 2 - 1 = 6.
        return p == 0 ? 0 : lo + p - 1;
    }
    for (int32_t i = r.from; in_range(r, i); i += r.step)
        if (cset.find(at(text, i)) == std::string_view::npos) return i;
    return 0;
}

// ---------------------------------------------------------------- items

void parsli(std::string_view text, int32_t max_items, int32_t& count, Array1<int32_t>& ibeg, Array1<int32_t>& iend,
            Array1<int32_t>& ilen) {
    count = 0;
    if (max_items <= 0) return;
    // Each array is enlarged from its own lower bound, but the slots below are counted from that
    // of ibeg, so the three arrays must share one lower bound.
    for (Array1<int32_t>* a : {&ibeg, &iend, &ilen})
        if (!a->allocated() || a->ubound() < a->lbound() + max_items - 1) a->grow(a->lbound() + max_items - 1);
    int32_t n;
    chrlnb(text, n);
    int32_t pos = 1;
    while (count < max_items) {
        while (pos <= n && at(text, pos) == ' ') ++pos;
        if (pos > n) break;
        const long slot = ibeg.lbound() + count;
        ++count;
        ibeg(slot) = pos;
        if (at(text, pos) == ',') {
            // An item of length 0 still takes a slot, with both positions on the comma. Test ilen
            // for emptiness, since iend - ibeg + 1 would give 1.
            ilen(slot) = 0;
            iend(slot) = pos;
            ++pos;
            continue;
        }
        int32_t j = pos;
        while (j <= n && at(text, j) != ' ' && at(text, j) != ',') ++j;
        ilen(slot) = j - pos;
        iend(slot) = j - 1;
        // Stepping past the separator keeps the comma that ends an item from also counting as an
        // empty one: "A,,B" yields "A", an empty item and "B", while "A," yields one item.
        pos = j + 1;
    }
}

void parseq(std::string_view text, int32_t max_items, int32_t& count, Array1<std::string>& names,
            Array1<int32_t>& vbeg, Array1<int32_t>& vend, Array1<int32_t>& vlen) {
    count = 0;
    if (max_items <= 0) return;
    for (Array1<int32_t>* a : {&vbeg, &vend, &vlen})
        if (!a->allocated() || a->ubound() < a->lbound() + max_items - 1) a->grow(a->lbound() + max_items - 1);
    if (!names.allocated() || names.ubound() < names.lbound() + max_items - 1)
        names.grow(names.lbound() + max_items - 1);
    int32_t n;
    chrlnb(text, n);
    // Position of the one-character name in front of the "=" at e.
    auto name_pos = [&](int32_t e) {
        int32_t k = e - 1;
        // One blank between name and sign is accepted, so "A =1" still finds "A".
        if (k > 1 && at(text, k) == ' ') --k;
        return k;
    };
    // The search starts at 2 because a name has to stand before the sign.
    int32_t p = 2;
    while (count < max_items) {
        int32_t e = p;
        while (e <= n && at(text, e) != '=') ++e;
        if (e > n) break;
        const long slot = vbeg.lbound() + count;
        const long nslot = names.lbound() + count;
        ++count;
        const int32_t k = name_pos(e);
        std::string name = k >= 1 ? std::string(1, at(text, k)) : std::string(" ");
        // A name must follow a separator or open the text. For "AB=5" the name is returned blank,
        // but the value is still recorded and takes a slot.
        if (k > 1 && at(text, k - 1) != ' ' && at(text, k - 1) != ',') name = " ";
        names(nslot) = name;
        const int32_t vb = e + 1;
        int32_t ve;
        if (e == n) {
            ve = e;  // an "=" at the end: empty value
        } else {
            int32_t q = vb;
            while (q <= n && at(text, q) != ',' && at(text, q) != '=') ++q;
            if (q > n) {
                ve = n;
            } else if (at(text, q) == ',') {
                ve = q - 1;
            } else {
                // The next "=": the value ends before the last comma or blank ahead of the next name.
                const int32_t k2 = name_pos(q);
                // For "A=1 B=2" the next sign is at 6 and its name at 5; the blank at 4 then ends
                // the first value at 3. If no separator is found, the value runs up to the next
                // name.
                ve = k2 - 1;
                for (int32_t i = k2 - 1; i >= vb; --i)
                    if (at(text, i) == ',' || at(text, i) == ' ') {
                        ve = i - 1;
                        // Take the first of a run of separators.
                        while (ve >= vb && (at(text, ve) == ',' || at(text, ve) == ' ')) --ve;
                        break;
                    }
            }
        }
        vbeg(slot) = vb;
        // An empty value is stored as vend = vbeg - 1 with length 0, so "A=" gives vbeg 3 and vend
        // 2.
        vend(slot) = std::max(ve, vb - 1);
        vlen(slot) = std::max(ve - vb + 1, 0);
        p = e + 1;
    }
}

// Checks characters only, not their order: "E-+", a blank text and an empty text all pass. Callers
// still need a real conversion to know that a number is there.
bool lisnum(std::string_view text) {
    static constexpr std::string_view ok = " -+.0123456789Ee";
    for (char c : text)
        if (ok.find(c) == std::string_view::npos) return false;
    return true;
}

// ---------------------------------------------------------------- numbers

int32_t intgr(std::string_view text, int32_t ibeg, int32_t nchar, int32_t& status) {
    status = -1;
    // The field must lie wholly inside the text; unlike in the scans, it is rejected rather than
    // clipped.
    if (nchar < 1 || nchar > 50 || ibeg < 1 || ibeg + nchar - 1 > len_of(text)) return -1;
    int32_t v = 0;
    if (!parse_int(text.substr(static_cast<std::size_t>(ibeg - 1), static_cast<std::size_t>(nchar)), v)) return -1;
    // Since -1 is also a valid value, only status tells a failure from a field that reads "-1".
    status = 0;
    return v;
}

int32_t intchr(std::string_view text) {
    int32_t v = 0;
    if (!parse_int(text, v)) return -1;
    return v;
}

float xreal(std::string_view text, int32_t ibeg, int32_t nchar, int32_t& status) {
    status = -1;
    if (nchar < 0 || nchar > 99 || ibeg < 1 || ibeg + nchar - 1 > len_of(text)) return -1.0f;
    const std::string_view f = text.substr(static_cast<std::size_t>(ibeg - 1), static_cast<std::size_t>(nchar));
    // Filters out words and other letters before parse_real sees the field, so only the characters
    // allowed by lisnum reach the conversion.
    if (!lisnum(f)) return -1.0f;
    float v = 0.0f;
    if (!parse_real(f, v)) return -1.0f;
    status = 0;
    return v;
}

void xrealc(float value, std::string& text, int32_t ibeg, int32_t w, int32_t d) {
    auto fill_stars = [&](int32_t n) {
        for (int32_t i = std::max<int32_t>(ibeg, 1); i <= std::min<int32_t>(ibeg + n - 1, len_of(text)); ++i)
            text[static_cast<std::size_t>(i - 1)] = '*';
    };
    // Requiring d < w leaves room for the decimal point and also rules out w = 0. A rejected field
    // is filled with stars as far as it overlaps the text.
    if (w < 0 || w > 99 || d < 0 || d >= w || ibeg < 1 || ibeg + w - 1 > len_of(text)) {
        fill_stars(std::max<int32_t>(w, 0));
        return;
    }
    std::string s;
    if (std::isnan(value)) {
        s = "NaN";
    } else if (std::isinf(value)) {
        s = w >= 9 || (w == 8 && value > 0) ? "Infinity" : "Inf";
        if (value < 0) s = "-" + s;
    } else {
        char buf[128];
        // A large value with many decimals can be cut at 127 characters, but that is still wider
        // than the largest w of 99, so it ends as stars and not as a shortened number.
        std::snprintf(buf, sizeof buf, "%#.*f", d, static_cast<double>(value));  // the point is always written
        s = buf;
        // Fixed-point editing drops the leading zero when the field is too narrow for it.
        if (static_cast<int32_t>(s.size()) > w) {
            // With w 3 and d 2, 0.25 is first "0.25", too wide by one, and is stored as ".25";
            // -0.25 needs w 4 for "-.25".
            if (s.rfind("0.", 0) == 0) s.erase(0, 1);
            else if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
        }
    }
    if (static_cast<int32_t>(s.size()) > w) {
        fill_stars(w);
        return;
    }
    const std::string field = std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
    // Exactly w characters replace w characters, so the length of the text does not change.
    text.replace(static_cast<std::size_t>(ibeg - 1), static_cast<std::size_t>(w), field);
}

// ---------------------------------------------------------------- edits

void upcase(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

void remblk(std::string_view in, std::string& out, int32_t& count) {
    count = 0;
    for (char c : in) {
        // out keeps its length: copying stops when it is full, and characters after count keep
        // their former content, so the caller must use count.
        if (count >= len_of(out)) break;
        if (c == ' ') continue;
        out[static_cast<std::size_t>(count)] = c;
        ++count;
    }
}

void chrfil(std::string& text, std::string_view ch) {
    const char c = ch.empty() ? ' ' : ch[0];
    for (char& t : text) t = c;
}

void ljstr(std::string_view text, int32_t ibeg, int32_t nchar, std::string& out, int32_t obeg) {
    if (nchar <= 0) return;
    // At most 200 characters are moved; output positions beyond that are left as they were.
    const int32_t n = std::min<int32_t>(nchar, 200);
    // Through the scratch text, so that the input and the output may be the same text.
    std::string field(field_of(text, ibeg, n));
    field.resize(static_cast<std::size_t>(n), ' ');
    const std::string justified = fit(ltrim(field), 200);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t p = obeg + i;
        if (p >= 1 && p <= len_of(out)) out[static_cast<std::size_t>(p - 1)] = justified[static_cast<std::size_t>(i)];
    }
}

// The limit itself counts as equal, so a tolerance of 0 asks for exact equality. A NaN on either
// side gives false.
bool leqner(float a, float b, float tol) { return std::fabs(a - b) <= tol; }
bool leqnerd(double a, double b, float tol) { return std::fabs(a - b) <= static_cast<double>(tol); }

void chgtyp(int32_t src, int32_t& dst) { dst = src; }
// Copies the bit pattern and does not convert the number: 1.0f becomes 1065353216, not 1.
void chgtyp(float src, int32_t& dst) { dst = std::bit_cast<int32_t>(src); }
void chgtyp(int32_t src, float& dst) { dst = std::bit_cast<float>(src); }
// Keeps the upper 32 bits: 5 * 2^32 + 7 gives 5, and any value from 0 to 2^32 - 1 gives 0.
int32_t i8toi4(int64_t v) { return static_cast<int32_t>(v >> 32); }

// ---------------------------------------------------------------- packed characters

void puthol(Array1<int32_t>& iwords, int32_t pos, int32_t code) {
    const int32_t n = checked_chars_per_word();
    put_byte(iwords, byte_of(pos, n, words.reversed() != 0), code);
}

void gethol(const Array1<int32_t>& iwords, int32_t pos, int32_t& code) {
    const int32_t n = checked_chars_per_word();
    code = get_byte(iwords, byte_of(pos, n, words.reversed() != 0));
}

void chrhol(std::string_view text, int32_t first_char, int32_t count, Array1<int32_t>& iwords, int32_t first_pos) {
    // The cast through unsigned char keeps codes above 127 positive where char is signed.
    for (int32_t i = 0; i < count; ++i)
        puthol(iwords, first_pos + i, static_cast<unsigned char>(at(text, first_char + i)));
}

void holchr(const Array1<int32_t>& iwords, int32_t first_pos, int32_t count, std::string& text, int32_t first_char) {
    for (int32_t i = 0; i < count; ++i) {
        int32_t code;
        gethol(iwords, first_pos + i, code);
        // Characters are overwritten in place, so the text must already be long enough.
        text[static_cast<std::size_t>(first_char + i - 1)] = static_cast<char>(code);
    }
}

void ch2hol(std::string_view text, Array1<int32_t>& iwords, int32_t nwords) {
    const int32_t n = checked_chars_per_word();
    const int32_t nchars = std::min<int32_t>(len_of(text), n * std::max<int32_t>(nwords, 0));
    // Rounds up to whole words so that the tail of the last one is filled with blanks: 5
    // characters at 4 per word use (5 + 3) / 4 = 2 words, and positions 6..8 become blanks. Words
    // after these are not touched.
    const int32_t used_words = (nchars + n - 1) / n;
    for (int32_t p = 1; p <= used_words * n; ++p) {
        const char c = p <= len_of(text) ? at(text, p) : ' ';
        put_byte(iwords, byte_of(p, n, false), static_cast<unsigned char>(c));
    }
    if (words.reversed() != 0) chrhol(text, 1, nchars, iwords, 1);
}

void hol2ch(const Array1<int32_t>& iwords, std::string& text, int32_t nwords) {
    const int32_t n = checked_chars_per_word();
    // The shorter of text and words sets the limit; characters of the text beyond it keep their
    // content.
    const int32_t nchars = std::min<int32_t>(len_of(text), n * std::max<int32_t>(nwords, 0));
    holchr(iwords, 1, nchars, text, 1);
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(words);
}  // namespace wep
