#include "doc/array_params_json.hpp"

#include "doc/internal/json_record.hpp"

namespace brivok_doc {

using internal::field;
using internal::Field;
using json::Read;
using json::Reader;
using Token = Reader::Token;

namespace {

const std::vector<std::string_view> kKinds = {"rect", "polar"};

const std::array<Field<RectArray>, 6>& rect_fields() {
    static const std::array<Field<RectArray>, 6> f = {
        field("cols", &RectArray::cols, json::read_u32, true),
        field("rows", &RectArray::rows, json::read_u32, true),
        field("colSpacing", &RectArray::colSpacing, json::read_f64, true),
        field("rowSpacing", &RectArray::rowSpacing, json::read_f64, true),
        field("axisAngle", &RectArray::axisAngle, json::read_f64),
        field("rowElevation", &RectArray::rowElevation, json::read_f64),
    };
    return f;
}

const std::array<Field<PolarArray>, 7>& polar_fields() {
    static const std::array<Field<PolarArray>, 7> f = {
        field("center", &PolarArray::center, json::read_vec2, true),
        field("items", &PolarArray::items, json::read_u32, true),
        field("fill", &PolarArray::fill, json::read_f64, true),
        field("rotate", &PolarArray::rotate, json::read_bool, true),
        field("rows", &PolarArray::rows, json::read_u32),
        field("rowSpacing", &PolarArray::rowSpacing, json::read_f64),
        field("rowElevation", &PolarArray::rowElevation, json::read_f64),
    };
    return f;
}

// The type word at the cursor: 0 rect, 1 polar.
Read<std::size_t> read_type_word(Reader& r) {
    if (r.peek() != Token::String) return std::unexpected(r.invalid_type("variant identifier"));
    const std::string word = r.text();
    r.next();
    for (std::size_t i = 0; i < kKinds.size(); ++i) {
        if (kKinds[i] == word) return i;
    }
    return std::unexpected(r.error(json::unknown_variant(word, kKinds)));
}

// The kind's own members, defaults before reading; "type" is skipped as an unknown member.
template <class K, std::size_t N>
Read<ArrayKind> read_kind_body(Reader& r, std::string_view name, const std::array<Field<K>, N>& fields) {
    K rec;
    auto got = internal::read_record(r, name, fields, rec);
    if (!got) return std::unexpected(std::move(got.error()));
    return ArrayKind(std::move(*got));
}

// The values after the type word of a kind given as an array: the cursor is on the second
// element; a temporary array view is not possible, so read them in place.
template <class K, std::size_t N>
Read<ArrayKind> read_kind_values(Reader& r, std::string_view name, const std::array<Field<K>, N>& fields) {
    K rec;
    std::size_t n = 0;
    auto length_error = [&](std::size_t count) {
        return r.error(json::invalid_length(count, std::string(name) + " with " + std::to_string(N + 1) + " elements"));
    };
    while (r.peek() != Token::EndArray) {
        if (n == N) {
            while (r.peek() != Token::EndArray) {
                r.skip();
                ++n;
            }
            r.next();
            return std::unexpected(length_error(n + 1));
        }
        auto ok = fields[n++].read(r, rec);
        if (!ok) return std::unexpected(std::move(ok.error()));
    }
    r.next();
    for (std::size_t i = n; i < N; ++i) {
        if (fields[i].required) return std::unexpected(length_error(n + 1));
    }
    return ArrayKind(std::move(rec));
}

}  // namespace

Read<ArrayKind> read_array_kind(Reader& r) {
    if (r.peek() == Token::BeginArray) {
        r.next();
        if (r.peek() == Token::EndArray) {
            r.next();
            return std::unexpected(r.error(json::invalid_length(0, "internally tagged enum ArrayKind")));
        }
        auto type = read_type_word(r);
        if (!type) return std::unexpected(std::move(type.error()));
        if (*type == 0) return read_kind_values(r, "struct RectArray", rect_fields());
        return read_kind_values(r, "struct PolarArray", polar_fields());
    }
    if (r.peek() != Token::BeginObject) return std::unexpected(r.invalid_type("internally tagged enum ArrayKind"));
    // "type" may stand anywhere: find it first, then read the members from the start.
    const std::size_t start = r.tell();
    r.next();
    std::optional<std::size_t> type;
    while (r.peek() == Token::Key) {
        const bool is_type = r.text() == "type";
        r.next();
        if (!is_type) {
            r.skip();
            continue;
        }
        auto t = read_type_word(r);
        if (!t) return std::unexpected(std::move(t.error()));
        type = *t;
    }
    r.next();
    if (!type) return std::unexpected(r.error(json::missing_field("type")));
    r.seek(start);
    if (*type == 0) return read_kind_body(r, "struct RectArray", rect_fields());
    return read_kind_body(r, "struct PolarArray", polar_fields());
}

Read<ReplacedItem> read_replaced_item(Reader& r) {
    static const std::array<Field<ReplacedItem>, 4> fields = {
        field("i", &ReplacedItem::i, json::read_u32, true),
        field("j", &ReplacedItem::j, json::read_u32, true),
        field("level", &ReplacedItem::level, json::read_u32),
        field("block", &ReplacedItem::block, json::read_string, true),
    };
    return internal::read_record(r, "struct ReplacedItem", fields, ReplacedItem());
}

Read<ArrayParams> read_array_params(Reader& r) {
    static const std::array<Field<ArrayParams>, 5> fields = {
        field("source", &ArrayParams::source, json::read_string, true),
        field("kind", &ArrayParams::kind, read_array_kind, true),
        field("levels", &ArrayParams::levels, json::read_u32),
        field("levelSpacing", &ArrayParams::levelSpacing, json::read_f64),
        field("replaced", &ArrayParams::replaced,
              [](Reader& rr) { return json::read_seq<ReplacedItem>(rr, read_replaced_item); }),
    };
    return internal::read_record(r, "struct ArrayParams", fields, ArrayParams());
}

Read<ArrayParams> read_array_params_text(std::string_view text) {
    return json::read_text<ArrayParams>(text, read_array_params);
}

}  // namespace brivok_doc
