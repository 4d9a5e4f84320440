#include "runtime/name_space.h"

#include <utility>

namespace qx {

name_space::name_space() : scope(new domain_type) {}

name_space::name_space(const domain_type& from) : scope(new domain_type(from)) {}

name_space::name_space(domain_type&& body) : scope(new domain_type(std::move(body))) {}

name_space::~name_space() {
    if (!not_owned) delete scope;
}

}  // namespace qx
