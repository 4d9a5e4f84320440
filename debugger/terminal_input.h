// Standard input of the debugger: one buffer for the prompt's lines, the key
// answers and the debugged script's own reads (std::cin is switched onto it).
// A read that waits for input also wakes up when Ctrl+C arrives.
#pragma once
#include <streambuf>

namespace qx_dbg {

class terminal_input : public std::streambuf {
public:
    // The descriptor that the interrupt handler writes one byte to.
    void set_wake_fd(int fd) noexcept { wake_fd = fd; }

    // Standard input has ended (or failed); stays so for the rest of the process.
    bool ended() const noexcept { return at_end; }
    // The last failed read was cut short by Ctrl+C, not by the end of input.
    bool interrupted() const noexcept { return was_interrupted; }
    void forget_interrupt() noexcept { was_interrupted = false; }

protected:
    int_type underflow() override;

private:
    static constexpr int buffer_size = 4096;
    char buffer[buffer_size];
    int wake_fd = -1;
    bool at_end = false;
    bool was_interrupted = false;
};

// Switches std::cin onto the debugger's buffer; called once, before any read.
void install_terminal_input();
terminal_input& stdin_buffer();

// What read_key() gives besides a character.
inline constexpr int key_end_of_input = -1;
inline constexpr int key_interrupted = -2;

// Waits for one key. On a terminal the key is read without echo and without
// waiting for Enter; otherwise the answer is the next character of standard
// input and the rest of its line is dropped. The end of input counts as a key.
int read_key();

}  // namespace qx_dbg
