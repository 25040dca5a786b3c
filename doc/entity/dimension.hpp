// Dimension: what is measured, its definition points, text and style, the style overrides of
// this dimension, the objects its points follow, and its optional marks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_sink.hpp"
#include "doc/handle.hpp"
#include "doc/json_object.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::entity {

// What a dimension measures. Linear carries the angle of its dimension line (radians), Ordinate
// whether it measures along x; the other kinds carry nothing. Equality ignores the payload of
// kinds that carry none.
struct DimKind {
    enum class Tag : std::uint8_t { Linear, Aligned, Angular, Angular3P, Diameter, Radius, Ordinate, ArcLength };
    Tag tag = Tag::Linear;
    double rotation = 0.0;  // Linear only
    bool x_type = false;    // Ordinate only

    static DimKind linear(double rotation) { return {Tag::Linear, rotation, false}; }
    static DimKind ordinate(bool x_type) { return {Tag::Ordinate, 0.0, x_type}; }
    static DimKind of(Tag tag) { return {tag, 0.0, false}; }

    friend bool operator==(const DimKind& a, const DimKind& b);
};

// A break in the dimension line.
struct DimBreak {
    brivok_geom::Vec3 at;
    double size = 0.0;       // length of the gap
    bool automatic = false;  // made by the automatic break ("auto" in JSON)

    friend bool operator==(const DimBreak&, const DimBreak&) = default;
};

struct JoggedRadius {
    brivok_geom::Vec3 center;  // the centre the jogged radius dimension is drawn from
    brivok_geom::Vec3 jog;     // position of the jog

    friend bool operator==(const JoggedRadius&, const JoggedRadius&) = default;
};

struct Inspection {
    std::uint8_t shape = 0;  // frame shape code (0 round, 1 angular, 2 none)
    std::string label;
    std::string rate;

    friend bool operator==(const Inspection&, const Inspection&) = default;
};

// The most breaks of one dimension that a saved file keeps; commands make no more.
inline constexpr std::size_t kMaxSavedBreaks = 512;

// The optional marks a dimension may carry.
struct DimMarks {
    std::optional<double> oblique;               // extension-line oblique angle, radians
    std::optional<brivok_geom::Vec3> jogLine;    // where the jog sits on a jogged linear dimension's line
    std::optional<JoggedRadius> jogged;
    std::vector<DimBreak> breaks;
    std::optional<Inspection> inspect;

    // No mark set and no break.
    bool is_empty() const { return !oblique && !jogLine && !jogged && breaks.empty() && !inspect; }

    friend bool operator==(const DimMarks&, const DimMarks&) = default;
};

// Which point of the followed object a definition point sits on. OnCircle carries an angle
// (radians), Intersection the other object, Vertex a vertex number. Equality ignores the payload
// of snaps that carry none.
struct AssocSnap {
    enum class Tag : std::uint8_t { Start, End, Mid, Center, OnCircle, Intersection, Vertex };
    Tag tag = Tag::Start;
    double angle = 0.0;      // OnCircle only
    Handle other;            // Intersection only
    std::uint64_t index = 0; // Vertex only

    static AssocSnap of(Tag tag) { return {tag, 0.0, Handle(), 0}; }
    static AssocSnap on_circle(double angle) { return {Tag::OnCircle, angle, Handle(), 0}; }
    static AssocSnap intersection(Handle other) { return {Tag::Intersection, 0.0, other, 0}; }
    static AssocSnap vertex(std::uint64_t index) { return {Tag::Vertex, 0.0, Handle(), index}; }

    friend bool operator==(const AssocSnap& a, const AssocSnap& b);
};

// One definition point tied to an object.
struct DimAssoc {
    std::string point;  // the point's member name: "defpt", "p13", "p14", "p15" or "p16"
    Handle handle;      // the object it follows
    AssocSnap snap;

    friend bool operator==(const DimAssoc&, const DimAssoc&) = default;
};

struct Dimension {
    DimKind kind;
    brivok_geom::Vec3 defpt;    // definition point (DXF group 10)
    brivok_geom::Vec3 textMid;  // middle of the text (group 11)
    brivok_geom::Vec3 p13;      // the definition points of groups 13 to 16
    brivok_geom::Vec3 p14;
    brivok_geom::Vec3 p15;
    brivok_geom::Vec3 p16;
    std::string text;           // the text override as stored (group 1)
    std::string style;          // dimension style name
    double measurement = 0.0;   // the measured value as stored (group 42)
    double textRotation = 0.0;  // radians
    bool userTextPos = false;   // the text was placed by the user
    std::optional<std::string> block;  // the block holding the drawn geometry
    json::Object overrides;     // style overrides: field or DIM variable names to values
    std::vector<DimAssoc> assoc;
    DimMarks marks;

    friend bool operator==(const Dimension&, const Dimension&) = default;
};

// JSON. DimKind and AssocSnap: a kind without data is its name ("aligned", "start"); one with
// data an object named after it holding the data ({"linear":{"rotation":r}},
// {"onCircle":{"angle":a}}, {"intersection":{"other":h}}, {"vertex":{"index":i}},
// {"ordinate":{"x_type":b}}). DimMarks writes only the marks set and "breaks" when not empty.
void serialize(brivok_base::json::Sink& s, const DimKind& k);
void serialize(brivok_base::json::Sink& s, const DimBreak& b);
void serialize(brivok_base::json::Sink& s, const JoggedRadius& j);
void serialize(brivok_base::json::Sink& s, const Inspection& i);
void serialize(brivok_base::json::Sink& s, const DimMarks& m);
void serialize(brivok_base::json::Sink& s, const AssocSnap& a);
void serialize(brivok_base::json::Sink& s, const DimAssoc& a);
// The members in declared order ("block" null when absent; "overrides", "assoc" and "marks" left
// out when empty), without braces (they follow an entity kind's "type"); serialize writes them as
// an object.
void serialize_members(brivok_base::json::Sink& s, const Dimension& d);
void serialize(brivok_base::json::Sink& s, const Dimension& d);

}  // namespace brivok_doc::entity
