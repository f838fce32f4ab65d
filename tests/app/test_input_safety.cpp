// Whole runs on decks whose file names leave the working folder, hold a zero byte, name no file or
// no regular file, and on inputs with over-long lines or a zero byte in a field: each run ends with
// one diagnostic naming the deck line (or the file and line of the bad line), exit status 1, and
// reads nothing it was not allowed to.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "search/library.h"
#include "support/run_folder.h"
#include "toolkit/error.h"
#include "toolkit/file_names.h"
#include "toolkit/fixedcol.h"

namespace {

namespace fs = std::filesystem;
namespace fc = nb::fixedcol;

// ---- inputs of every opener ----

std::string atom_line(const char* name, const char* residue, int number, float x) {
    return fc::format(fc::Layout("A6,I5,1X,A4,1X,A3,1X,A1,I4,4X,3F8.3"), {"ATOM", 1, name, residue, "A", number, x, 1.0f, 0.0f});
}

// A guanine strand and a cytosine strand of one base each, heavy base atoms only.
std::string structure_file() {
    std::vector<std::string> f = {"HEADER    SAFETY TEST"};
    float x = 0.0f;
    for (const char* a : {" N9 ", " C8 ", " N7 ", " C5 ", " C6 ", " O6 ", " N1 ", " C2 ", " N2 ", " N3 ", " C4 "})
        f.push_back(atom_line(a, " DG", 1, x += 1.1f));
    f.push_back("TER");
    for (const char* a : {" N1 ", " C2 ", " O2 ", " N3 ", " C4 ", " N4 ", " C5 ", " C6 "})
        f.push_back(atom_line(a, " DC", 2, x += 1.1f));
    f.push_back("TER");
    f.push_back("END");
    return nbtest::text(f);
}

// A label of one atom on the level frame.
const std::string label_library = nbtest::text({"  1 NIT  0       C5  C4  N3 ", "  1 C3    3   2   1   1.480 120.500 180.000"});

std::string conformer_library() {
    nbtest::TempFolder scratch;
    nb::search::LibraryGridSpec spec;
    for (int k = 7; k <= 12; ++k) spec.torsion_step[static_cast<std::size_t>(k)] = 90;
    nb::search::write_library(spec, scratch.path(), "genlib");
    return scratch.read("genlib");
}

// A G-C pair on one level, built from sequences, with `tail` after the level records.
std::vector<std::string> one_level_deck(int backbone_mode, int setup_labels, const std::vector<std::string>& tail) {
    std::vector<std::string> deck = {"safety test deck", fc::format(fc::Layout("6I2"), {2, 0, 1, backbone_mode, 2, 0}),
                                     "G", "C", fc::format(fc::Layout("3I4"), {1, 1, setup_labels}), "level 1",
                                     "   3.38  36.00   0.00   0.00   0.00   0.00 1 0",
                                     "   0.00   0.00   0.00   0.00   0.00   0.00",
                                     "   0.00   0.00   0.00   0.00   0.00   0.00"};
    deck.insert(deck.end(), tail.begin(), tail.end());
    return deck;
}

const std::string search_line2 = " 30 30   10 10.0 0.10 10.0  0 2 0 0 0 0";

// ---- the openers ----

// An opener: the deck that gives `name` where the opener takes it, the deck line of that name,
// what a good file of its kind holds, and what the program adds to the name (a library code
// becomes the file name with "lib").
struct Opener {
    const char* what;
    int deck_line;
    std::function<std::vector<std::string>(const std::string& name)> deck;  // empty: called directly
    std::string content;
    std::string suffix;
};

std::vector<Opener> openers() {
    return {
        {nb::structure_file_what, 3,
         [](const std::string& name) {
             return std::vector<std::string>{"input structure", " 0 1 0 2 0 0", fc::format(fc::Layout("A35,I4"), {name, 1})};
         },
         structure_file(), ""},
        {nb::label_library_file_what, 10,
         [](const std::string& name) {
             return one_level_deck(0, 1, {fc::format(fc::Layout("A20,I4,I2"), {name, 1, 1}),
                                          "   0.00   0.00   0.00   0.00   0.00   0.00"});
         },
         label_library, ""},
        {nb::conformer_library_what, 10,
         [](const std::string& code) {
             return one_level_deck(1, 0, {code + "   2   5  10 100   3", search_line2});
         },
         conformer_library(), "lib"},
        // The solution-file names are read during the search, whose reader takes them through
        // solution_file_name; the rule is run here on the deck field itself.
        {nb::solution_file_what, 9, nullptr, "", ""},
    };
}

struct Outcome {
    int status = 0;
    std::string err;
    std::string console;
};

Outcome run(const Opener& o, const fs::path& folder, const std::string& name) {
    if (!o.deck) {
        try {
            nb::solution_file_name(folder, fc::format(fc::Layout("A30"), {name}), {"data.in", o.deck_line});
            return {0, "", ""};
        } catch (const nb::FatalError& e) {
            return {1, nb::diagnostic_line(e) + "\n", ""};
        }
    }
    std::ofstream(folder / "data.in", std::ios::binary) << nbtest::text(o.deck(name));
    const nbtest::RunResult r = nbtest::run_program(folder);
    return {r.status, r.err, r.console};
}

struct NameCase {
    const char* kind;
    std::string name;   // as the deck gives it
    std::string code;   // the library code of three characters standing for it; empty: none can
    std::string fault;  // empty: not a regular file
};

TEST(InputSafety, NamesOutsideTheWorkingFolderOrOfNoRegularFileEndTheRunAtTheirDeckLine) {
    const NameCase cases[] = {
        {"parent folder", "../x", "../", "holds a path separator"},
        {"absolute", "/etc/hostname", "/et", "holds a path separator"},
        {"sub-folder", "sub/x", "s/x", "holds a path separator"},
        {"dot dot", "..", "", "is \".\" or \"..\""},  // a library code always ends in "lib"
        {"control character", "x\x01y", "x\x01y", "holds a control character"},
        // A zero byte is refused wherever it stands: it is neither cut off nor read as a blank.
        {"zero byte", std::string("x\0y", 3), std::string("x\0y", 3), "holds a control character"},
        {"trailing zero byte", std::string("xy\0", 3), std::string("xy\0", 3), "holds a control character"},
        {"missing", "absent", "abs", "missing"},
        {"directory", "adir", "adi", ""},
        {"pipe", "apipe", "api", ""},
    };
    for (const Opener& o : openers()) {
        for (const NameCase& c : cases) {
            const bool code = !o.suffix.empty();
            if (code && c.code.empty()) continue;
            // The solution-file rule is run on the name alone here; its reader's opening is
            // held by the solution-file tests.
            if (!o.deck && c.fault == "missing") continue;
            const std::string given = code ? c.code : c.name;
            const std::string name = given + o.suffix;
            SCOPED_TRACE(std::string(o.what) + ", " + c.kind);
            // The run folder sits in a folder of its own, and every name that leads out of it
            // reaches a good file there: only the rule keeps the run from reading it.
            nbtest::TempFolder outer;
            const fs::path folder = outer.path() / "run";
            fs::create_directories(folder / "sub");
            fs::create_directories(folder / "s");
            // The names a zero byte would turn into, cut there or blanked.
            for (const fs::path& p : {outer.path() / "x", outer.path() / "lib", folder / "sub" / "x", folder / "s" / "xlib",
                                      folder / (code ? "xylib" : "xy"), folder / (code ? "xlib" : "x"),
                                      folder / (code ? "x ylib" : "x y")})
                std::ofstream(p, std::ios::binary) << o.content;
            fs::create_directory(folder / (code ? "adilib" : "adir"));
            const fs::path pipe = folder / (code ? "apilib" : "apipe");
            ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

            const Outcome r = run(o, folder, given);
            const std::string at = ": data.in:" + std::to_string(o.deck_line) + "\n";
            const std::string expected =
                c.fault.empty() ? std::string("nucbuild: error: ") + o.what + " \"" + name + "\" is not a regular file" + at
                : c.fault == "missing"
                    ? std::string("nucbuild: error: cannot open ") + o.what + " \"" + name + "\" (No such file or directory)" + at
                    : std::string("nucbuild: error: ") + o.what + " name \"" + nb::printable_text(name) +
                          "\" does not name a file in the working folder (" + c.fault + ")" + at;
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, expected);
            EXPECT_EQ(r.console, "");
            EXPECT_FALSE(fs::exists(folder / "data.pdb"));
            // Nothing holds the pipe open for reading: a writer finds no reader.
            const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            const int error = errno;
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(error, ENXIO);
            if (fd >= 0) ::close(fd);
        }
    }
}

// The same decks with a good file in the working folder: each opener reads it and the run goes
// on to its usual end. A run that reads the conformer library goes on to the search, which ends
// it in its own way.
TEST(InputSafety, GoodNamesOfTheSameDecksAreRead) {
    for (const Opener& o : openers()) {
        SCOPED_TRACE(o.what);
        nbtest::TempFolder folder;
        const bool code = !o.suffix.empty();
        const std::string given = code ? "goo" : "good.file";
        folder.write(given + o.suffix, o.content);
        const Outcome r = run(o, folder.path(), given);
        if (code) {
            EXPECT_EQ(r.console.rfind(" reading backbone library\n", 0), 0u) << r.console;
            EXPECT_EQ(r.err.find("library"), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.err, "");
        }
    }
}

// ---- over-long lines ----

long peak_kilobytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// `text` followed by a gigabyte of zero bytes without a line end. The file is sparse: it costs
// neither disk nor time unless a reader keeps what it reads.
void write_endless_line(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
    fs::resize_file(file, text.size() + (std::uintmax_t{1} << 30));
}

TEST(InputSafety, AnOverLongLineInEveryReaderEndsTheRunWithItsFileAndLine) {
    struct Reader {
        const char* what;
        std::function<void(nbtest::TempFolder&)> write;
        std::string file;
        int line;
    };
    const std::string block = "cnf   2   5  10 100   3";
    const std::string library = conformer_library();
    const Reader readers[] = {
        {"control deck",
         [](nbtest::TempFolder& d) { write_endless_line(d.path() / "data.in", "safety test deck\n 2 0 1 0 2 0\n"); },
         "data.in", 3},
        {"structure file",
         [](nbtest::TempFolder& d) {
             d.write("data.in", nbtest::text({"input structure", " 0 1 0 2 0 0", fc::format(fc::Layout("A35,I4"), {"long.pdb", 1})}));
             write_endless_line(d.path() / "long.pdb", "HEADER    SAFETY TEST\n");
         },
         "long.pdb", 2},
        {"label library",
         [](nbtest::TempFolder& d) {
             d.write("data.in", nbtest::text(one_level_deck(0, 1, {fc::format(fc::Layout("A20,I4,I2"), {"long.lib", 1, 1}),
                                                                  "   0.00   0.00   0.00   0.00   0.00   0.00"})));
             write_endless_line(d.path() / "long.lib", "  1 NIT  0       C5  C4  N3 \n");
         },
         "long.lib", 2},
        {"conformer library",
         [&](nbtest::TempFolder& d) {
             d.write("data.in", nbtest::text(one_level_deck(1, 0, {block, search_line2})));
             write_endless_line(d.path() / "cnflib", library.substr(0, library.find('\n') + 1));
         },
         "cnflib", 2},
        {"extra molecule",
         [&](nbtest::TempFolder& d) {
             d.write("data.in", nbtest::text(one_level_deck(1, 0, {block, " 30 30   10 10.0 0.10 10.0  0 2 1 0 0 0"})));
             d.write("cnflib", library);
             write_endless_line(d.path() / "mol.in", "");
         },
         "mol.in", 1},
    };
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.what);
        nbtest::TempFolder folder;
        r.write(folder);
        const long before = peak_kilobytes();
        const nbtest::RunResult result = nbtest::run_program(folder.path());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "nucbuild: error: line longer than 4096 characters: " + r.file + ":" +
                                  std::to_string(r.line) + "\n");
        // The run's tables aside, the reader held no more than a block of the gigabyte.
        EXPECT_LT(peak_kilobytes() - before, 256L * 1024) << "kilobytes";
    }
}

// ---- zero bytes in fields ----

// The run-control line of a one-level deck from sequences, the rest of the deck in `tail`.
std::vector<std::string> deck_with_run_control(const std::string& run_control) {
    std::vector<std::string> d = one_level_deck(0, 0, {});
    d[1] = run_control;
    return d;
}

// A zero byte in a numeric field of every reader: the diagnostic shows the field with the byte
// as "\x00" and goes on to the file and line; the inputs stay as they were.
TEST(InputSafety, AZeroByteInAFieldOfEveryReaderIsShownAndTheFileAndLineFollow) {
    struct Reader {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // name, content
        std::string diagnostic;
    };
    const std::string z(1, '\0');
    std::string pdb = structure_file();
    pdb[pdb.find('\n') + 1 + 33] = '\0';  // the x coordinate of the first atom
    const std::string block = "cnf   2   5  10 100   3";
    std::string library = conformer_library();
    library[5] = '\0';  // inside the entry count of the header
    const std::string first_count = library.substr(0, 10);
    const std::string molecule = atom_line(" C1 ", "MOL", 1, 5.0f).replace(32, 1, z) + "\n";
    const std::string good_library = conformer_library();
    const Reader readers[] = {
        {"control deck", {{"data.in", nbtest::text(deck_with_run_control(" 2 0 1" + z + "0 2 0"))}},
         "nucbuild: error: cannot convert field '\\x000' to an integer: data.in:2\n"},
        {"structure file",
         {{"data.in", nbtest::text({"input structure", " 0 1 0 2 0 0", fc::format(fc::Layout("A35,I4"), {"zero.pdb", 1})})},
          {"zero.pdb", pdb}},
         "nucbuild: error: cannot convert field '" + nb::printable_text(pdb.substr(pdb.find('\n') + 1 + 30, 8)) +
             "' to a real: zero.pdb:2\n"},
        {"label library",
         {{"data.in", nbtest::text(one_level_deck(0, 1, {fc::format(fc::Layout("A20,I4,I2"), {"zero.lib", 1, 1}),
                                                        "   0.00   0.00   0.00   0.00   0.00   0.00"}))},
          {"zero.lib", z + label_library.substr(1)}},
         "nucbuild: error: cannot convert field '\\x00 1' to an integer: zero.lib:1\n"},
        {"conformer library",
         {{"data.in", nbtest::text(one_level_deck(1, 0, {block, search_line2}))}, {"cnflib", library}},
         "nucbuild: error: cannot convert field '" + nb::printable_text(first_count) + "' to an integer: cnflib:1\n"},
        {"extra molecule",
         {{"data.in", nbtest::text(one_level_deck(1, 0, {block, " 30 30   10 10.0 0.10 10.0  0 2 1 0 0 0"}))},
          {"cnflib", good_library},
          {"mol.in", molecule}},
         "nucbuild: error: cannot convert field '" + nb::printable_text(molecule.substr(30, 8)) + "' to a real: mol.in:1\n"},
    };
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.what);
        nbtest::TempFolder folder;
        for (const auto& [name, content] : r.files) folder.write(name, content);
        const nbtest::RunResult result = nbtest::run_program(folder.path());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, r.diagnostic);
        for (const auto& [name, content] : r.files) EXPECT_EQ(folder.read(name), content) << name;
    }
}

}  // namespace
