// The worker pool and parallelFor over it: every task runs once and its result lands where it
// belongs, a task's exception reaches the waiter only after the other tasks have finished,
// tasks really run side by side, and work split inside split work finishes even when every
// worker thread is itself waiting.
#include "common/WorkerPool.h"
#include "compose/Parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using common::WorkerPool;

namespace {

struct SplitCase {
    size_t count;
    size_t grain;
};

TEST(ParallelFor, EveryIndexIsVisitedExactlyOnce) {
    const SplitCase cases[] = {{0, 1}, {1, 1}, {2, 1}, {7, 1}, {7, 3}, {31, 32}, {33, 32},
                               {1000, 1}, {1000, 7}, {100003, 32}};
    for (const SplitCase& c : cases) {
        std::vector<std::atomic<int>> visits(c.count);
        compose::parallelFor(c.count, c.grain, [&](size_t begin, size_t end) {
            ASSERT_LE(begin, end);
            ASSERT_LE(end, c.count);
            for (size_t i = begin; i < end; ++i) ++visits[i];
        });
        for (size_t i = 0; i < c.count; ++i)
            ASSERT_EQ(visits[i].load(), 1) << "index " << i << " of " << c.count << ", grain " << c.grain;
    }
}

TEST(WorkerPoolGroup, ResultsLandInTheirOwnPlaces) {
    WorkerPool pool(3);
    WorkerPool::Group group(pool);
    std::vector<uint64_t> squares(500);
    for (size_t i = 0; i < squares.size(); ++i) group.add([&squares, i] { squares[i] = uint64_t(i) * i; });
    group.wait();
    for (size_t i = 0; i < squares.size(); ++i) ASSERT_EQ(squares[i], uint64_t(i) * i) << i;
    // The group is reusable once waited for.
    uint64_t total = 0;
    std::mutex m;
    for (uint64_t i = 1; i <= 100; ++i)
        group.add([&, i] {
            std::lock_guard lock(m);
            total += i;
        });
    group.wait();
    EXPECT_EQ(total, 5050u);
}

TEST(WorkerPoolGroup, ExceptionReachesTheWaiterAfterTheOtherTasksFinished) {
    WorkerPool pool(2);
    WorkerPool::Group group(pool);
    std::atomic<int> finished{0};
    for (int i = 0; i < 6; ++i)
        group.add([&finished, i] {
            if (i == 2) throw std::runtime_error("task 2 failed");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ++finished;
        });
    try {
        group.wait();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "task 2 failed");
    }
    EXPECT_EQ(finished.load(), 5);
    // The error was handed over once: the next round of the group starts clean.
    group.add([&finished] { ++finished; });
    EXPECT_NO_THROW(group.wait());
    EXPECT_EQ(finished.load(), 6);
}

TEST(ParallelFor, ExceptionOfAnyRangeIsRethrownOnceEveryRangeHasEnded) {
    const size_t count = 64;
    for (size_t failing : {size_t(0), size_t(40), size_t(63)}) {
        std::vector<std::atomic<bool>> done(count);
        try {
            compose::parallelFor(count, 1, [&](size_t begin, size_t end) {
                for (size_t i = begin; i < end; ++i) {
                    if (i == failing) throw std::out_of_range("index " + std::to_string(i));
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    done[i] = true;
                }
            });
            ADD_FAILURE() << "no exception for index " << failing;
        } catch (const std::out_of_range& e) {
            EXPECT_EQ(std::string(e.what()), "index " + std::to_string(failing));
        }
        // The other ranges ran to their end before the call returned: nothing is still
        // writing into `done` (which the next round destroys).
        auto countDone = [&] {
            size_t n = 0;
            for (const auto& d : done) n += d.load();
            return n;
        };
        const size_t atReturn = countDone();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(countDone(), atReturn) << "index " << failing;
        EXPECT_GT(atReturn, 0u) << "index " << failing;
    }
}

// Three tasks that each wait until all three have started: only a pool that runs them on its
// three threads at the same time lets them meet.
TEST(WorkerPoolGroup, TasksRunSideBySide) {
    WorkerPool pool(3);
    ASSERT_EQ(pool.threadCount(), 3u);
    std::mutex m;
    std::condition_variable cv;
    int arrived = 0;
    std::atomic<int> met{0};
    std::vector<std::thread::id> ids(3);
    WorkerPool::Group group(pool);
    for (int i = 0; i < 3; ++i)
        group.add([&, i] {
            ids[i] = std::this_thread::get_id();
            std::unique_lock lock(m);
            ++arrived;
            cv.notify_all();
            if (cv.wait_for(lock, std::chrono::seconds(10), [&] { return arrived == 3; })) ++met;
        });
    group.wait();
    EXPECT_EQ(met.load(), 3);
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    EXPECT_NE(ids[0], ids[2]);
}

// Every worker thread runs a task that splits its own work and waits for it. A pool whose
// waiters only slept would never finish; here the waiters run the inner tasks themselves.
TEST(WorkerPoolGroup, NestedGroupsFinishWhenEveryWorkerWaits) {
    for (unsigned threads : {1u, 2u, 4u}) {
        WorkerPool pool(threads);
        std::atomic<uint64_t> leaves{0};
        WorkerPool::Group outer(pool);
        for (int i = 0; i < 8; ++i)
            outer.add([&] {
                WorkerPool::Group middle(pool);
                for (int j = 0; j < 4; ++j)
                    middle.add([&] {
                        WorkerPool::Group inner(pool);
                        for (int k = 0; k < 5; ++k) inner.add([&] { ++leaves; });
                        inner.wait();
                    });
                middle.wait();
            });
        outer.wait();
        EXPECT_EQ(leaves.load(), 8u * 4 * 5) << threads << " thread(s)";
    }
}

TEST(ParallelFor, NestedSplittingGivesTheSameSumsAsOneThread) {
    const size_t rows = 300, columns = 257;
    std::vector<uint64_t> rowSums(rows);
    compose::parallelFor(rows, 1, [&](size_t first, size_t last) {
        for (size_t y = first; y < last; ++y) {
            std::vector<uint64_t> cells(columns);
            compose::parallelFor(columns, 16, [&](size_t begin, size_t end) {
                for (size_t x = begin; x < end; ++x) cells[x] = y * columns + x;
            });
            rowSums[y] = std::accumulate(cells.begin(), cells.end(), uint64_t(0));
        }
    });
    for (size_t y = 0; y < rows; ++y) {
        const uint64_t first = y * columns, last = first + columns - 1;
        ASSERT_EQ(rowSums[y], (first + last) * columns / 2) << "row " << y;
    }
}

}  // namespace
