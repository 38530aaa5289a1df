// Shared conventions of the readers of the text run files.
#include "input/read_support.h"

#include "core/text.h"

namespace wep::read_support {

std::string location_line(std::string_view rs, std::string_view reach) {
    return " at river station " + fit(rs, 8) + " in reach " + fit(reach, 16);
}

std::string position_line(const IoError& e) {
    if (const auto* f = dynamic_cast<const FieldError*>(&e))
        return " File " + f->file() + ", line " + std::to_string(f->line()) + ", column " +
               std::to_string(f->column()) + ": unreadable field \"" + f->text() + "\"";
    return " File " + e.file();
}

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
