// Console control: terminal size, cursor, echo, clearing and single-key input.
// Output goes to standard output as ANSI sequences, and only when it is a
// terminal, so redirected output stays clean. Keys come from std::cin's buffer,
// the one the debugger's prompt and the script's own reads share.
#pragma once
#include <cstdint>

namespace qx_impl::conio {

// One less than the visible columns (rows); 80 x 24 without a terminal.
int terminal_width();
int terminal_height();

// Zero-based column and row.
void gotoxy(std::int16_t x, std::int16_t y);
void echo(bool on);
void cursor(bool visible);
void clrscr();

// The settings of the terminal on standard input (echo, line mode) as they are
// now, and putting them back. restore_terminal is safe in a signal handler and
// does nothing without a saved terminal or when nothing changed.
void save_terminal() noexcept;
void restore_terminal() noexcept;

// Waits for one key and returns it without echo; on a terminal without waiting
// for Enter. The end of input counts as a key and reads as EOF (0xFF as a char).
int getch();
// Whether a key (or the end of input) is waiting; never blocks.
bool kbhit();

}  // namespace qx_impl::conio
