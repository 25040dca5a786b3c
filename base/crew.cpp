#include "base/crew.hpp"

namespace brivok_base {

void Crew::each(std::size_t n, const std::function<void(std::size_t)>& task) {
    detail::each_on(std::min(n, threads_), n, task);
}

}  // namespace brivok_base
