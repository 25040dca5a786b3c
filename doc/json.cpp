#include "doc/json.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "base/quote.hpp"
#include "base/utf8.hpp"
#include "doc/internal/json_error.hpp"

namespace brivok_doc::json {

namespace quote = brivok_base::quote;

std::string internal::parse_error_text(std::string what) {
    // Keep the library's description, drop its own prefix and position.
    auto colon = what.find(": ");
    if (colon != std::string::npos && what.find("parse error") != std::string::npos) {
        what = what.substr(colon + 2);
    } else if (what.starts_with("[json.exception.")) {
        // "[json.exception.out_of_range.406] number overflow parsing '1e999'"
        if (auto tag = what.find("] "); tag != std::string::npos) what = what.substr(tag + 2);
    }
    // "...; last read: '<token>'", then "; expected <kind>" when the parser knew what it wanted.
    // The token is the caller's and may hold any byte, "'; expected " included, so the end is
    // found from the library's own words: one of its token kinds at the very end, else the
    // closing quote mark.
    constexpr std::string_view kLastRead = "last read: '";
    auto at = what.find(kLastRead);
    if (at == std::string::npos) return what;
    at += kLastRead.size();
    static constexpr std::string_view kKinds[] = {
        "<uninitialized>", "true literal", "false literal", "null literal", "string literal",
        "number literal", "'['", "'{'", "']'", "'}'", "':'", "','", "<parse error>", "end of input",
        "'[', '{', or a literal", "unknown token"};
    std::size_t end = std::string::npos;
    for (std::string_view kind : kKinds) {
        const std::string tail = "'; expected " + std::string(kind);
        if (what.size() >= at + tail.size() && what.ends_with(tail)) {
            end = what.size() - tail.size();
            break;
        }
    }
    if (end == std::string::npos) {
        if (!what.ends_with('\'') || what.size() <= at) return what;
        end = what.size() - 1;
    }
    return what.substr(0, at) + quote::text(std::string_view(what).substr(at, end - at)) + what.substr(end);
}

namespace {

// Line and column (both counted from 1, the column in bytes) of the byte before `offset`: the
// last one read when `offset` bytes were read.
std::pair<std::size_t, std::size_t> line_col(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    std::size_t line = 1, col = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 0;
        } else {
            ++col;
        }
    }
    return {line, col};
}

struct Stop {
    std::string message;
};

// A DOM builder over the SAX events, with the nesting limit and the repeated-key rule.
template <class J>
class Builder {
public:
    using number_integer_t = typename J::number_integer_t;
    using number_unsigned_t = typename J::number_unsigned_t;
    using number_float_t = typename J::number_float_t;
    using string_t = typename J::string_t;
    using binary_t = typename J::binary_t;

    explicit Builder(ParseOptions opts) : opts_(opts) {}

    bool null() { return put(J(nullptr)); }
    bool boolean(bool v) { return put(J(v)); }
    bool number_integer(number_integer_t v) { return put(J(v)); }
    bool number_unsigned(number_unsigned_t v) { return put(J(v)); }
    bool number_float(number_float_t v, const string_t&) { return put(J(v)); }
    bool string(string_t& v) { return put(J(std::move(v))); }
    bool binary(binary_t&) { return put(J(nullptr)); }

    bool start_object(std::size_t) {
        if (!enter()) return false;
        J* obj = place(J::object());
        stack_.push_back(obj);
        return true;
    }
    bool key(string_t& k) {
        J* obj = stack_.back();
        if (obj->contains(k)) {
            if (opts_.dups == Dups::Refuse) {
                error_ = duplicate_field(k);
                return false;
            }
            obj->erase(k);  // the last value wins, at the position of its last occurrence
        }
        key_ = std::move(k);
        return true;
    }
    bool end_object() {
        stack_.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        if (!enter()) return false;
        J* arr = place(J::array());
        stack_.push_back(arr);
        return true;
    }
    bool end_array() {
        stack_.pop_back();
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
        position_ = position;
        std::string what = internal::parse_error_text(ex.what());
        error_ = what;
        syntax_ = true;
        return false;
    }

    J root;
    std::string error_;
    std::size_t position_ = 0;
    bool syntax_ = false;

private:
    bool enter() {
        if (stack_.size() + 1 > opts_.max_depth) {
            error_ = kRecursionLimit;
            return false;
        }
        return count();
    }
    bool count() {
        if (++values_ > opts_.max_values) {
            error_ = too_many_values(opts_.max_values);
            return false;
        }
        return true;
    }
    J* place(J v) {
        if (stack_.empty()) {
            root = std::move(v);
            return &root;
        }
        J* top = stack_.back();
        if (top->is_array()) {
            top->push_back(std::move(v));
            return &top->back();
        }
        auto& slot = (*top)[key_];
        slot = std::move(v);
        return &slot;
    }
    bool put(J v) {
        if (!count()) return false;
        place(std::move(v));
        return true;
    }

    ParseOptions opts_;
    std::size_t values_ = 0;
    std::vector<J*> stack_;
    string_t key_;
};

// Syntax errors carry their position; a stop by the builder (nesting limit, repeated key) does
// not, since the parser does not report where its handler stopped it.
template <class J>
std::expected<J, std::string> parse_impl(std::string_view text, ParseOptions opts) {
    Builder<J> b(opts);
    bool ok = false;
    try {
        ok = J::sax_parse(text.begin(), text.end(), &b, nlohmann::detail::input_format_t::json, true);
    } catch (const std::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
    if (ok) return std::move(b.root);
    if (b.syntax_) {
        // The parser counts the bytes it read, the end of the text as one more.
        auto [line, col] = line_col(text, b.position_);
        return std::unexpected(fmt::format("{} at line {} column {}", b.error_, line, col));
    }
    return std::unexpected(b.error_);
}

}  // namespace

std::string too_many_values(std::size_t max) { return fmt::format("too many values (more than {})", max); }

namespace {

template <class J>
void dump_impl(std::string& out, const J& v, bool pretty, std::size_t depth) {
    auto newline = [&](std::size_t d) {
        if (pretty) {
            out += '\n';
            out.append(d * 2, ' ');
        }
    };
    switch (v.type()) {
    case nlohmann::detail::value_t::object: {
        if (v.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first) out += ',';
            first = false;
            newline(depth + 1);
            brivok_base::json::append_string(out, it.key());
            out += pretty ? ": " : ":";
            dump_impl(out, it.value(), pretty, depth + 1);
        }
        newline(depth);
        out += '}';
        return;
    }
    case nlohmann::detail::value_t::array: {
        if (v.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        bool first = true;
        for (const auto& e : v) {
            if (!first) out += ',';
            first = false;
            newline(depth + 1);
            dump_impl(out, e, pretty, depth + 1);
        }
        newline(depth);
        out += ']';
        return;
    }
    case nlohmann::detail::value_t::string:
        brivok_base::json::append_string(out, v.template get_ref<const std::string&>());
        return;
    case nlohmann::detail::value_t::boolean: out += v.template get<bool>() ? "true" : "false"; return;
    case nlohmann::detail::value_t::number_integer: out += std::to_string(v.template get<std::int64_t>()); return;
    case nlohmann::detail::value_t::number_unsigned: out += std::to_string(v.template get<std::uint64_t>()); return;
    case nlohmann::detail::value_t::number_float: brivok_base::json::append_number(out, v.template get<double>()); return;
    default: out += "null"; return;
    }
}

template <class J>
void write_impl(Sink& sink, const J& v) {
    switch (v.type()) {
    case nlohmann::detail::value_t::object:
        sink.begin_object();
        for (auto it = v.begin(); it != v.end(); ++it) {
            sink.key(it.key());
            write_impl(sink, it.value());
        }
        sink.end_object();
        return;
    case nlohmann::detail::value_t::array:
        sink.begin_array();
        for (const auto& e : v) write_impl(sink, e);
        sink.end_array();
        return;
    case nlohmann::detail::value_t::string: sink.string(v.template get_ref<const std::string&>()); return;
    case nlohmann::detail::value_t::boolean: sink.boolean(v.template get<bool>()); return;
    case nlohmann::detail::value_t::number_integer: sink.integer(v.template get<std::int64_t>()); return;
    case nlohmann::detail::value_t::number_unsigned: sink.uinteger(v.template get<std::uint64_t>()); return;
    case nlohmann::detail::value_t::number_float: sink.number(v.template get<double>()); return;
    default: sink.null(); return;
    }
}

template <class J>
std::string describe_impl(const J& v) {
    switch (v.type()) {
    case nlohmann::detail::value_t::object: return "map";
    case nlohmann::detail::value_t::array: return "sequence";
    case nlohmann::detail::value_t::string: {
        // As JSON text, of at most the characters a message quotes.
        const std::string& text = v.template get_ref<const std::string&>();
        const std::string_view shown = brivok_base::utf8::first_chars(text, brivok_base::quote::kMaxChars);
        std::string s;
        brivok_base::json::append_string(s, shown);
        if (shown.size() < text.size()) s.insert(s.size() - 1, "\u2026");
        return "string " + s;
    }
    case nlohmann::detail::value_t::boolean: return fmt::format("boolean `{}`", v.template get<bool>());
    case nlohmann::detail::value_t::number_integer: return fmt::format("integer `{}`", v.template get<std::int64_t>());
    case nlohmann::detail::value_t::number_unsigned: return fmt::format("integer `{}`", v.template get<std::uint64_t>());
    case nlohmann::detail::value_t::number_float:
        return fmt::format("floating point `{}`", brivok_base::json::format_number(v.template get<double>()));
    default: return "null";
    }
}

std::string one_of(const std::vector<std::string_view>& names) {
    if (names.empty()) return "there are no variants";
    if (names.size() == 1) return fmt::format("expected `{}`", names[0]);
    if (names.size() == 2) return fmt::format("expected `{}` or `{}`", names[0], names[1]);
    std::string s = "expected one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) s += ", ";
        s += fmt::format("`{}`", names[i]);
    }
    return s;
}

}  // namespace

std::expected<Value, std::string> parse(std::string_view text, ParseOptions opts) {
    return parse_impl<Value>(text, opts);
}
std::expected<Ordered, std::string> parse_ordered(std::string_view text, ParseOptions opts) {
    return parse_impl<Ordered>(text, opts);
}

std::string dump(const Value& v, bool pretty) {
    std::string out;
    dump_impl(out, v, pretty, 0);
    return out;
}
std::string dump(const Ordered& v, bool pretty) {
    std::string out;
    dump_impl(out, v, pretty, 0);
    return out;
}

void write_value(Sink& sink, const Value& v) { write_impl(sink, v); }
void write_value(Sink& sink, const Ordered& v) { write_impl(sink, v); }

template <class J>
J* BasicValueSink<J>::put(J v) {
    if (stack_.empty()) {
        root_ = std::move(v);
        return &root_;
    }
    J* top = stack_.back();
    if (top->is_array()) {
        top->push_back(std::move(v));
        return &top->back();
    }
    auto& slot = (*top)[key_];
    slot = std::move(v);
    return &slot;
}

template <class J>
void BasicValueSink<J>::begin_object() {
    stack_.push_back(put(J::object()));
}
template <class J>
void BasicValueSink<J>::key(std::string_view name) {
    key_.assign(name);
}
template <class J>
void BasicValueSink<J>::end_object() {
    stack_.pop_back();
}
template <class J>
void BasicValueSink<J>::begin_array() {
    stack_.push_back(put(J::array()));
}
template <class J>
void BasicValueSink<J>::end_array() {
    stack_.pop_back();
}
template <class J>
void BasicValueSink<J>::null() { put(J(nullptr)); }
template <class J>
void BasicValueSink<J>::boolean(bool v) { put(J(v)); }
template <class J>
void BasicValueSink<J>::integer(std::int64_t v) { put(J(v)); }
template <class J>
void BasicValueSink<J>::uinteger(std::uint64_t v) { put(J(v)); }
template <class J>
void BasicValueSink<J>::number(double v) {
    if (std::isfinite(v)) put(J(v)); else put(J(nullptr));
}
template <class J>
void BasicValueSink<J>::string(std::string_view v) { put(J(std::string(v))); }

template class BasicValueSink<Value>;
template class BasicValueSink<Ordered>;

std::string describe(const Value& v) { return describe_impl(v); }
std::string describe(const Ordered& v) { return describe_impl(v); }
std::string invalid_type(const Value& v, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", describe(v), expected);
}
std::string invalid_type(const Ordered& v, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", describe(v), expected);
}
std::string invalid_value(std::string_view what, std::string_view expected) {
    return fmt::format("invalid value: {}, expected {}", what, expected);
}
std::string invalid_length(std::size_t n, std::string_view expected) {
    return fmt::format("invalid length {}, expected {}", n, expected);
}
std::string missing_field(std::string_view name) { return fmt::format("missing field `{}`", quote::text(name)); }
std::string duplicate_field(std::string_view name) { return fmt::format("duplicate field `{}`", quote::text(name)); }
std::string unknown_variant(std::string_view name, const std::vector<std::string_view>& expected) {
    return fmt::format("unknown variant `{}`, {}", quote::text(name), one_of(expected));
}
std::string unknown_field(std::string_view name, const std::vector<std::string_view>& expected) {
    std::string list = expected.empty() ? std::string("there are no fields") : one_of(expected);
    return fmt::format("unknown field `{}`, {}", quote::text(name), list);
}

}  // namespace brivok_doc::json
