#include "engine/cmd/kit/table_recalc.hpp"

#include <atomic>

namespace brivok_engine::cmd::kit {

namespace {

std::atomic<RecalcFn> table_recalc_slot{nullptr};
std::atomic<TableFormulasFn> table_formulas_slot{nullptr};

}  // namespace

void set_table_recalc(RecalcFn fn) {
    RecalcFn empty = nullptr;
    table_recalc_slot.compare_exchange_strong(empty, fn);
}

RecalcFn table_recalc() { return table_recalc_slot.load(); }

void set_table_formulas(TableFormulasFn fn) {
    TableFormulasFn empty = nullptr;
    table_formulas_slot.compare_exchange_strong(empty, fn);
}

TableFormulasFn table_formulas() { return table_formulas_slot.load(); }

}  // namespace brivok_engine::cmd::kit
