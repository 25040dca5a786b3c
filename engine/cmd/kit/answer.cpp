/*
 * Turns C++ values into the one JSON value that an answer holds. The setters convert their
 * argument, store it through Value::at and return the answer, so calls can be chained. Records
 * arrive as an untyped pointer with a writer that knows the type, and pass through a ValueSink.
 * The finished value is moved out by take, which is therefore called last.
 */
#include "engine/cmd/kit/answer.hpp"

#include <cmath>
#include <utility>

#include "base/utf8.hpp"
#include "doc/json.hpp"

namespace brivok_engine::cmd::kit {

struct Answer::Value {
    Json json;
    // The member under the key, the answer made an object first.
    Json& at(std::string_view key) {
        // Anything that is not an object is dropped here, not only null: a number put in by
        // Answer::value is lost once a member is set.
        if (!json.is_object()) json = Json::object();
        return json[std::string(key)];
    }
};

namespace {

// JSON has no notation for infinity or NaN.
Json number_of(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

Json hex_list(std::span<const Handle> handles) {
    Json list = Json::array();
    for (Handle h : handles) list.push_back(h.hex());
    return list;
}

}  // namespace

Answer::Answer() : value_(std::make_unique<Value>()) {}
// The moves and the destructor are defaulted here because unique_ptr can delete a Value only where
// the type is complete. An answer that was moved from holds no Value until it is assigned again.
Answer::Answer(Answer&&) noexcept = default;
Answer& Answer::operator=(Answer&&) noexcept = default;
Answer::~Answer() = default;

Answer Answer::object() {
    Answer a;
    a.value_->json = Json::object();
    return a;
}

Answer Answer::added(Handle handle) {
    Answer a = object();
    a.set("handle", handle);
    return a;
}

Answer Answer::added(std::span<const Handle> handles) {
    Answer a = object();
    a.set("handles", handles);
    return a;
}

Answer& Answer::set(std::string_view key, bool v) {
    value_->at(key) = v;
    return *this;
}

Answer& Answer::set_int(std::string_view key, std::int64_t v) {
    value_->at(key) = v;
    return *this;
}

Answer& Answer::set_uint(std::string_view key, std::uint64_t v) {
    value_->at(key) = v;
    return *this;
}

Answer& Answer::set(std::string_view key, double v) {
    value_->at(key) = number_of(v);
    return *this;
}

Answer& Answer::set(std::string_view key, std::string_view v) {
    // Answers are JSON, which is UTF-8: outside text (a file name given on the command line) has
    // its ill-formed bytes shown as U+FFFD.
    value_->at(key) = brivok_base::utf8::valid(v) ? std::string(v) : brivok_base::utf8::lossy(v);
    return *this;
}

Answer& Answer::set(std::string_view key, Handle v) {
    value_->at(key) = v.hex();
    return *this;
}

Answer& Answer::set(std::string_view key, std::span<const Handle> v) {
    value_->at(key) = hex_list(v);
    return *this;
}

Answer& Answer::set(std::string_view key, brivok_geom::Vec2 v) {
    value_->at(key) = Json::array({number_of(v.x), number_of(v.y)});
    return *this;
}

// The record is read only during this call, so a temporary will do. The writer must cast the
// pointer back to the type it was made from.
Answer& Answer::write(std::string_view key, Writer writer, const void* record) {
    brivok_doc::json::ValueSink sink;
    writer(sink, record);
    value_->at(key) = sink.take();
    return *this;
}

Json Answer::take() && { return std::move(value_->json); }

Answer& Answer::set_null(std::string_view key) {
    value_->at(key) = nullptr;
    return *this;
}

Answer& Answer::set(std::string_view key, std::span<const std::string> v) {
    Json list = Json::array();
    // Each text is checked by itself, so an ill-formed one leaves its neighbours unchanged.
    for (const std::string& t : v) list.push_back(brivok_base::utf8::valid(t) ? t : brivok_base::utf8::lossy(t));
    value_->at(key) = std::move(list);
    return *this;
}

// Replaces the whole value, including members set earlier.
void Answer::write_whole(Writer writer, const void* record) {
    brivok_doc::json::ValueSink sink;
    writer(sink, record);
    value_->json = sink.take();
}

Answer& Answer::set_value(std::string_view key, const Json& v) {
    value_->at(key) = v;
    return *this;
}

Answer Answer::value(Json v) {
    Answer a;
    a.value_->json = std::move(v);
    return a;
}

}  // namespace brivok_engine::cmd::kit
