// The number of worker threads for the parallel loops of a test, and back to the run's count at
// the end of the scope, so that a test holds with one worker and with several whatever
// OMP_NUM_THREADS the test run has.
#pragma once

#ifdef _OPENMP
#include <omp.h>
#endif

namespace nbtest {

struct Workers {
    int before = 1;
    explicit Workers(int n) {
#ifdef _OPENMP
        before = omp_get_max_threads();
        omp_set_num_threads(n);
#else
        (void)n;
#endif
    }
    ~Workers() {
#ifdef _OPENMP
        omp_set_num_threads(before);
#endif
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
};

}  // namespace nbtest
