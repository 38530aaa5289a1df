// Geometry of a store file, the file table of an open file, and the library-wide state
// every open file shares.
//
//   FileTable        1-based view of a caller's file table `ifltab` (at least 382 words)
//   zgetrw, zgetad   address -> record and word; record and word -> address
//   zincbk           steps a date by one block (day, month, year, decade, century)
//   zmovwd           copies n words
//   zswap            one word byte-reversed
//   zdswap           exchanges the two words of each double-precision value
//   file_byte_shift, pack_text, unpack_text, file_byte, set_file_byte
//                    characters packed 4 to a word in the storage order of a file: byte 1
//                    is the first byte of the word on disk, in either byte order
//   zinit            the library initialiser (first call of zopen, zinqir or zset)
//
// Words are 4-byte signed integers; the file is an array of words addressed from 1. A
// record is 127 words: record r holds addresses (r-1)*127+1 .. r*127 and lies on disk in
// the 512 bytes from byte (r-1)*512 (its 127 words, then one filler word written as 0).
// The first 69 words of the file are the permanent section, mirrored in file-table words
// 39..107 while the file is open (file word j = file-table word 38+j).
//
// Words are stored little-endian (the order of this machine and of the project's binary
// streams). A file of the other byte order has every word byte-reversed on each physical transfer
// (file-table word 4 = 1). Its texts and byte-coded areas stay in the order they have on
// disk: the text routines below take the file's swap flag and count byte 1 of a word from
// the end that comes first on disk, so a text read from either kind of file is the text
// that was written.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wep::qvx {

// ---- word and record geometry
inline constexpr int32_t chars_per_word = 4;        // characters packed into one word
inline constexpr int32_t bytes_per_word = 4;        // bytes of one word
inline constexpr int32_t words_per_record = 127;    // words of one record
inline constexpr int32_t bytes_per_record = 512;    // bytes of one record on disk (filler included)
inline constexpr int32_t perm_length = 69;          // words of the permanent section
inline constexpr int32_t bin_length = 127;          // words of one pathname bin
inline constexpr int32_t ifltab_used = 382;         // file-table words the library uses
inline constexpr int32_t ifltab_size = 400;         // file-table words a caller should hold
inline constexpr int32_t table_version = 6;         // file-table word 1 of an open table
inline constexpr int32_t nkey = 24680;              // key constant of the three key words
inline constexpr int32_t info_flag = -9753;         // first word of an information block
inline constexpr int32_t end_of_data = -9630;       // marker after the newest data of a file
inline constexpr int32_t locked_access_eof = -1357; // end-of-file word of a file left locked
inline constexpr int32_t locked_eof_read = 9999999; // end of file assumed for such a file
inline constexpr int32_t max_pathname = 392;        // longest pathname (characters)
inline constexpr int32_t max_part = 64;             // longest pathname part (characters)
inline constexpr int32_t max_units = 200;           // highest unit number reported
inline constexpr double record_factor = 1.007874;   // 128/127: the filler word of every record
inline constexpr const char* file_identifier = "ZQVX";
inline constexpr const char* software_version = "6-WH";

// ---- file-table positions (1-based)
namespace ft {
inline constexpr int version = 1;       // table version 6
inline constexpr int version_code = 2;  // 100 * code(3rd char) + code(4th char) of the file's version text
inline constexpr int key1 = 3;          // key word (NKEY while open)
inline constexpr int swap = 4;          // 1: the file has the other byte order
inline constexpr int dswap = 5;         // 1: double-precision words are exchanged as well
inline constexpr int unit = 6;          // unit number reported to callers
inline constexpr int handle = 7;        // operating-system file handle
inline constexpr int serial = 8;        // open serial number
inline constexpr int remote = 9;        // remote flag (never set)
inline constexpr int name = 10;         // file name, 64 characters in words 10..25
inline constexpr int name_words = 16;
inline constexpr int kmult = 26;        // access mode: 1 read only, 2 multi-user, 3 when needed, 4 exclusive, 6 closing
inline constexpr int memory = 27;       // 1 for a memory-resident file
inline constexpr int klock = 28;        // lock state: 1 unlocked, 2 locked
inline constexpr int lock2_held = 29;   // 1 while this process holds lock word 2
inline constexpr int lock_base = 30;    // byte offset of the lock record
inline constexpr int max_record = 31;   // highest record written to disk so far
inline constexpr int high_water = 32;   // end of file at open or last lock, raised by writes beyond it
inline constexpr int stamped = 33;      // 1 once the last-write date and time are stamped
inline constexpr int read_only = 34;    // read-only flag
inline constexpr int status = 35;       // status of the last operation
inline constexpr int perm = 39;         // first word of the permanent section (39..107)
inline constexpr int key2 = 108;        // key word
inline constexpr int lookup = 109;      // lookup state of the last pathname search (109..117)
inline constexpr int last_type = 110;   // data type of the last record found
inline constexpr int last_path = 118;   // last pathname handled, 98 words (118..215)
inline constexpr int reader = 216;      // piece reader state (216..260)
inline constexpr int comp_window = 307; // window of the compression-settings table (307..381)
inline constexpr int key3 = 382;        // key word
}  // namespace ft

// ---- permanent-section positions, as file-table words (file word = position - 38)
namespace pm {
inline constexpr int ident = 39;           // "ZQVX"
inline constexpr int nrec = 40;            // records stored
inline constexpr int last_tag = 41;        // last automatic tag number
inline constexpr int size_class = 42;      // size class 1..9
inline constexpr int file_version = 43;    // version text of the creating software, 4 characters
inline constexpr int eof = 44;             // end-of-file address: the next free word
inline constexpr int dead = 45;            // dead words
inline constexpr int create_date = 46;     // creation date, 7 characters (46..47)
inline constexpr int write_date = 48;      // date of last write, 7 characters (48..49)
inline constexpr int write_time = 50;      // time of last write, 8 characters (50..51)
inline constexpr int hash_size = 53;       // hash table size H
inline constexpr int table_kind = 54;      // 1 dynamic, 2 stable
inline constexpr int bins_per_block = 55;  // bins per bin block
inline constexpr int bins_left = 56;       // bins left in the current block (0 for a stable table)
inline constexpr int bin_words = 57;       // bin length 127
inline constexpr int first_bin = 58;       // address of the first pathname bin
inline constexpr int next_bin = 59;        // dynamic: next free bin; stable: last bin
inline constexpr int tag_scheme = 60;      // tag scheme, eight (kind, position) pairs (60..75)
inline constexpr int bins_used = 76;       // bins in use
inline constexpr int hash_used = 77;       // hash codes in use
inline constexpr int counters = 78;        // further counters of record writing (78..80)
inline constexpr int settings_addr = 81;   // address of the compression-settings table
inline constexpr int settings_len = 82;    // its length in words
inline constexpr int irr_blocks = 83;      // 100, then 84..88 200 each in a new file
inline constexpr int part_lengths = 91;    // longest part lengths A..F, six bytes in 91..92
inline constexpr int collection = 93;      // 1 once a collection pathname was stored
inline constexpr int last = 107;           // last word of the section
}  // namespace pm

// 1-based view of a caller's file table.
class FileTable {
public:
    explicit FileTable(std::span<int32_t> words);
    int32_t& operator()(int i) {
#ifdef WEP_BOUNDS_CHECK
        check(i);
#endif
        return w_[static_cast<std::size_t>(i - 1)];
    }
    // n words from position i.
    std::span<int32_t> words(int i, int n) { return w_.subspan(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(n)); }
    std::span<int32_t> all() { return w_; }
    bool swapped() { return (*this)(ft::swap) == 1; }

private:
    void check(int i) const;
    std::span<int32_t> w_;
};

// ---- address conversions
struct RecordWord {
    int32_t record;  // record number from 1
    int32_t word;    // word in the record, 1..127
};
RecordWord zgetrw(int32_t address);
int32_t zgetad(int32_t record, int32_t word);

// ---- date stepping by blocks: kind +-1 day, +-2 month, +-3 year, +-4 ten years,
// +-5 a hundred years; other kinds change nothing. Returns the new date's day number
// through `jul`.
void zincbk(int32_t kind, int32_t& jul, int32_t& year, int32_t& month, int32_t& day);

// ---- word moves and swaps
void zmovwd(std::span<const int32_t> from, std::span<int32_t> to, int32_t n);
int32_t zswap(int32_t word);
void zdswap(std::span<int32_t> words, int32_t n);

// ---- characters in words, in the storage order of a file (swapped: the file's words are
// byte-reversed in memory)
int file_byte_shift(int k, bool swapped);  // bit shift of byte k (1..4) of a word
int32_t pack_word(std::string_view four, bool swapped);
void pack_text(std::string_view text, std::span<int32_t> words, bool swapped);  // blank-padded
std::string unpack_text(std::span<const int32_t> words, int nchars, bool swapped);
int32_t file_byte(std::span<const int32_t> words, int pos, bool swapped);  // byte pos (1-based) 0..255
void set_file_byte(std::span<int32_t> words, int pos, int32_t value, bool swapped);

// ---- library-wide state

// Derived constants and counters (zqvxnz).
struct zqvxnz_block {
    bool initialised = false;       // zinit has run (first-call flag zqvxfz)
    int32_t unit_counter = 70;      // last unit number handed out
    int32_t open_serial = 0;        // files opened by this process
    int32_t read_only_writes = 0;   // write attempts on read-only files so far
};

// Messages and errors (zqvxmz).
struct zqvxmz_block {
    int32_t unit = 6;               // message unit (6: standard output)
    int32_t level = 4;              // message level
    bool col80 = false;             // 80-column short reports
    int32_t last_error = 0;         // last error number
    std::string error_text = std::string(132, ' ');  // last error text
    bool abort_on = true;           // the error stop ends the program
};

// Requests for the next open or the next write, and standing switches (zqvxlz).
struct zqvxlz_block {
    // next open
    bool exclusive = false;         // EXCL / WLOC
    bool multi_user = false;        // MULT
    bool read_only = false;         // READ ON
    int32_t unit = 0;               // UNIT / FILN (0: none)
    bool handle_unit = false;       // HAND ON: the unit number becomes the handle
    bool memory = false;            // MEMO ON
    int32_t memory_array = 0;       // its memory-array number
    bool size_set = false;          // SIZE given
    std::string size_name = std::string(12, ' ');  // SIZE name
    int32_t size_records = 0;       // SIZE number of records
    int32_t size_class = 0;         // HSIZ (0: none)
    int32_t table_kind = 0;         // TABL: 0 none, 1 dynamic, 2 stable
    bool create_date_set = false;   // FDAT given
    std::string create_date = std::string(12, ' ');  // FDAT text
    // next write
    int32_t precision = 0;          // PREC
    bool tolerance_on = false;      // TOL on
    float tolerance = 0.0f;         // 0.6 / 10^n
    std::string tag = std::string(12, ' ');   // TAG
    int32_t record_version = 0;     // RVER
    std::string record_date = std::string(10, ' ');  // RDAT
    std::string record_time = std::string(10, ' ');  // RTIM
    int32_t zone_offset = 0;        // ZONE offset
    std::string zone_name = std::string(24, ' ');    // ZONE name
    int32_t quality = 0;            // QUAL / FLAG
    bool protect = false;           // PROT
    int32_t data_type = 0;          // TYPE
    bool pseudo_on = false;         // PSEU ON/OFF switch
    int32_t pseudo_value = 0;       // PSEU integer for the next record
    // standing switches
    bool update_time = true;        // UPRT
    bool quality_protect = false;   // QPRO
    int32_t max_pathname = 392;     // LONG: 392 / 80
    int32_t max_part = 64;          // LONG: 64 / 32
    bool map_on = false;            // MAP
    int32_t map_unit = 0;           // MAP / MAPU unit
    bool catalogue_dates = false;   // CCDA
    bool catalogue_twca = false;    // TWCA
    bool compression_on = false;    // COMP
    bool cast = false;              // CAST
    bool squeeze_status = false;    // SQST
    bool large_files = false;       // 8GB
    bool compression_trace = false; // DCDB
    int32_t compression_trace_level = 0;
    int32_t status_block[5] = {0, 0, 0, 0, 0};  // TOTA, CURR, INTE, NERR, MAXE
};

// Texts (zqvxcz).
struct zqvxcz_block {
    std::string program = "Undefi";           // PRGN, 10 characters kept
    std::string date = std::string(7, ' ');   // current date, 7 characters
    std::string time = std::string(8, ' ');   // current time, 8 characters
    std::string last_pathname;                // last pathname accessed (up to 400 characters)
    std::vector<std::pair<int32_t, std::string>> type_codes;  // data-type numbers and 3-letter codes
};

// Information block of the last record read (zqvxiz), filled by the record readers.
struct zqvxiz_block {
    bool valid = false;             // an information block is held
    int32_t precision = 0;
    std::string write_date = std::string(7, ' ');
    std::string write_time = std::string(8, ' ');
    std::string program = std::string(6, ' ');
    int32_t version = 0;
    int32_t zone_offset = 0;
    std::string zone_name = std::string(24, ' ');
    int32_t quality = 0;
    std::string tag = std::string(8, ' ');
};

extern zqvxnz_block zqvxnz;
extern zqvxmz_block zqvxmz;
extern zqvxlz_block zqvxlz;
extern zqvxcz_block zqvxcz;
extern zqvxiz_block zqvxiz;

// Runs the initialiser once per process (state reset: once per test).
void zinit();
// Stamps the current date (7 characters) and time (8 characters) into zqvxcz.
void stamp_now();

}  // namespace wep::qvx
