// Time and maximum/minimum profiles of the 1D network into the time-series store, and
// the .blf file of the profile block's store times.
#include "output/qvx_export_profiles.h"

#include <hdf5.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/binary_stream.h"
#include "core/state_reset.h"
#include "core/field_reader.h"
#include "core/text.h"
#include "model_services/file_set.h"
#include "services/sim_time_text.h"
#include "services/table_search.h"
#include "services/unit_table.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/mod_time.h"
#include "state/run_options.h"
#include "state/shared_blocks.h"
#include "state/xs_tables.h"

namespace wep::qvx_export {

namespace {

constexpr std::string_view x_units = "Riv Sta ";

// Units of the profiles, padded to 8 characters.
std::string elev_units() { return fit(mod_data::is_metric ? "METERS" : "FEET", 8); }
std::string flow_units() { return fit(mod_data::is_metric ? "M3/S" : "CFS", 8); }
std::string vel_units() { return fit(mod_data::is_metric ? "M/S" : "FT/S", 8); }
std::string time_units() { return fit("HOURS", 8); }

// Number of reaches the node ranges are taken from.
int32_t reach_count() {
    return std::min<int32_t>(mod_data::job_c_sav.num_reach, static_cast<int32_t>(mod_data::reach.ubound()));
}

// The reach whose first and last nodes enclose node n (0 when none).
int32_t reach_of_node(int32_t n) {
    for (int32_t r = 1; r <= reach_count(); ++r) {
        const reach& rc = mod_data::reach(r);
        if (rc.node_first <= n && n <= rc.node_last) return r;
    }
    return 0;
}

const node* node_at(int32_t n) {
    if (n < mod_data::node_a.lbound() || n > mod_data::node_a.ubound()) return nullptr;
    return &mod_data::node_a(n);
}

// The A part of a run: river and reach names of the node of its first point, trimmed,
// joined by one blank.
std::string a_part_of(int32_t n) {
    const node* nd = node_at(n);
    if (!nd) return std::string();
    return rtrim(nd->river_name) + " " + rtrim(nd->reach_name);
}

// E part of a store time: characters 1-12 and 14-15 of its 19-character stamp.
std::string e_part_of(const std::string& stamp19) {
    const std::string s = fit(stamp19, 19);
    return s.substr(0, 12) + s.substr(13, 2);
}

// Failure of reading the times or stamps of the profile block.
[[noreturn]] void time_read_fail() { qvx_store_fail("QVX_WRITE_PROF_NORM"); }

// Extent of a one-dimensional dataset; -1 on failure.
hsize_t extent_1d(hid_t dset, bool& ok) {
    ok = false;
    if (dset <= 0) return 0;
    const hid_t sp = H5Dget_space(dset);
    if (sp < 0) return 0;
    hsize_t dims[1] = {0};
    const int rank = H5Sget_simple_extent_ndims(sp);
    const bool good = rank == 1 && H5Sget_simple_extent_dims(sp, dims, nullptr) >= 0;
    H5Sclose(sp);
    ok = good;
    return dims[0];
}

// The whole result-time dataset of block nh into b.time_a.
int32_t read_result_times(ob& b, int32_t nh) {
    const ob_hdf& h = mod_hdf::ob_hdf_a(nh);
    bool ok = false;
    const hsize_t n = extent_1d(h.time_dset_id, ok);
    if (!ok || n > static_cast<hsize_t>(INT32_MAX)) time_read_fail();
    const int32_t num_hdf = static_cast<int32_t>(n);
    b.time_a.allocate(num_hdf);
    if (num_hdf > 0 &&
        H5Dread(h.time_dset_id, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, b.time_a.data()) < 0)
        time_read_fail();
    return num_hdf;
}

// The stamps of the block's "Time Date Stamp" dataset (fixed time step).
void read_result_stamps(int32_t nh, int32_t num_hdf, std::vector<std::string>& stamps) {
    const ob_hdf& h = mod_hdf::ob_hdf_a(nh);
    bool ok = false;
    const hsize_t n = extent_1d(h.stamp_dset_id, ok);
    if (!ok || h.stamp_type_id <= 0) time_read_fail();
    const std::size_t width = H5Tget_size(h.stamp_type_id);
    // every store time needs its stamp: a stamp dataset shorter than the times is refused
    if (width == 0 || n < static_cast<hsize_t>(num_hdf)) time_read_fail();
    std::vector<char> raw(static_cast<std::size_t>(n) * width + 1, ' ');
    if (n > 0 && H5Dread(h.stamp_dset_id, h.stamp_type_id, H5S_ALL, H5S_ALL, H5P_DEFAULT, raw.data()) < 0)
        time_read_fail();
    stamps.assign(static_cast<std::size_t>(n), std::string());
    for (std::size_t k = 0; k < n; ++k) {
        std::string s(raw.data() + k * width, width);
        for (char& c : s)
            if (c == '\0') c = ' ';
        stamps[k] = fit(s, 19);
    }
}

// The regular store times of an adaptive-step block into b.time_qvx_a; their count.
int32_t regular_times(ob& b, int32_t num_hdf) {
    const double hr = hr_interval(b);
    const int64_t isec = std::llround(3600.0 * hr);
    int32_t n = 0;
    if (!(hr > 0.0)) {
        n = 0;  // no interval: the start time alone
    } else if (mod_misc::is_unstable) {
        n = num_hdf > 0 ? static_cast<int32_t>(std::lround(24.0 * b.time_a(num_hdf) / hr)) : 0;
    } else {
        number_of_periods(3600.0 * hr, cut(mod_time::date_start, 9), mod_time::ch_time_start,
                          cut(mod_time::date_end, 9), mod_time::ch_time_end, n);
    }
    const int32_t num_qvx = std::max<int32_t>(n + 1, 0);
    b.time_qvx_a.allocate(num_qvx);
    // the product in whole seconds (64-bit: a long run at a short interval stays exact)
    for (int32_t i = 1; i <= num_qvx; ++i)
        b.time_qvx_a(i) = static_cast<double>(static_cast<int64_t>(i - 1) * isec) / 86400.0;
    return num_qvx;
}

// Creates the .blf file and writes its head: four blanks, the stamps, "DONE", the
// run-completed flag and the time the run went unstable.
void blf_head(const std::vector<std::string>& stamps, int32_t num_qvx) {
    UnitFile& f = units::open(blf_unit, file_set::names.blf_filename, UnitForm::stream, OpenStatus::replace);
    std::vector<uint8_t> bytes;
    bytes.reserve(4 + 14 * static_cast<std::size_t>(num_qvx) + 22);
    auto text = [&](const std::string& s) { bytes.insert(bytes.end(), s.begin(), s.end()); };
    text("    ");
    for (int32_t i = 1; i <= num_qvx; ++i) text(fit(e_part_of(stamps[static_cast<std::size_t>(i - 1)]), 14));
    text(fit("DONE", 14));
    uint8_t w[4];
    encode_i4(w, mod_misc::is_unstable ? 0 : -1);
    bytes.insert(bytes.end(), w, w + 4);
    encode_r4(w, mod_misc::time_unstable);
    bytes.insert(bytes.end(), w, w + 4);
    f.write_bytes(bytes);
    f.flush();
}

void blf_append(const std::string& epart) {
    if (!units::is_open(blf_unit)) return;
    const std::string s = fit(epart, 14);
    UnitFile& f = units::get(blf_unit);
    f.write_bytes(std::vector<uint8_t>(s.begin(), s.end()));
    f.flush();
}

// One warning line through the export's console buffer.
void warn(const std::string& text) {
    mod_wrt_hdf::line(1) = cut(text, mod_wrt_hdf::line_len);
    mod_wrt_hdf::mwr_line(1);
}

// Stations of points pt_start..pt_start+n-1 into ord(1..n); false (after one warning
// naming the node) when a station text is no number.
bool fill_stations(const ob& b, int32_t pt_start, int32_t n, float* ord) {
    for (int32_t k = 0; k < n; ++k) {
        const int32_t node_no = b.node_norm_pt_a(pt_start + k);
        const node* nd = node_at(node_no);
        float s = 0.0f;
        if (!nd || !qvx_prof_station(nd->rs_text, s)) {
            const std::string label = nd ? rtrim(nd->river_name) + " " + rtrim(nd->reach_name) + " " +
                                               trim(nd->rs_text)
                                         : std::string();
            warn("WARNING: river station of node " + std::to_string(node_no) + " (" + label +
                 ") is not a number; its reach is not exported as profiles");
            return false;
        }
        ord[k] = s;
    }
    return true;
}

// Reads the block of a 2-D file space fs from start by count of dataset dset into out,
// whose memory space has rank mrank and dimensions mdims; closes fs; a failure at any
// step stops the run.
void read_slab(hid_t fs, hid_t dset, const hsize_t start[2], const hsize_t count[2], int mrank, const hsize_t* mdims,
               float* out, std::string_view routine) {
    herr_t e = H5Sselect_hyperslab(fs, H5S_SELECT_SET, start, nullptr, count, nullptr);
    const hid_t ms = e < 0 ? -1 : H5Screate_simple(mrank, mdims, nullptr);
    if (e >= 0 && ms < 0) e = -1;
    if (e >= 0) e = dset > 0 ? H5Dread(dset, H5T_NATIVE_FLOAT, ms, fs, H5P_DEFAULT, out) : -1;
    if (ms > 0) H5Sclose(ms);
    H5Sclose(fs);
    if (e < 0) qvx_hdf_fail(routine);
}

// Datasets of [rows][points] values whose row chunks span every point of a row: the time
// profiles ("Water Surface", "Flow": a row per result time) and the extreme profiles (three
// or four rows). The reach runs read a section of points at a time; a section read alone
// decompresses the whole chunk of each of its rows once per reach run (beyond the chunk
// cache, at every read). Instead all rows of a block of neighbouring points (at most a bound
// of values) are read at once, per dataset, and the sections served from it.
struct point_block {
    hid_t dset = -1;                         // dataset read from (-1: none)
    int32_t rows = 0, points = 0;            // shape of the dataset as the reader gave it
    int32_t first = 0, count = 0;            // points first .. first+count-1 (1-based) held
    std::vector<float> data;                 // rows x count values, row by row
};
std::array<point_block, 2> prof_blocks;      // "Water Surface", "Flow"
std::array<point_block, 5> max_min_blocks;   // the four extreme datasets, "Maximum Channel Velocity"

void forget_prof_blocks() {
    for (point_block& b : prof_blocks) b = point_block{};
    for (point_block& b : max_min_blocks) b = point_block{};
}

// Points pt_start .. pt_start+n-1 of all rows of a [rows][points] dataset: the values of
// row r (1-based) start at the result + (r - 1) * blk.count. The block is read again only
// when it does not hold them: from pt_start on, as many points as max_values allows (at
// least the n asked for). A section outside the dataset, or a failed read, stops the run.
const float* held_points(point_block& blk, hid_t dset, int32_t rows, int32_t points, int32_t pt_start, int32_t n,
                         int64_t max_values, std::string_view routine) {
    if (rows < 1 || points < 1 || pt_start < 1 || n < 1 || n > points - pt_start + 1) qvx_hdf_fail(routine);
    const bool held = blk.dset == dset && blk.rows == rows && blk.points == points && pt_start >= blk.first &&
                      pt_start - blk.first + n <= blk.count;
    if (!held) {
        blk.dset = -1;  // nothing valid while it is read
        const int64_t room = std::max<int64_t>(max_values / rows, 1);
        const int32_t count = static_cast<int32_t>(std::clamp<int64_t>(room, n, static_cast<int64_t>(points) - pt_start + 1));
        blk.data.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(count));
        // the file space from the counts: rows by points
        hsize_t dims[2] = {static_cast<hsize_t>(rows), static_cast<hsize_t>(points)};
        const hid_t fs = H5Screate_simple(2, dims, nullptr);
        if (fs < 0) qvx_hdf_fail(routine);
        const hsize_t start[2] = {0, static_cast<hsize_t>(pt_start - 1)};
        const hsize_t cnt[2] = {static_cast<hsize_t>(rows), static_cast<hsize_t>(count)};
        read_slab(fs, dset, start, cnt, 2, cnt, blk.data.data(), routine);
        blk.dset = dset;
        blk.rows = rows;
        blk.points = points;
        blk.first = pt_start;
        blk.count = count;
    }
    return blk.data.data() + static_cast<std::size_t>(pt_start - blk.first);
}

// The `per` rows of points pt_start .. pt_start+n-1 of an extreme dataset into out
// (value-major), from its block; space_dset gives the dataset's shape.
void read_point_section(point_block& blk, hid_t space_dset, hid_t dset, int32_t n, int32_t pt_start, int32_t per,
                        float* out, std::string_view routine) {
    const hid_t fs = space_dset > 0 ? H5Dget_space(space_dset) : -1;
    if (fs < 0) qvx_hdf_fail(routine);
    hsize_t dims[2] = {0, 0};
    const int rank = H5Sget_simple_extent_ndims(fs);
    const bool shaped = rank == 2 && H5Sget_simple_extent_dims(fs, dims, nullptr) == 2;
    H5Sclose(fs);
    if (!shaped || dset <= 0 || dims[0] < static_cast<hsize_t>(per) || dims[1] > static_cast<hsize_t>(INT32_MAX))
        qvx_hdf_fail(routine);
    const float* src = held_points(blk, dset, per, static_cast<int32_t>(dims[1]), pt_start, n,
                                   max_min_block_values, routine);
    for (int32_t v = 0; v < per; ++v)
        std::copy(src + static_cast<std::size_t>(v) * static_cast<std::size_t>(blk.count),
                  src + static_cast<std::size_t>(v) * static_cast<std::size_t>(blk.count) + n,
                  out + static_cast<std::size_t>(v) * static_cast<std::size_t>(n));
}

}  // namespace

// 1 MB of values per dataset: a block spans thousands of points (a few reads of the row
// chunks per dataset for the largest networks), and the export of a large network stays
// below the memory the time loop held.
int64_t prof_block_values = int64_t{1} << 18;
// 4 MB of values per extreme dataset: their three or four rows of a million points in a few
// reads (a read decompresses every row chunk in full), 20 MB for the five of them.
int64_t max_min_block_values = int64_t{1} << 20;

prof_reach_run qvx_prof_reach_run(const ob& b, int32_t pt_start) {
    prof_reach_run run;
    run.pt_start = run.pt_end = pt_start;
    const int32_t r = reach_of_node(b.node_norm_pt_a(pt_start));
    run.reach = r;
    if (r == 0) return run;  // a point in no reach is a run of its own
    const reach& rc = mod_data::reach(r);
    while (run.pt_end < b.num_node_norm) {
        const int32_t n = b.node_norm_pt_a(run.pt_end + 1);
        if (n < rc.node_first || n > rc.node_last) break;
        ++run.pt_end;
    }
    return run;
}

bool qvx_prof_station(std::string_view rs_text, float& station) {
    std::string s(rs_text.substr(0, std::min<std::size_t>(rs_text.size(), 8)));
    const std::size_t last = len_trim(s);
    if (last > 0 && s[last - 1] == '*') s = s.substr(0, s.find('*'));
    // one free-format item: the text from the first non-blank up to a blank, comma or slash
    const std::size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return false;
    const std::size_t e = s.find_first_of(" ,/", b);
    const std::string item = s.substr(b, e == std::string::npos ? std::string::npos : e - b);
    if (item.empty()) return false;
    float v = 0.0f;
    if (!parse_real(item, v) || !std::isfinite(v)) return false;
    station = v;
    return true;
}

prof_row qvx_prof_row(const double* T, int32_t num_written, double t) {
    prof_row r;
    int pos = 1;
    bool exact = false;
    findct_d(T, num_written, t, pos, exact);
    if (exact) {
        r.time_pt = pos;
    } else if (pos > num_written) {
        r.time_pt = num_written;  // after the last result time the last row holds
    } else if (pos <= 1) {
        r.time_pt = 1;            // before the first result time the first row holds
    } else {
        const int32_t k = pos - 1;
        const double t1 = T[k - 1], t2 = T[k];
        if (d_near(t, t1, prof_d_tol)) {
            r.time_pt = k;
        } else if (d_near(t, t2, prof_d_tol)) {
            r.time_pt = k + 1;
        } else {
            double ratio = 0.0;
            intrpt_d(t1, t2, t, 1.0, 0.0, ratio);
            r.time_pt = k;
            r.is_ratio = true;
            r.ratio = static_cast<float>(ratio);
        }
    }
    return r;
}

void qvx_write_prof_norm_hdf_get_info(hdf_c_rec& /*hdf_c*/, ob& b, int32_t nh) {
    const ob_hdf& h = mod_hdf::ob_hdf_a(nh);
    bool ok = false;
    const hsize_t n = extent_1d(h.time_dset_id, ok);
    if (!ok || n > static_cast<hsize_t>(INT32_MAX)) qvx_hdf_fail("QVX_WRITE_PROF_NORM_HDF_GET_INFO");
    num_written(b) = static_cast<int32_t>(n);
}

void qvx_write_prof_norm(hdf_c_rec& hdf_c, ob& b, int32_t nh) {
    forget_prof_blocks();  // rows held from another block or file are not this block's
    struct Release {
        ~Release() { forget_prof_blocks(); }
    } release;
    // 1: result times; the buffers for the widest row section
    const int32_t num_hdf = read_result_times(b, nh);
    const int32_t num_node_total = hdf_c.num_xs;
    const int32_t width = std::max({num_node_total, b.num_node_norm, 1});
    mod_qvx::mqvx_init_d1(width);
    mod_qvx::mqvx_init_d1c(width);
    // 2: store times and their stamps
    std::vector<std::string> stamps;
    int32_t num_qvx = 0;
    const bool adaptive = mod_un_con::is_adapt_time_step;
    if (adaptive) {
        num_qvx = regular_times(b, num_hdf);
        qvx_write_prof_norm_time_stamp(b, stamps, num_qvx);
    } else {
        num_qvx = num_hdf;
        read_result_stamps(nh, num_hdf, stamps);
    }
    // 3: the .blf file
    const bool is_blf = b.is_blf;
    if (mod_q2d::is_q2d_only_with_post || is_blf) {
        blf_head(stamps, num_qvx);
        if (!is_blf) return;
    }
    // 4-5
    if (!b.is_un_real) return;
    qvx_write_prof_norm_hdf_get_info(hdf_c, b, nh);
    const int32_t nw = num_written(b);
    if (nw < 1) return;  // no result row to take a profile from
    // 6: reach runs
    int32_t pt_start = 1;
    while (pt_start <= b.num_node_norm) {
        qvx_progress_bar();
        const prof_reach_run run = qvx_prof_reach_run(b, pt_start);
        const int32_t num_node = run.pt_end - run.pt_start + 1;
        if (run.reach > 0) {
            const std::string apart = a_part_of(b.node_norm_pt_a(pt_start));
            mod_qvx::mqvx_init_d1b(2 * num_node);
            float* ord = mod_qvx::d1b_a.data();
            if (fill_stations(b, pt_start, num_node, ord)) {
                std::string epart;
                for (int32_t qvx_pt = 1; qvx_pt <= num_qvx; ++qvx_pt) {
                    qvx_progress_bar();
                    prof_row row;
                    if (adaptive)
                        row = qvx_prof_row(b.time_a.data(), nw, b.time_qvx_a(qvx_pt));
                    else
                        row.time_pt = qvx_pt;
                    for (int32_t slot = 1; slot <= 2; ++slot)
                        qvx_write_prof_norm_var(hdf_c, b, nh, num_node, num_node_total, nw, pt_start, row, slot,
                                                mod_qvx::d1_a.data(), ord, apart, epart, stamps,
                                                mod_qvx::d1c_a.data(), qvx_pt);
                    if (is_blf) blf_append(epart.substr(0, 14));
                }
            }
        }
        if (run.pt_end >= b.num_node_norm) break;
        pt_start = run.pt_end + 1;
    }
}

void qvx_write_prof_norm_var(hdf_c_rec& hdf_c, ob& b, int32_t nh, int32_t num_node, int32_t num_node_total,
                             int32_t num_written, int32_t pt_start, const prof_row& row, int32_t slot, float* curve,
                             float* ord, std::string_view apart, std::string& epart,
                             const std::vector<std::string>& stamps, float* second, int32_t qvx_pt) {
    // 1-2: the row section, or the two rows weighted point by point
    qvx_write_prof_norm_var_hdf_get(hdf_c, nh, num_node, num_node_total, num_written, pt_start, row.time_pt, slot,
                                    curve);
    if (row.is_ratio) {
        qvx_write_prof_norm_var_hdf_get(hdf_c, nh, num_node, num_node_total, num_written, pt_start,
                                        row.time_pt + 1, slot, second);
        const float r = row.ratio, q = 1.0f - row.ratio;
        for (int32_t k = 0; k < num_node; ++k) curve[k] = r * curve[k] + q * second[k];
    }
    // 3-4
    epart = e_part_of(stamps[static_cast<std::size_t>(qvx_pt - 1)]);
    const bool elev = slot == 1;
    qvx_write_prof_file(num_node, curve, ord, apart, "", elev ? "LOCATION-ELEV" : "LOCATION-FLOW", "", epart,
                        b.qvx_f_part, x_units, elev ? elev_units() : flow_units());
}

void qvx_write_prof_norm_var_hdf_get(const hdf_c_rec& /*hdf_c*/, int32_t nh, int32_t n, int32_t num_node_total,
                                     int32_t num_written, int32_t pt_start, int32_t row, int32_t slot, float* out) {
    constexpr std::string_view routine = "QVX_WRITE_PROF_NORM_VAR_HDF_GET";
    const ob_hdf& h = mod_hdf::ob_hdf_a(nh);
    const hid_t dset = h.xs_dset_a[slot == 1 ? 0 : 1];  // "Water Surface", "Flow"
    if (row < 1 || pt_start < 1 || n < 1 || num_written < 1 || num_node_total < 1) qvx_hdf_fail(routine);
    if (row > num_written || n > num_node_total - pt_start + 1) qvx_hdf_fail(routine);
    point_block& blk = prof_blocks[slot == 1 ? 0 : 1];
    const float* src = held_points(blk, dset, num_written, num_node_total, pt_start, n, prof_block_values, routine) +
                       static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(blk.count);
    std::copy(src, src + n, out);
}

void qvx_write_prof_norm_summary(hdf_c_rec& hdf_c, ob& b, int32_t nh) {
    forget_prof_blocks();  // points held from another file are not this one's
    struct Release {
        ~Release() { forget_prof_blocks(); }
    } release;
    int32_t pt_start = 1;
    std::vector<float> val, vel;
    while (pt_start <= b.num_node_norm) {
        qvx_progress_bar();
        const prof_reach_run run = qvx_prof_reach_run(b, pt_start);
        const int32_t n = run.pt_end - run.pt_start + 1;
        if (run.reach > 0) {
            val.assign(static_cast<std::size_t>(n) * 3, 0.0f);
            vel.assign(static_cast<std::size_t>(n) * 4, 0.0f);
            mod_qvx::mqvx_init_d1b(2 * n);
            if (fill_stations(b, pt_start, n, mod_qvx::d1b_a.data())) {
                mod_qvx::mqvx_init_d1(n);
                const std::string apart = a_part_of(b.node_norm_pt_a(pt_start));
                qvx_write_prof_norm_max_min(hdf_c, b, nh, n, pt_start, mod_qvx::d1_a.data(), mod_qvx::d1b_a.data(),
                                            val.data(), apart);
                qvx_write_prof_norm_max_min_vel(hdf_c, b, nh, n, pt_start, mod_qvx::d1_a.data(),
                                                mod_qvx::d1b_a.data(), vel.data(), apart);
            }
        }
        if (run.pt_end >= b.num_node_norm) break;
        pt_start = run.pt_end + 1;
    }
}

void qvx_write_prof_norm_max_min(hdf_c_rec& hdf_c, ob& b, int32_t nh, int32_t n, int32_t pt_start, float* curve,
                                 float* ord, float* work, std::string_view apart) {
    enum { elev, flow, time };
    struct kind_spec {
        const char* epart;
        int what[3];  // what values 1, 2, 3 are
    };
    static const kind_spec kinds[4] = {
        {"MAX STAGE", {elev, flow, time}},
        {"MIN STAGE", {elev, flow, time}},
        {"MAX FLOW", {flow, elev, time}},
        {"MIN FLOW", {flow, elev, time}},
    };
    for (int32_t kind = 1; kind <= 4; ++kind) {
        qvx_write_prof_norm_max_min_hdf_get(hdf_c, nh, n, pt_start, kind, work);
        const kind_spec& ks = kinds[kind - 1];
        for (int v = 0; v < 3; ++v) {
            const float* src = work + static_cast<std::ptrdiff_t>(v) * n;
            const int w = ks.what[v];
            for (int32_t p = 0; p < n; ++p) curve[p] = w == time ? src[p] * 24.0f : src[p];
            const char* c = w == elev ? "LOCATION-ELEV" : w == flow ? "LOCATION-FLOW" : "LOCATION-TIME";
            const std::string y = w == elev ? elev_units() : w == flow ? flow_units() : time_units();
            qvx_write_prof_file(n, curve, ord, apart, "", c, "", ks.epart, b.qvx_f_part, x_units, y);
        }
    }
}

void qvx_write_prof_norm_max_min_vel(hdf_c_rec& hdf_c, ob& b, int32_t nh, int32_t n, int32_t pt_start, float* curve,
                                     float* ord, float* work, std::string_view apart) {
    qvx_write_prof_norm_max_min_hdf_get_vel(hdf_c, nh, n, pt_start, work);
    const char* cparts[4] = {"LOCATION-VEL", "LOCATION-ELEV", "LOCATION-FLOW", "LOCATION-TIME"};
    const std::string yunits[4] = {vel_units(), elev_units(), flow_units(), time_units()};
    for (int v = 0; v < 4; ++v) {
        const float* src = work + static_cast<std::ptrdiff_t>(v) * n;
        for (int32_t p = 0; p < n; ++p) curve[p] = v == 3 ? src[p] * 24.0f : src[p];
        qvx_write_prof_file(n, curve, ord, apart, "", cparts[v], "", "MAX CH VEL", b.qvx_f_part, x_units, yunits[v]);
    }
}

void qvx_write_prof_norm_max_min_hdf_get(const hdf_c_rec& /*hdf_c*/, int32_t nh, int32_t n, int32_t pt_start,
                                         int32_t kind, float* out) {
    const auto& ds = mod_hdf::ob_hdf_a(nh).max_min_dset_a;
    // the four datasets in the order of their kinds share the shape of "Maximum Water Surface"
    const hid_t dset = kind >= 1 && kind <= 4 ? ds[static_cast<std::size_t>(kind - 1)] : 0;
    const std::size_t slot = kind >= 1 && kind <= 4 ? static_cast<std::size_t>(kind - 1) : 0;
    read_point_section(max_min_blocks[slot], ds[0], dset, n, pt_start, 3, out, "QVX_WRITE_PROF_NORM_MAX_MIN_HDF_GET");
}

void qvx_write_prof_norm_max_min_hdf_get_vel(const hdf_c_rec& /*hdf_c*/, int32_t nh, int32_t n, int32_t pt_start,
                                             float* out) {
    const hid_t dset = mod_hdf::ob_hdf_a(nh).max_min_dset_a[4];  // "Maximum Channel Velocity"
    read_point_section(max_min_blocks[4], dset, dset, n, pt_start, 4, out, "QVX_WRITE_PROF_NORM_MAX_MIN_HDF_GET_VEL");
}

void qvx_write_prof_file(int32_t n, const float* curve, float* ord, std::string_view a, std::string_view b,
                         std::string_view c, std::string_view d, std::string_view e, std::string_view f,
                         std::string_view x_units_in, std::string_view y_units) {
    std::copy(curve, curve + n, ord + n);
    std::string pathname(511, ' ');  // the pathname text of 511 characters
    int32_t npath = 0;
    jov_zpath(fit(a, 64), fit(b, 64), fit(c, 64), fit(d, 64), fit(e, 64), fit(f, 64), pathname, npath);
    int32_t status = 0;
    const std::string label(8, ' ');  // a curve label is never set
    jov_zptpfd(mod_qvx::ifltab, pathname, npath, n, 1, 1, fit(x_units_in, 8), fit(y_units, 8), "UNT     ", "UNT     ",
               std::span<const std::string>(&label, 1), 0,
               std::span<const float>(ord, static_cast<std::size_t>(2) * static_cast<std::size_t>(n)), 0, status);
    if (status != 0) qvx_store_fail("QVX_WRITE_PROF_FILE");
}

void qvx_write_prof_norm_time_stamp(const ob& b, std::vector<std::string>& stamps, int32_t count) {
    stamps.assign(static_cast<std::size_t>(std::max<int32_t>(count, 0)), std::string());
    for (int32_t i = 1; i <= count && i <= b.time_qvx_a.ubound(); ++i) {
        std::string s;
        timestamp_hours_from_org(b.time_qvx_a(i) * 24.0, c_job_cont.year_start, c_job_cont.month_start,
                                 c_job_cont.day_start, c_job_cont.hour_win_start, s);
        stamps[static_cast<std::size_t>(i - 1)] = fit(s, 19);
    }
}

}  // namespace wep::qvx_export

namespace wep {
WEP_KEEP_INITIAL(qvx_export::prof_blocks, qvx_export::max_min_blocks, qvx_export::prof_block_values,
                 qvx_export::max_min_block_values);
}  // namespace wep
