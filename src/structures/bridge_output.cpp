// Places and values of a bridge node's records in the steady results file.
#include "structures/bridge_output.h"

#include "core/markers.h"

namespace wep {

namespace {
bool b_out_defined(float v) { return v < 3.0e38f; }
}  // namespace

b_out_pos b_out_sin_pos(int sec, const std::array<node, 3>& nd, int32_t base) {
    const int32_t n = nd[1].op_pos;
    b_out_pos p;
    switch (sec) {
        case 1:
            p.rec = nd[0].op_pos;
            p.rec_nb = nd[1].op_pos_prev;
            p.rec_fd = p.rec + 12;
            break;
        case 2:
            p.rec = n + 4;
            p.rec_nb = nd[0].op_pos;
            p.rec_fd = n + 28;
            break;
        case 3:
            p.rec = n + 16;
            p.rec_nb = n + 4;
            p.rec_fd = n + 49;
            break;
        default:
            p.rec = nd[2].op_pos;
            p.rec_nb = n + 16;
            p.rec_fd = p.rec + 12;
            break;
    }
    p.rec += base;
    p.rec_nb += base;
    p.rec_fd += base;
    return p;
}

b_out_pos b_out_mul_pos(int sec, int32_t p, int32_t base) {
    b_out_pos o;
    o.rec = base + p + 4 + 12 * (sec - 1);
    if (sec == 2) o.rec_fd = base + p + 52;
    if (sec == 3) o.rec_fd = base + p + 73;
    return o;
}

std::vector<int> b_out_sin_order(bool is_sub, int method_f, bool is_ds_below_crit, bool is_us_above_crit) {
    if (is_sub) {
        std::vector<int> s;
        if (method_f == 3 || is_ds_below_crit) s.push_back(4);
        for (int i : {3, 2, 1}) s.push_back(i);
        return s;
    }
    std::vector<int> s;
    if (is_us_above_crit) s.push_back(1);
    for (int i : {2, 3, 4}) s.push_back(i);
    return s;
}

b_prs_sub b_op_prs_split(const std::array<float, 3>& area, const std::array<float, 3>& q_open,
                         const std::array<float, 3>& q_weir, float q_total) {
    b_prs_sub r;
    float a_total = 0.0f;
    for (std::size_t k = 0; k < 3; ++k) {
        if (b_out_defined(area[k])) a_total += area[k];
        const bool has_o = b_out_defined(q_open[k]), has_w = b_out_defined(q_weir[k]);
        if (!has_o && !has_w) {
            r.q[k] = undefined;
            r.v[k] = undefined;
            continue;
        }
        r.q[k] = (has_o ? q_open[k] : 0.0f) + (has_w ? q_weir[k] : 0.0f);
        r.v[k] = b_out_defined(area[k]) && area[k] > 0.0f ? r.q[k] / area[k] : undefined;
    }
    r.v_total = a_total > 0.0f ? q_total / a_total : undefined;
    return r;
}

}  // namespace wep
