// Record store and read drivers of the time-series store (see store_drivers.h).
#include "core/text.h"
#include "qvx/store_drivers.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "qvx/store_buffers.h"
#include "qvx/store_catalogue.h"
#include "qvx/store_layout.h"
#include "qvx/store_locking.h"
#include "qvx/store_params.h"
#include "qvx/store_records.h"

namespace wep::qvx {

namespace {

// The shortened pathname kept for continuation calls fills 40 words with up to 160 characters; a
// longer pathname is told apart by the full copy in the information block.
constexpr int reader_path = 221;     // pathname of the piece reader, 40 words
constexpr int reader_chars = 160;

// Every exit of zwritx after its zmultu lock goes through here. Protection and the pseudo value
// therefore last for one write and cannot carry over into the next record.
void end_write(std::span<int32_t> ifltab) {
    zqvxhz.writing = false;
    zmultu(ifltab, false, true);
    zqvxlz.protect = false;
    zqvxlz.pseudo_value = 0;
}

// Reads min(capacity, words left) words from [next, last] into `out`; advances next.
int32_t read_piece(std::span<int32_t> ifltab, std::span<int32_t> out, int32_t capacity, int32_t& next, int32_t last) {
    // Both ends count, so next 101 and last 250 with capacity 100 give 100 words, then 50, then
    // none because next is 251. The clamp turns a used-up area or a negative capacity into 0 and
    // keeps the read within `out`.
    const int32_t n = std::clamp(std::min(capacity, last - next + 1), 0, static_cast<int32_t>(out.size()));
    if (n > 0) zgtrec(ifltab, out, n, next, false);
    next += n;
    return n;
}

// An area of the record in the information buffer lies inside the file.
bool area_ok(FileTable& t, int32_t address, int32_t length) {
    // An empty area passes whatever its address. Otherwise the last word must lie below the
    // end-of-file word: address 100 with length 10 ends at 109 and needs an end of at least 110.
    // The 64-bit sum keeps a damaged address from wrapping round to a small number.
    return length == 0 || (length > 0 && address >= 1 && int64_t{address} + length - 1 < int64_t{t(pm::eof)});
}

// The information buffer must already hold the wanted record, and `w` must be its pathname length
// in words, since the positions of the address and length words shift with it. One bad area
// rejects the whole record with error 11.
bool record_areas_ok(std::span<int32_t> ifltab, int32_t w) {
    FileTable t(ifltab);
    const bool ok = area_ok(t, zqvxib.at(info::ihead_addr(w)), zqvxib.at(info::ihead_len(w))) &&
                    area_ok(t, zqvxib.at(info::chead_addr(w)), zqvxib.at(info::chead_len(w))) &&
                    area_ok(t, zqvxib.at(info::uhead_addr(w)), zqvxib.at(info::uhead_len(w))) &&
                    area_ok(t, zqvxib.at(info::data_addr(w)), zqvxib.at(info::data_len(w)));
    if (!ok) zerror(ifltab, 11, "ZREADX", "record areas at " + std::to_string(zqvxib.address), "", 0);
    return ok;
}

}  // namespace

void zwritx(std::span<int32_t> ifltab, std::string_view pathname, int32_t npath, std::span<const int32_t> ihead,
            int32_t nihead, std::span<const int32_t> chead, int32_t nchead, std::span<int32_t> uhead, int32_t nuhead,
            std::span<const int32_t> data, int32_t ndata, int32_t type, int32_t iplan, int32_t& status, bool& found) {
    FileTable t(ifltab);
    status = 0;
    found = false;
    if (t(ft::version) != table_version) {
        zerror(ifltab, 5, "ZWRITX", "", "", 0);
        status = -12;
        return;
    }
    // Cutting the length to the real string size first makes the look at the first character below
    // valid: it is reached only when at least 4 characters exist.
    npath = std::min(npath, static_cast<int32_t>(pathname.size()));
    if (npath < 4 || npath > zqvxlz.max_pathname || static_cast<unsigned char>(pathname[0]) < '/') {
        if (at_level(1)) {
            zmessage(" -----QVX---ZWRITE:  ERROR;  Invalid Pathname");
            // `npath` may still be negative or very long here, so the printed part is held to
            // 0..400 characters.
            zmessage(" Pathname: " + std::string(pathname.substr(0, static_cast<std::size_t>(std::clamp(npath, 0, 400)))));
        }
        status = -10;
        return;
    }
    if (ndata < 1) {
        if (at_level(1)) zmessage(" -----QVX---ZWRITE:  ERROR;  Invalid Number of Data:" + fmt_i(ndata, 8));
        status = -11;
        return;
    }
    // Every area must be as long as its length says: nothing is read beyond a caller's array.
    if (nihead < 0 || nchead < 0 || nihead > static_cast<int32_t>(ihead.size()) ||
        nchead > static_cast<int32_t>(chead.size()) || ndata > static_cast<int32_t>(data.size()) ||
        (nuhead > 0 && nuhead > static_cast<int32_t>(uhead.size()))) {
        if (at_level(1)) zmessage(" -----QVX---ZWRITE:  ERROR;  Invalid Number of Data:" + fmt_i(ndata, 8));
        status = -11;
        return;
    }
    if (t(ft::read_only) == 1) {
        if (at_level(1)) zmessage(" -----QVX---ZWRITE:  ERROR;  File has Read Access Only");
        status = -12;
        return;
    }
    // The lock comes before the lookup, so the bin position and sizes that zcheck finds are used
    // under the same lock. From here on, leave only through end_write.
    zmultu(ifltab, true, true);
    zqvxhz.writing = true;
    std::string path(pathname.substr(0, static_cast<std::size_t>(npath)));
    // zcheck may change the length and upper-cases the text, so it works on copies; the code below
    // uses `n` and `path`, not the arguments.
    int32_t n = npath;
    int32_t stored_uhead = 0;
    int32_t stored_data = 0;
    // Cleared so that a nonzero status after zcheck comes from this lookup and not from an earlier
    // call.
    t(ft::status) = 0;
    zcheck(ifltab, path, n, stored_uhead, stored_data, found);
    // Captures `path` by reference, so the message shows the pathname as the lookup left it. It
    // unlocks but does not return; the caller must do that.
    auto failed = [&](int32_t code) {
        status = code;
        if (at_level(1)) {
            zmessage(" -----QVX---ZWRITE:  ERROR;  Unable to store data,  status:" + fmt_i(code, 6));
            zmessage(" Pathname: " + path);
        }
        end_write(ifltab);
    };
    if (t(ft::status) != 0) {
        failed(t(ft::status));
        return;
    }
    // The write plan refuses the record: nothing written, said at level 2.
    auto refused = [&](const char* reason, const char* plan, int32_t code) {
        if (at_level(2)) {
            zmessage(std::string(" -----QVX---ZWRITE;  ") + reason);
            zmessage(std::string(" IPLAN set to write for ") + plan + " records only (no data written)");
            zmessage(" Pathname: " + path);
        }
        status = code;
        end_write(ifltab);
    };
    // Write protection acts like plan 1 for an existing record: both end in -2 before any area is
    // written.
    if (found && (iplan == 1 || zqvxlz.protect)) {
        refused("Record Already Exists", "new", -2);
        return;
    }
    if (!found && iplan == 2) {
        refused("Record Does Not Exist", "existing", -1);
        return;
    }
    // The type is not an argument of zowrit or znwrit, so it is put in the shared block before
    // either is called.
    zqvxlz.data_type = type;
    // Computed after zcheck because the length may have changed; a count from the old length would
    // address the wrong words of the bin entry and information block.
    const int32_t w = pathname_words(n);
    int32_t space = ndata;
    std::vector<int32_t> kept;  // the stored user header kept by a negative length
    int32_t uh = nuhead;
    if (found) {
        if (nuhead < 0) {
            // Read the stored user header through the record's information block.
            const int32_t address = zqvxhz.at(zqvxhz.position + entry::info(w));
            std::array<int32_t, 98 + 28> block{};
            if (area_ok(t, address, info::words(w))) {
                zgtrec(ifltab, block, info::words(w), address, false);
                const int32_t ua = block[static_cast<std::size_t>(info::uhead_addr(w) - 1)];
                const int32_t ul = block[static_cast<std::size_t>(info::uhead_len(w) - 1)];
                // The smallest of the request, the stored length and the caller's room wins: -10
                // asked, 6 stored and room for 8 keeps 6 words.
                const int32_t keep = std::min({-nuhead, ul, static_cast<int32_t>(uhead.size())});
                if (keep > 0 && area_ok(t, ua, keep)) {
                    kept.resize(static_cast<std::size_t>(keep));
                    zgtrec(ifltab, kept, keep, ua, false);
                    // The copy goes into the caller's array because the user header is written
                    // from there further down.
                    std::copy(kept.begin(), kept.end(), uhead.begin());
                }
            }
            // Stays 0 when no stored header could be read, so a negative length never reaches
            // zowrit.
            uh = static_cast<int32_t>(kept.size());
        }
        // Data that fit keep the stored space: 80 values over a record of 100 leave the space at
        // 100. Growing data get spare room: 199 values take 249 words, 200 take 250.
        if (ndata <= stored_data) space = stored_data;
        else space = ndata > 199 ? ndata + ndata / 4 : ndata + 50;
        zowrit(ifltab, path, n, nihead, nchead, uh, space);
    } else {
        // A new record has no stored header to keep, so a negative length means none.
        if (nuhead < 0) uh = 0;
        znwrit(ifltab, path, n, nihead, nchead, uh, space);
    }
    if (t(ft::status) != 0) {
        failed(t(ft::status));
        return;
    }
    // The placement call has left the area addresses in the information buffer; the areas must be
    // written before anything else loads that buffer.
    if (nihead > 0) zptrec(ifltab, ihead, nihead, zqvxib.at(info::ihead_addr(w)), false);
    if (nchead > 0) zptrec(ifltab, chead, nchead, zqvxib.at(info::chead_addr(w)), false);
    if (uh > 0) zptrec(ifltab, std::span<const int32_t>(uhead.data(), uhead.size()), uh, zqvxib.at(info::uhead_addr(w)), false);
    zptrec(ifltab, data, ndata, zqvxib.at(info::data_addr(w)), false);
    // The rest of the data space holds no stale words of an older version.
    if (space > ndata) {
        // Growing a record to 120 values gives a space of 170, so 50 words starting at the data
        // address + 120 are left to clear.
        const int32_t zeros = space - ndata;
        zptrec(ifltab, std::span<const int32_t>(&zeros, 1), -1, zqvxib.at(info::data_addr(w)) + ndata, false);
    }
    if (at_level(3)) {
        if (zqvxmz.col80) zmessage(" --ZWRITE: " + path);
        else
            zmessage(" -----QVX---ZWRITE Unit" + fmt_i(t(ft::unit), 5) + "; Vers." +
                     fmt_i(zqvxib.at(info::version(w)), 5) + ":  " + path);
    }
    end_write(ifltab);
}

void zrdbuf(std::span<int32_t> ifltab, std::string_view pathname, std::span<int32_t> uhead, int32_t kuhead,
            int32_t& nuhead, std::span<int32_t> data, int32_t kdata, int32_t& ndata, bool& end_reached, int32_t iplan,
            bool& found) {
    FileTable t(ifltab);
    nuhead = 0;
    ndata = 0;
    end_reached = false;
    found = false;
    if (t(ft::version) != table_version) {
        zerror(ifltab, 5, "ZRDBUF", "", "", 0);
        return;
    }
    const std::string path = upper(pathname);
    const int32_t n = static_cast<int32_t>(path.size());
    const bool sw = t.swapped();
    const int32_t kept_chars = std::min(n, reader_chars);
    bool second = false;
    // A reset reader word of 0 or -1 can never equal a length of at least 1, so it forces a fresh
    // lookup. The flag test ensures the buffer holds an information block at all.
    if (t(ft::reader) == n && n >= 1 && zqvxib.at(info::flag) == info_flag) {
        const std::string kept = unpack_text(t.words(reader_path, 40), kept_chars, sw);
        const int32_t wb = zqvxib.npathw;
        const int32_t nb = zqvxib.at(info::length);
        const std::string block_path =
            nb == n ? unpack_text(std::span<const int32_t>(&zqvxib.at(info::path), static_cast<std::size_t>(wb)), nb, sw)
                    : std::string();
        // The kept text covers 160 characters at most, while the block holds the whole pathname,
        // so both must match. If another record has been loaded into the buffer in between,
        // reading starts again at the first piece.
        second = kept == path.substr(0, static_cast<std::size_t>(kept_chars)) && block_path == path;
    }
    if (!second) {
        int32_t uh = 0;
        int32_t nd = 0;
        int32_t status = 0;
        zrdinf(ifltab, path, uh, nd, status);
        // Statuses 0 and 3 both count as found; any other drops the reader state so that a later
        // call looks the pathname up again.
        if (status != 0 && status != 3) {
            t(ft::reader) = 0;
            if ((at_level(2) && iplan != 2) || at_level(5)) {
                zmessage(" -----QVX--- ZREAD:  Cannot Find Record Specified;  Unit:" + fmt_i(t(ft::unit), 5));
                zmessage(" Pathname: " + path);
            }
            return;
        }
        const int32_t w = zqvxib.npathw;
        if (!record_areas_ok(ifltab, w)) {
            t(ft::reader) = 0;
            return;
        }
        // The state is set only after the lookup and the area check have passed, so a continuation
        // call never works with unchecked addresses.
        t(ft::reader) = n;
        pack_text(path.substr(0, static_cast<std::size_t>(kept_chars)), t.words(reader_path, 40), sw);
        t(217) = zqvxib.at(info::uhead_addr(w));
        // The last address is inclusive. An empty area at 500 gives next 500 and last 499, which
        // counts as used up at once.
        t(218) = t(217) + zqvxib.at(info::uhead_len(w)) - 1;
        t(219) = zqvxib.at(info::data_addr(w));
        t(220) = t(219) + zqvxib.at(info::data_len(w)) - 1;
        if ((at_level(4) && iplan != 2) || at_level(6)) {
            if (zqvxmz.col80) zmessage(" --ZREAD:  " + path);
            else
                zmessage(" -----QVX--- ZREAD Unit" + fmt_i(t(ft::unit), 5) + "; Vers." +
                         fmt_i(zqvxib.at(info::version(w)), 5) + ":  " + path);
        }
    }
    found = true;
    nuhead = read_piece(ifltab, uhead, kuhead, t(217), t(218));
    ndata = read_piece(ifltab, data, kdata, t(219), t(220));
    // The end is reported by the call that takes the last words: with no user header, 250 data
    // words and capacity 100, the third call reads 50 and sets it. Clearing the reader word makes
    // another call for the pathname start over.
    if (t(217) > t(218) && t(219) > t(220)) {
        end_reached = true;
        t(ft::reader) = 0;
    }
}

void zreadx(std::span<int32_t> ifltab, std::string_view pathname, std::span<int32_t> ihead, int32_t kihead,
            int32_t& nihead, std::span<int32_t> chead, int32_t kchead, int32_t& nchead, std::span<int32_t> uhead,
            int32_t kuhead, int32_t& nuhead, std::span<int32_t> data, int32_t kdata, int32_t& ndata, int32_t iplan,
            bool& found) {
    FileTable t(ifltab);
    nihead = nchead = nuhead = ndata = 0;
    found = false;
    if (t(ft::version) != table_version) {
        zerror(ifltab, 5, "ZREADX", "", "", 0);
        return;
    }
    // The -1 keeps zrdbuf from treating this as a continuation of an earlier piecewise read.
    t(ft::reader) = -1;
    int32_t nu = 0;
    int32_t nd = 0;
    bool end = false;
    // With both capacities 0 this reads no user header or data words; it only looks the record up,
    // checks its areas and leaves its information block in the buffer.
    zrdbuf(ifltab, pathname, uhead, 0, nu, data, 0, nd, end, iplan, found);
    // Drops the piece positions just set, so a later zrdbuf call starts from its own lookup.
    t(ft::reader) = 0;
    if (!found) return;
    const int32_t w = zqvxib.npathw;
    // Each count is the number of words delivered, not the stored length: an area of 300 words
    // with capacity 200 returns 200, and no flag marks the cut.
    auto area = [&](std::span<int32_t> out, int32_t capacity, int addr_word, int len_word) {
        int32_t next = zqvxib.at(addr_word);
        return read_piece(ifltab, out, capacity, next, next + zqvxib.at(len_word) - 1);
    };
    nihead = area(ihead, kihead, info::ihead_addr(w), info::ihead_len(w));
    nchead = area(chead, kchead, info::chead_addr(w), info::chead_len(w));
    nuhead = area(uhead, kuhead, info::uhead_addr(w), info::uhead_len(w));
    ndata = area(data, kdata, info::data_addr(w), info::data_len(w));
}

}  // namespace wep::qvx
