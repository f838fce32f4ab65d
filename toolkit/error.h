// The one fatal condition of the program: raised where it is found, caught once at the entry.
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

namespace nb {

class FatalError : public std::runtime_error {
public:
    FatalError(std::string condition, std::string file = {}, int line = 0);
    const std::string& condition() const { return condition_; }
    const std::string& file() const { return file_; }
    int line() const { return line_; }

private:
    std::string condition_;
    std::string file_;
    int line_;
};

// "nucbuild: error: <condition>[: <file>[:<line>]]", always one line, built from the parts:
// control characters (a zero byte included) of a name or field quoted in it are shown as
// printable_text shows them, and the place always follows.
std::string diagnostic_line(const FatalError& e);

// "<file>:<line>" (just the file when the line is not known), control characters shown as below:
// the form in which a diagnostic names a place, also inside a condition that names a second one.
std::string source_text(std::string_view file, int line = 0);

// The text with every control character (bytes below 32, and 127) written as "\xNN".
std::string printable_text(std::string_view text);

[[noreturn]] void fatal(std::string condition, std::string file = {}, int line = 0);

// An input beyond a table's capacity: "capacity exceeded: <table> holds at most <capacity>",
// followed by " (<source>)" when a second file (a library read for the record at `file`:`line`)
// is named.
[[noreturn]] void capacity_exceeded(std::string_view table, long capacity, std::string file = {},
                                    int line = 0, std::string_view source = {});

// Memory that ran out (std::bad_alloc) while `building` was being built: "memory ran out while
// building <building>". Raised by the callers that build the large tables and indexes.
[[noreturn]] void memory_ran_out(std::string_view building, std::string file = {}, int line = 0);

// A deck that needs a stage this build does not have yet.
[[noreturn]] void stage_not_built(std::string_view stage, std::string file = {}, int line = 0);

// Where a record came from, for diagnostics.
struct Where {
    std::string file;
    int line = 0;
};

}  // namespace nb
