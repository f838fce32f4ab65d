/*
 * Writes an AtomTable as ATOM and TER records and, as a separate step, renames and renumbers its
 * residues in place. CNVAM6 must come before WRTPDB when the new names are to appear in the
 * output; the " H3T" atom names it sets are also what WRTPDB closes chains on. WRTPDB writes plain
 * records in mode 1, records with chain letters in mode 0, and nothing in other modes.
 */
#include "toolkit/pdb_write.h"

#include <cctype>

#include "toolkit/error.h"
#include "toolkit/fixedcol.h"

namespace nb {

namespace {

using fixedcol::int_field;
using fixedcol::real_field;

// The ending must have two characters: 'A' with "5 " gives "DA5 ".
Name4 residue_name(char letter, const char* ending) {
    Name4 n;
    n[0] = 'D';
    n[1] = letter;
    n[2] = ending[0];
    n[3] = ending[1];
    return n;
}

std::string atom_record(const AtomTable& m, int i, bool chained, char chain) {
    std::string r;
    r.reserve(80);
    r += "ATOM  ";
    r += serial_field(i);
    r += ' ';
    r += m.atom_name[i].printable();
    r += ' ';
    r += m.atom_residue_name[i].printable();
    // Both forms fill columns 22 to 26, so the coordinates begin at column 31 either way.
    if (chained) {
        r += chain;
        r += int_field(m.atom_residue_number[i], 4);
    } else {
        r += int_field(m.atom_residue_number[i], 5);
    }
    r += "    ";
    r += real_field(m.atom_x[i], 8, 3);
    r += real_field(m.atom_y[i], 8, 3);
    r += real_field(m.atom_z[i], 8, 3);
    // Occupancy, temperature factor and element, for the benefit of other readers.
    r += "  1.00  0.00          ";
    r += element_field(m.atom_name[i]);
    return r;
}

}  // namespace

std::string serial_field(int serial) {
    if (serial <= 99999) return int_field(serial, 5);
    // Hybrid-36: upper-case base 36 from "A0000" on.
    static constexpr char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Shifts the serial so that 100000 lands on 10 * 36^4, whose base 36 form is "A0000"; 100010
    // gives "A000A".
    long v = static_cast<long>(serial) - 100000 + 10L * 36 * 36 * 36 * 36;
    // Five digits end at "ZZZZZ", serial 43770015.
    if (v >= 36L * 36 * 36 * 36 * 36) return "*****";
    std::string s(5, '0');
    for (int k = 4; k >= 0; --k) {
        s[static_cast<std::size_t>(k)] = digits[v % 36];
        v /= 36;
    }
    return s;
}

// Skips leading blanks and digits and takes the first letter: "1H2 " gives " H". A name without
// one gives two blanks.
std::string element_field(const Name4& name) {
    int k = 0;
    while (k < 4 && (name[k] == ' ' || name[k] == '\0' || std::isdigit(static_cast<unsigned char>(name[k])))) ++k;
    if (k == 4) return "  ";
    char first = static_cast<char>(std::toupper(static_cast<unsigned char>(name[k])));
    if (first == 'B' && k + 1 < 4 && name[k + 1] == 'r') return "BR";
    return std::string(" ") + first;
}

void WRTPDB(const AtomTable& m, const StrandTable& s, int mode, OutputText& out) {
    if (m.atom_count > atom_capacity) capacity_exceeded("AtomTable rows", atom_capacity, out.name());
    if (mode == 1) {
        for (int i = 1; i <= m.atom_count; ++i) out.write_line(atom_record(m, i, false, ' '));
        return;
    }
    if (mode != 0) return;
    int c = 1;
    const Name4 h3t = Name4::from(" H3T");
    for (int i = 1; i <= m.atom_count; ++i) {
        // More than 25 strands closed by " H3T" rows would pass the last letter.
        if (c > 26) fatal("capacity exceeded: more chains than the 26 chain letters", out.name());
        out.write_line(atom_record(m, i, true, chain_letters[static_cast<std::size_t>(c - 1)]));
        if (m.atom_name[i] == h3t) {
            out.write_line("TER");
            ++c;
        }
        // Once the strands are closed, a step of one in the residue number ends a chain. The test
        // of i keeps row i + 1 inside the table.
        if (c > s.strand_count && i < m.atom_count &&
            m.atom_residue_number[i + 1] == m.atom_residue_number[i] + 1) {
            out.write_line("TER");
            ++c;
            // Reuses the letters that follow those of the strands, so these residues never run out
            // of letters.
            if (c == 27) c = s.strand_count + 1;
        }
    }
}

// Run it once per table: a second pass would take the leading 'D' of the new names for the base
// letter.
void CNVAM6(AtomTable& m, const StrandTable& st) {
    // The amount taken off residue numbers so far. For HB 1, A 2, G 3, HE 4 the new numbers are 1,
    // 1, 2, 2, as each end row joins its neighbour.
    int k = 0;
    int s = 1;
    std::array<int, strand_capacity + 2> L{};
    // L[s] is the new number of the last residue of strand s, summed over the strands before it;
    // that residue gets the ending "3 ".
    L[1] = st.strand_base_count[1];
    char x = ' ';
    const Name4 hb = Name4::from("HB  "), he = Name4::from("HE  "), pom = Name4::from("POM ");
    const Name4 p_name = Name4::from(" P  ");
    const int n = m.atom_count;
    if (n > atom_capacity) capacity_exceeded("AtomTable rows", atom_capacity);
    // The first letter of the residue name of row j; a row past the model gives a blank.
    auto first_letter = [&](int j) { return j <= n ? m.atom_residue_name[j][0] : ' '; };
    int i = 1;
    while (i <= n) {
        if (m.atom_residue_name[i] == hb) {
            m.atom_residue_number[i] -= k;
            m.atom_residue_name[i] = residue_name(first_letter(i + 1), "5 ");
            m.atom_name[i] = Name4::from(" H5T");
            ++k;
            int j = i + 1;
            const int first_number = j <= n ? m.atom_residue_number[j] : 0;
            while (j <= n && m.atom_residue_number[j] == first_number) {
                m.atom_residue_number[j] -= k;
                m.atom_residue_name[j] = residue_name(m.atom_residue_name[j][0], "5 ");
                ++j;
            }
            i = j;
            continue;
        }
        if (m.atom_residue_name[i] == he) {
            ++k;
            m.atom_residue_number[i] -= k;
            // The row before was already renamed, so its base letter is now in the second place.
            const char letter = i > 1 ? m.atom_residue_name[i - 1][1] : ' ';
            m.atom_residue_name[i] = residue_name(letter, "3 ");
            m.atom_name[i] = Name4::from(" H3T");
            ++s;
            if (s > strand_capacity)
                fatal("capacity exceeded: residue renaming handles at most " +
                      std::to_string(strand_capacity - 1) + " strands");
            L[s] = L[s - 1] + st.strand_base_count[s];
        } else if (m.atom_residue_name[i] == pom) {
            if (m.atom_name[i] == p_name) {
                ++k;
                x = first_letter(i + 3);
            }
            // The + 1 gives the group the number of the residue after it: with k raised from 1 to
            // 2, group number 3 becomes 2, and residue 4 also becomes 2.
            m.atom_residue_number[i] = m.atom_residue_number[i] - k + 1;
            m.atom_residue_name[i] = residue_name(x, m.atom_residue_number[i] == L[s] ? "3 " : "  ");
        } else {
            m.atom_residue_number[i] -= k;
            m.atom_residue_name[i] =
                residue_name(m.atom_residue_name[i][0], m.atom_residue_number[i] == L[s] ? "3 " : "  ");
        }
        ++i;
    }
}

}  // namespace nb
