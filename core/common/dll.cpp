#include "common/dll.h"

#include <stdexcept>

namespace qv {

void dll::open(const std::string&) { throw std::logic_error("not built yet"); }

void* dll::symbol(const char*) const { throw std::logic_error("Used an unopened file."); }

}  // namespace qv
