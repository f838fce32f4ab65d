// Whole runs of the program, started through /bin/sh the way a user starts it, whose outputs
// cannot all be written: a console whose reader has gone, a full console, a closed console, a
// file-size limit, too little memory, and a fatal error in the middle of a model. Each run ends
// with one diagnostic and status 1; a lost console costs nothing else (every file is written as
// in a normal run); a model the run could not finish is not left behind; no input changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "support/run_folder.h"
#include "toolkit/fixedcol.h"

namespace {

namespace fs = std::filesystem;
namespace fc = nb::fixedcol;

const std::string program = NB_BINARY_DIR "/nucbuild";

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Every regular file of the folder with its content (links to shared inputs left out).
std::map<std::string, std::string> folder_files(const fs::path& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file() && !e.is_symlink()) out[e.path().filename().string()] = read_file(e.path());
    return out;
}

struct ShellRun {
    int status = -1;  // exit status; -1 when the program did not exit (a signal)
    std::string err;
};

// Runs `command` (the program is $NB) through /bin/sh in `folder`, stderr kept in a file beside it.
ShellRun run_in_shell(const fs::path& folder, const std::string& command) {
    const fs::path err = folder.parent_path() / (folder.filename().string() + ".err");
    const std::string line = "cd '" + folder.string() + "' && NB='" + program + "' /bin/sh -c '" + command + "' 2>'" +
                             err.string() + "'";
    const int w = std::system(line.c_str());
    ShellRun r;
    if (w != -1 && WIFEXITED(w)) r.status = WEXITSTATUS(w);
    r.err = read_file(err);
    return r;
}

// A duplex of three base pairs with a backbone search and two structures; with `label` one
// scanned spin label on residue 2 from the label library "bad.lib".
std::vector<std::string> search_deck(bool label) {
    std::vector<std::string> d = {"three-level duplex: backbone search", " 2 0 1 1 2 0", "GCA", "TGC", "   3   1   0"};
    for (int k = 1; k <= 3; ++k) {
        d.push_back("level " + std::to_string(k));
        d.push_back("   3.38  36.00   0.00   0.00   0.00   0.00 1 0");
        d.push_back("   0.00   0.00   0.00   0.00   0.00   0.00");
        d.push_back("   0.00   0.00   0.00   0.00   0.00   0.00");
    }
    d.push_back("bdn   2 100 100 500   3");
    d.push_back(std::string(" 10 10 0.10 10.0 0.10 10.0  0 0 0 0 ") + (label ? "1" : "0") + " 0");
    if (label)
        d.push_back(fc::format(fc::Layout("A20,I4,I2,F5.2,3I3,3F7.1"), {"bad.lib", 2, 1, 0.3f, 1, 1, 1, 0.0f, 0.0f, 0.0f}));
    return d;
}

// The conformer library of the search decks, generated once for the whole test program.
const fs::path& shared_library() {
    static nbtest::TempFolder folder;
    static const bool made = [] {
        const std::string make = "cd '" + folder.path().string() + "' && '" NB_BINARY_DIR
                                 "/make_library' bdnlib 18 18 18 18 18 20 >/dev/null";
        return std::system(make.c_str()) == 0;
    }();
    EXPECT_TRUE(made);
    static const fs::path library = folder.path() / "bdnlib";
    return library;
}

// A folder `name` under `outer` holding the deck of the search (the library linked in).
fs::path search_folder(const nbtest::TempFolder& outer, const std::string& name, bool label = false) {
    const fs::path folder = outer.path() / name;
    fs::create_directories(folder);
    std::ofstream(folder / "data.in", std::ios::binary) << nbtest::text(search_deck(label));
    fs::create_symlink(shared_library(), folder / "bdnlib");
    return folder;
}

TEST(WriteFailures, ALostConsoleStillWritesEveryFileThenEndsWithOneDiagnostic) {
    nbtest::TempFolder outer;
    const fs::path reference = search_folder(outer, "reference");
    const ShellRun normal = run_in_shell(reference, "exec \"$NB\" >../reference.out");
    ASSERT_EQ(normal.status, 0) << normal.err;
    ASSERT_EQ(normal.err, "");
    ASSERT_NE(read_file(outer.path() / "reference.out").find(" reading backbone library\n"), std::string::npos);
    const std::map<std::string, std::string> expected = folder_files(reference);
    ASSERT_TRUE(expected.count("data001.pdb") && expected.count("data002.pdb") && expected.count("srtcnnct.dat"));

    struct Case {
        const char* what;
        std::string command;
        std::string reason;
    };
    const Case cases[] = {
        // The reader opens the pipe and exits before the program starts: every write finds no reader.
        {"a pipe whose reader has gone",
         "mkfifo ../pipe && { (exec <../pipe) & exec 3>../pipe; wait $!; exec \"$NB\" >&3 3>&-; }", "Broken pipe"},
        {"a full device", "exec \"$NB\" >/dev/full", "No space left on device"},
        {"closed", "exec \"$NB\" >&-", "Bad file descriptor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nbtest::TempFolder place;
        const fs::path folder = search_folder(place, "run");
        const ShellRun r = run_in_shell(folder, c.command);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "nucbuild: error: cannot write the console (" + c.reason + "): standard output\n");
        // Every file of the normal run, byte for byte, the deck unchanged among them.
        EXPECT_EQ(folder_files(folder), expected);
    }
}

// A file-size limit between the largest other file of the run and its model: the model is the
// write that fails. Set-up model, built structure and completed input structure.
TEST(WriteFailures, AFileSizeLimitEndsTheRunNamingTheFileAndLeavesNoCutModel) {
    struct Case {
        const char* what;
        std::string example;  // an example folder, or empty for the search deck
        std::string model;
    };
    const Case cases[] = {
        {"set-up model", "duplex", "data.pdb"},
        {"built structure", "", "data001.pdb"},
        {"completed input structure", "completion", "data001lig.pdb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nbtest::TempFolder outer;
        auto prepare = [&](const std::string& name) {
            if (c.example.empty()) return search_folder(outer, name);
            const fs::path folder = outer.path() / name;
            fs::copy(fs::path(NB_SOURCE_DIR) / "examples" / c.example, folder, fs::copy_options::recursive);
            return folder;
        };
        const fs::path reference = prepare("reference");
        const std::map<std::string, std::string> inputs = folder_files(reference);
        ASSERT_EQ(run_in_shell(reference, "exec \"$NB\" >/dev/null").status, 0);
        const std::map<std::string, std::string> full = folder_files(reference);
        ASSERT_TRUE(full.count(c.model));
        std::size_t others = 0;
        for (const auto& [name, text] : full)
            if (name.ends_with(".pdb") && !inputs.count(name)) continue;
            else others = std::max(others, text.size());
        const std::size_t blocks = (others + full.at(c.model).size()) / 2 / 512;
        ASSERT_GT(blocks * 512, others);
        ASSERT_LT(blocks * 512, full.at(c.model).size());

        const fs::path folder = prepare("run");
        const ShellRun r = run_in_shell(folder, "ulimit -f " + std::to_string(blocks) + "; exec \"$NB\" >/dev/null");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "nucbuild: error: cannot write file (File too large): " + c.model + "\n");
        const std::map<std::string, std::string> left = folder_files(folder);
        EXPECT_FALSE(left.count(c.model));
        for (const auto& [name, text] : inputs) EXPECT_EQ(left.count(name) ? left.at(name) : "", text) << name;
        // The listing keeps what was written before the failure.
        ASSERT_TRUE(left.count("data.add"));
        EXPECT_FALSE(left.at("data.add").empty());
        EXPECT_EQ(full.at("data.add").rfind(left.at("data.add"), 0), 0u);
    }
}

TEST(WriteFailures, MemoryThatRunsOutSaysSoAndWhatWasBeingBuilt) {
    nbtest::TempFolder outer;
    const fs::path folder = search_folder(outer, "run");
    const ShellRun r = run_in_shell(folder, "ulimit -v 250000; exec \"$NB\" >/dev/null");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "nucbuild: error: memory ran out while building the tables of the run\n");
    EXPECT_EQ(folder_files(folder).size(), 1u);  // the deck alone
}

// A scanned label whose library has no nitroxide ends the run in the structure loop, after the
// model file of the structure was created: the file goes, the listing stays.
TEST(WriteFailures, AFatalErrorInTheStructureLoopLeavesNoModelBehind) {
    nbtest::TempFolder outer;
    const fs::path folder = search_folder(outer, "run", true);
    const std::string library = nbtest::text({"  1 NIT  0       C5  C4  N3 ", "   C1    3   2   1   1.480 120.500 180.000"});
    std::ofstream(folder / "bad.lib", std::ios::binary) << library;
    const ShellRun r = run_in_shell(folder, "exec \"$NB\" >/dev/null");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "nucbuild: error: scanned spin label has no ' N1 ' or no ' O1 ' atom for its nitroxide (bad.lib): "
              "data.in:20\n");
    const std::map<std::string, std::string> left = folder_files(folder);
    EXPECT_FALSE(left.count("data001.pdb"));
    EXPECT_FALSE(left.count("data002.pdb"));
    EXPECT_EQ(left.at("bad.lib"), library);
    EXPECT_EQ(left.at("data.in"), nbtest::text(search_deck(true)));
    ASSERT_TRUE(left.count("data.add"));
    EXPECT_NE(left.at("data.add").find("Structure"), std::string::npos);
}

}  // namespace
