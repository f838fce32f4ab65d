// The shared model tables, constants and capacities. Every table starts at zero: numbers 0,
// text fields zero bytes (not blanks), so a name never written matches no name. Rows number
// from 1; row 0 of every table exists and is never used.
#pragma once
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace nb {

// ---- capacities ----
inline constexpr int atom_capacity = 200000;
inline constexpr int residue_capacity = 999;
inline constexpr int strand_capacity = 10;
inline constexpr int strand_column_capacity = 4;
inline constexpr int searched_strand_capacity = 4;
inline constexpr int sequence_capacity = 10000;
inline constexpr int input_backbone_capacity = 10000;
inline constexpr int ribose_flag_capacity = 5000;
inline constexpr int case_name_capacity = 1000;
inline constexpr int solution_capacity = 20000;
inline constexpr int candidate_capacity = 305000;
inline constexpr int library_capacity = 3000000;

// A fixed-width text field, compared byte for byte. Starts as zero bytes.
template <int N>
struct FixedText {
    std::array<char, N> c{};

    // A literal shorter than the field is padded with blanks; a longer one is cut.
    static constexpr FixedText from(std::string_view s) {
        FixedText t;
        for (int k = 0; k < N; ++k) t.c[k] = k < static_cast<int>(s.size()) ? s[k] : ' ';
        return t;
    }
    std::string_view view() const { return std::string_view(c.data(), N); }
    std::string str() const { return std::string(c.data(), N); }
    // The text with zero bytes shown as blanks (for output).
    std::string printable() const {
        std::string s(c.data(), N);
        for (char& ch : s)
            if (ch == '\0') ch = ' ';
        return s;
    }
    bool operator==(const FixedText&) const = default;
    bool operator==(std::string_view s) const { return *this == from(s); }
    char operator[](int k) const { return c[k]; }
    char& operator[](int k) { return c[k]; }
};

using Name4 = FixedText<4>;

// ---- constants ----
inline constexpr std::string_view chain_letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// Entry k of the three-digit codes, "001" to "999".
std::string three_digit_code(int k);
inline constexpr float torsion_unset_marker = 9999.9f;
inline constexpr float ring_torsion_unset_marker = 9999.99f;

// ---- tables ----

// The model, one row per atom.
struct AtomTable {
    std::vector<float> atom_x, atom_y, atom_z;
    std::vector<Name4> atom_name, atom_residue_name;
    std::vector<int> atom_residue_number;
    int atom_count = 0;
    AtomTable();
};

// The internal-coordinate work area in which every fragment is built.
struct ZMatrix {
    std::vector<int> zmat_bond_ref, zmat_angle_ref, zmat_torsion_ref;
    std::vector<float> zmat_bond_length, zmat_bond_angle, zmat_torsion;
    std::vector<std::array<float, 3>> zmat_xyz;
    std::vector<Name4> zmat_atom_name, zmat_group;
    ZMatrix();
    // A work area of rows 0 to row_count - 1 only, for a worker that builds a small fragment.
    explicit ZMatrix(std::size_t row_count);
};

// Rows first to last of every column of `from` into `to` (a worker's copy of the rows it builds on).
void copy_zmatrix_rows(const ZMatrix& from, ZMatrix& to, std::size_t first, std::size_t last);

struct ResidueTable {
    std::array<int, residue_capacity + 1> residue_first_atom{};
    std::array<int, residue_capacity + 1> residue_last_atom{};
    int residue_count = 0;
    std::array<int, ribose_flag_capacity + 1> residue_is_rna{};
};

struct StrandTable {
    int strand_count = 0;  // also the first field of the run-control line
    std::array<int, strand_capacity + 1> strand_base_count{};
    // The control-deck line that gives each strand: the line of its first base code (its end
    // mark when it has none), or the line naming the structure file its strands come from.
    std::array<int, strand_capacity + 1> strand_deck_line{};
    std::array<char, sequence_capacity + 1> sequence_codes{};
    // [level][strand column], columns 1 to 4 used.
    std::array<std::array<int, strand_capacity + 1>, residue_capacity + 1> strand_sequence_position{};
};

// Atoms written after the nucleic acid, and behind them the extra molecule.
struct ExtraAtomList {
    std::vector<float> extra_x, extra_y, extra_z;
    std::vector<Name4> extra_atom_name, extra_residue_name;
    std::vector<int> extra_residue_number;
    int extra_list_end = 0;
    int extra_atom_count = 0;
    ExtraAtomList();
};

// Sugar and phosphate atoms of a structure read from a file.
struct InputBackboneList {
    std::vector<float> input_x, input_y, input_z;
    std::vector<Name4> input_atom_name, input_residue_name;
    std::vector<int> input_residue_number;
    int input_atom_count = 0;
    InputBackboneList();
};

// The run-control line; its first field, strand_count, lives in the StrandTable.
struct RunControl {
    int input_structure_mode = 0;
    int axis_option = 0;
    int backbone_mode = 0;
    int pairing_option = 0;
    int parameter_format = 0;
};

struct CaseControl {
    int case_index = 0;
    int case_count = 0;
    std::vector<FixedText<35>> case_name = std::vector<FixedText<35>>(case_name_capacity + 1);
    FixedText<35> pdb_file_name;
    int data_set_index = 0;
    int data_set_count = 0;
    int structure_index = 0;
    int setup_label_count = 0;
    int fixed_atom_count = 0;
    FixedText<14> model_file_name;
};

// The backbone input block of the deck; read by the search and, for the label count and the
// build mode, by the label stage.
struct BackboneInput {
    FixedText<3> library_code;
    int max_structures = 0;
    int min_sugar_solutions = 0;
    int min_backbone_solutions = 0;
    int max_candidates = 0;
    int min_repeat_tract_length = 0;
    int chi_step = 0;  // torsion_step(5), from the deck
    int v1_step = 0;   // torsion_step(6), from the deck
    float sugar_bond_tolerance_start = 0;
    float sugar_angle_tolerance_start = 0;
    float backbone_bond_tolerance_start = 0;
    float backbone_angle_tolerance_start = 0;
    int clash_floor_mode = 0;
    int backbone_form_input = 0;
    int molecule_clash = 0;
    int skip_junction_13_check = 0;
    int label_count = 0;
    int build_mode = 0;
    bool read = false;  // the block has been read (first data set of the first case)
};

// Values the toolkit's routines keep from one call to the next.
struct ToolkitState {
    // CHLD7C's save area: coordinates of model rows 1 to 7.
    std::array<std::array<float, 3>, 8> chld7c_save{};
    // The first-row torsion of each ring template, kept for the next call; unset until a base
    // is built in strand column 1 or 2.
    float purbas_first_torsion = ring_torsion_unset_marker;
    float pyrbas_first_torsion = ring_torsion_unset_marker;
};

// All the shared tables of a run. One object, allocated once, owned by the driver.
struct Tables {
    AtomTable atoms;
    ZMatrix zmat;
    ResidueTable residues;
    StrandTable strands;
    ExtraAtomList extra;
    InputBackboneList input_backbone;
    RunControl run;
    CaseControl cases;
    BackboneInput backbone_input;
    // Output layout of the model writer; takes build_mode when the backbone block is read.
    int pdb_mode = 0;
    // The three reference points; zero until SETCOO fills them.
    std::array<std::array<float, 3>, 4> reference_points{};
    ToolkitState toolkit;
};

}  // namespace nb
