// A sink that hands on what it is given, leaving out some members of the record: used where a
// signature of a record must not depend on members that tell what it follows or derives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "base/json_sink.hpp"

namespace brivok_base::json {

// Hands each token to `inner`, but a member whose key `skip(key, depth)` names goes with its whole
// value (depth: the containers open around the key, 1 for a member of the record itself).
template <class Inner, class Skip>
class SkipMembers final : public Sink {
public:
    SkipMembers(Inner& inner, Skip skip) : inner_(inner), skip_(std::move(skip)) {}

    void begin_object() override {
        if (swallow(true)) return;
        ++depth_;
        inner_.begin_object();
    }
    void key(std::string_view name) override {
        if (left_ > 0) return;
        if (skip_(name, depth_)) {
            pending_ = true;
            return;
        }
        inner_.key(name);
    }
    void end_object() override {
        if (unswallow()) return;
        --depth_;
        inner_.end_object();
    }
    void begin_array() override {
        if (swallow(true)) return;
        ++depth_;
        inner_.begin_array();
    }
    void end_array() override {
        if (unswallow()) return;
        --depth_;
        inner_.end_array();
    }
    void null() override {
        if (!swallow(false)) inner_.null();
    }
    void boolean(bool v) override {
        if (!swallow(false)) inner_.boolean(v);
    }
    void integer(std::int64_t v) override {
        if (!swallow(false)) inner_.integer(v);
    }
    void uinteger(std::uint64_t v) override {
        if (!swallow(false)) inner_.uinteger(v);
    }
    void number(double v) override {
        if (!swallow(false)) inner_.number(v);
    }
    void string(std::string_view v) override {
        if (!swallow(false)) inner_.string(v);
    }
    bool stopped() const override { return inner_.stopped(); }

private:
    // True when the token belongs to a member left out.
    bool swallow(bool container) {
        if (left_ > 0) {
            if (container) ++left_;
            return true;
        }
        if (!pending_) return false;
        pending_ = false;
        if (container) left_ = 1;
        return true;
    }
    bool unswallow() {
        if (left_ == 0) return false;
        --left_;
        return true;
    }

    Inner& inner_;
    Skip skip_;
    std::size_t depth_ = 0;  // containers open and handed on
    std::size_t left_ = 0;   // containers open inside a member left out
    bool pending_ = false;   // a left-out member's key was seen; its value follows
};

}  // namespace brivok_base::json
