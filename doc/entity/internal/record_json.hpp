// Writing helpers of the entity records (beside the shared ones of doc/internal/json_write.hpp).
#pragma once

#include "doc/internal/json_write.hpp"

namespace brivok_doc::entity::internal {

using namespace brivok_doc::internal;  // NOLINT: the shared helpers under the same names

// The record's members (its serialize_members) wrapped in braces.
template <class T>
void write_object(Sink& s, const T& record) {
    s.begin_object();
    serialize_members(s, record);
    s.end_object();
}

// Forwards a record's serialisation minus its outermost braces, so that a record that writes
// only a whole object (a spline) can sit beside an entity kind's "type".
class MembersOnly final : public Sink {
public:
    explicit MembersOnly(Sink& out) : out_(out) {}
    void begin_object() override {
        if (depth_++ > 0) out_.begin_object();
    }
    void key(std::string_view name) override { out_.key(name); }
    void end_object() override {
        if (--depth_ > 0) out_.end_object();
    }
    void begin_array() override { ++depth_, out_.begin_array(); }
    void end_array() override { --depth_, out_.end_array(); }
    void null() override { out_.null(); }
    void boolean(bool v) override { out_.boolean(v); }
    void integer(std::int64_t v) override { out_.integer(v); }
    void uinteger(std::uint64_t v) override { out_.uinteger(v); }
    void number(double v) override { out_.number(v); }
    void string(std::string_view v) override { out_.string(v); }
    bool stopped() const override { return out_.stopped(); }

private:
    Sink& out_;
    int depth_ = 0;
};

}  // namespace brivok_doc::entity::internal
