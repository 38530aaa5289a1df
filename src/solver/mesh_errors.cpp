// Reports that end the run on unusable mesh data of a 2D area.
#include "solver/mesh_errors.h"

#include "core/fortran_format.h"
#include "core/run_stop.h"
#include "core/text.h"
#include "services/host_protocol.h"
#include "services/mod_writ.h"

namespace wep {

namespace {

using mod_writ::line_a;
using mod_writ::mwr_l_all;

using mod_writ::send_block;

// The host gets its failure notice before the throw, because RunStop leaves at once and nothing
// after it would run. The throw is also what keeps the noreturn promise of the reports that end
// here.
[[noreturn]] void finish(const std::string& why) {
    wepappfinished(false, " ");
    throw RunStop(1, why);
}

// The list of items (cells or face points) whose count exceeds the limit: header block,
// the text naming the area and the kind, then the numbers (4 a line when 6 or more).
[[noreturn]] void over_limit(std::string_view area, std::span<const int32_t> counts, int32_t limit,
                             std::string_view items, std::string_view connected) {
    // Four columns wide, so a limit of 8 becomes "   8" and the padding itself separates it from
    // "more than" in the text below.
    const std::string lim = fmt::I(limit, 4);
    send_block({"FONT= RED LARGE", " ", "ERROR with Cell Mesh"});
    send_block({"FONT= RED", " "});
    send_block({"For the 2D Area " + blank_controls(rtrim(area)),
          "there are one (or more) " + std::string(items) + ", that have more than" + lim,
          std::string(connected) + " connected to it.  This is not allowed in WEP.",
          "Please correct the following " + std::string(items == "cell(s)" ? "cells" : "face points") + ":", " "});
    // The total is needed before the first number is written, since it decides between the packed
    // layout and one number a line.
    int32_t over = 0;
    for (int32_t c : counts) over += c > limit ? 1 : 0;
    if (over >= 6) {
        line_a(1) = " ";
        int32_t on_line = 0;
        for (std::size_t j = 0; j < counts.size(); ++j) {
            if (counts[j] <= limit) continue;
            // Trimming drops the four blanks behind the previous number, so each further number
            // ends 12 columns after the last. The cast selects the const accessor for the read.
            line_a(1) = rtrim(static_cast<const mod_writ::MessageLines&>(line_a)(1)) +
                        mesh_number(static_cast<int32_t>(j) + 1);
            // A full line goes out and the buffer is blanked for the next one. With 7 items, four
            // are sent here and three are left for the check after the loop.
            if (++on_line == 4) {
                mwr_l_all(1);
                line_a(1) = " ";
                on_line = 0;
            }
        }
        // Sends a partly filled last line. With 8 items both lines have already gone out and
        // on_line is 0, so no blank line follows.
        if (on_line > 0) mwr_l_all(1);
    } else {
        for (std::size_t j = 0; j < counts.size(); ++j) {
            if (counts[j] <= limit) continue;
            line_a(1) = mesh_number(static_cast<int32_t>(j) + 1);
            mwr_l_all(1);
        }
    }
    finish("2D area " + rtrim(area) + ": " + std::string(items) + " with more than " + std::to_string(limit) + " " +
           std::string(connected));
}

}  // namespace

// The id is widened before the subtraction, so even the smallest 32-bit value cannot overflow. Id
// 1 gives eleven blanks, "0" and four blanks.
std::string mesh_number(int32_t id) { return fmt::I(static_cast<int64_t>(id) - 1, 12) + "    "; }

void err_mod_write(std::string_view context, const std::vector<std::string>& detail) {
    std::vector<std::string> lines;
    const std::string word = rtrim(context);
    // The word is compared after trimming, so a blank-padded context still selects the
    // missing-area text.
    if (word == "GETregId") {
        lines = {"FONT= RED LARGE", " ", "Data for 2D Area is missing.", "Check the Geometry Associations and",
                 "the 2D mesh for problems.", " "};
    } else {
        lines = {std::string(mesh_hdf_line), "Subroutine " + word};
    }
    for (const std::string& d : detail) lines.push_back(blank_controls(d));
    mod_writ::error_stop(lines);
}

void mesh_dataset_stop(std::string_view context, std::string_view dataset, long row, const std::string& what,
                       const std::string& where) {
    std::string line = "dataset \"" + std::string(dataset) + "\"";
    // Row 0 is a real row and is printed; only a negative row leaves the number out.
    if (row >= 0) line += " row " + std::to_string(row);
    err_mod_write(context, {line + ": " + what, "in " + where});
}

void err_mod_write_manning(std::span<const int32_t> info, std::span<const int32_t> marks) {
    const std::size_t nf = info.size() / 2;
    const long nrows = static_cast<long>(marks.size());
    int32_t listed = 0;
    for (std::size_t i = 0; i < nf; ++i) {
        // Face i has its pair at 2i and 2i + 1. A pair (5, 3) covers rows 5, 6 and 7; a count of 0
        // covers none, so that face is never marked.
        const long first = info[2 * i], count = info[2 * i + 1];
        bool marked = false;
        for (long r = first; r < first + count && !marked; ++r)
            marked = r >= 1 && r <= nrows && marks[static_cast<std::size_t>(r - 1)] > 0;
        if (!marked) continue;
        // The count goes on rising after the tenth face while the printing stops, so 12 marked
        // faces give 10 lines and a final text that says 12.
        if (++listed > 10) continue;
        if (listed == 1) {
            send_block({"FONT= RED LARGE", " ", "The Face(s) below have a zero Manning N value", " "});
            send_block({"FONT= RED", " "});
        }
        line_a(1) = mesh_number(static_cast<int32_t>(i) + 1);
        mwr_l_all(1);
    }
    finish("Manning's n not positive on " + std::to_string(listed) + " face(s)");
}

// over_limit compares the text "cell(s)" to choose its wording, so the literal must be the same in
// both places.
void err_mod_write_maxcell(std::string_view area, std::span<const int32_t> face_counts) {
    over_limit(area, face_counts, max_cell_faces, "cell(s)", "faces");
}

void err_mod_write_maxfacepoint(std::string_view area, std::span<const int32_t> cell_counts) {
    over_limit(area, cell_counts, max_node_cells, "face point(s)", "cells");
}

}  // namespace wep
