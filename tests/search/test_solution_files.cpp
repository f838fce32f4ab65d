// Backbone solution files: their records, every edit of a written file with the exact bytes it
// leaves, the reading of files of earlier runs (forms 2 and 3) into the candidates, the solution
// table, the connection rows and the repeat tracts, and the rule that a run changes only the
// files it created.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "search/search_state.h"
#include "search/solution_edits.h"
#include "search/solution_reading.h"
#include "search/solution_records.h"
#include "support/run_folder.h"
#include "toolkit/error.h"
#include "toolkit/run_files.h"

namespace {

using namespace nb;
using namespace nb::search;

// Tests how backbone solution files are written, edited and read back, comparing file text, tables
// and diagnostics. A Bench joins a temporary folder, a SearchState and the run's files. Its own()
// makes a file that counts as created by the run, while dir.write() places one as an earlier run
// would have left it, and edits treat the two differently. edit() works from the solution table
// and its counts, so tests set those first; read() takes the file name from the next deck line and
// fills the candidates, solutions, connection rows and tracts.
std::string pad(const std::string& s, std::size_t width) {
    std::string out = s.substr(0, width);
    // Rewritten records are filled with blanks to a fixed width; a string longer than the width
    // has already been cut by substr.
    out.resize(width, ' ');
    return out;
}

// Record columns: number 1-5, score 6-12, sugar grid point 15-18, v2 index 19-21, library entry
// 22-29, previous 32-36, sugar entry 37-41, sugar score 42-48, tag 49-56, partner 57-61.
const std::string header3 = "Base   5:  Backbone solutions:     3  connected to next sugar";
// This one ends at column 48 without a tag, so a tag can be appended to it directly.
const std::string r1 = "    1  12.34   101  7   12345      2    4   1.50";
const std::string r2 = "    2   3.50     5 12     999      1    6   0.25(repcon)    7";
// It has a tag and partner but blank sugar columns 37 to 48, which must stay blank when the record
// is tagged again.
const std::string r3 = "    3  20.00  1296 36 2999999      3            (repcon)    9";
const std::string r4 = "    4   8.00    44  1      77      2            (intcon)";
// Solution 4 of base 5 in the table, as the appended records show it.
const std::string t4 = "    4   6.75    33  2    4321      1";

// Members are destroyed in reverse order, so the folder, declared first, outlasts the files opened
// in it. The reference s needs sp to be declared before it.
struct Bench {
    nbtest::TempFolder dir;
    std::unique_ptr<SearchState> sp = std::make_unique<SearchState>();
    SearchState& s = *sp;
    RunFiles f;
    std::ostringstream console;
    // Passed by reference to each reading, so a test can see what the reading makes of it.
    int widening = 0;

    explicit Bench(const std::vector<std::string>& deck_names = {}) {
        f.folder = dir.path();
        // Each deck line names one file, and successive readings use successive lines. An empty
        // list becomes a single blank line.
        dir.write("data.in", nbtest::text(deck_names.empty() ? std::vector<std::string>{""} : deck_names));
        f.deck = InputText(dir.path(), "data.in");
        f.listing = create_run_file(f, "data.add");
        f.console = &console;
    }
    // A solution file this run wrote.
    void own(const std::string& name, const std::vector<std::string>& lines) {
        // Going through create_run_file is what makes the file count as the run's own; a later
        // edit would otherwise be refused. It is closed here so that its whole text is on disk
        // before an edit reads it.
        OutputText out = create_run_file(f, name);
        for (const auto& l : lines) out.write_line(l);
        out.close();
    }
    // Sugar entry and sugar score stay unset, as the appended records in these tests do not show
    // them.
    void table4() {
        SolutionTable& st = s.solutions;
        st.solution_score(5, 4) = 6.75f;
        st.solution_sugar_point(5, 4) = 33;
        st.solution_v2_index(5, 4) = 2;
        st.solution_library_entry(5, 4) = 4321;
        st.solution_previous(5, 4) = 1;
    }
    void edit(int op, int sub, int line, int partner, float value, int base = 5) {
        edit_solution_file(op, sub, line, partner, value, 1, base, 1, s, f);
    }
    // Reads the file of base `base` (form 2 or 3) of strand 1 running from 1 to `last`.
    bool read(int base, int form, int last = 8) {
        s.bases.base_backbone_form[static_cast<std::size_t>(base)] = form;
        // The position holds base + 1: the file of a base is read at the step of the base after
        // it.
        return read_base_solutions(s, f, ReadingPosition{base + 1, 1, 1, last}, widening);
    }
    std::vector<std::string> listing() {
        // The listing is still open, so it has to be flushed before the folder's copy is read.
        f.listing.flush();
        return dir.lines("data.add");
    }
    // Returns the caught diagnostic so that its text, file and line can be checked. If nothing is
    // thrown, the test is marked as failed and a placeholder lets the caller's checks go on.
    FatalError failure(const std::function<void()>& step) {
        try {
            step();
        } catch (const FatalError& e) {
            return e;
        }
        ADD_FAILURE() << "no diagnostic";
        return FatalError("none");
    }
};

bool mentions(const FatalError& e, const std::string& text) {
    // The comparison uses the printable form, so a zero byte is searched for as the four
    // characters \x00.
    return nb::printable_text(e.condition()).find(text) != std::string::npos;
}

// ---- records ----

TEST(SolutionRecords, EveryKindOfLineHasItsColumns) {
    SolutionRecord r;
    r.number = 4;
    r.score = 6.75f;
    r.sugar_point = 33;
    r.v2_index = 2;
    r.library_entry = 4321;
    r.previous = 1;
    r.sugar_entry = 12;
    r.sugar_score = 0.5f;
    // The partner shows only where the flag asks for it: with true the tagged record ends in 17,
    // with false it ends at its tag. The same record gives different columns per kind; the short
    // one leaves v2 index and library entry blank.
    r.partner = 17;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {connected_header(5, 3), header3},
        {tolerance_header(12, 140, 0.25f, 10.0f, 35.0f), "Base  12:  Backbone solutions:   140    0.25  10.0  35.0"},
        {full_record(r), t4 + "   12   0.50"},
        {short_record(r), "    4   6.75    33                 1"},
        {tagged_record(r, SolutionTag::intcon, false), t4 + "            (intcon)"},
        {tagged_record(r, SolutionTag::repcon, true), t4 + "            (repcon)   17"},
        {tagged_record(r, SolutionTag::repcon, false), t4 + "            (repcon)"},
        {repeat_record(r, 3.25f), t4 + "        3.25(repeat)"},
        {retagged_record(r3, true, 8), r3.substr(0, 48) + "(repcon)    8"},
        {relinked_record(r2, 0.5f, 11), "    2   0.50     5 12     999     11    6   0.25(repcon)    7"},
        {solution_file_name(1, 7, 1), "solbb007.dat"},
        {solution_file_name(2, 7, 3), "solbb002007.dat"},
    };
    for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

TEST(SolutionRecords, BlankFieldsReadZeroAndAFieldThatCannotBeConvertedNamesFileAndLine) {
    // The line ends after the score, so all later columns count as blank and read as zero, and no
    // tag is found.
    const SolutionRecord a = read_solution_record("    3   1.00", Where{"x.dat", 4});
    EXPECT_EQ(a.number, 3);
    EXPECT_EQ(a.sugar_point, 0);
    EXPECT_EQ(a.partner, 0);
    EXPECT_EQ(a.sugar_score, 0.0f);
    EXPECT_FALSE(a.tagged("repeat"));
    EXPECT_FALSE(a.tagged("repcon"));
    const SolutionRecord b = read_solution_record(r2, Where{"x.dat", 3});
    EXPECT_TRUE(b.tagged("repcon"));
    EXPECT_EQ(b.partner, 7);
    EXPECT_EQ(b.sugar_entry, 6);
    EXPECT_FLOAT_EQ(b.sugar_score, 0.25f);
    try {
        // The bad character lies in the score column, and the diagnostic must carry the file and
        // line given in Where.
        read_solution_record("    3  1x.00", Where{"x.dat", 9});
        FAIL();
    } catch (const FatalError& e) {
        EXPECT_EQ(e.file(), "x.dat");
        EXPECT_EQ(e.line(), 9);
    }
}

// ---- edits ----

struct EditCase {
    const char* what;
    // op chooses the operation, sub its variant and line the record it changes. The last two
    // arguments change meaning: for operation 5, partner is the new previous link and value the
    // new score; for operation 2, value is the repeat score.
    int op, sub, line, partner;
    float value;
    int n;  // solution_count of base 5 at the call
    std::vector<std::string> want;
};

TEST(SolutionEdits, EachOperationLeavesExactlyItsHeaderAndRecordsOneToN) {
    // The header counts 3 while four records follow. With a count of 4 in the table, r4 gives way
    // to solution 4 from the table; with 3 it is dropped.
    const std::vector<std::string> start = {header3, r1, r2, r3, r4};
    const std::string p1 = pad(r1, 61), p2 = pad(r2, 61), p3 = pad(r3, 61);
    // The header tells the operations apart: 1 appends and leaves the count at 3, so the new
    // record stands behind the counted ones, while 2 raises it to 4. In 3/2 the records that are
    // not named lose their partner and so end at column 56, though r2 and r3 keep their tags.
    const std::vector<EditCase> cases = {
        {"1/1 keeps the old count", 1, 1, 0, 0, 0, 4, {header3, p1, p2, p3, t4 + "            (intcon)"}},
        {"1/2", 1, 2, 0, 6, 0, 4, {header3, p1, p2, p3, t4 + "            (repcon)    6"}},
        {"1/3", 1, 3, 0, 0, 0, 4, {header3, p1, p2, p3, t4 + "            (repcon)"}},
        {"2 raises the count", 2, 0, 0, 0, 3.25f, 4,
         {"Base   5:  Backbone solutions:     4  connected to next sugar", p1, p2, p3, t4 + "        3.25(repeat)"}},
        {"3/1", 3, 1, 1, 8, 0, 3, {header3, r1 + "(repcon)    8", p2, p3}},
        {"3/2 leaves the partner on record line alone", 3, 2, 1, 8, 0, 3,
         {header3, r1 + "(repcon)    8", pad(r2, 56), pad(r3, 56)}},
        {"3/3", 3, 3, 3, 0, 0, 3, {header3, p1, p2, r3.substr(0, 48) + "(repcon)"}},
        {"4 clears one partner and appends", 4, 0, 2, 5, 0, 4,
         {header3, p1, pad(r2, 56), p3, t4 + "            (repcon)    5"}},
        {"5 changes columns 6-12 and 32-36 of one record", 5, 0, 2, 11, 0.5f, 3,
         {header3, p1, "    2   0.50     5 12     999     11    6   0.25(repcon)    7", p3}},
        {"a rewrite ends at record N", 5, 0, 1, 0, 1.0f, 2,
         {header3, "    1   1.00   101  7   12345      0    4   1.50" + std::string(13, ' '), p2}},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new Bench per case, so that no cached file text is carried from one case into the
        // next.
        Bench b;
        b.own("solbb005.dat", start);
        b.table4();
        b.s.solutions.solution_count[5] = c.n;
        b.edit(c.op, c.sub, c.line, c.partner, c.value);
        EXPECT_EQ(b.dir.read("solbb005.dat"), nbtest::text(c.want));
    }
}

TEST(SolutionEdits, ARecordOutsideTheKeptOnesOrAMissingFileIsADiagnostic) {
    Bench b;
    b.own("solbb005.dat", {header3, r1, r2});
    b.s.solutions.solution_count[5] = 2;
    // With two solutions, record 3 lies outside the records 1 to 2 that operation 3 keeps.
    EXPECT_TRUE(mentions(b.failure([&] { b.edit(3, 1, 3, 1, 0); }), "solution record 3"));
    // Operation 4 appends record 2 itself, so only record 1 is an old one that it can change.
    EXPECT_TRUE(mentions(b.failure([&] { b.edit(4, 0, 2, 1, 0); }), "solution record 2"));
    b.s.solutions.solution_count[5] = 4;
    // The count now asks for more records than the two in the file, which must end the edit before
    // anything is written.
    EXPECT_TRUE(mentions(b.failure([&] { b.edit(5, 0, 1, 1, 0); }), "fewer records"));
    EXPECT_EQ(b.dir.read("solbb005.dat"), nbtest::text({header3, r1, r2}));
    b.s.solutions.solution_count[6] = 1;
    // Base 6 never had a file. The diagnostic names it, and the failed edit must not leave an
    // empty one behind.
    const FatalError missing = b.failure([&] { b.edit(1, 1, 0, 0, 0, 6); });
    EXPECT_EQ(missing.file(), "solbb006.dat");
    EXPECT_FALSE(b.dir.exists("solbb006.dat"));
}

struct Step {
    int op, sub, line, partner;
    float value;
    // Solution count of base 5 at the call. It also falls, from 7 to 5, so records have to be
    // dropped and appended again.
    int n;
};

TEST(SolutionEdits, ConsecutiveEditsOfOneFileLeaveWhatEachOperationLeavesOnItsOwn) {
    const std::vector<Step> steps = {{1, 1, 0, 0, 0, 4},   {1, 3, 0, 0, 0, 5},     {1, 2, 0, 4, 0, 6},
                                     {3, 2, 2, 9, 0, 6},   {5, 0, 1, 3, 2.0f, 6},  {4, 0, 2, 1, 0, 7},
                                     {3, 3, 6, 0, 0, 7},   {3, 1, 3, 5, 0, 7},     {5, 0, 4, 2, 1.0f, 5},
                                     {1, 1, 0, 0, 0, 6},   {2, 0, 0, 0, 0.5f, 7}};
    // The same steps run on two benches: one keeps its edit cache throughout, the other has it
    // cleared before each step and must work from the file.
    Bench kept, fresh;
    for (Bench* b : {&kept, &fresh}) {
        b->own("solbb005.dat", {header3, r1, r2, r3, r4});
        // Solutions 4 to 7 get points 44 to 47 and scores 1.00 to 1.75, so the appended records
        // can be told apart.
        for (int k = 4; k <= 7; ++k) {
            b->s.solutions.solution_sugar_point(5, k) = 40 + k;
            b->s.solutions.solution_score(5, k) = 0.25f * static_cast<float>(k);
        }
    }
    for (const Step& st : steps) {
        SCOPED_TRACE(std::to_string(st.op) + "/" + std::to_string(st.sub) + " n " + std::to_string(st.n));
        for (Bench* b : {&kept, &fresh}) b->s.solutions.solution_count[5] = st.n;
        kept.edit(st.op, st.sub, st.line, st.partner, st.value);
        // Without the cache the edit has only the text on disk to go by, which gives the reference
        // for the other bench.
        fresh.s.solution_edit_cache.files.clear();
        fresh.edit(st.op, st.sub, st.line, st.partner, st.value);
        ASSERT_EQ(kept.dir.read("solbb005.dat"), fresh.dir.read("solbb005.dat"));
    }
    // The header and seven records; the last, appended by operation 2, shows score 1.75, point 47
    // and repeat value 0.50.
    EXPECT_EQ(kept.dir.lines("solbb005.dat").size(), 8u);
    EXPECT_EQ(kept.dir.lines("solbb005.dat").back(), "    7   1.75    47  0       0      0        0.50(repeat)");
}

TEST(SolutionEdits, AFileWrittenAgainBehindTheEditsIsReadAgain) {
    Bench b;
    b.own("solbb005.dat", {header3, r1, r2, r3});
    b.table4();
    b.s.solutions.solution_count[5] = 4;
    b.edit(1, 1, 0, 0, 0);
    // The text is replaced without the edit code taking part, while the cache may still hold the
    // earlier records.
    b.dir.write("solbb005.dat", nbtest::text({header3, r3, r1}));
    b.s.solutions.solution_count[5] = 2;
    b.edit(5, 0, 2, 8, 4.0f);
    EXPECT_EQ(b.dir.read("solbb005.dat"),
              nbtest::text({header3, pad(r3, 61), "    1   4.00   101  7   12345      8    4   1.50" + std::string(13, ' ')}));
}

// ---- reading ----

TEST(SolutionReading, AFormTwoFileGivesTheCandidatesAndIgnoresLinesBehindItsCount) {
    // The blanks after the name belong to the deck line and not to the file name.
    Bench b({"earlier.dat   "});
    // Record 2 leaves its sugar columns blank; the line behind the count cannot be converted.
    // A "(repcon)" record of a form-2 file is no connection record.
    b.dir.write("earlier.dat", nbtest::text({"Base   9:  Backbone solutions:     3  connected to next sugar", r1,
                                             "    2   3.50     5 12     999      1", r2, "garbage  x.y"}));
    // Base 4 needs solutions because the previous links of the records, 2, 1 and 1, point at them.
    b.s.solutions.solution_count[4] = 3;
    // A stale count in the row of the next base, which a form-2 reading must clear even though it
    // takes no connections.
    b.s.repcon.repcon_count[6] = 5;
    ASSERT_TRUE(b.read(5, 2));
    const CandidateList& c = b.s.candidates;
    EXPECT_EQ(b.s.solutions.solution_count[5], 3);
    EXPECT_EQ(b.s.repcon.repcon_count[6], 0);
    EXPECT_EQ(b.s.bases.base_from_file[5], 1);
    EXPECT_EQ(b.widening, 1);
    EXPECT_FLOAT_EQ(c.candidate_score[1], 12.34f);
    EXPECT_EQ(c.candidate_sugar_point[1], 101);
    EXPECT_EQ(c.candidate_v2_index[1], 7);
    EXPECT_EQ(c.candidate_library_entry[1], 12345);
    EXPECT_EQ(c.candidate_previous[1], 2);
    EXPECT_EQ(c.candidate_sugar_entry[1], 4);
    EXPECT_FLOAT_EQ(c.candidate_sugar_score[1], 1.5f);
    EXPECT_EQ(c.candidate_sugar_entry[2], 0);
    EXPECT_EQ(c.candidate_sugar_score[2], 0.0f);
    EXPECT_EQ(c.candidate_library_entry[2], 999);
    EXPECT_EQ(b.s.bases.known_solution_total[5], 0);
    // The header's own base number, 9, does not matter: the listing shows the base that is read.
    // The name is filled to 30 columns, here 11 characters and 19 blanks.
    const std::vector<std::string> want = {
        "Base   5:  Backbone solutions:     3  from earlier.dat" + std::string(19, ' '), ""};
    EXPECT_EQ(b.listing(), want);
}

TEST(SolutionReading, NotAFileBaseOrTheStrandsFirstStepReadsNothing) {
    Bench b({"earlier.dat"});
    // Forms 0 and 1 take no solutions from a file, so no name may be consumed from the deck.
    EXPECT_FALSE(b.read(5, 0));
    EXPECT_FALSE(b.read(5, 1));
    b.s.bases.base_backbone_form[1] = 2;
    // At the first step there is no base before it in the strand, so nothing is read although base
    // 1 has a file form.
    EXPECT_FALSE(read_base_solutions(b.s, b.f, ReadingPosition{1, 1, 1, 8}, b.widening));
    // Still 0: none of the three calls used up a deck line.
    EXPECT_EQ(b.f.deck.line_number(), 0);
}

TEST(SolutionReading, AFormThreeFileGivesConnectionSolutionsRepconRowsAndRepeatRecords) {
    Bench b({"conn.dat"});
    b.dir.write("conn.dat",
                nbtest::text({"Base   5:  Backbone solutions:     3  connected to next sugar",
                              r1,                                       // own 1
                              r2.substr(0, 48) + "(repcon)    3",  // own 2, repcon partner 3
                              t4.substr(0, 2) + "3" + t4.substr(3) + "        0.80(repeat)",  // own 3
                              "    4   2.00    40  3     500      2            (repcon)    4",
                              "    5   2.50    41  3     501      1            (repcon)",
                              // Columns 37-48 of a connection record are not read.
                              "    6   9.00    42  4     502      3  xx   y.zz (intcon)"}));
    b.s.solutions.solution_count[4] = 3;
    ASSERT_TRUE(b.read(5, 3));
    const SolutionTable& st = b.s.solutions;
    const RepconTable& rc = b.s.repcon;
    // The header counts three own records, of which the one tagged "(repeat)" is held apart,
    // leaving 2.
    EXPECT_EQ(st.solution_count[5], 2);  // the "(repeat)" record is added back by the commit
    EXPECT_EQ(b.s.solution_reading.repeat_record_count, 1);
    // Three own records and three connection records make 6; the latter go straight into the table
    // as solutions 4 to 6.
    EXPECT_EQ(b.s.bases.known_solution_total[5], 6);
    EXPECT_EQ(b.s.solution_reading.connection_count, 3);
    // In a repeat record the sugar score columns carry the repeat value.
    EXPECT_FLOAT_EQ(b.s.candidates.candidate_sugar_score[3], 0.8f);
    EXPECT_EQ(st.solution_sugar_point(5, 4), 40);
    EXPECT_EQ(st.solution_v2_index(5, 5), 3);
    EXPECT_EQ(st.solution_library_entry(5, 6), 502);
    EXPECT_EQ(st.solution_previous(5, 6), 3);
    EXPECT_FLOAT_EQ(st.solution_score(5, 5), 2.5f);
    // The rows belong to base 6, the next one. Own record 2 and connection records 4 and 5 are
    // tagged "(repcon)" and give a row each; the "(intcon)" record gives none.
    ASSERT_EQ(rc.repcon_count[6], 3);
    EXPECT_EQ(rc.repcon_partner(6, 1), 3);
    EXPECT_EQ(rc.repcon_solution(6, 1), 2);
    EXPECT_EQ(rc.repcon_partner(6, 2), 4);
    EXPECT_EQ(rc.repcon_solution(6, 2), 4);
    EXPECT_EQ(rc.repcon_partner(6, 3), 0);
    EXPECT_EQ(rc.repcon_solution(6, 3), 0);  // no partner: the solution is not set
    const std::vector<std::string> want = {
        "Base   5:  Backbone solutions:     2  from conn.dat" + std::string(22, ' '),
        "           Repeat solutions:       1", "           Connection solutions:   3", ""};
    EXPECT_EQ(b.listing(), want);
}

TEST(SolutionReading, RecordsThatRepeatTheBaseBeforeExtendOrOpenTractsAndAnOpenTractNotContinuedCloses) {
    Bench b({"tract.dat"});
    SolutionTable& st = b.s.solutions;
    RepeatTractTable& rt = b.s.tracts;
    // Grid point, v2 index and library entry together are the key that is compared between
    // neighbouring bases.
    auto key = [&](int base, int k, int p, int v, int e) {
        st.solution_sugar_point(base, k) = p;
        st.solution_v2_index(base, k) = v;
        st.solution_library_entry(base, k) = e;
    };
    // Solution 1 has the same key at bases 3 and 4, as tract 1 needs. Solution 2 of base 4 matches
    // nothing at base 3, so a repeat of it has to open a tract of its own.
    key(3, 1, 10, 2, 300);
    key(3, 2, 12, 2, 300);
    key(4, 1, 10, 2, 300);
    key(4, 2, 11, 3, 400);
    st.solution_count[4] = 2;
    // Tract 1 (bases 2-4) carries key (10, 2, 300); tract 2 ends at 4 with another key.
    rt.repeat_tract_count[1] = 2;
    rt.repeat_tract_start[1] = 2;
    rt.repeat_tract_end[1] = 4;
    rt.tract_active[1] = 1;
    rt.tract_solution(3, 1) = 1;
    rt.repeat_tract_start[2] = 3;
    rt.repeat_tract_end[2] = 4;
    rt.tract_active[2] = 1;
    rt.tract_solution(3, 2) = 2;
    // Record 1 repeats solution 1 of base 4 and extends tract 1 to base 5. Record 2 repeats
    // solution 2 and opens tract 3 over bases 4 to 5. Record 3 differs from solution 2 in the
    // library entry, 401 against 400, and repeats nothing.
    b.dir.write("tract.dat", nbtest::text({"Base   5:  Backbone solutions:     3  connected to next sugar",
                                           "    1   1.00    10  2     300      1",
                                           "    2   1.00    11  3     400      2",
                                           "    3   1.00    11  3     401      2"}));
    ASSERT_TRUE(b.read(5, 2));
    EXPECT_EQ(rt.repeat_tract_end[1], 5);
    EXPECT_EQ(rt.tract_solution(5, 1), 1);
    EXPECT_EQ(rt.tract_active[1], 1);
    EXPECT_EQ(rt.repeat_tract_end[2], 4);
    // No record has tract 2's key, (12, 2, 300), so it keeps its end at 4 and is closed.
    EXPECT_EQ(rt.tract_active[2], 0);
    ASSERT_EQ(rt.repeat_tract_count[1], 3);
    EXPECT_EQ(rt.repeat_tract_start[3], 4);
    EXPECT_EQ(rt.repeat_tract_end[3], 5);
    EXPECT_EQ(rt.tract_solution(4, 3), 2);
    EXPECT_EQ(rt.tract_solution(5, 3), 2);
    EXPECT_EQ(rt.tract_active[3], 0);
    // The number of tracts before the reading, without the tract opened by it.
    EXPECT_EQ(b.s.solution_reading.tract_count_copy, 2);
}

TEST(SolutionReading, AStrandsLastBaseTakesItsRecordsAsSolutionsAndWritesNoRowOfTheNextBase) {
    Bench b({"last.dat"});
    SolutionTable& st = b.s.solutions;
    st.solution_sugar_point(4, 1) = 17;
    st.solution_v2_index(4, 1) = 9;
    st.solution_count[4] = 1;
    // A value that must survive, because the strand ends at base 5 and row 6 is not its own.
    b.s.repcon.repcon_count[6] = 7;
    b.dir.write("last.dat", nbtest::text({"Base   5:  Backbone solutions:     2   0.25  10.0  35.0",
                                          "    1   0.50    17                 1",
                                          "    2   0.75    18                 1        0.75(repeat)",
                                          "    3   0.90    19                 1            (repcon)    2"}));
    // The last argument ends the strand at the very base that is read.
    ASSERT_TRUE(b.read(5, 3, 5));
    // Here the repeat record counts with the others, unlike at an inner base, where it would leave
    // 1.
    EXPECT_EQ(st.solution_count[5], 2);
    EXPECT_FLOAT_EQ(st.solution_score(5, 2), 0.75f);
    EXPECT_EQ(st.solution_sugar_point(5, 1), 17);
    EXPECT_EQ(st.solution_previous(5, 2), 1);
    // The third record lies behind the header's count of 2 and still goes into the table as
    // solution 3.
    EXPECT_EQ(st.solution_sugar_point(5, 3), 19);
    EXPECT_EQ(b.s.repcon.repcon_count[6], 7);
    // The sugar grid point alone decides at the last base, and no tract is opened there.
    EXPECT_EQ(b.s.tracts.repeat_tract_count[1], 0);
}

TEST(SolutionReading, AfterOperationOneAFormThreeReadingTakesTheAppendedRecordAsAConnection) {
    Bench b({"solbb005.dat"});
    b.own("solbb005.dat", {header3, r1, r2, r3});
    b.table4();
    // The count has to include the new solution before the edit, because it gives the number of
    // the record to append.
    b.s.solutions.solution_count[5] = 4;
    b.edit(1, 2, 0, 6, 0);
    b.s.solutions.solution_count[4] = 9;
    ASSERT_TRUE(b.read(5, 3));
    // Operation 1 left the header at 3, so the fourth record falls behind the own ones and is
    // taken as a connection.
    EXPECT_EQ(b.s.solutions.solution_count[5], 3);
    EXPECT_EQ(b.s.bases.known_solution_total[5], 4);
    EXPECT_EQ(b.s.solutions.solution_library_entry(5, 4), 4321);
    ASSERT_EQ(b.s.repcon.repcon_count[6], 3);
    // r2 and r3 give the first two rows, with partners 7 and 9, and the appended record gives the
    // third.
    EXPECT_EQ(b.s.repcon.repcon_partner(6, 3), 6);
    EXPECT_EQ(b.s.repcon.repcon_solution(6, 3), 4);
}

TEST(SolutionReading, AfterOperationTwoTheRepeatRecordIsAnOwnSolutionCountedApart) {
    Bench b({"solbb005.dat"});
    b.own("solbb005.dat", {header3, r1, r2, r3});
    b.table4();
    b.s.solutions.solution_count[5] = 4;
    b.edit(2, 0, 0, 0, 3.25f);
    b.s.solutions.solution_count[4] = 9;
    ASSERT_TRUE(b.read(5, 2));
    // Operation 2 raised the header to 4, so the appended record is an own one; as a repeat record
    // it is then taken off the count, 4 - 1 = 3.
    EXPECT_EQ(b.s.solutions.solution_count[5], 3);
    EXPECT_EQ(b.s.solution_reading.repeat_record_count, 1);
    EXPECT_EQ(b.s.candidates.candidate_library_entry[4], 4321);
    EXPECT_FLOAT_EQ(b.s.candidates.candidate_sugar_score[4], 3.25f);
    const std::vector<std::string> want = {
        "Base   5:  Backbone solutions:     3  from solbb005.dat" + std::string(18, ' '),
        "           Repeat solutions:       1", ""};
    EXPECT_EQ(b.listing(), want);
}

struct ReadFailure {
    const char* what;
    std::vector<std::string> deck;
    std::vector<std::string> file;  // written as "in.dat" when not empty
    int form;
    std::string condition;
    // The file the diagnostic must point at: the deck when the name is at fault, the solution file
    // when its content is.
    std::string in_file;
    int line;
};

TEST(SolutionReading, BadNamesBadFilesAndCapacitiesEndTheRunWithFileAndLine) {
    const std::string h2 = "Base   5:  Backbone solutions:     2  connected to next sugar";
    std::vector<std::string> repcons = {h2, r1, r1};
    for (int k = 0; k < 101; ++k) repcons.push_back("    3   1.00    11  3     401      2            (repcon)    1");
    // Strings with a zero byte are given an explicit length, since a plain literal would end at
    // that byte. In the field case the literal is split after \0, as \00 would be read as one
    // octal escape. A file cut short is reported one line past its last record.
    const std::vector<ReadFailure> cases = {
        {"count above capacity", {"in.dat"}, {"Base   5:  Backbone solutions: 20001"}, 2, "capacity exceeded: solutions",
         "in.dat", 1},
        {"negative count", {"in.dat"}, {"Base   5:  Backbone solutions:    -1"}, 2, "negative", "in.dat", 1},
        {"cut short", {"in.dat"}, {h2, r1}, 3, "fewer records than its header count of 2", "in.dat", 3},
        {"empty file", {"in.dat"}, {""}, 2, "", "in.dat", 1},
        {"unconvertible", {"in.dat"}, {h2, r1, "    2   3.x0"}, 2, "cannot convert", "in.dat", 3},
        {"unconvertible connection", {"in.dat"}, {h2, r1, r1, "    3        1.00  x"}, 3, "cannot convert", "in.dat", 4},
        {"zero byte in a field", {"in.dat"}, {h2, r1, std::string("    2   3.\0" "0", 12)}, 2,
         "cannot convert field '   3.\\x000' to a real", "in.dat", 3},
        {"101 repcon records", {"in.dat"}, repcons, 3, "capacity exceeded: connection records", "in.dat", 104},
        {"slash", {"sub/in.dat"}, {}, 2, "(holds a path separator)", "data.in", 1},
        {"backslash", {"sub\\in.dat"}, {}, 2, "(holds a path separator)", "data.in", 1},
        {"dot dot", {"..   "}, {}, 2, "(is \".\" or \"..\")", "data.in", 1},
        {"control character", {"in\t.dat"}, {}, 2, "(holds a control character)", "data.in", 1},
        {"zero byte", {std::string("in\0.dat", 7)}, {}, 2, "name \"in\\x00.dat\" does not name a file in the working folder (holds a control character)", "data.in", 1},
        {"trailing zero byte", {std::string("in.dat\0", 7)}, {}, 2, "name \"in.dat\\x00\" does not name a file in the working folder (holds a control character)", "data.in", 1},
        {"blank", {"", "in.dat"}, {}, 2, "(is blank)", "data.in", 1},
        {"missing", {"none.dat"}, {}, 2, "cannot open solution file \"none.dat\" (No such file or directory)", "data.in", 1},
    };
    for (const ReadFailure& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b(c.deck);
        // A single empty string stands for a file of no bytes; text() would otherwise give it a
        // line.
        if (!c.file.empty()) b.dir.write("in.dat", c.file.size() == 1 && c.file[0].empty() ? "" : nbtest::text(c.file));
        const FatalError e = b.failure([&] { b.read(5, c.form); });
        EXPECT_TRUE(mentions(e, c.condition)) << e.condition();
        EXPECT_EQ(e.file(), c.in_file);
        EXPECT_EQ(e.line(), c.line);
        // The diagnostic line shows the condition whole, and the place follows it.
        const std::string line = nb::diagnostic_line(e);
        EXPECT_NE(line.find(nb::printable_text(e.condition()) + ": " + c.in_file + ":" + std::to_string(c.line)),
                  std::string::npos)
            << line;
    }
}

TEST(SolutionReading, ADeckThatEndsBeforeTheNameIsADiagnostic) {
    Bench b;
    // The Bench wrote a blank line, which would be reported as a blank name. The deck is emptied
    // and opened again so that the reading meets its end instead.
    b.dir.write("data.in", "");
    b.f.deck = InputText(b.dir.path(), "data.in");
    const FatalError e = b.failure([&] { b.read(5, 2); });
    EXPECT_TRUE(mentions(e, "control deck ends early")) << e.condition();
}

TEST(SolutionReading, AConnectionTailPastTheSolutionsOfABaseIsACapacityDiagnostic) {
    Bench b({"big.dat"});
    std::string text = "Base   5:  Backbone solutions: 19999\n";
    for (int k = 1; k <= 20001; ++k) text += "    1   1.00\n";
    b.dir.write("big.dat", text);
    const FatalError e = b.failure([&] { b.read(5, 3); });
    EXPECT_TRUE(mentions(e, "capacity exceeded: solutions of a base")) << e.condition();
    EXPECT_EQ(e.line(), 20002);
}

TEST(SolutionReading, ATractOpenedPastTheTractsOfADataSetIsACapacityDiagnostic) {
    Bench b({"in.dat"});
    b.s.solutions.solution_sugar_point(4, 1) = 10;
    b.s.solutions.solution_count[4] = 1;
    // The tract table is already full, so the reading fails as soon as it has to open one.
    b.s.tracts.repeat_tract_count[1] = tract_capacity;
    b.s.tracts.tracts_before_strand = tract_capacity;
    b.dir.write("in.dat", nbtest::text({"Base   5:  Backbone solutions:     2  connected to next sugar",
                                        "    1   1.00    11", "    2   1.00    10                 1"}));
    const FatalError e = b.failure([&] { b.read(5, 2); });
    EXPECT_TRUE(mentions(e, "capacity exceeded: repeat tracts")) << e.condition();
    EXPECT_EQ(e.file(), "in.dat");
    EXPECT_EQ(e.line(), 3);
}

// ---- files the run did not create ----

TEST(SolutionFilesOfEarlierRuns, TheFirstEditOfAFileBaseWritesItsOwnFileAndLeavesTheSourceAlone) {
    Bench b({"earlier.dat", "conn.dat"});
    // The header names base 9 and a line follows the counted records, so the test can see what is
    // carried over into the run's own file.
    const std::string src2 = nbtest::text({"Base   9:  Backbone solutions:     2  connected to next sugar", r1, r2,
                                           "behind the count"});
    const std::string src3 = nbtest::text({header3, r1, r2, r3, r4});
    b.dir.write("earlier.dat", src2);
    b.dir.write("conn.dat", src3);
    ASSERT_TRUE(b.read(5, 2));
    // The second reading takes the second deck line, so base 6 gets conn.dat.
    ASSERT_TRUE(b.read(6, 3));
    // Base 5 gains solution 3 (gap filling), then its record 1 a new link.
    b.s.solutions.solution_count[5] = 3;
    b.s.solutions.solution_sugar_point(5, 3) = 44;
    // The first change has no file of the run to work on. It copies the source's header, still
    // with base 9, and its two counted records into solbb005.dat, then appends solution 3; the
    // line behind the count is left out.
    b.edit(1, 1, 0, 0, 0);
    EXPECT_TRUE(b.f.created_by_run("solbb005.dat"));
    const std::string first = nbtest::text({"Base   9:  Backbone solutions:     2  connected to next sugar",
                                            pad(r1, 61), pad(r2, 61),
                                            "    3   0.00    44  0       0      0            (intcon)"});
    EXPECT_EQ(b.dir.read("solbb005.dat"), first);
    b.edit(5, 0, 1, 2, 0.0f);
    // The header has 61 characters and a line end, so record 1 starts at offset 62.
    EXPECT_EQ(b.dir.read("solbb005.dat").substr(62, 61), "    1   0.00   101  7   12345      2    4   1.50" + std::string(13, ' '));
    // Base 6 (form 3): the repeat record of the 5'-ward extension stands behind the connection
    // records, numbered after the known total.
    b.s.bases.known_solution_total[6] = 5;
    b.s.solutions.solution_sugar_point(6, 5) = 50;
    // The source holds three own records and one connection record, so the new one is number 5,
    // taken from the known total and not from the solution count of 3. The header is raised to 5
    // to match.
    b.edit(2, 0, 0, 0, 1.5f, 6);
    EXPECT_EQ(b.dir.read("solbb006.dat"),
              nbtest::text({"Base   6:  Backbone solutions:     5  connected to next sugar", pad(r1, 61), pad(r2, 61),
                            pad(r3, 61), pad(r4, 61), "    5   0.00    50  0       0      0        1.50(repeat)"}));
    // Both sources must still have their bytes after three edits.
    EXPECT_EQ(b.dir.read("earlier.dat"), src2);
    EXPECT_EQ(b.dir.read("conn.dat"), src3);
}

TEST(SolutionFilesOfEarlierRuns, ADeckNamingTheRunsOwnFileNameReadsItButStopsAtTheFirstChange) {
    Bench b({"solbb005.dat"});
    const std::string own = nbtest::text({header3, r1, r2, r3});
    b.dir.write("solbb005.dat", own);
    // Reading is allowed whoever made the file; creation by the run matters only for a change.
    ASSERT_TRUE(b.read(5, 2));
    EXPECT_EQ(b.s.solutions.solution_count[5], 3);
    b.s.solutions.solution_count[5] = 4;
    // The edit would have to create its own file under a name already in use, so it stops and the
    // existing text stays.
    const FatalError e = b.failure([&] { b.edit(1, 1, 0, 0, 0); });
    EXPECT_TRUE(mentions(e, "exists that this run did not create")) << e.condition();
    EXPECT_EQ(e.file(), "solbb005.dat");
    EXPECT_EQ(b.dir.read("solbb005.dat"), own);
}

TEST(SolutionFilesOfEarlierRuns, ASearchedBasesFileLeftByAnEarlierRunIsNeverEdited) {
    Bench b;
    const std::string old = nbtest::text({header3, r1, r2, r3});
    b.dir.write("solbb005.dat", old);
    b.s.solutions.solution_count[5] = 3;
    // Nothing was read from a file for this base, so the name clash is found by the edit alone,
    // here a change to a record and not an append.
    const FatalError e = b.failure([&] { b.edit(3, 3, 1, 0, 0); });
    EXPECT_TRUE(mentions(e, "did not create")) << e.condition();
    EXPECT_EQ(b.dir.read("solbb005.dat"), old);
}

}  // namespace
