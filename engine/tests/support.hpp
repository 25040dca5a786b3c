// Shared fixtures of the engine tests: drawings with lines, a command table of small test
// commands, and file hooks that read and write a toy format.
#pragma once

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::test {

namespace ent = brivok_doc::entity;
using brivok_geom::Vec3;

inline ent::EntityKind line(double x0, double y0, double x1, double y1) {
    return ent::Line{Vec3{x0, y0, 0}, Vec3{x1, y1, 0}};
}

inline std::vector<Handle> hs(std::initializer_list<std::uint64_t> values) {
    std::vector<Handle> out;
    for (auto v : values) out.emplace_back(v);
    return out;
}

// How many entities model space holds.
inline std::size_t model_len(const Session& s) { return (*s.doc())->model.len(); }

// Adds a line to the active drawing's space.
inline Handle add_line(Session& s, double x0, double y0, double x1, double y1) {
    return *s.add_entity(line(x0, y0, x1, y1));
}

// A drawing with `n` horizontal unit lines at y = 0, 1, 2, ...
inline std::shared_ptr<brivok_doc::Drawing> lines_drawing(std::size_t n) {
    auto d = std::make_shared<brivok_doc::Drawing>(brivok_doc::Drawing::new_imperial());
    for (std::size_t i = 0; i < n; ++i) {
        (void)d->add(brivok_doc::Space::model(), {}, line(0, double(i), 1, double(i)));
    }
    return d;
}

// ---- test commands ----

inline std::expected<Json, EngineError> run_add(Session& s, const Json& params) {
    const double x = params.is_object() ? params.value("x", 0.0) : 0.0;
    auto h = s.add_entity(line(x, 0, x + 1, 0));
    if (!h) return std::unexpected(h.error());
    return Json{{"handle", h->hex()}, {"message", "added"}};
}

inline std::expected<Json, EngineError> run_fail(Session& s, const Json&) {
    (void)s.add_entity(line(0, 0, 1, 1));
    return std::unexpected(EngineError::message("it broke"));
}

inline std::expected<Json, EngineError> run_throw(Session& s, const Json&) {
    (void)s.add_entity(line(0, 0, 1, 1));
    s.set_selection({});
    throw std::runtime_error("boom");
}

inline std::expected<Json, EngineError> run_infinite(Session& s, const Json&) {
    const double inf = std::numeric_limits<double>::infinity();
    (void)s.add_entity(line(0, 0, inf, 1));
    return Json();
}

inline std::expected<Json, EngineError> run_erase(Session& s, const Json& params);

// A command body that does nothing and answers null.
inline std::expected<Json, EngineError> run_null(Session&, const Json&) { return Json(); }

inline std::expected<Json, EngineError> run_nothing(Session&, const Json&) { return Json{{"message", "one\r\ntwo"}}; }

// LINE-like machine: each point after the first adds a line; Enter ends; "Undo" and a failing
// keyword "Oops" (adds a line, then fails).
class TestLineM final : public Interactive {
public:
    // `checked`: claims to check what it writes, so the session keeps no copy for each input.
    explicit TestLineM(bool checked = false) : checked_(checked) {}
    std::string name() const override { return "TLINE"; }
    bool writes_only_checked() const override { return checked_; }
    Prompt prompt(const Session&) const override {
        Prompt p(last_ ? "Specify next point" : "Specify first point",
                 Accept{.point = true, .enter = true});
        p.base = last_;
        return std::move(p).kw({"Oops", "Close"});
    }
    StepResult input(Session& s, const Input& in) override {
        if (in.is(Input::Kind::Enter)) return Step::Done;
        if (in.is_keyword("Oops")) {
            (void)s.add_entity(line(9, 9, 10, 10));
            return std::unexpected(EngineError::message("Oops refused."));
        }
        if (in.is_keyword("Close")) {
            // Half done when it breaks.
            (void)s.add_entity(line(7, 7, 8, 8));
            throw std::logic_error("cracked");
        }
        if (!in.is(Input::Kind::Point)) return std::unexpected(EngineError::message("Point or option keyword required."));
        if (last_) {
            auto h = s.add_entity(line(last_->x, last_->y, in.where().x, in.where().y));
            if (!h) return std::unexpected(h.error());
        }
        last_ = in.where();
        return Step::Continue;
    }

private:
    bool checked_;
    std::optional<Vec2> last_;
};

// A machine that takes selections and ends at Enter; with more stages each Enter but the last
// asks for objects again, as commands that choose objects and then reference objects do.
class TestPickM final : public Interactive {
public:
    explicit TestPickM(int stages = 1) : stages_(stages) {}
    std::string name() const override { return "TPICK"; }
    Prompt prompt(const Session&) const override {
        return Prompt("Select objects", Accept{.point = true, .select = true, .enter = true});
    }
    StepResult input(Session& s, const Input& in) override {
        if (in.is(Input::Kind::Handles)) {
            got.insert(got.end(), in.handle_list().begin(), in.handle_list().end());
            s.echo("got " + std::to_string(in.handle_list().size()));
            return Step::Continue;
        }
        if (in.is(Input::Kind::Enter)) return --stages_ > 0 ? Step::Continue : Step::Done;
        return Step::Continue;
    }
    static inline std::vector<Handle> got;

private:
    int stages_;
};

// Removes the target entities: {"message": "{n} erased"}.
inline std::expected<Json, EngineError> run_erase(Session& s, const Json& params) {
    auto handles = cmd::targets(s, params);
    if (!handles) return std::unexpected(handles.error());
    auto d = s.doc_mut();
    if (!d) return std::unexpected(d.error());
    std::size_t n = 0;
    for (Handle h : *handles) n += (*d)->remove_entity(h) ? 1 : 0;
    return Json{{"message", std::to_string(n) + " erased"}};
}

std::vector<CommandSpec> test_specs();

inline const cmd::CommandTable& test_table() {
    static const cmd::Module modules[] = {{"test", &test_specs, nullptr, nullptr}};
    static const cmd::CommandTable table = cmd::CommandTable::assemble(modules);
    return table;
}

// A session using the test table, with one new imperial drawing.
inline Session session() {
    Session s = Session::empty();
    s.use_commands(&test_table());
    s.new_drawing(false);
    return s;
}

}  // namespace brivok_engine::test
