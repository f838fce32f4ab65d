#include "toolkit/textfile.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace nb {

InputText::InputText(const std::filesystem::path& folder, std::string name) : name_(std::move(name)) {
    std::filesystem::path p = folder / name_;
    file_ = std::fopen(p.c_str(), "rb");
    if (!file_) fatal(std::string("cannot open input file (") + std::strerror(errno) + ")", name_);
}

InputText::~InputText() { close(); }

InputText::InputText(InputText&& o) noexcept
    : file_(std::exchange(o.file_, nullptr)),
      name_(std::move(o.name_)),
      line_(std::move(o.line_)),
      line_number_(o.line_number_) {}

InputText& InputText::operator=(InputText&& o) noexcept {
    if (this != &o) {
        close();
        file_ = std::exchange(o.file_, nullptr);
        name_ = std::move(o.name_);
        line_ = std::move(o.line_);
        line_number_ = o.line_number_;
    }
    return *this;
}

bool InputText::next(std::string& out) {
    out.clear();
    if (!file_) return false;
    // One reader per file and one thread: the unlocked reads keep large libraries quick.
    int c = getc_unlocked(file_);
    if (c == EOF) {
        if (std::ferror(file_)) fatal("cannot read file", name_, line_number_ + 1);
        return false;
    }
    while (c != EOF && c != '\n') {
        out.push_back(static_cast<char>(c));
        c = getc_unlocked(file_);
    }
    if (c == EOF && std::ferror(file_)) fatal("cannot read file", name_, line_number_ + 1);
    if (!out.empty() && out.back() == '\r') out.pop_back();
    ++line_number_;
    return true;
}

const std::string& InputText::require(std::string_view what) {
    if (!next(line_)) fatal(std::string(what) + " ends early", name_, line_number_ + 1);
    return line_;
}

void InputText::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

OutputText OutputText::create(const std::filesystem::path& folder, std::string name) {
    std::filesystem::path p = folder / name;
    std::FILE* f = std::fopen(p.c_str(), "wx");
    if (!f) {
        if (errno == EEXIST) fatal("output file exists already", name);
        fatal(std::string("cannot create output file (") + std::strerror(errno) + ")", name);
    }
    return OutputText(f, std::move(name));
}

OutputText::~OutputText() {
    if (file_) std::fclose(file_);
}

OutputText::OutputText(OutputText&& o) noexcept
    : file_(std::exchange(o.file_, nullptr)), name_(std::move(o.name_)) {}

OutputText& OutputText::operator=(OutputText&& o) noexcept {
    if (this != &o) {
        if (file_) std::fclose(file_);
        file_ = std::exchange(o.file_, nullptr);
        name_ = std::move(o.name_);
    }
    return *this;
}

void OutputText::write_line(std::string_view text) {
    if (!file_) fatal("write to a file that is not open", name_);
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fputc('\n', file_) == EOF)
        fatal("cannot write file", name_);
}

void OutputText::flush() {
    if (file_ && std::fflush(file_) != 0) fatal("cannot write file", name_);
}

void OutputText::close() {
    if (file_) {
        int rc = std::fclose(file_);
        file_ = nullptr;
        if (rc != 0) fatal("cannot write file", name_);
    }
}

}  // namespace nb
