#include "doc/current_record.hpp"

#include <array>

#include "doc/drawing.hpp"
#include "doc/tables/name.hpp"

namespace brivok_doc {

namespace {

template <class Record>
std::optional<std::string> name_of(const Record* r) {
    if (r == nullptr) return std::nullopt;
    return r->name;
}

const std::array<CurrentRecord, 7> kCurrentRecords = {{
    {"CLAYER", "layer", "0", [](const Drawing& d, std::string_view n) { return name_of(d.layer(n)); }},
    {"CELTYPE", "linetype", "ByLayer", [](const Drawing& d, std::string_view n) { return name_of(d.linetype(n)); }},
    {"TEXTSTYLE", "text style", "Standard",
     [](const Drawing& d, std::string_view n) { return name_of(d.text_style(n)); }},
    {"DIMSTYLE", "dimension style", "Standard",
     [](const Drawing& d, std::string_view n) { return name_of(d.dim_style(n)); }},
    {"CMLEADERSTYLE", "multileader style", "Standard",
     [](const Drawing& d, std::string_view n) { return name_of(tables::find_named(d.mleader_styles, n)); }},
    {"CTABLESTYLE", "table style", "Standard",
     [](const Drawing& d, std::string_view n) { return name_of(tables::find_named(d.table_styles, n)); }},
    {"CMLSTYLE", "multiline style", "STANDARD",
     [](const Drawing& d, std::string_view n) { return name_of(d.mline_style(n)); }},
}};

}  // namespace

std::span<const CurrentRecord> current_records() { return kCurrentRecords; }

const CurrentRecord* find_current_record(std::string_view var) {
    for (const CurrentRecord& r : kCurrentRecords) {
        if (r.var == var) return &r;
    }
    return nullptr;
}

}  // namespace brivok_doc
