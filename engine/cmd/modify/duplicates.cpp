/*
 * Finds repeated and overlapping drawing objects, and applies the outcome in one go at the end.
 * overkill() groups the eligible objects of the current space by their serialized common
 * properties and hands them to a Pass, which only reads the entities and collects marks,
 * replacement kinds and counts. Pass::run() works from exact repeats by signature text to lines,
 * then circles and arcs, then polyline vertices. The steps share marked_ and the protect flags,
 * and each geometric step passes over what is already marked or protected, so their order matters.
 * overkill() then removes the marked objects by handle and swaps in the new kinds.
 */
#include "engine/cmd/modify/duplicates.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "base/json_sink.hpp"
#include "base/json_skip.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/session.hpp"
#include "geom/num.hpp"

namespace brivok_engine::cmd::overkill {

namespace {

namespace ent = brivok_doc::entity;
using brivok_geom::kTau;
using brivok_geom::num::total_less;
namespace num = brivok_geom::num;
using brivok_geom::Vec2;
using brivok_geom::Vec3;
using Type = ent::EntityKind::Type;

// Members whose numbers are angles or ratios rather than lengths: they are rounded to the angular
// tolerance, so that a large distance tolerance can't make different angles or scales equal.
bool dimensionless(std::string_view key) {
    // Names are matched whole, so a new angular or ratio member has to be listed here; otherwise
    // its numbers are rounded to the distance tolerance.
    static constexpr std::string_view keys[] = {
        "angle", "bulge", "dir", "end", "extrusion", "knots", "lineSpacing", "oblique", "ratio", "rotation",
        "scale", "start", "startAngle", "textRotation", "turns", "weights", "widthFactor",
    };
    return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

// Members that name the objects a hatch is bounded by or a dimension measures: they tell what the
// object follows, not what it draws, so a copy made in place with what it follows repeats it.
bool names_followed(std::string_view key) { return key == "sources" || key == "assoc"; }

// Writes a record as signature text: structure marks, keys, texts and integers as they are, and
// each floating-point number as the whole number of quanta nearest to it (halves away from zero).
class SignatureSink final : public brivok_base::json::Sink {
public:
    // Text is appended to `out`, never cleared first; exact() relies on this to put a group prefix
    // in front. With no quantum nothing is rounded, and `angular` goes unused as well.
    SignatureSink(std::string& out, std::optional<double> quantum, double angular)
        : out_(out), quantum_(quantum), angular_(angular) {}
    void begin_object() override { open('{'); }
    void key(std::string_view name) override {
        out_ += '"';
        out_ += name;
        out_ += "\":";
        key_ = std::string(name);
    }
    void end_object() override { close('}'); }
    void begin_array() override { open('['); }
    void end_array() override { close(']'); }
    void null() override { out_ += "n,"; }
    void boolean(bool v) override { out_ += v ? "t," : "f,"; }
    void integer(std::int64_t v) override { (out_ += 'i') += std::to_string(v) += ','; }
    void uinteger(std::uint64_t v) override { (out_ += 'u') += std::to_string(v) += ','; }
    void number(double v) override {
        // An empty key_ means the number is an array element, so the name inherited by the
        // innermost open container decides how it is rounded.
        const std::string_view governing = key_.empty() && !context_.empty() ? context_.back() : key_;
        std::optional<double> q = quantum_;
        if (q && dimensionless(governing)) q = angular_;
        // With quantum 0.5 and angular 0.01, the value 1.234 becomes 2 as a length but 123 as an
        // angle.
        if (q) v = std::round(v / *q);
        // Zero is one value whatever its sign: a coordinate a hair below zero rounds to -0, which
        // would otherwise be written apart from the 0 of its twin a hair above.
        if (v == 0.0) v = 0.0;
        out_ += 'd';
        brivok_base::json::append_number(out_, v);
        out_ += ',';
        key_.clear();
    }
    void string(std::string_view v) override {
        brivok_base::json::append_string(out_, v);
        out_ += ',';
        key_.clear();
    }

private:
    // A container's numbers are governed by the member that holds it (an array of points under
    // "points", of knots under "knots").
    void open(char c) {
        out_ += c;
        // A container without a key of its own inherits the enclosing name, so in "points":
        // [[1,2],[3,4]] the inner arrays are still governed by "points". Each open pushes exactly
        // one name, which the matching close pops.
        context_.push_back(key_.empty() && !context_.empty() ? context_.back() : key_);
        key_.clear();
    }
    void close(char c) {
        out_ += c;
        if (!context_.empty()) context_.pop_back();
        key_.clear();
    }

    std::string& out_;
    std::optional<double> quantum_;
    double angular_;
    std::string key_;
    std::vector<std::string> context_;
};

// The signature text of a record, the members naming what it follows left out.
void sign_record(std::string& out, const ent::EntityKind& kind, std::optional<double> quantum, double angular) {
    SignatureSink sink(out, quantum, angular);
    auto skip = [](std::string_view key, std::size_t) { return names_followed(key); };
    brivok_base::json::SkipMembers filtered(sink, skip);
    serialize(filtered, kind);
}

struct Cand {
    const ent::Entity* entity = nullptr;
    // Number given by overkill() to one set of equal common properties; objects with different
    // numbers are never compared.
    std::uint32_t group = 0;
    // While set, the object is neither marked nor reshaped. It starts as "has a follower at all",
    // and run() works it out again once the repeated followers are known.
    bool protect = false;
    // The dimensions and associative hatches that follow this object (associativity kept).
    std::vector<Handle> followers;
};

// Dimensions and hatches are what other objects are kept for.
bool follows_others(const ent::Entity& e) {
    return e.kind.type() == Type::Dimension || e.kind.type() == Type::Hatch;
}

// A line prepared for sorting. `dir` and `angle` are reduced to a half turn while `start` and
// `end` stay as drawn, so `dir` may point from end to start.
struct LineRec {
    Vec2 dir;
    Vec2 start;
    Vec2 end;
    std::size_t index = 0;
    double angle = 0;
    double z = 0;
    double z_end = 0;
    double length = 0;
    std::uint32_t group = 0;
};

// One working call: the candidates, the marks and the replacement kinds.
class Pass {
public:
    Pass(std::vector<Cand> cands, const Opts& opts)
        : cands_(std::move(cands)),
          opts_(opts),
          t_(std::max(opts.tolerance, 1e-12)),
          qc_(std::max(opts.tolerance, 1e-9)),
          marked_(cands_.size(), false) {}

    void run() {
        // Followers first: an object is kept for a follower only while that follower stays, so
        // a copy made in place with its boundary goes with its boundary.
        std::unordered_map<std::string, std::size_t> reps;
        exact(reps, true);
        std::unordered_set<Handle> gone;
        for (std::size_t i = 0; i < cands_.size(); ++i) {
            if (marked_[i]) gone.insert(cands_[i].entity->handle);
        }
        // Only marked candidates are in `gone`. A follower in another space, on a locked layer or
        // outside the requested handles is no candidate, so it goes on protecting what it follows.
        // A boundary with two hatches, one of them marked, stays protected by the other.
        for (Cand& c : cands_) {
            c.protect = std::ranges::any_of(c.followers, [&](Handle f) { return !gone.contains(f); });
        }
        exact(reps, false);
        lines();
        circles();
        if (opts_.plines) polylines();
    }

    const std::vector<Cand>& cands() const { return cands_; }
    const std::vector<bool>& marked() const { return marked_; }
    const std::map<std::size_t, ent::EntityKind>& replaced() const { return replaced_; }
    const Counts& counts() const { return counts_; }

private:
    // Handles either the followers or all other objects, as `followers` says. `reps` maps each
    // signature to the index of the object kept for it, and that object is never a marked one.
    void exact(std::unordered_map<std::string, std::size_t>& reps, bool followers) {
        // A tolerance of 0 asks for exact comparison, so the floor built into t_ must not be used
        // as a quantum here.
        const std::optional<double> quantum = opts_.tolerance > 0 ? std::optional<double>(t_) : std::nullopt;
        const double angular = std::min(0.01, t_);
        for (std::size_t i = 0; i < cands_.size(); ++i) {
            if (follows_others(*cands_[i].entity) != followers) continue;
            // The group number leads the key, so equal shapes with different common properties get
            // different keys.
            std::string key = std::to_string(cands_[i].group) + '|';
            sign_record(key, cands_[i].entity->kind, quantum, angular);
            auto [it, inserted] = reps.try_emplace(std::move(key), i);
            if (inserted) continue;
            const std::size_t rep = it->second;
            // The first object of a signature normally stays. If A is unprotected and its later
            // twin B is protected, A is marked and B takes over the entry, so a third twin is
            // compared with B. If both are protected, both stay.
            if (!cands_[i].protect) {
                mark(i, counts_.duplicates);
            } else if (!cands_[rep].protect) {
                mark(rep, counts_.duplicates);
                it->second = i;
            }
        }
    }

    // Gathers the lines that can be merged and narrows them by group and direction, then by offset
    // in same_direction(), and finally by the exact test in collinear().
    void lines() {
        std::vector<LineRec> recs;
        for (std::size_t i = 0; i < cands_.size(); ++i) {
            if (marked_[i] || cands_[i].protect) continue;
            const auto* l = cands_[i].entity->kind.get_if<Type::Line>();
            if (l == nullptr) continue;
            const Vec3 a = l->a;
            const Vec3 b = l->b;
            if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(a.z) || !std::isfinite(b.x) ||
                !std::isfinite(b.y) || !std::isfinite(b.z)) {
                continue;
            }
            if (std::fabs(a.z - b.z) > t_) continue;
            const double len = std::hypot(b.x - a.x, b.y - a.y);
            // Lines no longer than t_ in plan have no reliable direction. Dropping them also keeps
            // `len` from being zero in the divisions below.
            if (!(len > t_)) continue;
            LineRec r;
            r.dir = Vec2{(b.x - a.x) / len, (b.y - a.y) / len};
            r.angle = std::atan2(r.dir.y, r.dir.x);
            // Canonical directions lie in a window of width π, so a line and its reverse agree.
            constexpr double kLow = -1.234567;
            // The window runs from about -1.2346 to 1.9070. A line drawn towards -x has angle π,
            // which becomes 0, the same as one drawn towards +x. Both 0 and π/2 lie well inside,
            // so slight noise in horizontal or vertical lines does not throw them to opposite ends
            // of the sort.
            if (r.angle < kLow) {
                r.angle += brivok_geom::kPi;
                r.dir = Vec2{-r.dir.x, -r.dir.y};
            } else if (r.angle >= brivok_geom::kPi + kLow) {
                r.angle -= brivok_geom::kPi;
                r.dir = Vec2{-r.dir.x, -r.dir.y};
            }
            r.start = a.xy();
            r.end = b.xy();
            r.index = i;
            r.z = a.z;
            r.z_end = b.z;
            r.length = len;
            r.group = cands_[i].group;
            recs.push_back(r);
        }
        if (recs.size() < 2) return;
        double shortest = std::numeric_limits<double>::infinity();
        for (const auto& r : recs) shortest = std::min(shortest, r.length);
        // A line of length L whose ends stay within t_ of another may tilt by about 2·t_/L, so the
        // shortest line sets the allowance. With t_ = 0.001 and a shortest length of 10 it is
        // 0.0002 rad; very short lines are held to 0.01.
        const double a = std::min(0.01, std::max(1e-12, 2 * t_ / shortest));
        std::stable_sort(recs.begin(), recs.end(), [](const LineRec& x, const LineRec& y) {
            if (x.group != y.group) return x.group < y.group;
            return total_less(x.angle, y.angle);
        });
        std::size_t begin = 0;
        // Runs one step past the end so that the last run is handed on too. Only neighbouring
        // angles are compared, so a run is a coarse preselection and may spread wider than `a`.
        for (std::size_t i = 1; i <= recs.size(); ++i) {
            if (i < recs.size() && recs[i].group == recs[i - 1].group && recs[i].angle - recs[i - 1].angle <= a) continue;
            if (i - begin >= 2) same_direction({recs.begin() + begin, recs.begin() + i});
            begin = i;
        }
    }

    void same_direction(std::vector<LineRec> run) {
        const Vec2 s0 = run.front().start;
        std::vector<std::pair<double, LineRec>> off;
        off.reserve(run.size());
        // The cross product gives the signed distance of each start from a parallel through s0:
        // with direction (1,0) and s0 at the origin, a start at (5,2) has offset 2.
        for (const auto& r : run) off.emplace_back(r.dir.x * (r.start.y - s0.y) - r.dir.y * (r.start.x - s0.x), r);
        std::stable_sort(off.begin(), off.end(), [](const auto& x, const auto& y) { return total_less(x.first, y.first); });
        std::size_t begin = 0;
        for (std::size_t i = 1; i <= off.size(); ++i) {
            // Two starts on opposite sides of a common line, each up to t_ away from it, differ by
            // up to 2·t_.
            if (i < off.size() && off[i].first - off[i - 1].first <= 2 * t_) continue;
            if (i - begin >= 2) {
                std::vector<LineRec> sub;
                for (std::size_t k = begin; k < i; ++k) sub.push_back(off[k].second);
                collinear(sub);
            }
            begin = i;
        }
    }

    // Projects the lines onto the longest one, turning the problem into intervals on one axis, and
    // sweeps these from left to right. Expects candidates that are unmarked lines of one group.
    void collinear(const std::vector<LineRec>& sub) {
        std::size_t base = 0;
        for (std::size_t i = 1; i < sub.size(); ++i) {
            // The longest line fixes the direction most precisely and so serves as the axis; among
            // equal lengths the last one wins.
            if (sub[i].length >= sub[base].length) base = i;
        }
        const LineRec& br = sub[base];
        const Vec2 d = br.dir;
        const Vec2 b = br.start;
        const Vec2 n{-d.y, d.x};
        struct Interval {
            double lo;
            double hi;
            std::size_t index;
        };
        std::vector<Interval> members;
        for (const auto& r : sub) {
            // Both ends and the height must lie within t_ of the axis. A line that fails drops out
            // of this set and stays as it is.
            if (std::fabs(n.dot(r.start - b)) > t_ || std::fabs(n.dot(r.end - b)) > t_ || std::fabs(r.z - br.z) > t_) {
                continue;
            }
            const double u = d.dot(r.start - b);
            const double v = d.dot(r.end - b);
            members.push_back({std::min(u, v), std::max(u, v), r.index});
        }
        if (members.size() < 2) return;
        std::stable_sort(members.begin(), members.end(), [](const Interval& x, const Interval& y) {
            if (x.lo != y.lo) return total_less(x.lo, y.lo);
            return x.index < y.index;
        });
        // The keeper is the member that begins lowest along the axis, or the lower candidate index
        // when two begin together. It need not be the axis line itself.
        std::size_t keeper = members[0].index;
        double s = members[0].lo;
        double e = members[0].hi;
        bool changed = false;
        auto close_group = [&] {
            // A keeper that merely covered others has its original geometry and needs no
            // replacement.
            if (!changed) return;
            const auto* l = cands_[keeper].entity->kind.get_if<Type::Line>();
            const Vec2 ks = l->a.xy();
            const Vec2 ke = l->b.xy();
            const Vec2 p0{b.x + s * d.x, b.y + s * d.y};
            const Vec2 p1{b.x + e * d.x, b.y + e * d.y};
            // The merged line runs the way the keeper was drawn, whatever the direction of the
            // axis, and takes the heights of the keeper's own ends.
            const bool forward = d.dot(ke - ks) >= 0;
            ent::Line out{(forward ? p0 : p1).to3(l->a.z), (forward ? p1 : p0).to3(l->b.z)};
            replaced_.insert_or_assign(keeper, ent::EntityKind(out));
        };
        for (std::size_t k = 1; k < members.size(); ++k) {
            const auto [lo, hi, j] = members[k];
            bool merge = false;
            // With t_ = 0.01 and a kept interval of 0 to 10: 4 to 8 is covered and always merges;
            // 9 to 15 reaches beyond and needs partialOverlap; 10.005 to 20 only touches and needs
            // endToEnd; 30 to 40 starts a new group.
            if (hi <= e + t_) {
                merge = true;
            } else if (lo < e - t_) {
                merge = opts_.partialOverlap;
            } else if (lo <= e + t_) {
                merge = opts_.endToEnd;
            }
            if (merge) {
                // Even a covered interval may reach past the end by up to t_, and the keeper then
                // grows by that much.
                if (hi > e) {
                    e = hi;
                    changed = true;
                }
                mark(j, counts_.overlapping);
            } else {
                close_group();
                keeper = j;
                s = lo;
                e = hi;
                changed = false;
            }
        }
        close_group();
    }

    // Centre, radius and height as whole numbers of qc_, so that arcs and circles of one circle
    // meet in one hash bucket.
    struct ArcKey {
        std::uint32_t group;
        std::int64_t x, y, r, z;
        friend bool operator==(const ArcKey&, const ArcKey&) = default;
    };
    struct ArcKeyHash {
        std::size_t operator()(const ArcKey& k) const {
            std::size_t h = k.group;
            for (std::int64_t v : {k.x, k.y, k.r, k.z}) h = h * 1000003u ^ std::hash<std::int64_t>{}(v);
            return h;
        }
    };

    // Angle within one turn, from 0 up to but not including kTau; a non-finite angle counts as 0.
    static double norm(double a) {
        if (!std::isfinite(a)) return 0;
        double n = brivok_geom::norm_angle(a);
        return n >= kTau ? 0 : n;
    }

    void circles() {
        std::unordered_map<ArcKey, std::vector<std::size_t>, ArcKeyHash> sets;
        std::vector<ArcKey> order;  // sets in order of first member, so the outcome is fixed
        for (std::size_t i = 0; i < cands_.size(); ++i) {
            if (marked_[i] || cands_[i].protect) continue;
            const auto& k = cands_[i].entity->kind;
            Vec3 c;
            double r = 0;
            if (const auto* ci = k.get_if<Type::Circle>()) {
                c = ci->center;
                r = ci->radius;
            } else if (const auto* ar = k.get_if<Type::Arc>()) {
                c = ar->center;
                r = ar->radius;
            } else {
                continue;
            }
            if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z) || !std::isfinite(r) || !(r > t_)) continue;
            const double v[4] = {c.x / qc_, c.y / qc_, r / qc_, c.z / qc_};
            // Bounds the quotients before they are turned into 64-bit integers. With a tolerance
            // of 1e-6, a coordinate beyond 1e9 units puts the object out of this step.
            if (std::any_of(std::begin(v), std::end(v), [](double x) { return std::fabs(x) > 1e15; })) continue;
            ArcKey key{cands_[i].group, num::round_i64(v[0]), num::round_i64(v[1]), num::round_i64(v[2]),
                       num::round_i64(v[3])};
            auto [it, inserted] = sets.try_emplace(key);
            if (inserted) order.push_back(key);
            it->second.push_back(i);
        }
        for (const auto& key : order) {
            const auto& set = sets[key];
            if (set.size() >= 2) same_circle(set);
        }
    }

    // Reduces the objects of one circle: a full circle absorbs everything else, otherwise the arcs
    // are merged as angular spans. The set holds only unmarked, unprotected circles and arcs, in
    // candidate order.
    void same_circle(const std::vector<std::size_t>& set) {
        auto first_circle = std::find_if(set.begin(), set.end(),
                                         [&](std::size_t i) { return cands_[i].entity->kind.type() == Type::Circle; });
        if (first_circle != set.end()) {
            for (std::size_t i : set) {
                if (i == *first_circle) continue;
                // Circles can still meet here after exact(): at tolerance 0 that step compares
                // unrounded numbers, while the bucket key still rounds to 1e-9.
                mark(i, cands_[i].entity->kind.type() == Type::Circle ? counts_.duplicates : counts_.overlapping);
            }
            return;
        }
        struct Span {
            double s;
            double e;
            std::size_t index;
        };
        std::vector<Span> spans;
        for (std::size_t i : set) {
            const auto* a = cands_[i].entity->kind.get_if<Type::Arc>();
            const double s = norm(a->start);
            const double w = norm(a->end - a->start);
            // The end is stored as start plus width, so it is always above the start and may pass
            // a full turn: an arc from 350° to 10° becomes 350° to 370°. Equal start and end
            // angles count as a whole turn.
            spans.push_back({s, w > 1e-9 ? s + w : s + kTau, i});
        }
        const double r = cands_[set.back()].entity->kind.get_if<Type::Arc>()->radius;
        if (!(r > 0)) return;
        // Converts the distance tolerance into an angle on this radius: 0.01 at radius 5 is 0.002
        // rad.
        const double b = std::min(t_ / r, 1.0);
        std::stable_sort(spans.begin(), spans.end(), [](const Span& x, const Span& y) {
            if (x.s != y.s) return total_less(x.s, y.s);
            return x.index < y.index;
        });
        struct Merged {
            double s;
            double e;
            std::size_t keeper;
            bool changed;
        };
        std::vector<Merged> m;
        auto extend = [&](Merged& k, double e_new, std::size_t j) {
            k.e = e_new;
            k.changed = true;
            mark(j, counts_.overlapping);
        };
        for (const Span& sp : spans) {
            if (m.empty()) {
                m.push_back({sp.s, sp.e, sp.index, false});
                continue;
            }
            Merged& k = m.back();
            // The same choice as for lines, against the last merged span: covered always merges,
            // overlapping needs partialOverlap, touching needs endToEnd. Sorting by start makes
            // the last span the one to test.
            if (sp.e <= k.e + b) {
                mark(sp.index, counts_.overlapping);
            } else if (sp.s < k.e - b) {
                if (opts_.partialOverlap) {
                    extend(k, sp.e, sp.index);
                } else {
                    m.push_back({sp.s, sp.e, sp.index, false});
                }
            } else if (sp.s <= k.e + b) {
                if (opts_.endToEnd) {
                    extend(k, sp.e, sp.index);
                } else {
                    m.push_back({sp.s, sp.e, sp.index, false});
                }
            } else {
                m.push_back({sp.s, sp.e, sp.index, false});
            }
        }
        // The sweep is linear, so the last span may run past a full turn into the first one.
        // Taking kTau off its end puts both on the same scale: a last span of 350° to 380° reaches
        // 20°, and so overlaps a first span of 10° to 40°.
        if (m.size() >= 2) {
            Merged& f = m.front();
            Merged& k = m.back();
            const double w = k.e - kTau;
            bool absorb = false;
            if (f.e <= w + b) {
                mark(f.keeper, counts_.overlapping);
                m.erase(m.begin());
            } else if (f.s < w - b) {
                absorb = opts_.partialOverlap;
            } else if (f.s <= w + b) {
                absorb = opts_.endToEnd;
            }
            if (absorb) {
                mark(f.keeper, counts_.overlapping);
                // In that example the last span becomes 350° to 400° and its keeper stays. `k` and
                // `f` refer to elements of `m`, so they must be used before the erase, which
                // shifts the elements.
                k.e = f.e + kTau;
                k.changed = true;
                m.erase(m.begin());
            }
        }
        for (const Merged& k : m) {
            if (!k.changed) continue;
            const auto* a = cands_[k.keeper].entity->kind.get_if<Type::Arc>();
            // A span within `b` of a full turn closes the circle. Otherwise norm() brings the ends
            // back into one turn, so 350° to 400° is written as 350° to 40°.
            if (k.e - k.s >= kTau - b) {
                replaced_.insert_or_assign(k.keeper, ent::EntityKind(ent::Circle{a->center, a->radius}));
            } else {
                replaced_.insert_or_assign(k.keeper, ent::EntityKind(ent::Arc{a->center, a->radius, norm(k.s), norm(k.e)}));
            }
        }
    }

    // Thins the vertices of each polyline in three steps: coincident neighbours, a closing vertex
    // on top of the first, and middle vertices on a straight run. It works on a copy, and a
    // replacement is recorded only if vertices went.
    void polylines() {
        for (std::size_t i = 0; i < cands_.size(); ++i) {
            if (marked_[i] || cands_[i].protect) continue;
            const auto* pl = cands_[i].entity->kind.get_if<Type::LwPolyline>();
            if (pl == nullptr) continue;
            // No step goes below this count, so an open polyline keeps at least one segment and a
            // closed one at least three vertices.
            const std::size_t minimum = pl->closed ? 3 : 2;
            auto v = pl->vertices;
            const std::size_t old = v.size();
            if (old <= minimum) continue;
            // After a removal `k` stays put, because the following vertex has moved into place and
            // must be tested against the same kept vertex.
            for (std::size_t k = 0; v.size() > minimum && k + 1 < v.size();) {
                if (std::hypot(v[k + 1].p.x - v[k].p.x, v[k + 1].p.y - v[k].p.y) <= t_) {
                    // The piece of no length goes: the next piece starts here with all it holds.
                    v[k].bulge = v[k + 1].bulge;
                    v[k].start_width = v[k + 1].start_width;
                    v[k].end_width = v[k + 1].end_width;
                    v.erase(v.begin() + static_cast<std::ptrdiff_t>(k + 1));
                } else {
                    ++k;
                }
            }
            // A closed polyline joins its last vertex to its first, so a last vertex lying on the
            // first only adds a closing piece of no length.
            if (pl->closed && v.size() > minimum &&
                std::hypot(v.back().p.x - v.front().p.x, v.back().p.y - v.front().p.y) <= t_) {
                v.pop_back();
            }
            // Drops the middle one of three successive vertices when it adds nothing to the shape.
            // The first and last vertices are never the middle one here, so they stay.
            for (std::size_t k = 0; v.size() > minimum && k + 2 < v.size();) {
                const Vec2 a = v[k].p;
                const Vec2 b = v[k + 1].p;
                const Vec2 c = v[k + 2].p;
                const Vec2 ac = c - a;
                const double len = std::hypot(ac.x, ac.y);
                const Vec2 ab = b - a;
                // Bulge and widths belong to the piece that starts at a vertex. Both pieces must
                // be straight and without width, or joining them would change what is drawn.
                const bool plain = v[k].bulge == 0 && v[k].start_width == 0 && v[k].end_width == 0 &&
                                   v[k + 1].bulge == 0 && v[k + 1].start_width == 0 && v[k + 1].end_width == 0;
                // The cross product over `len` is the distance of b from the line a–c, and `len`
                // is tested first to guard the division. The two dot products require b to lie
                // between a and c: for a(0,0), b(15,0), c(10,0) the second is -50, so the turning
                // point is kept.
                if (len > t_ && std::fabs(ab.cross(ac)) / len <= t_ && ab.dot(ac) > 0 &&
                    (c - b).dot(ac) > 0 && plain) {
                    v.erase(v.begin() + static_cast<std::ptrdiff_t>(k + 1));
                } else {
                    ++k;
                }
            }
            if (v.size() == old) continue;
            ent::LwPolyline out = *pl;
            out.vertices = std::move(v);
            counts_.segments += old - out.vertices.size();
            replaced_.insert_or_assign(i, ent::EntityKind(std::move(out)));
        }
    }

    // Counts without looking at the old mark, so callers must pass an index that is not yet
    // marked.
    void mark(std::size_t i, std::uint64_t& counter) {
        marked_[i] = true;
        ++counter;
    }

    // Indices into this vector identify objects throughout the pass, so it is never reordered. It
    // must stay declared before marked_, whose size is taken from it during construction.
    std::vector<Cand> cands_;
    Opts opts_;
    // Distance tolerance with a floor, so comparisons still allow for rounding noise when the
    // option is 0.
    double t_;
    // Quantum for the circle buckets; its higher floor keeps the quotients small enough for
    // integers.
    double qc_;
    std::vector<bool> marked_;
    // New geometry by candidate index, written to the drawing only by overkill().
    std::map<std::size_t, ent::EntityKind> replaced_;
    Counts counts_;
};

// The common properties as text, with the ignored ones at their defaults.
std::string common_signature(const ent::Common& c, const Opts& opts) {
    ent::Common copy = c;
    const ent::Common d;
    const auto& ig = opts.ignore;
    // An ignored property is set to its default in every copy, so it reads the same in all texts.
    // The indices follow the order of Property, and the two must change together.
    if (ig[0]) copy.color = d.color;
    if (ig[1]) copy.layer = d.layer;
    if (ig[2]) copy.linetype = d.linetype;
    if (ig[3]) copy.ltscale = d.ltscale;
    if (ig[4]) copy.lineweight = d.lineweight;
    if (ig[5]) copy.thickness = d.thickness;
    if (ig[6]) copy.transparency = d.transparency;
    if (ig[7]) copy.plotStyle = d.plotStyle;
    std::string out;
    brivok_base::json::TextSink sink(out);
    serialize(sink, copy);
    return out;
}

}  // namespace

std::string signature(const ent::EntityKind& kind, std::optional<double> quantum, double angular) {
    std::string out;
    sign_record(out, kind, quantum, angular);
    return out;
}

std::expected<Counts, EngineError> overkill(Session& session, const std::optional<std::vector<Handle>>& handles,
                                            const Opts& opts) {
    auto current = session.doc();
    if (!current) return std::unexpected(current.error());
    const brivok_doc::Drawing& d = **current;
    // Without a store there are no candidates, and the call ends with zero counts.
    const brivok_doc::store::EntityStore* store = d.space(session.space());
    std::optional<std::unordered_set<Handle>> wanted;
    if (handles) wanted.emplace(handles->begin(), handles->end());

    std::unordered_map<Handle, std::vector<Handle>> followed;
    if (opts.associativity) {
        // What dimensions measure and what associative hatches are bounded by: deleted, the
        // dimension or hatch would be let go of it.
        auto collect = [&](const brivok_doc::store::EntityStore& s) {
            for (const auto& e : s) {
                if (const auto* dim = e->kind.get_if<Type::Dimension>()) {
                    for (const auto& a : dim->assoc) followed[a.handle].push_back(e->handle);
                } else if (const auto* hatch = e->kind.get_if<Type::Hatch>(); hatch != nullptr && hatch->associative) {
                    for (const auto& loop : hatch->loops) {
                        for (Handle h : loop.sources) followed[h].push_back(e->handle);
                    }
                }
            }
        };
        // Model and layouts are all searched, whatever the current space, because a follower need
        // not lie in the same space as the object it follows.
        collect(d.model);
        for (const auto& l : d.layouts) collect(l.entities);
    }

    std::vector<Cand> cands;
    std::unordered_map<std::string, std::uint32_t> groups;
    if (store != nullptr) {
        for (const auto& e : *store) {
            if (wanted && !wanted->contains(e->handle)) continue;
            if (d.on_locked_layer(*e)) continue;
            // The size is read before the insertion, so new signatures are numbered 0, 1, 2 and so
            // on.
            auto [it, inserted] =
                groups.try_emplace(common_signature(e->common, opts), static_cast<std::uint32_t>(groups.size()));
            const auto f = followed.find(e->handle);
            cands.push_back(Cand{e.get(), it->second, f != followed.end(), f != followed.end() ? f->second : std::vector<Handle>{}});
        }
    }
    Pass pass(std::move(cands), opts);
    pass.run();
    const Counts counts = pass.counts();
    // Returning here avoids taking the drawing for writing when nothing changes. Thinned polylines
    // raise neither of the two counts, hence the separate test of the replacements.
    if (counts.duplicates == 0 && counts.overlapping == 0 && pass.replaced().empty()) return counts;

    // The passes decided on the shared drawing; only now is it taken for writing (copy on write).
    std::vector<std::pair<Handle, bool>> removals;
    std::vector<std::pair<Handle, ent::EntityKind>> replacements;
    // Handles and new kinds are copied out before doc_mut(), because the candidates point into the
    // drawing that was read, not the one to be written.
    for (std::size_t i = 0; i < pass.cands().size(); ++i) {
        const Handle h = pass.cands()[i].entity->handle;
        if (pass.marked()[i]) {
            removals.emplace_back(h, true);
        } else if (auto it = pass.replaced().find(i); it != pass.replaced().end()) {
            replacements.emplace_back(h, it->second);
        }
    }
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    brivok_doc::Drawing& w = **drawing;
    for (const auto& [h, _] : removals) (void)w.remove_entity(h);
    for (auto& [h, kind] : replacements) {
        // Only the kind is exchanged; handle and common properties of the survivor are left as
        // they are.
        auto replaced = w.modify_entity(h, [&](ent::Entity& e) { e.kind = std::move(kind); });
        if (!replaced) return std::unexpected(EngineError::from(replaced.error()));
    }
    return counts;
}

}  // namespace brivok_engine::cmd::overkill
