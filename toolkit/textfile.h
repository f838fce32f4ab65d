// Sequential text files of the working folder: inputs opened read-only and required to exist,
// outputs created exclusively (a file that is already there stops the run and is left untouched).
//
// Every file is opened by a plain name of the working folder (the rule of file_names.h); an
// input must be a regular file, so a directory, a device or a pipe is refused before a byte is
// read. Input lines are bounded: a line longer than input_line_limit characters ends the run
// with its file and line, and no reader holds more of it than the limit.
#pragma once
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "toolkit/error.h"

namespace nb {

// The longest input line, without its terminator: far above the longest record of any format the
// program reads (80 columns of decks, structure files and conformer libraries).
inline constexpr std::size_t input_line_limit = 4096;

// "line longer than 4096 characters" at the file and line.
[[noreturn]] void line_too_long(const std::string& file, int line);

// Opens the input file `name` of `folder` read-only: the name must be a plain name of the folder
// and the file a regular file, else the run ends naming the file. The caller closes the file.
std::FILE* open_input_file(const std::filesystem::path& folder, const std::string& name);

// The same for a file that a record (`named_at`, a deck line) names: a file that is missing,
// cannot be opened or is not a regular file ends the run at that record, "cannot open <what>
// \"<name>\" (<reason>)" or "<what> \"<name>\" is not a regular file".
std::FILE* open_input_file(const std::filesystem::path& folder, const std::string& name, std::string_view what,
                           const Where& named_at);

// A text file read line by line. Lines lose their terminator and a trailing carriage return.
class InputText {
public:
    InputText() = default;
    InputText(const std::filesystem::path& folder, std::string name);
    // A file that the record `named_at` names; failures to open it end the run at that record.
    InputText(const std::filesystem::path& folder, std::string name, std::string_view what, const Where& named_at);
    ~InputText();
    InputText(InputText&& other) noexcept;
    InputText& operator=(InputText&& other) noexcept;
    InputText(const InputText&) = delete;
    InputText& operator=(const InputText&) = delete;

    bool is_open() const { return file_ != nullptr; }
    // Next line into `line`; false at the end of the file. A line longer than input_line_limit
    // is fatal.
    bool next(std::string& line);
    // Next line; the end of the file is fatal: "<what> ends early".
    const std::string& require(std::string_view what = "file");
    const std::string& line() const { return line_; }
    int line_number() const { return line_number_; }
    const std::string& name() const { return name_; }
    Where where() const { return {name_, line_number_}; }
    void close();

private:
    std::FILE* file_ = nullptr;
    std::string name_;
    std::string line_;
    int line_number_ = 0;
};

// What becomes of a created file that is not closed by close(): kept with what was written (the
// listing), or removed (a model, which only counts when it is whole).
enum class Unfinished { Keep, Remove };

// A text file created new. Write errors are fatal: "cannot write file (<reason>)" with its name.
class OutputText {
public:
    OutputText() = default;
    // Creates the file; an existing file of that name is fatal and is not touched. With
    // Unfinished::Remove the file goes again when this object lets it go without a close()
    // that succeeded (a fatal error on the way, a write or the close itself failing).
    static OutputText create(const std::filesystem::path& folder, std::string name,
                             Unfinished unfinished = Unfinished::Keep);
    ~OutputText();
    OutputText(OutputText&& other) noexcept;
    OutputText& operator=(OutputText&& other) noexcept;
    OutputText(const OutputText&) = delete;
    OutputText& operator=(const OutputText&) = delete;

    bool is_open() const { return file_ != nullptr; }
    // Writes the text and a line end; text holding '\n' writes several lines.
    void write_line(std::string_view text);
    void flush();
    void close();
    const std::string& name() const { return name_; }

private:
    OutputText(std::FILE* f, std::string name) : file_(f), name_(std::move(name)) {}
    void remove_unfinished() noexcept;
    std::FILE* file_ = nullptr;
    std::string name_;
    // Set while a file created with Unfinished::Remove is not finished: its path and identity.
    std::filesystem::path path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

}  // namespace nb
