#include "doc/color_json.hpp"

#include <optional>

#include <fmt/format.h>

#include "doc/json.hpp"

namespace brivok_doc::json {

using brivok_color::Color;
using brivok_color::Rgb;
using Token = Reader::Token;

namespace {

constexpr std::string_view kEnum = "adjacently tagged enum Color";
const std::vector<std::string_view> kKinds = {"byLayer", "byBlock", "index", "true"};

Read<Color::Kind> kind_from_name(Reader& r) {
    const std::string name = r.text();
    r.next();
    for (std::size_t i = 0; i < kKinds.size(); ++i) {
        if (name == kKinds[i]) return static_cast<Color::Kind>(i);
    }
    return std::unexpected(r.error(unknown_variant(name, kKinds)));
}

// The kind: a string, or (as the value of "kind" only) {"<kind>": null}.
Read<Color::Kind> read_kind(Reader& r, bool allow_object) {
    if (r.peek() == Token::String) return kind_from_name(r);
    if (!allow_object || r.peek() != Token::BeginObject) return std::unexpected(r.invalid_type("variant identifier"));
    r.next();
    if (r.peek() != Token::Key) {
        r.next();
        return std::unexpected(r.error(invalid_length(0, "map with a single key")));
    }
    auto kind = kind_from_name(r);
    if (!kind) return kind;
    if (r.peek() != Token::Null) return std::unexpected(r.invalid_type("unit"));
    r.next();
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
    return kind;
}

// The value for a known kind.
Read<Color> read_content(Reader& r, Color::Kind kind) {
    switch (kind) {
    case Color::Kind::ByLayer:
    case Color::Kind::ByBlock: {
        if (r.peek() != Token::Null) {
            return std::unexpected(r.invalid_type(kind == Color::Kind::ByLayer ? "unit variant Color::ByLayer"
                                                                                : "unit variant Color::ByBlock"));
        }
        r.next();
        return kind == Color::Kind::ByLayer ? Color::by_layer() : Color::by_block();
    }
    case Color::Kind::Index: {
        auto n = read_u8(r);
        if (!n) return std::unexpected(std::move(n.error()));
        return Color::index(*n);
    }
    case Color::Kind::True: {
        auto rgb = read_rgb(r);
        if (!rgb) return std::unexpected(std::move(rgb.error()));
        return Color::true_color(*rgb);
    }
    }
    return Color();
}

Read<Color> read_object(Reader& r) {
    r.next();  // {
    std::optional<Color::Kind> kind;
    std::optional<Color> color;
    std::optional<std::size_t> held;  // a "value" met before "kind", read once the kind is known
    while (r.peek() == Token::Key) {
        const std::string key = r.text();
        r.next();
        if (key == "kind") {
            auto k = read_kind(r, true);
            if (!k) return std::unexpected(std::move(k.error()));
            kind = *k;
            if (held) {
                const std::size_t resume = r.tell();
                r.seek(*held);
                auto c = read_content(r, *kind);
                if (!c) return c;
                color = *c;
                r.seek(resume);
            }
        } else if (key == "value") {
            if (kind) {
                auto c = read_content(r, *kind);
                if (!c) return c;
                color = *c;
            } else {
                held = r.tell();
                r.skip();
            }
        } else {
            r.skip();
        }
    }
    r.next();  // }
    if (!kind) return std::unexpected(r.error(missing_field("kind")));
    if (color) return *color;
    if (*kind == Color::Kind::ByLayer) return Color::by_layer();
    if (*kind == Color::Kind::ByBlock) return Color::by_block();
    return std::unexpected(r.error(missing_field("value")));
}

Read<Color> read_pair(Reader& r) {
    r.next();  // [
    if (r.peek() == Token::EndArray) {
        r.next();
        return std::unexpected(r.error(invalid_length(0, kEnum)));
    }
    auto kind = read_kind(r, false);
    if (!kind) return std::unexpected(std::move(kind.error()));
    if (r.peek() == Token::EndArray) {
        r.next();
        return std::unexpected(r.error(invalid_length(1, kEnum)));
    }
    auto color = read_content(r, *kind);
    if (!color) return color;
    if (r.peek() != Token::EndArray) {
        std::size_t n = 2;
        while (r.peek() != Token::EndArray) {
            r.skip();
            ++n;
        }
        r.next();
        return std::unexpected(r.error(invalid_length(n, kEnum)));
    }
    r.next();
    return color;
}

}  // namespace

Read<Rgb> read_rgb(Reader& r) {
    constexpr std::string_view kRgb = "tuple struct Rgb with 3 elements";
    if (r.peek() != Token::BeginArray) return std::unexpected(r.invalid_type("tuple struct Rgb"));
    r.next();
    std::uint8_t c[3];
    std::size_t n = 0;
    while (r.peek() != Token::EndArray) {
        if (n == 3) {
            while (r.peek() != Token::EndArray) {
                r.skip();
                ++n;
            }
            break;
        }
        auto v = read_u8(r);
        if (!v) return std::unexpected(std::move(v.error()));
        c[n++] = *v;
    }
    r.next();
    if (n != 3) return std::unexpected(r.error(invalid_length(n, kRgb)));
    return Rgb{c[0], c[1], c[2]};
}

Read<Color> read_color(Reader& r) {
    switch (r.peek()) {
    case Token::BeginObject: return read_object(r);
    case Token::BeginArray: return read_pair(r);
    default: return std::unexpected(r.invalid_type(kEnum));
    }
}

Read<Color> read_color(const Value& value) {
    Reader r(value);
    return read_color(r);
}

Read<Color> read_color_text(std::string_view text) { return read_text<Color>(text, [](Reader& r) { return read_color(r); }); }

}  // namespace brivok_doc::json
