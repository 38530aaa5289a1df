// Reports that end the run when the mesh data of a 2D area cannot be used.
//
//   err_mod_write(context, detail)     "GETregId": the missing-area block; any other word:
//                                      "HDF_ERROR trying to use HDF file" / "Subroutine <word>";
//                                      then the detail lines (what was wrong, where), the
//                                      failure ending (wepappfinished), RunStop(1)
//   err_mod_write_manning(info, marks) the faces whose table has a marked row (Manning's n
//                                      not positive), at most 10 listed; failure ending, RunStop(1)
//   err_mod_write_maxcell(area, counts)  the cells with more than 8 faces; failure ending,
//                                      RunStop(1)
//   err_mod_write_maxfacepoint(area, counts)  the face points with more than 8 cells, in the
//                                      same form; failure ending, RunStop(1)
//   mesh_dataset_stop(context, dataset, row, what, where)   err_mod_write with the line
//                                      naming the dataset, its 0-based row (none when
//                                      negative) and the fault, then "in <where>"
//   mesh_number(id)                    a 1-based id as the file's 0-based number, I12 in a
//                                      16-character text
//
// Module data written: the host message buffer (mod_writ::line_a). Every report closes the
// run's files and sends the red failure ending before it stops, and the run exits non-zero.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wep {

inline constexpr std::string_view mesh_hdf_line = "HDF_ERROR trying to use HDF file";  // first line of err_mod_write
inline constexpr int32_t max_cell_faces = 8;   // faces a cell may have
inline constexpr int32_t max_node_cells = 8;   // cells that may meet at a face point

[[noreturn]] void err_mod_write(std::string_view context, const std::vector<std::string>& detail = {});
// info: per face its first table row (1-based) and its row count, as pairs; marks: per
// table row, > 0 for a row whose Manning's n is not positive.
[[noreturn]] void err_mod_write_manning(std::span<const int32_t> info, std::span<const int32_t> marks);
[[noreturn]] void err_mod_write_maxcell(std::string_view area, std::span<const int32_t> face_counts);
[[noreturn]] void err_mod_write_maxfacepoint(std::string_view area, std::span<const int32_t> cell_counts);

[[noreturn]] void mesh_dataset_stop(std::string_view context, std::string_view dataset, long row,
                                    const std::string& what, const std::string& where);

std::string mesh_number(int32_t id);

}  // namespace wep
