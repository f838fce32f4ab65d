/*
 * Words fatal conditions and throws them as FatalError. The helpers for capacity, memory and
 * stages build their condition and end in fatal, which does the throwing. The exception keeps
 * condition, file and line apart, so diagnostic_line can later escape the text and add the place,
 * while what() holds the raw text.
 */
#include "toolkit/error.h"

namespace nb {

namespace {
// A line number is added only when there is a file and the number is above 0.
std::string compose(const std::string& condition, const std::string& file, int line) {
    std::string s;
    s.append(condition);
    if (!file.empty()) {
        s.append(": ").append(file);
        if (line > 0) s.append(":").append(std::to_string(line));
    }
    return s;
}
}  // namespace

// The base class is initialized first, so compose reads condition and file before they are moved
// from.
FatalError::FatalError(std::string condition, std::string file, int line)
    : std::runtime_error(compose(condition, file, line)),
      condition_(std::move(condition)),
      file_(std::move(file)),
      line_(line) {}

std::string source_text(std::string_view file, int line) {
    std::string s = printable_text(file);
    if (line > 0) s.append(":").append(std::to_string(line));
    return s;
}

// Built from the parts, never from what(): a zero byte in a quoted field would cut a C string
// there and lose the location that follows it.
std::string diagnostic_line(const FatalError& e) {
    std::string s = "nucbuild: error: " + printable_text(e.condition());
    if (!e.file().empty()) s.append(": ").append(source_text(e.file(), e.line()));
    return s;
}

std::string printable_text(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string s;
    s.reserve(text.size());
    for (const char c : text) {
        // Without the unsigned cast, bytes above 127 could be negative and pass for control
        // characters; as it is, UTF-8 text goes through unchanged.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127) {
            s += "\\x";
            // High half first: a newline, 10, becomes \x0a.
            s += hex[u >> 4];
            s += hex[u & 15];
        } else {
            s += c;
        }
    }
    return s;
}

void fatal(std::string condition, std::string file, int line) {
    throw FatalError(std::move(condition), std::move(file), line);
}

void capacity_exceeded(std::string_view table, long capacity, std::string file, int line, std::string_view source) {
    std::string condition = "capacity exceeded: " + std::string(table) + " holds at most " + std::to_string(capacity);
    if (!source.empty()) condition.append(" (").append(source_text(source)).append(")");
    fatal(std::move(condition), std::move(file), line);
}

void memory_ran_out(std::string_view building, std::string file, int line) {
    fatal("memory ran out while building " + std::string(building), std::move(file), line);
}

void stage_not_built(std::string_view stage, std::string file, int line) {
    fatal("stage not built yet: " + std::string(stage), std::move(file), line);
}

}  // namespace nb
