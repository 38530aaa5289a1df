// Buffered record input and output of the time-series store (see store_buffers.h).
#include "qvx/store_buffers.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "core/binary_stream.h"
#include "core/state_reset.h"
#include "qvx/store_file_layer.h"
#include "qvx/store_params.h"

namespace wep::qvx {

zqvxbz_block zqvxbz;

namespace {

// Index 0..5 of buffer b (1..6).
std::size_t ix(int b) { return static_cast<std::size_t>(b - 1); }

// Words as stored on the disk (least significant byte first, every word byte-reversed
// for a file of the other byte order) to the machine's words and back.
void decode_words(const uint8_t* src, int32_t* dst, int32_t n, bool swap) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(dst, src, static_cast<std::size_t>(n) * 4);
    } else {
        for (int32_t i = 0; i < n; ++i) dst[i] = decode_i4(src + 4 * i);
    }
    if (swap)
        for (int32_t i = 0; i < n; ++i) dst[i] = zswap(dst[i]);
}

void encode_words(const int32_t* src, uint8_t* dst, int32_t n, bool swap) {
    if constexpr (std::endian::native == std::endian::little) {
        if (!swap) {
            std::memcpy(dst, src, static_cast<std::size_t>(n) * 4);
            return;
        }
    }
    for (int32_t i = 0; i < n; ++i) encode_i4(dst + 4 * i, swap ? zswap(src[i]) : src[i]);
}


// Copies of the records of the file this process holds locked, so that a record the pool
// has written back and emptied is not read from the disk again while no other process can
// have changed it: the file's lock (exclusive, or lock word 1 in multi-user access) is
// held from `record_cache_hold` to `record_cache_drop`. Every physical transfer of that
// file's handle keeps its copy equal to the disk; a write through any other handle (the
// same file may be open twice in one process) clears the copies. The pool's own rules
// (which buffer holds what, when it is written back) are not touched.
struct RecordCache {
    // 2 MB at most (slots x 127 words). A slot takes the records whose numbers leave the
    // same remainder: the copies of a file of up to 4096 records are all kept; in a larger
    // one a record whose copy was replaced is read from the disk again. Room for every
    // record of a large store (16 MB for 32768) would cost as much memory as the property
    // tables of thousands of cross sections.
    static constexpr int32_t slots = 4096;
    std::unique_ptr<int32_t[]> words;        // slots x 127, allocated (not touched) at the first hold
    std::vector<int32_t> record;             // record of each slot
    std::vector<uint32_t> generation;        // a slot is valid when it has the current one
    uint32_t current = 1;
    int32_t handle = -1;                     // the file held, -1 none
};
RecordCache record_cache;

std::size_t slot_of(int32_t record) { return static_cast<std::size_t>(record) % RecordCache::slots; }

void cache_clear() {
    RecordCache& c = record_cache;
    if (++c.current == 0) {  // wrapped: every slot invalid again
        std::fill(c.generation.begin(), c.generation.end(), 0u);
        c.current = 1;
    }
}

bool cache_usable(FileTable& t) {
    return record_cache.handle >= 0 && record_cache.handle == t(ft::handle) && t(ft::klock) == 2 &&
           t(ft::kmult) >= 2 && t(ft::memory) != 1 && !at_level(10);
}

const int32_t* cache_find(int32_t record) {
    const RecordCache& c = record_cache;
    const std::size_t k = slot_of(record);
    if (c.generation[k] != c.current || c.record[k] != record) return nullptr;
    return c.words.get() + k * words_per_record;
}

void cache_put(int32_t handle, int32_t record, const int32_t* words) {
    RecordCache& c = record_cache;
    if (handle != c.handle || record < 1) return;
    const std::size_t k = slot_of(record);
    std::copy(words, words + words_per_record, c.words.get() + k * words_per_record);
    c.record[k] = record;
    c.generation[k] = c.current;
}

void cache_forget(int32_t record) {
    RecordCache& c = record_cache;
    const std::size_t k = slot_of(record);
    if (c.record[k] == record) c.generation[k] = 0;
}

// After a physical write of records [first, first + count) through `handle` (ok: done).
void cache_written(int32_t handle, int32_t first, int32_t count, const int32_t* words, bool ok) {
    if (record_cache.handle < 0) return;
    if (handle != record_cache.handle) {
        cache_clear();
        return;
    }
    for (int32_t j = 0; j < count; ++j) {
        if (ok && words) {
            cache_put(handle, first + j, words + static_cast<std::size_t>(j) * words_per_record);
        } else {
            cache_forget(first + j);
        }
    }
}

// Runs of consecutive records go to and from the disk in one transfer: the pool ends in
// the state the record-by-record transfer leaves, and the disk receives the same bytes in
// the same order. Not while physical transfers are traced or watched record by record.
constexpr int32_t max_run_records = 2048;
constexpr int32_t read_ahead_records = 8;  // records read with one missing from the copies
std::vector<uint8_t> run_stage;  // the bytes of a run (grown on demand)

bool runs_allowed() { return !write_hook && !at_level(10); }

uint8_t* stage_for(int32_t records) {
    const std::size_t need = static_cast<std::size_t>(records) * bytes_per_record;
    if (run_stage.size() < need) run_stage.resize(need);
    return run_stage.data();
}

std::string record_list() {
    std::string s;
    for (int b = 1; b <= num_buffers; ++b) s += fmt_i(zqvxbz.current_record[ix(b)], 8);
    return s;
}

bool keys_ok(FileTable& t, bool reading) {
    if (t(ft::key1) == nkey && t(ft::key2) == nkey && t(ft::key3) == nkey) return true;
    zmessage(" ******** QVX: ERROR; IFLTAB HAS BECOME CORRUPT");
    zmessage(reading ? "  This is due to a program error (array Overwritten)"
                     : "  This is due to a program error (array overwritten)");
    zmessage(" UNIT =" + fmt_i(t(ft::unit), 5) + "  NKEY =" + fmt_i(nkey, 8) +
             (reading ? "  KEYS 1, 3, 5 =" : "  KEYS 1, 2, 3 =") + fmt_i(t(ft::key1), 8) + fmt_i(t(ft::key2), 8) +
             fmt_i(t(ft::key3), 8));
    zmessage(" Note: All keys must equal NKEY and IFLTAB must be  dimensioned to 400");
    zabort(t.all(), 50, reading ? "ZGTREC" : "ZPTREC", "Corrupt Key");
    return false;
}

// Writes buffer b back; false after a reported failure (the error stop has returned).
bool write_back(FileTable& t, int b, const char* routine) {
    zqvxbz_block& p = zqvxbz;
    int32_t status = 0;
    int32_t syserr = 0;
    const int32_t rec = p.current_record[ix(b)];
    if (rec >= 1) zwrec(p.handle[ix(b)], rec, p.data[ix(b)], words_per_record, p.swap[ix(b)] == 1, status, syserr);
    if (rec < 1 || status != 0) {
        zmessage(" ********* QVX ********* ERROR ON WRITE REQUEST");
        if (std::string_view(routine) == "ZBDUMP") {
            zmessage(" ROUTINE ZBDUMP, UNIT, RECORD =" + fmt_i(p.handle[ix(b)], 6) + fmt_i(rec, 10));
            zmessage("  STATUS =" + fmt_i(status, 6));
            zmessage("  Current Records: " + record_list());
            zabort(t.all(), 40, " ZBDUMP", "Write Error");
        } else {
            zmessage(std::string(std::string_view(routine) == "ZGTREC" ? " ROUTINE ZGTREC, RECORD ="
                                                                        : " ROUTINE ZPTREC, Unit and Record:") +
                     fmt_i(p.handle[ix(b)], 6) + fmt_i(rec, 10));
            zmessage("  STATUS =" + fmt_i(status, 6));
            zmessage("  Record Buffer: " + record_list());
            zabort(t.all(), 40, routine, "Write Error");
        }
        return false;
    }
    p.write_flag[ix(b)] = 0;
    if (p.handle[ix(b)] == t(ft::handle)) t(ft::max_record) = std::max(t(ft::max_record), rec);
    return true;
}

int holding(int32_t handle, int32_t record) {
    for (int b = 1; b <= num_buffers; ++b)
        if (zqvxbz.current_record[ix(b)] == record && zqvxbz.handle[ix(b)] == handle) return b;
    return 0;
}

int lowest_unsaved() {
    for (int b = 1; b <= num_buffers; ++b)
        if (zqvxbz.save[ix(b)] == 0) return b;
    return 0;
}

// A buffer for reading (handle, record); 0 after a reported write-back failure.
int choose_for_read(FileTable& t, int32_t record) {
    const int32_t h = t(ft::handle);
    if (int b = holding(h, record)) return b;
    int b = lowest_unsaved();
    if (b == 0) {
        zbdump(t.all(), 1);
        b = lowest_unsaved();
        if (b == 0) b = 1;
    }
    if (zqvxbz.write_flag[ix(b)] == 1 && !write_back(t, b, "ZGTREC")) return 0;
    return b;
}

// A buffer for writing (handle, record); 0 after a reported write-back failure.
int choose_for_write(FileTable& t, int32_t record) {
    zqvxbz_block& p = zqvxbz;
    const int32_t h = t(ft::handle);
    if (int b = holding(h, record)) return b;
    int b = lowest_unsaved();
    if (b == 0) {
        b = num_buffers;
        for (int k = 1; k <= num_buffers; ++k)
            if (p.current_record[ix(k)] > t(ft::max_record)) {
                b = k;
                break;
            }
    }
    if (p.write_flag[ix(b)] == 1) {
        // A record more than one beyond its file's end on disk: the records before it that
        // wait in the pool go first, so the file never gets a hole.
        const int32_t limit = p.max_file_rec[ix(b)];
        if (p.current_record[ix(b)] > limit + 1) {
            for (int k = 1; k <= num_buffers; ++k)
                if (p.write_flag[ix(k)] == 1 && p.current_record[ix(k)] > limit && !write_back(t, k, "ZPTREC")) return 0;
        }
        if (p.write_flag[ix(b)] == 1 && !write_back(t, b, "ZPTREC")) return 0;
    }
    return b;
}

void take(FileTable& t, int b, int32_t record) {
    zqvxbz.current_record[ix(b)] = record;
    zqvxbz.handle[ix(b)] = t(ft::handle);
    zqvxbz.swap[ix(b)] = t(ft::swap) == 1 ? 1 : 0;
}

// Reads a record into buffer b; a read past the end of the file fills zeros after the
// bytes that exist. Returns the status of zrrec.
int32_t fill(FileTable& t, int b, int32_t record) {
    const bool cached = cache_usable(t);
    if (cached) {
        if (const int32_t* w = cache_find(record)) {
            std::copy(w, w + words_per_record, zqvxbz.data[ix(b)].begin());
            return 0;
        }
        // The records after it come with it into the copies: the next reads (the rest of
        // a record's areas, the next bins of a bin block) find them there.
        uint8_t* stage = stage_for(read_ahead_records);
        const int32_t h = t(ft::handle);
        const bool sw = t.swapped();
        int32_t status = 0;
        int32_t nread = 0;
        readf(h, stage, read_ahead_records * bytes_per_record, static_cast<int64_t>(record - 1) * bytes_per_record,
              status, nread);
        if (status == 0 && record >= 1) {
            auto& d = zqvxbz.data[ix(b)];
            const int32_t nbytes = words_per_record * bytes_per_word;
            if (nread < nbytes) {  // end of file: the bytes that exist, zeros after them
                std::memset(stage + nread, 0, static_cast<std::size_t>(nbytes - nread));
                decode_words(stage, d.data(), words_per_record, sw);
                return -1;
            }
            decode_words(stage, d.data(), words_per_record, sw);
            cache_put(h, record, d.data());
            std::array<int32_t, words_per_record> w;
            for (int32_t j = 1; j < read_ahead_records && (j + 1) * bytes_per_record - bytes_per_word <= nread; ++j) {
                decode_words(stage + static_cast<std::size_t>(j) * bytes_per_record, w.data(), words_per_record, sw);
                cache_put(h, record + j, w.data());
            }
            return 0;
        }
    }
    int32_t status = 0;
    int32_t syserr = 0;
    zrrec(t(ft::handle), record, zqvxbz.data[ix(b)], words_per_record, t.swapped(), status, syserr);
    if (cached && status == 0) cache_put(t(ft::handle), record, zqvxbz.data[ix(b)].data());
    return status;
}

void read_error(FileTable& t, const char* title, int32_t address, int32_t record, int32_t status) {
    zmessage(title);
    zmessage(" ZGTREC, ADDRESS:" + fmt_i(address, 10));
    zmessage("  RECORD:" + fmt_i(record, 10));
    zmessage("  STATUS:" + fmt_i(status, 6));
    zabort(t.all(), 30, "ZGTREC", "Error on Read");
}

void bad_address(FileTable& t, bool reading, int32_t address, int32_t n) {
    const RecordWord rw = zgetrw(address);
    zmessage(" ********** QVX ******** ERROR DURING READ");
    zmessage(std::string(reading ? " ZGTREC, Invalid address:" : " ZPTREC, Invalid address:") + fmt_i(address, 10) +
             ",  File Size:" + fmt_i(t(pm::eof), 10));
    zmessage(" UNIT =" + fmt_i(t(ft::unit), 5) + " RECORD =" + fmt_i(rw.record, 10) + "  WORD =" + fmt_i(rw.word, 5) +
             "  SIZE:" + fmt_i(n, 8) + (reading ? " ADDRESS: " + fmt_i(address, 10) : std::string()));
    zabort(t.all(), 70, reading ? "ZGTREC" : "ZPTREC", "Bad Address");
}

void trace_entry(FileTable& t, const char* routine, int32_t address, int32_t n, bool save) {
    if (!at_level(14)) return;
    const RecordWord rw = zgetrw(address);
    zmessage(std::string("-----QVX---Debug: Enter ") + routine + ";  Unit:" + fmt_i(t(ft::unit), 5) + "  Address:" +
             fmt_i(address, 10) + "  Record:" + fmt_i(rw.record, 8) + "  Word:" + fmt_i(rw.word, 4) + "  Size:" +
             fmt_i(n, 8) + "  Save:" + fmt_i(save ? 1 : 0, 2) + "  JBUFF:" + fmt_i(zqvxbz.jbuff, 2));
    std::string w, s, m;
    for (int b = 1; b <= num_buffers; ++b) {
        w += fmt_i(zqvxbz.write_flag[ix(b)], 3);
        s += fmt_i(zqvxbz.save[ix(b)], 3);
        m += fmt_i(zqvxbz.max_file_rec[ix(b)], 8);
    }
    zmessage("  Current Record: " + record_list());
    zmessage("  Write Flags:    " + w);
    zmessage("  Save Record:    " + s);
    zmessage("  Max File Rec:   " + m);
}

// A record beyond the newest data: the end-of-data marker in word 1 when that word lies
// at or beyond the end of file, zeros after it; left changed in a buffer. While a new
// file is laid out its end of file is 0 (not yet known) and no marker is written.
void prepare_next(FileTable& t, int32_t record, bool save) {
    const int b = choose_for_write(t, record);
    if (b == 0) return;
    take(t, b, record);
    auto& d = zqvxbz.data[ix(b)];
    d.fill(0);
    if (t(pm::eof) > 0 && zgetad(record, 1) >= t(pm::eof)) d[0] = end_of_data;
    zqvxbz.write_flag[ix(b)] = 1;
    zqvxbz.max_file_rec[ix(b)] = t(ft::max_record);
    if (save) zqvxbz.save[ix(b)] = 1;
    zqvxbz.jbuff = b;
}


// zgtrec's run: records rw.record onwards that no buffer of the file holds, read in one
// transfer into buffer b (chosen for the first of them, left holding the last, unchanged)
// and the caller's array. Record by record each of them would pass through b in turn.
// False when there is no run of two or more records or the transfer came short: the
// records are then read one at a time (and their errors reported as such).
bool read_run(FileTable& t, int b, RecordWord& rw, std::span<int32_t> out, int32_t n, int32_t& done) {
    const int32_t h = t(ft::handle);
    const int32_t words_left = rw.word - 1 + (n - done);
    const int32_t wanted = std::min((words_left - 1) / words_per_record + 1, max_run_records);
    int32_t k = 0;
    while (k < wanted && holding(h, rw.record + k) == 0) ++k;
    if (k < 2 || rw.record + k - 1 < rw.record) return false;
    const bool sw = t.swapped();
    if (cache_usable(t)) {
        int32_t c = 0;
        while (c < k && cache_find(rw.record + c)) ++c;
        if (c == k) {  // every record of the run has its copy
            for (int32_t j = 0; j < k; ++j) {
                const int32_t* w = cache_find(rw.record);
                const int32_t last = std::min(rw.word + (n - done) - 1, words_per_record);
                if (j == k - 1) {
                    std::copy(w, w + words_per_record, zqvxbz.data[ix(b)].begin());
                    take(t, b, rw.record);
                    zqvxbz.write_flag[ix(b)] = 0;
                    zqvxbz.jbuff = b;
                }
                std::copy(w + (rw.word - 1), w + last, out.begin() + done);
                done += last - rw.word + 1;
                ++rw.record;
                rw.word = 1;
            }
            return true;
        }
    }
    uint8_t* stage = stage_for(k);
    const int32_t nbytes = k * bytes_per_record - bytes_per_word;  // the last record's filler is not read
    int32_t status = 0;
    int32_t nread = 0;
    readf(h, stage, nbytes, static_cast<int64_t>(rw.record - 1) * bytes_per_record, status, nread);
    if (status != 0 || nread < nbytes) return false;
    for (int32_t j = 0; j < k; ++j) {
        const uint8_t* rec = stage + static_cast<std::size_t>(j) * bytes_per_record;
        const int32_t last = std::min(rw.word + (n - done) - 1, words_per_record);
        if (j < k - 1) {
            decode_words(rec + 4 * (rw.word - 1), out.data() + done, last - rw.word + 1, sw);
            done += last - rw.word + 1;
        } else {
            decode_words(rec, zqvxbz.data[ix(b)].data(), words_per_record, sw);
            take(t, b, rw.record);
            zqvxbz.write_flag[ix(b)] = 0;
            zqvxbz.jbuff = b;
            std::copy(zqvxbz.data[ix(b)].begin() + (rw.word - 1), zqvxbz.data[ix(b)].begin() + last,
                      out.begin() + done);
            done += last - rw.word + 1;
        }
        ++rw.record;
        rw.word = 1;
    }
    return true;
}

// zptrec's run: k whole records from rw.record on, while the record before them waits
// changed in buffer b (the buffer used last, the lowest unsaved one, no farther than one
// record beyond its known end of file). Record by record, each record would write b back
// and take its place there; so b's record and the first k - 1 of them are written in one
// transfer, in that order, and the k-th is left changed in b. False when this state does
// not hold or the transfer failed (the records then go one at a time, failures reported).
bool write_run(FileTable& t, RecordWord& rw, std::span<const int32_t> in, bool copy, int32_t fill_value,
               int32_t total, int32_t& done) {
    zqvxbz_block& p = zqvxbz;
    const int32_t h = t(ft::handle);
    const int b = p.jbuff;
    if (rw.word != 1 || b < 1 || b > num_buffers) return false;
    const int32_t prev = rw.record - 1;
    if (p.current_record[ix(b)] != prev || prev < 1 || p.handle[ix(b)] != h || p.write_flag[ix(b)] != 1 ||
        p.save[ix(b)] != 0 || lowest_unsaved() != b || prev > p.max_file_rec[ix(b)] + 1 ||
        p.swap[ix(b)] != (t(ft::swap) == 1 ? 1 : 0))
        return false;
    const int32_t wanted = std::min((total - done - 1) / words_per_record, max_run_records - 1);
    int32_t k = 0;
    while (k < wanted && holding(h, rw.record + k) == 0) ++k;
    if (k < 1 || rw.record + k - 1 < rw.record) return false;
    const bool sw = t.swapped();
    uint8_t* stage = stage_for(k);
    auto put = [&](uint8_t* rec, const int32_t* words) {
        encode_words(words, rec, words_per_record, sw);
        std::memset(rec + 4 * words_per_record, 0, bytes_per_record - 4 * words_per_record);
    };
    std::array<int32_t, words_per_record> filled;
    filled.fill(fill_value);
    put(stage, p.data[ix(b)].data());
    for (int32_t j = 0; j + 1 < k; ++j)
        put(stage + static_cast<std::size_t>(j + 1) * bytes_per_record,
            copy ? in.data() + done + j * words_per_record : filled.data());
    const int32_t nbytes = k * bytes_per_record;
    int32_t status = 0;
    int32_t nwritten = 0;
    writf(h, stage, nbytes, static_cast<int64_t>(prev - 1) * bytes_per_record, status, nwritten);
    cache_written(h, prev, k, nullptr, false);
    if (status != 0 || nwritten < nbytes) return false;
    const int32_t last_written = prev + k - 1;
    t(ft::max_record) = std::max(t(ft::max_record), last_written);
    auto& d = p.data[ix(b)];
    if (copy) {
        const int32_t* src = in.data() + done + (k - 1) * words_per_record;
        std::copy(src, src + words_per_record, d.begin());
    } else {
        d = filled;
    }
    p.current_record[ix(b)] = rw.record + k - 1;
    p.write_flag[ix(b)] = 1;
    p.max_file_rec[ix(b)] = t(ft::max_record);
    done += k * words_per_record;
    rw.record += k;
    rw.word = 1;
    return true;
}

}  // namespace

void record_cache_hold(int32_t handle) {
    RecordCache& c = record_cache;
    if (c.record.empty()) {
        c.words.reset(new int32_t[static_cast<std::size_t>(RecordCache::slots) * words_per_record]);
        c.record.assign(RecordCache::slots, 0);
        c.generation.assign(RecordCache::slots, 0u);
    }
    cache_clear();
    c.handle = handle;
}

uint32_t record_copies_generation(int32_t handle) {
    return record_cache.handle >= 0 && record_cache.handle == handle ? record_cache.current : 0;
}

void record_cache_drop() {
    cache_clear();
    record_cache.handle = -1;
}

void empty_buffers() {
    record_cache_drop();
    zqvxbz_block& p = zqvxbz;
    for (int b = 1; b <= num_buffers; ++b) {
        p.current_record[ix(b)] = -1;
        p.handle[ix(b)] = 0;
        p.write_flag[ix(b)] = 0;
        p.save[ix(b)] = 0;
        p.max_file_rec[ix(b)] = 0;
        p.swap[ix(b)] = 0;
    }
    p.jbuff = 0;
}

void zrrec(int32_t handle, int32_t record, std::span<int32_t> buffer, int32_t nwords, bool swap, int32_t& status,
           int32_t& syserr) {
    syserr = 0;
    if (at_level(10)) zmessage("+++++QVX+++Debug: Physical  Read;  Unit" + fmt_i(handle, 5) + fmt_i(record, 10));
    if (record < 1) {
        zmessage(" ***** QVX: Maximum file size limit reached *****");
        status = 1;
        return;
    }
    alignas(int32_t) std::array<uint8_t, bytes_per_record> stage;  // zqvxsz
    const int32_t nbytes = nwords * bytes_per_word;
    int32_t nread = 0;
    readf(handle, stage.data(), nbytes, static_cast<int64_t>(record - 1) * bytes_per_record, status, nread);
    if (status != 0) {
        syserr = status;
        zqvxmz.last_error = status;
        zqvxmz.error_text = system_error_text(status);
        zqvxmz.error_text.resize(132, ' ');
        return;
    }
    if (nread < nbytes) {
        status = -1;
        std::memset(stage.data() + nread, 0, static_cast<std::size_t>(nbytes - nread));
    }
    decode_words(stage.data(), buffer.data(), nwords, swap);
}

void zwrec(int32_t handle, int32_t record, std::span<const int32_t> buffer, int32_t nwords, bool swap, int32_t& status,
           int32_t& syserr) {
    syserr = 0;
    if (at_level(10))
        zmessage("=====QVX===Debug: Physical Write;  Unit" + fmt_i(handle, 5) + fmt_i(record, 10) + fmt_i(swap ? 1 : 0, 3));
    if (record < 1) {
        zmessage(" ***** QVX: Maximum file size limit reached *****");
        status = 1;
        return;
    }
    alignas(int32_t) std::array<uint8_t, bytes_per_record> stage;
    const int32_t nw = std::clamp(nwords, 0, words_per_record);
    encode_words(buffer.data(), stage.data(), nw, swap);
    std::memset(stage.data() + 4 * nw, 0, static_cast<std::size_t>(bytes_per_record - 4 * nw));  // the filler word stays 0
    int32_t nwritten = 0;
    const int64_t offset = static_cast<int64_t>(record - 1) * bytes_per_record;
    writf(handle, stage.data(), bytes_per_record, offset, status, nwritten);
    cache_written(handle, record, 1, nw == words_per_record ? buffer.data() : nullptr,
                  status == 0 && nwritten == bytes_per_record);
    if (status != 0 || nwritten < bytes_per_record) {
        const int32_t err = errno;
        status = -1;
        syserr = err;
        zqvxmz.last_error = err;
        zqvxmz.error_text = system_error_text(err);
        zqvxmz.error_text.resize(132, ' ');
        if (at_level(1)) {
            zmessage(" ********* QVX ******** ERROR DURING WRITE");
            zmessage(" Unit:" + fmt_i(handle, 5) + "  Number requested:" + fmt_i(bytes_per_record, 6) +
                     "  Number written:" + fmt_i(nwritten, 6));
            zmessage(" Error code:" + fmt_i(err, 6));
            zmessage(" Error message: " + system_error_text(err));
        }
    }
}

void zgtrec(std::span<int32_t> ifltab, std::span<int32_t> out, int32_t n, int32_t address, bool save) {
    FileTable t(ifltab);
    trace_entry(t, "ZGTREC", address, n, save);
    if (!keys_ok(t, true)) return;
    if (address < 1 || int64_t{address} > int64_t{t(pm::eof)} + 2000) {
        bad_address(t, true, address, n);
        return;
    }
    RecordWord rw = zgetrw(address);
    int32_t done = 0;
    while (done < n) {
        const int b = choose_for_read(t, rw.record);
        if (b == 0) return;
        if (holding(t(ft::handle), rw.record) != b) {
            if (!save && runs_allowed() && read_run(t, b, rw, out, n, done)) continue;
            const int32_t status = fill(t, b, rw.record);
            take(t, b, rw.record);
            zqvxbz.write_flag[ix(b)] = 0;
            if (status > 0) {
                zqvxbz.current_record[ix(b)] = -1;
                read_error(t, " ********* QVX ******** ERROR DURING READ", address, rw.record, status);
                return;
            }
            if (status == -1 && !((rw.record == 1 && t(pm::eof) == 0) || rw.record == t(ft::max_record))) {
                zqvxbz.current_record[ix(b)] = -1;
                read_error(t, " ********* QVX ******** ERROR DURING READ", address, rw.record, status);
                return;
            }
        }
        const int32_t last = std::min(rw.word + (n - done) - 1, words_per_record);
        const auto& d = zqvxbz.data[ix(b)];
        std::copy(d.begin() + (rw.word - 1), d.begin() + last, out.begin() + done);
        done += last - rw.word + 1;
        if (save) zqvxbz.save[ix(b)] = 1;
        zqvxbz.jbuff = b;
        ++rw.record;
        rw.word = 1;
    }
}

void zptrec(std::span<int32_t> ifltab, std::span<const int32_t> in, int32_t count, int32_t address, bool save) {
    FileTable t(ifltab);
    trace_entry(t, "ZPTREC", address, count, save);
    if (!keys_ok(t, false)) return;
    if (address < 1) {
        bad_address(t, false, address, count);
        return;
    }
    if (t(ft::read_only) == 1) {
        zmessage("-----QVX---ZPTREC;  Unit" + fmt_i(t(ft::unit), 5) + ":  File has been Placed in a Read Access Only Mode");
        if (++zqvxnz.read_only_writes >= 40) {
            zmessage(" *** Excess Write with Read Only Errors ***");
            zabort(t.all(), 130, "ZPTREC", "Excess Read Only Errors");
        }
        return;
    }
    const int32_t total = count >= 0 ? count : (count == -1 ? (in.empty() ? 0 : in[0]) : -count);
    const int32_t fill_value = count == -1 ? 0 : (in.empty() ? 0 : in[0]);
    const bool copy = count >= 0;
    RecordWord rw = zgetrw(address);
    int32_t done = 0;
    while (done < total) {
        if (!save && total - done > words_per_record && runs_allowed() &&
            write_run(t, rw, in, copy, fill_value, total, done))
            continue;
        const int32_t last = std::min(rw.word + (total - done) - 1, words_per_record);
        const int32_t last_address = zgetad(rw.record, last);
        const bool at_end = t(ft::high_water) <= last_address;
        const int b = choose_for_write(t, rw.record);
        if (b == 0) return;
        auto& d = zqvxbz.data[ix(b)];
        if (holding(t(ft::handle), rw.record) != b) {
            const bool whole = rw.word == 1 && last == words_per_record;
            if (whole || (at_end && rw.word == 1)) {
                d.fill(0);
            } else {
                const int32_t status = fill(t, b, rw.record);
                if (status > 0) {
                    zqvxbz.current_record[ix(b)] = -1;
                    zqvxbz.write_flag[ix(b)] = 0;
                    zmessage(" ********* QVX ******** ERROR ON WRITE/READ REQUEST");
                    zmessage(" ZPTREC, ADDRESS:" + fmt_i(address, 10));
                    zmessage("  RECORD:" + fmt_i(rw.record, 10));
                    zmessage("  STATUS:" + fmt_i(status, 6));
                    zabort(t.all(), 30, "ZPTREC", "Error on Read");
                    return;
                }
            }
            take(t, b, rw.record);
        }
        zqvxbz.write_flag[ix(b)] = 1;
        zqvxbz.max_file_rec[ix(b)] = t(ft::max_record);
        if (save) zqvxbz.save[ix(b)] = 1;
        zqvxbz.jbuff = b;
        for (int32_t w = rw.word; w <= last; ++w, ++done)
            d[static_cast<std::size_t>(w - 1)] = copy ? in[static_cast<std::size_t>(done)] : fill_value;
        // New data at the end of the file are always followed by the end-of-data marker.
        if (at_end && last < words_per_record && t(pm::eof) > 0 && zgetad(rw.record, last + 1) >= t(pm::eof))
            d[static_cast<std::size_t>(last)] = end_of_data;
        if (done < total) {
            ++rw.record;
            rw.word = 1;
            continue;
        }
        if (last_address > t(ft::high_water)) {
            t(ft::high_water) = last_address;
            if (last == words_per_record) prepare_next(t, rw.record + 1, save);
        }
    }
    if (t(ft::stamped) == 0) {
        pack_text(zqvxcz.date, t.words(pm::write_date, 2), t.swapped());
        pack_text(zqvxcz.time, t.words(pm::write_time, 2), t.swapped());
        t(ft::stamped) = 1;
    }
}

void zbdump(std::span<int32_t> ifltab, int32_t first_released) {
    FileTable t(ifltab);
    zqvxbz_block& p = zqvxbz;
    const int f = first_released >= 1 && first_released <= num_buffers ? first_released : 1;
    if (at_level(10)) zmessage("-----QVX---Debug: ZBDUMP;  Current Records: " + record_list());
    auto changed = [&](int b) { return p.write_flag[ix(b)] == 1; };
    // 1: records beyond the known end of their file, in buffer order.
    for (int b = 1; b <= num_buffers; ++b)
        if (changed(b) && p.current_record[ix(b)] > p.max_file_rec[ix(b)] && !write_back(t, b, "ZBDUMP")) return;
    // 2: permanent sections.
    for (int b = 1; b <= num_buffers; ++b)
        if (changed(b) && p.current_record[ix(b)] == 1 && !write_back(t, b, "ZBDUMP")) return;
    // 3: runs of consecutive records of one file.
    for (int b = 1; b < num_buffers; ++b)
        if (changed(b) && changed(b + 1) && p.handle[ix(b)] == p.handle[ix(b + 1)] &&
            p.current_record[ix(b + 1)] == p.current_record[ix(b)] + 1 && p.current_record[ix(b + 1)] > 10 &&
            !write_back(t, b, "ZBDUMP"))
            return;
    // 4: everything else, from the last buffer down.
    for (int b = num_buffers; b >= 1; --b)
        if (changed(b) && !write_back(t, b, "ZBDUMP")) return;
    for (int b = f; b <= num_buffers; ++b) {
        p.save[ix(b)] = 0;
        p.current_record[ix(b)] = -1;
    }
}

void zrdprm(std::span<int32_t> ifltab, bool save) {
    FileTable t(ifltab);
    const int b = holding(t(ft::handle), 1);
    if (b != 0 && zqvxbz.write_flag[ix(b)] == 0) {
        zqvxbz.current_record[ix(b)] = -1;
        zqvxbz.save[ix(b)] = 0;
    }
    zgtrec(ifltab, t.words(pm::ident, perm_length), perm_length, 1, save);
}

}  // namespace wep::qvx

namespace wep::qvx {
// The pool goes back to empty on a state reset.
WEP_KEEP_INITIAL(zqvxbz);
// The copies go with the pool; their memory stays allocated.
WEP_KEEP_WITH(record_cache, [] { record_cache_drop(); });
// The staging bytes of a run hold nothing between transfers.
WEP_KEEP_WITH(run_stage, [] {});
}  // namespace wep::qvx
