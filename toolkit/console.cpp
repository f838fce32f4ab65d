/*
 * Gathers characters in a fixed buffer and writes them out at a newline, when the buffer is full,
 * on a flush and on destruction. Both stream entry points go through put, and drain alone calls
 * write.
 */
#include "toolkit/console.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace nb {

ConsoleBuffer::ConsoleBuffer(int fd) : fd_(fd) {}

ConsoleBuffer::~ConsoleBuffer() { drain(); }

void ConsoleBuffer::drain() {
    std::size_t done = 0;
    // One write may take only part of the bytes, so the loop resumes at done.
    while (error_ == 0 && done < used_) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, used_ - done);
        if (n > 0) done += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR) continue;
        else error_ = n < 0 ? errno : EIO;
    }
    used_ = 0;
}

void ConsoleBuffer::put(char c) {
    if (error_ != 0) return;  // the console is gone: the line is dropped, the run goes on
    buffer_[used_++] = c;
    if (c == '\n' || used_ == buffer_.size()) drain();
}

ConsoleBuffer::int_type ConsoleBuffer::overflow(int_type c) {
    if (!traits_type::eq_int_type(c, traits_type::eof())) put(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
}

std::streamsize ConsoleBuffer::xsputn(const char* s, std::streamsize n) {
    for (std::streamsize k = 0; k < n; ++k) put(s[k]);
    return n;
}

// Reports success even after a failure, which is kept in error_ for console_failure.
int ConsoleBuffer::sync() {
    drain();
    return 0;
}

// The base is built before buffer_, so the buffer is attached afterwards.
Console::Console(int fd) : std::ostream(nullptr), buffer_(fd) { rdbuf(&buffer_); }

std::string console_failure(std::ostream& console) {
    console.flush();
    if (const auto* b = dynamic_cast<const ConsoleBuffer*>(console.rdbuf()); b && b->error() != 0)
        return std::string("cannot write the console (") + std::strerror(b->error()) + ")";
    if (!console) return "cannot write the console";
    return {};
}

}  // namespace nb
