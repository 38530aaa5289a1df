// Pathnames of the time-series store: every record is keyed by six parts A..F
// written as "/A/B/C/D/E/F/" (seven slashes, parts may be empty).
//
//   zpath     build a pathname from six part texts (never fails: cuts at the limits)
//   zfpn      the same from parts with explicit lengths
//   zupath    positions and lengths of the six parts of a pathname
//   zufpn     split a pathname into six part texts
//   zchkpn    validate a pathname (negative statuses for faults, 6 for NULs made blank)
//   zgpnp     part values from a selection text such as "B=LOC, C=FLOW"
//   zcolpath  the pathname that stands for a whole collection ("C:XXXXXX|...")
//
// Library settings these routines depend on are passed in, not read from the
// library state: the pathname and part length limits (`PathLimits`, 392 and 64 by
// default, 80 and 32 with long pathnames off) and, for zchkpn, the message level
// and the line writer of the store's message unit.
//
// Texts: a text argument is a fixed-length buffer whose length is the size of the
// std::string; an output text keeps its length and is blank-padded or cut.
// Positions are 1-based.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace wep::qvx {

inline constexpr int32_t max_pathname_length = 392;  // longest pathname (characters)
inline constexpr int32_t max_part_length = 64;       // longest part (characters)

// Length limits of the library settings (long pathnames on by default).
struct PathLimits {
    int32_t max_path = max_pathname_length;  // maximum pathname length (characters)
    int32_t max_part = max_part_length;      // maximum part length (characters)
};
inline constexpr PathLimits short_path_limits{80, 32};  // long pathnames switched off

// Writes one line to the store's message unit.
using StoreLineOut = std::function<void(const std::string&)>;

// Begin, end and length of each part (index 0 = part A); status 0 or -1.
struct PathParts {
    std::array<int32_t, 6> begin{};   // position of the part's first character
    std::array<int32_t, 6> end{};     // position of its last character (= begin when empty)
    std::array<int32_t, 6> length{};  // its length (0 when empty)
    int32_t status = 0;               // 0, or -1 when the text is not a pathname
};

// Builds the pathname into `pathname` (its size is the declared output length);
// returns the pathname length.
void zpath(std::string_view a, std::string_view b, std::string_view c, std::string_view d, std::string_view e,
           std::string_view f, std::string& pathname, int32_t& npath, const PathLimits& limits = {});

// Each part with its length (above the part limit: the limit; 0 or less: one blank).
void zfpn(std::string_view a, int32_t na, std::string_view b, int32_t nb, std::string_view c, int32_t nc,
          std::string_view d, int32_t nd, std::string_view e, int32_t ne, std::string_view f, int32_t nf,
          std::string& pathname, int32_t& npath, const PathLimits& limits = {});

PathParts zupath(std::string_view pathname);

// The part texts keep their sizes (cut or blank-padded); `status` is left as the
// caller set it when the pathname is blank.
void zufpn(std::string_view pathname, int32_t npath, std::array<std::string, 6>& parts,
           std::array<int32_t, 6>& lengths, int32_t& status);

// NUL characters of the first `npath` characters are made blanks in `pathname`.
// Messages at message level 3 or more go to `out`.
void zchkpn(std::string& pathname, int32_t npath, int32_t& status, int32_t message_level = 0,
            const StoreLineOut& out = {});

// `lengths` in: -2 marks a part that may not be selected; out: lengths, -1 for a
// part not given, -10 in lengths[0] when nothing was selected.
void zgpnp(std::string_view selection, std::array<std::string, 6>& parts, std::array<int32_t, 6>& lengths);

// `collection` is written only when the flag comes back 1.
void zcolpath(std::string_view pathname, int32_t npath, std::string& collection, int32_t& flag);

}  // namespace wep::qvx
