// Little-endian binary record streams, field by field.

#include "core/binary_stream.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace wep {

BinaryReader::BinaryReader(const std::string& path) : name_(path) {
    file_.reset(std::fopen(path.c_str(), "rb"));
    // This throw and the ones below are the constructor's only error exits; file_ already owns the
    // handle, so it is closed when one of them unwinds.
    if (!file_) throw IoError(path, "cannot open file for reading");
    struct stat st {};
    // Opening a directory for reading can succeed on POSIX systems, so only a regular file, whose
    // length has a meaning, is let through.
    if (fstat(fileno(file_.get()), &st) != 0 || !S_ISREG(st.st_mode)) throw IoError(path, "cannot read file");
    if (fseeko(file_.get(), 0, SEEK_END) != 0) throw IoError(path, "cannot read file");
    const off_t end = ftello(file_.get());
    if (end < 0) throw IoError(path, "cannot read file");
    size_ = static_cast<std::size_t>(end);
}

const uint8_t* BinaryReader::need(std::size_t n) {
    // The test subtracts instead of adding pos_ + n, so a huge n cannot wrap around. It relies on
    // pos_ <= size_, which this method and seek keep.
    if (n > size_ - pos_)
        throw EndOfFile(name_, "short read: " + std::to_string(n) + " bytes wanted at offset " + std::to_string(pos_) +
                                   ", " + std::to_string(size_ - pos_) + " left");
    if (pos_ < base_ || pos_ - base_ + n > buf_.size()) {
        // outside the window (only a file has one): the window moves to start at pos_
        const std::size_t len = std::min(std::max(n, window), size_ - pos_);
        buf_.resize(len);
        if (fseeko(file_.get(), static_cast<off_t>(pos_), SEEK_SET) != 0 ||
            std::fread(buf_.data(), 1, len, file_.get()) != len) {
            // An empty window keeps later reads from using half-filled bytes; pos_ has not moved.
            buf_.clear();
            throw IoError(name_, "cannot read file");
        }
        base_ = pos_;
    }
    const uint8_t* p = buf_.data() + (pos_ - base_);
    pos_ += n;
    return p;
}

void BinaryReader::seek(std::size_t pos) {
    if (pos > size_) throw EndOfFile(name_, "seek beyond the end to offset " + std::to_string(pos));
    // The window stays as it is; need reloads it if pos falls outside. Seeking to exactly size_ is
    // allowed.
    pos_ = pos;
}

void BinaryWriter::save(const std::string& path) const {
    // The deleter closes the file when a throw leaves early; release() below prevents a second
    // close.
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!f) throw IoError(path, "cannot open file for writing");
    if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), f.get()) != buf_.size())
        throw IoError(path, "cannot write file");
    if (std::fflush(f.get()) != 0) throw IoError(path, "cannot write file");
    // The close hands the last data to the system (a full disk may refuse it there).
    if (std::fclose(f.release()) != 0) throw IoError(path, "cannot write file");
}

}  // namespace wep
