// Reading a record member by member: from an object (members in any order, unknown ones skipped,
// missing ones keep the value the record started with unless required) or from an array of its
// values in member order (values at the end may be left off unless required). Shared by the
// readers of the drawing's table records.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "doc/json.hpp"
#include "doc/json_reader.hpp"

namespace brivok_doc::internal {

// One member: its key, whether it must be given, and how to read its value into the record.
template <class R>
struct Field {
    std::string_view key;
    bool required;
    std::function<json::Read<bool>(json::Reader&, R&)> read;
};

template <class R, class T, class F>
Field<R> field(std::string_view key, T R::*member, F read, bool required = false) {
    return {key, required, [member, read](json::Reader& r, R& rec) -> json::Read<bool> {
                auto v = read(r);
                if (!v) return std::unexpected(std::move(v.error()));
                rec.*member = std::move(*v);
                return true;
            }};
}

template <class R, std::size_t N>
json::Read<R> read_record(json::Reader& r, std::string_view name, const std::array<Field<R>, N>& fields, R rec) {
    using Token = json::Reader::Token;
    auto length_error = [&](std::size_t n) {
        return r.error(json::invalid_length(n, std::string(name) + " with " + std::to_string(N) + " elements"));
    };
    if (r.peek() == Token::BeginArray) {
        r.next();
        std::size_t n = 0;
        while (r.peek() != Token::EndArray) {
            if (n == N) {
                while (r.peek() != Token::EndArray) {
                    r.skip();
                    ++n;
                }
                r.next();
                return std::unexpected(length_error(n));
            }
            auto ok = fields[n++].read(r, rec);
            if (!ok) return std::unexpected(std::move(ok.error()));
        }
        r.next();
        for (std::size_t i = n; i < N; ++i) {
            if (fields[i].required) return std::unexpected(length_error(n));
        }
        return rec;
    }
    if (r.peek() != Token::BeginObject) return std::unexpected(r.invalid_type(name));
    r.next();
    std::array<bool, N> seen{};
    while (r.peek() == Token::Key) {
        const std::string key = r.text();
        r.next();
        std::size_t i = 0;
        while (i < N && fields[i].key != key) ++i;
        if (i == N) {
            r.skip();
            continue;
        }
        // A repeated key never gets here: text with one is refused while parsing, and a value
        // in memory holds each key once.
        auto ok = fields[i].read(r, rec);
        if (!ok) return std::unexpected(std::move(ok.error()));
        seen[i] = true;
    }
    r.next();
    for (std::size_t i = 0; i < N; ++i) {
        if (fields[i].required && !seen[i]) return std::unexpected(r.error(json::missing_field(fields[i].key)));
    }
    return rec;
}

}  // namespace brivok_doc::internal
