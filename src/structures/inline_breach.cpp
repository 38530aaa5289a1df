// Breach opening cut into the crest of an inline structure.
#include "structures/inline_breach.h"

#include <algorithm>
#include <string>

#include "core/text.h"
#include "state/se_clip.h"
#include "model_services/xs_elev_summary.h"
#include "services/mod_writ.h"
#include "state/mod_data.h"
#include "structures/lateral_weir_breach.h"
#include "structures/weir_flow.h"

namespace wep {

namespace {

void outline_add(se_line& o, float x, float y) {
    ++o.num;
    o.sta(o.num) = x;
    o.el(o.num) = y;
}

// The new crest into the copies of the section: the stored weir set, or the working line
// and its stored copy.
void crest_replace(xs_i& xs, const se_line& crest) {
    if (xs.num_se == 3) {
        xs.se_set(3) = crest;
        return;
    }
    xs.se = crest;
    xs.se_set(1) = crest;
}

// Names the structure in the capacity stops of the polyline services while it works.
struct place_context {
    std::string saved;
    explicit place_context(const i_weir_i& iw) : saved(mod_writ::section_context) {
        if (iw.nsec >= 1 && iw.nsec <= mod_data::node_a.ubound()) {
            const node& nd = mod_data::node_a(iw.nsec);
            mod_writ::section_context =
                " at river station " + rtrim(nd.rs_text) + " in reach " + rtrim(nd.reach_name) + " (inline structure)";
        }
    }
    ~place_context() { mod_writ::section_context = saved; }
};

}  // namespace

const levee_breach_con* breach_record_of(const i_weir_i& iw) {
    const int32_t k = iw.breach.breach_pt;
    if (!iw.is_breach || k < 1 || k > mod_un_data::levee_breach_con_a.ubound()) return nullptr;
    return &mod_un_data::levee_breach_con_a(k);
}

void wi_lev_breach(const i_weir_i& iw, iw_flow_c& c, weir_i& w, xs_i& xs) {
    const place_context place(iw);
    se_line& crest = weir_crest_line(xs);
    if (crest.num < 1) return;
    const breach_i& br = iw.breach;
    if (!br.is_active) {
        // No geometry copied yet: a simple-start breach marks its window on the crest, so that
        // the weir flow reports the velocity there that starts it.
        const levee_breach_con* rec = breach_record_of(iw);
        if (rec == nullptr || !breach_opens_crest(*rec)) return;
        c.sta_breach_l = rec->sta_cl - 0.5f * rec->width;
        c.sta_breach_r = rec->sta_cl + 0.5f * rec->width;
        for (const float x : {c.sta_breach_l, c.sta_breach_r}) se_add_if_check(crest, x, 0.0f);
        if (xs.num_se != 3) xs.se_set(1) = crest;
        return;
    }
    if (br.is_piping) return;

    const float top = *std::max_element(&crest.el(1), &crest.el(1) + crest.num) + 1.0f;
    const float bot = br.elev;
    // The outline with walls where a side does not slope.
    const lw_breach_shape shape{br.width, bot, is_breach_slope(br.ss_left) ? br.ss_left : 0.0f,
                                is_breach_slope(br.ss_right) ? br.ss_right : 0.0f};
    se_line outline;
    breach_outline(crest.sta(1), crest.sta(crest.num), top, br.sta_cl, shape,
                   [&](float x, float y) { outline_add(outline, x, y); });

    se_line lowered;
    linehigh(crest, outline, false, lowered);
    // The opening: the stretches where the crest lies above the outline. Their outer ends
    // bound where the outline governs, also when it governs from a crest end (the touch range
    // of the envelope holds crossings only).
    clip cut;
    lineclip(crest, outline, cut);
    c.sta_breach_l = cut.num >= 1 ? cut.sta_beg(1) : undefined;
    c.sta_breach_r = cut.num >= 1 ? cut.sta_end(cut.num) : -undefined;
    if (w.is_coef_sta && w.nwc >= 1 && w.nwc <= mod_data::weir_c_sta_a.ubound()) {
        if (cut.num >= 1) {
            weir_c_sta& e = mod_data::weir_c_sta_a(w.nwc);
            e.is_set = true;
            e.sta_beg = cut.sta_beg(1);
            e.sta_end = cut.sta_end(cut.num);
        }
    }
    crest_replace(xs, lowered);
    se_elmin(xs, -1.0e38f, 1.0e38f, xs.elmin);
    w.is_el_min_weir = false;
}

}  // namespace wep
