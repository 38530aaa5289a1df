// Subdivision stations of a cross section's flow distribution.
#include "state/flow_dist_stations.h"
#include "core/state_reset.h"

#include <algorithm>
#include <cmath>

namespace wep {

namespace {

constexpr int fixed_max = 2 * ineff_max + 2;  // ineffective-area limits and two levees
constexpr int seg_max = fixed_max + 1;        // segments of one subsection

// One subsection: its segment boundaries and, per segment, the interior stations
// and the length ratio used for thinning.
struct subsection {
    bool on = false;
    float e = 0.0f;                 // target width (ft)
    int nsta = 0;                   // boundaries in sta[0..nsta-1]
    float sta[seg_max + 1] = {};
    int n[seg_max] = {};            // interior stations of segment j
    float ratio[seg_max] = {};      // length ratio of segment j
    float len(int j) const { return sta[j + 1] - sta[j]; }
};

// Inserts x into the ascending boundaries of s when it lies strictly inside and is not there yet.
void insert_fixed(subsection& s, float x) {
    if (!(x > s.sta[0] && x < s.sta[s.nsta - 1])) return;
    int p = 1;
    while (p < s.nsta && s.sta[p] < x) ++p;
    if (s.sta[p] == x) return;
    for (int k = s.nsta; k > p; --k) s.sta[k] = s.sta[k - 1];
    s.sta[p] = x;
    ++s.nsta;
}

}  // namespace

namespace {
subsection q_d_sta_sub[3];  // reused between calls; a reset gives a fresh one
WEP_KEEP_INITIAL(q_d_sta_sub);
}  // namespace

void q_d_sta(float chst_l, float chst_r, const se_line& se, const ineff& inf, const levee& lv, const clip& /*cl*/,
             q_dist& qd) {
    qd.num = 0;
    if (se.num < 1) return;
    const float first = se.sta(1), last = se.sta(se.num);

    // 1: the subsections' end stations.
    auto& sub = q_d_sta_sub;
    const float ends[3][2] = {{first, chst_l}, {chst_l, chst_r}, {chst_r, last}};
    for (int k = 0; k < 3; ++k) {
        subsection& s = sub[k];
        s.on = k == 0 ? chst_l > first : (k == 2 ? last > chst_r : true);
        s.nsta = 2;
        s.sta[0] = ends[k][0];
        s.sta[1] = ends[k][1];
    }

    // 2: fixed stations, sorted, each inserted once into the subsection that holds it.
    float fixed[fixed_max];
    int nf = 0;
    if (inf.is_on)
        for (int i = 1; i <= std::min<int>(inf.num, ineff_max); ++i) {
            fixed[nf++] = inf.sta_beg(i);
            fixed[nf++] = inf.sta_end(i);
        }
    if (lv.is_l) fixed[nf++] = lv.sta_l;
    if (lv.is_r) fixed[nf++] = lv.sta_r;
    std::sort(fixed, fixed + nf);
    for (int i = 0; i < nf; ++i)
        for (subsection& s : sub)
            if (s.on) insert_fixed(s, fixed[i]);

    // 3: interior stations per segment from the target width.
    int count = 1;
    for (int k = 0; k < 3; ++k) {
        subsection& s = sub[k];
        if (!s.on) continue;
        const int req = qd.num_sub(k + 1);
        s.e = req > 0 ? (s.sta[s.nsta - 1] - s.sta[0]) / static_cast<float>(req) : 0.0f;
        for (int j = 0; j + 1 < s.nsta; ++j) {
            const float c = s.len(j);
            s.n[j] = 0;
            s.ratio[j] = 0.0f;
            if (s.e > 0.0f) {
                const float f = c / s.e - 1.0f;
                if (f >= 0.5f) {
                    s.n[j] = static_cast<int>(std::lround(f));
                    s.ratio[j] = c / static_cast<float>(s.n[j]) / s.e;
                }
            }
            count += 1 + s.n[j];
        }
    }

    // 4: at most 801 stations: take one station from the segment with the smallest
    // length ratio (the first found on ties), until the count fits.
    while (count > q_dist_sta_max) {
        float best = 1.1e32f;
        subsection* bs = nullptr;
        int bj = 0;
        for (subsection& s : sub) {
            if (!s.on) continue;
            for (int j = 0; j + 1 < s.nsta; ++j)
                if (s.n[j] > 0 && s.ratio[j] < best) {
                    best = s.ratio[j];
                    bs = &s;
                    bj = j;
                }
        }
        if (bs == nullptr) break;
        --bs->n[bj];
        bs->ratio[bj] = bs->n[bj] > 0 ? bs->len(bj) / static_cast<float>(bs->n[bj]) / bs->e : 0.0f;
        --count;
    }

    // 5: write the stations: per segment its start and its interior stations at
    // equal spacing, then the end of the last subsection.
    int w = 0;
    float end_sta = first;
    for (const subsection& s : sub) {
        if (!s.on) continue;
        for (int j = 0; j + 1 < s.nsta && w < q_dist_sta_max; ++j) {
            qd.sta(++w) = s.sta[j];
            const float c = s.len(j);
            for (int i = 1; i <= s.n[j] && w < q_dist_sta_max; ++i)
                qd.sta(++w) = s.sta[j] + static_cast<float>(i) * c / static_cast<float>(s.n[j] + 1);
        }
        end_sta = s.sta[s.nsta - 1];
    }
    if (w < q_dist_sta_max) qd.sta(++w) = end_sta;
    qd.num = w - 1;
}

}  // namespace wep
