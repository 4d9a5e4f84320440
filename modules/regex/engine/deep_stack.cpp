#include "deep_stack.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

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
// Touched stack beyond this depth is given back after a job.
constexpr std::size_t keep_touched = std::size_t{16} << 20;

class deep_thread {
public:
    void run(const std::function<void()>& job, const std::atomic<bool>* interrupt, bool touches_unseen) {
        std::lock_guard<std::mutex> turn(turns);
        std::unique_lock<std::mutex> lock(m);
        if (!started) start();
        pending = &job;
        pending_interrupt = interrupt;
        pending_unseen = touches_unseen;
        failure = nullptr;
        done = false;
        wake.notify_one();
        finished.wait(lock, [this] { return done; });
        if (failure) std::rethrow_exception(failure);
    }

    std::size_t size = 0;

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
            const bool unseen = pending_unseen;
            pending = nullptr;
            budget = step_budget{floor, pending_interrupt, poll_interval, UINTPTR_MAX};
            lock.unlock();
            std::exception_ptr error;
            try {
                (*job)();
            } catch (...) {
                error = std::current_exception();
            }
            give_back_touched(unseen);
            lock.lock();
            failure = error;
            done = true;
            finished.notify_one();
        }
    }

    // A deep match leaves its pages behind; the next shallow one needs none of them.
    void give_back_touched(bool unseen) noexcept {
        const std::uintptr_t deepest = budget.deepest;
        budget = step_budget{};
        const std::uintptr_t keep_from = top - keep_touched;
        if (deepest >= keep_from && !unseen) return;
        ::madvise(reinterpret_cast<void*>(low), keep_from - low, MADV_DONTNEED);
    }

    std::mutex turns;  // one caller at a time
    std::mutex m;
    std::condition_variable wake;
    std::condition_variable finished;
    const std::function<void()>* pending = nullptr;
    const std::atomic<bool>* pending_interrupt = nullptr;
    bool pending_unseen = false;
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

void run_deep(const std::function<void()>& job, const std::atomic<bool>* interrupt, bool touches_unseen) {
    the_thread().run(job, interrupt, touches_unseen);
}

std::size_t deep_stack_size() noexcept { return the_thread().size; }

}  // namespace regex_engine
