// The one output sink for host lines (standard output by default).

#include "core/output_sink.h"

#include <cstdio>
#include "core/state_reset.h"

namespace wep {

namespace {
StdoutSink g_stdout;
OutputSink* g_sink = &g_stdout;
}  // namespace

void StdoutSink::line(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void StdoutSink::flush() { std::fflush(stdout); }

OutputSink* output_sink() { return g_sink; }
void set_output_sink(OutputSink* sink) { g_sink = sink ? sink : &g_stdout; }

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL_HOOKS(g_sink, g_stdout);
}  // namespace wep
