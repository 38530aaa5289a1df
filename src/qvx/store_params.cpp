// Parameters, messages and errors of the time-series store (see store_params.h).
#include "qvx/store_params.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/fortran_format.h"
#include "core/output_sink.h"
#include "core/run_stop.h"
#include "core/state_reset.h"
#include "core/text.h"
#include "qvx/store_buffers.h"
#include "qvx/store_file_layer.h"
#include "qvx/store_layout.h"
#include "services/host_protocol.h"
#include "services/mod_writ.h"
#include "services/unit_table.h"

namespace wep::qvx {

namespace {

// Turns keyword requests into settings held in shared state, writes message lines, and handles
// errors. One zset call changes one setting; the level, unit and abort switch it stores in zqvxmz
// then steer at_level, zmessage and zabort. zerror prints an explanation suited to the kind of
// failure and hands over to zabort, which either ends the run with an exception or records the
// error and returns. zdebug stands apart and prints file words in several readings side by side.
bool is_on(std::string_view v) { return fit(v, 4) == "ON  "; }
// Three characters are compared here but four in is_on, so "OFFX" still counts as off while "ONE"
// does not count as on.
bool is_off(std::string_view v) { return fit(v, 3) == "OFF"; }

// Callers leave the setting as it was when they come here. Below message level 2 the refusal
// passes without a trace, since zset returns no status.
void illegal_flag(std::string_view keyword, std::string_view cvalue, int32_t ivalue) {
    if (at_level(2))
        zmessage("-----QVX *** ZSET ERROR: Illegal Flag; Flag: " + rtrim(keyword) + "  String: " +
                 rtrim(cvalue) + "  Integer:" + fmt_i(ivalue, 8));
}

// The error stop is writing back what the calls before it wrote: a failure of that
// write-back stops at once instead of writing back again.
bool is_abort_writing_back = false;
WEP_KEEP_INITIAL(is_abort_writing_back);

// Keywords that set one switch of the requests from their value text alone (ON or not).
struct switch_keyword {
    // Exactly four characters, blank-padded as in "8GB ", because zset compares it with a keyword
    // fitted to four.
    const char* key;
    bool zqvxlz_block::*flag;
};
// For these keywords any text other than ON switches the flag off, with no illegal-flag message,
// and the integer is ignored. zset searches this table before its own branches, so a key added
// here hides a branch of the same name.
constexpr switch_keyword switch_keywords[] = {
    {"CCDA", &zqvxlz_block::catalogue_dates},
    {"TWCA", &zqvxlz_block::catalogue_twca},
    {"PROT", &zqvxlz_block::protect},
    {"READ", &zqvxlz_block::read_only},
    {"COMP", &zqvxlz_block::compression_on},
    {"CAST", &zqvxlz_block::cast},
    {"SQST", &zqvxlz_block::squeeze_status},
    {"8GB ", &zqvxlz_block::large_files},
    {"UPRT", &zqvxlz_block::update_time},
    {"QPRO", &zqvxlz_block::quality_protect},
    {"HAND", &zqvxlz_block::handle_unit},
};

}  // namespace

std::string fmt_i(long v, int w) { return fmt::I(v, w); }

bool at_level(int32_t level) { return zqvxmz.level >= level; }

void zmessage(std::string_view line) {
    const int32_t unit = zqvxmz.unit;
    // Unit 6, and a chosen unit that is not open, both fall through to the host, so a message is
    // still delivered.
    if (unit != 6 && units::is_open(unit)) {
        units::write_line(unit, line);
        return;
    }
    host_line(line);
}

void zset(std::string_view keyword, std::string_view cvalue, int32_t ivalue) {
    zinit();
    const std::string key = fit(keyword, 4);
    zqvxlz_block& lz = zqvxlz;
    for (const switch_keyword& w : switch_keywords)
        if (key == w.key) {
            lz.*w.flag = is_on(cvalue);
            return;
        }
    if (key == "PRGN" || key == "PROG") {
        zqvxcz.program = fit(cvalue, 10);
    } else if (key == "MLEV" || key == "MLVL") {
        zqvxmz.level = ivalue;
    } else if (key == "MUNI" || key == "MLFN") {
        if (ivalue >= 1 && ivalue <= 199) zqvxmz.unit = ivalue;
        else illegal_flag(keyword, cvalue, ivalue);
    } else if (key == "TOTA" || key == "CURR" || key == "INTE" || key == "NERR" || key == "MAXE") {
        // The keyword picks the slot of status_block: TOTA 0, CURR 1, INTE 2, NERR 3, MAXE 4. The
        // order must match what readers of the block expect.
        const int k = key == "TOTA" ? 0 : key == "CURR" ? 1 : key == "INTE" ? 2 : key == "NERR" ? 3 : 4;
        lz.status_block[k] = ivalue;
    } else if (key == "PREC") {
        lz.precision = is_off(cvalue) ? 0 : ivalue;
    } else if (key.substr(0, 3) == "TOL") {
        if (is_off(cvalue)) {
            lz.tolerance_on = false;
        } else if (ivalue >= 0 && ivalue <= 8) {
            lz.tolerance_on = true;
            // The tolerance is slightly more than half a unit of the last decimal kept: ivalue 2
            // gives 0.6 / 100 = 0.006, and 0 gives 0.6.
            lz.tolerance = static_cast<float>(0.6 / std::pow(10.0, ivalue));
        } else {
            illegal_flag(keyword, cvalue, ivalue);
        }
    } else if (key == "UNIT" || key == "FILN") {
        if (ivalue >= 1 && ivalue <= 199) lz.unit = ivalue;
        else illegal_flag(keyword, cvalue, ivalue);
    } else if (key == "MAP ") {
        lz.map_on = is_on(cvalue);
        // The unit changes only with ON and a positive integer, so switching on with 0 keeps the
        // unit set earlier, perhaps by MAPU.
        if (lz.map_on && ivalue > 0) lz.map_unit = ivalue;
    } else if (key == "MAPU") {
        lz.map_unit = ivalue;
    } else if (key == "TYPE") {
        lz.data_type = ivalue;
    } else if (key == "80CO") {
        zqvxmz.col80 = is_on(cvalue);
    } else if (key == "EXCL" || key == "WLOC") {
        // The keyword alone sets this switch; the value text is not looked at. MULT works the same
        // way.
        lz.exclusive = true;
    } else if (key == "MULT") {
        lz.multi_user = true;
    } else if (key == "FDAT") {
        lz.create_date_set = true;
        lz.create_date = fit(cvalue, 12);
    } else if (key == "SIZE") {
        const std::string name = fit(cvalue, 12);
        // Only a blank name together with a negative integer cancels the request. A blank name
        // with 0 or more is stored as a request of its own.
        if (name == std::string(12, ' ') && ivalue < 0) {
            lz.size_set = false;
            lz.size_name = std::string(12, ' ');
            lz.size_records = 0;
        } else {
            lz.size_set = true;
            lz.size_name = name;
            lz.size_records = ivalue;
        }
    } else if (key == "HSIZ") {
        // A value outside 1 to 8 is ignored without a message, unlike the unit keywords.
        if (ivalue >= 1 && ivalue <= 8) lz.size_class = ivalue;
    } else if (key == "TABL") {
        lz.table_kind = fit(cvalue, 1) == "S" ? 2 : 1;
    } else if (key == "TAG ") {
        lz.tag = fit(cvalue, 12);
    } else if (key == "RVER") {
        lz.record_version = ivalue;
    } else if (key == "RDAT") {
        lz.record_date = fit(cvalue, 10);
    } else if (key == "RTIM") {
        lz.record_time = fit(cvalue, 10);
    } else if (key == "ZONE") {
        lz.zone_offset = ivalue;
        lz.zone_name = fit(cvalue, 24);
    } else if (key == "QUAL" || key == "FLAG") {
        lz.quality = ivalue;
    } else if (key == "DCDB") {
        // ON with an integer outside 1 to 99 counts as off, and the level is then zeroed, so a
        // non-zero level implies that the trace is on.
        lz.compression_trace = is_on(cvalue) && ivalue >= 1 && ivalue <= 99;
        lz.compression_trace_level = lz.compression_trace ? ivalue : 0;
    } else if (key == "ABOR") {
        zqvxmz.abort_on = !is_off(cvalue);
    } else if (key == "LONG") {
        // Upper-cased and cut to three characters, so "yes" and "True" are accepted here as well
        // as ON.
        const std::string v = upper(fit(cvalue, 3));
        const bool on = v.substr(0, 2) == "ON" || v == "YES" || v == "TRU";
        lz.max_pathname = on ? max_pathname : 80;
        lz.max_part = on ? max_part : 32;
    } else if (key == "MEMO") {
        lz.memory = is_on(cvalue);
        lz.memory_array = lz.memory ? ivalue : 0;
    } else if (key == "PSEU") {
        // Text that is neither ON nor OFF stores the integer and leaves the switch alone, so
        // setting the value and switching on take two calls.
        if (is_on(cvalue)) lz.pseudo_on = true;
        else if (is_off(cvalue)) lz.pseudo_on = false;
        else lz.pseudo_value = ivalue;
    } else {
        illegal_flag(keyword, cvalue, ivalue);
    }
}

// With abort_on set this does not return: it ends in a RunStop exception. Otherwise it returns
// normally, and the caller must itself stop working on the file.
void zabort(std::span<int32_t> ifltab, int32_t code, std::string_view routine, std::string_view message) {
    zmessage(" Error Code" + fmt_i(code, 5) + ",  occurring in function " + rtrim(routine));
    zmessage(" Last Pathname Accessed: " + rtrim(zqvxcz.last_pathname));
    if (zqvxmz.abort_on) {
        // Inside the engine the program end is the run's failure ending: the run's
        // files are closed, the host gets the red ending, and the exit is non-zero.
        // What the calls before this one wrote is written back to the file first (as
        // the release of the lock would have), unless the file table itself is corrupt.
        if (!is_abort_writing_back && code != 50 && ifltab.size() >= static_cast<std::size_t>(ifltab_used) && ifltab[0] == 6) {
            is_abort_writing_back = true;
            // The destructor clears the guard even when the write-back throws. If the flag stayed
            // set, a later error in the same process would skip its write-back.
            struct Done {
                ~Done() { is_abort_writing_back = false; }
            } done;
            FileTable t(ifltab);
            zmessage(" QVX file: " + rtrim(unpack_text(t.words(ft::name, ft::name_words), 64, false)));
            // The buffers go out through zbdump before the file handle is flushed; the other order
            // would leave the dumped words unflushed. The flush status is not examined, as the run
            // is ending anyway.
            if (t(ft::read_only) != 1) {
                zbdump(ifltab, 1);
                int32_t status = 0;
                flushf(t(ft::handle), status);
            }
        }
        mod_writ::line_a(1) = " Error Code" + fmt_i(code, 5) + ",  occurring in function " + rtrim(routine);
        wepappfinished(false, "");
        throw RunStop(1, "time-series store error " + std::to_string(code) + " in " + rtrim(routine));
    }
    // Only the first error is kept until last_error is 0 again, so follow-on failures do not hide
    // the original cause.
    if (zqvxmz.last_error == 0) {
        zqvxmz.last_error = code;
        std::string text = "Error:" + fmt_i(code, 5) + "; " + rtrim(message) + ", detected in " + rtrim(routine);
        zqvxmz.error_text = fit(text, 132);
    }
    // Code 11 records just the status and leaves the access mode alone. Other codes also set the
    // table read-only, which makes a later abort skip the write-back above.
    if (code != 11) {
        zmessage(" ----QVX:  File place in read access mode only.");
        if (ifltab.size() >= static_cast<std::size_t>(ifltab_used)) {
            FileTable t(ifltab);
            t(ft::read_only) = 1;
            t(ft::status) = code;
        }
    } else if (ifltab.size() >= static_cast<std::size_t>(ifltab_used)) {
        FileTable t(ifltab);
        t(ft::status) = code;
    }
}

// Kinds 5, 11 and 100 print their own explanation; any other kind goes to zabort unchanged as the
// error code, with an empty message. As every path ends in zabort, abort_on decides whether
// control comes back.
void zerror(std::span<int32_t> ifltab, int32_t kind, std::string_view routine, std::string_view record_text,
            std::string_view pathname_read, int32_t pathname_length) {
    // An empty table reads as 0 and so is reported as a file not opened.
    const int32_t word1 = ifltab.empty() ? 0 : ifltab[0];
    if (kind == 5) {
        // Kind 5 is split by the table's first word: 7 gives code 300, a version mismatch, while 0
        // gives code 70, not opened.
        if (word1 >= 4 && word1 <= 8) {
            zmessage(" -----QVX***  Error:  Incorrect QVX Version ");
            zmessage(" Version:" + fmt_i(word1, 5) + ",   Called from Subroutine " + rtrim(routine));
            zabort(ifltab, 300, routine, "Incorrect table version");
        } else {
            zmessage(" -----QVX***  Error:  QVX File Not Opened, or Invalid IFLTAB Array ***");
            zmessage(" IFLTAB(1):" + fmt_i(word1, 8) + ",   Called from Subroutine " + rtrim(routine));
            zabort(ifltab, 70, routine, "File not opened");
        }
    } else if (kind == 11) {
        zmessage(" -----QVX***  Error:  QVX Data Base File is Damaged ***");
        zmessage(" A file pointer points to an invalid data area.");
        zmessage(" Record: " + rtrim(record_text));
        zmessage(" Squeeze the file with QVXUTL to recover file");
        zmessage(" Pathname Length supplied:" + fmt_i(pathname_length, 5) + "  Read from file:" +
                 fmt_i(static_cast<long>(rtrim(pathname_read).size()), 5));
        zmessage(" Pathname read: " + rtrim(pathname_read));
        zabort(ifltab, 11, routine, "Damaged File");
    } else if (kind == 100) {
        zmessage(" -----QVX***  Error:  QVX Data Base File is Damaged ***");
        zmessage(" An invalid value was found in the main section of the file.");
        zmessage(" Squeeze the file with QVXUTL to recover file");
        zabort(ifltab, 100, routine, "Bad KTABLE value");
    } else {
        zabort(ifltab, kind, routine, "");
    }
}

void zdebug(std::span<const int32_t> words, int32_t first_address, int32_t n) {
    zmessage("   Address  Rec Word  Offset     Large Int  Char          Real      Small Ints        Bytes");
    // Both limits apply, so an n larger than the span is cut to the words present.
    for (int32_t i = 0; i < n && static_cast<std::size_t>(i) < words.size(); ++i) {
        const int32_t w = words[static_cast<std::size_t>(i)];
        // The block dumped may be one whose address is damaged: the addresses are 64-bit.
        const int64_t address = int64_t{first_address} + i;
        // zgetrw takes a 32-bit address, so anything above INT32_MAX is shown as record 0, word 0
        // instead of being narrowed to a wrong place.
        const RecordWord rw = address <= INT32_MAX ? zgetrw(static_cast<int32_t>(address)) : RecordWord{0, 0};
        const uint32_t u = static_cast<uint32_t>(w);
        std::string chars(4, ' ');
        int bytes[4];
        for (int k = 0; k < 4; ++k) {
            bytes[k] = static_cast<int>((u >> file_byte_shift(k + 1, false)) & 0xFFu);
            // Bytes outside printable ASCII, 32 to 126, become '~', which keeps control characters
            // out of the message line and the column four wide.
            chars[static_cast<std::size_t>(k)] = bytes[k] >= 32 && bytes[k] <= 126 ? static_cast<char>(bytes[k]) : '~';
        }
        const float r = std::bit_cast<float>(w);
        // A top byte of 254 or 255 means a huge negative float, an infinity or a NaN. Small
        // negative integers look like this: -1 is all one bits, a NaN. Twelve '=' keep the column
        // width.
        const std::string real = ((u >> 24) & 0xFFu) > 253 ? std::string(12, '=') : fmt::G(r, 12, 5);
        // The halves are signed and the low one is printed first: the word 65538 shows as 2 and 1,
        // and -2 as -2 and -1.
        const int16_t lo = static_cast<int16_t>(u & 0xFFFFu);
        const int16_t hi = static_cast<int16_t>(u >> 16);
        zmessage(fmt_i(address, 10) + fmt_i(rw.record, 5) + fmt_i(rw.word, 5) + fmt_i(i + 1, 8) + fmt_i(w, 14) +
                 "  " + chars + "  " + real + fmt_i(lo, 8) + fmt_i(hi, 8) + fmt_i(bytes[0], 5) + fmt_i(bytes[1], 4) +
                 fmt_i(bytes[2], 4) + fmt_i(bytes[3], 4));
    }
}

}  // namespace wep::qvx
