// The host protocol: status lines with per-routine suppression of repeats,
// message lines from the shared buffer, and the failure ending.
#include "services/host_protocol.h"

#include <cmath>
#include <vector>

#include "core/fortran_format.h"
#include "core/output_sink.h"
#include "core/run_stop.h"
#include "core/text.h"
#include "services/mod_writ.h"
#include "core/state_reset.h"

namespace wep {

namespace {

// One status routine's state: the last line it sent. It starts as a text that no
// built line can equal (a built line is blank-padded to the buffer width, this
// one is empty), so the first call always sends.
// The line is built in a kept buffer that trades places with the last one, and sent
// from a kept buffer: once both have grown to the width, a call allocates nothing.
struct StatusChannel {
    std::string last;
    std::string line;
    std::string out;  // the line as sent
    void send(std::string_view keyword, std::string_view value) {
        line.assign(keyword);
        line.append(value.substr(0, len_trim(value)));
        line.resize(status_line_width, ' ');
        if (line == last) return;
        out.assign(1, ' ');
        out.append(std::string_view(line).substr(0, len_trim(line)));
        host_line(out);
        last.swap(line);
    }
};

enum Channel {
    ch_simtime, ch_absdate, ch_abstime, ch_iter, ch_iter2d, ch_simulation_text, ch_progress, ch_simprogress,
    ch_pfprogress, ch_simulation_count, ch_nodetype, ch_river, ch_reach, ch_rs, ch_iboper, ch_ib, ch_count
};

StatusChannel channels[ch_count];

void send_profile_line(std::string_view keyword, std::string_view value) {
    std::string line(keyword);
    line += rtrim(value);
    line = fit(line, profile_line_width);
    std::string out = " ";
    out += rtrim(line);
    host_line(out);
}

// I8 without its leading blanks ("********" when it does not fit).
std::string i8_trimmed(int32_t v) { return ltrim(fmt::I(v, 8)); }

bool finishing = false;  // guards the failure ending against re-entry from the file closing

}  // namespace

std::string general_real_text(float value) { return fmt::G0(value); }

std::string f6_3_text(float value) {
    if (std::isnan(value) || std::isinf(value)) return std::string(6, '*');
    return fmt::F(value, 6, 3);
}

void wepappsetsimtime(std::string_view text) { channels[ch_simtime].send("SIMTIME= ", text); }
void wepappsetabsdate(std::string_view text) { channels[ch_absdate].send("ABSDATE= ", text); }
void wepappsetabstime(std::string_view text) { channels[ch_abstime].send("ABSTIME= ", text); }
void wepappsetiter(std::string_view text) { channels[ch_iter].send("ITER= ", text); }
void wepappset2diter(std::string_view text) { channels[ch_iter2d].send("ITER2D= ", text); }
void wepappsimulation(std::string_view text) { channels[ch_simulation_text].send("SIMULATION= ", text); }
void wepappsetprogress(float value) { channels[ch_progress].send("PROGRESS= ", general_real_text(value)); }
void wepappsetsimprogress(float value) { channels[ch_simprogress].send("SIMPROGRESS= ", f6_3_text(value)); }
void wepappsetpfprogress(float value) { channels[ch_pfprogress].send("PFPROGRESS= ", f6_3_text(value)); }
void wepappsetsimulation(int32_t i, int32_t n) {
    channels[ch_simulation_count].send("SIMULATION= ", i8_trimmed(i) + "/" + i8_trimmed(n));
}
void wepappsetnodetype(std::string_view text) { channels[ch_nodetype].send("NODETYPE= ", text); }
void wepappsetriver(std::string_view text) { channels[ch_river].send("RIVER= ", text); }
void wepappsetreach(std::string_view text) { channels[ch_reach].send("REACH= ", text); }
void wepappsetrs(std::string_view text) { channels[ch_rs].send("RIVERSTATION= ", text); }
void wepappsetiboper(std::string_view text) { channels[ch_iboper].send("IBOPER= ", text); }
void wepappsetib(std::string_view text) { channels[ch_ib].send("IB= ", text); }
void wepappsetprofile(std::string_view name) { send_profile_line("PROFNAME= ", fit(name, 16)); }
void wepappsetprofileoperation(std::string_view description) {
    send_profile_line("PROFDESCR= ", fit(description, 80));
}

void wepapplines(int n) {
    // The buffer holds 20 lines; a larger count sends the 20 there are.
    if (n > mod_writ::line_a_count) n = mod_writ::line_a_count;
    for (int i = 1; i <= n; ++i) host_line(rtrim(static_cast<const mod_writ::MessageLines&>(mod_writ::line_a)(i)));
}

void wepappwrite(std::string_view text) { host_line(rtrim(fit(text, profile_line_width))); }

void wepapperror(std::span<const std::string> lines) {
    for (const std::string& l : lines) host_line(" " + fit(l, status_line_width));
}

void wepappfinished(bool /*is_ok*/, std::string_view /*message*/) {
    // A failure while closing the files stops the run through this routine again;
    // the second pass must not close the files a second time.
    const bool first = !finishing;
    struct Guard {
        bool own;
        ~Guard() {
            if (own) finishing = false;
        }
    } guard{first};
    finishing = true;
    if (first && host_hooks::close_run_files) {
        // A close that fails has written its own lines and stops the run: the run is
        // stopping already, and the ending below must still reach the host.
        try {
            host_hooks::close_run_files();
        } catch (const RunStop&) {
        }
    }
    mod_writ::mwr_l_all(1);
    mod_writ::line_a(1) = "FONT= RED LARGE";
    mod_writ::line_a(2) = "";
    mod_writ::line_a(3) = "Unsteady flow encountered an error.";
    mod_writ::line_a(4) = "";
    mod_writ::line_a(5) = "FONT= NORMAL";
    mod_writ::mwr_l_all(5);
    output_sink()->flush();
}

bool wepapp_is_finishing() { return finishing; }

void reset_host_protocol() {
    for (StatusChannel& c : channels) c.last.clear();
    finishing = false;
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(channels, finishing);  // host_hooks::close_run_files: model_services/close_files.cpp sets and registers it
}  // namespace wep
