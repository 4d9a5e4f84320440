#include "codegen/handed_blocks.h"

#include <utility>
#include <vector>

namespace qx {

namespace {

// Compilation runs on one thread at a time, but a test may compile on another.
thread_local std::vector<std::pair<const token_lines*, const translator_type::line_plan*>> handed;

}  // namespace

handed_block::handed_block(const token_lines& lines, const translator_type::line_plan* plan) {
    handed.emplace_back(&lines, plan);
}

handed_block::~handed_block() { handed.pop_back(); }

const translator_type::line_plan* handed_block::plan_of(const token_lines& lines) noexcept {
    if (handed.empty() || handed.back().first != &lines) return nullptr;
    const translator_type::line_plan* plan = handed.back().second;
    return plan->span == lines.size() ? plan : nullptr;
}

}  // namespace qx
