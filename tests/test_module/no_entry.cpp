// A library that answers the ABI query but has no main entry.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) std::int32_t __QX_ABI_COMPATIBLE__() { return 251002; }
