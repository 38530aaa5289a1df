// State of the embankment-erosion breach model and its per-breach slots.
//
//   dlb_state                 every variable of the model (SI units, single precision,
//                             elevations from the embankment base, x along the flow from
//                             the upstream toe; slopes are tangents, rise over run)
//   dlb_pack(s, slot)         copies the 141 evolving variables of s into a slot
//   dlb_unpack(slot, s)       copies a slot back into s
//   mod_dlbreach::dlb         the one state the breach driver works on
//   mod_dlbreach::dlb_a       the slots (one per breach that uses the model), 1-based
//   mod_dlbreach::breach_slot the slot of each structure breach; saved_a: the model in the
//                             whole-step save slots of the run
//   dlbreach_mod_alloc(n)     slots 1..max(n, 0), zeroed
//   dlbreach_mod_pack(k)      dlb into slot k;  dlbreach_mod_unpack(k): slot k into dlb
//
// The erosion routines take the state by reference so that tests can hold their own; the
// driver passes mod_dlbreach::dlb. A slot is 141 four-byte words: reals by their bits,
// integers as they are, logicals as -1 (true) or 0 (false).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace wep {

// The 141 slot variables in slot order: X(type, name).
#define WEP_DLB_SLOT_VARS(X)                                                                                      \
    X(int32_t, overtop_pipe) X(int32_t, nsedmod) X(int32_t, modovertop) X(int32_t, mheadcut)                        \
    X(int32_t, methodsidelope) X(bool, headcut) X(bool, erodetobase) X(float, dtdlb) X(float, timedlb)              \
    X(float, timedlbbeg) X(float, timedlbend) X(float, rhowdlb) X(float, amiudlb) X(float, embankheight)            \
    X(float, embankcrest) X(float, slopeup) X(float, slopedown) X(float, embanklength) X(float, pilotdepth)         \
    X(float, pilotwidth) X(float, pilotelev) X(float, pilotheight) X(float, cohesion) X(float, tanfrict)           \
    X(float, erodindex) X(float, coefct) X(float, breachlocate) X(float, breachsideslope)                          \
    X(float, breachsideslope0) X(float, anbreach) X(float, andownslope) X(float, anupslope) X(float, diaseddlb)   \
    X(float, specdlb) X(float, porodlb) X(float, claycontent) X(float, coefkd) X(float, coeftauc)                  \
    X(float, adaptlamda) X(float, scalingnchsedtran) X(float, zsupstrtot) X(float, zsdownstrtot)                  \
    X(float, zsupstrm) X(float, zsdownstrm) X(float, xdownslopbg) X(float, zdownslopbg) X(float, xupslopbg)        \
    X(float, zupslopbg) X(float, coreupcorner_n) X(float, coredowncorner_n) X(float, sedfailmass)                 \
    X(float, qtfromupstr) X(float, qtfromdownstr) X(float, qtupslope) X(float, qtdownslope) X(float, sinalpha)    \
    X(float, cosalpha) X(float, frictionfactor) X(float, xuptoe) X(float, xupcorner) X(float, xdowncorner)        \
    X(float, xdowntoe) X(float, xupcenter) X(float, xdowncenter) X(float, zbuptoe) X(float, zbupcorner)           \
    X(float, zbdowncorner) X(float, zbdowntoe) X(float, xheadcutdown) X(float, xheadcutup) X(float, xupbrink)     \
    X(float, xdownbrink) X(float, zbbreach) X(float, widthbreach) X(float, flowbreach) X(float, qtbreach)         \
    X(float, heightbreach) X(float, widthdownslope) X(float, widthupslope) X(float, slopedown_n)                  \
    X(float, slopeup_n) X(float, depthbreach) X(float, areabreach) X(float, radibreach)                           \
    X(float, virtualtankbreach) X(float, virtualtankupslope) X(float, virtualtankdownslope)                       \
    X(float, breachsideslopeold) X(float, zbhardbottom) X(float, betadownslope) X(float, betaupslope)             \
    X(float, betabreach) X(float, wsetdlb) X(float, breachphasetime) X(int32_t, ibreachphasetime)                 \
    X(int32_t, nsedmodcore) X(float, coreheight) X(float, corecrest) X(float, coreslopeup)                        \
    X(float, coreslopedown) X(float, corelocation) X(float, coreuptoe) X(float, coredowntoe)                      \
    X(float, coreupcorner) X(float, coredowncorner) X(float, corediaseddlb) X(float, corespecdlb)                 \
    X(float, coreporodlb) X(float, coreclaycontent) X(float, corecoefkd) X(float, corecoeftauc)                   \
    X(float, corewsetdlb) X(float, ancore) X(float, corecohesion) X(float, coretensile) X(float, coretanfrict)   \
    X(float, slopecoredown) X(float, slopecoreup) X(float, ratiocore) X(float, compporodlb)                       \
    X(float, compspecdlb) X(float, compwsetdlb) X(float, compcohesion) X(float, comptanfrict)                     \
    X(float, compclaycontent) X(float, ancomp) X(int32_t, mcoverbreach) X(int32_t, mcoverdownslope)              \
    X(int32_t, mcoverupslope) X(float, coveranbreach) X(float, coverandownslope) X(float, coveranupslope)        \
    X(float, coverthickbreach) X(float, coverthickdownslope) X(float, coverthickupslope)                          \
    X(float, coverdiaseddlb) X(float, coverspecdlb) X(float, coverporodlb) X(float, coverclaycontent)             \
    X(float, covercoefkd) X(float, covercoeftauc)

inline constexpr int dlb_slot_words = 141;
using dlb_slot = std::array<uint32_t, dlb_slot_words>;

struct dlb_state {
    // ---- slot variables (meaning and units) ----
    int32_t overtop_pipe = 0;     // 1 open (overtopping) breach, 2 pipe
    int32_t nsedmod = 0;          // erosion law of the embankment soil: 1 non-cohesive, 2 cohesive
    int32_t modovertop = 0;       // 1 surface erosion, 2 headcut erosion, 3 embankment with a core
    int32_t mheadcut = 0;         // headcut migration model 1, 2 (3 accepted by the rate)
    int32_t methodsidelope = 0;   // 1 side slope from soil stability, otherwise breachsideslope0
    bool headcut = false;         // a headcut exists
    bool erodetobase = false;     // the breach bottom has reached the base
    float dtdlb = 0, timedlb = 0, timedlbbeg = 0, timedlbend = 0;  // step, clock, period (s)
    float rhowdlb = 0;            // water density (kg/m3)
    float amiudlb = 0;            // kinematic viscosity of water (m2/s)
    float embankheight = 0;       // crest height above the base (m)
    float embankcrest = 0;        // crest width (m)
    float slopeup = 0, slopedown = 0;  // face tangents
    float embanklength = 0;       // length along the crest: the widest breach (m)
    float pilotdepth = 0, pilotwidth = 0;   // initial open breach: depth below crest, width (m)
    float pilotelev = 0, pilotheight = 0;   // initial pipe: centre above base, height (m)
    float cohesion = 0;           // embankment soil cohesion (N/m2)
    float tanfrict = 0;           // tangent of its friction angle
    float erodindex = 0, coefct = 0;        // headcut erodibility index, migration coefficient
    float breachlocate = 0;       // number of eroding breach walls (1 or 2)
    float breachsideslope = 0, breachsideslope0 = 0;  // wall tangent now, constant value
    float anbreach = 0, andownslope = 0, anupslope = 0;  // Manning n of top and faces
    float diaseddlb = 0;          // grain diameter (m)
    float specdlb = 0, porodlb = 0, claycontent = 0;  // specific gravity, porosity, clay fraction
    float coefkd = 0;             // cohesive erodibility (m3/(N s))
    float coeftauc = 0;           // critical shear stress (N/m2)
    float adaptlamda = 0;         // non-cohesive adaptation length factor
    float scalingnchsedtran = 0;  // factor on the non-cohesive capacity
    float zsupstrtot = 0, zsdownstrtot = 0, zsupstrm = 0, zsdownstrm = 0;  // water levels (m)
    float xdownslopbg = 0, zdownslopbg = 0, xupslopbg = 0, zupslopbg = 0;  // eroded shell tops (m)
    float coreupcorner_n = 0, coredowncorner_n = 0;  // present core corners (m)
    float sedfailmass = 0;        // failed mass
    float qtfromupstr = 0, qtfromdownstr = 0;  // supply from the water bodies (m3/s solids)
    float qtupslope = 0, qtdownslope = 0;      // rates at the reach ends (m3/s solids)
    float sinalpha = 0, cosalpha = 0;          // sine, cosine of the wall angle
    float frictionfactor = 0;     // Darcy factor of a full pipe (never assigned)
    float xuptoe = 0, xupcorner = 0, xdowncorner = 0, xdowntoe = 0;  // outline stations (m)
    float xupcenter = 0, xdowncenter = 0;      // pipe mid-height on the faces (m)
    float zbuptoe = 0, zbupcorner = 0, zbdowncorner = 0, zbdowntoe = 0;  // outline elevations (m)
    float xheadcutdown = 0, xheadcutup = 0;    // headcut stations (m)
    float xupbrink = 0, xdownbrink = 0;        // brinks (m)
    float zbbreach = 0;           // breach-top (or pipe) bottom (m)
    float widthbreach = 0;        // breach-top bottom width, or pipe width (m)
    float flowbreach = 0;         // breach flow, positive downstream (m3/s)
    float qtbreach = 0;           // rate at the end of the breach top (m3/s solids)
    float heightbreach = 0;       // pipe height (m)
    float widthdownslope = 0, widthupslope = 0;  // face bottom widths (m)
    float slopedown_n = 0, slopeup_n = 0;      // eroded face slopes
    float depthbreach = 0, areabreach = 0, radibreach = 0;  // flow section (m, m2, m)
    float virtualtankbreach = 0, virtualtankupslope = 0, virtualtankdownslope = 0;  // (m3)
    float breachsideslopeold = 0; // wall tangent before the last update
    float zbhardbottom = 0;       // lowest breach bottom (m)
    float betadownslope = 0, betaupslope = 0, betabreach = 0;  // side-erosion coefficients
    float wsetdlb = 0;            // settling velocity of the embankment soil (m/s)
    float breachphasetime = 0;    // phase time (s), stored only
    int32_t ibreachphasetime = 0; // phase mode, stored only
    int32_t nsedmodcore = 0;      // erosion law of the core
    float coreheight = 0, corecrest = 0, coreslopeup = 0, coreslopedown = 0, corelocation = 0;  // core (m)
    float coreuptoe = 0, coredowntoe = 0, coreupcorner = 0, coredowncorner = 0;  // core outline (m)
    float corediaseddlb = 0, corespecdlb = 0, coreporodlb = 0, coreclaycontent = 0;  // core soil
    float corecoefkd = 0, corecoeftauc = 0, corewsetdlb = 0, ancore = 0;            // core soil
    float corecohesion = 0, coretensile = 0, coretanfrict = 0;                      // core soil
    float slopecoredown = 0, slopecoreup = 0;  // present core face slopes
    float ratiocore = 0;          // core share of the embankment section
    float compporodlb = 0, compspecdlb = 0, compwsetdlb = 0, compcohesion = 0;  // composite soil
    float comptanfrict = 0, compclaycontent = 0, ancomp = 0;                    // composite soil
    int32_t mcoverbreach = 0, mcoverdownslope = 0, mcoverupslope = 0;  // 1 while a cover exists
    float coveranbreach = 0, coverandownslope = 0, coveranupslope = 0;  // cover Manning n
    float coverthickbreach = 0, coverthickdownslope = 0, coverthickupslope = 0;  // cover thickness (m)
    float coverdiaseddlb = 0, coverspecdlb = 0, coverporodlb = 0, coverclaycontent = 0;  // cover soil
    float covercoefkd = 0, covercoeftauc = 0;  // cover erodibility (m3/(N s)), critical shear (N/m2)

    // ---- shared by all breaches (not in a slot) ----
    int32_t waveupstr = 0, wavedownstr = 0;   // 1 when waves act on that side
    int32_t longshoresedformula = 0;          // longshore formula 1 or 2
    float scalelongshore = 0;                 // factor on the longshore rate
    float waveheight = 0, waveperiod = 0, waveangle = 0;  // current waves (m, s, rad)
    float qsedlongshore = 0;                  // scaled longshore rate of the last step (m3/s)
    float wavelength = 0, coefwavesetup = 0, setupwave = 0, setupwindupstr = 0, setupwinddownstr = 0;
    bool wind = false;
    float windspeed = 0, windangle = 0, windcd = 0, rhoair = 0, fetchupstr = 0, fetchdownstr = 0;
    float zsupstr0 = 0, zsdownstr0 = 0;       // initial water levels (m)
    float headlossovertopent = 0, headlosspipeent = 0;  // entrance loss coefficients
    // Water bodies of the stand-alone model: stored, read by no computation of the coupled run.
    int32_t iupstrm = 0, idownstrm = 0, methodresvr = 0, methoddownstore = 0;
    float resvrah = 0, resvrh = 0, resvrm = 0, resvrvh = 0, resvralpha = 0;
    float downstoreah = 0, downstoreh = 0, downstorem = 0, downstorevh = 0, downstorealpha = 0;
    float resvrvolume0 = 0, downstorevolume0 = 0, resvrvolume1 = 0, downstorevolume1 = 0;
    float flowbreach0 = 0, upflowin = 0, dsflowin = 0, qpeak = 0, volwaterout = 0;
    float anupoutchan = 0, upoutchanslope = 0, upoutchanwidth = 0, andownchan = 0, downchanslope = 0,
          downchanwidth = 0;
    bool auxoverflow = false, inflowup = false, inflowdown = false, spillway = false, sluicegate = false;
    bool spillwayupstrm = false, sluicegateupstrm = false, spillwaydownstrm = false, sluicegatedownstrm = false;
    bool winddriving = false;
    float flowspill = 0, flowspill0 = 0, flowspillupstrm = 0, flowspilldownstrm = 0;
    // Counts of the series and tables (as read; the tables are empty for a count <= 0).
    int32_t num_resvr = 0, num_downstore = 0, num_zsupstrm = 0, num_zsdownstrm = 0, num_upflowin = 0,
            num_dsflowin = 0, num_auxoverflow = 0, num_spill = 0, num_sluice = 0, num_spillupstrm = 0,
            num_sluiceupstrm = 0, num_spilldownstrm = 0, num_sluicedownstrm = 0, num_wave = 0, num_wind = 0;
    // Series and tables of the water-body cards (sized by their card's count).
    std::vector<float> resvr_zs, resvr_vol, resvr_area, downstore_zs, downstore_vol, downstore_area;
    std::vector<float> zsupstrm_time, zsupstrm_zs, zsdownstrm_time, zsdownstrm_zs;
    std::vector<float> upflowintime, upflowindis, dsflowintime, dsflowindis, auxoverflowtime, auxoverflowdis;
    std::vector<float> spillelev, spillwidth, spillcoef, sluiceelev, sluicearea, sluicecoef;
    std::vector<float> spillupstrmelev, spillupstrmwidth, spillupstrmcoef, sluiceupstrmelev, sluiceupstrmarea,
        sluiceupstrmcoef;
    std::vector<float> spilldownstrmelev, spilldownstrmwidth, spilldownstrmcoef, sluicedownstrmelev,
        sluicedownstrmarea, sluicedownstrmcoef;
    std::vector<float> wavetime, waveheightseries, waveperiodseries, waveangleseries;
    std::vector<float> windtime, windspeedseries, windangleseries;
};

void dlb_pack(const dlb_state& s, dlb_slot& slot);
void dlb_unpack(const dlb_slot& slot, dlb_state& s);

namespace mod_dlbreach {
extern dlb_state dlb;                // the state the driver works on
extern std::vector<dlb_slot> dlb_a;  // slots; slot k is dlb_a[k - 1]
extern std::vector<int32_t> breach_slot;  // slot of breach k at index k - 1 (0: none yet)
// The model as a whole-step save slot of the run holds it.
struct saved_model {
    bool is_saved = false;
    dlb_state dlb;
    std::vector<dlb_slot> slots;
    std::vector<int32_t> breach_slot;
};
extern std::vector<saved_model> saved_a;  // save slot s at index s - 1
}  // namespace mod_dlbreach

void dlbreach_mod_alloc(int n);
void dlbreach_mod_pack(int k);
void dlbreach_mod_unpack(int k);

}  // namespace wep
