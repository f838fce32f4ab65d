/*
 * Turns a structure file into program tables in two separate scans. GTSQPD takes the base codes,
 * the strand lengths and the hydrogen mode; GETPDB opens the file again and sorts its atoms into
 * base rows and backbone rows. Both pull lines through ModelLines, cut them up with atom_fields
 * and feed a fresh ResidueWalk, so a position found in one scan can index what the other stored.
 * The residue ranges must be in place before GETPDB runs, since it counts base atoms against them
 * and in mode 1 moves them.
 */
#include "toolkit/pdb_read.h"

#include <string_view>
#include <vector>

#include "toolkit/error.h"
#include "toolkit/file_names.h"
#include "toolkit/fixedcol.h"
#include "toolkit/geometry.h"
#include "toolkit/templates.h"
#include "toolkit/textfile.h"

namespace nb {

using ResidueName = FixedText<3>;
using ResidueNumberText = FixedText<4>;

namespace {

// ---- names ----

// Residue names of the sequence scan and their base codes.
struct SequenceName {
    const char* name;
    char code;
};
// Blanks count in the comparison, so a single letter needs a row for each of its three places.
constexpr SequenceName sequence_names[] = {
    {"  A", 'A'}, {" A ", 'A'}, {"A  ", 'A'}, {"RA3", 'A'}, {"RA5", 'A'},
    {"RA ", 'A'}, {"DA3", 'A'}, {"DA5", 'A'}, {"ADE", 'A'}, {"DA ", 'A'},
    {"  T", 'T'}, {" T ", 'T'}, {"T  ", 'T'}, {"RT3", 'T'}, {"RT5", 'T'},
    {"RT ", 'T'}, {"DT3", 'T'}, {"DT5", 'T'}, {"THY", 'T'}, {"DT ", 'T'},
    {"  G", 'G'}, {" G ", 'G'}, {"G  ", 'G'}, {"RG3", 'G'}, {"RG5", 'G'},
    {"RG ", 'G'}, {"DG3", 'G'}, {"DG5", 'G'}, {"GUA", 'G'}, {"DG ", 'G'},
    {"  C", 'C'}, {" C ", 'C'}, {"C  ", 'C'}, {"RC3", 'C'}, {"RC5", 'C'},
    {"RC ", 'C'}, {"DC3", 'C'}, {"DC5", 'C'}, {"CYT", 'C'}, {"DC ", 'C'},
    {"  U", 'U'}, {" U ", 'U'}, {"U  ", 'U'}, {"RU3", 'U'}, {"RU5", 'U'},
    {"RU ", 'U'}, {"DU3", 'U'}, {"DU5", 'U'}, {"URA", 'U'}, {"DU ", 'U'},
};

// The base code of a residue name, or 0 when the sequence scan does not know the name.
char sequence_code(const ResidueName& name) {
    for (const SequenceName& s : sequence_names)
        if (name == s.name) return s.code;
    return 0;
}

// Residue names of the atom reader and the residue name of their base rows.
struct BaseName {
    const char* name;
    // Four characters with the trailing blank, the spelling that base_slots uses and that goes
    // into the AtomTable.
    const char* base_residue;
};
constexpr BaseName base_names[] = {
    {"  A", "ADE "}, {"A  ", "ADE "}, {"A3 ", "ADE "}, {"A5 ", "ADE "}, {"DA ", "ADE "},
    {"DA3", "ADE "}, {"DA5", "ADE "}, {"ADE", "ADE "}, {"RA ", "ADE "}, {"RA3", "ADE "},
    {"RA5", "ADE "},
    {"  G", "GUA "}, {"G  ", "GUA "}, {"G3 ", "GUA "}, {"G5 ", "GUA "}, {"DG ", "GUA "},
    {"DG3", "GUA "}, {"DG5", "GUA "}, {"GUA", "GUA "}, {"RG ", "GUA "}, {"RG3", "GUA "},
    {"RG5", "GUA "},
    {"  T", "THY "}, {"T  ", "THY "}, {"T3 ", "THY "}, {"T5 ", "THY "}, {"DT ", "THY "},
    {"DT3", "THY "}, {"DT5", "THY "}, {"THY", "THY "},
    {"  C", "CYT "}, {"C  ", "CYT "}, {"C3 ", "CYT "}, {"C5 ", "CYT "}, {"DC ", "CYT "},
    {"DC3", "CYT "}, {"DC5", "CYT "}, {"CYT", "CYT "}, {"RC ", "CYT "}, {"RC3", "CYT "},
    {"RC5", "CYT "},
    {"  U", "URA "}, {"U  ", "URA "}, {"URA", "URA "}, {"RU ", "URA "}, {"RU3", "URA "},
    {"RU5", "URA "}, {"DU ", "URA "},
    {"INO", "INO "}, {"2AP", "2AP "}, {"7DG", "7DG "}, {"7DA", "7DA "}, {"3HC", "3HC "},
    {"5MC", "5MC "}, {"5BC", "5BC "}, {"ZEB", "ZEB "}, {"ZOH", "ZOH "}, {"ZBS", "ZBS "},
};

// A null result makes GETPDB pass over the atom before it is counted or stored.
const char* base_residue_name(const ResidueName& name) {
    for (const BaseName& b : base_names)
        if (name == b.name) return b.base_residue;
    return nullptr;
}

// Residue names of modified bases whose base-row name would depend on a modified-base code,
// which the sequence of a structure file never holds.
bool modified_base_name(const ResidueName& name) {
    return name == " +C" || name == " +A" || name == " +G" || name == " +T";
}

// Right-aligned names of current files, read as the left-aligned ones.
ResidueName aligned_residue_name(ResidueName name) {
    if (name[0] == ' ' && name[1] == 'D' &&
        (name[2] == 'A' || name[2] == 'C' || name[2] == 'G' || name[2] == 'T' || name[2] == 'U')) {
        // The letter is copied to the middle before its old place is blanked: " DG" goes through
        // "DDG" and "DGG" to "DG ".
        name[0] = 'D';
        name[1] = name[2];
        name[2] = ' ';
    }
    return name;
}

// Old base atom names and their current form.
struct Rename {
    const char* from;
    const char* to;
};
constexpr Rename old_base_names[] = {
    {"1H2 ", " H21"}, {"2H2 ", " H22"}, {"1H4 ", " H41"}, {"2H4 ", " H42"}, {"1H6 ", " H61"},
    {"2H6 ", " H62"}, {" C5M", " C7 "}, {"1H5M", " H71"}, {"2H5M", " H72"}, {"3H5M", " H73"},
};

bool has_hydrogen_letter(const Name4& name) {
    // The letter may stand in any place, since old names put a digit before it ("1H2 ") and
    // current ones a blank (" H21").
    for (int k = 0; k < 4; ++k)
        if (name[k] == 'H') return true;
    return false;
}

// The terminal phosphate oxygen of a 5' end; it belongs neither to the base nor to the
// backbone that the completion joins.
bool terminal_phosphate_oxygen(const Name4& name) { return name == " OP3" || name == " O3P"; }

// A sugar or phosphate atom; its name is brought to the one convention on the way.
bool backbone_atom(Name4& name) {
    // Whenever this function returns false the name is unchanged, so GETPDB can go on to match it
    // as a base atom name.
    if (name == " OP1" || name == " O1P") {
        name = Name4::from(" OA ");
        return true;
    }
    if (name == " OP2" || name == " O2P") {
        name = Name4::from(" OB ");
        return true;
    }
    if (name == " OA " || name == " OB ") return true;
    if (name == " P  " || name == "  P " || name == "   P" || name == "P   ") return true;
    // These end hydrogens carry no prime, so the sugar test below would miss them and they would
    // be counted as base atoms.
    const std::string_view tail = name.view().substr(1, 3);
    if (tail == "H3T" || tail == "H5T") return true;
    bool sugar = false;
    // The prime can be last or next to last: " O2*" becomes " O2'" and "O2* " becomes "O2' ". The
    // loop does not stop at the first hit, so both stars of "H5**" are converted.
    for (int k = 2; k <= 3; ++k) {
        if (name[k] == '*') name[k] = '\'';
        if (name[k] == '\'') sugar = true;
    }
    return sugar;
}

// ZMatrix rows of the heavy base atoms that the hydrogen templates refer to.
struct Slot {
    const char* residue;
    const char* atom;
    int row;
};
// Rows belong to the template of the residue, so one atom name can have several: " C4 " is row 7
// in "ADE " but row 9 in "CYT ".
constexpr Slot base_slots[] = {
    {"ADE ", " C2 ", 5}, {"ADE ", " N3 ", 6}, {"ADE ", " C4 ", 7}, {"ADE ", " C5 ", 8},
    {"ADE ", " C6 ", 9}, {"ADE ", " N7 ", 10}, {"ADE ", " C8 ", 11}, {"ADE ", " N6 ", 13},
    {"GUA ", " N1 ", 4}, {"GUA ", " C2 ", 5}, {"GUA ", " N3 ", 6}, {"GUA ", " C5 ", 8},
    {"GUA ", " N7 ", 10}, {"GUA ", " C8 ", 11}, {"GUA ", " N2 ", 13},
    {"THY ", " N3 ", 4}, {"THY ", " C2 ", 5}, {"THY ", " N1 ", 6}, {"THY ", " C6 ", 7},
    {"THY ", " C5 ", 8}, {"THY ", " C7 ", 12},
    {"CYT ", " N3 ", 4}, {"CYT ", " C2 ", 5}, {"CYT ", " N1 ", 6}, {"CYT ", " C6 ", 7},
    {"CYT ", " C5 ", 8}, {"CYT ", " C4 ", 9}, {"CYT ", " N4 ", 11},
    {"URA ", " N3 ", 4}, {"URA ", " C2 ", 5}, {"URA ", " N1 ", 6}, {"URA ", " C6 ", 7},
    {"URA ", " C5 ", 8}, {"URA ", " C4 ", 9},
    {"INO ", " N1 ", 4}, {"INO ", " C2 ", 5}, {"INO ", " N3 ", 6}, {"INO ", " C4 ", 7},
    {"INO ", " C5 ", 8}, {"INO ", " N7 ", 10}, {"INO ", " C8 ", 11},
    {"5MC ", " C2 ", 5}, {"5MC ", " N1 ", 6}, {"5MC ", " C6 ", 7}, {"5MC ", " C5 ", 8},
    {"5MC ", " C4 ", 9}, {"5MC ", " N4 ", 11}, {"5MC ", " C7 ", 12},
    {"3HC ", " N3 ", 4}, {"3HC ", " C2 ", 5}, {"3HC ", " N1 ", 6}, {"3HC ", " C6 ", 7},
    {"3HC ", " C5 ", 8}, {"3HC ", " C4 ", 9}, {"3HC ", " N4 ", 11},
    {"5BC ", " C2 ", 5}, {"5BC ", " N1 ", 6}, {"5BC ", " C6 ", 7}, {"5BC ", " C5 ", 8},
    {"5BC ", " C4 ", 9}, {"5BC ", " N4 ", 11},
    {"2AP ", " C2 ", 5}, {"2AP ", " N3 ", 6}, {"2AP ", " C4 ", 7}, {"2AP ", " C5 ", 8},
    {"2AP ", " C6 ", 9}, {"2AP ", " N7 ", 10}, {"2AP ", " C8 ", 11}, {"2AP ", " N2 ", 13},
    {"7DA ", " C2 ", 5}, {"7DA ", " N3 ", 6}, {"7DA ", " C4 ", 7}, {"7DA ", " C5 ", 8},
    {"7DA ", " C6 ", 9}, {"7DA ", " C7 ", 10}, {"7DA ", " C8 ", 11}, {"7DA ", " N9 ", 12},
    {"7DA ", " N6 ", 13},
    {"7DG ", " N1 ", 4}, {"7DG ", " C2 ", 5}, {"7DG ", " N3 ", 6}, {"7DG ", " C5 ", 8},
    {"7DG ", " C7 ", 10}, {"7DG ", " C8 ", 11}, {"7DG ", " N9 ", 12}, {"7DG ", " N2 ", 14},
};

// The slot of a base atom, or 0 when its template does not refer to it.
int slot_of(const Name4& residue, const Name4& atom) {
    for (const Slot& s : base_slots)
        if (residue == s.residue && atom == s.atom) return s.row;
    // 0 cannot be taken for a slot, as the lowest row in the table is 4.
    return 0;
}

// ---- the lines that count ----

enum class LineKind { Atom, StrandEnd };

// Walks the atom and TER records of the first model.
class ModelLines {
public:
    explicit ModelLines(InputText& in) : in_(in) {}

    bool next(LineKind& kind) {
        // Keeps later calls false after the model has closed; without the flag the next call would
        // read on into the second model.
        if (ended_) return false;
        while (in_.next(line_)) {
            const std::string record = fixedcol::text_at(line_, 1, 6);
            const std::string_view r4 = std::string_view(record).substr(0, 4);
            if (r4 == "ATOM" || r4 == "HETA") {
                // Set before the alternate location is tested, so atoms that are passed over still
                // mark the model as begun.
                atoms_seen_ = true;
                const std::string alternate = fixedcol::text_at(line_, 17, 1);
                if (alternate != " " && alternate != "A") continue;
                kind = LineKind::Atom;
                return true;
            }
            if (record.starts_with("TER")) {
                kind = LineKind::StrandEnd;
                return true;
            }
            // Without atoms_seen_ the MODEL record that opens the first model would end the walk
            // at once.
            if (atoms_seen_ && (record == "ENDMDL" || record.starts_with("MODEL"))) {
                ended_ = true;
                return false;
            }
        }
        return false;
    }
    // The text holds until the next call of next(), which reads into the same string.
    const std::string& line() const { return line_; }
    Where where() const { return in_.where(); }

private:
    // Borrowed, so the input must outlive this object. Lines already taken from it elsewhere are
    // not seen here, which GETPDB uses to skip the header.
    InputText& in_;
    std::string line_;
    bool atoms_seen_ = false;
    bool ended_ = false;
};

struct AtomFields {
    Name4 atom_name;
    ResidueName residue_name;  // aligned
    ResidueNumberText residue_number;
};

AtomFields atom_fields(const std::string& line) {
    AtomFields a;
    a.atom_name = Name4::from(fixedcol::text_at(line, 13, 4));
    a.residue_name = aligned_residue_name(ResidueName::from(fixedcol::text_at(line, 18, 3)));
    // Kept as text because it is only compared; the positions that index tables are counted by
    // ResidueWalk.
    a.residue_number = ResidueNumberText::from(fixedcol::text_at(line, 23, 4));
    return a;
}

// Where residues begin, and the sequence position each one takes.
class ResidueWalk {
public:
    // A TER record: the next atom begins a residue.
    void strand_end() { have_previous_ = false; }

    // Takes the atom's residue; returns true when the atom begins a residue.
    bool advance(const AtomFields& a, const Where& where) {
        // Name and number text decide alone. When one strand ends and the next begins with the
        // same name and number, it is strand_end() that makes the second a new residue.
        if (have_previous_ && a.residue_name == previous_name_ && a.residue_number == previous_number_)
            return false;
        // Remembered for unknown names too, so a nucleotide that follows a water begins a new
        // residue.
        have_previous_ = true;
        previous_name_ = a.residue_name;
        previous_number_ = a.residue_number;
        if (modified_base_name(a.residue_name))
            fatal("residue name \"" + a.residue_name.str() + "\" of a modified base is not supported",
                  where.file, where.line);
        code_ = sequence_code(a.residue_name);
        if (code_ == 0) {
            // The result is true although no position was given, so callers also test current() >
            // 0. Residues named "DA ", "HOH", "DG " get the positions 1, 0, 2.
            current_ = 0;
            return true;
        }
        // Tested before the increment, so the highest position given out is residue_capacity
        // itself, which arrays of residue_capacity + 1 entries can hold.
        if (position_ >= residue_capacity)
            capacity_exceeded("sequence positions of a structure file", residue_capacity, where.file,
                              where.line);
        current_ = ++position_;
        return true;
    }

    // Sequence position of the current residue, 0 when the sequence leaves it out.
    int current() const { return current_; }
    char code() const { return code_; }

private:
    bool have_previous_ = false;
    ResidueName previous_name_;
    ResidueNumberText previous_number_;
    // The last position given out. It runs on across TER records and skipped residues, while
    // current_ falls to 0 on a skipped one.
    int position_ = 0;
    int current_ = 0;
    char code_ = 0;
};

// Prepares column text for messages: "  12" becomes "12".
std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    return s;
}

}  // namespace

std::string structure_file_name(const FixedText<35>& name, const Where& named_at) {
    return checked_file_name(without_padding(name.view()), structure_file_what, named_at);
}

void GTSQPD(StrandTable& s, const std::filesystem::path& folder, const FixedText<35>& file_name,
            int& mode, const Where& named_at) {
    // An incoming 2 is reset as well, so the choice between 1 and 2 rests on this file alone.
    if (mode <= 2) mode = 1;
    InputText in(folder, structure_file_name(file_name, named_at), structure_file_what, named_at);
    ModelLines lines(in);
    ResidueWalk walk;
    int strands = 0;
    int strand_residues = 0;
    LineKind kind;
    while (lines.next(kind)) {
        if (kind == LineKind::StrandEnd) {
            if (strands >= strand_capacity)
                capacity_exceeded("strands of a structure file", strand_capacity, in.name(),
                                  in.line_number());
            // Strands count from 1. The residues A, G, TER, C, TER give the codes A, G, C at
            // positions 1 to 3, strand lengths of 2 and 1, and a strand count of 2.
            ++strands;
            s.strand_base_count[static_cast<std::size_t>(strands)] = strand_residues;
            strand_residues = 0;
            walk.strand_end();
            continue;
        }
        const AtomFields a = atom_fields(lines.line());
        // advance() must see the atoms of skipped residues too, because it keeps track of the
        // previous residue. The second test keeps position 0 from being written.
        if (walk.advance(a, lines.where()) && walk.current() > 0) {
            ++strand_residues;
            s.sequence_codes[static_cast<std::size_t>(walk.current())] = walk.code();
        }
        // The residue test keeps the hydrogens of waters and ligands from changing the mode. Once
        // the mode is 2 the condition is false for the rest of the file.
        if (mode == 1 && has_hydrogen_letter(a.atom_name) && sequence_code(a.residue_name) != 0)
            mode = 2;
    }
    s.strand_count = strands;
}

void GETPDB(Tables& t, const std::filesystem::path& folder, int mode, int& base_row_count,
            const FixedText<35>& file_name, const Where& named_at) {
    const std::string name = structure_file_name(file_name, named_at);
    AtomTable& m = t.atoms;
    ResidueTable& res = t.residues;
    InputBackboneList& bb = t.input_backbone;

    // First pass: the header lines before the first atom.
    int header_lines = 0;
    {
        // This stream serves for counting alone; the lines are read again from a second one below.
        InputText in(folder, name, structure_file_what, named_at);
        while (true) {
            const std::string record = fixedcol::text_at(in.require("structure file"), 1, 4);
            if (record == "ATOM" || record == "HETA") break;
            ++header_lines;
        }
    }

    int n = 0;
    bb.input_atom_count = 0;
    for (int k = 1; k <= ribose_flag_capacity; ++k) res.residue_is_rna[static_cast<std::size_t>(k)] = 0;

    // Base atoms each residue with a range must have, taken before hydrogens move the ranges.
    const int ranged = res.residue_count;
    // Indexed by sequence position, so entry 0 stays unused. A range from row 11 to row 19 expects
    // 9 atoms.
    std::vector<int> expected(residue_capacity + 1, 0), found(residue_capacity + 1, 0);
    for (int r = 1; r <= ranged; ++r)
        expected[static_cast<std::size_t>(r)] =
            res.residue_last_atom[static_cast<std::size_t>(r)] - res.residue_first_atom[static_cast<std::size_t>(r)] + 1;
    std::vector<ResidueName> names(residue_capacity + 1);
    std::vector<ResidueNumberText> numbers(residue_capacity + 1);
    int checked = 0;  // residues 1..checked have their base atoms in full

    InputText in(folder, name, structure_file_what, named_at);
    std::string skipped;
    // Puts the stream at the first atom record. ModelLines loses nothing that matters, since a
    // MODEL or TER record before the first atom changes no position.
    for (int k = 0; k < header_lines; ++k) in.next(skipped);

    auto check_through = [&](int last) {
        // Positions never go back, so once a base atom of a later residue turns up the earlier
        // residues are complete and can be judged. A call that reaches no further than checked
        // does nothing.
        for (int r = checked + 1; r <= last; ++r) {
            const auto i = static_cast<std::size_t>(r);
            // A surplus is stopped where the atom is counted, so a difference here means too few
            // atoms, down to 0 for a residue without base atoms.
            if (found[i] != expected[i])
                fatal("residue " + std::to_string(r) + " (\"" + names[i].printable() + "\" number \"" +
                          trimmed(numbers[i].printable()) + "\") has " + std::to_string(found[i]) +
                          " base atoms where its sequence code needs " + std::to_string(expected[i]),
                      in.name(), in.line_number());
        }
        if (last > checked) checked = last;
    };

    ModelLines lines(in);
    ResidueWalk walk;
    LineKind kind;
    while (lines.next(kind)) {
        if (kind == LineKind::StrandEnd) {
            walk.strand_end();
            continue;
        }
        const std::string& line = lines.line();
        const Where where = lines.where();
        AtomFields a = atom_fields(line);
        if (walk.advance(a, where) && walk.current() > 0) {
            names[static_cast<std::size_t>(walk.current())] = a.residue_name;
            numbers[static_cast<std::size_t>(walk.current())] = a.residue_number;
        }
        const int k = walk.current();
        // The value is dropped, as residues are told apart by the text of these columns. This and
        // the coordinate reads come before the skips below, so the lines of waters and ligands
        // pass through them too.
        fixedcol::int_at(line, 23, 4, where);
        const float x = fixedcol::real_at(line, 31, 8, 3, where);
        const float y = fixedcol::real_at(line, 39, 8, 3, where);
        const float z = fixedcol::real_at(line, 47, 8, 3, where);

        if (a.atom_name == "    ") continue;
        if (k == 0) continue;  // a residue the sequence leaves out
        // Must come before backbone_atom, which returns false for these names; the atom would then
        // be counted as a base atom and upset the count of its residue.
        if (terminal_phosphate_oxygen(a.atom_name)) continue;

        if (backbone_atom(a.atom_name)) {
            if (bb.input_atom_count >= input_backbone_capacity)
                capacity_exceeded("InputBackboneList rows", input_backbone_capacity, where.file, where.line);
            const auto i = static_cast<std::size_t>(++bb.input_atom_count);
            // Relies on backbone_atom having converted the name: " O2*" in the file is " O2'" by
            // now.
            if (a.atom_name == " O2'" || a.atom_name == "O2' ") res.residue_is_rna[static_cast<std::size_t>(k)] = 1;
            bb.input_atom_name[i] = a.atom_name;
            bb.input_residue_name[i] = Name4::from(a.residue_name.view());
            // The sequence position, not the residue number written in the file.
            bb.input_residue_number[i] = k;
            bb.input_x[i] = x;
            bb.input_y[i] = y;
            bb.input_z[i] = z;
            continue;
        }
        // Skipped before the count, so in mode 4 the ranges must cover the base atoms without
        // hydrogens. In mode 2 the hydrogens go on to be counted and stored.
        if (mode == 4 && has_hydrogen_letter(a.atom_name)) continue;
        const char* base_residue = base_residue_name(a.residue_name);
        if (base_residue == nullptr) continue;

        // A base atom.
        const bool has_range = k <= ranged;
        if (has_range) {
            // Stops at k - 1 because atoms of residue k are still arriving.
            check_through(k - 1);
            const auto i = static_cast<std::size_t>(k);
            // In mode 1 this also protects the inserted hydrogens: they go in once the count is
            // full, and a further base atom would land behind them.
            if (++found[i] > expected[i])
                fatal("residue " + std::to_string(k) + " (\"" + names[i].printable() + "\" number \"" +
                          trimmed(numbers[i].printable()) + "\") has more base atoms than the " +
                          std::to_string(expected[i]) + " its sequence code needs",
                      where.file, where.line);
        } else {
            // Residues past the ranges come after the ranged ones, so those must be complete by
            // now. Their own atoms are stored without a count and get no hydrogens.
            check_through(ranged);
        }
        if (n >= atom_capacity) capacity_exceeded("AtomTable rows", atom_capacity, where.file, where.line);
        ++n;
        const auto row = static_cast<std::size_t>(n);
        m.atom_name[row] = a.atom_name;
        m.atom_x[row] = x;
        m.atom_y[row] = y;
        m.atom_z[row] = z;
        m.atom_residue_name[row] = Name4::from(base_residue);
        // Has to precede slot_of, whose table knows the current names alone: " C5M" finds row 12
        // of "THY " only as " C7 ".
        for (const Rename& r : old_base_names)
            if (m.atom_name[row] == r.from) {
                m.atom_name[row] = Name4::from(r.to);
                break;
            }

        if (mode != 1 || !has_range) continue;
        const int slot = slot_of(m.atom_residue_name[row], m.atom_name[row]);
        // Stored before the test for a full residue, so the coordinates of the last base atom are
        // there when COORD runs.
        if (slot > 0) t.zmat.zmat_xyz[static_cast<std::size_t>(slot)] = {x, y, z};
        // Completeness goes by number, not by name, so the base atoms of a residue may come in any
        // order.
        if (found[static_cast<std::size_t>(k)] < expected[static_cast<std::size_t>(k)]) continue;

        // The residue's last base atom: its hydrogens go in behind it.
        const Name4 residue_name = m.atom_residue_name[row];
        const HydrogenTemplate* h = find_hydrogen_template(residue_name);
        if (h == nullptr)
            fatal("no hydrogen template for residue name \"" + residue_name.printable() + "\"", where.file,
                  where.line);
        const int added = h->last_row - h->first_row + 1;
        // Checked for the whole group before anything is placed behind row n. Template rows 15 to
        // 19, for example, add 5 atoms.
        if (n + added > atom_capacity)
            capacity_exceeded("AtomTable rows", atom_capacity, where.file, where.line);
        // load is given n while it is still the row of the last base atom read; the loop below
        // moves n on.
        h->load(t, n);
        COORD(t.zmat, h->first_row, h->last_row);
        for (int r = h->first_row; r <= h->last_row; ++r) {
            const auto j = static_cast<std::size_t>(++n);
            const auto& xyz = t.zmat.zmat_xyz[static_cast<std::size_t>(r)];
            m.atom_x[j] = xyz[0];
            m.atom_y[j] = xyz[1];
            m.atom_z[j] = xyz[2];
            m.atom_residue_name[j] = residue_name;
        }
        // With 5 hydrogens added to residue 1, ranges 1-10 and 11-19 become 1-15 and 16-24.
        // Residue k keeps its first row and grows at the end; the later ones move as a whole.
        for (int r = k + 1; r <= ranged; ++r) {
            res.residue_first_atom[static_cast<std::size_t>(r)] += added;
            res.residue_last_atom[static_cast<std::size_t>(r)] += added;
        }
        res.residue_last_atom[static_cast<std::size_t>(k)] += added;
    }
    // No later atom triggers the check of the last residue, and ranged residues that the file
    // never reaches are caught here as well.
    check_through(ranged);
    base_row_count = n;
}

}  // namespace nb
