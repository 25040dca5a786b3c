// Geometry and property signatures.
#include <array>
#include <charconv>
#include <iterator>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/json_skip.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/file/compare/diff.hpp"
#include "engine/cmd/file/compare/siphash.hpp"

namespace brivok_engine::cmd::file::compare {

namespace ascii = brivok_base::ascii;

namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;

namespace {

// Half away from zero to 1e-6; -0 becomes +0; false when the result is not finite (null).
bool round_number(double& v) {
    const double r = std::round(v * 1e6) / 1e6;
    if (!std::isfinite(r)) return false;
    v = r + 0.0;
    return true;
}

// The members a dimension's geometry leaves out, given its record.
bool dimension_skips(const ent::Dimension& d, std::string_view key) {
    return key == "block" || key == "measurement" || (key == "textMid" && !d.userTextPos);
}

// Streams a kind's JSON form as bytes whose equality is the equality of the rounded compact
// text: every token has its own tag byte, texts carry their length, numbers their eight bytes.
// Integers are tagged by sign alone, so a signed and an unsigned 5 agree as their texts do.
// Building no JSON value keeps one signature at the cost of one walk over the record.
class HashSink final : public brivok_base::json::Sink {
public:
    explicit HashSink(std::string& out) : out_(out) {}

    void begin_object() override {
        out_.push_back('{');
        ++open_;
    }
    void key(std::string_view name) override {
        out_.push_back('k');
        text(name);
    }
    void end_object() override {
        out_.push_back('}');
        --open_;
    }
    void begin_array() override {
        out_.push_back('[');
        ++open_;
    }
    void end_array() override {
        out_.push_back(']');
        --open_;
    }
    void null() override { out_.push_back('n'); }
    void boolean(bool v) override { out_.push_back(v ? 't' : 'f'); }
    void integer(std::int64_t v) override {
        if (v >= 0) return unsigned_value(static_cast<std::uint64_t>(v));
        out_.push_back('-');
        word(static_cast<std::uint64_t>(v));
    }
    void uinteger(std::uint64_t v) override { unsigned_value(v); }
    void number(double v) override {
        // The value's depth is the number of containers open around it.
        if (!std::isfinite(v) || (open_ <= kMaxRoundDepth && !round_number(v))) {
            out_.push_back('n');
            return;
        }
        out_.push_back('d');
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        word(bits);
    }
    void string(std::string_view v) override {
        out_.push_back('s');
        text(v);
    }

private:
    void unsigned_value(std::uint64_t v) {
        out_.push_back('+');
        word(v);
    }
    // In the machine's byte order: the bytes are only ever compared within this process.
    void word(std::uint64_t v) { out_.append(reinterpret_cast<const char*>(&v), sizeof v); }
    void text(std::string_view s) {
        word(s.size());
        out_.append(s);
    }

    std::string& out_;
    std::size_t open_ = 0;  // containers open and written
};

// A whole number held in a double, in decimal; "+ 0.0" writes -0 as 0. Most values fit 64 bits
// and take the short integer path (fixed-point formatting of a double is far slower).
void append_whole(std::string& out, double r) {
    r += 0.0;
    if (std::fabs(r) < 1e18) {
        char buf[24];
        const auto end = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(r)).ptr;
        out.append(buf, end);
        return;
    }
    fmt::format_to(std::back_inserter(out), "{:.0f}", r);
}

void append_color(std::string& out, const brivok_color::Color& c) {
    using K = brivok_color::Color::Kind;
    switch (c.kind()) {
        case K::ByLayer: out.push_back('L'); return;
        case K::ByBlock: out.push_back('B'); return;
        case K::Index: fmt::format_to(std::back_inserter(out), "I{}", c.aci()); return;
        case K::True: fmt::format_to(std::back_inserter(out), "T{},{},{}", c.rgb().r, c.rgb().g, c.rgb().b); return;
    }
}

void append_lineweight(std::string& out, const ent::Lineweight& w) {
    using K = ent::Lineweight::Kind;
    switch (w.kind()) {
        case K::ByLayer: out.push_back('L'); return;
        case K::ByBlock: out.push_back('B'); return;
        case K::Default: out.push_back('D'); return;
        case K::Mm100: fmt::format_to(std::back_inserter(out), "W{}", w.width()); return;
    }
}

// Depth at which a block's content was cut by the depth limit.
constexpr std::uint64_t kCutDepth = UINT64_MAX;

// What the signature of a block's content depended on.
struct Reach {
    // The deepest nesting depth at which an existing block's content was read; kCutDepth when the
    // depth limit left some out.
    std::uint64_t deepest = 0;
    // Nothing was left out for the budget.
    bool complete = true;

    void merge(const Reach& r) {
        deepest = std::max(deepest, r.deepest);
        complete = complete && r.complete;
    }
};

std::uint64_t name_only(std::string_view lower) {
    SipHasher13 h;
    h.write(lower);
    h.write_byte(0xFF);
    return h.finish();
}

}  // namespace

// ---- Signer ----

// Its field types are declared inside it, not in the anonymous namespace: a class with linkage
// holding fields of file-local types draws a warning once the file is compiled inside a batch.
struct Signer::Impl {
    // The kept content signatures of one block. A signature that the depth limit did not touch is
    // the same at every depth from 0 to 15 - height (the nesting below the block), so one value
    // serves them all; one the limit cut depends on the depth and is kept for that depth alone.
    struct Entry {
        bool has_free = false;
        std::uint64_t free_height = 0;
        std::uint64_t free_sig = 0;
        std::uint32_t have = 0;  // bit d: at[d] holds the signature at depth d
        std::array<std::uint64_t, kMaxBlockDepth + 1> at{};
    };

    // A block name as a reference writes it, resolved once.
    struct Named {
        std::shared_ptr<const brivok_doc::tables::Block> block;
        std::string lower;
    };

    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };

    const brivok_doc::Drawing& drawing;
    std::unordered_map<std::string, Named, TextHash, std::equal_to<>> names;
    std::unordered_map<const brivok_doc::tables::Block*, Entry> blocks;
    std::uint64_t nested = 0;
    bool spent = false;
    std::string buf;

    explicit Impl(const brivok_doc::Drawing& d) : drawing(d) {}

    const Named& resolve(std::string_view name) {
        auto it = names.find(name);
        if (it == names.end()) {
            Named n{drawing.block(name), {}};
            ascii::append_lower(n.lower, name);
            it = names.emplace(std::string(name), std::move(n)).first;
        }
        return it->second;
    }

    std::uint64_t geometry(const ent::EntityKind& kind, std::uint64_t depth, Reach& reach) {
        buf.clear();
        HashSink sink(buf);
        if (const auto* dim = kind.get_if<Type::Dimension>()) {
            auto skip = [dim](std::string_view key, std::size_t depth) { return depth == 1 && dimension_skips(*dim, key); };
            brivok_base::json::SkipMembers filtered(sink, skip);
            serialize(filtered, kind);
        } else {
            serialize(sink, kind);
        }
        buf.push_back(static_cast<char>(0xFF));
        SipHasher13 h;
        h.write(buf);
        if (const auto* ins = kind.get_if<Type::Insert>()) h.write_u64(content(ins->block, depth, reach));
        return h.finish();
    }

    // The content signature of the block a reference at `depth` names.
    std::uint64_t content(std::string_view name, std::uint64_t depth, Reach& reach) {
        // Node-based maps: these references survive the insertions of the recursion below.
        const Named& n = resolve(name);
        if (!n.block) return name_only(n.lower);
        if (depth > kMaxBlockDepth) {
            reach.deepest = kCutDepth;
            return name_only(n.lower);
        }
        Entry& e = blocks[n.block.get()];
        if (e.has_free && depth + e.free_height <= kMaxBlockDepth) {
            reach.deepest = std::max(reach.deepest, depth + e.free_height);
            return e.free_sig;
        }
        if ((e.have >> depth) & 1U) {
            reach.deepest = kCutDepth;
            return e.at[depth];
        }
        SipHasher13 c;
        c.write(n.lower);
        c.write_byte(0xFF);
        Reach inner{depth, true};
        for (const auto& child : n.block->entities) {
            if (nested >= kMaxNested) {
                inner.complete = false;
                spent = true;
                break;
            }
            ++nested;
            c.write_u64(geometry(child->kind, depth + 1, inner));
            c.write_u64(properties(*child));
        }
        const std::uint64_t sig = c.finish();
        if (inner.complete) {
            if (inner.deepest != kCutDepth) {
                e.has_free = true;
                e.free_height = inner.deepest - depth;
                e.free_sig = sig;
            } else {
                e.have |= 1U << depth;
                e.at[depth] = sig;
            }
        }
        reach.merge(inner);
        return sig;
    }
};

Signer::Signer(const brivok_doc::Drawing& drawing) : impl_(std::make_unique<Impl>(drawing)) {}
Signer::~Signer() = default;

std::uint64_t Signer::geometry(const ent::EntityKind& kind, std::uint64_t depth) {
    Reach reach{depth, true};
    return impl_->geometry(kind, depth, reach);
}

std::uint64_t Signer::nested() const { return impl_->nested; }
bool Signer::budget_spent() const { return impl_->spent; }

// ---- properties ----

std::uint64_t properties(const ent::Entity& e) {
    std::string s;
    s.reserve(64);
    ascii::append_lower(s, e.common.layer);
    s.push_back(static_cast<char>(0xFF));
    append_color(s, e.common.color);
    s.push_back('|');
    ascii::append_lower(s, e.common.linetype);
    s.push_back('|');
    append_lineweight(s, e.common.lineweight);
    s.push_back('|');
    // The scale to 1e-6, as a whole number.
    append_whole(s, std::round(e.common.ltscale * 1e6));
    s.push_back(static_cast<char>(0xFF));
    SipHasher13 h;
    h.write(s);
    return h.finish();
}

// ---- rounding and the reference text ----

void round(Json& value, std::size_t depth) {
    if (depth > kMaxRoundDepth) return;
    if (value.is_array() || value.is_object()) {
        for (auto& v : value) round(v, depth + 1);
        return;
    }
    if (value.is_number_float()) {
        double v = value.get<double>();
        if (round_number(v)) {
            value = v;
        } else {
            value = nullptr;
        }
    }
}

std::string geometry_text(const ent::EntityKind& kind) {
    Json v = brivok_doc::json::to_value(kind);
    if (const auto* dim = kind.get_if<Type::Dimension>(); dim != nullptr && v.is_object()) {
        for (const char* key : {"block", "measurement", "textMid"}) {
            if (dimension_skips(*dim, key)) v.erase(key);
        }
    }
    round(v, 0);
    return brivok_doc::json::dump(v);
}

}  // namespace brivok_engine::cmd::file::compare
