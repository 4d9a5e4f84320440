#include "common/conio.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <iostream>
#include <string>

namespace qx_impl::conio {

namespace {

// Console sequences only make sense on a terminal; elsewhere they are dropped,
// as console calls on a redirected handle fail and are ignored.
void emit(const std::string& sequence) {
    if (!::isatty(STDOUT_FILENO)) return;
    std::cout << sequence;
    std::cout.flush();
}

bool window_size(winsize& ws) {
    return ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0;
}

// Single-key mode on a terminal for its lifetime: no line editing, no echo.
class key_mode {
public:
    key_mode() {
        if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &saved) != 0) return;
        termios raw = saved;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        active = ::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }
    ~key_mode() {
        if (active) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    }
    key_mode(const key_mode&) = delete;
    key_mode& operator=(const key_mode&) = delete;

private:
    termios saved{};
    bool active = false;
};

// Written once before any handler that restores them can run.
termios saved_terminal{};
volatile sig_atomic_t terminal_saved = 0;

// Field by field: only async-signal-safe code may run in restore_terminal.
bool same_settings(const termios& a, const termios& b) noexcept {
    if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_cflag != b.c_cflag || a.c_lflag != b.c_lflag)
        return false;
    for (std::size_t i = 0; i < NCCS; ++i)
        if (a.c_cc[i] != b.c_cc[i]) return false;
    return true;
}

// Input already read from the descriptor but not yet consumed: in std::cin's own
// buffer, or in the C library's buffer behind it when std::cin is synced with stdio.
bool buffered_input() {
    if (std::cin.rdbuf()->in_avail() > 0) return true;
    return stdin->_IO_read_ptr < stdin->_IO_read_end;
}

}  // namespace

int terminal_width() {
    winsize ws{};
    return window_size(ws) ? ws.ws_col - 1 : 80 - 1;
}

int terminal_height() {
    winsize ws{};
    return window_size(ws) ? ws.ws_row - 1 : 24 - 1;
}

void gotoxy(std::int16_t x, std::int16_t y) {
    if (x < 0 || y < 0) return;  // no such cell: the move fails, silently
    emit("\x1b[" + std::to_string(y + 1) + ";" + std::to_string(x + 1) + "H");
}

void echo(bool on) {
    termios t{};
    if (::tcgetattr(STDIN_FILENO, &t) != 0) return;
    if (on)
        t.c_lflag |= ECHO;
    else
        t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &t);
}

void cursor(bool visible) { emit(visible ? "\x1b[?25h" : "\x1b[?25l"); }

// Screen and scroll-back, then the cursor home.
void clrscr() { emit("\x1b[H\x1b[2J\x1b[3J"); }

void save_terminal() noexcept {
    if (::tcgetattr(STDIN_FILENO, &saved_terminal) == 0) terminal_saved = 1;
}

void restore_terminal() noexcept {
    if (!terminal_saved) return;
    termios now{};
    // Setting unchanged settings from a background job would only stop it.
    if (::tcgetattr(STDIN_FILENO, &now) == 0 && same_settings(now, saved_terminal)) return;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
}

int getch() {
    std::cout.flush();
    std::streambuf* in = std::cin.rdbuf();
    int c;
    if (buffered_input()) {
        c = in->sbumpc();
    } else {
        key_mode mode;
        c = in->sbumpc();
    }
    if (c != std::char_traits<char>::eof()) return static_cast<unsigned char>(c);
    // End of input, or a read cut short by a signal: let later reads try again.
    std::clearerr(stdin);
    return EOF;
}

bool kbhit() {
    if (buffered_input()) return true;
    key_mode mode;
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    // Readable, ended, or closed: a read would not wait.
    return ::poll(&fd, 1, 0) > 0 && fd.revents != 0;
}

}  // namespace qx_impl::conio
