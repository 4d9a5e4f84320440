// A pattern compiled and run over a subject, narrow or wide. Input: one byte of
// options (bit 0 optimize, bit 1 wide), the pattern, a zero byte, the subject.
// Every input gets a tenth of a second of matching: an exponential pattern is
// stopped through the interrupt flag, which is what it must allow.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <regex>
#include <string>
#include <thread>

#include "engine/expression.h"
#include "engine/replace.h"
#include "engine/search.h"
#include "engine/step_guard.h"

namespace {

class deadline {
public:
    explicit deadline(std::chrono::milliseconds limit)
        : timer([this, limit] {
              std::unique_lock<std::mutex> lock(m);
              if (!cv.wait_for(lock, limit, [this] { return done; })) flag = true;
          }) {}
    ~deadline() {
        {
            std::lock_guard<std::mutex> lock(m);
            done = true;
        }
        cv.notify_one();
        timer.join();
    }
    std::atomic<bool> flag{false};

private:
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread timer;
};

template <class Ch>
void run(std::basic_string_view<Ch> pattern, std::basic_string_view<Ch> subject, bool optimize) {
    std::basic_regex<Ch> re;
    try {
        re = regex_engine::compile<Ch>(pattern, optimize);
    } catch (const std::regex_error&) {
        return;
    }
    deadline limit(std::chrono::milliseconds(100));
    try {
        const auto r = regex_engine::search<Ch>(re, subject, &limit.flag);
        // The entries lie inside the subject the result keeps.
        for (std::size_t i = 0; i <= r.size(); ++i) {
            const auto e = r.entry(static_cast<std::int64_t>(i));
            if (e.first < r.text->data() || e.last > r.text->data() + r.text->size() || e.first > e.last)
                __builtin_trap();
        }
        (void)r.prefix();
        (void)r.suffix();
        static const Ch format[] = {'[', '$', '&', '$', '1', '$', '`', '$', '\'', '$', '$', ']', 0};
        (void)regex_engine::replace<Ch>(re, subject, format, &limit.flag);
    } catch (const regex_engine::interrupted&) {
    } catch (const regex_engine::stack_exhausted&) {
    } catch (const std::regex_error&) {
        // error_complexity and error_stack come from matching too.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t options = data[0];
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t zero = rest.find('\0');
    const std::string pattern = rest.substr(0, zero);
    const std::string subject = zero == std::string::npos ? std::string() : rest.substr(zero + 1);
    if (options & 2) {
        // Wide: bytes as units, with 0xFF giving a unit from the next two bytes.
        auto widen = [](const std::string& s) {
            std::wstring w;
            for (std::size_t i = 0; i < s.size(); ++i) {
                const auto b = static_cast<unsigned char>(s[i]);
                if (b == 0xFF && i + 2 < s.size()) {
                    w.push_back(static_cast<wchar_t>((static_cast<unsigned char>(s[i + 1]) << 8) |
                                                     static_cast<unsigned char>(s[i + 2])));
                    i += 2;
                } else {
                    w.push_back(static_cast<wchar_t>(b));
                }
            }
            return w;
        };
        const std::wstring p = widen(pattern);
        const std::wstring s = widen(subject);
        run<wchar_t>(p, s, options & 1);
    } else {
        run<char>(pattern, subject, options & 1);
    }
    return 0;
}
