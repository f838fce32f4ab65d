// Chunks run on several workers merge in chunk order, and a fault inside a chunk is raised at
// its place: after the chunks before it and its own partial results, before any chunk after it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "toolkit/error.h"
#include "toolkit/parallel.h"

namespace {

// Squares of 0..n-1 through chunks of `size` on `threads` workers; item `fault_at` raises.
std::vector<int> squares(int n, int size, int threads, int fault_at, bool& raised) {
    const int chunks = nb::chunk_total(n, size);
    std::vector<std::vector<int>> slot(static_cast<std::size_t>(chunks));
    std::vector<int> merged;
    raised = false;
    try {
        nb::run_in_chunk_order(
            chunks, threads,
            [&](int c, int) {
                auto& out = slot[static_cast<std::size_t>(c)];
                for (int i = nb::chunk_begin(c, size); i < nb::chunk_end(c, n, size); ++i) {
                    if (i == fault_at) nb::fatal("item " + std::to_string(i));
                    out.push_back(i * i);
                }
            },
            [&](int c) {
                for (int v : slot[static_cast<std::size_t>(c)]) merged.push_back(v);
            });
    } catch (const nb::FatalError& e) {
        raised = true;
        EXPECT_EQ(e.condition(), "item " + std::to_string(fault_at));
    }
    return merged;
}

TEST(ChunkOrder, MergedResultIsThePlainLoopsForAnyThreadCountAndFault) {
    struct Case { int n, size, fault_at; };
    for (const Case k : {Case{1000, 7, -1}, Case{1000, 1, -1}, Case{5, 100, -1}, Case{1000, 7, 500},
                         Case{1000, 7, 0}, Case{1000, 7, 999}, Case{0, 7, -1}}) {
        std::vector<int> plain;
        for (int i = 0; i < k.n && i != k.fault_at; ++i) plain.push_back(i * i);
        for (int threads : {1, 2, 8}) {
            bool raised = false;
            EXPECT_EQ(squares(k.n, k.size, threads, k.fault_at, raised), plain)
                << "n " << k.n << " size " << k.size << " threads " << threads;
            EXPECT_EQ(raised, k.fault_at >= 0);
        }
    }
}

}  // namespace
