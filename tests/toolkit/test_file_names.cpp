// The rule for input file names, the openers that apply it, and the bound on input lines.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/run_folder.h"
#include "toolkit/error.h"
#include "toolkit/file_names.h"
#include "toolkit/textfile.h"

namespace {

using nb::FatalError;

TEST(FileNames, PlainNamesOfTheWorkingFolderOnly) {
    struct Case {
        std::string name;
        std::string fault;  // empty: a plain name
    };
    const Case cases[] = {
        {"data.pdb", ""},
        {"a b.lib", ""},       // a blank inside is part of the name
        {"..lib", ""},         // dots are refused only as the whole name
        {".hidden", ""},
        {"\xc3\xa9t\xc3\xa9.pdb", ""},  // bytes above 127 are no control characters
        {"", "is blank"},
        {".", "is \".\" or \"..\""},
        {"..", "is \".\" or \"..\""},
        {"../x", "holds a path separator"},
        {"/abs", "holds a path separator"},
        {"sub/x", "holds a path separator"},
        {"sub\\x", "holds a path separator"},
        {std::string("a\0b", 3), "holds a control character"},
        {"a\tb", "holds a control character"},
        {"a\x1b[2Jb", "holds a control character"},
        {"a\x7f", "holds a control character"},
    };
    for (const Case& c : cases) EXPECT_EQ(nb::file_name_fault(c.name), c.fault) << nb::printable_text(c.name);
}

// A zero byte is no padding: it stays in the name, where the rule refuses it.
TEST(FileNames, PaddingIsTrailingBlanksOnly) {
    EXPECT_EQ(nb::without_padding("  lab.lib    "), "  lab.lib");
    EXPECT_EQ(nb::without_padding(std::string_view("  lab.lib  \0\0", 13)), std::string_view("  lab.lib  \0\0", 13));
    EXPECT_EQ(nb::without_padding(std::string_view("a b \0 ", 6)), std::string_view("a b \0", 5));
    EXPECT_EQ(nb::without_padding("    "), "");
}

TEST(FileNames, ARefusedNameEndsTheRunAtTheDeckLineAndIsShownPrintable) {
    try {
        nb::checked_file_name("x\x01/y", nb::label_library_file_what, {"data.in", 12});
        ADD_FAILURE() << "accepted";
    } catch (const FatalError& e) {
        EXPECT_EQ(nb::diagnostic_line(e),
                  "nucbuild: error: label library name \"x\\x01/y\" does not name a file in the working folder "
                  "(holds a control character): data.in:12");
    }
}

// The solution-file names of the deck: their reader comes later and uses this rule, so the rule is
// shown here on the 30-column field itself.
TEST(FileNames, SolutionFileNamesFromTheirThirtyColumnField) {
    nbtest::TempFolder dir;
    dir.write("solbb001.dat", "");
    std::filesystem::create_directory(dir.path() / "soldir");
    const nb::Where at{"data.in", 9};
    EXPECT_EQ(nb::solution_file_name(dir.path(), "solbb001.dat                  ", at), "solbb001.dat");
    EXPECT_EQ(nb::solution_file_name(dir.path(), std::string(30, 'x') + "beyond", at), std::string(30, 'x'));
    EXPECT_EQ(nb::solution_file_name(dir.path(), "absent.dat", at), "absent.dat");  // the opener reports it
    const std::vector<std::string> refused = {"../solbb001.dat", "/tmp/solbb001.dat", "sub/solbb001.dat", "..", "so\x02l",
                                    "soldir", "", std::string(30, ' ') + "x"};
    for (const std::string& field : refused) {
        try {
            nb::solution_file_name(dir.path(), field, at);
            ADD_FAILURE() << "accepted " << nb::printable_text(field);
        } catch (const FatalError& e) {
            EXPECT_EQ(e.condition().rfind("solution file ", 0), 0u) << e.condition();
            EXPECT_EQ(e.file(), "data.in");
            EXPECT_EQ(e.line(), 9);
        }
    }
}

// What the folder holds under a name: a directory or a pipe is refused before it is opened, by
// the deck-facing check with the deck line and by the opener itself with the file.
TEST(FileNames, OnlyRegularFilesAreOpened) {
    nbtest::TempFolder dir;
    dir.write("plain", "one line\n");
    std::filesystem::create_directory(dir.path() / "adir");
    ASSERT_EQ(::mkfifo((dir.path() / "afifo").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir.path() / "plain", dir.path() / "alink");
    std::filesystem::create_symlink("/dev/null", dir.path() / "adevice");

    EXPECT_EQ(nb::checked_input_name(dir.path(), "plain", "label library", {"data.in", 4}), "plain");
    EXPECT_EQ(nb::checked_input_name(dir.path(), "alink", "label library", {"data.in", 4}), "alink");
    nb::InputText linked(dir.path(), "alink");
    std::string line;
    EXPECT_TRUE(linked.next(line));
    EXPECT_EQ(line, "one line");

    for (const char* name : {"adir", "afifo", "adevice"}) {
        SCOPED_TRACE(name);
        try {
            nb::checked_input_name(dir.path(), name, "label library", {"data.in", 4});
            ADD_FAILURE() << "accepted";
        } catch (const FatalError& e) {
            EXPECT_EQ(e.condition(), std::string("label library \"") + name + "\" is not a regular file");
            EXPECT_EQ(e.file(), "data.in");
            EXPECT_EQ(e.line(), 4);
        }
        try {
            nb::InputText in(dir.path(), name);
            ADD_FAILURE() << "opened";
        } catch (const FatalError& e) {
            EXPECT_EQ(e.condition(), "input file is not a regular file");
            EXPECT_EQ(e.file(), name);
        }
    }
    // Nothing holds the pipe open for reading: a writer finds no reader.
    const int fd = ::open((dir.path() / "afifo").c_str(), O_WRONLY | O_NONBLOCK);
    const int error = errno;
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(error, ENXIO);
    if (fd >= 0) ::close(fd);

    EXPECT_THROW(nb::InputText(dir.path(), "../plain"), FatalError);
    EXPECT_THROW(nb::OutputText::create(dir.path(), "sub/out"), FatalError);
}

TEST(FileNames, LinesUpToTheLimitAreReadLongerOnesEndTheRun) {
    nbtest::TempFolder dir;
    const std::string full(nb::input_line_limit, 'x');
    dir.write("lines", "short\n" + full + "\r\n" + full + "\n" + full + "y\nnot reached\n");
    nb::InputText in(dir.path(), "lines");
    std::string line;
    ASSERT_TRUE(in.next(line));
    ASSERT_TRUE(in.next(line));
    EXPECT_EQ(line, full);
    ASSERT_TRUE(in.next(line));
    EXPECT_EQ(line, full);
    try {
        in.next(line);
        ADD_FAILURE() << "an over-long line was read";
    } catch (const FatalError& e) {
        EXPECT_EQ(nb::diagnostic_line(e), "nucbuild: error: line longer than 4096 characters: lines:4");
    }
    EXPECT_LE(line.capacity(), 2 * nb::input_line_limit);
}

}  // namespace
