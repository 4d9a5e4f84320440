// The standard expression keeps its automaton to itself; it is read here
// through the rule that access is not checked in an explicit instantiation
// (one such instantiation per program, hence this file).
#include "automaton_size.h"

#include <memory>

namespace regex_engine {
namespace {

template <class Ch>
using member_ptr = std::shared_ptr<const std::__detail::_NFA<std::regex_traits<Ch>>> std::basic_regex<Ch>::*;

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
    const auto& automaton = re.*automaton_member(Tag{});
    return automaton ? automaton->size() : 0;
}

}  // namespace

std::size_t automaton_size(const std::regex& re) noexcept { return size_of<narrow>(re); }
std::size_t automaton_size(const std::wregex& re) noexcept { return size_of<wide>(re); }

}  // namespace regex_engine
