// Facts about the platform this copy of the core was built for, as scripts and
// the debugger's banner report them.
#pragma once

namespace qx_impl::platform {

inline constexpr const char* os_name = "linux";
#if defined(__x86_64__)
inline constexpr const char* arch_name = "x86_64";
#elif defined(__aarch64__)
inline constexpr const char* arch_name = "aarch64";
#elif defined(__i386__)
inline constexpr const char* arch_name = "i386";
#else
inline constexpr const char* arch_name = "unknown";
#endif
inline constexpr const char* compiler_name = "gcc";

// The directory separator and the separator of path lists (the import path).
inline constexpr char separator = '/';
inline constexpr char delimiter = ';';

constexpr bool is_platform_win32() noexcept { return false; }
constexpr bool is_platform_unix() noexcept { return true; }
constexpr bool is_platform_linux() noexcept { return true; }
constexpr bool is_platform_darwin() noexcept { return false; }

}  // namespace qx_impl::platform
