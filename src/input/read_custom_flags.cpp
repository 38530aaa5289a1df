// Custom-flag section: keywords, each tested in table order against the first 64
// characters of a line (trailing blanks dropped; case and leading blanks count).
#include "input/read_custom_flags.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "core/state_reset.h"
#include "core/text.h"
#include "input/read_un_values.h"
#include "services/mod_global.h"
#include "state/skysed_switch.h"
#include "services/mod_writ.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/unsteady_arrays.h"
#include "state/xs_tables.h"

namespace wep {

namespace {

namespace cu = mod_un_custom;

// The section ends quietly on a read error of a value line.
struct SectionEnd {};

// Reads the value lines of a keyword; counts each toward the section's line count.
class ValueReader {
public:
    // Holds a reference to the section's line counter, so value lines read by an action advance
    // the same count the keyword loop tests.
    ValueReader(TextFile& f, int& n) : f_(f), n_(n) {}
    // Next value line: nullopt at the end of the file (target unchanged).
    std::optional<std::string> next() {
        // Counted before the read, so the attempt counts even at the end of the file.
        ++n_;
        std::string line;
        if (!f_.next(line)) return std::nullopt;
        return line;
    }
    void real(float& target) { (void)real_read(target); }
    // False at the end of the file (target unchanged).
    bool real_read(float& target) {
        const auto line = next();
        if (!line) return false;
        float v = 0.0f;
        // Parses into a local first, so an unreadable value ends the section with the target still
        // at its former value.
        if (!parse_real(first_token(*line), v)) throw SectionEnd{};
        target = v;
        return true;
    }
    // False at the end of the file (target unchanged).
    bool integer(int32_t& target) {
        const auto line = next();
        if (!line) return false;
        int32_t v = 0;
        if (!parse_int(first_token(*line), v)) throw SectionEnd{};
        target = v;
        return true;
    }
    // Takes the whole line, blanks included, fitted to w characters, where the numeric readers
    // stop at the first blank or tab. It never ends the section: there is no format to fail.
    void text(std::string& target, std::size_t w) {
        const auto line = next();
        if (line) target = fit(*line, w);
    }

private:
    // Lets a remark follow a number: "12.5 note" yields "12.5". The "?" for a blank line makes the
    // parse fail, which ends the section.
    static std::string first_token(const std::string& s) {
        const std::string t = ltrim(s);
        const std::size_t e = t.find_first_of(" \t");
        const std::string tok = e == std::string::npos ? t : t.substr(0, e);
        // a blank line is not a number
        return tok.empty() ? std::string("?") : tok;
    }
    TextFile& f_;
    int& n_;
};

void send(const std::vector<std::string>& lines) { mod_writ::send_in_blocks(lines); }

// Replaces gravity and the values derived from it, and reports the change in the user's units. A
// value that is not positive leaves all of them as they were.
void set_gravity(float g) {
    // The negated test also refuses a value that is not a number.
    if (!(g > 0.0f)) {
        send({" GRAVITY value " + rtrim(fmt::F(g, 8, 4)) + " is not positive; gravity unchanged"});
        return;
    }
    const std::string text = fit(fmt::F(g, 8, 4), 16);
    send({"FONT= RED LARGE", "JOV-WEP gravity adjusted experimental version", "FONT= RED", ""});
    std::string first;
    if (mod_data::is_metric) {
        first = "User entered gravity (m/s^2) " + text;
        // The metric entry is converted by si_feet, so the stored gravity is in ft/s^2 in both
        // branches, while the message keeps the entered number.
        mod_data::gravity = g / mod_data::si_feet;
    } else {
        first = "User entered gravity (ft/s^2) " + text;
        mod_data::gravity = g;
    }
    send({first, "Gravity adjustment for 1D and 2D basic hydraulics.", "Advanced features, such as sediment transport",
          "have not been adjusted.", "JOV has not validated this option.", ""});
    // The doubled value and the 2D base gravity are separate copies and must follow each change of
    // gravity: 32.2 gives 64.4 here.
    mod_data::grav_2 = 2.0f * mod_data::gravity;
    read_un_values::gravity_2d = static_cast<double>(mod_data::gravity);  // the 2D solver's base gravity
}

using Action = std::function<void(ValueReader&, job_c&)>;
// An action must read exactly as many value lines as its keyword has. A line left unread would be
// taken for the next keyword, and one too many would swallow it.
struct Keyword {
    const char* text;
    Action act;
};

// Builds an action that sets one switch and reads no values. The slot number and value are
// captured by copy, and the switch array is touched only when the action runs. The form with false
// serves switches that set_defaults turns on.
Action slot(int k, bool v = true) {
    return [k, v](ValueReader&, job_c&) { cu::custom(k) = v; };
}

// The keywords and what each does with its values (constant).
const std::vector<Keyword> keyword_table = {
    {"TOL_CONSOLE", [](ValueReader& r, job_c&) { r.real(mod_global::tol_console); }},
    {"GRAVITY",
     [](ValueReader& r, job_c&) {
         float g = 0.0f;
         if (r.real_read(g)) set_gravity(g);  // end of file: gravity unchanged
     }},
    {"LAT_FACE", slot(custom_slot::lat_face)},
    {"SED_BATHY", [](ValueReader&, job_c&) { read_un_values::is_bathy_warmup = true; }},
    {"SED_GRAD", [](ValueReader&, job_c&) { read_un_values::is_grad_warmup = true; }},
    {"IS_S2D", [](ValueReader&, job_c& j) { j.is_s2d = true; }},
    {"LAPLACE", [](ValueReader&, job_c&) { mod_q2d::is_q2d_face_op_turbulence = true; }},
    {"HDF_EXTRA", slot(custom_slot::hdf_extra)},
    {"TIME_SLICE", slot(custom_slot::time_slice)},
    {"DL_BREACH", [](ValueReader&, job_c&) { read_un_values::is_dl_breach = true; }},
    {"BC_VEL_OFF", slot(custom_slot::bc_vel_off)},
    {"HDF_COPY", slot(custom_slot::hdf_copy)},
    {"WI_USE_WSEL", slot(custom_slot::wi_use_wsel)},
    {"SKIP_OUTPUT", slot(custom_slot::skip_output)},
    {"IB_NEW", slot(custom_slot::ib_new)},
    {"MODPULS", slot(custom_slot::modpuls)},
    {"2D_INIT",
     [](ValueReader& r, job_c&) {
         // The switch is set before the values are read, so if the file ends early it stays on and
         // the values not read keep their defaults.
         cu::custom(custom_slot::q2d_init) = true;
         r.integer(cu::i_custom(custom_slot::q2d_init_cell));
         r.real(cu::r_custom(custom_slot::q2d_init_ws));
         r.real(cu::r_custom(custom_slot::q2d_init_slope));
     }},
    {"SKIP_QVX", [](ValueReader&, job_c&) { mod_data::is_skip_qvx_writer = true; }},
    {"WRITE_QVX", [](ValueReader&, job_c&) { mod_data::is_skip_qvx_writer = false; }},
    {"SKIP_HDF_QVX", [](ValueReader&, job_c&) { mod_data::is_skip_hdf_qvx = true; }},
    {"VERSION", slot(custom_slot::any_restart_version)},
    {"Q2D_CELL", slot(custom_slot::q2d_cell)},
    {"2D_PARTIAL_OFF", slot(custom_slot::q2d_partial_grid, false)},
    {"SHEAR_OFF", [](ValueReader&, job_c&) { mod_q2d::is_q2d_shear = false; }},
    {"SHEAR_OFF", slot(custom_slot::shear_off)},
    {"NOT REDO_LW", slot(custom_slot::no_redo_lw)},
    {"IS_DZ_NO",
     [](ValueReader&, job_c&) {
         // Clears the same three switches that LW_DZ, IW_DZ and GATE_DZ set one by one, so the
         // order of these lines in the file decides the result.
         cu::custom(custom_slot::lateral_weir_dz) = false;
         cu::custom(custom_slot::inline_weir_dz) = false;
         cu::custom(custom_slot::gate_dz) = false;
     }},
    {"1D_Q2D_VEL_OFF", slot(custom_slot::q1d_q2d_velocity, false)},
    {"HDF_NEW", slot(custom_slot::hdf_new)},
    {"LW_DZ", slot(custom_slot::lateral_weir_dz)},
    {"IW_DZ", slot(custom_slot::inline_weir_dz)},
    {"GATE_DZ", slot(custom_slot::gate_dz)},
    {"MESSAGE", slot(custom_slot::message)},
    {"SED_SOFT_LINK", slot(custom_slot::sed_soft_link)},
    {"NO_SPECIAL", slot(custom_slot::no_special)},
    {"Q2D_NORM", slot(custom_slot::q2d_norm)},
    {"NO_REACH", slot(custom_slot::no_reach)},
    {"MAX_SHEAR", slot(custom_slot::max_shear)},
    {"MAX_1D_Q_V", slot(custom_slot::max_1d_q_v)},
    {"VD_OFF", slot(custom_slot::vd_off)},
    {"REDO_LW_WRITE", slot(custom_slot::redo_lw_write)},
    {"CUV_SUBMERGE", slot(custom_slot::culvert_submerge)},
    {"HDF_CHUNK",
     [](ValueReader& r, job_c&) {
         cu::custom(custom_slot::hdf_chunk) = true;
         r.integer(cu::i_custom(custom_slot::hdf_chunk_cols));
         r.integer(cu::i_custom(custom_slot::hdf_chunk_rows));
     }},
    {"PARDISO",
     [](ValueReader& r, job_c&) {
         cu::custom(custom_slot::sparse_solver) = true;
         r.integer(cu::i_custom(custom_slot::sparse_solver_threads));
     }},
    {"MATRIX", slot(custom_slot::matrix)},
    {"SED_ADVEC", [](ValueReader&, job_c&) { skyseddata::is_adv_dif_transport = true; }},
    {"FLOW_DISTR", [](ValueReader&, job_c&) { read_un_values::is_hdf_write_vel_distr_fly = true; }},
    {"2D_SOFT_LINK", [](ValueReader&, job_c&) { mod_q2d::is_q2d_soft_link = true; }},
    {"SOFT_LINK", [](ValueReader&, job_c&) { mod_q2d::is_q2d_soft_link = true; }},
    {"WRITE_UNGA", slot(custom_slot::write_ungaged)},
    {"HDF_MONTH", slot(custom_slot::hdf_month)},
    {"QVX_STORE_NEW", slot(custom_slot::qvx_store_new)},
    {"Q2D_WSEL",
     [](ValueReader& r, job_c&) {
         cu::custom(custom_slot::q2d_wsel_file) = true;
         r.text(cu::ch512_b, 512);
     }},
    {"Q2D_WEIR_CALIBR", slot(custom_slot::q2d_weir_calibrate)},
    {"Q2D_WEIR",
     [](ValueReader& r, job_c&) {
         cu::custom(custom_slot::q2d_weir) = true;
         // Fills consecutive slots from consecutive lines, so the slot numbers between these two
         // names must stay contiguous and in the file's order.
         for (int k = custom_slot::q2d_weir_sub_1; k <= custom_slot::q2d_weir_exp_3; ++k) r.real(cu::r_custom(k));
     }},
    {"WEIR_SIMPLE",
     [](ValueReader& r, job_c&) {
         cu::custom(custom_slot::weir_simple) = true;
         r.real(cu::r_custom(custom_slot::weir_simple_sub_to_weir));
         r.real(cu::r_custom(custom_slot::weir_simple_sub_to_2d));
     }},
    {"2D_CELL_WSEL",
     [](ValueReader& r, job_c&) {
         cu::custom(custom_slot::q2d_cell_wsel) = true;
         int32_t v = 0;
         // Entry 41 is stored as 42. The addition is done only when a line was read, so at the end
         // of the file the slot keeps its default 0 instead of becoming 1.
         if (r.integer(v)) cu::i_custom(custom_slot::q2d_cell_wsel_cell) = v + 1;  // stored plus 1
         r.real(cu::r_custom(custom_slot::q2d_cell_wsel_ws));
     }},
    {"2D_X_WSEL",
     [](ValueReader& r, job_c&) {
         cu::is_custom7 = true;
         r.real(cu::real7a);
         r.real(cu::real7b);
     }},
    {"2D_Y_WSEL",
     [](ValueReader& r, job_c&) {
         cu::custom(custom_slot::q2d_y_wsel) = true;
         r.real(cu::r_custom(custom_slot::q2d_y_wsel_y));
         r.real(cu::r_custom(custom_slot::q2d_y_wsel_ws));
     }},
    {"COMPUTE_INITIAL", [](ValueReader&, job_c&) { mod_v_q::is_flow_solve = true; }},
    {"XS_TAB", [](ValueReader&, job_c&) { mod_cxs::is_xs_tab = true; }},
    {"VOLUME_CHECK",
     [](ValueReader&, job_c&) {
         // The array is sized by the cross-section count, which must be known before this section
         // is read. The test keeps a repeated keyword from allocating it twice.
         if (!mod_ccomp::dq_error_fix_a.allocated()) mod_ccomp::md_dq_error_fix_init(mod_cxs::ncs);
         mod_ccomp::is_dq_error_fix = true;
     }},
    {"HDF_WINDOW",
     [](ValueReader& r, job_c&) {
         cu::is_custom1 = true;
         r.real(cu::real1);
         r.real(cu::real2);
         r.real(cu::real3);
     }},
};
WEP_KEEP_INITIAL(keyword_table);

const std::vector<Keyword>& keywords() { return keyword_table; }

// Runs before anything is read, so a missing, empty or unreadable section leaves exactly these
// values. Two switches start on, and their keywords turn them off.
void set_defaults() {
    cu::is_custom_a.fill(false);
    cu::r_custom_a.fill(0.0f);
    cu::i_custom_a.fill(0);
    cu::custom(custom_slot::q1d_q2d_velocity) = true;
    cu::custom(custom_slot::q2d_partial_grid) = true;
    mod_data::is_skip_qvx_writer = true;
}

}  // namespace

// Skips the label line, takes the count, then treats each line as a keyword whose action may read
// further lines through the same file and counter. It ends when the count is reached, the file
// ends or a value cannot be read.
void read_un_custom(job_c& job, TextFile& f) {
    set_defaults();
    std::string line;
    if (!f.next(line)) return;  // label line
    if (!f.next(line)) return;  // count line
    int32_t count = 0;
    // Only the first 8 characters hold the count; text after them is ignored.
    if (!parse_int(std::string_view(fit(line, 8)), count)) return;
    if (count == 0) return;
    send({"Custom Read/Flags", ""});
    int n = 0;
    try {
        for (;;) {
            ++n;
            if (!f.next(line)) return;
            const std::string key = rtrim(fit(line, 64));
            // Echoed before the action runs, so messages from the action follow their keyword.
            // Unknown keywords and lines starting with "!" are echoed too.
            send({key, ""});
            // The empty test protects key[0]; a blank line then matches no keyword. A line
            // starting with "!" is passed over but still counts toward the section's length.
            if (key.empty() || key[0] != '!') {
                ValueReader values(f, n);
                // Does not stop at the first match, because a keyword may have more than one entry
                // in the table.
                for (const Keyword& k : keywords())
                    if (key == k.text) k.act(values, job);
            }
            if (n >= count) return;
        }
    } catch (const SectionEnd&) {
        // an unreadable value line ends the section; targets already set stay set
    }
}

}  // namespace wep
