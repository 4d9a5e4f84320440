// Members of array iterators: next and prev move like post-increment and
// post-decrement, next_n and prev_n like compound additions.
#include <cstdint>

#include "type_ext/registry.h"
#include "type_ext/sequence/sequences.h"

namespace qx_impl::array_qx_ext {

using qx::array_iterator;
using qx::array_type;

namespace {

// The array the iterator belongs to, as it is now.
const array_type& array_of(const array_iterator& it) {
    if (!it.container.is<array_type>()) sequence::out_of_range();
    return it.container.unsafe_val<array_type>();
}

// Moves it by n positions, staying within the elements and the end.
void move_by(array_iterator& it, std::int64_t n) {
    const auto size = static_cast<std::int64_t>(array_of(it).size());
    if (it.index < 0 || it.index > size) sequence::out_of_range();
    // Both in [0, size] and n any: the difference cannot overflow.
    if (n > size - it.index || n < -it.index) sequence::out_of_range();
    it.index += n;
}

array_iterator next(array_iterator& it) {
    array_iterator before = it;
    move_by(it, 1);
    return before;
}

array_iterator prev(array_iterator& it) {
    array_iterator before = it;
    move_by(it, -1);
    return before;
}

array_iterator next_n(array_iterator& it, const qx::numeric& n) {
    move_by(it, n.as_integer());
    return it;
}

array_iterator prev_n(array_iterator& it, const qx::numeric& n) {
    const std::int64_t by = n.as_integer();
    // Moving back by the most negative count is not a move forward by any count.
    if (by == INT64_MIN) sequence::out_of_range();
    move_by(it, -by);
    return it;
}

any data(array_iterator& it) {
    const array_type& a = array_of(it);
    if (it.index < 0 || it.index >= static_cast<std::int64_t>(a.size())) sequence::out_of_range();
    return a[static_cast<std::size_t>(it.index)];
}

}  // namespace

void init_iterator() {
    add(array_iterator_ext, "next", qx::make_cni(next, true));
    add(array_iterator_ext, "next_n", qx::make_cni(next_n, true));
    add(array_iterator_ext, "prev", qx::make_cni(prev, true));
    add(array_iterator_ext, "prev_n", qx::make_cni(prev_n, true));
    add(array_iterator_ext, "data", qx::make_cni(data, qx::callable::property));
}

}  // namespace qx_impl::array_qx_ext
