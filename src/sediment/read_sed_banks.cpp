// Bank model input (see read_sed_banks.h).
#include "sediment/read_sed_banks.h"

#include <algorithm>
#include <string>

#include "core/markers.h"
#include "core/text.h"
#include "input/read_support.h"
#include "sediment/mod_sed.h"
#include "sediment/read_sed.h"
#include "sediment/sed_grain_stats.h"
#include "services/calendar.h"
#include "state/mod_data.h"

namespace wep {

namespace {

using namespace mod_sed_bank;

// Conversions from the layout's US customary units to the bank model's SI units.
constexpr double ft_to_m = 0.3048;
// A soil of 120 lb/ft3 becomes about 18850 N/m3.
constexpr double lb_ft3_to_n_m3 = 16.018463134765625 * 9.806650161743164;  // via kg/m3
constexpr double lb_ft2_to_pa = 47.88029861450195;
constexpr double erod_to_si = 0.006369399838149548;
// The quotient is formed in single precision and then widened, so it differs slightly from pi /
// 180 in double; converted angles depend on that in their last digits.
const double deg_to_rad = static_cast<double>(3.1415927f / 180.0f);

[[noreturn]] void refuse(const TextFile& f, const std::string& what) { sed_read_refuse(f, what); }

// A line of the bank block whose unreadable value is the text reader's read error.
std::string plain_line(TextFile& f) {
    try {
        return f.line();
    } catch (const IoError& e) {
        read_support::stop_on_io_error(e);
    }
}

// Runs a read and passes its result on. FieldError is a kind of IoError, so a malformed field ends
// here in the same way as a failed read, unlike in sed_record, which tells the two apart.
template <class Read>
decltype(auto) plain(Read&& read) {
    try {
        return read();
    } catch (const IoError& e) {
        read_support::stop_on_io_error(e);
    }
}

void set_stop(sed_bank_side& b, const std::string& date) {
    b.is_stop = true;
    b.date_stop = date;
    int32_t status = 0;
    datjul(date, b.jday_stop, status);
}

// A count of lines that follow must be 0 or more and fit in the rest of the file.
void check_lines(const TextFile& f, long n, const std::string& what) {
    // The sign is tested first, then the count against what is left of the file, so that storage
    // and loops are never sized from a count the file cannot satisfy. Zero passes.
    if (n < 0) refuse(f, what + " is " + std::to_string(n) + ", a negative count");
    if (n > read_support::lines_left(f)) refuse(f, what + " is " + std::to_string(n) + "; the file holds fewer lines");
}

// The layer lines of one bank (and their root rows) into the input table, converted.
void read_bank_layers(TextFile& f, sed_bank_xs& rec, int32_t i, bool is_left) {
    const int32_t m = is_left ? rec.num_layer_l : rec.num_layer_r;
    // Both banks are read into this one table, so the second bank overwrites the first. The layers
    // must therefore be packed into the bank's own table before the other bank is read.
    sed_bank_side& in = rec.input;
    const std::string side = is_left ? "left" : "right";
    for (int32_t k = 1; k <= m; ++k) {
        const std::string line = plain_line(f);
        std::string grad_text;
        int32_t num_root = 0;
        plain([&] {
            FieldCursor c(line, f.path(), f.line_number());
            (void)c.a(8);
            // Converted at once, unlike the other soil values, which wait for the loop at the end.
            // Converting it there too would apply the factor twice.
            in.unit_wt_a(k) = c.d(8) * lb_ft3_to_n_m3;
            in.unit_wt_0_a(k) = in.unit_wt_a(k);
            in.phi_a(k) = c.d(8);
            in.cohesion_a(k) = c.d(8);
            in.phi_b_a(k) = c.d(8);
            in.tau_c_a(k) = c.d(8);
            in.erod_a(k) = c.d(8);
            c.skip(8);
            // Both branches consume 16 columns, so the gradation text starts at the same column
            // whatever the layer count.
            if (m == 1) {
                in.gw_coef_a(k) = c.d(8);
                c.skip(8);
            } else {
                // Layer k lies between boundaries k and k + 1, so its bottom goes to k + 1.
                // Boundary 1 is never read here and keeps the fill value.
                in.el_layer_a(k + 1) = c.d(8);
                in.gw_coef_a(k) = c.d(8);
            }
            c.skip(8);
            grad_text = c.a(160);
            num_root = c.i(8);
        });
        // Gradation and median diameter of the layer.
        double frac[20];
        // This also widens the shared class range, which sed_fraction uses just below, so the
        // order matters.
        plain([&] { (void)read_sed_trans_gradation(grad_text, frac); });
        for (int c = 1; c <= 20; ++c) in.frac_a(k, c) = frac[c - 1];
        float mass[20], norm[20];
        for (int c = 0; c < 20; ++c) mass[c] = static_cast<float>(frac[c]);
        // Works on a single-precision copy that serves only the median diameter; frac_a keeps the
        // fractions as read.
        sed_fraction(mass, 0.0f, norm, mod_sed::sed_con.class_first, mod_sed::sed_con.class_last, false);
        sed_grade g;
        for (int c = 1; c <= 20; ++c) g.grad_a(1, c) = norm[c - 1];
        sed_get_diam(g);
        // From feet to millimetres: 0.001 ft gives 0.3048 mm.
        in.d50_mm_a(k) = static_cast<double>(g.d50_a(1)) * ft_to_m * 1000.0;
        // Root rows.
        check_lines(f, num_root,
                    "the root-row count of layer " + std::to_string(k) + " of the " + side + " bank of bank section " +
                        std::to_string(i));
        if (num_root > 0) {
            Array1<sed_bank_root>& roots = is_left ? rec.root_l_a : rec.root_r_a;
            // Made at the first layer that has roots and sized for all layers of the bank, so
            // later layers find their place. A bank without roots never allocates it.
            if (!roots.allocated()) roots.allocate(m);
            sed_bank_root& r = roots(k);
            r.num_row = num_root;
            r.is_root = true;
            r.i_code_a.allocate(num_root);
            r.val1_a.allocate(num_root);
            r.val2_a.allocate(num_root);
            r.val3_a.allocate(num_root);
            for (int32_t q = 1; q <= num_root; ++q)
                plain([&] {
                    FieldCursor c(f);
                    r.i_code_a(q) = c.i(8);
                    r.val1_a(q) = c.f(8);
                    r.val2_a(q) = c.f(8);
                    r.val3_a(q) = c.f(8);
                });
            // Set at the first layer with roots and not cleared by later layers without them.
            rec.is_root = true;
            (is_left ? rec.is_root_l : rec.is_root_r) = true;
        }
    }
    // The values read for this bank, converted once.
    for (int32_t k = 1; k <= m; ++k) {
        // With one layer no elevation was read, so the fill value must not be scaled. With more,
        // boundaries 2 to m + 1 are each converted once.
        if (m > 1) in.el_layer_a(k + 1) *= ft_to_m;
        in.cohesion_a(k) *= lb_ft2_to_pa;
        in.tau_c_a(k) *= lb_ft2_to_pa;
        in.erod_a(k) *= erod_to_si;
        in.phi_a(k) *= deg_to_rad;
        in.phi_b_a(k) *= deg_to_rad;
    }
    if (m > 0) read_sed_trans_sed_bank_pack(rec, is_left);
}

}  // namespace

// Turns the cumulative curve into class fractions by taking differences, and widens the class
// range in sed_con as a side effect. The range only grows here, so it ends up covering every
// gradation read.
int32_t read_sed_trans_gradation(std::string_view text, double* frac) {
    FieldCursor c(text);
    double prev = 0.0;
    int32_t largest = 0;
    for (int32_t k = 1; k <= 20; ++k) {
        const double p = c.d(8);
        // Percentages 0, 10, 35 give 0, 0.10 and 0.25. A drop gives 0 instead of a negative
        // fraction, and the next difference is taken from the lower value: 35, 0, 20 gives 0.35,
        // 0, 0.20.
        frac[k - 1] = std::max(0.0, (p - prev) / 100.0);
        prev = p;
        if (frac[k - 1] > 0.0) {
            mod_sed::sed_con.class_first = std::min(mod_sed::sed_con.class_first, k);
            mod_sed::sed_con.class_last = std::max(mod_sed::sed_con.class_last, k);
            largest = k;
        }
    }
    return largest;
}

void read_sed_trans_sed_bank_pack(sed_bank_xs& rec, bool is_left) {
    const sed_bank_side& in = rec.input;
    sed_bank_side& out = is_left ? rec.left : rec.right;
    const int32_t m = is_left ? rec.num_layer_l : rec.num_layer_r;
    for (int32_t k = 1; k <= m; ++k) {
        out.unit_wt_a(k) = in.unit_wt_a(k);
        out.phi_a(k) = in.phi_a(k);
        out.cohesion_a(k) = in.cohesion_a(k);
        out.phi_b_a(k) = in.phi_b_a(k);
        out.tau_c_a(k) = in.tau_c_a(k);
        out.erod_a(k) = in.erod_a(k);
        out.d50_mm_a(k) = in.d50_mm_a(k);
    }
    // A bank of m layers has m + 1 boundaries, hence the extra entry.
    for (int32_t k = 1; k <= m + 1; ++k) out.el_layer_a(k) = in.el_layer_a(k);
}

void read_sed_trans_sed_bank(TextFile& f, const sed_bank_options& opt) {
    // Set-up.
    if (opt.points > 0) cintbaseelevations = opt.points;
    // Option codes count from 0 and the stored method from 1.
    i_method_sed_capacity = opt.function + 1;
    i_method_grain = opt.grain;
    i_method_erosion = opt.erosion;
    sed_bank_threshold = opt.threshold;
    // As with the trial elevations, a value of 0 or less leaves the current setting in place.
    if (opt.time_steps > 0) sed_bank_time_steps_bank = opt.time_steps;
    sed_bank_con.is_method_1 = opt.method == 1;
    sed_bank_con.is_method_other = opt.method != 1;
    mod_sed::sed_con.is_bank = true;
    // Comes before the allocation, which takes its size from this count.
    check_lines(f, opt.num_bank, "the number of bank sections");
    msb_alloc_sed_bank_xs(opt.num_bank);
    const int32_t num_node = static_cast<int32_t>(mod_data::node_a.ubound());
    const bool is_stop_all = num_node >= 1 && rtrim(mod_data::node_a(1).node_name) == "SED_BANK_STOP";
    for (int32_t i = 1; i <= opt.num_bank; ++i) {
        sed_bank_xs& rec = sed_bank_xs_a(i);
        // 1. Stop dates and switches.
        rec.left.is_stop = rec.right.is_stop = false;
        rec.left.dz_ref = rec.right.dz_ref = undefined_d;
        rec.is_root = rec.is_root_l = rec.is_root_r = false;
        // Applies to the left bank only, and a date on the section line replaces it further down.
        if (is_stop_all) set_stop(rec.left, "03JUL1975");
        rec.is_gw_dynamic = opt.groundwater == 2;
        // 2-3. The section line.
        int32_t node = 0, nl = 0, nr = 0;
        double l_toe = 0, l_top = 0, r_toe = 0, r_top = 0, gw = 0;
        std::string l_date, r_date;
        try {
            FieldCursor c(f);
            node = c.i(8);
            l_toe = c.d(8);
            l_top = c.d(8);
            nl = c.i(8);
            r_toe = c.d(8);
            r_top = c.d(8);
            nr = c.i(8);
            gw = c.d(8);
            // Eight fields of 8 fill columns 1 to 64, and one skipped column puts the date at 66.
            c.skip(1);
            l_date = c.a(9);
            c.skip(1);
            r_date = c.a(9);
        } catch (const FieldError& e) {
            sed_read_stop(e);
        } catch (const IoError& e) {
            read_support::stop_on_io_error(e);
        }
        // The last of the nine characters decides whether a date was given, so a date that ends
        // before that column counts as none.
        if (l_date[8] != ' ') set_stop(rec.left, l_date);
        if (r_date[8] != ' ') set_stop(rec.right, r_date);
        const std::string what = "bank section " + std::to_string(i);
        // The range test comes first in the condition, so node_a is not indexed with a bad number;
        // any failure gives 0, which is refused next.
        const int32_t n =
            node >= 1 && node <= num_node && mod_data::node_a(node).node_type == 1 ? mod_data::node_a(node).nxs : 0;
        if (n < 1 || n > mod_sed::sed_xs_a.ubound() || n > mod_sed::sed_sta_a.ubound())
            refuse(f, what + " names node " + std::to_string(node) + ", which is not a cross-section node of the model");
        if (nl < 0 || nr < 0)
            refuse(f, what + " has layer counts " + std::to_string(nl) + " and " + std::to_string(nr) +
                          "; a bank has 0 layers or more");
        check_lines(f, static_cast<long>(nl) + nr, "the number of layer lines of " + what);
        rec.node = node;
        const sed_sta& sta = mod_sed::sed_sta_a(n);
        // The toe is narrowed to single precision because the limit is stored that way; a double
        // such as 0.1 would not equal its float form. The comparison is exact and made in feet,
        // before the conversion.
        rec.left.is_toe_at_mov_l = static_cast<float>(l_toe) == sta.ls_sed && !sta.is_multi_range;
        rec.right.is_toe_at_mov_r = static_cast<float>(r_toe) == sta.rs_sed && !sta.is_multi_range;
        // 4. Stations and water table in m; the right bank's stations negated.
        rec.left.sta_toe = rec.left.sta_toe_org = l_toe * ft_to_m;
        rec.left.sta_top = rec.left.sta_top_org = l_top * ft_to_m;
        // Negating mirrors the right bank: toe 200 ft and top 230 ft become -60.96 and -70.104 m,
        // so the top has the smaller station, as on a left bank.
        rec.right.sta_toe = rec.right.sta_toe_org = -(r_toe * ft_to_m);
        rec.right.sta_top = rec.right.sta_top_org = -(r_top * ft_to_m);
        rec.left.el_top = rec.right.el_top = undefined_d;
        rec.el_gw = gw * ft_to_m;
        // 5-6. Layer tables and the section's link.
        msb_alloc_sed_bank_xs_layer(rec, nl, nr);
        rec.input.coef_a.fill(0.3);
        // Marks every boundary as not given; those the layer lines do not supply keep this value.
        rec.input.el_layer_a.fill(-undefined_d);
        rec.nxs = n;
        mod_sed::sed_xs_a(n).is_bank = true;
        // The bank record holds the section number and the section holds the bank record's index,
        // so each can be found from the other.
        mod_sed::sed_xs_a(n).i_bank = i;
        // 7. Left bank, then right bank.
        read_bank_layers(f, rec, i, true);
        // The layer lines of the right bank follow those of the left in the file, so the two calls
        // cannot be swapped.
        read_bank_layers(f, rec, i, false);
    }
}

}  // namespace wep
