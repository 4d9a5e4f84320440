// Smallest module: the three entry symbols plus internal code that must stay hidden.
// The throw makes the module use libstdc++, whose shared copy it must link against.
#include <stdexcept>
#include <string>

namespace probe_impl {
int calls = 0;

std::string checked_name(const void* context)
{
    if (context == nullptr)
        throw std::invalid_argument("probe: no context");
    ++calls;
    return "probe";
}
} // namespace probe_impl

extern "C" {
__attribute__((visibility("default"))) const char* __QX_ABI_COMPATIBLE__()
{
    return "probe";
}

__attribute__((visibility("default"))) int __QX_EXTENSION_MAIN__(void* context)
{
    return static_cast<int>(probe_impl::checked_name(context).size()) + probe_impl::calls;
}

__attribute__((visibility("default"))) int qx_extension_main(void* context)
{
    return __QX_EXTENSION_MAIN__(context);
}
}
