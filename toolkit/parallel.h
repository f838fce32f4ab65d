// Work that is split into numbered chunks, run on worker threads and handed back in chunk order.
// The loops that use it (the link search, the gap search, the label scan) keep their literal
// order: each chunk records what its items found in its own slot, and the calling thread merges
// the slots in ascending chunk order, so the merged result is the one a single thread gives. A
// fatal condition raised inside a chunk never leaves the worker: it is kept with the chunk and
// raised on the calling thread when the merge reaches that chunk, after that chunk's own partial
// results were merged, so it comes at the place where the plain loop would raise it. Threads come
// from OpenMP: OMP_NUM_THREADS chooses how many; without it every core is used.
#pragma once
#include <exception>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace nb {

// Threads a parallel loop started here would use (1 inside a parallel loop already).
inline int worker_count() {
#ifdef _OPENMP
    return omp_in_parallel() ? 1 : omp_get_max_threads();
#else
    return 1;
#endif
}

// The number of the calling worker, 0 to worker_count() - 1.
inline int worker_number() {
#ifdef _OPENMP
    return omp_get_thread_num();
#else
    return 0;
#endif
}

// Per-chunk fault slots for run_in_chunk_order; kept by the caller so a loop that runs many times
// allocates once.
struct ChunkFaults {
    std::vector<std::exception_ptr> fault;
};

// work(chunk, worker) for chunk = 0 to chunk_count - 1, on up to `threads` workers (dynamic
// schedule); then merge(chunk) on the calling thread for chunk = 0, 1, ... in order. When work
// threw for a chunk, merge(chunk) still runs (to take what the chunk recorded before its fault),
// then the fault is raised and no later chunk is merged. With one thread the chunks run in order
// on the calling thread and each is merged right after it runs, so a fault stops the loop where a
// plain loop would.
template <typename Work, typename Merge>
void run_in_chunk_order(int chunk_count, int threads, ChunkFaults& faults, Work&& work, Merge&& merge) {
    if (chunk_count <= 0) return;
    if (threads <= 1 || chunk_count == 1) {
        for (int c = 0; c < chunk_count; ++c) {
            std::exception_ptr fault;
            try {
                work(c, 0);
            } catch (...) {
                fault = std::current_exception();
            }
            merge(c);
            if (fault) std::rethrow_exception(fault);
        }
        return;
    }
    faults.fault.assign(static_cast<std::size_t>(chunk_count), nullptr);
#ifdef _OPENMP
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
#endif
    for (int c = 0; c < chunk_count; ++c) {
        try {
            work(c, worker_number());
        } catch (...) {
            faults.fault[static_cast<std::size_t>(c)] = std::current_exception();
        }
    }
    for (int c = 0; c < chunk_count; ++c) {
        merge(c);
        if (faults.fault[static_cast<std::size_t>(c)]) std::rethrow_exception(faults.fault[static_cast<std::size_t>(c)]);
    }
}

// The same with a fault record of its own.
template <typename Work, typename Merge>
void run_in_chunk_order(int chunk_count, int threads, Work&& work, Merge&& merge) {
    ChunkFaults faults;
    run_in_chunk_order(chunk_count, threads, faults, work, merge);
}

// Chunks of at most `size` items over n items: the count, and the item range of chunk c.
inline int chunk_total(int n, int size) { return size <= 0 ? 0 : (n + size - 1) / size; }
inline int chunk_begin(int c, int size) { return c * size; }
inline int chunk_end(int c, int n, int size) { return (c + 1) * size < n ? (c + 1) * size : n; }

}  // namespace nb
