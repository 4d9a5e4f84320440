// A small event emitter: handlers registered under a name, each for one exact
// list of argument types. The library raises every error through its
// process-wide emitter (event::core_event), so an embedder may watch them.
#pragma once
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <typeindex>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>

namespace rpp {

namespace typelist {
template <class... T>
struct list {};
}  // namespace typelist

namespace rpp_impl_detail {
[[noreturn]] void mismatched_handler();
}

}  // namespace rpp

namespace rpp_impl::event_emitter_fast_impl {

class event_emitter {
public:
    virtual ~event_emitter() = default;

    // Adds a handler of the argument types Args under name.
    template <class... Args>
    void on(const std::string& name, std::type_identity_t<std::function<void(Args...)>> handler) {
        using stored = std::function<void(const std::decay_t<Args>&...)>;
        handlers[name].push_back(
            {typeid(rpp::typelist::list<std::decay_t<Args>...>),
             std::make_shared<stored>([h = std::move(handler)](const std::decay_t<Args>&... a) { h(a...); })});
    }

    // Calls the handlers of name in the order they were added. A handler made for
    // other argument types, or without a callable, is a mismatch; an empty
    // callable raises std::bad_function_call.
    template <class... Args>
    void emit(const std::string& name, const Args&... args) {
        const auto found = handlers.find(name);
        if (found == handlers.end()) return;
        const std::type_index wanted = typeid(rpp::typelist::list<std::decay_t<Args>...>);
        for (const entry& e : found->second) {
            if (e.arguments != wanted || !e.callable) rpp::rpp_impl_detail::mismatched_handler();
            using stored = std::function<void(const std::decay_t<Args>&...)>;
            (*std::static_pointer_cast<stored>(e.callable))(args...);
        }
    }

private:
    struct entry {
        std::type_index arguments;
        std::shared_ptr<void> callable;
    };
    std::unordered_map<std::string, std::list<entry>> handlers;
};

}  // namespace rpp_impl::event_emitter_fast_impl

namespace rpp::event {
// The library's emitter; nothing in the library registers a handler.
extern rpp_impl::event_emitter_fast_impl::event_emitter core_event;
}  // namespace rpp::event
