// The one output sink for host lines (standard output by default).
//
//   OutputSink       interface: write one line (the sink adds the newline) and flush
//   StdoutSink       standard output, flushed after every line so the host sees it at once
//   StringSink       collects lines in memory (tests)
//   output_sink()    the current sink; set_output_sink(p) replaces it (nullptr restores stdout)
//   host_line(text)  writes one line to the current sink
#pragma once

#include <string>
#include <string_view>

namespace wep {

class OutputSink {
public:
    virtual ~OutputSink() = default;
    virtual void line(std::string_view text) = 0;
    virtual void flush() {}
};

class StdoutSink final : public OutputSink {
public:
    void line(std::string_view text) override;
    void flush() override;
};

class StringSink final : public OutputSink {
public:
    void line(std::string_view text) override {
        text_.append(text);
        text_.push_back('\n');
    }
    const std::string& text() const { return text_; }
    void clear() { text_.clear(); }

private:
    std::string text_;
};

OutputSink* output_sink();
void set_output_sink(OutputSink* sink);
inline void host_line(std::string_view text) { output_sink()->line(text); }

}  // namespace wep
