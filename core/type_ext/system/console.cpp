// system.console: the console routines, with numbers for coordinates and sizes.
#include "common/conio.h"
#include "type_ext/registry.h"

namespace qx_impl::console_qx_ext {

namespace {

std::int16_t coordinate(const qx::numeric& n) {
    // Keeps the low 16 bits, read as signed: 65537 becomes 1 and 65535 becomes -1. Fractions are
    // already gone after as_integer().
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(n.as_integer()));
}

}  // namespace

void init() {
    // The size is asked for on every call and not stored, so a script sees the terminal's current
    // width.
    add(console_ext, "terminal_width", qx::make_cni([] { return qx::numeric(conio::terminal_width()); }, false));
    add(console_ext, "terminal_height", qx::make_cni([] { return qx::numeric(conio::terminal_height()); }, false));
    add(console_ext, "gotoxy",
        qx::make_cni([](const qx::numeric& x, const qx::numeric& y) { conio::gotoxy(coordinate(x), coordinate(y)); },
                     false));
    add(console_ext, "echo", qx::make_cni(conio::echo, false));
    add(console_ext, "cursor", qx::make_cni(conio::cursor, false));
    add(console_ext, "clrscr", qx::make_cni(conio::clrscr, false));
    // The key code is narrowed to one byte, so the script gets a character and not a number.
    add(console_ext, "getch", qx::make_cni([] { return static_cast<char>(conio::getch()); }, false));
    add(console_ext, "kbhit", qx::make_cni(conio::kbhit, false));
}

}  // namespace qx_impl::console_qx_ext
