// Pathnames of the time-series store: build, split, check, selection parts and
// collection form (see pathnames.h).
#include "qvx/pathnames.h"

#include <algorithm>
#include <cstdio>

#include "core/array.h"
#include "core/text.h"
#include "services/char_lib.h"

namespace wep::qvx {

namespace {

// Joins six parts into a slash-delimited pathname, takes such a pathname apart again and checks
// its form. zfpn trims its parts to given lengths and hands them to zpath; zufpn cuts out its
// parts at the positions zupath finds. Positions are 1-based throughout these interfaces, hence
// the "- 1" at each string access. Output strings keep the size the caller gave them, padded with
// blanks or cut, so they must be sized before the call.
int32_t len_of(std::string_view t) { return static_cast<int32_t>(t.size()); }

// Character at 1-based position p; blank beyond the text.
char char_at(std::string_view t, int32_t p) {
    return p >= 1 && p <= len_of(t) ? t[static_cast<std::size_t>(p - 1)] : ' ';
}

// Length without trailing blanks (a trailing NUL counts as a character here).
int32_t last_nonblank(std::string_view t) { return len_of(rtrim_blanks(t)); }

}  // namespace

// p is the position of the slash that opens the current part. Parts A, B, C, blank, E, F put
// slashes at 1, 3, 5, 7, 8, 10 and 12, giving "/A/B/C//E/F/" with npath 12.
void zpath(std::string_view a, std::string_view b, std::string_view c, std::string_view d, std::string_view e,
           std::string_view f, std::string& pathname, int32_t& npath, const PathLimits& limits) {
    const std::array<std::string_view, 6> parts{a, b, c, d, e, f};
    pathname.assign(pathname.size(), ' ');
    const int32_t limit = std::min(limits.max_path, len_of(pathname));
    // Writes inside positions 1..limit only.
    auto put = [&](int32_t pos, char ch) {
        if (pos >= 1 && pos <= limit) pathname[static_cast<std::size_t>(pos - 1)] = ch;
    };
    int32_t p = 1;
    for (int32_t i = 1; i <= 6; ++i) {
        // The part as its first 64 characters, blank-padded.
        std::string part(static_cast<std::size_t>(max_part_length), ' ');
        const std::string_view src = parts[static_cast<std::size_t>(i - 1)];
        std::copy_n(src.begin(), std::min<std::size_t>(src.size(), part.size()), part.begin());
        // A slash inside a part would shift the parts after it when the pathname is split. The
        // unsigned cast keeps codes above 127 from comparing as negative and being replaced.
        for (char& ch : part)
            if (static_cast<unsigned char>(ch) < 32 || ch == '/') ch = '?';
        int32_t first = 0;
        int32_t last = 0;
        chrflb(part, first, last);
        // chrflb leaves last at 0 for a blank part, which then takes no characters between its
        // slashes.
        const int32_t ntrim = last > 0 ? last - first + 1 : 0;
        put(p, '/');
        // The part would end at p + ntrim and its closing slash needs one position more, so
        // reaching the limit already means a cut.
        if (p + ntrim >= limit) {
            // Cut: the part from its first non-blank character to its 64th, then the
            // slashes of the parts still to come at the end of the limit.
            const int32_t from = ntrim > 0 ? first : max_part_length + 1;
            for (int32_t q = p + 1, k = from; q <= limit; ++q, ++k) put(q, char_at(part, k));
            // Cutting at part 4 turns the last three positions into slashes, closing parts 4, 5
            // and 6. They overwrite whatever was placed there before.
            for (int32_t q = limit - (7 - i) + 1; q <= limit; ++q) put(q, '/');
            npath = std::max(limit, 0);
            return;
        }
        for (int32_t k = 0; k < ntrim; ++k) put(p + 1 + k, part[static_cast<std::size_t>(first - 1 + k)]);
        p += ntrim + 1;
    }
    put(p, '/');
    npath = p;
}

void zfpn(std::string_view a, int32_t na, std::string_view b, int32_t nb, std::string_view c, int32_t nc,
          std::string_view d, int32_t nd, std::string_view e, int32_t ne, std::string_view f, int32_t nf,
          std::string& pathname, int32_t& npath, const PathLimits& limits) {
    auto take = [&](std::string_view t, int32_t n) -> std::string {
        // A length of zero or less means a blank part, whatever the text holds.
        if (n <= 0) return " ";
        n = std::min(n, limits.max_part);
        return std::string(t.substr(0, static_cast<std::size_t>(std::min(n, len_of(t)))));
    };
    // The strings made by take live until this full expression ends, so the views zpath receives
    // stay valid during the call.
    zpath(take(a, na), take(b, nb), take(c, nc), take(d, nd), take(e, ne), take(f, nf), pathname, npath, limits);
}

// Text before the first slash is skipped and text after the seventh is ignored. Each part needs a
// closing slash; when one is missing the status is -1, and the parts found up to there keep their
// positions.
PathParts zupath(std::string_view pathname) {
    PathParts r;
    const int32_t n = last_nonblank(pathname);
    auto next_slash = [&](int32_t from) {
        for (int32_t q = from; q <= n; ++q)
            if (char_at(pathname, q) == '/') return q;
        return 0;
    };
    int32_t slash = next_slash(1);
    if (slash == 0) {
        r.status = -1;
        return r;
    }
    for (std::size_t i = 0; i < 6; ++i) {
        const int32_t begin = slash + 1;
        const int32_t next = begin <= n ? next_slash(begin) : 0;
        if (next == 0) {
            r.status = -1;
            return r;
        }
        r.begin[i] = begin;
        r.length[i] = next - slash - 1;
        // An empty part has end equal to begin, so only the length tells it from a part of one
        // character: in "/A//C/" part B has begin 4, end 4 and length 0.
        r.end[i] = r.length[i] > 0 ? next - 1 : begin;
        slash = next;
    }
    return r;
}

void zufpn(std::string_view pathname, int32_t npath, std::array<std::string, 6>& parts, std::array<int32_t, 6>& lengths,
           int32_t& status) {
    const int32_t n = std::min(npath, last_nonblank(pathname));
    lengths.fill(0);
    // A blank pathname gives blank parts and zero lengths, and status keeps the value it had on
    // entry.
    if (n < 1) {
        for (std::string& part : parts) part.assign(part.size(), ' ');
        return;
    }
    const PathParts pp = zupath(pathname.substr(0, static_cast<std::size_t>(n)));
    for (std::size_t i = 0; i < 6; ++i) {
        lengths[i] = pp.length[i];
        if (pp.length[i] > 0)
            parts[i] = fit(pathname.substr(static_cast<std::size_t>(pp.begin[i] - 1), static_cast<std::size_t>(pp.length[i])),
                           parts[i].size());
        else
            parts[i].assign(parts[i].size(), ' ');
    }
    status = pp.status;
}

// The first test that fails sets the status, and the character scan runs only when length and both
// end slashes are right. Negative values reject the pathname; 6 accepts it after NULs were turned
// into blanks in the caller's string.
void zchkpn(std::string& pathname, int32_t npath, int32_t& status, int32_t message_level, const StoreLineOut& out) {
    const int32_t n = std::min(npath, len_of(pathname));
    std::string fault;
    status = 0;
    if (npath < 7) {
        status = -4;
        fault = " Pathname is too short (fewer than 7 characters):";
    } else if (npath > max_pathname_length) {
        status = -5;
        fault = " Pathname is too long (more than 392 characters):";
    } else if (char_at(pathname, 1) != '/') {
        status = -1;
        fault = " Pathname does not begin with a slash:";
    } else if (n < npath || char_at(pathname, n) != '/') {
        // n below npath means the string is shorter than the length claimed for it, which counts
        // as a missing end slash.
        status = -2;
        fault = " Pathname does not end with a slash:";
    } else {
        bool had_nul = false;
        int32_t slashes = 0;
        for (int32_t p = 1; p <= n && status == 0; ++p) {
            const auto code = static_cast<unsigned char>(pathname[static_cast<std::size_t>(p - 1)]);
            if (code == 0) {
                pathname[static_cast<std::size_t>(p - 1)] = ' ';
                had_nul = true;
            } else if (code < 32 || code > 126) {
                status = -6;
                fault = " Pathname contains an illegal character:";
            } else if (code == '/') {
                ++slashes;
            }
        }
        if (status == 0 && slashes != 7) {
            status = -3;
            fault = " Pathname does not have seven slashes:";
        }
        // Set after the slash count, so that a wrong number of slashes takes precedence over
        // replaced NULs.
        if (status == 0 && had_nul) status = 6;
    }
    if (status < 0 && message_level >= 3 && out) {
        char line[64];
        std::snprintf(line, sizeof line, " Invalid Pathname Given;  Status:%4d", status);
        out(line);
        // npath, and with it n, may be negative here, which substr would take as a huge count.
        out(fault + " " + pathname.substr(0, static_cast<std::size_t>(std::max(n, 0))));
    }
}

void zgpnp(std::string_view selection, std::array<std::string, 6>& parts, std::array<int32_t, 6>& lengths) {
    // lengths carries markers in and results out, so the markers are saved before the fill. On
    // return -1 means the part was not named, and 0 that it was named with a blank value.
    const std::array<int32_t, 6> markers = lengths;
    lengths.fill(-1);
    constexpr int32_t max_items = 12;
    int32_t count = 0;
    Array1<std::string> names;
    Array1<int32_t> vbeg;
    Array1<int32_t> vend;
    Array1<int32_t> vlen;
    parseq(selection, max_items, count, names, vbeg, vend, vlen);
    bool any = false;
    for (int32_t k = 1; k <= count; ++k) {
        std::string value;
        if (vbeg(k) >= 1 && vend(k) >= vbeg(k)) {
            const int32_t nv = std::min(vend(k) - vbeg(k) + 1, max_part_length);
            value = std::string(selection.substr(static_cast<std::size_t>(vbeg(k) - 1), static_cast<std::size_t>(nv)));
        }
        const int32_t nvalue = last_nonblank(value);
        const std::string& key = names(k);
        if (key.size() != 1 || key[0] < 'A' || key[0] > 'F') continue;
        const auto i = static_cast<std::size_t>(key[0] - 'A');
        // A part marked -2 keeps its text even when the selection names it, and its length comes
        // back as -1.
        if (markers[i] == -2) continue;
        parts[i] = fit(std::string_view(value).substr(0, static_cast<std::size_t>(nvalue)), parts[i].size());
        // This is the length of the value itself, capped at max_part_length; it can exceed the
        // size of a shorter part string. If a letter occurs twice, the later value stands.
        lengths[i] = nvalue;
        any = true;
    }
    // Also reached when the selection named nothing but parts marked -2.
    if (!any) lengths[0] = -10;
}

void zcolpath(std::string_view pathname, int32_t npath, std::string& collection, int32_t& flag) {
    flag = 0;
    const std::string_view text = pathname.substr(0, static_cast<std::size_t>(std::clamp(npath, 0, len_of(pathname))));
    const std::size_t bar = text.find('|');
    if (bar == std::string_view::npos) return;
    const std::size_t slash = text.find("/C:");
    // Exactly six characters must stand between "/C:" and the first bar: 3 + 6 = 9. Thus
    // "/A/B/C/D/E/C:000042|F/" becomes "/A/B/C/D/E/C:XXXXXX|F/", one form for all pathnames that
    // differ only there. Otherwise collection is left alone and flag is 0.
    if (slash == std::string_view::npos || bar != slash + 9) return;
    std::string rep(text.substr(0, slash + 3));
    rep += "XXXXXX";
    rep += text.substr(bar);
    collection = fit(rep, collection.size());
    flag = 1;
}

}  // namespace wep::qvx
