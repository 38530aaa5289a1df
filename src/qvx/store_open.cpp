// Opening, creating and closing store files (see store_open.h).
#include "qvx/store_open.h"

#include <algorithm>
#include <array>

#include "core/fortran_format.h"
#include "core/text.h"
#include "qvx/store_buffers.h"
#include "qvx/store_catalogue.h"
#include "qvx/store_file_layer.h"
#include "qvx/store_inquiry.h"
#include "qvx/store_layout.h"
#include "qvx/store_locking.h"
#include "qvx/store_params.h"

namespace wep::qvx {

namespace {

// zfsize walks these rows from class 9 down and takes the first whose least_records does not
// exceed the count asked for, so they must stay in rising order: 150 records passes over LARG
// (200) and stops at MED (100), class 4. A row's index is its class less one. zfsize matches size
// names against literals of its own, so the names here play no part in that choice.
const std::array<SizeClass, 9> size_classes = {{
    {"TINY", 1, 8, 4},
    {"SMAL EX", 2, 32, 4},
    {"SMAL", 20, 128, 8},
    {"MED", 100, 512, 16},
    {"LARG", 200, 1024, 32},
    {"LARG EX", 4000, 2048, 32},
    {"HUGE", 10000, 4096, 32},
    {"HUGE EX", 30000, 8192, 32},
    {"SUPER", 60000, 8192, 64},
}};

// Class 6 is LARG EX, with 2048 hash codes and 32 bins per block. zfsize falls back on it when no
// size was requested and when a request matches no class.
constexpr int32_t default_class = 6;
constexpr const char* column24 = "                       ";  // 23 blanks

bool contains(std::string_view s, std::string_view what) { return s.find(what) != std::string_view::npos; }

// The requests every open clears (the multi-user and unit requests are cleared where used).
void clear_open_requests() {
    // zqvxlz outlives the open, so a request left standing would also shape the next file opened.
    // zopen comes through here on its failing returns, directly or by way of fail_open, and at its
    // normal end.
    zqvxlz.exclusive = false;
    zqvxlz.read_only = false;
    zqvxlz.size_set = false;
    zqvxlz.size_name = std::string(12, ' ');
    zqvxlz.size_records = 0;
    zqvxlz.size_class = 0;
    zqvxlz.table_kind = 0;
    zqvxlz.create_date_set = false;
}

void unable_to_open(std::string_view name, int32_t status) {
    zmessage(" -----QVX*** ZOPEN:  Error - Unable to Open File: " + std::string(name));
    zmessage("    Open Status:" + fmt_i(status, 6));
}

// A failed open after the file was opened: status set to code, buffers of the file emptied,
// the handle closed, the table emptied except its status, so that a later record access
// reports it unusable, and the open requests cleared.
void fail_open(FileTable& t, int32_t& status, int32_t code) {
    // The order matters: emptying the buffers and closf both come before the fill because the
    // handle is still needed from the table, and the status word is set after the fill, which
    // would otherwise wipe it. The result of closf is dropped, so the caller sees the code that
    // made the open fail.
    status = code;
    zbdump(t.all(), 1);
    int32_t s = 0;
    closf(t(ft::handle), s);
    std::fill(t.all().begin(), t.all().begin() + ifltab_used, 0);
    t(ft::status) = code;
    clear_open_requests();
}

void incompatible(std::string_view file_version) {
    zmessage(" ***** QVX: Incompatiable QVX Software Versions *****");
    zmessage(" The File Specified is Version " + std::string(file_version));
    zmessage(" This Software is Version " + std::string(software_version));
    zmessage(" These Versions are Incompatiable - Please Update");
    zmessage(" Your QVX File, or this Program");
}

int32_t version_code(std::string_view v) {
    // Needs at least four characters and uses the third and fourth by their character codes. A
    // text ending in OA gives 79 * 100 + 65 = 7965, which is above the limit of 7899 that zopen
    // compares with when it sets dswap.
    return 100 * static_cast<unsigned char>(v[2]) + static_cast<unsigned char>(v[3]);
}

// The counts of the permanent section that writes raise (records, the last tag number,
// dead words, bins and hash codes in use, continuation bins) lie in 0..end of file, as in
// every file the store writes; a file opened for reading only raises none of them.
bool counts_ok(FileTable& t) {
    // This return also lets through a file that was left in a locked access: zopen has by then
    // made it read-only and put locked_eof_read in place of its unknown end of file, so comparing
    // counts with that end would mean nothing.
    if (t(ft::read_only) == 1) return true;
    const int32_t eof = t(pm::eof);
    for (int w : {pm::nrec, pm::last_tag, pm::dead, pm::bins_used, pm::hash_used, pm::counters})
        if (t(w) < 0 || t(w) > eof) return false;
    return true;
}

void setup_table(FileTable& t, int32_t unit, int32_t handle, int32_t serial, std::string_view name) {
    // Runs at the start of both passes of zopen. It leaves swap, read_only and kmult alone, which
    // is how the byte order found in pass 1 and the access mode chosen earlier carry over into
    // pass 2.
    t(ft::version) = table_version;
    t(ft::unit) = unit;
    t(ft::handle) = handle;
    t(ft::serial) = serial;
    // The table keeps at most the first 64 characters of the name, and zclose reports the file
    // from this copy, so a longer path appears shortened there.
    pack_text(name.substr(0, std::min<std::size_t>(64, name.size())), t.words(ft::name, ft::name_words), false);
    t(ft::key1) = nkey;
    t(ft::key2) = nkey;
    t(ft::key3) = nkey;
    t(ft::klock) = 0;
    t(ft::lock2_held) = 0;
    t(ft::stamped) = 0;
    t(pm::eof) = 0;
    t(117) = 0;
    // The buffers are emptied so that words read under the byte order of pass 1 are not taken up
    // again in pass 2.
    zbdump(t.all(), 1);
}

// Steps 9-14 of an open: a new file laid out and written.
void build_new_file(FileTable& t, std::string_view name) {
    std::fill(t.words(pm::ident, perm_length).begin(), t.words(pm::ident, perm_length).end(), 0);
    t(ft::high_water) = 0;
    zptrec(t.all(), t.words(pm::ident, perm_length), perm_length, 1, true);
    t(pm::ident) = pack_word(file_identifier, false);
    t(pm::nrec) = 0;
    t(pm::last_tag) = 0;
    t(pm::dead) = 0;
    t(ft::max_record) = 0;
    t(pm::file_version) = pack_word(software_version, false);
    t(ft::version_code) = version_code(software_version);
    const std::string create = zqvxlz.create_date_set ? zqvxlz.create_date.substr(0, 7) : zqvxcz.date;
    pack_text(create, t.words(pm::create_date, 2), false);
    pack_text(zqvxcz.date, t.words(pm::write_date, 2), false);
    pack_text(zqvxcz.time, t.words(pm::write_time, 2), false);
    zqvxlz.create_date_set = false;

    // zfsize must run before the layout below, because it puts the hash size, bins per block and
    // table kind into the permanent section from which new_file_layout is fed.
    zfsize(t.all());

    const NewFileLayout lay = new_file_layout(t(pm::hash_size), t(pm::bins_per_block), t(pm::table_kind));
    t(ft::lock_base) = lay.lock_base;
    t(pm::first_bin) = lay.first_bin;
    t(pm::bins_left) = lay.bins_left;
    t(pm::next_bin) = lay.next_bin;
    t(pm::eof) = lay.eof;
    const int32_t zero = 0;
    // Writes a zero into the first word of the lock record. The record number is turned into a
    // word address by zgetad, whereas lock_base is the byte offset of the same place.
    zptrec(t.all(), std::span<const int32_t>(&zero, 1), 1, zgetad(lay.lock_record, 1), false);

    for (int w = pm::bins_used; w <= pm::counters + 1; ++w) t(w) = 0;
    t(pm::settings_addr) = 0;
    t(pm::settings_len) = 0;
    t(pm::collection) = 0;
    t(pm::irr_blocks) = 100;
    for (int w = pm::irr_blocks + 1; w <= pm::irr_blocks + 5; ++w) t(w) = 200;

    // The section goes to disk first with an end of file of 0; the true end follows once
    // the hash table and the bins are written.
    const int32_t eof = t(pm::eof);
    // If the run stops between this write and the last one, the file carries a valid identifier
    // with an end of file of 0. A later zopen then refuses it with status -2 instead of using a
    // half-built hash table.
    t(pm::eof) = 0;
    t(ft::high_water) = 0;
    zptrec(t.all(), t.words(pm::ident, perm_length), perm_length, 1, true);
    zbdump(t.all(), 1);
    t(pm::eof) = eof;
    // A dynamic file starts with one block of bins, a stable one with a bin for each hash code.
    // For class 6 that is 32 bins against 2048.
    const int32_t nbins = t(pm::table_kind) == 1 ? t(pm::bins_per_block) : t(pm::hash_size);
    if (t(pm::table_kind) == 1) {
        const int32_t h = t(pm::hash_size);
        // The word passed along with length -1 is the size of an area, not its content: H words
        // from the first address after the permanent section here, and the total bin words from
        // first_bin below.
        zptrec(t.all(), std::span<const int32_t>(&h, 1), -1, perm_length + 1, false);
    }
    const int32_t bin_words_total = nbins * bin_length;
    zptrec(t.all(), std::span<const int32_t>(&bin_words_total, 1), -1, t(pm::first_bin), false);
    t(ft::stamped) = 1;
    zptrec(t.all(), t.words(pm::ident, perm_length), perm_length, 1, false);
    zbdump(t.all(), 1);

    if (at_level(1)) {
        zmessage("-----QVX---ZOPEN:  New File Opened,  File: " + std::string(name));
        zmessage(std::string(column24) + "Unit:" + fmt_i(t(ft::unit), 4) + ";  QVX Version: " + software_version);
    }
}

}  // namespace

const SizeClass& size_class_table(int32_t size_class) {
    // Clamping keeps the index inside the table for a wild class number: 0 yields class 1 and 12
    // yields class 9.
    return size_classes[static_cast<std::size_t>(std::clamp(size_class, 1, 9) - 1)];
}

NewFileLayout new_file_layout(int32_t hash_size, int32_t bins_per_block, int32_t table_kind) {
    NewFileLayout l{};
    // start is the first address after the permanent section and, in a dynamic file, after the
    // hash table. With H = 2048 the table fills addresses 70 to 2117 and start is 2118; a stable
    // file has no table and starts at 70.
    const int32_t start = table_kind == 1 ? perm_length + 1 + hash_size : perm_length + 1;
    const RecordWord rw = zgetrw(start);
    // The lock words get a record to themselves. When start is the first word of a record that
    // record is free and is taken; otherwise the next one is, and the rest of the current record
    // stays unused. The bins begin in the record after the lock record.
    l.lock_record = rw.word == 1 ? rw.record : rw.record + 1;
    // Records count from 1 but byte offsets from 0, hence the minus one.
    l.lock_base = (l.lock_record - 1) * bytes_per_record;
    l.first_bin = zgetad(l.lock_record + 1, 1);
    if (table_kind == 1) {
        l.bins_left = bins_per_block;
        l.next_bin = l.first_bin;
        // eof is the address just past the last bin, so the last word in use is eof - 1. zopen
        // relies on this when it works out max_record.
        l.eof = l.first_bin + bin_length * bins_per_block;
    } else {
        l.bins_left = 0;
        l.next_bin = l.first_bin + (hash_size - 1) * bin_length;
        l.eof = l.first_bin + bin_length * hash_size;
    }
    return l;
}

// Bins per block affect bins_left and eof but not the lock record, so passing 1 is enough. zopen's
// lock base for an existing file comes from here; a change to new_file_layout would put the locks
// of existing files in another place.
int32_t lock_base_of(int32_t hash_size, int32_t table_kind) { return new_file_layout(hash_size, 1, table_kind).lock_base; }

void zfname(std::string_view name, std::string& full, int32_t& length, bool& exists) {
    exists = false;
    const std::size_t first = name.find_first_not_of(' ');
    // A blank name comes back with length 0, which zopen turns into status -10.
    if (first == std::string_view::npos) {
        full.clear();
        length = 0;
        return;
    }
    const std::size_t last = name.find_last_not_of(' ');
    std::string n(name.substr(first, last - first + 1));
    if (n.size() >= 2 && n.back() == '"') {
        // A name ending in a double quote loses its first and last characters and gets no
        // extension. Two quotes with nothing between them leave an empty text, so zopen answers
        // -10 as for a blank name.
        n = n.substr(1, n.size() - 2);
    } else if (n.size() < 5 || n[n.size() - 4] != '.') {
        // The test looks for a dot in fourth place from the end of a name of at least five
        // characters. "a.dat" stays as it is, while "data.db" becomes "data.db.qvx" and ".dat"
        // becomes ".dat.qvx".
        n += ".qvx";
    }
    full = rtrim(n);
    length = static_cast<int32_t>(full.size());
    int64_t size = 0;
    int32_t err = 0;
    // Existence is settled here, before zopen calls openf, and zopen uses this answer to decide
    // whether to lay out a new file.
    filesizen(full, size, err);
    exists = err == 0;
}

void zfsize(std::span<int32_t> ifltab) {
    FileTable t(ifltab);
    int32_t cls = 0;
    const zqvxlz_block& lz = zqvxlz;
    if (lz.size_class >= 1 && lz.size_class <= 8) {
        // A class number from 1 to 8 wins over a size name and a record count.
        cls = lz.size_class;
    } else if (lz.size_set) {
        std::string n = lz.size_name;
        for (char& c : n)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        // EX moves a class away from the middle: extra small is 2, below small at 3, while extra
        // large is 6, above large at 5.
        const bool ex = contains(n, "EX");
        if (contains(n, "TINY")) cls = 1;
        else if (contains(n, "SMAL")) cls = ex ? 2 : 3;
        else if (contains(n, "MED")) cls = 4;
        else if (contains(n, "LARG")) cls = ex ? 6 : 5;
        else if (contains(n, "HUGE")) cls = ex ? 8 : 7;
        // Tested apart from the chain above so that SUPER wins when another size word is present
        // too: "SUPER HUGE" gives 9, not 7.
        if (contains(n, "SUPER")) cls = 9;
        // The record count is used just when the name begins with two blanks, as it does after
        // clear_open_requests. A count of 0 lies below the least value of class 1, so no class is
        // found and the default follows with a message.
        if (cls == 0 && n.substr(0, 2) == "  ") {
            for (int32_t c = 9; c >= 1; --c)
                if (size_class_table(c).least_records <= lz.size_records) {
                    cls = c;
                    break;
                }
        }
        if (cls == 0) {
            if (at_level(1)) {
                zmessage(" -----QVX***  ZOPEN - Error:  Illegal File Size Set");
                zmessage(" Number of Records Set:" + fmt_i(lz.size_records, 8));
                zmessage("  Size Name Set: " + lz.size_name);
                zmessage(" --- The Default File Size Will Be Used ---");
            }
            cls = default_class;
        }
    } else {
        cls = default_class;
    }
    const SizeClass& c = size_class_table(cls);
    t(pm::size_class) = cls;
    t(pm::hash_size) = c.hash_size;
    t(pm::bins_per_block) = c.bins_per_block;
    t(pm::bin_words) = bin_length;
    t(pm::table_kind) = lz.table_kind == 2 ? 2 : 1;
}

// Clears the table, settles name, unit and access mode, opens the file and then checks or builds
// it in the pass loop. The caller's table must not belong to a file that is still open, since its
// handle would be lost in the clearing. Failures after openf has succeeded go through fail_open,
// which closes the handle.
void zopen(std::span<int32_t> ifltab, std::string_view filename, int32_t& status) {
    zinit();
    FileTable t(ifltab);
    std::fill(t.all().begin(), t.all().begin() + ifltab_used, 0);
    status = 0;
    std::string name;
    int32_t length = 0;
    bool exists = false;
    zfname(filename, name, length, exists);
    const bool size_requested = zqvxlz.size_set || zqvxlz.size_class != 0 || zqvxlz.table_kind != 0;
    if (length == 0) {
        zmessage("-----QVX*** ZOPEN ERROR:  No File Name Specified!");
        status = -10;
        t(ft::status) = status;
        clear_open_requests();
        return;
    }
    stamp_now();

    int32_t unit;
    if (zqvxlz.unit != 0) {
        unit = zqvxlz.unit;
        zqvxlz.unit = 0;
    } else {
        // Once the counter has reached max_units, further opens share that number. zclose does not
        // give units back.
        zqvxnz.unit_counter = std::min(zqvxnz.unit_counter + 1, max_units);
        unit = zqvxnz.unit_counter;
    }

    // The first request that applies wins: exclusive (4), then read-only (1), then multi-user (2);
    // without a request the mode is 3.
    if (zqvxlz.exclusive) {
        t(ft::kmult) = 4;
    } else if (zqvxlz.read_only) {
        t(ft::kmult) = 1;
        t(ft::read_only) = 1;
    } else if (zqvxlz.multi_user) {
        t(ft::kmult) = 2;
        zqvxlz.multi_user = false;
    } else {
        t(ft::kmult) = 3;
    }

    if (zqvxlz.memory) {
        // Memory-resident files are not available: the open fails.
        unable_to_open(name, -1);
        status = -1;
        t(ft::status) = status;
        clear_open_requests();
        return;
    }

    int32_t handle = -1;
    int32_t ostat = 1;
    openf(name, 10, handle, ostat);
    if (ostat != 0) {
        // A second attempt with mode 0 follows when mode 10 fails. If it succeeds the file is
        // treated as read-only and kmult becomes 1 whatever was requested, so an exclusive request
        // does not reach the zmultu call at the end.
        openf(name, 0, handle, ostat);
        if (ostat == 0) {
            t(ft::read_only) = 1;
            t(ft::kmult) = 1;
        }
    }
    if (ostat != 0) {
        unable_to_open(name, ostat);
        status = ostat;
        clear_open_requests();
        return;
    }
    if (zqvxlz.handle_unit) unit = handle;

    const bool is_new = !exists;
    const int32_t serial = ++zqvxnz.open_serial;
    std::string file_version;
    // Pass 2 runs just when pass 1 finds the table kind in the other byte order. The retry
    // condition contains pass == 1, so pass 2 ends in a break or a return.
    for (int pass = 1; pass <= 2; ++pass) {
        setup_table(t, unit, handle, serial, name);
        if (!is_new) {
            zrdprm(t.all(), false);
            if (t(pm::eof) == locked_access_eof) {
                if (at_level(1)) {
                    zmessage(" *****QVX***ZOPEN:  File was not closed during a Locked Access");
                    zmessage(" The file size is unknown;  Name: " + name);
                    zmessage(" --- FILE ACCESS IS READ ONLY ---");
                    zmessage(" Squeeze the file with QVXUTL to correct this condition.");
                }
                t(ft::read_only) = 1;
                t(pm::eof) = locked_eof_read;
            }
        }
        const bool sw = t.swapped();
        if (at_level(11))
            zmessage("File Identifier Read -" + unpack_text(t.words(pm::ident, 1), 4, sw) + " " + file_identifier);
        if (is_new || t(pm::ident) != pack_word(file_identifier, sw)) {
            const auto perm = t.words(pm::ident, perm_length);
            const bool empty = std::all_of(perm.begin(), perm.end(), [](int32_t w) { return w == 0; });
            if (is_new || empty) {
                // A file that needs laying out cannot be written with read access only, so it is
                // refused before build_new_file touches it.
                if (t(ft::read_only) == 1) {
                    zmessage(" ----QVX---ZOPEN;  ERROR:  Read Access Only Given for New File");
                    zmessage(" Unable to open file, Name: " + name);
                    fail_open(t, status, -2);
                    return;
                }
                build_new_file(t, name);
                file_version = software_version;
                break;
            }
            // Neither empty nor a store file: reported, closed, never written.
            const std::string v = unpack_text(t.words(pm::file_version, 1), 4, sw);
            if (v[1] == '-') incompatible(v);
            else zmessage(" -----QVX*** ZOPEN:  Error - Unable to Open File: " + name);
            fail_open(t, status, -3);
            return;
        }
        file_version = unpack_text(t.words(pm::file_version, 1), 4, sw);
        if (at_level(11)) zmessage("File Version Read -" + file_version + " " + software_version);
        t(ft::version_code) = version_code(file_version);
        // The first two characters must agree with the software's version. The other two may
        // differ; they merely feed version_code and, through it, dswap.
        if (file_version.substr(0, 2) != std::string_view(software_version).substr(0, 2)) {
            incompatible(file_version);
            fail_open(t, status, -3);
            return;
        }
        const int32_t kind = t(pm::table_kind);
        if (pass == 1 && kind > 10000) {
            // A table kind is 1 or 2, but 1 read with its bytes reversed is 16777216. If reversing
            // such a large value gives 1 or 2, the file has the other byte order: swap is toggled
            // and the permanent section read again.
            const int32_t k = zswap(kind);
            if (k == 1 || k == 2) {
                t(ft::swap) = t(ft::swap) == 1 ? 0 : 1;
                continue;
            }
        }
        // An existing store file of this byte order.
        if (t(pm::eof) < 1) {
            // Negative, or 0: a file whose layout was never completed.
            zmessage(" ----QVX---ZOPEN;  ERROR:  Invalid file size");
            zmessage(" Unable to open file, Name: " + name);
            fail_open(t, status, -2);
            return;
        }
        // The lock record follows the hash table, so its place comes from the hash size:
        // table words or counts no file can have are damage, reported before they are used.
        if (!table_words_ok(t) || !counts_ok(t)) {
            zerror(t.all(), 100, "ZOPEN", "", "", 0);
            fail_open(t, status, -2);
            return;
        }
        t(ft::lock_base) = lock_base_of(t(pm::hash_size), t(pm::table_kind));
        if (t(ft::kmult) > 0) {
            int32_t held = 0;
            // Tries lock word 3, bytes P+8 to P+11. Multi-user writers hold words 1 and 2 and do
            // not hinder an open; an exclusive user holds the whole 12 bytes, so a refusal here
            // means status -5.
            lockqvx(handle, 3, static_cast<int64_t>(t(ft::lock_base)) + 8, 4, held);
            if (held != 0) {
                if (at_level(1)) {
                    zmessage("-----QVX---ZOPEN:  ERROR:  QVX file is currently exclusively locked");
                    zmessage("QVX file: " + name);
                }
                fail_open(t, status, -5);
                return;
            }
        }
        if (at_level(1)) {
            zmessage("-----QVX---ZOPEN:  Existing File Opened,  File: " + name);
            zmessage(std::string(column24) + "Unit:" + fmt_i(t(ft::unit), 4) + ";  QVX Versions - Software: " + software_version +
                     ", File: " + file_version);
        }
        if (t(ft::read_only) == 1 && at_level(2)) zmessage(std::string(column24) + "(Read Access Only)");
        if (size_requested && at_level(2)) zmessage("-----QVX--- Parameters Set for Existing File Ignored");
        break;
    }

    t(ft::max_record) = zgetrw(t(pm::eof) - 1).record;
    if (t(ft::kmult) == 4) {
        // Comes after the loop because zmultu needs the lock base, which is known only once the
        // file has been checked or built.
        zmultu(t.all(), true, true);
        if (at_level(1)) zmessage(std::string(column24) + "(Exclusive Access Only)");
    }
    // Double values are exchanged word by word just for files of the other byte order whose
    // version code is 7900 or more. value_words and stored_value in the paired-data code depend on
    // this flag.
    t(ft::dswap) = t(ft::swap) == 1 && t(ft::version_code) > 7899 ? 1 : 0;
    if (t(ft::dswap) == 1 && at_level(10)) zmessage("Double precision swap set on");
    clear_open_requests();
    t(ft::comp_window) = 0;
    t(ft::high_water) = t(pm::eof);
    if (at_level(10)) zmessage("-----QVX---Debug; Exit ZOPEN;  Status:" + fmt_i(status, 5));
}

void zclose(std::span<int32_t> ifltab) {
    FileTable t(ifltab);
    if (at_level(11)) zmessage("-----QVX---Debug:  Enter ZCLOSE;  Unit:" + fmt_i(t(ft::unit), 5));
    // A table that is not in use is left untouched, so calling zclose a second time, after the
    // table has been zeroed below, does nothing.
    if (t(ft::version) != table_version || t(ft::key1) != nkey || t(ft::key2) != nkey || t(ft::key3) != nkey) return;
    // The mode is changed before zmultu is called to release the file: 3 becomes 2 and 4 becomes
    // 6, while modes 1 and 2 stay.
    if (t(ft::kmult) == 3) t(ft::kmult) = 2;
    else if (t(ft::kmult) == 4) t(ft::kmult) = 6;
    zmultu(t.all(), false, true);
    if (t(ft::kmult) > 0) zrdprm(t.all(), false);
    if (at_level(1)) {
        const std::string name = rtrim(unpack_text(t.words(ft::name, ft::name_words), 64, false));
        const int32_t eof = t(pm::eof);
        const double used = static_cast<double>(eof - 1) * record_factor;
        // An end of file of 1 makes used 0; the guard then reports 0.0 percent instead of dividing
        // by zero.
        const double inactive = used > 0.0 ? static_cast<double>(t(pm::dead)) / used * 100.0 : 0.0;
        zmessage("-----QVX---ZCLOSE Unit:" + fmt_i(t(ft::unit), 4) + ",   File: " + name);
        zmessage(std::string(15, ' ') + "Pointer Utilization:" +
                 fmt::F(pointer_utilisation(t(pm::nrec), t(pm::bin_words), t(pm::hash_used)), 8, 2));
        zmessage(std::string(15, ' ') + "Number of Records:" + fmt_i(t(pm::nrec), 10));
        zmessage(std::string(15, ' ') + "File Size:" + fmt::F(file_size_kb(eof), 12, 1) + "  Kbytes");
        zmessage(std::string(15, ' ') + "Percent Inactive: " + fmt::F(inactive, 6, 1));
    }
    // Buffers first, then the handle, then the table: the handle is read from the table, and
    // nothing can be written for the file once it is closed.
    zbdump(t.all(), 1);
    int32_t s = 0;
    closf(t(ft::handle), s);
    std::fill(t.all().begin(), t.all().begin() + ifltab_used, 0);
    if (at_level(11)) zmessage("-----QVX---Debug:  Exit  ZCLOSE");
}

}  // namespace wep::qvx
