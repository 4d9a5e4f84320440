// What a fuzzed script may touch of the host: nothing. Output goes nowhere,
// input is empty, and commands, file changes, file streams and keyboard reads
// fail harmlessly, so that no input can write a file, start a process or wait
// for a key.
#pragma once

namespace qx_fuzz {

// Replaces the library's host-facing names; once per process, after the
// library's namespaces are filled.
void install_host_stubs();

}  // namespace qx_fuzz
