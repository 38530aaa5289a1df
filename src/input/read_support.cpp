// Shared conventions of the readers of the text run files.
#include "input/read_support.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "core/text.h"
#include "core/state_reset.h"

namespace wep::read_support {

std::string location_line(std::string_view rs, std::string_view reach) {
    return " at river station " + fit(rs, 8) + " in reach " + fit(reach, 16);
}

std::string position_line(const IoError& e) {
    if (const auto* f = dynamic_cast<const FieldError*>(&e))
        return " File " + f->file() + ", line " + std::to_string(f->line()) + ", column " +
               std::to_string(f->column()) + ": unreadable field \"" + f->text() + "\"";
    // The file layer's text ends in ": <file>"; what comes before it says where the read stopped.
    std::string what = e.what();
    const std::string tail = ": " + e.file();
    if (what.size() > tail.size() && what.compare(what.size() - tail.size(), tail.size(), tail) == 0) {
        what.resize(what.size() - tail.size());
        return " File " + e.file() + ": " + what;
    }
    return " File " + e.file();
}

namespace {
// Line count of a file, kept per path as long as its size and time stamp stay the same.
struct LineCount {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time{};
    long lines = 0;
};
std::map<std::string, LineCount> file_lines_known;  // line counts by path
WEP_KEEP_INITIAL(file_lines_known);

long file_lines(const std::string& path) {
    auto& known = file_lines_known;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return 0;
    const auto time = std::filesystem::last_write_time(path, ec);
    auto it = known.find(path);
    if (it != known.end() && it->second.size == size && it->second.time == time) return it->second.lines;
    std::ifstream in(path, std::ios::binary);
    long lines = 0;
    char last = '\n';
    char buf[65536];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        const std::streamsize n = in.gcount();
        for (std::streamsize k = 0; k < n; ++k)
            if (buf[k] == '\n') ++lines;
        last = buf[n - 1];
    }
    if (last != '\n') ++lines;  // a last line without its end-of-line character
    known[path] = LineCount{size, time, lines};
    return lines;
}
}  // namespace

long lines_left(const TextFile& f) { return std::max(0L, file_lines(f.path()) - f.line_number()); }

long count_room(const TextFile& f, long per_line) { return std::max(per_line, 1L) * (lines_left(f) + 1); }

void stop_on_io_error(const IoError& e) {
    std::vector<std::string> lines;
    if (dynamic_cast<const EndOfFile*>(&e))
        lines.push_back(" Error: unexpected end of file while reading");
    else if (dynamic_cast<const FieldError*>(&e))
        lines.push_back(" Error: unreadable item while reading");
    else
        lines.push_back(std::string(" Error: ") + e.what());
    lines.push_back(position_line(e));
    mod_writ::error_stop(lines);
}

void stop_on_field_error(std::vector<std::string> block, const IoError& e) {
    block.push_back(position_line(e));
    mod_writ::error_stop(block);
}

}  // namespace wep::read_support
