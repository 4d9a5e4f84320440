// Command line of qx_dbg: options, usage and version texts, start-up banner.
#pragma once
#include <string>

namespace qx_dbg {

extern bool show_help_info;
extern bool silent;
extern bool show_version_info;
extern bool wait_before_exit;

// The debugged script and the qSYM file given with --qsym (empty: none).
extern std::string path;
extern std::string qsym_path;

// Parses the options; returns the index of the first argument that is not an
// option, or argc. Throws qx::fatal_error "argument syntax error." for a bad line.
int quenscript_args(int argc, char** argv);

void write_usage();
void write_version();
void write_banner();

}  // namespace qx_dbg
