// Computation-level exchange file: the 1D network's inner state at every step of a
// chosen time window, in 4-byte records (little-endian, no record markers).

#include "output/exchange_file.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/binary_stream.h"
#include "core/text.h"
#include "services/store_wrappers.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/reach_records.h"
#include "state/result_generations.h"
#include "state/run_options.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/xs_record.h"
#include "state/xs_tables.h"
#include "core/state_reset.h"

namespace wep {

namespace {

namespace un = mod_un_con;


// Next free record of the exchange file (records of 4 bytes, from 1).
long next_record = 1;
// Start of the first time record, kept from the first call of qw_write_to_bin until the second one
// needs it to work out the offset between the two.
long first_record = 0;

// One entry: packed bytes, written from the next free record on, zero-padded.
class Entry {
public:
    // Text fills a fixed field of n bytes, so the entries that follow keep their record positions
    // whatever the length of the string.
    Entry& text(const std::string& s, std::size_t n) {
        w_.text(s, n);
        return *this;
    }
    // A title takes 32 bytes, which is 8 records. The first two titles with one 4-byte value each
    // therefore fill records 1-9 and 10-18, which puts the two pointers at records 9 and 18.
    Entry& title(const std::string& s) { return text(s, 32); }
    Entry& i4(int32_t v) {
        w_.i4(v);
        return *this;
    }
    Entry& l4(bool v) {
        w_.l4(v);
        return *this;
    }
    Entry& r4(float v) {
        w_.r4(v);
        return *this;
    }
    Entry& r8(double v) {
        w_.r8(v);
        return *this;
    }
    // Written at record rec (0: the next free record); returns the first record.
    long write(long rec = 0) const {
        UnitFile& f = units::get(qw_unit);
        if (rec == 0) rec = next_record;
        const long first = rec;
        const std::vector<uint8_t>& bytes = w_.buffer();
        std::vector<uint8_t> record;
        // Cuts the bytes into pieces of 4. The starting date entry has 32 + 9 = 41 bytes and takes
        // 11 records, the last of them holding a single byte of data.
        for (std::size_t p = 0; p < bytes.size(); p += 4, ++rec) {
            const std::size_t n = std::min<std::size_t>(4, bytes.size() - p);
            record.assign(bytes.begin() + static_cast<long>(p), bytes.begin() + static_cast<long>(p + n));
            f.write_record(rec, record);
        }
        // The maximum keeps a write at an earlier record from moving the append position back.
        // Filling in record 9 ends at rec = 10, while next_record stays at the end of the file.
        next_record = std::max(next_record, rec);
        return first;
    }

private:
    // Collects the values of the entry in memory; nothing reaches the unit until write is called.
    BinaryWriter w_;
};

// Name and unit take 32 bytes each, so a descriptor is 16 records long. The twelve overall
// variables thus take 192 records, 86 to 277.
void descriptor(const std::string& name, const std::string& unit) { Entry().title(name).text(unit, 32).write(); }

// Holds a pointer to the option flag and not its value, so the flag is read anew at each use. The
// flags must not change between the header and the last time record, or the values would no longer
// match the descriptors.
struct xs_switch {
    bool* on;
    const char* name;
    int unit;  // 0 blank, 1 length, 2 flow, 3 velocity
};

// The order of this table is the order of the values of a cross section. The array x in
// qw_write_to_bin is matched to it by index, so a new row needs its value at the same place there
// and a larger size in both.
const xs_switch xs_switches[11] = {
    {&un::is_qw_wsel, "xs wsel", 1},          {&un::is_qw_flow, "xs flow", 2},
    {&un::is_qw_lat, "lateral inflow", 2},    {&un::is_qw_wsel_err, "xs wsel error", 1},
    {&un::is_qw_flow_err, "xs flow error", 2}, {&un::is_qw_depth, "depth", 1},
    {&un::is_qw_invert, "invert", 1},         {&un::is_qw_vel_ch, "vel channel", 3},
    {&un::is_qw_vel_total, "vel total", 3},   {&un::is_qw_courant_ch, "courant channel", 0},
    {&un::is_qw_courant_total, "courant total", 0},
};

std::string unit_text(int kind) {
    switch (kind) {
    case 1: return mod_data::si_ch_feet;
    // The length unit is trimmed before "/s" is appended, so that blanks padding it do not end up
    // inside the velocity unit.
    case 2: return mod_data::si_ch_cfs;
    case 3: return trim(mod_data::si_ch_feet) + "/s";
    default: return "";
    }
}

// Counts the values put for one cross section: one for each switch that is on, plus the 20 matrix
// values. With 3 switches on and the matrix output on this gives 23. The header uses it for both
// the group count and the buffer size.
int32_t values_per_section() {
    int32_t nv = 0;
    for (const xs_switch& s : xs_switches) nv += *s.on ? 1 : 0;
    return nv + (un::is_qw_matrix ? 20 : 0);
}

int32_t num_store() { return mod_data::job_c_sav.num_store; }
int32_t num_reach() { return mod_data::job_c_sav.num_reach; }

// First and last cross section of reach r.
int32_t xs_first(int32_t r) { return mod_tepo::node2ics(mod_data::reach(r).node_first); }
// Sections are numbered through from reach to reach, so the last section of the last reach and the
// first of reach 1 bound the whole range.
int32_t xs_last(int32_t r) { return mod_tepo::node2ics(mod_data::reach(r).node_last); }

}  // namespace

// Has to run before qw_write_to_bin, even with the file switched off, because the value buffer is
// allocated here in either case. With the file on it also writes the descriptors in the same order
// in which the step values are put later.
void qw_write_header() {
    int32_t total = 0;
    if (un::is_qw_write) {
        // A new file: its first two time records complete the header again.
        next_record = 1;
        // The two flags below make the next two time records fill in the pointers, and the skip
        // flag left by an unstable run is cleared, so a second run in the same process starts
        // afresh.
        first_record = 0;
        mod_misc::is_first_qw_write_to_bin = mod_misc::is_second_qw_write_to_bin = true;
        mod_misc::is_qw_write_seq = mod_misc::is_skip_qw_write_to_bin = false;
        const int32_t nsa = num_store();
        const int32_t nrch = num_reach();
        // Holds the place of the two pointers. It is a 4-byte real, so the 4-byte integers written
        // over it later fit exactly into records 9 and 18.
        const float placeholder = -9999.0f;
        std::string date(9, ' ');
        int32_t nchar = 0, status = 0;
        jov_ymddat(c_job_cont.year, c_job_cont.month, c_job_cont.day, 104, date, nchar, status);
        std::string hm(4, ' ');
        // Hours become whole minutes, rounded to the nearest by adding 0.5 before the cut: 6.5
        // hours give 390.5, cut to 390.
        ijov_m2ihm(static_cast<int32_t>(static_cast<float>(c_job_cont.hour) * 60.0f + 0.5f), hm);
        const std::string& ft = mod_data::si_ch_feet;
        const std::string& cfs = mod_data::si_ch_cfs;

        Entry().title("FIRST TIME SERIES POINTER").r4(placeholder).write();
        Entry().title("TIME SERIES POINTER OFFSET").r4(placeholder).write();
        Entry().title("VERSION DATE").i4(2008).i4(1).i4(11).write();
        Entry().title("STARTING DATE").text(date, 9).write();
        Entry().title("STARTING TIME").text(hm, 4).write();
        Entry().title("NUMBER OF STORAGE AREAS (SA)").i4(nsa).write();
        Entry().title("NUMBER OF REACHES").i4(nrch).write();
        Entry().title("NUMBER OF VARIABLE GROUPS (VG)").i4(2 + (nsa > 0 ? 1 : 0) + (un::is_qw_matrix ? 1 : 0)).write();
        Entry().title("VG TIME SERIES OVERALL").i4(12).write();
        descriptor("TIME", "DOUBLE PRECISION DAYS");
        descriptor("NUMBER OF ITERATIONS", "INTEGER");
        descriptor("ITERATION USED", "INTEGER");
        descriptor("TOTALLY UNSTABLE", "LOGICAL");
        descriptor("ITERATION WENT UNSTABLE", "LOGICAL");
        descriptor("XS NODE WSEL ERROR MAX", "INTEGER POINTER");
        descriptor("XS NODE FLOW ERROR MAX", "INTEGER POINTER");
        descriptor("SA NODE WSEL ERROR MAX", "INTEGER POINTER");
        descriptor("XS WSEL ERROR MAX", ft);
        descriptor("XS FLOW ERROR MAX", cfs);
        descriptor("SA WSEL ERROR MAX", ft);
        descriptor("THETA", "");

        if (nsa > 0) {
            // Three values for each storage area, matching the three put calls in the storage loop
            // of qw_write_to_bin.
            total += 3 * nsa;
            Entry().title("VG SA").i4(3).write();
            descriptor("SA WSEL", ft);
            descriptor("SA FLOW", cfs);
            descriptor("SA WSEL ERROR", ft);
        }

        const int32_t nv = values_per_section();
        // Sections from the first of reach 1 to the last of the last reach. Without reaches the
        // count is 0, which avoids looking up reach 1.
        const int32_t num = nrch > 0 ? xs_last(nrch) - xs_first(1) + 1 : 0;
        total += std::max(num, 0) * nv;
        Entry().title("VG CROSS SECTIONS (XS)").i4(nv).write();
        for (const xs_switch& s : xs_switches)
            if (*s.on) descriptor(s.name, unit_text(s.unit));
        // These are 20 descriptors: eleven up to the lateral inflow, eight coefficients and the
        // Froude number. Their order is that of the array m filled for each section, where the
        // lateral inflow has index 10.
        if (un::is_qw_matrix) {
            descriptor("dQ/dxe", "ft2/s");
            descriptor("(dAc dXc) /(dt dXe)", "ft2/s");
            descriptor("(dAf dXf) /(dt dXe)", "ft2/s");
            descriptor("(dS dXf) /(dt dXe)", "ft2/s");
            descriptor("d(QcdXc+Qf dXf)/(dt dXe)", "ft3/s2");
            descriptor("d(BVQ)/dXe", "ft3/s2");
            descriptor("gAdz/dXe", "ft3/s2");
            descriptor("gA(sf+sh)", "ft3/s2");
            descriptor("AREA AVERAGE", mod_data::si_ch_area);
            descriptor("INERTIAL REDUCTION", "DECIMAL FRACTION");
            descriptor("LATERAL INFLOW", cfs);
            for (const char* n : {"CQ1", "CZ1", "CQ2", "CZ2", "QM1", "ZM1", "QM2", "ZM2"}) descriptor(n, "ft2/s");
            descriptor("FROUDE", "");
        }

        for (int32_t i = 1; i <= nsa; ++i) {
            Entry().title("SA NODE PT, NAME").write();
            Entry().i4(i).text(mod_data::store_a(i).name, 16).write();
        }

        // The lowest elevations are stored by section number during the loop below and read back
        // at each step for depth and invert, so the array must exist first.
        if (nrch > 0) mod_un_data::mod_elmin_alloc(std::max(mod_cbnd::icsd(nrch), 1));
        auto xs_p = std::make_unique<xs_i>();
        for (int32_t r = 1; r <= nrch; ++r) {
            const int32_t k1 = xs_first(r), k2 = xs_last(r);
            Entry().title("RIVER NAME, REACH NAME, NUM XS").write();
            Entry().text(mod_cbnd::river_name(r), 16).text(mod_cbnd::reach_name(r), 16).i4(k2 - k1 + 1).write();
            for (int32_t k = k1; k <= k2; ++k) {
                const int32_t n = mod_tepo::ics2node(k);
                const ::wep::node& nd = mod_data::node_a(n);
                md_xs_i(n, *xs_p);
                // Kept in internal units; the conversion happens when the depth and the invert are
                // put.
                mod_un_data::qw_elmin_a(k) = xs_p->elmin.w(1);
                Entry().title("XS NODE PT, RIV. STA., CH LENGTH").write();
                // One entry of 4 + 32 + 32 + 4 = 72 bytes, 18 records. The station is cut to 8
                // characters and the name to 16 before they are padded to 32.
                Entry()
                    .i4(n)
                    .text(trim(nd.rs_text.substr(0, 8)), 32)
                    .text(trim(nd.node_name.substr(0, 16)), 32)
                    .r4(nd.len_ch * mod_data::si_feet)
                    .write();
            }
        }
        Entry().title("START OF TIME SERIES DATA").write();
        units::get(qw_unit).flush();
    }
    // At least one value is allocated, so the buffer exists with no output selected too.
    mod_misc::qw_real_alloc(std::max(total, 1));
}

// Writes one time record when t lies in the window, both ends included. It completes the header
// pointers first, then writes the 13 leading records and the value buffer.
void qw_write_to_bin(float t, int32_t iter_total, int32_t iter, const qw_matrix_fn& matrix) {
    if (!un::is_qw_write || t < un::time_qw_start || t > un::time_qw_end || mod_misc::is_skip_qw_write_to_bin) return;
    if (!units::is_open(qw_unit)) return;
    // Turns a section number into its node and gives 0 for a number outside the table, such as
    // when no section holds the largest error.
    const auto node_of = [](int32_t k) {
        return k >= 1 && k <= mod_tepo::ics2node.ubound() ? mod_tepo::ics2node(k) : 0;
    };
    const int32_t nz_node = node_of(mod_ccomp::nz_max);
    const int32_t nq_node = node_of(mod_ccomp::nq_max);
    // Every record is written at the file's end, so appending after the switch to
    // sequential writing gives the same bytes as direct access.
    const long nr = next_record;
    // The start of the first time record is known here, so its number can replace the placeholder
    // in the header.
    if (mod_misc::is_first_qw_write_to_bin) {
        first_record = nr;
        Entry().i4(static_cast<int32_t>(nr)).write(9);
        mod_misc::is_first_qw_write_to_bin = false;
    } else if (mod_misc::is_second_qw_write_to_bin) {
        // The offset needs the starts of two time records, so it waits for the second call.
        Entry().i4(static_cast<int32_t>(nr - first_record + 1)).write(18);
        mod_misc::is_second_qw_write_to_bin = false;
        mod_misc::is_qw_write_seq = true;
    }
    // The leading part goes to nr explicitly and the buffer after it to next_record, so both must
    // agree on the end of the file once the pointers are filled in.
    next_record = nr;
    const float sf = mod_data::si_feet, sq = mod_data::si_cfs;
    // The time is stored in days, so 36 hours become 1.5. The double takes two records and the
    // other eleven values one each. The largest errors are converted to output units; theta has
    // none.
    Entry()
        .r8(mod_time::d_time_step_end / 24.0)
        .i4(iter_total)
        .i4(iter)
        .l4(mod_misc::is_unstable)
        .l4(mod_misc::is_iter_unstable)
        .i4(nz_node)
        .i4(nq_node)
        .i4(mod_ccomp::nzsa_max)
        .r4(mod_ccomp::dz_max * sf)
        .r4(mod_ccomp::dq_max * sq)
        .r4(mod_ccomp::dzsa_max * sf)
        .r4(c_job_cont.theta)
        .write(nr);

    Array1<float>& v = mod_misc::qw_real_a;
    int32_t n = 0;
    // Values beyond the buffer are dropped instead of written past its end, which keeps the record
    // at the length set by the header.
    const auto put = [&](float x) {
        if (n < v.ubound()) v(++n) = x;
    };
    const int32_t nsa = num_store();
    for (int32_t m = 1; m <= nsa; ++m) {
        put((mod_storage::zsa(m) + mod_storage::dzsa(m)) * sf);
        put(mod_qvx_best::store_qvx_a(m).flow_net * sq);
        put(mod_ccomp::dzsa_error_best_a(m) * sf);
    }
    for (int32_t r = 1; r <= num_reach(); ++r) {
        const int32_t k1 = xs_first(r), k2 = xs_last(r);
        for (int32_t k = k1; k <= k2; ++k) {
            const float z = mod_ccomp::z(k), el = mod_un_data::qw_elmin_a(k);
            // Same order as xs_switches. Depth is taken from stage and invert in internal units
            // and converted once; the Courant numbers are ratios and stay as they are.
            const float x[11] = {z * sf,
                                 mod_ccomp::q(k) * sq,
                                 mod_un_data::q_lat_ics_best_a(k) * sq,
                                 mod_ccomp::dz_error_best_a(k) * sf,
                                 mod_ccomp::dq_error_best_a(k) * sq,
                                 (z - el) * sf,
                                 el * sf,
                                 mod_ccomp::vel_ch_best_a(k) * sf,
                                 mod_ccomp::vel_total_best_a(k) * sf,
                                 mod_ccomp::courant_channel_a(k),
                                 mod_ccomp::courant_a(k)};
            for (int i = 0; i < 11; ++i)
                if (*xs_switches[i].on) put(x[i]);
            // Replaces the value put last, whichever switch it came from. n does not move, so the
            // layout of the record is unchanged.
            if (mod_ccomp::is_dq_error_fix && n >= 1) v(n) = mod_ccomp::dq_error_fix_a(k);
            if (un::is_qw_matrix) {
                float m[20];
                // The matrix values belong to the segment from the section before, which the first
                // section of a reach does not have. Apart from the lateral inflow they are marked
                // undefined, and the solver is not called.
                if (k == k1) {
                    std::fill(m, m + 20, undefined);
                    m[10] = mod_un_data::q_lat_ics_best_a(k);
                } else if (matrix) {
                    matrix(r, k, m);
                } else {
                    std::fill(m, m + 20, undefined);
                }
                for (float y : m) put(y);
            }
        }
    }
    // Number of values put in this step, which can be less than the size of the buffer.
    mod_misc::qw_real_n = n;
    Entry e;
    // The whole buffer is written and not just n values, so the time records all have the same
    // length and the offset in the header holds for each of them.
    for (int32_t i = 1; i <= v.ubound(); ++i) e.r4(v(i));
    e.write();
    units::get(qw_unit).flush();
    // The step that went unstable is still written, but it is the last: later calls return at once
    // until a new header clears the flag.
    if (mod_misc::is_unstable) mod_misc::is_skip_qw_write_to_bin = true;
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(next_record, first_record);
}  // namespace wep
