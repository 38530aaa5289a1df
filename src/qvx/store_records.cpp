// Record writing and information blocks of the time-series store (see store_records.h).
#include "qvx/store_records.h"

#include <algorithm>

#include "core/state_reset.h"
#include "core/text.h"
#include "qvx/intervals.h"
#include "qvx/pathnames.h"
#include "qvx/store_buffers.h"
#include "qvx/store_catalogue.h"
#include "qvx/store_locking.h"
#include "qvx/store_params.h"

namespace wep::qvx {

// Creates, rewrites, deletes and looks up records through two shared buffers: zqvxhz holds the
// catalogue bin and the position of the last lookup, zqvxib one information block plus some
// parameters of the next write. znwrit and zowrit rely on a lookup made before the call, while
// zdelet, zrdinf and zdtype call zcheck themselves. A write tests the room and any old block
// first, then updates the catalogue entry, writes the information block at the end of the file or
// in place, and clears the per-write parameters. Only addresses and lengths of the headers and
// data are set here, not their contents.
zqvxib_block zqvxib;

namespace {

// One data-type code with the short name and the description that data_type_name and
// data_type_meaning return for it.
struct TypeRow {
    int32_t code;
    const char* name;
    const char* meaning;
};
// Searched from the top by find_type, so the order of rows does not matter, but a code entered
// twice would only ever give its first row.
constexpr TypeRow type_table[] = {
    {100, "RTS", "Regular-interval time series"},
    {101, "RTP", "Regular-interval time series pattern"},
    {105, "RTD", "Regular-interval time series doubles"},
    {110, "ITS", "Irregular-interval time series"},
    {111, "ITP", "Irregular-interval time series pattern"},
    {115, "ITD", "Irregular-interval time series doubles"},
    {200, "PD", "Paired Data"},
    {205, "PDD", "Paired Data doubles"},
    {300, "TXT", "Text Data"},
    {400, "GUT", "Gridded - Undefined grid with time"},
    {401, "GU", "Gridded - Undefined grid"},
    {410, "GHT", "Gridded - HRAP grid with time reference"},
    {411, "GH", "Gridded - HRAP grid"},
    {420, "GAT", "Gridded - Albers with time reference"},
    {421, "GA", "Gridded - Albers"},
    {430, "GST", "Gridded - SHG with time reference"},
    {431, "GS", "Gridded - SHG"},
    {500, "RGN", "Generalized Rating"},
    {501, "RGI", "Generalized Rating series"},
    {505, "RND", "Generalized Rating doubles"},
    {510, "RSM", "Simple Rating"},
    {511, "RSI", "Simple Rating series"},
    {515, "RMD", "Simple Rating doubles"},
    {520, "RCS", "Composite Rating"},
    {521, "RCI", "Composite Rating series"},
    {525, "RSD", "Composite Rating doubles"},
    {530, "RCP", "Compound Rating"},
    {531, "RPI", "Compound Rating series"},
    {535, "RPD", "Compound Rating doubles"},
    {540, "RPR", "Periodic Rating"},
    {541, "RRI", "Periodic Rating series"},
    {545, "RRD", "Periodic Rating doubles"},
    {550, "RPV", "Periodic Values"},
    {551, "RVI", "Periodic Values series"},
    {555, "RVD", "Periodic Values doubles"},
    {560, "RST", "Stream Rating"},
    {561, "RTI", "Stream Rating series"},
    {565, "RT2", "Stream Rating doubles"},
    {570, "RCN", "Conic Reservoir Rating"},
    {571, "RCF", "Conic Reservoir Rating series"},
    {575, "RN2", "Conic Reservoir Rating doubles"},
};

// Returns nullptr for a code not in the table; both callers turn that into their "undefined" text.
const TypeRow* find_type(int32_t code) {
    for (const auto& r : type_table)
        if (r.code == code) return &r;
    return nullptr;
}

// Decides between status 11 (long) and 1 (short) for a new record. The total length is tested
// first, then the length of each part, so a short pathname with one oversized part is still long.
// A pathname that zupath cannot split counts as short unless its total length is over the limit.
bool is_long_pathname(std::string_view path, int32_t npath) {
    if (npath > short_path_limits.max_path) return true;
    const PathParts parts = zupath(path.substr(0, static_cast<std::size_t>(npath)));
    if (parts.status != 0) return false;
    for (int32_t len : parts.length)
        if (len > short_path_limits.max_part) return true;
    return false;
}

void write_bin(std::span<int32_t> ifltab) { catalogue_write_bin(ifltab); }

// Only the first w + 28 words of the 126-word buffer are written; w must belong to the pathname in
// the buffer, since each field after the pathname is placed relative to it.
void write_info(std::span<int32_t> ifltab, int32_t w, int32_t address) {
    zptrec(ifltab, std::span<const int32_t>(zqvxib.block.data(), zqvxib.block.size()), info::words(w), address, false);
}

// The tag of a new record: the TAG parameter when set, else an automatic one.
std::string record_tag(std::span<int32_t> ifltab, std::string_view path, int32_t npath) {
    std::string tag = zqvxlz.tag.substr(0, 8);
    // A first character below 32 means no tag was given. The 12 blanks left by
    // reset_record_parameters pass this test, but are caught by the blank test below and also lead
    // to an automatic tag.
    if (!tag.empty() && static_cast<unsigned char>(tag[0]) >= 32) {
        for (char& c : tag)
            if (static_cast<unsigned char>(c) < 32) c = ' ';
        if (rtrim_blanks(tag).empty()) return zgetag(ifltab, path, npath);
        return tag;
    }
    return zgetag(ifltab, path, npath);
}

// Date and time stamped on a write.
void write_stamp(std::string& date, std::string& time) {
    // With update_time off, the date and time come from the caller's parameters, cut to 7 and 8
    // characters so that each fits the two words it is packed into.
    if (zqvxlz.update_time) {
        stamp_now();
        date = zqvxcz.date;
        time = zqvxcz.time;
    } else {
        date = zqvxlz.record_date.substr(0, 7);
        time = zqvxlz.record_time.substr(0, 8);
    }
}

// Fills the words of the information block that every write sets.
void fill_write_words(FileTable& t, int32_t w) {
    const bool sw = t.swapped();
    std::string date;
    std::string time;
    write_stamp(date, time);
    pack_text(zqvxcz.program.substr(0, 6), std::span<int32_t>(&zqvxib.at(info::program(w)), 2), sw);
    pack_text(date, std::span<int32_t>(&zqvxib.at(info::date(w)), 2), sw);
    pack_text(time, std::span<int32_t>(&zqvxib.at(info::time(w)), 2), sw);
    zqvxib.at(info::type(w)) = zqvxlz.data_type;
    zqvxib.at(info::compression(w)) = zqvxib.compression;
    zqvxib.at(info::quality(w)) = zqvxlz.quality != 0 ? 1 : 0;
    zqvxib.at(info::precision(w)) = zqvxlz.precision;
}

// Lays the four areas out from `first` and returns the address after them.
int32_t lay_out(int32_t w, int32_t first, int32_t nihead, int32_t nchead, int32_t nuhead, int32_t ndata) {
    int32_t a = first;
    const auto area = [&](int32_t addr_at, int32_t len_at, int32_t len) {
        zqvxib.at(addr_at) = a;
        zqvxib.at(len_at) = len;
        a += len;
    };
    area(info::ihead_addr(w), info::ihead_len(w), nihead);
    area(info::chead_addr(w), info::chead_len(w), nchead);
    area(info::uhead_addr(w), info::uhead_len(w), nuhead);
    area(info::data_addr(w), info::data_len(w), ndata);
    return a;
}

// The logical number of values can differ from the stored words, for instance when data are
// compressed; without a given number the two are taken as equal.
int32_t logical_count(int32_t ndata) { return zqvxib.logical_set ? zqvxib.logical : ndata; }

// Builds and writes a new information block at the end of the file (status 1 or 11).
void new_block(std::span<int32_t> ifltab, std::string_view path, int32_t npath, int32_t status, const std::string& tag,
               int32_t nihead, int32_t nchead, int32_t nuhead, int32_t ndata) {
    FileTable t(ifltab);
    const int32_t w = pathname_words(npath);
    const bool sw = t.swapped();
    // Clears leftovers of the previous record, so the spare count and words w+4 and w+5 start at
    // 0. The logical and compression parameters lie outside this array and survive.
    zqvxib.block.fill(0);
    zqvxib.npathw = w;
    const int32_t address = t(pm::eof);
    zqvxib.address = address;
    zqvxib.at(info::flag) = info_flag;
    zqvxib.at(info::status) = status;
    zqvxib.at(info::length) = npath;
    pack_text(path.substr(0, static_cast<std::size_t>(npath)), std::span<int32_t>(&zqvxib.at(info::path), static_cast<std::size_t>(w)), sw);
    // The end of file is the address of the first free word. With eof = 5001 and w = 10 the block
    // takes 5001 to 5038, the internal header starts at 5039, and areas totalling 105 words leave
    // eof at 5144.
    t(pm::eof) += info::words(w);
    t(pm::eof) = lay_out(w, t(pm::eof), nihead, nchead, nuhead, ndata);
    zqvxib.at(info::logical(w)) = logical_count(ndata);
    zqvxib.at(info::version(w)) = zqvxlz.record_version > 0 ? std::min(zqvxlz.record_version, 999) : 1;
    pack_text(tag, std::span<int32_t>(&zqvxib.at(info::tag(w)), 2), sw);
    fill_write_words(t, w);
    write_info(ifltab, w, address);
    // The moved end of file, and any counts the caller changed in the table, reach the file with
    // this write; without it a later open would find the old end and could place new records over
    // this one.
    write_perm(ifltab);
}

// Reads the information block at `address` for a pathname of `npath` characters; false
// (error 11 reported under `routine`) when it is not that pathname's block.
bool read_info_checked(std::span<int32_t> ifltab, std::string_view path, int32_t npath, int32_t address,
                       const char* routine, bool dump) {
    FileTable t(ifltab);
    const int32_t w = pathname_words(npath);
    zqvxib.block.fill(0);
    zqvxib.npathw = w;
    zqvxib.address = address;
    // The last word of the block must lie before the end of file. The sum is taken in 64 bits
    // because a damaged address near INT32_MAX would overflow 32 bits.
    bool ok = address >= 1 && int64_t{address} + info::words(w) - 1 < int64_t{t(pm::eof)};
    if (ok) {
        zgtrec(ifltab, std::span<int32_t>(zqvxib.block.data(), zqvxib.block.size()), info::words(w), address, false);
        // A failed read leaves its own status in the table and is not reported again as a damaged
        // block.
        if (t(ft::status) != 0) return false;
        std::array<int32_t, 100> words{};
        // The expected pathname is packed in the file's byte order and compared word by word, so
        // the stored words need no conversion.
        pack_text(path.substr(0, static_cast<std::size_t>(npath)), std::span<int32_t>(words.data(), static_cast<std::size_t>(w)),
                  t.swapped());
        ok = zqvxib.at(info::length) == npath &&
             std::equal(words.begin(), words.begin() + w, zqvxib.block.begin() + (info::path - 1));
    }
    if (!ok) {
        // The length may be damaged, so it is limited to the 392 characters that the 98 pathname
        // words can hold. If the address was rejected, the buffer is still zero and the reported
        // pathname is empty.
        const int32_t n_read = std::clamp(zqvxib.at(info::length), 0, 392);
        const std::string read_path =
            unpack_text(std::span<const int32_t>(&zqvxib.at(info::path), 98), n_read, t.swapped());
        if (dump && zqvxmz.abort_on) {
            zdebug(std::span<const int32_t>(zqvxib.block.data(), zqvxib.block.size()), address, info::words(w));
            zdebug(std::span<const int32_t>(zqvxhz.bin.data(), zqvxhz.bin.size()), zqvxhz.bin_address, t(pm::bin_words));
        }
        zerror(ifltab, 11, routine, "information block at " + std::to_string(address), read_path, npath);
    }
    return ok;
}

// The dead-word count of the permanent section changed by `change`, kept in 0..INT32_MAX
// (the count read from a damaged file may lie anywhere).
void add_dead(FileTable& t, int64_t change) {
    t(pm::dead) = static_cast<int32_t>(std::clamp<int64_t>(int64_t{t(pm::dead)} + change, 0, INT32_MAX));
}

// A record of `area` words (and its information block) written at the end of the file
// ends at an address of the file: false, with the damaged-file error, when the end of
// file read from the file leaves no such room.
bool room_at_end(std::span<int32_t> ifltab, int32_t w, int64_t area, const char* routine, const std::string& path,
                 int32_t npath) {
    FileTable t(ifltab);
    // Room is tested in 64 bits so that the later 32-bit additions to the end of file cannot
    // overflow.
    if (t(pm::eof) >= 1 && int64_t{t(pm::eof)} + info::words(w) + area <= INT32_MAX) return true;
    zerror(ifltab, 11, routine, "end of file " + std::to_string(t(pm::eof)), path, npath);
    return false;
}

// The whole area of the record whose block is in the information buffer, spare words included.
// (Taken only of a block that passed record_area_ok.)
int32_t old_area(int32_t w) {
    // The 32-bit sum cannot overflow once record_area_ok has passed, because the start address
    // plus this sum is then no greater than the end of file.
    return zqvxib.at(info::ihead_len(w)) + zqvxib.at(info::chead_len(w)) + zqvxib.at(info::uhead_len(w)) +
           zqvxib.at(info::data_len(w)) + zqvxib.at(info::spare(w));
}


// The block in the buffer is left behind as an obsolete copy: status -1, written back,
// its block and area (less the spare words already counted) added to the dead words.
void retire_block(std::span<int32_t> ifltab, int32_t w) {
    FileTable t(ifltab);
    const int32_t v = old_area(w);
    const int32_t h = zqvxib.at(info::spare(w));
    zqvxib.at(info::status) = -1;
    write_info(ifltab, w, zqvxib.address);
    // With w = 10 and an area of 100 words of which 10 are spare, 100 - 10 + 38 = 128 words are
    // added; the 10 spare words were counted when they became spare.
    add_dead(t, int64_t{v} - h + info::words(w));
}

// Changes the entry in the bin buffer only, at the position of the last lookup; write_bin must
// follow. The type and logical count come from the write parameters, so this has to precede
// reset_record_parameters.
void set_entry(int32_t w, int32_t info_address, int32_t nuhead, int32_t ndata) {
    const int32_t p = zqvxhz.position;
    zqvxhz.at(p + entry::info(w)) = info_address;
    zqvxhz.at(p + entry::uhead(w)) = nuhead;
    zqvxhz.at(p + entry::ndata(w)) = ndata;
    zqvxhz.at(p + entry::logical(w)) = logical_count(ndata);
    zqvxhz.at(p + entry::type(w)) = zqvxlz.data_type;
}

}  // namespace

bool record_version_ok(int32_t w) {
    const int32_t v = zqvxib.at(info::version(w));
    return v >= 1 && v <= 999;
}

bool record_area_ok(FileTable& t, int32_t w) {
    const int64_t eof = t(pm::eof);
    auto area_in_file = [&](int32_t address, int32_t length) {
        // An empty area passes whatever its address, since nothing is read from it. For the others
        // the last word, address + length - 1, must lie before the end of file.
        return length == 0 || (length > 0 && address >= 1 && int64_t{address} + length - 1 < eof);
    };
    // Five lengths of up to INT32_MAX each would overflow 32 bits, hence the 64-bit sum.
    int64_t sum = 0;
    for (int32_t k : {info::ihead_len(w), info::chead_len(w), info::uhead_len(w), info::data_len(w), info::spare(w)}) {
        if (zqvxib.at(k) < 0) return false;
        sum += zqvxib.at(k);
    }
    // The record starts at the internal header address even when that header is empty, because
    // lay_out gives it an address in any case. zowrit later lays the areas out again from this
    // same address.
    const int64_t start = zqvxib.at(info::ihead_addr(w));
    return start >= 1 && start + sum <= eof &&
           area_in_file(zqvxib.at(info::ihead_addr(w)), zqvxib.at(info::ihead_len(w))) &&
           area_in_file(zqvxib.at(info::chead_addr(w)), zqvxib.at(info::chead_len(w))) &&
           area_in_file(zqvxib.at(info::uhead_addr(w)), zqvxib.at(info::uhead_len(w))) &&
           area_in_file(zqvxib.at(info::data_addr(w)), zqvxib.at(info::data_len(w)));
}

// Keeps one record's settings from carrying over to the next write. The blank tag makes record_tag
// ask for an automatic one. The record version, precision and date parameters are not touched
// here.
void reset_record_parameters() {
    zqvxlz.data_type = 0;
    zqvxib.logical_set = false;
    zqvxib.logical = 0;
    zqvxib.compression = 0;
    zqvxlz.quality = 0;
    zqvxlz.tag = std::string(12, ' ');
}

std::string data_type_name(int32_t code) {
    const TypeRow* r = find_type(code);
    return r ? r->name : "UND";
}

std::string data_type_meaning(int32_t code) {
    const TypeRow* r = find_type(code);
    return r ? r->meaning : "Undefined data type";
}

// Needs the bin, position, hash and found flag of a lookup for this same pathname in zqvxhz. A
// found record keeps its entry and gives up its old block; otherwise a new entry is made, in a new
// bin if needed.
void znwrit(std::span<int32_t> ifltab, std::string_view pathname, int32_t npath, int32_t nihead, int32_t nchead,
            int32_t nuhead, int32_t ndata) {
    FileTable t(ifltab);
    // Keeps the end of file as it was before this write adds anything.
    t(ft::high_water) = t(pm::eof);
    const bool is_long = is_long_pathname(pathname, npath);
    const int32_t w = pathname_words(npath);
    const std::string path(pathname.substr(0, static_cast<std::size_t>(npath)));
    const bool replace = zqvxhz.found;  // a found record started afresh
    // A new record may need a new bin block (whole records) before it.
    const int64_t bin_block = int64_t{t(pm::bins_per_block)} * t(pm::bin_words) + words_per_record;
    // Tested before anything is changed, so a refused write leaves the catalogue and the old
    // record as they were. The bin block is counted in even when no new bin turns out to be
    // needed.
    if (!room_at_end(ifltab, w, bin_block + nihead + nchead + nuhead + ndata, "ZNWRIT", path, npath)) return;
    // Marks the kind of the last change: -1 for a new record, 0 for a rewrite in zowrit, 1 for a
    // deletion in zdelet.
    t(117) = -1;

    std::string tag;
    if (replace) {
        // The old record gives way: its block becomes an obsolete copy and its area dead
        // space; the entry it had is reused, so the record count stays.
        const int32_t p = zqvxhz.position;
        const int32_t old_info = zqvxhz.at(p + entry::info(w));
        if (!read_info_checked(ifltab, path, npath, old_info, "ZNWRIT", true)) return;
        if (!record_area_ok(t, w)) {
            zerror(ifltab, 11, "ZNWRIT", "record area of the information block at " + std::to_string(old_info), path,
                   npath);
            return;
        }
        // The old lengths were checked just above, which old_area needs, and the buffer is about
        // to be reused for the new block.
        retire_block(ifltab, w);
        // The tag of the old entry is kept unless the caller gave one that is not blank; an
        // automatic tag is not made for a replaced record.
        tag = unpack_text(std::span<const int32_t>(&zqvxhz.at(p + entry::tag(w)), 2), 8, t.swapped());
        const std::string asked = zqvxlz.tag.substr(0, 8);
        if (!asked.empty() && static_cast<unsigned char>(asked[0]) >= 32 && !rtrim_blanks(asked).empty())
            tag = record_tag(ifltab, path, npath);
        zqvxhz.at(p) = is_long ? 11 : 1;
    } else {
        // No entry examined means that this hash had none so far, so one more hash value is now in
        // use.
        if (zqvxhz.examined == 0) {
            t(pm::hash_used) += 1;
            if (t(pm::table_kind) == 2) t(pm::bins_used) += 1;
        }
        // Words 79 and 80 keep the longest search seen so far and the hash it occurred at.
        if (zqvxhz.examined > t(79)) {
            t(79) = zqvxhz.examined;
            t(80) = zqvxhz.hash;
        }
        if (!path.empty() && path[0] == '/') {
            const PathParts parts = zupath(path);
            if (parts.status == 0) {
                // The two words hold six bytes, one for the longest length seen of each pathname
                // part. A byte cannot hold more than 255, so longer parts are recorded as 255.
                auto bytes = t.words(pm::part_lengths, 2);
                for (int i = 0; i < 6; ++i) {
                    const int32_t len = std::min(parts.length[static_cast<std::size_t>(i)], 255);
                    if (len > file_byte(bytes, i + 1, t.swapped())) set_file_byte(bytes, i + 1, len, t.swapped());
                }
            }
        }
        const int32_t blen = t(pm::bin_words);
        if (zqvxhz.in_table) {
            // An entry that does not fit is not split: -1 at the current position ends the entries
            // of this bin and a new bin is taken. In a bin of 112 words, position 80 with w = 20
            // gives 113 and needs a new bin, while w = 19 still fits.
            if (zqvxhz.position + w + 13 > blen) {
                zqvxhz.at(zqvxhz.position) = -1;
                znwbin(ifltab);
            }
        } else {
            znwbin(ifltab);
            // In a table of kind 1 the hash has its own word in the file, after the permanent
            // section, and this word must now hold the address of the hash's first bin.
            if (t(pm::table_kind) == 1) {
                const int32_t address = zqvxhz.bin_address;
                zptrec(ifltab, std::span<const int32_t>(&address, 1), 1, perm_length + zqvxhz.hash, false);
            }
        }
        // Read only now, because znwbin may have put another bin in the buffer.
        const int32_t p = zqvxhz.position;
        zqvxhz.at(p) = is_long ? 11 : 1;
        zqvxhz.at(p + entry::length) = npath;
        pack_text(path, std::span<int32_t>(&zqvxhz.at(p + entry::path), static_cast<std::size_t>(w)), t.swapped());
        zqvxhz.at(p + entry::hash(w)) = zqvxhz.hash;
        zqvxhz.at(p + entry::pseudo(w)) = zqvxlz.pseudo_value;
        tag = record_tag(ifltab, path, npath);
        t(pm::nrec) += 1;
    }
    const int32_t p = zqvxhz.position;
    // The entry points to the current end of file, where new_block will put the information block.
    // The end must therefore not move between here and new_block, and any new bin has to be taken
    // earlier.
    set_entry(w, t(pm::eof), nuhead, ndata);
    pack_text(tag.substr(0, std::min<std::size_t>(tag.size(), 8)), std::span<int32_t>(&zqvxhz.at(p + entry::tag(w)), 2),
              t.swapped());
    write_bin(ifltab);
    new_block(ifltab, path, npath, is_long ? 11 : 1, tag.substr(0, std::min<std::size_t>(tag.size(), 8)), nihead,
              nchead, nuhead, ndata);
    reset_record_parameters();
}

// Needs a lookup that found this pathname, because the address of the old block comes from the
// entry at zqvxhz.position. Whether the record stays or moves depends on its whole old area, spare
// words included.
void zowrit(std::span<int32_t> ifltab, std::string_view pathname, int32_t npath, int32_t nihead, int32_t nchead,
            int32_t nuhead, int32_t ndata) {
    FileTable t(ifltab);
    t(ft::high_water) = t(pm::eof);
    const int32_t w = pathname_words(npath);
    const std::string path(pathname.substr(0, static_cast<std::size_t>(npath)));
    const int32_t p = zqvxhz.position;
    const int32_t address = zqvxhz.at(p + entry::info(w));
    if (!read_info_checked(ifltab, path, npath, address, "ZRDINF", true)) return;
    if (!record_area_ok(t, w)) {
        zerror(ifltab, 11, "ZOWRIT", "record area of the information block at " + std::to_string(address), path, npath);
        return;
    }
    if (!record_version_ok(w)) {
        zerror(ifltab, 11, "ZOWRIT", "version of the information block at " + std::to_string(address), path, npath);
        return;
    }
    const int32_t v = old_area(w);
    const int32_t h = zqvxib.at(info::spare(w));
    const int64_t u64 = int64_t{nihead} + nchead + nuhead + ndata;
    // Equal size still fits in place. The total is kept in 64 bits, as the four requested lengths
    // together may exceed 32 bits.
    if (u64 > v) {
        if (!room_at_end(ifltab, w, u64, "ZOWRIT", path, npath)) return;
        const int32_t status = zqvxib.at(info::status) == 11 ? 11 : 1;
        // Version and tag are taken out of the buffer here because new_block clears it; the status
        // is kept so that a long pathname stays marked 11.
        const int32_t version = zqvxib.at(info::version(w));  // 1..999 (record_version_ok)
        const std::string tag = unpack_text(std::span<const int32_t>(&zqvxib.at(info::tag(w)), 2), 8, t.swapped());
        retire_block(ifltab, w);
        set_entry(w, t(pm::eof), nuhead, ndata);
        write_bin(ifltab);
        new_block(ifltab, path, npath, status, tag, nihead, nchead, nuhead, ndata);
        // new_block has set the version as for a fresh record; this puts the count of the old one
        // back, raised by 1. The change reaches the file with the write_info at the end, which
        // uses the new address.
        zqvxib.at(info::version(w)) = std::min(version + 1, 999);
    } else {
        // The bin is written only if one of the values in the entry changes; a rewrite of the same
        // size and type touches just the information block.
        if (zqvxhz.at(p + entry::uhead(w)) != nuhead || zqvxhz.at(p + entry::ndata(w)) != ndata ||
            zqvxhz.at(p + entry::logical(w)) != logical_count(ndata) || zqvxhz.at(p + entry::type(w)) != zqvxlz.data_type) {
            set_entry(w, address, nuhead, ndata);
            write_bin(ifltab);
        }
        lay_out(w, zqvxib.at(info::ihead_addr(w)), nihead, nchead, nuhead, ndata);
        const auto u = static_cast<int32_t>(u64);  // at most v
        zqvxib.at(info::logical(w)) = logical_count(ndata);
        // The area keeps its full size v, so a record that shrinks can later grow back into its
        // spare words without moving.
        zqvxib.at(info::spare(w)) = v - u;
        // The spare words are dead words; the change of their number is the change of the count.
        const int32_t change = (v - u) - h;
        if (change != 0) {
            add_dead(t, change);
            write_perm(ifltab);
        }
        zqvxib.at(info::version(w)) = std::min(zqvxib.at(info::version(w)) + 1, 999);
    }
    fill_write_words(t, w);
    // For a moved record this is the second write of the block, needed for the restored version;
    // for one kept in place it is the only one.
    write_info(ifltab, w, zqvxib.address);
    t(117) = 0;
    reset_record_parameters();
}

void zdelet(std::span<int32_t> ifltab, std::string_view pathname, int32_t npath, bool& found) {
    FileTable t(ifltab);
    found = false;
    if (t(ft::version) != table_version) {
        zerror(ifltab, 5, "ZDELET", "", "", 0);
        return;
    }
    // Paired with the call at the end of the function; the steps in between have no early return,
    // so each path through them reaches it.
    zmultu(ifltab, true, true);
    std::string path(pathname.substr(0, static_cast<std::size_t>(std::max(npath, 0))));
    // A "/~" in the pathname marks a pseudo-regular series, and zpseudorts turns it into the form
    // to look up. If the conversion fails, the pathname is used as given.
    if (path.find("/~") != std::string::npos) {
        std::string converted(path.size() + 16, ' ');
        int32_t interval = 0;
        int32_t status = 0;
        zpseudorts(path, converted, interval, 1, status);
        if (status == 0) path = rtrim_blanks(converted);
    }
    int32_t n = static_cast<int32_t>(path.size());
    int32_t nuhead = 0;
    int32_t ndata = 0;
    zqvxhz.writing = true;
    zcheck(ifltab, path, n, nuhead, ndata, found);
    if (!found) {
        // The table status is tested too, so a lookup that failed with an error is not announced
        // as a missing record.
        if (at_level(2) && t(ft::status) == 0) {
            zmessage(" -----QVX---ZDELETE; Record Not Found, Unit:" + fmt_i(t(ft::unit), 5));
            zmessage(" Pathname: " + path);
        }
    } else {
        const int32_t w = pathname_words(n);
        const int32_t p = zqvxhz.position;
        // Adds 1 to the status, 1 to 2 and 11 to 12, so a deleted entry still shows whether its
        // pathname was long. The information block below gets the same marking.
        zqvxhz.at(p) = zqvxhz.at(p) == 11 ? 12 : 2;
        write_bin(ifltab);
        if (read_info_checked(ifltab, path, n, zqvxhz.at(p + entry::info(w)), "ZDELET", false)) {
            zqvxib.at(info::status) = zqvxib.at(info::status) == 11 ? 12 : 2;
            write_info(ifltab, w, zqvxib.address);
            t(117) = 1;
            t(pm::nrec) -= 1;
            add_dead(t, int64_t{info::words(w)} + nuhead + ndata);
            write_perm(ifltab);
            if (at_level(3)) zmessage("-----QVX---ZDELETE Unit" + fmt_i(t(ft::unit), 5) + ":  " + path);
            if (at_level(2) && t(pm::nrec) < 1)
                zmessage("-----QVX---ZDELETE Unit" + fmt_i(t(ft::unit), 5) + ":  WARNING:" + "  QVX File Now Empty.");
        }
    }
    zqvxhz.writing = false;
    zmultu(ifltab, false, true);
}

void zrdinf(std::span<int32_t> ifltab, std::string_view pathname, int32_t& nuhead, int32_t& ndata, int32_t& status) {
    FileTable t(ifltab);
    nuhead = 0;
    ndata = 0;
    // Stays -1 when the record is not found or its block is not usable; the two lengths are then
    // still 0.
    status = -1;
    if (t(ft::version) != table_version) {
        zerror(ifltab, 5, "ZRDINF", "", "", 0);
        return;
    }
    std::string path(pathname);
    int32_t n = static_cast<int32_t>(path.size());
    bool found = false;
    int32_t uh = 0;
    int32_t nd = 0;
    zcheck(ifltab, path, n, uh, nd, found);
    if (!found) return;
    if (!read_info_checked(ifltab, path, n, zqvxhz.at(zqvxhz.position + entry::info(pathname_words(n))), "ZRDINF",
                           true))
        return;
    nuhead = uh;
    ndata = nd;
    status = 0;
    const int32_t w = pathname_words(n);
    // Blocks built by new_block have 0 in this word and give status 0. A non-zero word gives 3
    // only when the third character of the file version comes after 'D', so 'E' gives 3 and 'D'
    // leaves 0.
    if (zqvxib.at(info::zero1(w)) != 0) {
        const std::string version = unpack_text(t.words(pm::file_version, 1), 4, t.swapped());
        if (version.size() >= 3 && version[2] > 'D') status = 3;
    }
}

void zdtype(std::span<int32_t> ifltab, std::string_view pathname, int32_t npath, int32_t& type, std::string& name) {
    FileTable t(ifltab);
    type = 0;
    std::string path(pathname.substr(0, static_cast<std::size_t>(std::max(npath, 0))));
    int32_t n = static_cast<int32_t>(path.size());
    int32_t nuhead = 0;
    int32_t ndata = 0;
    bool found = false;
    zcheck(ifltab, path, n, nuhead, ndata, found);
    if (found) {
        // The lookup leaves the type in the table. Only when that is 0 is the information block
        // read, and its type word is used instead.
        type = t(ft::last_type);
        if (type == 0 && read_info_checked(ifltab, path, n, t(109), "ZDTYPE", false))
            type = zqvxib.at(info::type(pathname_words(n)));
    } else {
        const PathParts parts = zupath(path);
        // Without a record the type is inferred from the fifth part, the time interval; one of
        // three characters or fewer is not tried, leaving type 0 and the name "UND".
        if (parts.status == 0 && parts.length[4] > 3) {
            std::string e = path.substr(static_cast<std::size_t>(parts.begin[4] - 1), static_cast<std::size_t>(parts.length[4]));
            int32_t interval = 0;
            int32_t nvals = 0;
            int32_t mode = 1;
            std::string text = e;
            zgintl(interval, text, nvals, mode);
            // Mode 0 from zgintl means a regular interval and 1 an irregular one; a part starting
            // with '~' also counts as irregular unless the mode is 0.
            if (mode == 0) type = 100;
            else if (mode == 1 || e[0] == '~') type = 110;
            // A fourth part starting with "TS-" makes the series a pattern, whose code is one
            // higher: 100 (RTS) becomes 101 (RTP) and 110 (ITS) becomes 111 (ITP).
            if (type != 0 && parts.length[3] >= 3 &&
                path.compare(static_cast<std::size_t>(parts.begin[3] - 1), 3, "TS-") == 0)
                type += 1;
        }
    }
    name = data_type_name(type);
}

}  // namespace wep::qvx

namespace wep::qvx {
WEP_KEEP_INITIAL(zqvxib);
}  // namespace wep::qvx
