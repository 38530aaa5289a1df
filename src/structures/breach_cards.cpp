// Card file of the embankment-erosion breach model: defaults, the reading loop and the cards.
#include "structures/breach_cards.h"

#include <cmath>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <unordered_map>

#include "core/output_sink.h"
#include "core/state_reset.h"
#include "core/text.h"
#include "services/mod_writ.h"

namespace wep {

namespace {

// Turns a text file of keyword cards into the parameters of the breach model. dlb_read_cards walks
// the lines and hands each card to dlb_cards, which looks the keyword up in card_table and runs
// its handler on a card_ctx. The handler writes straight into the shared dlb_state and reports
// through next where reading goes on. Cards are applied in file order over whatever the state
// holds, so dlb_default has to run first and a later card overrides an earlier one that sets the
// same variable.
constexpr float kd_to_si = 1.0e-6f;

// Conversions of series values as the cards give them.
using card_conversion = float (*)(float);
float as_read(float v) { return v; }
// Used as a column conversion, so it runs once over a whole column after reading: 2.5 hours on a
// card become 9000 s in the state.
float hours_to_s(float v) { return v * 3600.0f; }
float deg_to_rad(float v) { return v * 3.14159f / 180.0f; }
using column = std::pair<std::vector<float>*, card_conversion>;

// One card being read: its file, its line, the state and where reading goes on.
struct card_ctx {
    // Held by reference, so the input must outlive the context; dlb_cards builds one context per
    // card and drops it when the handler returns.
    const ListInput& in;
    std::size_t line;
    dlb_state& s;
    // Starts as the line after the keyword; a handler that reads values moves it with done(), so
    // rows on continuation lines are not taken for keywords.
    std::size_t next;

    // A read statement from the start of the keyword's line, past the keyword.
    ListRead read(bool one_line = false) const {
        // Each call starts again at the keyword, so a handler can read a card twice: first with
        // one_line set to learn a count or method, then without it to take the values.
        ListRead r(in, line, one_line);
        std::string kw;
        r.get_text(kw);
        return r;
    }
    void done(const ListRead& r) { next = r.next_line(); }
    [[noreturn]] void fail(const std::string& what) const { in.fail(line, what); }

    // The leading count of a table card (on the keyword's line, after `skip` reals).
    int32_t count(int skip, int per_entry) const {
        // The count is needed before the rows can be sized, so it is fetched by a separate reader
        // that is thrown away. For Wind_Time_Series, skip is 2: the two fetches go into dummy and
        // the third number is the count.
        ListRead r = read(true);
        float dummy = 0.0f;
        for (int k = 0; k < skip; ++k) r.get(dummy);
        int32_t n = 0;
        // A get can succeed without delivering a value, hence the second test; otherwise the
        // initial 0 would pass for a count.
        if (!r.get(n) || !r.got_value()) fail("the count of this card must stand on its line");
        // Bounds the count by what the file can hold before any column is allocated, so a mistyped
        // huge number ends in a message instead of a huge allocation. With 4 columns, a count of
        // 500 needs room for 2000 values. Zero and negative counts pass and give empty columns.
        if (n > 0 && static_cast<std::size_t>(n) * static_cast<std::size_t>(per_entry) > in.value_capacity())
            fail("the count " + std::to_string(n) + " is larger than the file can hold");
        return n;
    }
};

// Fills the variables in the order listed and stops at the first failed get, so a short card
// leaves the remaining variables at their defaults or earlier values.
void reals(card_ctx& c, std::initializer_list<float*> vars) {
    ListRead r = c.read();
    for (float* v : vars)
        if (!r.get(*v)) break;
    c.done(r);
}

// A value times a factor, converted only when it was read.
void scaled(ListRead& r, float& v, float factor) {
    // The got_value test protects a default that is already in stored units: coefkd starts at
    // 1.0e-5, and scaling it without a new value would turn it into 1.0e-11.
    if (r.get(v) && r.got_value()) v *= factor;
}

// n rows of the given columns, each column sized n (empty for n <= 0) and multiplied
// by its factor.
void rows(ListRead& r, int32_t n, std::initializer_list<column> cols) {
    const std::size_t m = n > 0 ? static_cast<std::size_t>(n) : 0;
    // Every column gets its full length first, so all columns of a table stay equally long even if
    // the values run out early; the unread places hold 0.
    for (auto& [v, f] : cols) v->assign(m, 0.0f);
    bool open = true;
    for (std::size_t i = 0; i < m && open; ++i)
        for (auto& [v, f] : cols) {
            // The break leaves only the inner loop; open carries the failure to the outer one, so
            // no further row is tried.
            if (!(open = r.get((*v)[i]))) break;
        }
    // Conversion waits until all rows are in and covers the whole column. Places that were never
    // filled stay 0, since the conversions in use map 0 to 0.
    for (auto& [v, f] : cols)
        for (float& x : *v) x = f(x);
}

// A series card: count on the keyword's line after `skip` leading reals, then rows.
void series(card_ctx& c, int32_t& count, std::initializer_list<float*> lead,
            std::initializer_list<column> cols) {
    // The column count is passed as the entries per row, so the capacity check matches what rows()
    // will ask for.
    const int32_t n = c.count(static_cast<int>(lead.size()), static_cast<int>(cols.size()));
    // The second reader starts again at the keyword and must take the leading reals and the count
    // in the same order as count() did, or the rows would start at the wrong value. It may run
    // over several lines, and done() then moves past all of them.
    ListRead r = c.read();
    for (float* v : lead) r.get(*v);
    r.get(count);
    rows(r, n, cols);
    c.done(r);
}

// The file name of a side-file card: first 30 characters, '\' read as '/'.
std::string side_file_name(card_ctx& c) {
    ListRead r = c.read();
    std::string name;
    if (!r.get_text(name) || !r.got_value()) c.fail("a file name is expected");
    c.done(r);
    // The cut comes before the file is opened, so a name longer than 30 characters is opened under
    // its shortened form.
    name = cut(name, dlb_file_name_width);
    for (char& ch : name)
        if (ch == '\\') ch = '/';
    return name;
}

// A side file: `lead` records of leading values, a count record, then one record per row.
void side_file(card_ctx& c, std::initializer_list<float*> lead, int32_t& count,
               std::initializer_list<column> cols) {
    const std::string name = side_file_name(c);
    // A side file is a separate input with its own line position, at; the card itself was finished
    // in side_file_name, so next in the card file is not touched again.
    const ListInput f = ListInput::open(name, name);
    std::size_t at = 0;
    // Without leading variables the count is expected on the first record. Wind data has two
    // fetches, so its first record holds those and the second the count.
    if (lead.size() > 0) {
        ListRead r(f, at);
        for (float* v : lead) r.get(*v);
        at = r.next_line();
    }
    ListRead rc(f, at);
    int32_t n = 0;
    if (!rc.get(n) || !rc.got_value()) f.fail(at, "a count is expected");
    // Same guard as for a count on a card, but measured against the side file's own capacity and
    // reported with its name.
    if (n > 0 && static_cast<std::size_t>(n) * cols.size() > f.value_capacity())
        f.fail(at, "the count " + std::to_string(n) + " is larger than the file can hold");
    count = n;
    at = rc.next_line();
    const std::size_t m = n > 0 ? static_cast<std::size_t>(n) : 0;
    for (auto& [v, fac] : cols) v->assign(m, 0.0f);
    for (std::size_t i = 0; i < m; ++i) {
        // Unlike rows(), each row gets a new reader at its own record. A short record therefore
        // leaves zeros in that row only, and the next row still starts at its own line.
        ListRead r(f, at);
        for (auto& [v, fac] : cols)
            if (!r.get((*v)[i])) break;
        at = r.next_line();
    }
    for (auto& [v, fac] : cols)
        for (float& x : *v) x = fac(x);
}

// Reservoir or storage-basin card: method, then the method's values.
struct water_body {
    // References into dlb_state, so one handler serves both the upstream reservoir and the
    // downstream basin. Members are set by position in a brace list; a change of order here has to
    // be repeated in both cards.
    int32_t& method;
    int32_t& num;
    std::vector<float>& zs;
    std::vector<float>& vol;
    std::vector<float>& area;
    float &ah, &h, &m, &vh, &alpha;
};

void water_body_card(card_ctx& c, water_body w) {
    // The method decides the layout of the rest of the card, so it is read alone first and must
    // stand on the keyword's line.
    ListRead r1 = c.read(true);
    int32_t method = 0;
    if (!r1.get(method) || !r1.got_value()) c.fail("the method of this card must stand on its line");
    w.method = method;
    if (method == 0 || method == 1) {
        // The count follows the method, hence one skipped value, and each row is a level with a
        // volume (method 0) or an area (method 1).
        const int32_t n = c.count(1, 2);
        ListRead r = c.read();
        r.get(method);
        r.get(w.num);
        if (method == 0) rows(r, n, {{&w.zs, as_read}, {&w.vol, as_read}});
        else rows(r, n, {{&w.zs, as_read}, {&w.area, as_read}});
        c.done(r);
        return;
    }
    // Any other method is stored but takes no values; reading goes on after what the first reader
    // used.
    if (method < 2 || method > 4) {
        c.done(r1);
        return;
    }
    ListRead r = c.read();
    r.get(method);
    if (method == 2) {
        r.get(w.vh) && r.get(w.ah) && r.get(w.h);
        // Methods 2 to 4 reduce to area = alpha * h^m, whose integral gives volume = alpha *
        // h^(m+1) / (m+1). Here m follows from volume, area and depth: volume 1000, area 200 and
        // depth 10 give m = 200 * 10 / 1000 - 1 = 1 and alpha = 200 / 10 = 20.
        w.m = w.ah * w.h / w.vh - 1.0f;
        w.alpha = w.ah / std::pow(w.h, w.m);
    } else if (method == 3) {
        r.get(w.vh) && r.get(w.h) && r.get(w.m);
        // The volume formula solved for alpha: volume 1000, depth 10 and m = 1 give 2 * 1000 / 100
        // = 20, the same curve as in the example for method 2.
        w.alpha = (w.m + 1.0f) * w.vh / std::pow(w.h, w.m + 1.0f);
    } else {
        r.get(w.ah) && r.get(w.h) && r.get(w.m);
        w.alpha = w.ah / std::pow(w.h, w.m);
    }
    c.done(r);
}

// A cover card: presence flag, Manning n, thickness.
void cover_card(card_ctx& c, int32_t& present, float& n, float& thick) {
    ListRead r = c.read();
    // The chain stops at the first failed get, so a card with just the flag keeps the Manning n
    // and thickness the state already holds.
    r.get(present) && r.get(n) && r.get(thick);
    c.done(r);
}

// An erosion-law card: 1 or 2, anything else is refused.
void law_card(card_ctx& c, int32_t& law, std::string_view keyword) {
    ListRead r = c.read();
    r.get(law);
    c.done(r);
    // The test is on what law holds after the read, not on whether a value was given, so a number
    // already in the state is checked too.
    if (law != 1 && law != 2)
        mod_writ::error_stop({std::string(keyword) + " must be 1 (non-cohesive) or 2 (cohesive), not " +
                                  std::to_string(law),
                              "in the breach model file " + c.in.name()});
}

using card_fn = std::function<void(card_ctx&)>;

// The cards by keyword (exact match, case sensitive).
const std::unordered_map<std::string_view, card_fn> card_table = {
    {"Time_Step", [](card_ctx& c) { reals(c, {&c.s.dtdlb}); }},
    {"Simulation_Period", [](card_ctx& c) { reals(c, {&c.s.timedlbbeg, &c.s.timedlbend}); }},
    {"Water_Density", [](card_ctx& c) { reals(c, {&c.s.rhowdlb}); }},
    {"Water_Kinematic_Viscosity", [](card_ctx& c) { reals(c, {&c.s.amiudlb}); }},
    {"Embankment_Height", [](card_ctx& c) { reals(c, {&c.s.embankheight}); }},
    {"Embankment_Crest_Width", [](card_ctx& c) { reals(c, {&c.s.embankcrest}); }},
    {"Embankment_Upstream_Slope", [](card_ctx& c) { reals(c, {&c.s.slopeup}); }},
    {"Embankment_Downstream_Slope", [](card_ctx& c) { reals(c, {&c.s.slopedown}); }},
    {"Embankment_Length", [](card_ctx& c) { reals(c, {&c.s.embanklength}); }},
    {"Breach_Mode",
     [](card_ctx& c) {
         ListRead r = c.read();
         r.get(c.s.overtop_pipe);
         c.done(r);
         // A wrong mode is only reported; reading goes on with the value stored.
         // levee_con_dlb_init later sets overtop_pipe from the structure's own breach type, so for
         // a structure breach this card does not decide the mode.
         if (c.s.overtop_pipe != 1 && c.s.overtop_pipe != 2) host_line(" There is a mistake in Breach Mode");
     }},
    {"Overtopping_Mode",
     [](card_ctx& c) {
         ListRead r = c.read();
         r.get(c.s.modovertop);
         c.done(r);
         // Mode 2 raises the headcut flag. The default modovertop is also 2 but leaves the flag
         // false, so it takes this card or Headcut_Model to raise it.
         if (c.s.modovertop == 2) c.s.headcut = true;
     }},
    {"Initial_Overtopping_Breach", [](card_ctx& c) { reals(c, {&c.s.pilotdepth, &c.s.pilotwidth}); }},
    {"Initial_Piping_Breach",
     [](card_ctx& c) {
         ListRead r = c.read();
         float d = 0.0f;
         // Must be noted before the next get, because got_value speaks of the latest read.
         const bool has_d = r.get(d) && r.got_value();
         r.get(c.s.pilotwidth);
         c.done(r);
         c.s.pilotheight = c.s.pilotwidth;
         // Turns a depth below the crest into an elevation above the base, half an opening higher:
         // height 5, depth 3 and width 0.2 give 5 - 3 + 0.1 = 2.1. It uses the embankment height
         // held at this moment, so an Embankment_Height card has to come before this one to count.
         if (has_d) c.s.pilotelev = c.s.embankheight - d + 0.5f * c.s.pilotwidth;
     }},
    {"Overtop_Entrance_Head_Loss_Coef", [](card_ctx& c) { reals(c, {&c.s.headlossovertopent}); }},
    {"Pipe_Entrance_Head_Loss_Coef", [](card_ctx& c) { reals(c, {&c.s.headlosspipeent}); }},
    {"Breach_Side_Slope_Constant",
     [](card_ctx& c) {
         reals(c, {&c.s.breachsideslope0});
         // Giving a constant side slope also switches the method from its default 1 to 2.
         c.s.methodsidelope = 2;
     }},
    {"Breach_Location", [](card_ctx& c) { reals(c, {&c.s.breachlocate}); }},
    {"Hard_Bottom_Elevation", [](card_ctx& c) { reals(c, {&c.s.zbhardbottom}); }},
    {"Breach_Manning_n",
     [](card_ctx& c) {
         ListRead r = c.read();
         // One value sets all three reaches. Breach_Manning_n_Segments sets them separately, so if
         // both cards are present the later one decides.
         if (r.get(c.s.anbreach) && r.got_value()) c.s.anupslope = c.s.andownslope = c.s.anbreach;
         c.done(r);
     }},
    {"Breach_Manning_n_Segments", [](card_ctx& c) { reals(c, {&c.s.anupslope, &c.s.anbreach, &c.s.andownslope}); }},
    {"Noncohesive_or_Cohesive_Sediment",
     [](card_ctx& c) { law_card(c, c.s.nsedmod, "Noncohesive_or_Cohesive_Sediment"); }},
    {"Sediment_Diameter", [](card_ctx& c) { reals(c, {&c.s.diaseddlb}); }},
    {"Sediment_Specific_Gravity", [](card_ctx& c) { reals(c, {&c.s.specdlb}); }},
    {"Sediment_Porosity", [](card_ctx& c) { reals(c, {&c.s.porodlb}); }},
    {"Sediment_Clay_Content", [](card_ctx& c) { reals(c, {&c.s.claycontent}); }},
    {"Sediment_Cohesion", [](card_ctx& c) { reals(c, {&c.s.cohesion}); }},
    {"Sediment_Internal_Friction", [](card_ctx& c) { reals(c, {&c.s.tanfrict}); }},
    {"Noncohesive_Sed_Adaptation_Lamda", [](card_ctx& c) { reals(c, {&c.s.adaptlamda}); }},
    {"Scaling_Noncoh_SedTran", [](card_ctx& c) { reals(c, {&c.s.scalingnchsedtran}); }},
    {"Cohesive_Soil_Erosion_kd",
     [](card_ctx& c) {
         ListRead r = c.read();
         scaled(r, c.s.coefkd, kd_to_si);
         c.done(r);
     }},
    {"Cohesive_Soil_Erosion_Tauc", [](card_ctx& c) { reals(c, {&c.s.coeftauc}); }},
    {"Initial_Up&Downstream_WSL", [](card_ctx& c) { reals(c, {&c.s.zsupstr0, &c.s.zsdownstr0}); }},
    {"Headcut_Model",
     [](card_ctx& c) {
         // Read ahead because the model number decides which variable the second value belongs to:
         // erodindex for model 1, coefct for model 2.
         ListRead r1 = c.read(true);
         int32_t model = 0;
         if (!r1.get(model) || !r1.got_value()) c.fail("the model of this card must stand on its line");
         c.s.mheadcut = model;
         if (model != 1 && model != 2) {
             host_line(" Headcut model is wrong");
             mod_writ::error_stop({"Headcut model is wrong", "in the breach model file " + c.in.name()});
         }
         ListRead r = c.read();
         // The model is read a second time only to step over it; the coefficient is the next
         // value.
         r.get(model);
         r.get(model == 1 ? c.s.erodindex : c.s.coefct);
         c.done(r);
         c.s.headcut = true;
     }},
    {"Core_Height", [](card_ctx& c) { reals(c, {&c.s.coreheight}); }},
    {"Core_Crest_Width", [](card_ctx& c) { reals(c, {&c.s.corecrest}); }},
    {"Core_Upstream_Slope", [](card_ctx& c) { reals(c, {&c.s.coreslopeup}); }},
    {"Core_Downstream_Slope", [](card_ctx& c) { reals(c, {&c.s.coreslopedown}); }},
    {"Core_Center_Location", [](card_ctx& c) { reals(c, {&c.s.corelocation}); }},
    {"Core_Manning_n", [](card_ctx& c) { reals(c, {&c.s.ancore}); }},
    {"Core_Sediment_Diameter", [](card_ctx& c) { reals(c, {&c.s.corediaseddlb}); }},
    {"Core_Sediment_Specific_Gravity", [](card_ctx& c) { reals(c, {&c.s.corespecdlb}); }},
    {"Core_Sediment_Porosity", [](card_ctx& c) { reals(c, {&c.s.coreporodlb}); }},
    {"Core_Sediment_Clay_Content", [](card_ctx& c) { reals(c, {&c.s.coreclaycontent}); }},
    {"Core_Sediment_Cohesion", [](card_ctx& c) { reals(c, {&c.s.corecohesion}); }},
    {"Core_Sediment_Internal_Friction", [](card_ctx& c) { reals(c, {&c.s.coretanfrict}); }},
    {"Core_Noncohesive_or_Cohesive",
     [](card_ctx& c) { law_card(c, c.s.nsedmodcore, "Core_Noncohesive_or_Cohesive"); }},
    {"Core_Cohesive_Erosion_kd",
     [](card_ctx& c) {
         ListRead r = c.read();
         scaled(r, c.s.corecoefkd, kd_to_si);
         c.done(r);
     }},
    {"Core_Cohesive_Erosion_Tauc", [](card_ctx& c) { reals(c, {&c.s.corecoeftauc}); }},
    {"Clay_Cover_at_Breach_Top",
     [](card_ctx& c) { cover_card(c, c.s.mcoverbreach, c.s.coveranbreach, c.s.coverthickbreach); }},
    {"Clay_Cover_at_Upstream_Slope",
     [](card_ctx& c) { cover_card(c, c.s.mcoverupslope, c.s.coveranupslope, c.s.coverthickupslope); }},
    {"Clay_Cover_at_Downstream_Slope",
     [](card_ctx& c) { cover_card(c, c.s.mcoverdownslope, c.s.coverandownslope, c.s.coverthickdownslope); }},
    {"Clay_Cover_Sediment_Diameter", [](card_ctx& c) { reals(c, {&c.s.coverdiaseddlb}); }},
    {"Clay_Cover_Soil_Specific_Graveity", [](card_ctx& c) { reals(c, {&c.s.coverspecdlb}); }},
    {"Clay_Cover_Soil_Porosity", [](card_ctx& c) { reals(c, {&c.s.coverporodlb}); }},
    {"Clay_Cover_Soil_Clay_Content", [](card_ctx& c) { reals(c, {&c.s.coverclaycontent}); }},
    {"Clay_Cover_Soil_Erosion_kd",
     [](card_ctx& c) {
         ListRead r = c.read();
         scaled(r, c.s.covercoefkd, kd_to_si);
         c.done(r);
     }},
    {"Clay_Cover_Soil_Erosion_Tauc", [](card_ctx& c) { reals(c, {&c.s.covercoeftauc}); }},
    {"Upstream_Reservoir",
     [](card_ctx& c) {
         auto& s = c.s;
         water_body_card(c, {s.methodresvr, s.num_resvr, s.resvr_zs, s.resvr_vol, s.resvr_area, s.resvrah,
                             s.resvrh, s.resvrm, s.resvrvh, s.resvralpha});
         // Upstream boundary codes: 1 reservoir, 2 level series, 3 channel. Each such card
         // overwrites iupstrm, so the last one in the file decides.
         s.iupstrm = 1;
     }},
    {"Downstream_Storage_Basin",
     [](card_ctx& c) {
         auto& s = c.s;
         water_body_card(c, {s.methoddownstore, s.num_downstore, s.downstore_zs, s.downstore_vol,
                             s.downstore_area, s.downstoreah, s.downstoreh, s.downstorem, s.downstorevh,
                             s.downstorealpha});
         // The downstream codes are ordered differently from the upstream ones: 1 channel, 2
         // storage basin, 3 level series. Do not carry a number over from iupstrm.
         s.idownstrm = 2;
     }},
    {"Upstream_WSL_Time_Series",
     [](card_ctx& c) {
         series(c, c.s.num_zsupstrm, {}, {{&c.s.zsupstrm_time, hours_to_s}, {&c.s.zsupstrm_zs, as_read}});
         c.s.iupstrm = 2;
     }},
    {"Upstream_WSL_File",
     [](card_ctx& c) {
         side_file(c, {}, c.s.num_zsupstrm, {{&c.s.zsupstrm_time, hours_to_s}, {&c.s.zsupstrm_zs, as_read}});
         c.s.iupstrm = 2;
     }},
    {"Upstream_Channel_Flow_Out",
     [](card_ctx& c) {
         reals(c, {&c.s.upoutchanwidth, &c.s.upoutchanslope, &c.s.anupoutchan});
         c.s.iupstrm = 3;
     }},
    {"Downstream_Channel_Flow_Out",
     [](card_ctx& c) {
         reals(c, {&c.s.downchanwidth, &c.s.downchanslope, &c.s.andownchan});
         c.s.idownstrm = 1;
     }},
    {"Downstream_WSL_Time_Series",
     [](card_ctx& c) {
         series(c, c.s.num_zsdownstrm, {}, {{&c.s.zsdownstrm_time, hours_to_s}, {&c.s.zsdownstrm_zs, as_read}});
         c.s.idownstrm = 3;
     }},
    {"Downstream_WSL_File",
     [](card_ctx& c) {
         side_file(c, {}, c.s.num_zsdownstrm,
                   {{&c.s.zsdownstrm_time, hours_to_s}, {&c.s.zsdownstrm_zs, as_read}});
         c.s.idownstrm = 3;
     }},
    {"Upstream_Reservoir_Inflow",
     [](card_ctx& c) {
         series(c, c.s.num_upflowin, {}, {{&c.s.upflowintime, hours_to_s}, {&c.s.upflowindis, as_read}});
         // The flag is separate from the count, so it is raised even for a series with no rows.
         c.s.inflowup = true;
     }},
    {"Downstream_Storage_Basin_Inflow",
     [](card_ctx& c) {
         series(c, c.s.num_dsflowin, {}, {{&c.s.dsflowintime, hours_to_s}, {&c.s.dsflowindis, as_read}});
         c.s.inflowdown = true;
     }},
    {"Auxiliary_Overflow_Time_Series",
     [](card_ctx& c) {
         series(c, c.s.num_auxoverflow, {},
                {{&c.s.auxoverflowtime, hours_to_s}, {&c.s.auxoverflowdis, as_read}});
         c.s.auxoverflow = true;
     }},
    {"Spillways_on_Embankment",
     [](card_ctx& c) {
         series(c, c.s.num_spill, {},
                {{&c.s.spillelev, as_read}, {&c.s.spillwidth, as_read}, {&c.s.spillcoef, as_read}});
         c.s.spillway = true;
     }},
    {"Sluice_Gates_on_Embankment",
     [](card_ctx& c) {
         series(c, c.s.num_sluice, {},
                {{&c.s.sluiceelev, as_read}, {&c.s.sluicearea, as_read}, {&c.s.sluicecoef, as_read}});
         c.s.sluicegate = true;
     }},
    {"Upstream_Offsite_Spillways",
     [](card_ctx& c) {
         series(c, c.s.num_spillupstrm, {},
                {{&c.s.spillupstrmelev, as_read}, {&c.s.spillupstrmwidth, as_read}, {&c.s.spillupstrmcoef, as_read}});
         c.s.spillwayupstrm = true;
     }},
    {"Upstream_Offsite_Sluice_Gates",
     [](card_ctx& c) {
         series(c, c.s.num_sluiceupstrm, {},
                {{&c.s.sluiceupstrmelev, as_read}, {&c.s.sluiceupstrmarea, as_read}, {&c.s.sluiceupstrmcoef, as_read}});
         c.s.sluicegateupstrm = true;
     }},
    {"Downstream_Offsite_Spillways",
     [](card_ctx& c) {
         series(c, c.s.num_spilldownstrm, {},
                {{&c.s.spilldownstrmelev, as_read}, {&c.s.spilldownstrmwidth, as_read},
                 {&c.s.spilldownstrmcoef, as_read}});
         c.s.spillwaydownstrm = true;
     }},
    {"Downstream_Offsite_Sluice_Gates",
     [](card_ctx& c) {
         series(c, c.s.num_sluicedownstrm, {},
                {{&c.s.sluicedownstrmelev, as_read}, {&c.s.sluicedownstrmarea, as_read},
                 {&c.s.sluicedownstrmcoef, as_read}});
         c.s.sluicegatedownstrm = true;
     }},
    {"Waves",
     [](card_ctx& c) {
         ListRead r = c.read();
         r.get(c.s.waveupstr) && r.get(c.s.wavedownstr);
         c.done(r);
         // Only the value 1 on both sides is refused; the stop comes after the message has gone to
         // standard output.
         if (c.s.waveupstr == 1 && c.s.wavedownstr == 1) {
             host_line(" Wave cannot be specified on both sides of the levee");
             mod_writ::error_stop({"Wave cannot be specified on both sides of the levee",
                                   "in the breach model file " + c.in.name()});
         }
     }},
    {"Wave_Setup_Coeficient", [](card_ctx& c) { reals(c, {&c.s.coefwavesetup}); }},
    {"Longshore_SedTransport_Formula",
     [](card_ctx& c) {
         ListRead r = c.read();
         r.get(c.s.longshoresedformula);
         c.done(r);
     }},
    {"Longshore_SedTran_Scaling_Factor", [](card_ctx& c) { reals(c, {&c.s.scalelongshore}); }},
    {"Wave_Time_Series",
     [](card_ctx& c) {
         series(c, c.s.num_wave, {},
                {{&c.s.wavetime, hours_to_s}, {&c.s.waveheightseries, as_read}, {&c.s.waveperiodseries, as_read},
                 {&c.s.waveangleseries, deg_to_rad}});
     }},
    {"Wave_Data_File",
     [](card_ctx& c) {
         side_file(c, {}, c.s.num_wave,
                   {{&c.s.wavetime, hours_to_s}, {&c.s.waveheightseries, as_read}, {&c.s.waveperiodseries, as_read},
                    {&c.s.waveangleseries, deg_to_rad}});
     }},
    {"Wind_Time_Series",
     [](card_ctx& c) {
         // The two fetches stand before the count on the keyword's line, and each row then holds
         // time, speed and angle.
         series(c, c.s.num_wind, {&c.s.fetchupstr, &c.s.fetchdownstr},
                {{&c.s.windtime, hours_to_s}, {&c.s.windspeedseries, as_read}, {&c.s.windangleseries, deg_to_rad}});
         c.s.wind = true;
     }},
    {"Wind_Data_File",
     [](card_ctx& c) {
         side_file(c, {&c.s.fetchupstr, &c.s.fetchdownstr}, c.s.num_wind,
                   {{&c.s.windtime, hours_to_s}, {&c.s.windspeedseries, as_read}, {&c.s.windangleseries, deg_to_rad}});
         c.s.wind = true;
     }},
    {"Breach_Phase_Time",
     [](card_ctx& c) {
         ListRead r1 = c.read(true);
         int32_t mode = 0;
         if (!r1.get(mode) || !r1.got_value()) c.fail("the mode of this card must stand on its line");
         ListRead r = c.read();
         // The mode is read again, this time into the state. Only mode 3 takes a second value, a
         // time in hours: 1.5 is stored as 5400 s. Other modes leave breachphasetime as it was.
         r.get(c.s.ibreachphasetime);
         if (mode == 3) scaled(r, c.s.breachphasetime, 3600.0f);
         c.done(r);
     }},
};

}  // namespace
WEP_KEEP_INITIAL(card_table);

void dlb_default(dlb_state& s) {
    // The height held on entry feeds pilotelev and zsupstr0 below. Those two are plain copies of
    // the moment and do not follow a height set afterwards.
    const float h = s.embankheight;
    s.rhowdlb = 1000.0f;
    s.amiudlb = 1.0e-6f;
    s.overtop_pipe = 1;
    s.modovertop = 2;
    s.pilotdepth = 0.1f;
    s.pilotwidth = 0.1f;
    s.headlossovertopent = 1.0f;
    s.headlosspipeent = 0.05f;
    s.breachsideslope0 = 1.0f;
    s.methodsidelope = 1;
    s.breachlocate = 2.0f;
    s.zbhardbottom = 0.0f;
    s.anbreach = s.anupslope = s.andownslope = 0.016f;
    s.nsedmod = 2;
    s.diaseddlb = 3.0e-5f;
    s.specdlb = 2.65f;
    s.porodlb = 0.35f;
    s.claycontent = 0.2f;
    s.cohesion = 10000.0f;
    s.tanfrict = 0.7f;
    s.adaptlamda = 6.0f;
    s.scalingnchsedtran = 1.0f;
    // Already in stored units; a card value of 10 gives the same number after the factor kd_to_si.
    s.coefkd = 1.0e-5f;
    s.coeftauc = 0.15f;
    s.zsdownstr0 = 0.001f;
    s.mheadcut = 2;
    s.coefct = 0.0049f;
    s.mcoverbreach = 0;
    s.mcoverupslope = 0;
    s.coverthickupslope = 0.0f;
    s.mcoverdownslope = 0;
    s.coverthickdownslope = 0.0f;
    // -999 is none of the codes the boundary cards set, so it remains only if no card for that
    // side was read.
    s.iupstrm = -999;
    s.idownstrm = -999;
    s.inflowup = s.inflowdown = s.auxoverflow = false;
    s.spillway = s.sluicegate = false;
    s.spillwayupstrm = s.sluicegateupstrm = s.spillwaydownstrm = s.sluicegatedownstrm = false;
    s.waveupstr = s.wavedownstr = 0;
    s.coefwavesetup = 0.25f;
    s.longshoresedformula = 1;
    s.scalelongshore = 1.0f;
    s.fetchupstr = s.fetchdownstr = 0.0f;
    s.wind = false;
    s.ibreachphasetime = 1;
    s.breachphasetime = 1.0e22f;
    // Further defaults.
    s.pilotheight = 0.1f;
    // One fifth of the height plus 0.05: a height of 5 gives 1.05.
    s.pilotelev = h - 0.8f * h + 0.05f;
    s.zsupstr0 = h;
    s.betabreach = 1.0f;
    s.erodetobase = false;
    s.headcut = false;
    s.wavelength = s.waveheight = s.waveperiod = s.waveangle = s.qsedlongshore = 0.0f;
    s.setupwave = s.setupwindupstr = s.setupwinddownstr = s.windspeed = s.windangle = 0.0f;
    s.rhoair = 1.204f;
    s.windcd = 0.0015f;
}

bool dlb_cards(dlb_state& s, const ListInput& in, std::size_t line, std::size_t& next) {
    // Cut and trimmed so that the key has no padding; the table needs an exact match.
    const std::string key = rtrim(cut(list_first_text(in.line(line)), dlb_keyword_width));
    const auto it = card_table.find(key);
    // An unknown keyword leaves next untouched, so the caller must have set it beforehand.
    if (it == card_table.end()) return false;
    card_ctx c{in, line, s, line + 1};
    it->second(c);
    next = c.next;
    return true;
}

void dlb_read_cards(dlb_state& s, const std::string& path) {
    const ListInput in = ListInput::open(path, path);
    std::size_t at = 0;
    int taken = 0;
    for (;;) {
        while (at < in.line_count() && is_blank(in.line(at))) ++at;
        if (at >= in.line_count()) return;
        const std::string key = fit(list_first_text(in.line(at)), dlb_keyword_width);
        if (is_blank(key)) return;  // no readable keyword: reading ends
        // Only the first 14 characters count, so text attached to the marker still ends the
        // reading. The test stands before the limit below, so a file with exactly 1000 lines and
        // then the marker is accepted.
        if (key.compare(0, 14, "END_PARAMETERS") == 0) return;
        if (taken == dlb_max_card_lines)
            mod_writ::error_stop({"The breach model file " + path + " has more than " +
                                      std::to_string(dlb_max_card_lines) + " card and comment lines",
                                  "line " + std::to_string(at + 1) + ": " + rtrim(key)});
        // Comments and unknown keywords count towards the limit as well; blank lines and the
        // continuation lines a card uses do not.
        ++taken;
        if (key[0] == '!' || key[0] == '#') {
            ++at;
            continue;
        }
        // Preset for an unknown keyword, which is skipped by one line only; any value lines below
        // it are then looked up as keywords themselves.
        std::size_t next = at + 1;
        if (!dlb_cards(s, in, at, next)) host_line(" " + key + " not found");
        at = next;
    }
}

}  // namespace wep
