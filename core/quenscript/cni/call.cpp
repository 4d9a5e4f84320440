// The error routing of a wrapped native callable and the texts of its errors.
#include <string>

#include "quenscript/cni.h"
#include "quenscript/helpers.h"
#include "quenscript/process.h"

namespace qx_impl {

std::string any_type_name(const any& value) {
    if (!value.content) return "void";
    return cxx_demangle(value.type_name());
}

void throw_wrong_count(std::size_t expected, std::size_t provided) {
    throw qx::runtime_error("Wrong size of the arguments. Expected " + std::to_string(expected) + ", provided " +
                            std::to_string(provided));
}

void throw_invalid_argument(std::size_t position, type_name_fn expected, const any& provided) {
    throw qx::runtime_error("Invalid Argument. At " + std::to_string(position) + ". Expected " + expected() +
                            ", provided " + any_type_name(provided));
}

void throw_invalid_argument(std::size_t position, type_name_fn expected, type_name_fn accepted, const any& provided) {
    throw qx::runtime_error("Invalid Argument. At " + std::to_string(position) + ". Expected " + expected() +
                            ", compatible with " + accepted() + ", provided " + any_type_name(provided));
}

void throw_conversion_failed(std::size_t position, type_name_fn expected, type_name_fn accepted) {
    throw qx::runtime_error("Type Conversion Failed. At " + std::to_string(position) + ". Expected " + expected() +
                            ", provided " + accepted());
}

void throw_constant_argument() { throw qv::error("E000K"); }

any cni::route_error() {
    try {
        throw;
    } catch (const qx::lang_error& e) {
        qx::current_process->lang_error_handler(e);
    } catch (const qx::debugger_marker&) {
        throw;
    } catch (const qx::exception&) {
        // Script code called back from the native function failed, and its error
        // already names the script line: positioning it again would name two.
        throw;
    } catch (const std::exception& e) {
        qx::current_process->std_exception_handler(e);
    } catch (...) {
        auto* handler = qx::current_process->std_exception_handler;
        const qx::fatal_error unknown("CNI:Unrecognized exception.");
        handler(unknown);
    }
    // A handler that returns leaves the call with a plain null pointer.
    return qx::make_null_pointer();
}

}  // namespace qx_impl
