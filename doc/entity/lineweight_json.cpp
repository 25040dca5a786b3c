#include "doc/entity/lineweight_json.hpp"

#include "doc/json.hpp"

namespace brivok_doc::json {

using entity::Lineweight;
using Token = Reader::Token;

namespace {

const std::vector<std::string_view> kTags = {"byLayer", "byBlock", "default", "mm100"};

Read<Lineweight::Kind> tag(Reader& r) {
    const std::string name = r.text();
    r.next();
    for (std::size_t i = 0; i < kTags.size(); ++i) {
        if (name == kTags[i]) return static_cast<Lineweight::Kind>(i);
    }
    return std::unexpected(r.error(unknown_variant(name, kTags)));
}

}  // namespace

Read<Lineweight> read_lineweight(Reader& r) {
    if (r.peek() == Token::String) {
        auto kind = tag(r);
        if (!kind) return std::unexpected(std::move(kind.error()));
        // The width variant cannot be named alone.
        if (*kind == Lineweight::Kind::Mm100) return std::unexpected(r.error("invalid type: unit variant, expected newtype variant"));
        return Lineweight(*kind);
    }
    if (r.peek() != Token::BeginObject) return std::unexpected(r.invalid_type("enum Lineweight"));
    r.next();
    if (r.peek() != Token::Key) {
        r.next();
        return std::unexpected(r.error(invalid_length(0, "map with a single key")));
    }
    auto kind = tag(r);
    if (!kind) return std::unexpected(std::move(kind.error()));
    Lineweight out;
    if (*kind == Lineweight::Kind::Mm100) {
        auto w = read_u16(r);
        if (!w) return std::unexpected(std::move(w.error()));
        out = Lineweight::mm100(*w);
    } else {
        if (r.peek() != Token::Null) return std::unexpected(r.invalid_type("unit"));
        r.next();
        out = Lineweight(*kind);
    }
    if (r.peek() != Token::EndObject) {
        std::size_t n = 1;
        while (r.peek() == Token::Key) {
            r.next();
            r.skip();
            ++n;
        }
        r.next();
        return std::unexpected(r.error(invalid_length(n, "map with a single key")));
    }
    r.next();
    return out;
}

Read<Lineweight> read_lineweight_text(std::string_view text) { return read_text<Lineweight>(text, read_lineweight); }

}  // namespace brivok_doc::json
