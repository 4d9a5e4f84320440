// Blocks the translator hands to their generators, each with the plan of its
// lines. A generator that asks for its body to be translated gets the plan back,
// so the body's nested blocks are found without matching the lines again.
#pragma once
#include "codegen/translator.h"

namespace qx {

// Registers a block for as long as its generator works on it.
class handed_block {
public:
    handed_block(const token_lines& lines, const translator_type::line_plan* plan);
    ~handed_block();
    handed_block(const handed_block&) = delete;
    handed_block& operator=(const handed_block&) = delete;

    // The plan of lines when they are the block handed over last and still whole;
    // null otherwise.
    static const translator_type::line_plan* plan_of(const token_lines& lines) noexcept;
};

}  // namespace qx
