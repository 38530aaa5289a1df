// Shared blocks of the run: definitions, the c_job_cont image and the read-time rules.
#include "state/shared_blocks.h"

#include "core/binary_stream.h"
#include "core/markers.h"
#include "services/mod_writ.h"
#include "core/state_reset.h"
#include "state/image_coding.h"

namespace wep {

c_job_cont_t c_job_cont;
c_iter_t c_iter;
cmain_t cmain;
cio_t cio;
std::string ccdate;
cvol_act_t cvol_act;
uint8_t cc_job_cont[40] = {};

namespace {
// Walks the 53 words of c_job_cont in storage order.
template <class R, class F>
void c_job_cont_fields(R& r, F&& f) {
    // Running byte offset shared by both lambdas: a double advances it by 8, anything else by 4,
    // so dt_sec lands at 24 and the last flag at 208, ending at 212. Encoding and decoding both
    // use this walk, so reordering or dropping a line shifts every later field in the restart
    // image.
    std::size_t o = 0;
    auto d = [&](auto& v) { f(o, v); o += 8; };
    auto w = [&](auto& v) { f(o, v); o += 4; };
    d(r.dt_hr);
    d(r.hour);
    d(r.hour_win_start);
    w(r.dt_sec);
    w(r.t_run);
    w(r.w_unused_1);
    w(r.dt_detail_r);
    d(r.dt_detail);
    w(r.theta);
    w(r.theta_2);
    w(r.w_flag_1);
    w(r.w_flag_2);
    d(r.t_restart);
    d(r.dt_restart);
    w(r.day);
    w(r.month);
    w(r.year_start);
    w(r.day_start);
    w(r.month_start);
    w(r.year);
    w(r.day_of_year);
    w(r.dt_hydro);
    w(r.wfstab_def);
    w(r.sfstab_def);
    w(r.wfx_def);
    w(r.w_unused_2);
    w(r.n_warmup);
    w(r.dt_warmup);
    // Unused words still take their place: these four fill bytes 136 to 151 and keep
    // is_detail_step at 152.
    for (auto& x : r.w_unused_3) w(x);
    w(r.is_detail_step);
    w(r.dt_diag);
    w(r.is_detail);
    w(r.t_detail_beg);
    w(r.t_detail_end);
    for (auto& x : r.w_unused_4) w(x);
    w(r.w_table);
    for (auto& x : r.w_unused_5) w(x);
    w(r.w_not_set);
    w(r.is_restart_start);
    w(r.is_si_units);
    w(r.is_restart_every);
    w(r.is_restart_end);
}

}  // namespace

// The buffer at p must have room for c_job_cont_bytes. A bool takes a full word here, so the image
// is not a plain memory copy of the struct.
void encode_c_job_cont(uint8_t* p, const c_job_cont_t& r) { c_job_cont_fields(r, image_enc_at{p}); }

c_job_cont_t decode_c_job_cont(const uint8_t* p) {
    c_job_cont_t r;
    c_job_cont_fields(r, image_dec_at{p});
    return r;
}

void c_job_cont_apply_read_rules() {
    c_job_cont_t& c = c_job_cont;
    // Needs dt_hr to be set already. A value of 0 becomes dt_hr, while the default 9999 is in
    // range and stays.
    if (c.dt_warmup < 2.7e-4f || c.dt_warmup > 1.0e38f) c.dt_warmup = static_cast<float>(c.dt_hr);
    if (c.dt_detail <= 0.0) c.dt_detail = undefined_d;
    // Copied after the substitution above, so a dt_detail of 0 gives 3.4e38 in both fields.
    c.dt_detail_r = static_cast<float>(c.dt_detail);
    // An undefined start becomes hugely negative, which leaves the detail window open at its
    // beginning.
    if (c.t_detail_beg > 1.0e38f) c.t_detail_beg = -undefined;
    if (c_iter.tol_q <= 0.0f) c_iter.tol_q = 3.0e38f;
}

void c_job_cont_set_detail_step(double t) {
    // Both ends count: with a window of 2 to 5 h, t = 5 is still a detailed step.
    c_job_cont.is_detail_step = c_job_cont.is_detail && static_cast<double>(c_job_cont.t_detail_beg) <= t &&
                                t <= static_cast<double>(c_job_cont.t_detail_end);
}

void cmain_set() {
    // These are copies, so a later change of dt_hr reaches cmain only through another call.
    cmain.dt_hr = c_job_cont.dt_hr;
    cmain.dt_hr_r = static_cast<float>(c_job_cont.dt_hr);
    cmain.is_detail_out = c_job_cont.dt_detail > 0.0;
}

void c_job_cont_check_restart(bool is_restart) {
    // t_restart is also 0 by default, so is_restart must confirm the request. One warm-up step is
    // enough to pass.
    if (is_restart && c_job_cont.t_restart == 0.0 && c_job_cont.n_warmup == 0)
        mod_writ::error_stop({"FONT= RED LARGE", "ERROR with Restart file/Warmup period", "FONT= RED",
                              "The Model has zero warm up time steps but the user has selected",
                              "to write a Restart file at time = 0.0 hours.",
                              "The number of warm up time steps should be at least one,",
                              "or the Restart file should be written out later.", "Program execution halted"});
}

void shared_blocks_reset() {
    // Fresh objects bring back the member defaults, which are not all zero (n_warmup returns to
    // 5).
    c_job_cont = c_job_cont_t{};
    c_iter = c_iter_t{};
    cmain = cmain_t{};
    cio = cio_t{};
    ccdate.clear();
    cvol_act = cvol_act_t{};
    for (auto& b : cc_job_cont) b = 0;
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(c_job_cont, c_iter, cmain, cio, ccdate, cc_job_cont, cvol_act);
}  // namespace wep
