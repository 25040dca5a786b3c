// The answer of a typed command: the JSON value its run gives, built without the JSON header.
// An answer starts as null (a command that answers nothing) or as an object whose members are
// set one by one; a member that is a record is written through the record's serialize(Sink&,
// ...) overload (base/json_sink.hpp). Members come out in ascending name order, as every JSON
// result does.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/json_sink.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/json_fwd.hpp"
#include "geom/vec.hpp"

namespace brivok_engine::cmd::kit {

class Answer {
public:
    // No result: null.
    Answer();
    Answer(Answer&&) noexcept;
    Answer& operator=(Answer&&) noexcept;
    ~Answer();

    // An object with no members yet.
    static Answer object();
    // The answer of a command that made one entity: {"handle": "1A2"} (upper-case hexadecimal).
    static Answer added(Handle handle);
    // The answer of a command that made several: {"handles": ["1A2", ...]} in creation order.
    static Answer added(std::span<const Handle> handles);

    // Sets a member of an object answer (a null answer becomes an object first); a member set
    // twice keeps the last value.
    Answer& set(std::string_view key, bool v);
    template <std::integral T>
    Answer& set(std::string_view key, T v) {
        if constexpr (std::is_signed_v<T>) {
            return set_int(key, static_cast<std::int64_t>(v));
        } else {
            return set_uint(key, static_cast<std::uint64_t>(v));
        }
    }
    // A number that is not finite is written as null.
    Answer& set(std::string_view key, double v);
    Answer& set(std::string_view key, std::string_view v);
    Answer& set(std::string_view key, const char* v) { return set(key, std::string_view(v)); }
    Answer& set(std::string_view key, const std::string& v) { return set(key, std::string_view(v)); }
    // A handle as upper-case hexadecimal text, a list of them as an array of such texts.
    Answer& set(std::string_view key, Handle v);
    Answer& set(std::string_view key, std::span<const Handle> v);
    // A point as [x, y], each coordinate as by the double overload.
    Answer& set(std::string_view key, brivok_geom::Vec2 v);
    // A record with a serialize(Sink&, const T&) overload, written through that overload.
    template <class T>
    Answer& record(std::string_view key, const T& v) {
        return write(key, [](brivok_base::json::Sink& sink, const void* r) { serialize(sink, *static_cast<const T*>(r)); },
                     &v);
    }

    // The JSON value; only the command kit, which has the JSON header, calls it.
    Json take() &&;

private:
    using Writer = void (*)(brivok_base::json::Sink& sink, const void* record);
    Answer& write(std::string_view key, Writer writer, const void* record);
    Answer& set_int(std::string_view key, std::int64_t v);
    Answer& set_uint(std::string_view key, std::uint64_t v);

    struct Value;
    std::unique_ptr<Value> value_;

public:
    // A member that is JSON null: a result that names an object it may not have made
    // ({"arc": null}).
    Answer& set_null(std::string_view key);

    // A list of texts as an array of strings.
    Answer& set(std::string_view key, std::span<const std::string> v);

    // The answer that is the record itself, written through its serialize(Sink&, ...) overload
    // (a settings record answered whole); members set afterwards join it when it is an object.
    template <class T>
    static Answer whole(const T& v) {
        Answer a;
        a.write_whole([](brivok_base::json::Sink& sink, const void* r) { serialize(sink, *static_cast<const T*>(r)); },
                      &v);
        return a;
    }

private:
    void write_whole(Writer writer, const void* record);

public:
    // A value of any kind as it is (a system variable's value, a listing the variable table
    // gives as JSON), for a command that hands such values on; only a source that has the JSON
    // header can make one.
    Answer& set_value(std::string_view key, const Json& v);
    static Answer value(Json v);
};

}  // namespace brivok_engine::cmd::kit
