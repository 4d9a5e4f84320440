#include "deep_stack.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>

#include "step_guard.h"

namespace regex_engine {
namespace {

// Room kept below the floor for recursion that consumes no character (a long
// chain of empty alternatives and groups; the engine caps a pattern at 100000
// states) and for the handlers the engine calls between two steps.
constexpr std::size_t floor_margin = std::size_t{512} << 20;
// How often a caller that waits asks whether it should stop.
constexpr std::chrono::milliseconds poll_every{20};
// Touched stack beyond this depth is given back after every job.
constexpr std::size_t keep_touched = std::size_t{16} << 20;

class deep_thread {
public:
    void run(const std::function<void()>& job, const stop_check& stop) {
        std::unique_lock<std::mutex> lock(m);
        // A caller asked to stop while it waits gives up its turn, or cancels its job.
        while (busy)
            if (!turn.wait_for(lock, poll_every, [this] { return !busy; }) && stop.raised()) throw interrupted();
        if (!started) start();
        busy = true;
        pending = &job;
        pending_stop = &stop;
        cancel.store(false, std::memory_order_relaxed);
        failure = nullptr;
        done = false;
        ++jobs;
        wake.notify_one();
        while (!finished.wait_for(lock, poll_every, [this] { return done; }))
            if (stop.asked && stop.asked()) cancel.store(true, std::memory_order_relaxed);
        busy = false;
        turn.notify_one();
        if (failure) std::rethrow_exception(failure);
    }

    std::size_t size = 0;
    std::atomic<std::size_t> jobs{0};

private:
    void start() {
        // Reserved address space only; pages come as the recursion touches them.
        void* base = MAP_FAILED;
        for (std::size_t want = std::size_t{4} << 30; want >= (std::size_t{64} << 20); want /= 2) {
            base = ::mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
                          -1, 0);
            if (base != MAP_FAILED) {
                size = want;
                break;
            }
        }
        if (base == MAP_FAILED) throw std::system_error(errno, std::generic_category(), "regex stack");
        const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        ::mprotect(base, page, PROT_NONE);  // a guard below everything
        low = reinterpret_cast<std::uintptr_t>(base) + page;
        top = reinterpret_cast<std::uintptr_t>(base) + size;

        pthread_attr_t attr;
        ::pthread_attr_init(&attr);
        ::pthread_attr_setstack(&attr, reinterpret_cast<void*>(low), size - page);
        // Signals stay with the interpreter's threads: block them all here.
        sigset_t all;
        sigset_t previous;
        ::sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &previous);
        pthread_t thread;
        const int error = ::pthread_create(&thread, &attr, &deep_thread::main, this);
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        ::pthread_attr_destroy(&attr);
        if (error != 0) {
            ::munmap(base, size);
            size = 0;
            throw std::system_error(error, std::generic_category(), "regex thread");
        }
        ::pthread_detach(thread);
        started = true;
    }

    static void* main(void* self) {
        static_cast<deep_thread*>(self)->loop();
        return nullptr;
    }

    void loop() {
        const std::uintptr_t floor = low + (size > 2 * floor_margin ? floor_margin : size / 4);
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            wake.wait(lock, [this] { return pending != nullptr; });
            const std::function<void()>* job = pending;
            pending = nullptr;
            // The caller's question is the caller's to ask: only its flag is polled here.
            const stop_check stop(pending_stop->flag);
            lock.unlock();
            std::exception_ptr error;
            try {
                const armed_budget armed(floor, stop, &cancel);
                (*job)();
            } catch (...) {
                error = std::current_exception();
            }
            give_back_touched();
            lock.lock();
            failure = error;
            done = true;
            finished.notify_one();
        }
    }

    // A deep match leaves its pages behind; the next shallow one needs none of
    // them. Cheap where nothing was touched: a few microseconds.
    void give_back_touched() noexcept {
        ::madvise(reinterpret_cast<void*>(low), top - keep_touched - low, MADV_DONTNEED);
    }

    std::mutex m;
    std::condition_variable turn;
    std::condition_variable wake;
    std::condition_variable finished;
    bool busy = false;  // one caller at a time
    const std::function<void()>* pending = nullptr;
    const stop_check* pending_stop = nullptr;
    std::atomic<bool> cancel{false};
    std::exception_ptr failure;
    bool done = false;
    bool started = false;
    std::uintptr_t low = 0;
    std::uintptr_t top = 0;
};

// Never destroyed: the thread waits on it until the process ends.
deep_thread& the_thread() {
    static deep_thread* const t = new deep_thread;
    return *t;
}

}  // namespace

void run_deep(const std::function<void()>& job, const stop_check& stop) {
    the_thread().run(job, stop);
}

std::size_t deep_stack_size() noexcept { return the_thread().size; }

std::size_t deep_jobs() noexcept { return the_thread().jobs.load(std::memory_order_relaxed); }

}  // namespace regex_engine
