// Variable identifiers and the scope identity records they cache.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace qx {

class domain_type;

// The identity of one scope, shared by the scope and every identifier that
// cached it; the pointer is cleared when the scope dies or moves.
struct domain_ref {
    domain_type* scope = nullptr;
};

// A name plus where it was found last: depth in the scope stack, slot index and
// the identity of that scope. The cache is trusted only while the scope at that
// depth still carries the same identity record.
class var_id {
public:
    std::uint64_t depth = 0;
    std::uint64_t slot = 0;
    std::shared_ptr<domain_ref> ref;
    std::string name;

    var_id() = default;
    explicit var_id(std::string n) : name(std::move(n)) {}
};

}  // namespace qx
