// A command starter for tests: each command runs on a thread of its own that
// is kept, so a test can wait for every thread it caused before it ends and
// none outlives the values it answers into.
#pragma once
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "relay.hpp"

namespace orvane::test {

class KeptThreads {
public:
    KeptThreads() = default;
    KeptThreads(const KeptThreads&) = delete;
    KeptThreads& operator=(const KeptThreads&) = delete;
    ~KeptThreads() { join(); }

    CommandStarter starter() {
        return [this](std::function<void()> command) {
            std::lock_guard lock(mutex_);
            threads_.emplace_back(std::move(command));
            ++started_;
        };
    }

    // Waits for every thread started so far, also those started meanwhile.
    void join() {
        for (;;) {
            std::vector<std::thread> threads;
            {
                std::lock_guard lock(mutex_);
                threads.swap(threads_);
            }
            if (threads.empty()) return;
            for (std::thread& t : threads) t.join();
        }
    }

    std::size_t started() {
        std::lock_guard lock(mutex_);
        return started_;
    }

private:
    std::mutex mutex_;
    std::vector<std::thread> threads_;
    std::size_t started_ = 0;
};

}  // namespace orvane::test
