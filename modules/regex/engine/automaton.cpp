// The standard expression keeps its automaton to itself; it is read here
// through the rule that access is not checked in an explicit instantiation
// (one such instantiation per program, hence this file).
#include "automaton.h"

#include <memory>

namespace regex_engine {
namespace {

template <class Ch>
using automaton = std::__detail::_NFA<std::regex_traits<Ch>>;

template <class Ch>
using member_ptr = std::shared_ptr<const automaton<Ch>> std::basic_regex<Ch>::*;

struct narrow {
    friend member_ptr<char> automaton_member(narrow);
};
struct wide {
    friend member_ptr<wchar_t> automaton_member(wide);
};

template <class Tag, class Ch, member_ptr<Ch> member>
struct expose {
    friend member_ptr<Ch> automaton_member(Tag) { return member; }
};

template struct expose<narrow, char, &std::basic_regex<char>::_M_automaton>;
template struct expose<wide, wchar_t, &std::basic_regex<wchar_t>::_M_automaton>;

template <class Tag, class Ch>
std::size_t size_of(const std::basic_regex<Ch>& re) noexcept {
    const auto& nfa = re.*automaton_member(Tag{});
    return nfa ? nfa->size() : 0;
}

// Group openings and the placeholders of non-capturing groups consume
// nothing and have one way on; anything else ends the walk. With the
// multiline option `^` also holds after a line break, so no answer then.
template <class Tag, class Ch>
bool anchored(const std::basic_regex<Ch>& re) noexcept {
    namespace rc = std::regex_constants;
    const auto& nfa = re.*automaton_member(Tag{});
    if (!nfa || !(nfa->_M_options() & rc::ECMAScript) || (nfa->_M_options() & rc::multiline)) return false;
    std::size_t at = static_cast<std::size_t>(nfa->_M_start());
    for (std::size_t walked = 0; at < nfa->size() && walked <= nfa->size(); ++walked) {
        const auto& state = (*nfa)[at];
        switch (state._M_opcode()) {
        case std::__detail::_S_opcode_line_begin_assertion:
            return true;
        case std::__detail::_S_opcode_subexpr_begin:
        case std::__detail::_S_opcode_dummy:
            at = static_cast<std::size_t>(state._M_next);
            break;
        default:
            return false;
        }
    }
    return false;
}

}  // namespace

std::size_t automaton_size(const std::regex& re) noexcept { return size_of<narrow>(re); }
std::size_t automaton_size(const std::wregex& re) noexcept { return size_of<wide>(re); }
bool anchored_at_start(const std::regex& re) noexcept { return anchored<narrow>(re); }
bool anchored_at_start(const std::wregex& re) noexcept { return anchored<wide>(re); }

}  // namespace regex_engine
