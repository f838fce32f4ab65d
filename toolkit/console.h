// The console of a run: progress lines written straight to a file descriptor with write(2), a
// line at a time, so that they show as the run goes.
//
// A console that fails (a reader that has gone away, a full device, a closed descriptor) costs
// the run nothing but its lines: the first failure and its reason are kept, later lines are
// dropped, and the run goes on to write every file. The driver reports the failure once at the
// end, as the one diagnostic of the run.
#pragma once
#include <array>
#include <ostream>
#include <streambuf>
#include <string>

namespace nb {

class ConsoleBuffer : public std::streambuf {
public:
    explicit ConsoleBuffer(int fd);
    ~ConsoleBuffer() override;
    ConsoleBuffer(const ConsoleBuffer&) = delete;
    ConsoleBuffer& operator=(const ConsoleBuffer&) = delete;
    // errno of the first write that failed, 0 while every byte went out.
    int error() const { return error_; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    void put(char c);
    void drain();
    int fd_;
    int error_ = 0;
    std::array<char, 4096> buffer_{};
    std::size_t used_ = 0;
};

// A std::ostream on a ConsoleBuffer.
class Console : public std::ostream {
public:
    explicit Console(int fd);

private:
    ConsoleBuffer buffer_;
};

// Flushes `console` and tells whether every line reached it: empty when it did, else the
// condition of the diagnostic, "cannot write the console (<reason>)".
std::string console_failure(std::ostream& console);

// The name under which the diagnostic shows the console.
inline constexpr const char* console_name = "standard output";

}  // namespace nb
