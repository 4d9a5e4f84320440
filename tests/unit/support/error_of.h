// The text of the error a piece of code raises: what() of a native error,
// "lang_error: " and the message of a script exception, or "no error".
#pragma once
#include <exception>
#include <functional>
#include <string>

#include "quenscript/errors.h"

namespace qx_test {

inline std::string error_of(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    } catch (const qx::lang_error& e) {
        return "lang_error: " + e.message;
    }
    return "no error";
}

}  // namespace qx_test
