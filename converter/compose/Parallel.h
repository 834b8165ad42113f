#pragma once
// Splits independent work (rows of an image, channels of a layer) over the processor's cores.

#include <algorithm>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace compose {

// Calls work(begin, end) on disjoint ranges covering [0, count), on up to one thread per core.
// `grain` is the smallest range worth a thread. The first exception thrown is rethrown here.
template <typename Work>
void parallelFor(size_t count, size_t grain, Work&& work) {
    const size_t cores = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    const size_t parts = std::min(cores, std::max<size_t>(1, count / std::max<size_t>(1, grain)));
    if (parts <= 1) {
        if (count) work(size_t(0), count);
        return;
    }
    std::vector<std::thread> threads;
    std::vector<std::exception_ptr> errors(parts);
    for (size_t i = 1; i < parts; ++i) {
        threads.emplace_back([&, i] {
            try {
                work(count * i / parts, count * (i + 1) / parts);
            } catch (...) {
                errors[i] = std::current_exception();
            }
        });
    }
    try {
        work(size_t(0), count / parts);
    } catch (...) {
        errors[0] = std::current_exception();
    }
    for (auto& t : threads) t.join();
    for (auto& e : errors)
        if (e) std::rethrow_exception(e);
}

}  // namespace compose
