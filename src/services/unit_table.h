// The table of open files by fixed unit number.
//
//   units::open(unit, path, form, status, record_length)   opens a file on a unit
//   units::is_open(unit)       whether a unit holds an open file
//   units::get(unit)           the open file of a unit
//   units::close(unit)         closes a unit; a unit that is not open is left alone
//   units::close_checked(unit) the same, and a failure to write out or close throws IoError
//   units::close_all()         closes every unit
//   units::rename_file(unit, p) moves the open file of a unit to path p (same file system);
//                              the unit stays open on it
//   units::write_line(unit, t) one text line to a unit (6 = standard output, 0 = standard error)
//
// A UnitFile is one of three forms:
//   text     lines; read through TextFile (read-only opens) or written with write_line
//   stream   a plain byte stream without record markers
//   direct   fixed-length binary records counted from 1
// A direct file may hold its records in memory (hold_records): records written and read
// stay in a bounded set of pages and reach the file in record order when the set is full,
// on flush, rewind and close. A run that switches between reading and writing records then
// costs no seek or system call per record. A failed write of held records throws IoError
// from the call that writes them out (flush, or a write or read that needs a page); close
// reports none, as for the stream's own buffer.
// Opens map the statuses as follows: old (read only, a missing file fails),
// replace (created or truncated), keep (created when missing, contents kept,
// positioned at the start). A failed open throws IoError naming the file.
// As with sequential records, a line written to a text file ends the file there:
// a kept text file written from its start loses its former tail.
// Paths are opened as given; nothing is ever passed to a shell.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/field_reader.h"
#include "core/io_error.h"

namespace wep {

enum class UnitForm { text, stream, direct };
enum class OpenStatus { old, replace, keep };

class UnitFile {
public:
    UnitFile(int unit, std::string path, UnitForm form, OpenStatus status, int record_length);
    // Held records are written out (as the stream's buffer is, a failure is not reported).
    ~UnitFile();
    UnitFile(const UnitFile&) = delete;
    UnitFile& operator=(const UnitFile&) = delete;

    int unit() const { return unit_; }
    const std::string& path() const { return path_; }
    // The file has been moved to path (the open stream keeps writing to it).
    void moved_to(std::string path) { path_ = std::move(path); }
    UnitForm form() const { return form_; }
    OpenStatus status() const { return status_; }
    int record_length() const { return record_length_; }

    // Text files opened read only: the line reader.
    TextFile& text_in();
    // Text files opened for writing: one line, end of line added.
    void write_line(std::string_view line);
    // Stream files: bytes at the current position.
    void write_bytes(const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> read_bytes(std::size_t n);
    // Direct files: record rec (from 1) of record_length bytes (shorter data is padded with zeros).
    void write_record(long rec, const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> read_record(long rec);
    // Back to the start of the file.
    void rewind();
    // Writes out held records and hands the buffered bytes to the system; a failure throws IoError.
    void flush();
    // Writes out held records (a failure is not reported, as for the stream's buffer) and closes.
    void close();
    // Writes out held records and the stream's buffer and closes; a failure of either or of the
    // close itself (a full disk) throws IoError naming the file, which is closed all the same.
    void close_checked();
    // Direct files: hold up to max_pages pages of page_records records in memory (0: none;
    // held records are written out first).
    void hold_records(std::size_t max_pages, std::size_t page_records = 64);

private:
    int unit_;
    std::string path_;
    UnitForm form_;
    OpenStatus status_;
    int record_length_;
    std::unique_ptr<TextFile> reader_;  // text, read only
    std::fstream io_;                   // every other kind
    bool cut_on_write_ = false;         // text file at its start: the next line ends the file
    // Direct files: the record the stream stands at after the last record written (0: not
    // known). A record written there needs no seek: a seek always hands the buffered bytes to
    // the system (and drops the bytes read ahead), so records written in order would
    // otherwise cost one write call each.
    long next_write_rec_ = 0;
    long next_read_rec_ = 0;  // the same for records read in order

    // Held records: page p holds records p * page_records + 1 ... (p + 1) * page_records.
    struct page {
        std::vector<uint8_t> bytes;   // page_records records
        std::vector<bool> written;    // records to write out
        bool dirty = false;
    };
    long held_end_ = 0;  // the last record of the file with the held records in it
    std::streamoff file_bytes_ = 0;  // bytes of the file (held records not counted), known while holding
    std::map<long, page> pages_;
    std::size_t max_pages_ = 0;
    std::size_t page_records_ = 64;
    page& page_of(long rec);
    void write_out();
    void put_record(long rec, const uint8_t* bytes);
    std::vector<uint8_t> get_record(long rec);
    void drop_held();
};

namespace units {

UnitFile& open(int unit, const std::string& path, UnitForm form, OpenStatus status, int record_length = 0);
bool is_open(int unit);
UnitFile& get(int unit);
void close(int unit);
// As close, but a failure to write out what the file holds or to close it throws IoError
// naming the file; the unit is closed and out of the table either way.
void close_checked(int unit);
void close_all();
// Moves the open file of a unit to path, replacing a file of that name; a failure throws
// IoError naming both paths and leaves the unit on its file.
void rename_file(int unit, const std::string& path);
// One text line to a unit: unit 6 is standard output (the host sink), unit 0 the
// standard error stream, any other unit an open text file.
void write_line(int unit, std::string_view line);

}  // namespace units

}  // namespace wep
