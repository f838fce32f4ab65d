/*
 * Opens input files for line-by-line reading and creates output files that must not exist before.
 * Names pass the plain-name check before the file system is touched, and failures end in fatal()
 * with the file's name or the record that named it. InputText and OutputText each own one stream,
 * and a move empties the source so that the stream is closed once. An output made with
 * Unfinished::Remove also carries its path and identity until close() succeeds; whichever step
 * drops it earlier deletes the file.
 */
#include "toolkit/textfile.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "toolkit/file_names.h"

namespace nb {

namespace {

// An empty fault text means the name is acceptable; otherwise the text becomes the reason given in
// the message.
void check_plain_name(const std::string& name, const char* kind) {
    const std::string_view fault = file_name_fault(name);
    if (!fault.empty())
        fatal(std::string(kind) + " name \"" + printable_text(name) + "\" does not name a file in the working folder (" +
              std::string(fault) + ")");
}

// The error number is a parameter because a caller may have to save errno before doing its
// cleanup.
[[noreturn]] void cannot_write(const std::string& name, int error) {
    fatal(std::string("cannot write file (") + std::strerror(error) + ")", name);
}

}  // namespace

void line_too_long(const std::string& file, int line) {
    fatal("line longer than " + std::to_string(input_line_limit) + " characters", file, line);
}

std::FILE* open_input_file(const std::filesystem::path& folder, const std::string& name) {
    return open_input_file(folder, name, {}, {});
}

std::FILE* open_input_file(const std::filesystem::path& folder, const std::string& name, std::string_view what,
                           const Where& named_at) {
    check_plain_name(name, "input file");
    // An empty file in named_at means that no record named this input, which is what the
    // two-argument overload passes.
    const bool named = !named_at.file.empty();
    // A file a deck record names is reported at that record, the way the name rule reports it.
    auto not_regular = [&] {
        if (named) fatal(std::string(what) + " \"" + printable_text(name) + "\" is not a regular file", named_at.file,
                         named_at.line);
        fatal("input file is not a regular file", name);
    };
    auto cannot_open = [&](int e) {
        if (named)
            fatal("cannot open " + std::string(what) + " \"" + printable_text(name) + "\" (" + std::strerror(e) + ")",
                  named_at.file, named_at.line);
        fatal(std::string("cannot open input file (") + std::strerror(e) + ")", name);
    };
    const std::filesystem::path p = folder / name;
    // Whatever is not a regular file is refused before it is opened; the check after the open
    // (which cannot block on a pipe) holds when the name changed in between.
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(p, ec);
    // A missing file or a failed status query falls through to the open below, whose errno then
    // supplies the reason in the message.
    if (!ec && std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) not_regular();
    // O_NOCTTY keeps a terminal from becoming the controlling one, and O_CLOEXEC keeps the
    // descriptor out of programs started later.
    const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) cannot_open(errno);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        not_regular();
    }
    // Non-blocking mode was wanted for the open alone, so it is cleared before the stream takes
    // over the descriptor.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        // Saved first because close() may overwrite errno.
        const int e = errno;
        ::close(fd);
        cannot_open(e);
    }
    return f;
}

InputText::InputText(const std::filesystem::path& folder, std::string name) : name_(std::move(name)) {
    file_ = open_input_file(folder, name_);
}

InputText::InputText(const std::filesystem::path& folder, std::string name, std::string_view what,
                     const Where& named_at)
    : name_(std::move(name)) {
    file_ = open_input_file(folder, name_, what, named_at);
}

InputText::~InputText() { close(); }

InputText::InputText(InputText&& o) noexcept
    : file_(std::exchange(o.file_, nullptr)),
      name_(std::move(o.name_)),
      line_(std::move(o.line_)),
      line_number_(o.line_number_) {}

InputText& InputText::operator=(InputText&& o) noexcept {
    if (this != &o) {
        // The stream held so far is closed before its pointer is replaced, or it would leak.
        close();
        file_ = std::exchange(o.file_, nullptr);
        name_ = std::move(o.name_);
        line_ = std::move(o.line_);
        line_number_ = o.line_number_;
    }
    return *this;
}

// An empty line returns true with empty text, and a last line without a line end still counts;
// only end of file before any character returns false. "ab\r\n" gives "ab".
bool InputText::next(std::string& out) {
    out.clear();
    if (!file_) return false;
    // One reader per file and one thread: the unlocked reads keep large libraries quick.
    int c = getc_unlocked(file_);
    if (c == EOF) {
        // The counter moves only after a complete line, so the line being read is line_number_ +
        // 1.
        if (std::ferror(file_)) fatal("cannot read file", name_, line_number_ + 1);
        return false;
    }
    // One more than the limit leaves room for the carriage return of a line of the full length.
    while (c != EOF && c != '\n') {
        // Tested before the append, so the buffer can reach 4097 characters: 4096 and a carriage
        // return pass, while one character more stops here.
        if (out.size() > input_line_limit) line_too_long(name_, line_number_ + 1);
        out.push_back(static_cast<char>(c));
        c = getc_unlocked(file_);
    }
    if (c == EOF && std::ferror(file_)) fatal("cannot read file", name_, line_number_ + 1);
    if (!out.empty() && out.back() == '\r') out.pop_back();
    // Catches 4097 characters without a carriage return, which the test inside the loop lets
    // through.
    if (out.size() > input_line_limit) line_too_long(name_, line_number_ + 1);
    ++line_number_;
    return true;
}

// The returned reference is to line_, so the next call overwrites the text; copy it to keep it.
const std::string& InputText::require(std::string_view what) {
    if (!next(line_)) fatal(std::string(what) + " ends early", name_, line_number_ + 1);
    return line_;
}

void InputText::close() {
    if (file_) std::fclose(file_);
    // The null pointer makes a second close() do nothing and lets next() report the end of the
    // file.
    file_ = nullptr;
}

OutputText OutputText::create(const std::filesystem::path& folder, std::string name, Unfinished unfinished) {
    check_plain_name(name, "output file");
    std::filesystem::path p = folder / name;
    // The "x" makes the existence test and the creation one step, so no other process can slip a
    // file in between.
    std::FILE* f = std::fopen(p.c_str(), "wx");
    if (!f) {
        if (errno == EEXIST) fatal("output file exists already", name);
        fatal(std::string("cannot create output file (") + std::strerror(errno) + ")", name);
    }
    OutputText out(f, std::move(name));
    if (unfinished == Unfinished::Remove) {
        struct stat st {};
        // Identity is taken from the open stream, not from the name. If fstat fails, path_ stays
        // empty and the file is kept even when unfinished.
        if (::fstat(::fileno(f), &st) == 0) {
            out.path_ = p;
            out.device_ = st.st_dev;
            out.inode_ = st.st_ino;
        }
    }
    return out;
}

OutputText::~OutputText() {
    // A stream still open here means that close() was not reached. With Unfinished::Keep path_ is
    // empty, so the removal does nothing and the written lines remain.
    if (file_) {
        std::fclose(file_);
        remove_unfinished();
    }
}

OutputText::OutputText(OutputText&& o) noexcept
    : file_(std::exchange(o.file_, nullptr)),
      name_(std::move(o.name_)),
      path_(std::exchange(o.path_, {})),
      device_(o.device_),
      inode_(o.inode_) {}

OutputText& OutputText::operator=(OutputText&& o) noexcept {
    if (this != &o) {
        if (file_) {
            std::fclose(file_);
            remove_unfinished();
        }
        file_ = std::exchange(o.file_, nullptr);
        name_ = std::move(o.name_);
        path_ = std::exchange(o.path_, {});
        device_ = o.device_;
        inode_ = o.inode_;
    }
    return *this;
}

// Only the file this object created goes: when the name has come to stand for another file
// meanwhile, that file is left alone.
void OutputText::remove_unfinished() noexcept {
    if (path_.empty()) return;
    struct stat st {};
    // lstat does not follow a symbolic link put in place of the file, and the device and inode
    // numbers together identify one file.
    if (::lstat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_) ::unlink(path_.c_str());
    path_.clear();
}

void OutputText::write_line(std::string_view text) {
    if (!file_) fatal("write to a file that is not open", name_);
    // Output is buffered, so an error such as a full disk may show only in a later write, flush()
    // or close().
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fputc('\n', file_) == EOF)
        cannot_write(name_, errno);
}

void OutputText::flush() {
    if (file_ && std::fflush(file_) != 0) cannot_write(name_, errno);
}

void OutputText::close() {
    if (file_) {
        const int rc = std::fclose(file_);
        const int e = errno;
        // fclose gives up the stream even when it fails, so the pointer is cleared before the
        // error path; otherwise the destructor would close it again. errno was saved because the
        // removal makes system calls of its own.
        file_ = nullptr;
        if (rc != 0) {
            remove_unfinished();
            cannot_write(name_, e);
        }
        path_.clear();  // finished: it stays
    }
}

}  // namespace nb
