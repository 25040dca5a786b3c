// Reading the versioned JSON objects the extension data keeps in DXF: the version member first
// in meaning (required, must be 1), the other members by key in any order, unknown keys skipped,
// a key given twice refused (by the reader's parse), or the same values as an array in key order.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/json_reader.hpp"

namespace brivok_io::dxf_ext {

// Reads the object at the cursor: `keys` lists every member in order, the version key among
// them; member(key) reads the value of any other key at the cursor and says whether it could.
// True when the object was read whole, its version was 1 and nothing follows it.
template <class F>
bool read_versioned(brivok_doc::json::Reader& r, std::string_view version_key, const std::vector<std::string_view>& keys,
                    F&& member) {
    using Tok = brivok_doc::json::Reader::Token;
    bool version = false;
    auto one = [&](std::string_view key) -> bool {
        if (key == version_key) {
            const bool is_one = (r.peek() == Tok::UInt && r.uint_value() == 1) || (r.peek() == Tok::Int && r.int_value() == 1);
            if (!is_one) return false;
            r.next();
            version = true;
            return true;
        }
        return member(key);
    };
    if (r.peek() == Tok::BeginArray) {
        r.next();
        std::size_t n = 0;
        while (r.peek() != Tok::EndArray) {
            if (r.peek() == Tok::End || n >= keys.size()) return false;
            if (!one(keys[n++])) return false;
        }
        r.next();
    } else if (r.peek() == Tok::BeginObject) {
        r.next();
        while (r.peek() == Tok::Key) {
            const std::string key = r.text();
            r.next();
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
                r.skip();
                continue;
            }
            if (!one(key)) return false;
        }
        if (r.peek() != Tok::EndObject) return false;
        r.next();
    } else {
        return false;
    }
    return version && r.peek() == Tok::End;
}

// An array read element by element with element(r) -> optional<T>, failing as soon as it would
// hold more than `limit` elements.
template <class T, class F>
bool read_list(brivok_doc::json::Reader& r, std::size_t limit, std::vector<T>& out, F&& element) {
    using Tok = brivok_doc::json::Reader::Token;
    if (r.peek() != Tok::BeginArray) return false;
    r.next();
    out.clear();
    while (r.peek() != Tok::EndArray) {
        if (r.peek() == Tok::End || out.size() >= limit) return false;
        std::optional<T> v = element(r);
        if (!v) return false;
        out.push_back(std::move(*v));
    }
    r.next();
    return true;
}

// A Read<T> result as an optional.
template <class R>
auto as_optional(R&& read) -> std::optional<typename std::remove_cvref_t<R>::value_type> {
    if (!read) return std::nullopt;
    return std::move(*read);
}

}  // namespace brivok_io::dxf_ext
