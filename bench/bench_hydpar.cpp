// Timing of the property computation: a 200-point natural section (a channel with
// rough overbanks, three n regions) at 50 water surfaces from just above the
// invert to near the top of the banks.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "hydraulics/hydpar.h"
#include "model_services/xs_elev_summary.h"
#include "state/mod_data.h"

namespace {

using namespace wep;

std::unique_ptr<xs_i> natural_section() {
    auto xs = std::make_unique<xs_i>();
    se_line& se = xs->se;
    se.num = 200;
    for (int i = 1; i <= 200; ++i) {
        const float x = 5.0f * static_cast<float>(i - 1);  // 0 .. 995 ft
        const float c = (x - 500.0f) / 60.0f;               // channel of about 120 ft
        const float channel = -12.0f * std::exp(-c * c);
        const float valley = 0.00004f * (x - 500.0f) * (x - 500.0f);
        const float rough = 0.4f * std::sin(0.37f * static_cast<float>(i)) + 0.25f * std::sin(1.3f * static_cast<float>(i));
        se.sta(i) = x;
        se.el(i) = 100.0f + valley + channel + rough;
    }
    xs->se_set(1) = se;
    xs->num_se = 1;
    xs->num_n = 3;
    xs->n_sta(1) = 0.0f;
    xs->n_val(1) = 0.08f;
    xs->n_sta(2) = 420.0f;
    xs->n_val(2) = 0.035f;
    xs->n_sta(3) = 580.0f;
    xs->n_val(3) = 0.07f;
    xs->n_val_in = xs->n_val;
    xs->chst_l = 420.0f;
    xs->chst_r = 580.0f;
    se_elmin(*xs, -1.0e38f, 1.0e38f, xs->elmin);
    return xs;
}

void BM_hydpar_natural_200(benchmark::State& state) {
    auto xs = natural_section();
    auto o = std::make_unique<xs_o>();
    xs_ctl xc;
    const float lo = xs->elmin.w(1) + 0.05f;
    const float hi = 108.0f;
    for (auto _ : state) {
        for (int k = 0; k < 50; ++k) {
            const float ws = lo + (hi - lo) * static_cast<float>(k) / 49.0f;
            hydpar(ws, 5000.0f, *xs, xc, *o);
            benchmark::DoNotOptimize(o->hp.k(1));
        }
    }
    state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_hydpar_natural_200);

}  // namespace
