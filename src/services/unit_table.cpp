// The table of open files by fixed unit number.
#include "services/unit_table.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>

#include "core/output_sink.h"
#include "core/state_reset.h"

namespace wep {

namespace {
std::map<int, std::unique_ptr<UnitFile>> open_units;  // unit number -> its open file
std::map<int, std::unique_ptr<UnitFile>>& table() { return open_units; }

std::string reason() { return errno ? std::string(std::strerror(errno)) : std::string("cannot open"); }
// A failed write of a unit's file, with the system's reason; `at` says where it failed.
IoError write_failure(const std::string& path, int unit, const char* at = "") {
    const std::string why = errno ? " (" + std::string(std::strerror(errno)) + ")" : std::string();
    return IoError(path, "write failed on unit " + std::to_string(unit) + at + why);
}
}  // namespace

UnitFile::UnitFile(int unit, std::string path, UnitForm form, OpenStatus status, int record_length)
    : unit_(unit), path_(std::move(path)), form_(form), status_(status), record_length_(record_length) {
    if (form_ == UnitForm::direct && record_length_ <= 0)
        throw IoError(path_, "direct file on unit " + std::to_string(unit_) + " needs a positive record length");
    if (form_ == UnitForm::text && status_ == OpenStatus::old) {
        reader_ = std::make_unique<TextFile>();
        reader_->open(path_);
        return;
    }
    const auto bin = form_ == UnitForm::text ? std::ios::openmode{} : std::ios::binary;
    errno = 0;
    switch (status_) {
    case OpenStatus::old:
        io_.open(path_, std::ios::in | bin);
        break;
    case OpenStatus::replace:
        io_.open(path_, std::ios::in | std::ios::out | std::ios::trunc | bin);
        break;
    case OpenStatus::keep:
        io_.open(path_, std::ios::in | std::ios::out | bin);
        if (!io_.is_open()) {
            errno = 0;
            io_.clear();
            io_.open(path_, std::ios::in | std::ios::out | std::ios::trunc | bin);
        }
        break;
    }
    if (!io_.is_open()) throw IoError(path_, "cannot open unit " + std::to_string(unit_) + " (" + reason() + ")");
    cut_on_write_ = form_ == UnitForm::text && status_ == OpenStatus::keep;
}

UnitFile::~UnitFile() {
    try {
        if (io_.is_open()) write_out();
    } catch (...) {
        // a destructor reports nothing: a failed write shows in close or flush
    }
}

TextFile& UnitFile::text_in() {
    if (!reader_) throw IoError(path_, "unit " + std::to_string(unit_) + " is not a text file opened for reading");
    return *reader_;
}

void UnitFile::write_line(std::string_view line) {
    if (form_ != UnitForm::text || reader_)
        throw IoError(path_, "unit " + std::to_string(unit_) + " is not a text file opened for writing");
    next_write_rec_ = next_read_rec_ = 0;
    if (cut_on_write_) {
        cut_on_write_ = false;
        io_.flush();
        std::error_code ec;
        std::filesystem::resize_file(path_, static_cast<std::uintmax_t>(io_.tellp()), ec);
        if (ec) throw IoError(path_, "cannot shorten unit " + std::to_string(unit_) + " (" + ec.message() + ")");
    }
    io_.write(line.data(), static_cast<std::streamsize>(line.size()));
    io_.put('\n');
    if (!io_) throw write_failure(path_, unit_);
}

void UnitFile::write_bytes(const std::vector<uint8_t>& bytes) {
    drop_held();
    next_write_rec_ = next_read_rec_ = 0;
    io_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!io_) throw write_failure(path_, unit_);
}

std::vector<uint8_t> UnitFile::read_bytes(std::size_t n) {
    drop_held();
    next_write_rec_ = next_read_rec_ = 0;
    std::vector<uint8_t> b(n);
    io_.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(n));
    if (static_cast<std::size_t>(io_.gcount()) != n) {
        io_.clear();
        throw EndOfFile(path_, "end of file on unit " + std::to_string(unit_));
    }
    return b;
}

void UnitFile::write_record(long rec, const std::vector<uint8_t>& bytes) {
    if (form_ != UnitForm::direct || rec < 1)
        throw IoError(path_, "bad record " + std::to_string(rec) + " on unit " + std::to_string(unit_));
    if (bytes.size() > static_cast<std::size_t>(record_length_))
        throw IoError(path_, "record longer than " + std::to_string(record_length_) + " bytes on unit " +
                                 std::to_string(unit_));
    std::vector<uint8_t> b(bytes);
    b.resize(static_cast<std::size_t>(record_length_), 0);
    if (max_pages_ == 0) {
        put_record(rec, b.data());
        return;
    }
    page& pg = page_of(rec);
    const std::size_t i = static_cast<std::size_t>(rec - 1) % page_records_;
    std::copy(b.begin(), b.end(), pg.bytes.begin() + static_cast<std::ptrdiff_t>(i * b.size()));
    pg.written[i] = true;
    pg.dirty = true;
    held_end_ = std::max(held_end_, rec);
}

std::vector<uint8_t> UnitFile::read_record(long rec) {
    if (form_ != UnitForm::direct || rec < 1)
        throw IoError(path_, "bad record " + std::to_string(rec) + " on unit " + std::to_string(unit_));
    if (max_pages_ == 0) return get_record(rec);
    if (rec > held_end_) throw EndOfFile(path_, "end of file on unit " + std::to_string(unit_));
    page& pg = page_of(rec);
    const std::size_t i = static_cast<std::size_t>(rec - 1) % page_records_;
    const std::size_t len = static_cast<std::size_t>(record_length_);
    const auto from = pg.bytes.begin() + static_cast<std::ptrdiff_t>(i * len);
    return std::vector<uint8_t>(from, from + static_cast<std::ptrdiff_t>(len));
}

// One record straight to the file.
void UnitFile::put_record(long rec, const uint8_t* bytes) {
    io_.clear();
    if (rec != next_write_rec_) io_.seekp(static_cast<std::streamoff>(rec - 1) * record_length_);
    next_write_rec_ = next_read_rec_ = 0;
    io_.write(reinterpret_cast<const char*>(bytes), record_length_);
    if (!io_) throw write_failure(path_, unit_);
    next_write_rec_ = rec + 1;
    file_bytes_ = std::max<std::streamoff>(file_bytes_, static_cast<std::streamoff>(rec) * record_length_);
}

// One record straight from the file.
std::vector<uint8_t> UnitFile::get_record(long rec) {
    const bool in_order = rec == next_read_rec_;
    next_write_rec_ = next_read_rec_ = 0;
    io_.clear();
    if (!in_order) io_.seekg(static_cast<std::streamoff>(rec - 1) * record_length_);
    std::vector<uint8_t> b(static_cast<std::size_t>(record_length_));
    io_.read(reinterpret_cast<char*>(b.data()), record_length_);
    if (io_.gcount() != record_length_) {
        io_.clear();
        throw EndOfFile(path_, "end of file on unit " + std::to_string(unit_));
    }
    next_read_rec_ = rec + 1;
    return b;
}

// The held page of record rec, read from the file when it is not held (what the file has
// of it; the rest zeros, as in a gap the file gets when a later record is written). A full
// set of pages is written out and dropped first.
UnitFile::page& UnitFile::page_of(long rec) {
    const long p = (rec - 1) / static_cast<long>(page_records_);
    auto it = pages_.find(p);
    if (it != pages_.end()) return it->second;
    if (pages_.size() >= max_pages_) {
        write_out();
        pages_.clear();
    }
    const std::size_t len = static_cast<std::size_t>(record_length_);
    page pg;
    pg.bytes.assign(page_records_ * len, 0);
    pg.written.assign(page_records_, false);
    const std::streamoff start = static_cast<std::streamoff>(p) * static_cast<std::streamoff>(page_records_ * len);
    if (start < file_bytes_) {  // a page past the file's end has nothing to read
        next_write_rec_ = next_read_rec_ = 0;
        io_.clear();
        io_.seekg(start);
        io_.read(reinterpret_cast<char*>(pg.bytes.data()), static_cast<std::streamsize>(pg.bytes.size()));
        const std::size_t got = io_.gcount() > 0 ? static_cast<std::size_t>(io_.gcount()) : 0;
        io_.clear();
        std::fill(pg.bytes.begin() + static_cast<std::ptrdiff_t>(got), pg.bytes.end(), uint8_t{0});
    }
    return pages_.emplace(p, std::move(pg)).first->second;
}

// The changed held records to the file in record order, then to the system. They count as
// written out only when the system took them: after a failure they are still to write.
void UnitFile::write_out() {
    bool any = false;
    const std::size_t len = static_cast<std::size_t>(record_length_);
    for (auto& [p, pg] : pages_) {
        if (!pg.dirty) continue;
        for (std::size_t i = 0; i < page_records_; ++i)
            if (pg.written[i])
                put_record(p * static_cast<long>(page_records_) + static_cast<long>(i) + 1, pg.bytes.data() + i * len);
        any = true;
    }
    if (!any) return;
    io_.flush();
    if (!io_) throw write_failure(path_, unit_);
    for (auto& [p, pg] : pages_) {
        if (!pg.dirty) continue;
        pg.written.assign(page_records_, false);
        pg.dirty = false;
    }
}

void UnitFile::hold_records(std::size_t max_pages, std::size_t page_records) {
    if (form_ != UnitForm::direct || page_records == 0)
        throw IoError(path_, "unit " + std::to_string(unit_) + " cannot hold records");
    write_out();
    pages_.clear();
    max_pages_ = max_pages;
    page_records_ = page_records;
    // The records the file has now (a trailing part of one not counted).
    next_write_rec_ = next_read_rec_ = 0;
    io_.clear();
    io_.seekg(0, std::ios::end);
    const std::streamoff size = io_.tellg();
    io_.clear();
    file_bytes_ = std::max<std::streamoff>(size, 0);
    held_end_ = static_cast<long>(file_bytes_ / record_length_);
}

void UnitFile::rewind() {
    if (reader_) {
        reader_->close();
        reader_ = std::make_unique<TextFile>();
        reader_->open(path_);
        return;
    }
    drop_held();
    next_write_rec_ = next_read_rec_ = 0;
    io_.clear();
    io_.seekg(0);
    io_.seekp(0);
    if (form_ == UnitForm::text) cut_on_write_ = true;
}

void UnitFile::flush() {
    if (!io_.is_open()) return;
    write_out();
    // Only this flush's own failure counts: an earlier failed call reported itself (and a
    // read past the end leaves the stream failed without any write failing).
    io_.clear();
    errno = 0;
    io_.flush();
    if (!io_) throw write_failure(path_, unit_);
}

// Held records written out and dropped: the stream's position is the file's again.
void UnitFile::drop_held() {
    if (pages_.empty()) return;
    write_out();
    pages_.clear();
}

// Closing reports no failure (it also runs in the failure ending, which must reach the
// host): a file whose held records matter is flushed before, where a failure stops the run.
void UnitFile::close() {
    if (reader_) reader_->close();
    if (!io_.is_open()) return;
    try {
        write_out();
    } catch (const IoError&) {
        // as for the stream's own buffer: what cannot be written is given up
    }
    pages_.clear();
    io_.close();
}

void UnitFile::close_checked() {
    if (reader_) reader_->close();
    if (!io_.is_open()) return;
    std::exception_ptr failure;
    try {
        write_out();
    } catch (const IoError&) {
        failure = std::current_exception();
    }
    pages_.clear();
    // The stream's close writes out its buffer and closes the file: a failure of either
    // leaves the stream failed.
    io_.clear();
    errno = 0;
    io_.close();
    if (failure) std::rethrow_exception(failure);
    if (io_.fail()) throw write_failure(path_, unit_, " at its close");
}

namespace units {

UnitFile& open(int unit, const std::string& path, UnitForm form, OpenStatus status, int record_length) {
    close(unit);  // a unit opened again closes its former file first
    auto f = std::make_unique<UnitFile>(unit, path, form, status, record_length);
    UnitFile& r = *f;
    table()[unit] = std::move(f);
    return r;
}

bool is_open(int unit) { return table().count(unit) != 0; }

UnitFile& get(int unit) {
    auto it = table().find(unit);
    if (it == table().end()) throw IoError("unit " + std::to_string(unit), "unit is not open");
    return *it->second;
}

void close(int unit) {
    auto it = table().find(unit);
    if (it == table().end()) return;
    it->second->close();
    table().erase(it);
}

void close_checked(int unit) {
    auto it = table().find(unit);
    if (it == table().end()) return;
    std::unique_ptr<UnitFile> f = std::move(it->second);
    table().erase(it);
    f->close_checked();
}

void close_all() {
    for (auto& [u, f] : table()) f->close();
    table().clear();
}

void rename_file(int unit, const std::string& path) {
    UnitFile& f = get(unit);
    std::error_code ec;
    std::filesystem::rename(f.path(), path, ec);
    if (ec) throw IoError(f.path(), "could not be renamed to " + path + ": " + ec.message());
    f.moved_to(path);
}

// A reset closes every file of the table: a new run opens its own.
WEP_KEEP_WITH(open_units, close_all);

void write_line(int unit, std::string_view line) {
    if (unit == 6) {
        host_line(line);
        return;
    }
    if (unit == 0) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
        return;
    }
    get(unit).write_line(line);
}

}  // namespace units

}  // namespace wep
