#include "stop_knocker.h"

#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "step_guard.h"

namespace regex_engine {
namespace {

constexpr auto knock_every = std::chrono::milliseconds(5);
// Rounds without a match before the thread sleeps: a second.
constexpr int idle_rounds = 200;
// More matches at once than a module's threads run.
constexpr std::size_t slot_count = 256;

class stop_knocker {
public:
    static stop_knocker& the_knocker() noexcept {
        // Never destroyed: its thread runs until the process ends.
        static stop_knocker* const k = new stop_knocker;
        return *k;
    }

    std::size_t announce(std::atomic<std::uintptr_t>& check_floor, std::uintptr_t floor) noexcept {
        const auto address = reinterpret_cast<std::uintptr_t>(&check_floor);
        for (;;) {
            for (std::size_t i = 0; i < slot_count; ++i) {
                std::uintptr_t free = 0;
                if (slots[i].load(std::memory_order_relaxed) == 0 && slots[i].compare_exchange_strong(free, address)) {
                    {
                        std::lock_guard<std::mutex> hold(floors_lock);
                        if (i >= used_end) used_end = i + 1;
                        // Raised before the match's first step; a knock stays.
                        if (shared_floor.load(std::memory_order_relaxed) < floor)
                            shared_floor.store(floor, std::memory_order_relaxed);
                    }
                    // Either the thread's last look for matches sees this slot, or this sees it asleep.
                    if (asleep.load()) wake();
                    return i;
                }
            }
            std::this_thread::yield();
        }
    }

    void withdraw(std::size_t slot, std::atomic<std::uintptr_t>& check_floor) noexcept {
        // The knocker marks a slot (its low bit) while it writes to the floor.
        const auto address = reinterpret_cast<std::uintptr_t>(&check_floor);
        std::lock_guard<std::mutex> hold(floors_lock);
        std::uintptr_t expected = address;
        while (!slots[slot].compare_exchange_weak(expected, 0, std::memory_order_acq_rel)) {
            expected = address;
            std::this_thread::yield();
        }
        lower_shared_floor();
    }

    void knock_taken() noexcept {
        std::lock_guard<std::mutex> hold(floors_lock);
        lower_shared_floor();
    }

private:
    stop_knocker() noexcept {
        // Signals stay with the interpreter's threads: block them all in this one.
        sigset_t all;
        sigset_t previous;
        ::sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &previous);
        try {
            std::thread(&stop_knocker::loop, this).detach();
        } catch (...) {
            // No thread: matches still stop at their floors, but not on a request.
        }
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }

    void wake() noexcept {
        std::lock_guard<std::mutex> hold(m);
        asleep.store(false);
        cv.notify_one();
    }

    // The highest check floor of the matches in progress: knocked, the highest
    // of all, while one of them has a knock to take. Under floors_lock, which
    // keeps every slot's check floor in place while it is read.
    void lower_shared_floor() noexcept {
        std::uintptr_t highest = 0;
        std::size_t end = 0;
        for (std::size_t i = 0; i < used_end; ++i) {
            const std::uintptr_t address = slots[i].load(std::memory_order_acquire) & ~std::uintptr_t{1};
            if (address == 0) continue;
            end = i + 1;
            const std::uintptr_t floor =
                reinterpret_cast<std::atomic<std::uintptr_t>*>(address)->load(std::memory_order_relaxed);
            if (floor > highest) highest = floor;
        }
        used_end = end;
        shared_floor.store(highest, std::memory_order_relaxed);
    }

    // True when a match was in progress.
    bool knock_all() noexcept {
        bool any = false;
        for (auto& slot : slots) {
            std::uintptr_t address = slot.load(std::memory_order_acquire);
            if (address == 0) continue;
            any = true;
            if (!slot.compare_exchange_strong(address, address | 1, std::memory_order_acq_rel)) continue;
            reinterpret_cast<std::atomic<std::uintptr_t>*>(address)->store(knocked, std::memory_order_relaxed);
            slot.store(address, std::memory_order_release);
        }
        // After the check floors: a thread that takes its knock first lowers
        // the shared floor under the lock, which sees them knocked.
        if (any) {
            std::lock_guard<std::mutex> hold(floors_lock);
            shared_floor.store(knocked, std::memory_order_relaxed);
        }
        return any;
    }

    bool any_announced() const noexcept {
        for (const auto& slot : slots)
            if (slot.load() != 0) return true;
        return false;
    }

    void loop() noexcept {
        std::unique_lock<std::mutex> lock(m);
        int idle = 0;
        for (;;) {
            cv.wait_for(lock, knock_every);
            if (knock_all()) {
                idle = 0;
                continue;
            }
            if (++idle < idle_rounds) continue;
            asleep.store(true);
            if (any_announced())
                asleep.store(false);
            else
                cv.wait(lock, [this] { return !asleep.load(); });
            idle = 0;
        }
    }

    std::atomic<std::uintptr_t> slots[slot_count] = {};
    // Past the last slot announced under the lock: the rest need no reading.
    std::size_t used_end = 0;
    // Keeps the shared floor.
    std::mutex floors_lock;
    std::atomic<bool> asleep{false};
    std::mutex m;
    std::condition_variable cv;
};

}  // namespace

std::size_t knocks_for(std::atomic<std::uintptr_t>& check_floor, std::uintptr_t floor) noexcept {
    return stop_knocker::the_knocker().announce(check_floor, floor);
}

void no_more_knocks(std::size_t slot, std::atomic<std::uintptr_t>& check_floor) noexcept {
    stop_knocker::the_knocker().withdraw(slot, check_floor);
}

void knock_taken() noexcept { stop_knocker::the_knocker().knock_taken(); }

}  // namespace regex_engine
