#include "run_limit.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "quenscript/process.h"

namespace qx_fuzz {

namespace {

// One watchdog thread for the process, asleep while no input runs.
class watchdog {
public:
    static watchdog& get() {
        // Never destroyed: the thread lives as long as the process.
        static auto* dog = new watchdog();
        return *dog;
    }

    void start(std::chrono::milliseconds limit) {
        std::lock_guard lock(mutex);
        ++generation;
        input_process = qx::current_process;
        deadline = std::chrono::steady_clock::now() + limit;
        running = true;
        wake.notify_one();
    }

    void stop() {
        std::lock_guard lock(mutex);
        running = false;
        wake.notify_one();
    }

private:
    watchdog() { std::thread([this] { loop(); }).detach(); }

    void loop() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return running; });
            const std::uint64_t watched = generation;
            if (wake.wait_until(lock, deadline, [&] { return !running || generation != watched; })) continue;
            // Raised again while the input runs on, in case a finaliser deferred it.
            // As Ctrl+C does, on the context that runs now (a wait's script task
            // has its own), and on the one that runs the input, which a wait polls.
            qx::current_process->raise_interrupt();
            input_process->raise_interrupt();
            wake.wait_for(lock, std::chrono::milliseconds(50), [&] { return !running || generation != watched; });
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::chrono::steady_clock::time_point deadline;
    std::uint64_t generation = 0;
    qx::process_context* input_process = nullptr;
    bool running = false;
};

}  // namespace

run_limit::run_limit(std::chrono::milliseconds limit) { watchdog::get().start(limit); }

run_limit::~run_limit() { watchdog::get().stop(); }

}  // namespace qx_fuzz
