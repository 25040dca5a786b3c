#include "doc/tables/linetype.hpp"

#include <cmath>

namespace brivok_doc::tables {

Linetype Linetype::continuous() { return Linetype{"Continuous", "Solid line", {}}; }

Linetype Linetype::simple(std::string name, std::string description, const std::vector<double>& lengths) {
    Linetype lt{std::move(name), std::move(description), {}};
    lt.elements.reserve(lengths.size());
    for (double len : lengths) {
        DashElement e;
        e.length = len;
        lt.elements.push_back(std::move(e));
    }
    return lt;
}

double Linetype::pattern_length() const {
    double sum = 0.0;
    for (const DashElement& e : elements) sum += std::fabs(e.length);
    return sum;
}

}  // namespace brivok_doc::tables
