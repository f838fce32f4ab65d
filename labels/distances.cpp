// Nitroxide distances: every pair of accepted conformers of two scanned labels on different
// residues, with the structure's averages and deviations (divisor n), and in a run of several
// cases the per-case rows, the totals over the run and the summary (divisor N - 1) after every
// structure of the last case. Sums are single precision in loop order; counters are 64-bit.
// The pair lines of the accepted conformers are measured and formatted on worker threads in
// chunks; the calling thread writes the chunks and adds their distances in pair order.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "labels/conformer_scan.h"
#include "labels/label_stages.h"
#include "toolkit/error.h"
#include "toolkit/fixedcol.h"
#include "toolkit/geometry.h"
#include "toolkit/parallel.h"

namespace nb::labels {

namespace {

using fixedcol::int_field;
using fixedcol::real_field;

using Triple = std::array<float, 3>;

// DISTIJ takes its arguments axis by axis, both x values first, then both y, then both z, not
// point by point.
float distance_of(const Triple& a, const Triple& b) { return DISTIJ(a[0], b[0], a[1], b[1], a[2], b[2]); }

// Works from running sums, so no distance has to be kept. For distances 20 and 24 the sum is 44
// and the square sum 976, and 976 - 44 * 44 / 2 = 8. Divisor 2 then gives 2.0, and divisor 1 gives
// about 2.83. Count and divisor must not be zero; both callers check that first.
float deviation(float sum, float square_sum, float count, float divisor) {
    const float radicand = (square_sum - sum * sum / count) / divisor;
    // With nearly equal distances, single-precision rounding can leave the difference slightly
    // below zero, and the square root of that would be NaN.
    return radicand < 0.0f ? 0.0f : std::sqrt(radicand);
}

std::string three_reals(const Triple& v) {
    std::string s;
    for (float x : v) s += real_field(x, 7, 1);
    return s;
}

// Averages and deviations in the columns of a case row, then the count.
std::string table_row(const Triple& average, const Triple& sd, std::int64_t count) {
    // The fields take 21 + 2 + 21 + 6 + 5 + 5 = 60 columns while every value fits its width, so
    // the text the caller appends starts in column 61.
    return three_reals(average) + "  " + three_reals(sd) + "      " + int_field(count, 5) + "     ";
}

// The pair line of (L1, c1) - (L2, c2) with distances d, appended with its line end.
void append_pair_line(std::string& line, const LabelState& s, int l1, int c1, int l2, int c2, const Triple& d) {
    const ConformerResult& r = s.conformers;
    fixedcol::append_int_field(line, l1, 3);
    fixedcol::append_int_field(line, c1, 3);
    line += " (";
    fixedcol::append_int_field(line, s.scanned_label_residue[static_cast<std::size_t>(l1)], 3);
    line += ") - ";
    fixedcol::append_int_field(line, l2, 3);
    fixedcol::append_int_field(line, c2, 3);
    line += " (";
    fixedcol::append_int_field(line, s.scanned_label_residue[static_cast<std::size_t>(l2)], 3);
    line += ") ";
    for (float x : d) fixedcol::append_real_field(line, x, 7, 1);
    const int w1 = r.conformer_fit_weight[ConformerResult::at(l1, c1)];
    const int w2 = r.conformer_fit_weight[ConformerResult::at(l2, c2)];
    // A weight of 1 is not printed, and other weights lose their sign. Weights 1 and -3 give four
    // blanks and then "   3", so the second weight keeps its own column; weights 2 and 1 end the
    // line after "   2".
    if (w1 != 1) fixedcol::append_int_field(line, std::abs(w1), 4);
    if (w2 != 1) {
        if (w1 == 1) line += "    ";
        fixedcol::append_int_field(line, std::abs(w2), 4);
    }
    line += '\n';
}

Triple pair_distances(const ConformerResult& r, int l1, int c1, int l2, int c2) {
    const std::size_t a = ConformerResult::at(l1, c1), b = ConformerResult::at(l2, c2);
    return {distance_of(r.nitroxide_n_xyz[a], r.nitroxide_n_xyz[b]), distance_of(r.nitroxide_o_xyz[a], r.nitroxide_o_xyz[b]),
            distance_of(r.nitroxide_mid_xyz[a], r.nitroxide_mid_xyz[b])};
}

// One writer serves one structure. The worker threads touch neither its heading flag, its line
// buffer nor the statistics; those belong to the calling thread.
struct PairWriter {
    LabelState& s;
    RunFiles& f;
    bool heading_written = false;
    std::string line;

    // Called just before each output of pair lines, so a structure without any pair gets no
    // heading.
    void heading() {
        if (heading_written) return;
        f.listing.write_line("");
        f.listing.write_line("nitroxide - nitroxide distances(A)");
        f.listing.write_line("  nox (base) -   nox (base)     N-N    O-O  mNO-mNO");
        heading_written = true;
    }

    // The pair's distances into the statistics, in pair order.
    void add(const Triple& d) {
        // The three single distances are overwritten each time and end up holding the last pair.
        // The sums depend on the order of the calls, because float addition rounds at every step.
        DistanceStats& st = s.stats;
        st.distance_nn = d[0];
        st.distance_oo = d[1];
        st.distance_mid = d[2];
        for (int k = 0; k < 3; ++k) {
            st.distance_sum[static_cast<std::size_t>(k)] += d[static_cast<std::size_t>(k)];
            st.distance_square_sum[static_cast<std::size_t>(k)] += d[static_cast<std::size_t>(k)] * d[static_cast<std::size_t>(k)];
        }
        st.distance_count += 1;
    }

    // Pair (L1, c1) - (L2, c2), the literal way: measured, listed and added one by one.
    void pair(int l1, int c1, int l2, int c2) {
        const Triple d = pair_distances(s.conformers, l1, c1, l2, c2);
        heading();
        line.clear();
        append_pair_line(line, s, l1, c1, l2, c2, d);
        // append_pair_line ends its text with a line end, while write_line is given its text
        // without one throughout.
        line.pop_back();
        f.listing.write_line(line);
        add(d);
    }

    // Every pair of the accepted conformers of L1 and L2, in chunks of conformers of L1 on worker
    // threads; the merge writes each chunk's lines and adds its distances in chunk order.
    void accepted_pairs(int l1, int l2) {
        const std::vector<int>& first = s.accepted_conformers[static_cast<std::size_t>(l1)];
        const std::vector<int>& second = s.accepted_conformers[static_cast<std::size_t>(l2)];
        // Besides having no pairs to list, an empty second list would make the division for rows
        // below a division by zero.
        if (first.empty() || second.empty()) return;
        const int threads = worker_count();
        const int wave = 4 * threads;
        // About 8000 lines per chunk.
        const int rows = std::max(1, 8000 / static_cast<int>(second.size()));
        // Grown before any worker starts, because a resize during a wave would move the chunks
        // that workers hold by reference. The slots are reused by every wave, so no more than one
        // wave of formatted text is in use at a time.
        if (static_cast<int>(s.pair_chunks.size()) < wave) s.pair_chunks.resize(static_cast<std::size_t>(wave));
        const int count = static_cast<int>(first.size());
        // With 300 conformers in the second list, rows is 8000 / 300 = 26 and a full chunk holds
        // 7800 lines. Above 8000 conformers the quotient is 0, and the lower limit of 1 makes each
        // chunk a single conformer of L1.
        const int chunks = chunk_total(count, rows);
        ChunkFaults faults;
        for (int wave_first = 0; wave_first < chunks; wave_first += wave) {
            run_in_chunk_order(
                std::min(wave, chunks - wave_first), threads, faults,
                [&](int k, int) {
                    // k is the slot within the wave, and wave_first + k the chunk within the whole
                    // list. A worker writes only to its own slot and just reads the conformers and
                    // the accepted lists, so the workers need no lock here.
                    PairChunk& ch = s.pair_chunks[static_cast<std::size_t>(k)];
                    ch.first = chunk_begin(wave_first + k, rows);
                    ch.last = chunk_end(wave_first + k, count, rows);
                    // The slot still holds the output of an earlier wave, label pair or structure;
                    // clearing it normally keeps the storage for reuse.
                    ch.text.clear();
                    ch.distances.clear();
                    for (int q = ch.first; q < ch.last; ++q) {
                        const int c1 = first[static_cast<std::size_t>(q)];
                        for (int c2 : second) {
                            const Triple d = pair_distances(s.conformers, l1, c1, l2, c2);
                            append_pair_line(ch.text, s, l1, c1, l2, c2, d);
                            ch.distances.push_back(d);
                        }
                    }
                },
                [&](int k) {
                    PairChunk& ch = s.pair_chunks[static_cast<std::size_t>(k)];
                    // This must come before pop_back, which is undefined on an empty string.
                    if (ch.distances.empty()) return;
                    heading();
                    // Only the final line end goes. The inner ones stay, so a single write_line
                    // puts out the whole chunk as separate lines.
                    ch.text.pop_back();
                    f.listing.write_line(ch.text);
                    for (const Triple& d : ch.distances) add(d);
                });
        }
    }
};

// Needs the structure's averages and deviations already set. The row of the case is assigned, so
// it shows the latest structure handled for that case, while the run totals are added to and cover
// all of them.
void case_statistics(Tables& t, LabelState& s, RunFiles& f) {
    CaseDistanceTable& ct = s.case_table;
    const DistanceStats& st = s.stats;
    const int k = t.cases.case_index;
    // Rows are numbered from 1 and row 0 stays unused.
    if (k < 1 || k > case_distance_capacity)
        capacity_exceeded("cases of the distance statistics", case_distance_capacity, f.deck.name());
    const std::size_t row = static_cast<std::size_t>(k);
    // Without distances the statistics still hold the averages of an earlier structure, since only
    // sums and count are reset, so zeros are stored instead.
    if (st.distance_count >= 1) {
        ct.case_distance_average[row] = st.distance_average;
        ct.case_distance_sd[row] = st.distance_sd;
    } else {
        ct.case_distance_average[row] = {0.0f, 0.0f, 0.0f};
        ct.case_distance_sd[row] = {0.0f, 0.0f, 0.0f};
    }
    ct.case_distance_count[row] = st.distance_count;
    for (std::size_t q = 0; q < 3; ++q) {
        ct.total_distance_sum[q] += st.distance_sum[q];
        ct.total_distance_square_sum[q] += st.distance_square_sum[q];
    }
    ct.total_distance_count += st.distance_count;

    if (t.cases.case_index != t.cases.case_count) return;
    const std::int64_t total = ct.total_distance_count;
    // The total starts at zero and only grows, so at zero the overall values are still their
    // initial zeros and are printed as such.
    if (total >= 1) {
        const float n = static_cast<float>(total);
        for (std::size_t q = 0; q < 3; ++q) {
            ct.overall_distance_average[q] = ct.total_distance_sum[q] / n;
            // A single distance would make the divisor total - 1 zero, so its deviation is set to
            // 0.
            ct.overall_distance_sd[q] =
                total == 1 ? 0.0f
                           : deviation(ct.total_distance_sum[q], ct.total_distance_square_sum[q], n,
                                       static_cast<float>(total - 1));
        }
    }
    f.listing.write_line("");
    f.listing.write_line("summary of data");
    f.listing.write_line("        averages              standard dev.        total");
    f.listing.write_line("    NN     OO     NO        NN     OO     NO     distances     structure");
    // case_count equals k here, so the range check on k covers this loop too. A case that never
    // got this far prints its initial zeros.
    for (int c = 1; c <= t.cases.case_count; ++c) {
        const std::size_t q = static_cast<std::size_t>(c);
        const std::string name = t.cases.case_name[q].printable().substr(0, 20);
        f.listing.write_line(table_row(ct.case_distance_average[q], ct.case_distance_sd[q], ct.case_distance_count[q]) +
                             name);
    }
    f.listing.write_line("");
    f.listing.write_line(table_row(ct.overall_distance_average, ct.overall_distance_sd, total) + "overall");
}

}  // namespace

void report_distances(Tables& t, LabelState& s, RunFiles& f) {
    if (s.scanned_label_count < 1) return;
    DistanceStats& st = s.stats;
    // Averages and deviations are not cleared here; they are valid only while the count is above
    // zero.
    st.distance_sum = {0.0f, 0.0f, 0.0f};
    st.distance_square_sum = {0.0f, 0.0f, 0.0f};
    st.distance_count = 0;
    PairWriter out{s, f, false, {}};
    out.line.reserve(64);
    const ConformerResult& r = s.conformers;
    // Taking l2 above l1 visits each pair of labels once: three labels give 1-2, 1-3 and 2-3.
    for (int l1 = 1; l1 <= s.scanned_label_count - 1; ++l1)
        for (int l2 = l1 + 1; l2 <= s.scanned_label_count; ++l2) {
            if (s.scanned_label_residue[static_cast<std::size_t>(l1)] == s.scanned_label_residue[static_cast<std::size_t>(l2)])
                continue;
            // The indexed scan supplies lists of accepted conformers, while the literal branch
            // finds them by their non-zero weights. Both run through c2 inside c1, an order the
            // listing and the rounded sums depend on.
            if (s.scan_method == ScanMethod::Indexed) {
                out.accepted_pairs(l1, l2);
            } else {
                const int n1 = s.scanned_grid_count[static_cast<std::size_t>(l1)];
                const int n2 = s.scanned_grid_count[static_cast<std::size_t>(l2)];
                for (int c1 = 1; c1 <= n1; ++c1) {
                    if (r.conformer_fit_weight[ConformerResult::at(l1, c1)] == 0) continue;
                    for (int c2 = 1; c2 <= n2; ++c2)
                        if (r.conformer_fit_weight[ConformerResult::at(l2, c2)] != 0) out.pair(l1, c1, l2, c2);
                }
            }
        }

    // This branch also keeps the division by n below away from zero.
    if (st.distance_count == 0) {
        f.listing.write_line("");
        f.listing.write_line("no nitroxide - nitroxide distances");
    } else {
        const float n = static_cast<float>(st.distance_count);
        for (std::size_t q = 0; q < 3; ++q) {
            st.distance_average[q] = st.distance_sum[q] / n;
            st.distance_sd[q] = deviation(st.distance_sum[q], st.distance_square_sum[q], n, n);
        }
        f.listing.write_line("");
        f.listing.write_line("        average distance   =" + three_reals(st.distance_average));
        f.listing.write_line("        standard deviation =" + three_reals(st.distance_sd) + "     (" +
                             int_field(st.distance_count, 7) + ")");
    }
    // Comes last because it copies the averages and deviations computed just above. In a run with
    // one case the case table is left untouched.
    if (t.cases.case_count > 1) case_statistics(t, s, f);
}

}  // namespace nb::labels
