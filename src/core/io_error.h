// Errors of the file layer. Readers catch them and end the run through the
// failure path with a message naming the file and the record.
//
//   IoError        a file could not be opened, read or written (missing file, short read)
//   EndOfFile      a read ran past the end of a file
//   FieldError     a fixed-column field does not hold a value of its kind
#pragma once

#include <stdexcept>
#include <string>

namespace wep {

class IoError : public std::runtime_error {
public:
    IoError(const std::string& file, const std::string& what)
        : std::runtime_error(what + ": " + file), file_(file) {}
    const std::string& file() const { return file_; }

private:
    std::string file_;
};

class EndOfFile : public IoError {
public:
    using IoError::IoError;
};

class FieldError : public IoError {
public:
    FieldError(const std::string& file, long line, int column, const std::string& text)
        : IoError(file, "read error at line " + std::to_string(line) + ", column " + std::to_string(column) +
                            " (field \"" + text + "\")"),
          line_(line), column_(column), text_(text) {}
    long line() const { return line_; }
    int column() const { return column_; }
    const std::string& text() const { return text_; }

private:
    long line_;
    int column_;
    std::string text_;
};

}  // namespace wep
