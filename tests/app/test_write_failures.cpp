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

// A spin-label record on residue 2: placed (mode 0) or scanned on one grid point (mode 1).
std::string label_record(const char* library, int mode) {
    return fc::format(fc::Layout("A20,I4,I2,F5.2,3I3,3F7.1"), {library, 2, mode, 0.3f, 1, 1, 1, 0.0f, 0.0f, 0.0f});
}

// A duplex of three base pairs with a backbone search and two structures; with `labels` one
// spin label per structure, structure k reading the k-th record.
std::vector<std::string> search_deck(const std::vector<std::string>& labels = {}) {
    const bool label = !labels.empty();
    std::vector<std::string> d = {"three-level duplex: backbone search", " 2 0 1 1 2 0", "GCA", "TGC", "   3   1   0"};
    for (int k = 1; k <= 3; ++k) {
        d.push_back("level " + std::to_string(k));
        d.push_back("   3.38  36.00   0.00   0.00   0.00   0.00 1 0");
        d.push_back("   0.00   0.00   0.00   0.00   0.00   0.00");
        d.push_back("   0.00   0.00   0.00   0.00   0.00   0.00");
    }
    d.push_back("bdn   2 100 100 500   3");
    d.push_back(std::string(" 10 10 0.10 10.0 0.10 10.0  0 0 0 0 ") + (label ? "1" : "0") + " 0");
    d.insert(d.end(), labels.begin(), labels.end());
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
fs::path search_folder(const nbtest::TempFolder& outer, const std::string& name,
                       const std::vector<std::string>& labels = {}) {
    const fs::path folder = outer.path() / name;
    fs::create_directories(folder);
    std::ofstream(folder / "data.in", std::ios::binary) << nbtest::text(search_deck(labels));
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

// Structure 1 gets a placed label; the scanned label of structure 2 has no nitroxide in its
// library, which ends the run after the model file of structure 2 was created: that file goes,
// structure 1's stays whole, the listing stays.
TEST(WriteFailures, AFatalErrorInTheStructureLoopLeavesNoUnfinishedModelBehind) {
    const std::string good = nbtest::text({"  1 NIT  0       C5  C4  N3 ", "   N1    3   2   1   1.480 120.500 180.000"});
    const std::string bad = nbtest::text({"  1 NIT  0       C5  C4  N3 ", "   C1    3   2   1   1.480 120.500 180.000"});
    nbtest::TempFolder outer;
    const fs::path reference = search_folder(outer, "reference", {label_record("good.lib", 0), label_record("good.lib", 0)});
    std::ofstream(reference / "good.lib", std::ios::binary) << good;
    ASSERT_EQ(run_in_shell(reference, "exec \"$NB\" >/dev/null").status, 0);
    const std::map<std::string, std::string> whole = folder_files(reference);
    ASSERT_TRUE(whole.count("data001.pdb"));

    const std::vector<std::string> labels = {label_record("good.lib", 0), label_record("bad.lib", 1)};
    const fs::path folder = search_folder(outer, "run", labels);
    std::ofstream(folder / "good.lib", std::ios::binary) << good;
    std::ofstream(folder / "bad.lib", std::ios::binary) << bad;
    const ShellRun r = run_in_shell(folder, "exec \"$NB\" >/dev/null");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "nucbuild: error: scanned spin label has no ' N1 ' or no ' O1 ' atom for its nitroxide (bad.lib): "
              "data.in:21\n");
    const std::map<std::string, std::string> left = folder_files(folder);
    EXPECT_FALSE(left.count("data002.pdb"));
    ASSERT_TRUE(left.count("data001.pdb"));
    EXPECT_EQ(left.at("data001.pdb"), whole.at("data001.pdb"));
    EXPECT_EQ(left.at("bad.lib"), bad);
    EXPECT_EQ(left.at("good.lib"), good);
    EXPECT_EQ(left.at("data.in"), nbtest::text(search_deck(labels)));
    ASSERT_TRUE(left.count("data.add"));
    // The listing as far as the normal run's, through the head of structure 2, then the record
    // that ended the run.
    const std::string& listing = left.at("data.add");
    const std::string mark = "\nStructure   2\n";
    const std::size_t cut = whole.at("data.add").find(mark);
    ASSERT_NE(cut, std::string::npos);
    EXPECT_EQ(listing.substr(0, cut + mark.size()), whole.at("data.add").substr(0, cut + mark.size()));
    EXPECT_NE(listing.find("bad.lib", cut), std::string::npos);
}

// Standard output and error both closed: no file the run opens takes their place, so neither
// a progress line nor the diagnostic lands in a file of the run.
TEST(WriteFailures, ClosedStandardDescriptorsAreNotTakenByTheRunsFiles) {
    nbtest::TempFolder outer;
    const fs::path folder = search_folder(outer, "run");
    std::vector<std::string> deck = search_deck();
    deck.pop_back();  // the deck ends before the second line of the backbone block
    std::ofstream(folder / "data.in", std::ios::binary) << nbtest::text(deck);
    const ShellRun r = run_in_shell(folder, "exec \"$NB\" >&- 2>&-");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    const std::map<std::string, std::string> left = folder_files(folder);
    EXPECT_EQ(left.at("data.in"), nbtest::text(deck));
    ASSERT_TRUE(left.count("data.add"));
    EXPECT_EQ(left.at("data.add").find("nucbuild"), std::string::npos);
    EXPECT_EQ(left.at("data.add").find("reading"), std::string::npos);
}

}  // namespace
