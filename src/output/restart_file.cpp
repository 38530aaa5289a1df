// Restart file: the whole unsteady state of a run at one simulation time, as a
// little-endian byte stream without record markers.

#include "output/restart_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/io_error.h"
#include "core/text.h"
#include "output/connection_report.h"
#include "services/mod_global.h"
#include "services/mod_writ.h"
#include "state/gates_breaches.h"
#include "state/inline_structure.h"
#include "state/lateral_state.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/scratch.h"
#include "state/shared_blocks.h"
#include "state/unsteady_arrays.h"
#include "state/xs_tables.h"
#include "structures/lateral_unsteady.h"

namespace wep {

namespace {

// Builds the byte image of a run's unsteady state in memory and puts it on disk under the restart
// name in one step. restart_write takes the finished buffer from restart_image, which reads the
// state modules section by section and hands each part to a BinaryWriter. The sections carry no
// markers, so a reader has to consume the values in exactly the order and number written here; the
// named blocks after them carry their own byte length. The restart_check functions serve the
// reading side: they return when a value fits and end the run otherwise.
template <class A>
int32_t allocated_bytes(const A& a, std::size_t element_bytes) {
    // A list that is unallocated or empty gives 0, so the fingerprint can be taken whatever parts
    // the model has.
    if (!a.allocated() || a.size() <= 0) return 0;
    return static_cast<int32_t>(static_cast<std::size_t>(a.size()) * element_bytes);
}

// The first n values of a list (fewer when the list holds fewer: the record's counts
// are checked against the lists before writing).
template <class L>
void write_list(BinaryWriter& w, const L& list, long n) {
    // Counts from the list's own lower bound, so a list that starts at an index other than 1 is
    // still written from its first element.
    for (long i = 0; i < n; ++i) w.r4(list(list.lbound() + i));
}

// An unallocated list has length 0, so comparing it with a positive count ends in an error stop
// instead of an access to absent storage.
template <class L>
long list_len(const L& l) {
    return l.allocated() ? l.size() : 0;
}

[[noreturn]] void write_failed(const std::string& name, const std::string& why) {
    mod_writ::error_stop({"Could not write the restart file " + rtrim(name), why});
}

}  // namespace

namespace {

// k is 1-based while rec_a is a vector, hence k - 1. Null covers both an index outside the vector
// and a record not set up yet; the two callers then fall back to l_weir_c_a(k).
lw_un_rec* working_record(int32_t k) {
    if (k < 1 || static_cast<std::size_t>(k) > mod_lw_un::rec_a.size()) return nullptr;
    lw_un_rec& s = mod_lw_un::rec_a[static_cast<std::size_t>(k - 1)];
    return s.is_set_up ? &s : nullptr;
}

// The order of these ten pointers is the order of the lists in the stream. Writer and reader share
// it, so a change here alters the file layout on both sides at once.
std::array<std::vector<float>*, 10> working_lists(lw_calc& c) {
    return {&c.ws_sta_hw, &c.ws_sta_tw, &c.q_sta,    &c.q_sta_hw,   &c.q_sta_tw,
            &c.q_weir_sta, &c.hw_xs_ws,  &c.tw_xs_ws, &c.ws_cell_hw, &c.ws_cell_tw};
}

}  // namespace

// No list lengths are written: the number of values is simply the current size of each list.
void write_l_weir_restart_lists(BinaryWriter& w, int32_t k) {
    if (lw_un_rec* s = working_record(k)) {
        for (const std::vector<float>* l : working_lists(s->st.c))
            for (float v : *l) w.r4(v);
        return;
    }
    write_l_weir_c_restart(w, mod_lw::l_weir_c_a(k));
}

// Fills the lists in place and never resizes them, so they need the lengths they had at writing
// before this is called; otherwise every later value of the stream is read from the wrong
// position.
void read_l_weir_restart_lists(BinaryReader& r, int32_t k) {
    if (lw_un_rec* s = working_record(k)) {
        for (std::vector<float>* l : working_lists(s->st.c))
            for (float& v : *l) v = r.r4();
        return;
    }
    read_l_weir_c_restart(r, mod_lw::l_weir_c_a(k));
}

// Ten 4-byte fields take offsets 0 to 39 and the twelve reserved integers follow: k = 12 lands at
// 40 + 44 = 84, so p needs 88 bytes. The per-section lists are not part of this image;
// write_ibc_qvx adds them afterwards.
void encode_gw_qvx_fixed(uint8_t* p, const gw_qvx& r) {
    encode_r4(p + 0, r.reserved1);
    encode_r4(p + 4, r.stage_river);
    encode_r4(p + 8, r.stage_flag);
    encode_r4(p + 12, r.stage_ground);
    encode_r4(p + 16, r.flow_total);
    encode_i4(p + 20, r.node);
    encode_i4(p + 24, r.gw);
    encode_i4(p + 28, r.num_xs);
    encode_l4(p + 32, r.is_active);
    encode_l4(p + 36, r.is_store);
    for (int k = 1; k <= 12; ++k) encode_i4(p + 40 + 4 * (k - 1), r.reserved2(k));
}

// Offsets must stay in step with encode_gw_qvx_fixed. The lists of r are left untouched; the
// decoded num_xs tells how many values of each follow.
void decode_gw_qvx_fixed(const uint8_t* p, gw_qvx& r) {
    r.reserved1 = decode_r4(p + 0);
    r.stage_river = decode_r4(p + 4);
    r.stage_flag = decode_r4(p + 8);
    r.stage_ground = decode_r4(p + 12);
    r.flow_total = decode_r4(p + 16);
    r.node = decode_i4(p + 20);
    r.gw = decode_i4(p + 24);
    r.num_xs = decode_i4(p + 28);
    r.is_active = decode_l4(p + 32);
    r.is_store = decode_l4(p + 36);
    for (int k = 1; k <= 12; ++k) r.reserved2(k) = decode_i4(p + 40 + 4 * (k - 1));
}

// Depends on list sizes only, not on contents: three allocated lateral structure results give 3 x
// 1664 = 4992 in the third place, whatever they hold.
std::array<int32_t, 8> restart_fingerprint() {
    using namespace mod_qvx_best;
    return {allocated_bytes(ibc_qvx_best_a, ibc_qvx_bytes),
            allocated_bytes(i_weir_qvx_best_a, i_weir_qvx_bytes),
            allocated_bytes(l_weir_qvx_best_a, 1664),
            allocated_bytes(store_qvx_best_a, store_qvx_bytes),
            allocated_bytes(pump_qvx_best_a, pump_qvx_bytes),
            allocated_bytes(mod_un_data::gate_con_a, gate_con_bytes),
            allocated_bytes(mod_un_data::nav_dam_con_a, nav_dam_op_bytes),
            allocated_bytes(mod_un_data::levee_breach_con_a, 1048)};
}

void write_ibc_qvx(BinaryWriter& w) {
    using namespace mod_qvx_best;
    for (int32_t v : restart_fingerprint()) w.i4(v);
    w.i4(mod_data::job_c_sav.num_levee_breach);

    // One scratch image serves every record kind below, so its size must cover the largest
    // encoding made in this function.
    std::vector<uint8_t> img(pump_qvx_bytes);
    // a count, then that many record images of `bytes` bytes each
    const auto write_images = [&](int32_t n, const auto& recs, auto encode, std::size_t bytes) {
        w.i4(n);
        // Records are 1-based, and recs must hold 1..n. With n of zero the count stands alone in
        // the stream.
        for (int32_t k = 1; k <= n; ++k) {
            encode(img.data(), recs(k));
            w.bytes(std::vector<uint8_t>(img.begin(), img.begin() + static_cast<std::ptrdiff_t>(bytes)));
        }
    };
    write_images(num_ibc_qvx, ibc_qvx_best_a, encode_ibc_qvx, ibc_qvx_bytes);
    write_images(num_i_weir_qvx, i_weir_qvx_best_a, encode_i_weir_qvx, i_weir_qvx_bytes);
    // Lateral structure results cannot go through write_images, because their station lists vary
    // in length from record to record.
    w.i4(num_l_weir_qvx);
    for (int32_t k = 1; k <= num_l_weir_qvx; ++k) {
        const l_weir_qvx& r = l_weir_qvx_best_a(k);
        encode_l_weir_qvx_piece3(img.data(), r);
        w.bytes(std::vector<uint8_t>(img.begin(), img.begin() + l_weir_qvx_piece3_bytes));
        w.i4(r.num);
        w.i4(r.num_hw);
        w.i4(r.num_tw);
        const auto lists = restart_l_weir_lists(r);
        // The eight lengths follow from the three counts just written, which is why the lists go
        // out without lengths of their own.
        const std::array<long, 8> lens = restart_l_weir_list_lens(r.num, r.num_hw, r.num_tw);
        for (std::size_t j = 0; j < 8; ++j) {
            const long n = lens[j];
            if (n <= 0) continue;
            // Writing fewer values than the counts announce would shift everything after them, so
            // a short list ends the run. A longer list is cut to its first n values.
            if (n > list_len(*lists[j]))
                mod_writ::error_stop({"Restart file: the station list " + std::to_string(j + 1) +
                                          " of lateral structure result " + std::to_string(k) +
                                          " is shorter than its station count"});
            write_list(w, *lists[j], n);
        }
    }
    write_images(num_store_qvx, store_qvx_best_a, encode_store_qvx, store_qvx_bytes);
    write_images(num_pump_qvx, pump_qvx_best_a, encode_pump_qvx, pump_qvx_bytes);
    write_images(mod_un_data::gate_group_total, mod_un_data::gate_con_a, encode_gate_con, gate_con_bytes);
    // Breach records precede the nav_dam records here, the reverse of their order in the
    // fingerprint.
    write_images(mod_un_data::levee_breach_total, mod_un_data::levee_breach_con_a, encode_levee_breach_con,
                 levee_breach_con_bytes);
    write_images(mod_un_data::nav_dam_total, mod_un_data::nav_dam_con_a, encode_nav_dam_op, nav_dam_op_bytes);
    w.i4(num_gw_qvx);
    for (int32_t k = 1; k <= num_gw_qvx; ++k) {
        const gw_qvx& r = gw_qvx_best_a(k);
        encode_gw_qvx_fixed(img.data(), r);
        w.bytes(std::vector<uint8_t>(img.begin(), img.begin() + restart_gw_fixed_bytes));
        const long m = r.num_xs;
        // All three lists are checked before the first is written. An empty result (m = 0) passes
        // even with unallocated lists.
        if (m > 0 && (m > list_len(r.flow_xs_a) || m > list_len(r.wsel_ground_xs_a) || m > list_len(r.coef_xs_a)))
            mod_writ::error_stop({"Restart file: the lists of groundwater result " + std::to_string(k) +
                                  " are shorter than its section count"});
        // Each list is written whole, one after the other: with 4 sections that is 4 flows, 4
        // ground levels and 4 coefficients, not four triples.
        for (const Dyn1<float>* l : {&r.flow_xs_a, &r.wsel_ground_xs_a, &r.coef_xs_a})
            if (m > 0) write_list(w, *l, m);
    }
}

// The connection-state table: its two counts, then the msc 36-byte state records (the
// integer list ocon is not written).
void write_con_update_for_ic(BinaryWriter& w) {
    using namespace connection_update;
    // A negative count is treated as no records for the loop and the check, while the count itself
    // is written as it stands.
    const int32_t n = std::max(msc, 0);
    if (n > 0 && (!sc.allocated() || sc.ubound() < n))
        mod_writ::error_stop({"Restart file: the connection-state table holds fewer records than its count " +
                              std::to_string(msc)});
    w.i4(msc);
    w.i4(mocon);
    // Ties the encoded record size to the size fixed for the file, so a change of the record fails
    // to build instead of silently shifting the stream.
    static_assert(con_state_bytes == restart_con_state_bytes);
    std::vector<uint8_t> img(con_state_bytes);
    for (int32_t i = 1; i <= n; ++i) {
        encode_con_state(img.data(), sc(i));
        w.bytes(img);
    }
}

namespace {

// The flag tells the reader whether the two blocks follow; a breach that has not begun costs only
// the flag. result_image must point at restart_breach_result_bytes readable bytes.
void write_breach(BinaryWriter& w, const breach_i& b, const uint8_t* result_image) {
    const bool is_begun = b.is_prof && b.is_active;
    w.l4(is_begun);
    if (!is_begun) return;
    std::vector<uint8_t> blk(breach_i_bytes);
    encode_breach_i(blk.data(), b);
    w.bytes(blk);
    w.bytes(std::vector<uint8_t>(result_image, result_image + restart_breach_result_bytes));
}

}  // namespace

std::vector<uint8_t> restart_image(int32_t year, int32_t month, int32_t day, bool is_scratch,
                                   const restart_2d_writer& write_2d, const restart_blocks_writer& write_blocks) {
    BinaryWriter w;
    // Section A
    w.text(rtrim(mod_global::program_version_name), restart_version_text_len);
    w.text(ch_restart_version, 9);
    {
        const int32_t* words = reinterpret_cast<const int32_t*>(&mod_data::size);
        // The size record is written as raw 32-bit words, so adding a field to it changes the
        // layout; this check stops the build when that happens.
        static_assert(sizeof(size_rec) == restart_size_record_bytes);
        for (int k = 0; k < mod_data::size_words; ++k) w.i4(words[k]);
    }
    w.r4(c_job_cont.theta);
    w.r4(c_job_cont.theta_2);
    w.l4(is_scratch);
    w.r4(mod_ccomp::t);
    w.r8(c_job_cont.hour);
    w.i4(year);
    w.i4(month);
    w.i4(day);
    w.r8(mod_time::d_time_step_beg);
    w.r8(mod_time::d_time_step_end);
    w.r8(mod_un_data::qgw_total_d);
    w.r8(cvol_act.tqus);
    w.r8(cvol_act.tqlat);
    w.r8(cvol_act.tqlost);
    w.r8(cvol_act.tqds);
    const int32_t ncs = mod_cxs::ncs;
    w.i4(ncs);
    // A constant zero word follows the section count and has to be consumed by the reader too.
    w.i4(0);
    for (int32_t i = 1; i <= ncs; ++i) {
        // Stage keeps double precision while flow is single. One section takes 8 + 4 + 8 + 42 = 62
        // bytes.
        w.r8(mod_ccomp::z_d_a(i));
        w.r4(mod_ccomp::q(i));
        w.text(mod_ccomp::ch_rmile(i), 8);
        w.text(mod_ccomp::hyname(i), 42);
    }
    // nsa is not written with these records, so the reader must already know how many to expect.
    for (int32_t j = 1; j <= mod_storage::nsa; ++j) {
        w.r8(mod_storage::zsa_d_a(j));
        w.r4(mod_storage::vsa(j));
        w.r4(mod_storage::sfareal(j));
        w.r4(mod_storage::dzsacorl(j));
    }
    // Sections B and C
    write_ibc_qvx(w);
    write_con_update_for_ic(w);
    // Section D: lateral structures
    std::vector<uint8_t> img(1664);
    for (int32_t k = 1; k <= mod_data::job_c_sav.num_l_weir; ++k) {
        const l_weir_qvx& r = mod_qvx_best::l_weir_qvx_best_a(k);
        encode_l_weir_qvx_piece1(img.data(), r);
        w.bytes(std::vector<uint8_t>(img.begin(), img.begin() + l_weir_qvx_piece1_bytes));
        // Reuses the buffer that held piece 1, so piece 1 has to be written before this. Piece 2
        // reaches the file only when the breach has begun.
        encode_l_weir_qvx_piece2(img.data(), r);
        write_breach(w, mod_data::l_weir_i_a(k).breach, img.data());
        write_l_weir_restart_lists(w, k);
    }
    // Section E: inline structures
    for (int32_t k = 1; k <= mod_data::job_c_sav.num_i_weir; ++k) {
        // The full image is encoded but only a window of it is written; the breach result below is
        // cut from the same image, so img must not be overwritten in between.
        encode_i_weir_qvx(img.data(), mod_qvx_best::i_weir_qvx_best_a(k));
        w.bytes(std::vector<uint8_t>(img.begin() + restart_i_weir_part_offset,
                                     img.begin() + restart_i_weir_part_offset + restart_i_weir_part_bytes));
        write_breach(w, mod_data::i_weir_i_a(k).breach, img.data() + restart_breach_result_offset);
    }
    // Section F: 2D areas
    if (mod_data::is_q2d) {
        // An empty writer ends the run, since a model with 2D areas would otherwise get a file
        // lacking its section F.
        if (!write_2d) mod_writ::error_stop({"Restart file: no writer of the 2D flow areas' state is installed"});
        write_2d(w);
    }
    // The blocks: the sections' lateral flows of the last step (the first result row shows
    // them), then those of the layers above.
    restart_write_block(w, restart_block_lateral_flows, [ncs](BinaryWriter& b) {
        const Array1<float>& q = mod_un_data::q_lat_ics_best_a;
        b.i4(ncs);
        // Sections outside the list, or all of them when it is unallocated, are written as 0, so
        // exactly ncs values follow the count.
        for (int32_t i = 1; i <= ncs; ++i) b.r4(q.allocated() && i >= q.lbound() && i <= q.ubound() ? q(i) : 0.0f);
    });
    restart_write_block(w, restart_block_lateral_cells, [](BinaryWriter& b) {
        using namespace mod_qvx_best;
        // Bounded by both the counter and the list: a count of 5 over a list of 3 writes 3, a
        // negative count writes 0.
        const int32_t n = std::clamp<int32_t>(num_l_weir_qvx, 0, static_cast<int32_t>(list_len(l_weir_qvx_best_a)));
        b.i4(n);
        for (int32_t k = 1; k <= n; ++k)
            for (const Dyn1<float>* l : {&l_weir_qvx_best_a(k).dyn9_a, &l_weir_qvx_best_a(k).dyn10_a}) {
                // These lists carry their own length, as no station count fixes it; an unallocated
                // one becomes a length of 0.
                b.i4(static_cast<int32_t>(list_len(*l)));
                write_list(b, *l, list_len(*l));
            }
    });
    restart_write_block(w, restart_block_lateral_openings, [](BinaryWriter& b) {
        using namespace mod_qvx_best;
        const int32_t n = std::clamp<int32_t>(num_l_weir_qvx, 0, static_cast<int32_t>(list_len(l_weir_qvx_best_a)));
        b.i4(n);
        for (int32_t k = 1; k <= n; ++k) {
            const l_weir_qvx& r = l_weir_qvx_best_a(k);
            // Fixed shape without counts: 20 x 6 opening values and 10 x 3 culvert values, 150 per
            // structure, with the first index running fastest.
            for (int32_t g = 1; g <= 20; ++g)
                for (int32_t i = 1; i <= 6; ++i) b.r4(r.gate(i, g));
            for (int32_t j = 1; j <= 10; ++j)
                for (int32_t i = 1; i <= 3; ++i) b.r4(r.culvert(i, j));
        }
    });
    if (write_blocks) write_blocks(w);
    return w.buffer();
}

namespace {

[[noreturn]] void value_refused(const BinaryReader& r, const std::string& where, const std::string& item, double v,
                                const std::string& range) {
    mod_writ::error_stop({"FONT= RED LARGE", "ERROR with Restart File", "FONT= RED", "",
                          "The restart file " + r.name() + " holds a value this model cannot take:",
                          rtrim(where) + ", " + item + " = " + g7_text(v) + " (" + range + ")",
                          "Please recreate the Restart file with the current data", "Program execution halted"});
}

}  // namespace

void restart_check_stage(const BinaryReader& r, const std::string& where, const std::string& item, double v,
                         double bottom) {
    if (restart_stage_fits(v, bottom)) return;
    // Without a usable bottom there is no range to quote around it, so the value is judged against
    // the plain elevation limit.
    if (!restart_has_bottom(bottom)) restart_check_value(r, where, item, v, restart_elevation_limit);
    value_refused(r, where, item, v,
                  "its range is " + g7_text(bottom - restart_below_bottom) + " to " +
                      g7_text(bottom + restart_depth_limit) + ", from just below its lowest point " + g7_text(bottom));
}

void restart_check_theta(const BinaryReader& r, const std::string& item, double v) {
    // Both ends of the range are accepted; NaN and infinities are refused.
    if (std::isfinite(v) && v >= restart_theta_min && v <= restart_theta_max) return;
    value_refused(r, "section A", item, v,
                  "a plan's weighting lies from " + g7_text(restart_theta_min) + " to " + g7_text(restart_theta_max));
}

void restart_check_value(const BinaryReader& r, const std::string& where, const std::string& item, double v,
                         double limit) {
    if (restart_value_fits(v, limit)) return;
    value_refused(r, where, item, v,
                  limit > 0.0 ? "a finite number of magnitude at most " + g7_text(limit) : "a finite number");
}

// The body fills a buffer of its own because the byte length has to stand ahead of the contents.
// That length also lets a reader step over a block without decoding it.
void restart_write_block(BinaryWriter& w, std::string_view name, const std::function<void(BinaryWriter&)>& body) {
    BinaryWriter b;
    body(b);
    // The length field is a signed 32-bit integer, so a block above 2147483647 bytes cannot be
    // described.
    if (b.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        mod_writ::error_stop({"Restart file: the block " + rtrim(std::string(name)) + " is too large to be written"});
    w.text(name, restart_block_name_bytes);
    w.i4(static_cast<int32_t>(b.size()));
    w.bytes(b.buffer());
}

void restart_write(const std::string& name, int32_t year, int32_t month, int32_t day, bool is_scratch,
                   const restart_2d_writer& write_2d, const restart_blocks_writer& write_blocks) {
    const std::string path = rtrim(name);
    // The image is complete before any file is created, so an error stop while building it leaves
    // an existing restart file as it was.
    const std::vector<uint8_t> image = restart_image(year, month, day, is_scratch, write_2d, write_blocks);
    // Write to a new temporary file beside the target (a name no other file has) and
    // rename it over the target only once every byte is on disk.
    std::string tmp = path + ".XXXXXX";
    // mkstemp replaces the X characters inside tmp, which afterwards holds the real name. Being in
    // the target's directory keeps the rename within one file system. The file is created for its
    // owner alone, hence the chmod before the rename.
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) write_failed(path, "The file could not be opened for writing.");
    std::size_t done = 0;
    while (done < image.size()) {
        // write may accept fewer bytes than offered, so the loop goes on from done. Leaving it
        // early keeps done below the image size, which the test after closing detects.
        const ssize_t n = ::write(fd, image.data() + done, image.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // Closed before the result is judged, so the descriptor is released on the failing path too;
    // close can itself report a write error.
    const bool is_closed = ::close(fd) == 0;
    if (done != image.size() || !is_closed) {
        ::unlink(tmp.c_str());
        write_failed(path, "Writing the file failed.");
    }
    ::chmod(tmp.c_str(), 0644);
    // The error_code form of rename does not throw, which leaves the chance to remove the
    // temporary file before the run ends.
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        ::unlink(tmp.c_str());
        write_failed(path, "The file could not be replaced: " + ec.message());
    }
}

}  // namespace wep
