// Bank-failure input of the plan route: per bank section the toe and top stations, stop
// dates, water table, and per bank its soil layers with their gradations and root rows,
// converted from US customary units to the SI units of the bank model (see
// read_sed_trans.h). Stations and elevations in m, unit weights N/m3, stresses Pa,
// angles rad, median diameters mm.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/field_reader.h"
#include "core/markers.h"
#include "core/text.h"
#include "input/read_support.h"
#include "state/mod_sed.h"
#include "state/mod_sed_bank.h"
#include "sediment/read_sed.h"
#include "sediment/read_sed_trans.h"
#include "sediment/sed_fractions.h"
#include "services/calendar.h"
#include "state/mod_data.h"

namespace wep {

namespace {

using namespace mod_sed;

constexpr double m_per_ft = 0.3048;
// Mass density factor (kg/m3 per lb/ft3) times gravity, about 157.09, so the product is a weight
// and not a mass: 120 lb/ft3 becomes about 18850 N/m3.
constexpr double npm3_per_pcf = 16.018463134765625 * 9.806650161743164;
constexpr double pa_per_psf = 47.88029861450195;
constexpr double erod_factor = 0.006369399838149548;
constexpr double rad_per_deg = 3.1415927 / 180.0;

// One line of the bank block; a malformed field or an unreadable line is the sediment
// read error, an end of file the input layer's.
std::string bank_line(TextFile& f) {
    try {
        // Both handlers below must end the run: a return from either would reach the end of a
        // function that owes a string.
        return f.line();
    } catch (const EndOfFile& e) {
        read_support::stop_on_io_error(e);
    } catch (const IoError& e) {
        sed_read_stop(e);
    }
}

// Decodes a line read: a malformed field of the section line is the sediment read error,
// one of a layer line or a root row the text reader's read error naming the line.
template <class Decode>
void decode(TextFile& f, const std::string& line, Decode&& d, bool is_section_line = false) {
    // The cursor works on the stored text, not on the file, so one line can be decoded more than
    // once from column 1. The callback runs inside the try, which is how a bad field met there
    // becomes the right kind of stop.
    try {
        FieldCursor c(line, f.path(), f.line_number());
        d(c);
    } catch (const IoError& e) {
        if (is_section_line) sed_read_stop(e);
        read_support::stop_on_io_error(e);
    }
}

void stop_date(sed_bank_side& side, const std::string& text) {
    side.is_stop = true;
    side.date_stop = text;
    int32_t status = 0;
    datjul(text, side.jday_stop, status);
}

// The layers of one bank into the input block, converted, then packed into its block.
void read_bank(TextFile& f, sed_bank_xs& rec, bool is_left, int32_t m) {
    // rec.input is shared by the two banks of a section. Whatever one bank leaves here is
    // overwritten by the next, so its values must be packed into rec.left or rec.right before the
    // other bank is read.
    sed_bank_side& in = rec.input;
    // Clears the elevations of the bank read before, so that an entry no layer line sets holds the
    // marker and not a stale value.
    in.el_layer_a.fill(-undefined_d);
    for (int32_t k = 1; k <= m; ++k) {
        // The width covers the whole layout: 88 columns of properties, 20 gradation fields of 8
        // and the root count of 8 make 256.
        const std::string line = fit(bank_line(f), 256);
        float v[9] = {};
        int32_t roots = 0;
        decode(f, line, [&](FieldCursor& c) {
            c.skip(8);
            for (float& x : v) x = c.f(8);
            c.skip(8);
        });
        in.unit_wt_a(k) = static_cast<double>(v[0]) * npm3_per_pcf;
        in.unit_wt_0_a(k) = in.unit_wt_a(k);
        in.phi_a(k) = v[1];
        in.cohesion_a(k) = v[2];
        in.phi_b_a(k) = v[3];
        in.tau_c_a(k) = v[4];
        in.erod_a(k) = v[5];
        // The meaning of the eighth value depends on the layer count. With one layer it is the gw
        // coefficient; with several it is an elevation and the coefficient moves to the ninth. For
        // m = 3 the lines set elevations 2 to 4, and entry 1 keeps the marker.
        if (m == 1) {
            in.gw_coef_a(k) = v[7];
        } else {
            in.el_layer_a(k + 1) = v[7];
            in.gw_coef_a(k) = v[8];
        }
        // Gradation: a blank field restarts the cumulative curve.
        float frac[num_class_max], prev = 0.0f;
        decode(f, line, [&](FieldCursor& c) {
            c.skip(88);
            for (int j = 0; j < num_class_max; ++j) {
                const float p = c.f(8);
                // Cumulative percentages become fractions by difference: 10, 35, 100 give 0.10,
                // 0.25, 0.65. A falling value gives 0 and still becomes the new base, so 40, 30,
                // 50 give 0.40, 0, 0.20.
                frac[j] = std::max(0.0f, (p - prev) / 100.0f);
                prev = p;
            }
            roots = c.i(8);
        });
        for (int j = 1; j <= num_class_max; ++j) {
            in.frac_a(k, j) = frac[j - 1];
            if (frac[j - 1] > 0.0f) {
                // The class range belongs to the whole run and only grows here. It is widened
                // before sed_fraction is called, because that call takes the range as its limits.
                sed_con.class_first = std::min(sed_con.class_first, j);
                sed_con.class_last = std::max(sed_con.class_last, j);
            }
        }
        sed_grade grade;
        Fixed1<float, num_class_max> norm;
        sed_fraction(frac, 0.0f, norm, sed_con.class_first, sed_con.class_last, false);
        for (int j = 1; j <= num_class_max; ++j) grade.grad_a(1, j) = norm(j);
        sed_get_diam(grade, mod_sed::class_size_a);
        // Diameters come out in feet, as the class sizes are: 0.001 ft is stored as 0.3048 mm.
        in.d50_mm_a(k) = static_cast<double>(grade.d50_a(1)) * m_per_ft * 1000.0;
        // Root rows of the layer.
        if (roots < 0 || roots > read_support::lines_left(f))
            sed_read_refuse(f, std::to_string(roots) + " root rows; the file holds fewer lines");
        if (roots > 0) {
            Array1<sed_bank_root>& ra = is_left ? rec.root_l_a : rec.root_r_a;
            // Allocated at the first layer that has roots, but for all m layers, so that the index
            // stays the layer number; later layers of this bank reuse it.
            if (!ra.allocated()) ra.allocate(m);
            sed_bank_root& r = ra(k);
            r.num_row = roots;
            r.is_root = true;
            allocate_all(roots, r.i_code_a, r.val1_a, r.val2_a, r.val3_a);
            for (int32_t j = 1; j <= roots; ++j) {
                const std::string row = bank_line(f);
                decode(f, row, [&](FieldCursor& c) {
                    r.i_code_a(j) = c.i(8);
                    r.val1_a(j) = c.f(8);
                    r.val2_a(j) = c.f(8);
                    r.val3_a(j) = c.f(8);
                });
            }
            rec.is_root = true;
            (is_left ? rec.is_root_l : rec.is_root_r) = true;
        }
    }
    // Conversion of what this bank's lines set, once.
    for (int32_t k = 1; k <= m; ++k) {
        // Each pass scales a different entry, k + 1, so no elevation is converted twice and the
        // marker in entry 1 stays unscaled. Unit weights and median diameters are missing from
        // this loop because they were converted when stored.
        if (m > 1) in.el_layer_a(k + 1) *= m_per_ft;
        in.cohesion_a(k) *= pa_per_psf;
        in.tau_c_a(k) *= pa_per_psf;
        in.erod_a(k) *= erod_factor;
        in.phi_a(k) *= rad_per_deg;
        in.phi_b_a(k) *= rad_per_deg;
    }
    // A bank without layers packs nothing; its own block stays as the caller set it up.
    if (m < 1) return;
    sed_bank_side& out = is_left ? rec.left : rec.right;
    copy_bank_layers(in, out, m);
}

}  // namespace

// The file must stand at the first section line. Each section is one line, followed by the left
// bank's layers and then the right bank's, each layer line trailed by its root rows; a wrong count
// would therefore shift all later reads.
void read_sed_trans_sed_bank(TextFile& f, const bank_options& b) {
    using namespace mod_sed_bank;
    // A count of 0 or less leaves the present setting in place, as for the time steps below.
    if (b.points > 0) cintbaseelevations = b.points;
    // The option counts from 0, the method from 1.
    i_method_sed_capacity = b.function + 1;
    i_method_grain = b.grain;
    i_method_erosion = b.erosion;
    sed_bank_threshold = b.threshold;
    if (b.time_steps > 0) sed_bank_time_steps_bank = b.time_steps;
    sed_bank_con.is_method_1 = b.method == 1;
    sed_bank_con.is_method_other = b.method != 1;
    sed_con.is_bank = true;
    if (b.num > read_support::lines_left(f))
        sed_read_refuse(f, std::to_string(b.num) + " bank sections; the file holds fewer lines");
    msb_alloc_sed_bank_xs(b.num);
    // This name on the first node gives every section's left bank a fixed stop date. It is applied
    // before the section line is decoded, so a date on that line replaces it.
    const bool stop_1975 = mod_data::node_a.ubound() >= 1 && rtrim(mod_data::node_a(1).node_name) == "SED_BANK_STOP";
    for (int32_t i = 1; i <= b.num; ++i) {
        sed_bank_xs& rec = sed_bank_xs_a(i);
        rec.left.is_stop = rec.right.is_stop = false;
        rec.left.dz_ref = rec.right.dz_ref = undefined_d;
        rec.is_root = rec.is_root_l = rec.is_root_r = false;
        if (stop_1975) stop_date(rec.left, "03JUL1975");
        rec.is_gw_dynamic = b.gw == 2;
        const std::string line = fit(bank_line(f), 84);
        // A date fills nine columns, here indexes 65 to 73, and its last character shows whether
        // one is present. Fitting the line to 84 characters makes index 83 valid on short lines
        // too.
        if (line[73] != ' ') stop_date(rec.left, line.substr(65, 9));
        if (line[83] != ' ') stop_date(rec.right, line.substr(75, 9));
        int32_t nl = 0, nr = 0;
        float toe_l = 0, top_l = 0, toe_r = 0, top_r = 0, gw = 0;
        decode(f, line, [&](FieldCursor& c) {
            rec.node = c.i(8);
            toe_l = c.f(8);
            top_l = c.f(8);
            nl = c.i(8);
            toe_r = c.f(8);
            top_r = c.f(8);
            nr = c.i(8);
            gw = c.f(8);
        }, true);
        const long num_node = mod_data::node_a.ubound();
        // The order matters: the node number is proved in range before it indexes node_a, and the
        // section number before it is used below.
        if (rec.node < 1 || rec.node > num_node || mod_data::node_a(rec.node).node_type != node_kind::cross_section ||
            mod_data::node_a(rec.node).nxs < 1 || mod_data::node_a(rec.node).nxs > sed_xs_a.ubound())
            sed_read_refuse(f, "bank section " + std::to_string(i) + " names node " + std::to_string(rec.node) +
                                   ", which is not a cross-section node of the model");
        // Counts layer lines only; root rows are checked layer by layer in read_bank.
        if (nl < 0 || nr < 0 || static_cast<long>(nl) + nr > read_support::lines_left(f))
            sed_read_refuse(f, "bank section " + std::to_string(i) + " gives " + std::to_string(nl) + " and " +
                                   std::to_string(nr) + " layers; counts from 0 to what the file holds are expected");
        // A bank with layers is laid out between its top and toe on the section's ground
        // line: both stations must lie on it.
        {
            // the stored ground line (set 1) of the section
            const int32_t nx = mod_data::node_a(rec.node).nxs;
            // The pointer pair holds the start index and the point count: start 101 with 50 points
            // ends at 150, which must lie within the station array.
            const bool has_ground = nx <= mod_data::se_pt_a.ubound(3) && mod_data::se_pt_a(2, 1, nx) >= 1 &&
                                    mod_data::se_pt_a(1, 1, nx) >= 1 &&
                                    mod_data::se_pt_a(1, 1, nx) + mod_data::se_pt_a(2, 1, nx) - 1 <= mod_data::se_sta_a.ubound();
            const float first = has_ground ? mod_data::se_sta_a(mod_data::se_pt_a(1, 1, nx)) : 0.0f;
            const float last = has_ground ? mod_data::se_sta_a(mod_data::se_pt_a(1, 1, nx) + mod_data::se_pt_a(2, 1, nx) - 1)
                                          : 0.0f;
            auto on_ground = [&](float sta, int32_t layers, const char* what) {
                // A bank without layers, or a section without a stored ground line, is not
                // checked. A station equal to either end point is accepted.
                if (layers < 1 || !has_ground || (sta >= first && sta <= last)) return;
                char b[96];
                std::snprintf(b, sizeof b, "%s station %.7g lies outside the ground line's stations %.7g to %.7g", what,
                              static_cast<double>(sta), static_cast<double>(first), static_cast<double>(last));
                sed_read_refuse(f, "bank section " + std::to_string(i) + " (node " + std::to_string(rec.node) + "): " + b);
            };
            on_ground(toe_l, nl, "left toe");
            on_ground(top_l, nl, "left top");
            on_ground(toe_r, nr, "right toe");
            on_ground(top_r, nr, "right top");
        }
        const int32_t n = mod_data::node_a(rec.node).nxs;
        const sed_sta& st = sed_sta_a(n);
        // An exact comparison in the file's own units, so it uses the station as read, before the
        // conversion to metres.
        rec.left.is_toe_at_mov_l = toe_l == st.ls_sed && !st.is_multi_range;
        rec.right.is_toe_at_mov_r = toe_r == st.rs_sed && !st.is_multi_range;
        rec.left.sta_toe = rec.left.sta_toe_org = static_cast<double>(toe_l) * m_per_ft;
        rec.left.sta_top = rec.left.sta_top_org = static_cast<double>(top_l) * m_per_ft;
        // Right-bank stations change sign, which mirrors the bank so that its top lies below its
        // toe in station, as on a left bank: toe 400 ft and top 500 ft become -121.92 m and -152.4
        // m.
        rec.right.sta_toe = rec.right.sta_toe_org = -(static_cast<double>(toe_r) * m_per_ft);
        rec.right.sta_top = rec.right.sta_top_org = -(static_cast<double>(top_r) * m_per_ft);
        rec.left.el_top = rec.right.el_top = undefined_d;
        rec.el_gw = static_cast<double>(gw) * m_per_ft;
        // The layer counts have passed their checks by now, and the fills below need the arrays
        // this call sizes.
        msb_alloc_sed_bank_xs_layer(rec, nl, nr);
        rec.input.coef_a.fill(0.3);
        rec.input.el_layer_a.fill(-undefined_d);
        rec.nxs = n;
        sed_xs_a(n).is_bank = true;
        // Links the cross section back to its bank record; if two records name the same section,
        // the later one holds the link.
        sed_xs_a(n).i_bank = i;
        // Left before right, as the file holds them.
        read_bank(f, rec, true, nl);
        read_bank(f, rec, false, nr);
    }
}

}  // namespace wep
