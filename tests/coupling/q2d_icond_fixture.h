// A 2D area for the tests of the initial-conditions run: four flat cells in a row
// (x 0-100, 100-200, 200-300, 300-400 ft, 50 ft wide, plan area 5000 ft^2 each) set up as
// at job start (starting surfaces at the bottoms), with its plan record, hydrographs,
// links and the ramp-up's own state, the environment of the run, and stand-ins for the
// reach-end section (three-slice shares by width, Froude and critical depth as set).
//
//   IcArea(bottom)              area 1 "Basin", diffusion wave, ramp-up not set
//   v(c, side), face_of(virt)   the virtual cell behind a side of cell c, and its face
//   flow_line(k, cells, q)      flow hydrograph k on line k over boundary cells (equal shares)
//   stage_line(k, cells, w)     stage hydrograph k on stage line 1 over boundary cells
//   ramp(hours, frac, dt_h)     ramp-up period, ramp fraction and the warm-up step
//   capture()                   host lines sent from now on (restored by the destructor)
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/output_sink.h"
#include "coupling/q2d_fixture.h"
#include "coupling/q2d_icond_run.h"
#include "coupling/q2d_setup.h"
#include "services/host_protocol.h"
#include "state/fv_settings.h"

namespace wep::test {

struct IcArea : Areas {
    Array1<q2d_area> areas{q2d_area{}};
    Array1<hydro> hydros;
    q2d_links links;
    q2d_run_settings s;
    q2d_icond_state ic;
    q2d_section_slices slices;
    q2d_icond_section section;
    q2d_icond_lat_hooks lat;
    q2d_icond_env env{hydros, links, ic, s, slices, section, lat};
    float froude = 0.3f;             // Froude number of the section stand-in
    float crit_ws = 1.0f;            // its critical water surface
    std::vector<float> crit_starts;  // starting values offered to the critical search
    StringSink sink;
    bool captured = false;

    explicit IcArea(double bottom = 0.0)
        : Areas({[&] {
              TestMesh m = strip_mesh({0, 100, 200, 300, 400}, 50.0);
              flat_tables(m, [&](int) { return bottom; }, 0.04);
              return m;
          }()}) {
        q2d_area& a = areas(1);
        a.nqd = 1;
        a.name = "Basin";
        links.stores.resize(1);
        links.stores[0].name = "Basin";
        s.dt_hours = 0.05;
        q2d_wsel_list list;
        jobinit_q2d(multi, states, links.stores, s, list);
        mod_q2d::is_q2d_wet = false;
        ic.start(1, 0, 0);
        slices.ends = [](int32_t, float& ls, float& rs) { ls = 0.0f, rs = 100.0f; };
        slices.split = [](int32_t, float, float, const std::vector<float>& sta, std::vector<float>& frac,
                          std::vector<float>& vel) {
            for (std::size_t k = 0; k + 1 < sta.size(); ++k) {
                frac[k] = (sta[k + 1] - sta[k]) / 100.0f;
                vel[k] = static_cast<float>(k + 1);
            }
        };
        section.at = [this](int32_t, float, float, float& eg, float& fr_t, float& fr_m) {
            eg = 0.0f;
            fr_t = froude;
            fr_m = 0.0f;
        };
        section.critical = [this](int32_t, float, float start) {
            crit_starts.push_back(start);
            return crit_ws;
        };
    }
    ~IcArea() {
        if (captured) set_output_sink(nullptr);
    }
    q2d_area& a() { return areas(1); }
    q2d_area_state& st() { return states(1); }
    int32_t v(int32_t c, char side) { return virtual_cell(region(), c, side); }
    int32_t face_of(int32_t virt) { return region().geometry.bdry.bdrycellface(virt); }
    std::vector<int32_t> faces_of(const std::vector<int32_t>& cells) {
        std::vector<int32_t> f;
        for (int32_t c : cells) f.push_back(face_of(c));
        return f;
    }

    void ramp(float hours, float frac, double dt_hours, int32_t slices_2d = 1) {
        a().icond_hours = hours;
        a().is_icond = hours > 0.0f;
        a().bc_ramp_frac = frac;
        a().num_slice = slices_2d;
        env.dt_warmup_hours = dt_hours;
    }

    void grow_hydros(int32_t k) {
        if (hydros.size() >= k) return;
        Array1<hydro> more(k);
        for (int32_t i = 1; i <= hydros.size(); ++i) more(i) = hydros(i);
        hydros = more;
        ic.stage_base.resize(static_cast<std::size_t>(k), q2d_unset);
    }

    hydro& flow_line(int32_t k, const std::vector<int32_t>& cells, float q) {
        grow_hydros(k);
        q2d_area& ar = a();
        if (ar.bc_hydro_a.size() < k) {
            Array1<q2d_bc_flow> more(k);
            for (int32_t i = 1; i <= ar.bc_hydro_a.size(); ++i) more(i) = ar.bc_hydro_a(i);
            ar.bc_hydro_a = more;
        }
        ar.num_hydro = std::max(ar.num_hydro, k);
        ar.is_bc_hydro = true;
        const int32_t n = static_cast<int32_t>(cells.size());
        q2d_bc_flow& l = ar.bc_hydro_a(k);
        l.num = n;
        l.nh_pt = k;
        l.cell_a.allocate(n);
        l.face_a.allocate(n);
        l.val_a.allocate(n);
        l.ws_a.allocate(n);
        hydro& h = hydros(k);
        h.is_flow = true;
        h.area_2d = 1;
        h.bc_line = k;
        h.flow = q;
        h.num_cell = n;
        h.cell_a.allocate(n);
        h.frac_a.allocate(n);
        h.vel_a.allocate(n);
        for (int32_t j = 1; j <= n; ++j) {
            l.cell_a(j) = h.cell_a(j) = cells[static_cast<std::size_t>(j - 1)];
            l.face_a(j) = face_of(l.cell_a(j));
            h.frac_a(j) = 1.0f / static_cast<float>(n);
            h.vel_a(j) = 0.0f;
        }
        hydraulicsetup::sethydraulicsextbdryflowvel(region().setup, hydraulicsetup::list_of(cells),
                                                    hydraulicsetup::list_of(faces_of(cells)));
        return h;
    }

    hydro& stage_line(int32_t k, const std::vector<int32_t>& cells, float w) {
        grow_hydros(k);
        q2d_area& ar = a();
        ar.bc_stage_a.allocate(1);
        ar.num_stage = 1;
        ar.is_bc_stage = true;
        const int32_t n = static_cast<int32_t>(cells.size());
        q2d_bc_stage& l = ar.bc_stage_a(1);
        l.num = n;
        l.nh_pt = k;
        l.cell_a.allocate(n);
        l.face_a.allocate(n);
        l.val_a.allocate(n);
        hydro& h = hydros(k);
        h.is_stage = true;
        h.area_2d = 1;
        h.bc_line = 1;
        h.stage = w;
        h.num_cell = n;
        h.cell_a.allocate(n);
        for (int32_t j = 1; j <= n; ++j) {
            l.cell_a(j) = h.cell_a(j) = cells[static_cast<std::size_t>(j - 1)];
            l.face_a(j) = face_of(l.cell_a(j));
        }
        hydraulicsetup::sethydraulicsextbdryh(region().setup, hydraulicsetup::list_of(cells));
        return h;
    }

    void capture() {
        reset_host_protocol();
        set_output_sink(&sink);
        captured = true;
    }
    // captured lines that start with the given text
    std::vector<std::string> lines(const std::string& start) const {
        std::vector<std::string> out;
        std::string::size_type b = 0;
        const std::string& t = sink.text();
        while (b < t.size()) {
            const std::string::size_type e = t.find('\n', b);
            const std::string line = t.substr(b, e - b);
            if (line.rfind(start, 0) == 0) out.push_back(line);
            b = e == std::string::npos ? t.size() : e + 1;
        }
        return out;
    }
    void trial() { q2d_icond(multi, areas, states, env); }
};

}  // namespace wep::test
