// Stream arguments: the shared pointer a stream value holds.
#pragma once
#include <istream>
#include <memory>
#include <ostream>

#include "quenscript/value.h"

namespace cni_root_namespace {

using istream_ptr = std::shared_ptr<std::istream>;
using ostream_ptr = std::shared_ptr<std::ostream>;

// The stream a value points at; a value holding no stream is refused.
template <class S>
S& stream_of(const std::shared_ptr<S>& p) {
    if (!p) throw qx::lang_error("The stream value holds no stream.");
    return *p;
}

}  // namespace cni_root_namespace
