// Sediment cross-section geometry output (routines listed in sed_geometry_files.h).
#include "sediment/sed_geometry_files.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/binary_stream.h"
#include "core/io_error.h"
#include "core/state_reset.h"
#include "core/text.h"
#include "model_services/file_set.h"
#include "output/hdf_output.h"
#include "services/mod_writ.h"
#include "services/unit_table.h"
#include "sediment/sed_words.h"
#include "state/mod_data.h"
#include "state/mod_hdf_output.h"
#include "state/mod_time.h"
#include "state/node.h"
#include "state/profile_results.h"
#include "state/topology.h"
#include "state/xs_clip.h"

namespace wep {

namespace {

// Each profile is appended as point coordinates in a sequential data file plus a block in an index
// of 4-byte records, where every section entry gives the word position and point count of its
// coordinates. The blocks form a linked list, the newest ending in 0 until the next profile
// patches it. idx_next is shared by all index writes and moves with each put, even a patch of an
// earlier record, so the order of writes matters. Opening must come first because it sets the
// counters.
int32_t idx_next = 3;  // next free record of the index file (records 1 and 2 written at opening)
WEP_KEEP_INITIAL(idx_next);

// A unit number of zero or less counts as unset and falls back to 98; the index file takes the
// unit after it.
int data_unit() { return mod_sed::if98 > 0 ? mod_sed::if98 : 98; }
int index_unit() { return data_unit() + 1; }

[[noreturn]] void failed(int unit, const std::string& why) {
    const std::string path = units::is_open(unit) ? units::get(unit).path() : std::string("(unit not open)");
    mod_writ::error_stop({"Error writing the sediment cross section geometry file", rtrim(path), " " + why});
}

// One entry of the index file at record rec, 4 bytes per record; the next free record follows it.
void put(int32_t rec, const std::vector<uint8_t>& bytes) {
    const int u = index_unit();
    try {
        // Patching an old record pulls idx_next back to just behind it, so a caller must then
        // write at the end of the index again.
        idx_next = static_cast<int32_t>(sed_words::write_words(units::get(u), rec, bytes));
    } catch (const IoError& e) {
        failed(u, e.what());
    }
}
std::vector<uint8_t> i4(int32_t v) {
    std::vector<uint8_t> b(4);
    encode_i4(b.data(), v);
    return b;
}
std::vector<uint8_t> r4(float v) {
    std::vector<uint8_t> b(4);
    encode_r4(b.data(), v);
    return b;
}
void add_text(std::vector<uint8_t>& b, const std::string& s, std::size_t n) {
    const std::size_t at = b.size();
    b.resize(at + n);
    encode_text(b.data() + at, s, n);
}
int32_t read_i4(int32_t rec) {
    const int u = index_unit();
    try {
        const std::vector<uint8_t> b = units::get(u).read_record(rec);
        return decode_i4(b.data());
    } catch (const IoError& e) {
        failed(u, e.what());
    }
}

}  // namespace

int32_t sed_xsec_index_next() { return idx_next; }

void sed_open_xsec_files(const std::string& data_path, const std::string& index_path) {
    if (mod_sed::if98 <= 0) mod_sed::if98 = 98;
    try {
        units::open(data_unit(), data_path, UnitForm::stream, OpenStatus::keep).rewind();
    } catch (const IoError& e) {
        mod_writ::error_stop({"Error opening the sediment cross section geometry file", rtrim(data_path),
                              std::string(" ") + e.what()});
    }
    try {
        units::open(index_unit(), index_path, UnitForm::direct, OpenStatus::replace, 4);
    } catch (const IoError& e) {
        mod_writ::error_stop({"Error opening the sediment cross section geometry file", rtrim(index_path),
                              std::string(" ") + e.what()});
    }
    // Writing record 1 and then record 2 leaves idx_next at 3, wherever an earlier set of files
    // had left it.
    put(1, i4(0));
    put(2, i4(0));
    mod_sed::nr_sed_head_xs_next_profile = 2;
    mod_sed::nr_sed_xs = 1;
}

void sed_open_xsec_files_of_run() {
    if (units::is_open(data_unit()) && units::is_open(index_unit())) return;
    sed_open_xsec_files(file_set::names.sed_xs, file_set::names.sed_head_xs);
}

// Scales the caller's arrays in place, so they come back in output units and must not be passed a
// second time.
void sed_write_xsec_se(int unit, int32_t& word_pos, int32_t n, Array1<float>& sta, Array1<float>& el) {
    std::vector<uint8_t> b(static_cast<std::size_t>(std::max(n, 0)) * 8);
    for (int32_t j = 1; j <= n; ++j) {
        sta(j) *= mod_data::si_feet;
        el(j) *= mod_data::si_feet;
        encode_r4(b.data() + 4 * (j - 1), sta(j));
        encode_r4(b.data() + 4 * (n + j - 1), el(j));
    }
    try {
        units::get(unit).write_bytes(b);
    } catch (const IoError& e) {
        failed(unit, e.what());
    }
    // Counted in 4-byte words: 25 points written at word 1 take 50 words, so the next block starts
    // at 51.
    word_pos += 2 * n;
}

void sed_write_xsec(const job_c& job, const sed_con_rec& con) {
    using namespace mod_sed;
    // 1. The block begins at the next free record; record 1 counts the profiles.
    // Files opened by the run's file opening hold records 1 and 2 and no pointer yet.
    if (nr_sed_head_xs_next_profile < 2) nr_sed_head_xs_next_profile = 2;
    nr_sed_head_xs = idx_next;
    int32_t p = read_i4(1);
    const int32_t num = std::min<int32_t>(mod_ibc::num_of_ics, static_cast<int32_t>(mod_ibc::ics2node.size()));

    // 2. With the first profile, the section list.
    if (p == 0) {
        std::string name;
        if (job.is_unsteady)
            name = mod_time::date_start;
        else if (mod_profile::prof_name_a.size() >= 1)
            name = mod_profile::prof_name_a(1);
        std::vector<uint8_t> b;
        add_text(b, name, 16);
        put(nr_sed_head_xs, b);
        put(idx_next, i4(num));
        for (int32_t i = 1; i <= num; ++i) {
            const int32_t n = mod_ibc::ics2node(i);
            const node& nd = mod_data::node_a(n);
            // An entry is 4 + 16 + 16 + 8 = 44 bytes, or 11 records. In a new index with two
            // sections the list fills records 3 to 29 and the first block starts at 30.
            std::vector<uint8_t> e = i4(n);
            add_text(e, nd.river_name, 16);
            add_text(e, nd.reach_name, 16);
            add_text(e, nd.rs_text, 8);
            put(idx_next, e);
        }
        nr_sed_head_xs = idx_next;
    }
    // 3-5. Count, link from the previous block, the block head.
    p += 1;
    const int32_t blk = nr_sed_head_xs;
    // This write and the next patch earlier records and move idx_next back; writing blk after them
    // sets it to blk + 1, where the block head continues.
    put(1, i4(p));
    put(nr_sed_head_xs_next_profile, i4(blk));
    put(blk, i4(0));
    nr_sed_head_xs_next_profile = blk;
    put(idx_next, i4(0));
    const int32_t first_ptr = blk + 1;
    put(idx_next, r4(con.time_end));

    // 6. Each section's thinned points.
    for (int32_t i = 1; i <= num; ++i) {
        const int32_t n = mod_ibc::ics2node(i);
        const int32_t nxs = mod_data::node_a(n).nxs;
        Array1<float> s, z;
        int32_t kept = 0;
        if (nxs >= 1 && nxs <= static_cast<int32_t>(mod_data::se_data_a.size()) &&
            mod_data::se_data_a(nxs).line_a.size() >= 1) {
            const se_data_line& line = mod_data::se_data_a(nxs).line_a(1);
            const int32_t m = std::min<int32_t>(line.num, static_cast<int32_t>(std::min(line.sta_a.size(), line.el_a.size())));
            s.allocate(std::max(m, 1));
            z.allocate(std::max(m, 1));
            for (int32_t j = 1; j <= m; ++j) {
                // A point is dropped only when it has the station of the last kept point and lies
                // within 0.05 of its elevation. At one station, elevations 10.00, 10.04 and 10.08
                // keep the first and third, since the comparison skips dropped points. Testing
                // kept == 0 first avoids reading s(0).
                const bool keep = kept == 0 || line.sta_a(j) != s(kept) || std::fabs(line.el_a(j) - z(kept)) > 0.05f;
                if (!keep) continue;
                ++kept;
                s(kept) = line.sta_a(j);
                z(kept) = line.el_a(j);
            }
        }
        // The position is saved because patching first_ptr moves idx_next back into the block
        // head; writing the entry at r restores it.
        const int32_t r = idx_next;
        if (i == 1) put(first_ptr, i4(r));
        // The position must be taken before sed_write_xsec_se advances it. A section without a
        // usable line still gets an entry, with count 0.
        std::vector<uint8_t> e = i4(nr_sed_xs);
        const std::vector<uint8_t> cnt = i4(kept);
        e.insert(e.end(), cnt.begin(), cnt.end());
        put(r, e);
        sed_write_xsec_se(data_unit(), nr_sed_xs, kept, s, z);
    }
    try {
        units::get(data_unit()).flush();
    } catch (const IoError& e) {
        failed(data_unit(), e.what());
    }
}

void sed_write_ly() {
    // The flag is raised for this one call and lowered again, so later result output does not
    // carry the request.
    mod_hdf_output::hdf_c.is_sed_ly = true;
    hdf_call_output(false);
    mod_hdf_output::hdf_c.is_sed_ly = false;
}

}  // namespace wep
