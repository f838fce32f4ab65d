// Tract gap filling: the walk of the gap bases around every counting tract.
#include <gtest/gtest.h>

#include <iostream>

#include "gap_fixture.h"

namespace {

using namespace gaptest;

TEST(GapFilling, Experiment) {
    Fixture x("GCATGC", "GCATGC");
    for (int b = 1; b <= 3; ++b) x.standard_b(b, b == 1 ? 0 : 1);
    x.tract(1, 1, 1, 3, {1, 1, 1});
    for (int b = 4; b <= 6; ++b) x.own_file(b);
    x.fill(1, 1, 6, 1);
    for (const auto& l : x.listing_from("Base   3")) std::cout << l << "\n";
    std::cout << x.console.str();
    for (int b = 1; b <= 6; ++b) std::cout << b << ": " << x.s.solutions.solution_count[b] << "\n";
}

}  // namespace
