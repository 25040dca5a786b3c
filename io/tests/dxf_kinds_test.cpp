// Each entity kind as literal DXF text, for the oldest and the newest release written: read into
// a drawing, written again, and compared group by group. The kind's descriptor names its record
// and markers; the io file of the kind maps the groups in between.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/entity/descriptor.hpp"
#include "dxf/group_code.hpp"
#include "dxf/version.hpp"
#include "io/dxf_kinds/kinds.hpp"
#include "io/dxf_read/read.hpp"
#include "io/tests/dxf_write_support.hpp"

namespace brivok_io {
namespace {

using brivok_doc::entity::EntityKind;
using brivok_dxf::Version;
using Strings = std::vector<std::string>;
using Type = EntityKind::Type;
namespace gc = brivok_dxf::gc;

// "code value" lines, one group a line, as the DXF text of the groups.
std::string dxf_text(std::string_view lines) {
    std::string out;
    while (!lines.empty()) {
        const std::size_t nl = lines.find('\n');
        std::string_view line = lines.substr(0, nl);
        lines = nl == std::string_view::npos ? std::string_view() : lines.substr(nl + 1);
        if (line.empty()) continue;
        const std::size_t sp = line.find(' ');
        out.append(line.substr(0, sp)).append("\n");
        out.append(sp == std::string_view::npos ? std::string_view() : line.substr(sp + 1)).append("\n");
    }
    return out;
}

Strings lines_of(std::string_view lines) {
    Strings out;
    while (!lines.empty()) {
        const std::size_t nl = lines.find('\n');
        if (std::string_view line = lines.substr(0, nl); !line.empty()) out.emplace_back(line);
        lines = nl == std::string_view::npos ? std::string_view() : lines.substr(nl + 1);
    }
    return out;
}

// A file of the release holding the one record in its ENTITIES section.
std::string file_with(std::string_view acadver, std::string_view record) {
    return dxf_text("0 SECTION\n2 HEADER\n9 $ACADVER\n1 " + std::string(acadver) +
                    "\n0 ENDSEC\n0 SECTION\n2 ENTITIES\n") +
           dxf_text(record) + dxf_text("0 ENDSEC\n0 EOF\n");
}

// The first record of the written ENTITIES section, its owner left out (the writer's model
// space record, whose handle the file above does not fix).
Strings written_record(const brivok_doc::Drawing& d, Version v) {
    const brivok_dxf::TagList tags = test::write_tags(d, v);
    const std::span<const brivok_dxf::Tag> entities = test::section(tags, "ENTITIES");
    Strings out;
    for (std::size_t i = 0; i < entities.size(); ++i) {
        const brivok_dxf::Tag& t = entities[i];
        if (i > 0 && t.code == gc::kType) break;
        if (t.code == gc::kOwner && out.size() == 2) continue;
        out.push_back(test::show(t));
    }
    return out;
}

struct Case {
    const char* name;
    Type kind;
    // Groups as the writer writes them, owner left out.
    std::string_view oldest;  // AC1015
    std::string_view newest;  // AC1032; empty: the same groups
    // The record as read, where the writer writes it otherwise; empty: the groups written.
    std::string_view given = {};
};

const Case kCases[] = {
    {"line", Type::Line, R"(0 LINE
5 2A
100 AcDbEntity
8 0
100 AcDbLine
10 1.0
20 2.0
30 0.0
11 4.5
21 -6.0
31 0.0
)", ""},
    {"point", Type::Point, R"(0 POINT
5 2A
100 AcDbEntity
8 Points
62 1
100 AcDbPoint
10 3.0
20 4.0
30 0.0
50 30.0
)", ""},
    {"circle", Type::Circle, R"(0 CIRCLE
5 2A
100 AcDbEntity
8 0
100 AcDbCircle
10 0.0
20 0.0
30 0.0
40 2.5
)", ""},
    {"arc", Type::Arc, R"(0 ARC
5 2A
100 AcDbEntity
8 0
100 AcDbCircle
10 1.0
20 1.0
30 0.0
40 2.0
100 AcDbArc
50 0.0
51 90.0
)", ""},
    {"ellipse", Type::Ellipse, R"(0 ELLIPSE
5 2A
100 AcDbEntity
8 0
100 AcDbEllipse
10 0.0
20 0.0
30 0.0
11 4.0
21 0.0
31 0.0
40 0.5
41 0.0
42 6.283185307179586
)", ""},
    {"lwpolyline", Type::LwPolyline, R"(0 LWPOLYLINE
5 2A
100 AcDbEntity
8 0
100 AcDbPolyline
90 3
70 1
10 0.0
20 0.0
10 5.0
20 0.0
42 0.5
10 5.0
20 5.0
)", ""},
    {"ray", Type::Ray, R"(0 RAY
5 2A
100 AcDbEntity
8 0
100 AcDbRay
10 1.0
20 1.0
30 0.0
11 1.0
21 0.0
31 0.0
)", ""},
    {"xline", Type::XLine, R"(0 XLINE
5 2A
100 AcDbEntity
8 0
100 AcDbXline
10 0.0
20 0.0
30 0.0
11 0.0
21 1.0
31 0.0
)", ""},
    {"text", Type::Text, R"(0 TEXT
5 2A
100 AcDbEntity
8 0
100 AcDbText
10 1.0
20 2.0
30 0.0
40 2.5
1 Hello
50 45.0
7 Standard
100 AcDbText
)", ""},
    {"solid", Type::Solid, R"(0 SOLID
5 2A
100 AcDbEntity
8 0
100 AcDbTrace
10 0.0
20 0.0
30 0.0
11 1.0
21 0.0
31 0.0
12 0.0
22 1.0
32 0.0
13 1.0
23 1.0
33 0.0
)", ""},
    {"trace", Type::Trace, R"(0 TRACE
5 2A
100 AcDbEntity
8 0
100 AcDbTrace
10 0.0
20 0.0
30 0.0
11 1.0
21 0.0
31 0.0
12 0.0
22 1.0
32 0.0
13 1.0
23 1.0
33 0.0
)", ""},
    {"3dface", Type::Face3d, R"(0 3DFACE
5 2A
100 AcDbEntity
8 0
100 AcDbFace
10 0.0
20 0.0
30 0.0
11 1.0
21 0.0
31 0.0
12 1.0
22 1.0
32 0.0
13 0.0
23 1.0
33 0.0
70 0
)", ""},
    {"tolerance", Type::Tolerance, R"(0 TOLERANCE
5 2A
100 AcDbEntity
8 0
100 AcDbFcf
3 Standard
10 2.0
20 3.0
30 0.0
1 {\Fgdt;j}%%v0.5%%v%%vA
11 0.0
21 1.0
31 0.0
)", ""},
    {"leader", Type::Leader, R"(0 LEADER
5 2A
100 AcDbEntity
8 0
100 AcDbLeader
3 Standard
71 0
72 1
76 3
10 0.0
20 0.0
30 0.0
10 2.0
20 1.0
30 0.0
10 4.0
20 1.0
30 0.0
)", ""},
    // Without its flags a leader has an arrow and straight segments; the path's Z is not read.
    {"leader without flags", Type::Leader, R"(0 LEADER
5 2A
100 AcDbEntity
8 0
100 AcDbLeader
3 Standard
71 1
72 0
76 2
10 0.0
20 0.0
30 0.0
10 2.0
20 1.0
30 0.0
)", "", R"(0 LEADER
5 2A
100 AcDbEntity
8 0
100 AcDbLeader
10 0.0
20 0.0
30 5.0
10 2.0
20 1.0
30 5.0
)"},
    {"spline", Type::Spline, R"(0 SPLINE
5 2A
100 AcDbEntity
8 0
100 AcDbSpline
70 8
71 3
72 8
73 4
74 0
42 0.0000000001
43 0.0000000001
40 0.0
40 0.0
40 0.0
40 0.0
40 1.0
40 1.0
40 1.0
40 1.0
10 0.0
20 0.0
30 0.0
10 1.0
20 2.0
30 0.0
10 3.0
20 2.0
30 0.0
10 4.0
20 0.0
30 0.0
)", ""},
    // Written with its spline approximation first and the exact values in extended data.
    {"helix", Type::Helix, R"(0 HELIX
5 2A
100 AcDbEntity
8 0
100 AcDbSpline
70 0
71 3
72 13
73 9
74 0
42 0.0000000001
43 0.0000000001
40 0.0
40 0.0
40 0.0
40 0.0
40 0.25
40 0.375
40 0.5
40 0.625
40 0.75
40 1.0
40 1.0
40 1.0
40 1.0
10 1.0
20 0.0
30 0.0
10 1.032175230665104
20 0.5546085164899398
30 0.16666666666666666
10 0.2640766634159829
20 1.2192100917663105
30 0.4166666666666667
10 -0.7841861825816727
20 0.7831136748928359
30 0.75
10 -1.1079069087091635
20 0.0000000000000001338215252896394
30 1.0
10 -0.7841861825816728
20 -0.7831136748928358
30 1.25
10 0.26407666341598257
20 -1.2192100917663105
30 1.5833333333333333
10 1.0321752306651037
20 -0.5546085164899404
30 1.8333333333333333
10 1.0
20 -0.00000000000000024492935982947064
30 2.0
100 AcDbHelix
90 29
91 63
10 0.0
20 0.0
30 0.0
11 1.0
21 0.0
31 0.0
12 0.0
22 0.0
32 1.0
40 1.0
41 1.0
42 2.0
290 1
280 1
1001 BRIVOK
1000 HELIX
1040 0.0
1040 1.0
1040 2.0
)", "", R"(0 HELIX
5 2A
100 AcDbEntity
8 0
100 AcDbSpline
70 0
71 3
100 AcDbHelix
90 29
91 63
10 0.0
20 0.0
30 0.0
11 1.0
21 0.0
31 0.0
12 0.0
22 0.0
32 1.0
40 1.0
41 1.0
42 2.0
290 1
280 1
)"},
    // The outline in the record's image frame, closed by its first point again.
    {"wipeout", Type::Wipeout, R"(0 WIPEOUT
5 2A
100 AcDbEntity
8 0
100 AcDbWipeout
90 0
10 0.0
20 0.0
30 0.0
11 2.0
21 0.0
31 0.0
12 0.0
22 1.0
32 0.0
13 1.0
23 1.0
70 7
280 1
281 50
282 50
283 0
71 2
91 5
14 -0.5
24 0.5
14 0.5
24 0.5
14 0.5
24 -0.5
14 -0.5
24 -0.5
14 -0.5
24 0.5
)", ""},
    // A missing fourth corner repeats the third; the thickness follows the corners.
    {"solid triangle with thickness", Type::Solid, R"(0 SOLID
5 2A
100 AcDbEntity
8 0
100 AcDbTrace
10 0.0
20 0.0
30 0.0
11 2.0
21 0.0
31 0.0
12 0.0
22 3.0
32 0.0
13 0.0
23 3.0
33 0.0
39 1.5
)", "", R"(0 SOLID
5 2A
100 AcDbEntity
8 0
39 1.5
100 AcDbTrace
10 0.0
20 0.0
11 2.0
21 0.0
12 0.0
22 3.0
)"},
    // The invisible-edge flags keep their low byte.
    {"3dface hidden edges", Type::Face3d, R"(0 3DFACE
5 2A
100 AcDbEntity
8 0
100 AcDbFace
10 0.0
20 0.0
30 1.0
11 1.0
21 0.0
31 1.0
12 1.0
22 1.0
32 2.0
13 0.0
23 1.0
33 2.0
70 5
)", "", R"(0 3DFACE
5 2A
100 AcDbEntity
8 0
100 AcDbFace
70 261
10 0.0
20 0.0
30 1.0
11 1.0
21 0.0
31 1.0
12 1.0
22 1.0
32 2.0
13 0.0
23 1.0
33 2.0
)"},
    {"text aligned", Type::Text, R"(0 TEXT
5 2A
100 AcDbEntity
8 0
100 AcDbText
39 0.5
10 1.0
20 2.0
30 0.0
40 2.5
1 Hello
50 30.0
41 0.8
51 15.0
7 Standard
72 1
11 3.0
21 2.0
31 0.0
100 AcDbText
73 2
)", ""},
    // Defaults left out; a second point of a text on the baseline at the left is no alignment;
    // a missing style is the standard one.
    {"text plain", Type::Text, R"(0 TEXT
5 2A
100 AcDbEntity
8 0
100 AcDbText
10 1.0
20 2.0
30 0.0
40 2.5
1 A
7 Standard
100 AcDbText
)", "", R"(0 TEXT
5 2A
100 AcDbEntity
8 0
100 AcDbText
10 1.0
20 2.0
30 0.0
40 2.5
1 A
50 0.0
41 1.0
51 0.0
72 0
11 9.0
21 9.0
31 0.0
100 AcDbText
73 0
)"},
    // Text generation flags: written backwards and upside down by the record itself.
    {"text backwards and upside down", Type::Text, R"(0 TEXT
5 2A
100 AcDbEntity
8 0
100 AcDbText
10 1.0
20 2.0
30 0.0
40 1.0
1 Mirrored
7 Standard
71 6
72 1
11 1.0
21 2.0
31 0.0
100 AcDbText
)", ""},
    // A text seen from below is stored as seen from above: left becomes right, the angle turns
    // the other way.
    {"text mirrored", Type::Text, R"(0 TEXT
5 2A
100 AcDbEntity
8 0
100 AcDbText
10 -1.0
20 2.0
30 0.0
40 1.0
1 M
50 330.0
7 Standard
72 2
11 -1.0
21 2.0
31 0.0
100 AcDbText
)", "", R"(0 TEXT
5 2A
100 AcDbEntity
8 0
100 AcDbText
10 1.0
20 2.0
30 0.0
40 1.0
1 M
50 30.0
210 0.0
220 0.0
230 -1.0
100 AcDbText
)"},
    {"attribute definition", Type::AttDef, R"(0 ATTDEF
5 2A
100 AcDbEntity
8 0
100 AcDbText
10 0.0
20 0.0
30 0.0
40 1.0
1 default
7 Standard
72 4
11 2.0
21 0.5
31 0.0
100 AcDbAttributeDefinition
3 Number?
2 NUM
70 3
74 2
)", ""},
    {"mtext", Type::MText, R"(0 MTEXT
5 2A
100 AcDbEntity
8 0
100 AcDbMText
10 1.0
20 2.0
30 0.0
40 2.5
41 10.0
71 5
72 1
1 Two^Jlines
7 Standard
50 45.0
73 2
44 1.5
)", ""},
    // A background fill that masks what lies under the text, by a colour index and by a true
    // colour before the column groups; a text drawn top to bottom.
    {"masked mtext", Type::MText, R"(0 MTEXT
5 2A
100 AcDbEntity
8 0
100 AcDbMText
10 1.0
20 2.0
30 0.0
40 2.5
41 10.0
71 1
72 1
1 Masked
7 Standard
73 1
44 1.0
90 1
63 3
45 1.25
441 0
)", ""},
    {"mtext masked in true colour", Type::MText, R"(0 MTEXT
5 2A
100 AcDbEntity
8 0
100 AcDbMText
10 0.0
20 0.0
30 0.0
40 1.0
41 6.0
71 1
72 3
1 abcdef
7 Standard
73 1
44 1.0
90 3
63 5
421 255
45 1.5
441 0
75 1
76 2
78 0
79 0
48 6.0
49 0.5
50 4.0
50 4.0
)", ""},
    // The contents in pieces join; a direction vector is the angle; a record without a width of
    // its own takes the column width.
    {"mtext in columns", Type::MText, R"(0 MTEXT
5 2A
100 AcDbEntity
8 0
100 AcDbMText
10 0.0
20 0.0
30 0.0
40 1.0
41 6.0
71 1
72 1
1 abcdef
7 Standard
50 90.0
73 1
44 1.0
75 1
76 2
78 0
79 0
48 6.0
49 0.5
50 4.0
50 4.0
)", "", R"(0 MTEXT
5 2A
100 AcDbEntity
8 0
100 AcDbMText
10 0.0
20 0.0
30 0.0
40 1.0
41 0.0
71 1
3 abc
1 def
7 Standard
11 0.0
21 1.0
31 0.0
73 1
44 1.0
75 1
76 2
78 0
79 0
48 6.0
49 0.5
50 4.0
50 4.0
)"},
    // A closed square, one element along the path; 340 is the handle of the style written.
    {"mline closed", Type::MLine, R"(0 MLINE
5 2A
100 AcDbEntity
8 0
100 AcDbMline
2 STANDARD
340 1103
40 1.0
70 0
71 3
72 4
73 1
10 0.0
20 0.0
30 0.0
210 0.0
220 0.0
230 1.0
11 0.0
21 0.0
31 0.0
12 1.0
22 0.0
32 0.0
13 0.7071067811865475
23 0.7071067811865475
33 0.0
74 2
41 0.0
41 10.0
75 0
11 10.0
21 0.0
31 0.0
12 0.0
22 1.0
32 0.0
13 -0.7071067811865475
23 0.7071067811865475
33 0.0
74 2
41 0.0
41 10.0
75 0
11 10.0
21 10.0
31 0.0
12 -1.0
22 0.0
32 0.0
13 -0.7071067811865475
23 -0.7071067811865475
33 0.0
74 2
41 0.0
41 10.0
75 0
11 0.0
21 10.0
31 0.0
12 0.0
22 -1.0
32 0.0
13 0.7071067811865475
23 -0.7071067811865475
33 0.0
74 2
41 0.0
41 10.0
75 0
)", ""},
    // Closed, with a constant width, an elevation and a thickness; one vertex with widths, one
    // with a bulge.
    {"lwpolyline", Type::LwPolyline, R"(0 LWPOLYLINE
5 2A
100 AcDbEntity
8 0
100 AcDbPolyline
90 3
70 129
43 0.5
38 2.0
39 1.5
10 0.0
20 0.0
10 4.0
20 0.0
40 0.25
41 0.75
10 4.0
20 3.0
42 0.5
)", ""},
    // A locked viewport on a layout; a missing size reads as 1 by 1.
    {"viewport", Type::Viewport, R"(0 VIEWPORT
5 2A
100 AcDbEntity
67 1
8 0
100 AcDbViewport
10 5.0
20 4.0
30 0.0
40 1.0
41 1.0
68 1
69 1
12 2.0
22 3.0
45 6.0
90 49152
)", "", R"(0 VIEWPORT
5 2A
100 AcDbEntity
67 1
8 0
100 AcDbViewport
10 5.0
20 4.0
69 1
12 2.0
22 3.0
45 6.0
90 16384
)"},
    // A twisted view keeps its twist, in the degrees it was given.
    {"twisted viewport", Type::Viewport, R"(0 VIEWPORT
5 2A
100 AcDbEntity
67 1
8 0
100 AcDbViewport
10 5.0
20 4.0
30 0.0
40 4.0
41 2.0
68 1
69 1
12 2.0
22 3.0
45 6.0
51 30.0
90 32768
)", ""},
    // A solid fill of one outer polyline path with a bulge.
    {"hatch", Type::Hatch, R"(0 HATCH
5 2A
100 AcDbEntity
8 0
100 AcDbHatch
10 0.0
20 0.0
30 0.0
210 0.0
220 0.0
230 1.0
2 SOLID
70 1
71 0
91 1
92 3
72 1
73 1
93 3
10 0.0
20 0.0
42 0.0
10 4.0
20 0.0
42 0.5
10 4.0
20 3.0
42 0.0
97 0
75 0
76 1
98 0
)", ""},
    // An edge path of lines, its extrusion pointing down: read as vertices in the mirrored
    // plane (x negated), the shared end points once.
    {"hatch edges mirrored", Type::Hatch, R"(0 HATCH
5 2A
100 AcDbEntity
8 0
100 AcDbHatch
10 0.0
20 0.0
30 0.0
210 0.0
220 0.0
230 1.0
2 SOLID
70 1
71 0
91 1
92 3
72 0
73 1
93 3
10 -0.0
20 0.0
10 -4.0
20 0.0
10 -4.0
20 3.0
97 0
75 0
76 1
98 0
)", "", R"(0 HATCH
5 2A
100 AcDbEntity
8 0
100 AcDbHatch
10 0.0
20 0.0
30 0.0
210 0.0
220 0.0
230 -1.0
2 SOLID
70 1
71 0
91 1
92 1
93 3
72 1
10 0.0
20 0.0
11 4.0
21 0.0
72 1
10 4.0
20 0.0
11 4.0
21 3.0
72 1
10 4.0
20 3.0
11 0.0
21 0.0
97 0
75 0
76 1
98 0
)"},
    // A polyline path seen from below: its arc turns the other way, its straight pieces stay
    // straight (+0, not a negated zero).
    {"hatch polyline mirrored", Type::Hatch, R"(0 HATCH
5 2A
100 AcDbEntity
8 0
100 AcDbHatch
10 0.0
20 0.0
30 0.0
210 0.0
220 0.0
230 1.0
2 SOLID
70 1
71 0
91 1
92 2
72 1
73 1
93 3
10 -0.0
20 0.0
42 0.0
10 -4.0
20 0.0
42 -1.0
10 -4.0
20 3.0
42 0.0
97 0
75 0
76 1
98 0
)", "", R"(0 HATCH
5 2A
100 AcDbEntity
8 0
100 AcDbHatch
10 0.0
20 0.0
30 0.0
210 0.0
220 0.0
230 -1.0
2 SOLID
70 1
71 0
91 1
92 2
72 1
73 1
93 3
10 0.0
20 0.0
42 0.0
10 4.0
20 0.0
42 1.0
10 4.0
20 3.0
42 0.0
97 0
75 0
76 1
98 0
)"},
    {"insert", Type::Insert, R"(0 INSERT
5 2A
100 AcDbEntity
8 0
100 AcDbBlockReference
2 B
10 1.0
20 2.0
30 0.0
41 2.0
42 3.0
43 1.0
50 30.0
)", ""},
    // Without scale the factors are 1; an array writes its counts and spacings; a downward
    // extrusion mirrors the point, the rotation, the x scale and the column spacing.
    {"insert array mirrored", Type::Insert, R"(0 INSERT
5 2A
100 AcDbEntity
8 0
100 AcDbBlockReference
2 B
10 -1.0
20 2.0
30 -3.0
41 -1.0
42 1.0
43 1.0
50 -30.0
70 3
71 2
44 -4.0
45 5.0
)", "", R"(0 INSERT
5 2A
100 AcDbEntity
8 0
210 0.0
220 0.0
230 -1.0
100 AcDbBlockReference
2 B
10 1.0
20 2.0
30 3.0
50 30.0
70 3
71 2
44 4.0
45 5.0
)"},
    // The attribute run after the record stays the reference's: 66 says that one follows.
    {"insert with attributes", Type::Insert, R"(0 INSERT
5 2A
100 AcDbEntity
8 0
100 AcDbBlockReference
66 1
2 B
10 0.0
20 0.0
30 0.0
41 1.0
42 1.0
43 1.0
50 0.0
)", "", R"(0 INSERT
5 2A
100 AcDbEntity
8 0
100 AcDbBlockReference
66 1
2 B
0 ATTRIB
5 2B
100 AcDbEntity
8 0
100 AcDbText
10 0.0
20 0.0
30 0.0
40 1.0
1 V
100 AcDbAttribute
2 TAG
70 0
0 SEQEND
5 2C
100 AcDbEntity
8 0
)"},
    // A dimension's sub-kind is its flags' low four bits: rotated linear (0, here with the user's
    // text place, 128, so the text point is written as read). Read without its measurement (42),
    // it stores what it measures, 10 along 30 degrees.
    {"dimension linear", Type::Dimension, R"(0 DIMENSION
5 2A
100 AcDbEntity
8 0
100 AcDbDimension
2 *D1
10 10.0
20 5.0
30 0.0
11 5.0
21 6.0
31 0.0
70 160
42 8.660254037844386
1 <> mm
3 Standard
53 90.0
100 AcDbAlignedDimension
13 0.0
23 0.0
33 0.0
14 10.0
24 0.0
34 0.0
50 30.0
100 AcDbRotatedDimension
)", "", R"(0 DIMENSION
5 2A
100 AcDbEntity
8 0
100 AcDbDimension
2 *D1
10 10.0
20 5.0
30 0.0
11 5.0
21 6.0
31 0.0
70 160
1 <> mm
3 Standard
53 90.0
100 AcDbAlignedDimension
13 0.0
23 0.0
33 0.0
14 10.0
24 0.0
34 0.0
50 30.0
100 AcDbRotatedDimension
)"},
    // One that gives its measurement keeps it, though its points measure a half turn.
    {"dimension angular", Type::Dimension, R"(0 DIMENSION
5 2A
100 AcDbEntity
8 0
100 AcDbDimension
2 *D1
10 10.0
20 0.0
30 0.0
11 5.0
21 6.0
31 0.0
70 162
42 1.5
3 Standard
100 AcDb2LineAngularDimension
13 0.0
23 0.0
33 0.0
14 10.0
24 0.0
34 0.0
15 0.0
25 0.0
35 0.0
16 5.0
26 5.0
36 0.0
)", ""},
    // A table: its grid in rows and columns of cells, the first cell's span marking a merge. The
    // style (342) and block record (343) are the handles this write gives them.
    {"table", Type::Table, R"(0 ACAD_TABLE
5 2A
100 AcDbEntity
8 0
100 AcDbBlockReference
2 *T1
10 1.0
20 2.0
30 0.0
100 AcDbTable
280 0
342 1105
343 1102
11 1.0
21 0.0
31 0.0
90 0
91 1
92 2
93 0
94 0
95 0
96 0
141 0.5
142 3.0
142 4.0
171 1
172 0
173 1
174 0
175 2
176 1
91 0
178 0
145 0.0
1 Title
171 1
172 0
173 1
174 0
175 0
176 0
91 0
178 0
145 0.0
1 
1001 BRIVOK
1000 TABLE
1070 1
1070 0
1040 0.25
1000 Standard
)", ""},
    // A multileader's groups nest (its context block, the leader root, the line); a text one
    // with one line, given as the fewest groups that say so, is written whole, its style's
    // values filled in (340 and 343 the handles this write gives the style and text style).
    {"multileader", Type::MLeader, R"(0 MULTILEADER
5 2A
100 AcDbEntity
8 0
100 AcDbMLeader
270 2
300 CONTEXT_DATA{
40 1.0
10 4.0
20 2.0
30 0.0
41 0.25
140 0.18
145 0.09
174 0
175 0
176 0
177 1
290 1
304 Note
11 0.0
21 0.0
31 1.0
340 113B
12 4.5
22 2.0
32 0.0
13 1.0
23 0.0
33 0.0
42 0.0
43 0.0
44 0.0
45 1.0
170 1
90 -1056964608
171 1
172 1
91 -939524096
141 1.5
92 0
291 0
292 0
173 0
293 0
142 0.0
143 0.0
294 0
295 0
296 0
110 0.0
120 0.0
130 0.0
111 1.0
121 0.0
131 0.0
112 0.0
122 1.0
132 0.0
297 0
302 LEADER{
290 1
291 1
10 4.0
20 2.0
30 0.0
11 1.0
21 0.0
31 0.0
90 0
40 0.0
304 LEADER_LINE{
10 0.0
20 0.0
30 0.0
91 0
305 }
271 0
303 }
272 9
273 9
301 }
340 1105
90 593617
170 1
91 -1056964608
171 -2
290 1
291 0
41 0.0
42 0.18
172 2
343 113B
173 0
95 0
174 1
175 0
92 -1056964608
292 0
293 0
294 0
178 0
179 1
45 1.0
271 0
272 9
273 9
)", "", R"(0 MULTILEADER
5 2A
100 AcDbEntity
8 0
100 AcDbMLeader
300 CONTEXT_DATA{
40 1.0
10 4.0
20 2.0
30 0.0
41 0.25
290 1
304 Note
12 4.5
22 2.0
32 0.0
302 LEADER{
290 1
10 4.0
20 2.0
30 0.0
304 LEADER_LINE{
10 0.0
20 0.0
30 0.0
305 }
303 }
301 }
170 1
172 2
)"},
    // 340 and 360 are the handles of the definition and its reactor written for the image.
    {"image", Type::Image, R"(0 IMAGE
5 2A
100 AcDbEntity
8 0
100 AcDbRasterImage
90 0
10 1.0
20 2.0
30 0.0
11 0.01
21 0.0
31 0.0
12 0.0
22 0.01
32 0.0
13 640.0
23 480.0
340 1102
70 7
280 0
281 50
282 50
283 0
360 1103
71 1
91 2
14 -0.5
24 -0.5
14 639.5
24 479.5
)", ""},
    // A polygonal clip kept corner for corner, clipping on, the percentages at most 100.
    {"image clipped", Type::Image, R"(0 IMAGE
5 2A
100 AcDbEntity
8 0
100 AcDbRasterImage
90 0
10 0.0
20 0.0
30 0.0
11 1.0
21 0.0
31 0.0
12 0.0
22 1.0
32 0.0
13 10.0
23 10.0
340 1102
70 15
280 1
281 100
282 0
283 100
360 1103
71 2
91 4
14 0.0
24 0.0
14 5.0
24 0.0
14 5.0
24 5.0
14 0.0
24 0.0
)", "", R"(0 IMAGE
5 2A
100 AcDbEntity
8 0
100 AcDbRasterImage
10 0.0
20 0.0
30 0.0
11 1.0
21 0.0
31 0.0
12 0.0
22 1.0
32 0.0
13 10.0
23 10.0
70 15
280 1
281 120
282 -3
283 100
71 2
91 4
14 0.0
24 0.0
14 5.0
24 0.0
14 5.0
24 5.0
14 0.0
24 0.0
)"},
};

TEST(DxfKinds, ReadAndWrittenAgainGroupForGroup) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto& d = brivok_doc::entity::describe(c.kind);
        for (const auto& [acadver, version, text] :
             {std::tuple{"AC1015", Version(Version::AC1015), c.oldest},
              std::tuple{"AC1032", Version(Version::AC1032), c.newest.empty() ? c.oldest : c.newest}}) {
            SCOPED_TRACE(acadver);
            auto drawing = dxf_read::read(file_with(acadver, c.given.empty() ? text : c.given));
            ASSERT_TRUE(drawing.has_value()) << drawing.error().message();
            const Strings written = written_record(*drawing, version);
            EXPECT_EQ(written, lines_of(text));
            ASSERT_FALSE(written.empty());
            EXPECT_EQ(written.front(), "0 " + std::string(d.dxf_name));
        }
    }
}

// The descriptors: one record name per kind, found again by that name; the older name of a
// multileader reads as one; names compare with case; Unknown and other names are no kind.
TEST(DxfKinds, DescriptorsNameEachKindOnce) {
    using brivok_doc::entity::kind_of_dxf_name;
    for (const auto& d : brivok_doc::entity::kinds()) {
        SCOPED_TRACE(std::string(d.json_tag));
        EXPECT_EQ(EntityKind::tag(d.type), d.json_tag);
        EXPECT_EQ(EntityKind::type_name(d.type), d.display_name);
        if (d.type == Type::Unknown) {
            EXPECT_TRUE(d.dxf_name.empty());
            continue;
        }
        EXPECT_EQ(kind_of_dxf_name(d.dxf_name), d.type);
    }
    EXPECT_EQ(kind_of_dxf_name("MLEADER"), Type::MLeader);
    EXPECT_EQ(kind_of_dxf_name("MULTILEADER"), Type::MLeader);
    for (std::string_view other : {"", "line", "LINES", "LIN", "VERTEX", "SEQEND", "3DSOLID", "ACAD_TABLEX"})
        EXPECT_EQ(kind_of_dxf_name(other), std::nullopt) << other;
}

// The registry is built from the entries the build finds in the kinds' files: each stands in the
// place of the kind it states, and only Unknown has none.
TEST(DxfKinds, RegistryHoldsEachEntryInItsKindsPlace) {
    for (const auto& d : brivok_doc::entity::kinds()) {
        SCOPED_TRACE(std::string(d.json_tag));
        if (const dxf_kinds::KindIo* io = dxf_kinds::kind_io(d.type)) {
            EXPECT_EQ(io->type, d.type);
            EXPECT_TRUE(io->write != nullptr || io->write_with != nullptr);
        } else {
            EXPECT_EQ(d.type, Type::Unknown);
        }
    }
}

// The attributes of a block reference: read with the text's groups and alignment, the tag and
// flags, and the layer only where it is not the reference's; written with the properties their
// definition in the block gives spelled out (62 1: the definition's red), an attribute on the
// reference's layer back on it.
TEST(DxfKinds, AttributesOfAReferenceReadAndWrittenAgain) {
    const std::string blocks = dxf_text(R"(0 SECTION
2 BLOCKS
0 BLOCK
5 20
8 0
2 TAGS
70 2
10 0.0
20 0.0
30 0.0
3 TAGS
0 ATTDEF
5 21
8 0
62 1
100 AcDbText
10 0.0
20 0.0
30 0.0
40 1.0
1 x
100 AcDbAttributeDefinition
3 p
2 NUM
70 0
0 ENDBLK
5 22
8 0
0 ENDSEC
)");
    const std::string_view reference = R"(0 INSERT
5 2A
100 AcDbEntity
8 Walls
100 AcDbBlockReference
66 1
2 TAGS
10 0.0
20 0.0
30 0.0
0 ATTRIB
5 2B
330 2A
100 AcDbEntity
8 Notes
100 AcDbText
10 1.0
20 1.0
30 0.0
40 1.0
1 42
7 Standard
72 1
11 1.5
21 1.0
31 0.0
100 AcDbAttribute
2 NUM
70 1
74 3
0 ATTRIB
5 2C
330 2A
100 AcDbEntity
8 Walls
100 AcDbText
10 0.0
20 3.0
30 0.0
40 0.5
1 B-7
100 AcDbAttribute
2 ROOM
70 0
0 SEQEND
5 2D
330 2A
100 AcDbEntity
8 Walls
)";
    const Strings expected = lines_of(R"(0 ATTRIB
330 2A
100 AcDbEntity
8 Notes
62 1
100 AcDbText
10 1.0
20 1.0
30 0.0
40 1.0
1 42
7 Standard
72 1
11 1.5
21 1.0
31 0.0
100 AcDbAttribute
2 NUM
70 1
74 3
0 ATTRIB
330 2A
100 AcDbEntity
8 Walls
100 AcDbText
10 0.0
20 3.0
30 0.0
40 0.5
1 B-7
7 Standard
100 AcDbAttribute
2 ROOM
70 0
)");
    for (const auto& [acadver, version] :
         {std::pair{"AC1015", Version(Version::AC1015)}, std::pair{"AC1032", Version(Version::AC1032)}}) {
        SCOPED_TRACE(acadver);
        std::string file = file_with(acadver, reference);
        file.insert(file.find("0\nSECTION\n2\nENTITIES"), blocks);
        auto drawing = dxf_read::read(file);
        ASSERT_TRUE(drawing.has_value()) << drawing.error().message();
        const brivok_dxf::TagList tags = test::write_tags(*drawing, version);
        const std::span<const brivok_dxf::Tag> entities = test::section(tags, "ENTITIES");
        // The attribute records between the reference and its SEQEND, their own handles (the
        // writer's) left out.
        Strings written;
        bool in_attrib = false;
        for (const brivok_dxf::Tag& t : entities) {
            if (t.code == gc::kType) in_attrib = t.value.text() == "ATTRIB";
            if (in_attrib && t.code != gc::kHandle) written.push_back(test::show(t));
        }
        EXPECT_EQ(written, expected);
    }
}

// An attribute's layer of its own is the one written when it is not the layer it would stand on
// without one (its definition's, or its reference's for layer 0). One put on its reference's
// layer, apart from its definition's, was read as none and so went back to the definition's.
TEST(DxfKinds, AttributeLayersOfTheirOwnSurviveAWrite) {
    const std::string blocks = dxf_text(R"(0 SECTION
2 BLOCKS
0 BLOCK
5 20
8 0
2 TAGS
70 2
10 0.0
20 0.0
30 0.0
3 TAGS
0 ATTDEF
5 21
8 Doors
100 AcDbText
10 0.0
20 0.0
30 0.0
40 1.0
1 x
100 AcDbAttributeDefinition
3 p
2 NUM
70 0
0 ATTDEF
5 22
8 0
100 AcDbText
10 0.0
20 1.0
30 0.0
40 1.0
1 y
100 AcDbAttributeDefinition
3 q
2 ROOM
70 0
0 ENDBLK
5 23
8 0
0 ENDSEC
)");
    auto reference = [](const std::string& h, const std::string& num_layer, const std::string& room_layer) {
        auto attrib = [&](const std::string& n, const std::string& layer, const std::string& tag) {
            return "0 ATTRIB\n5 " + h + n + "\n330 " + h + "0\n100 AcDbEntity\n8 " + layer +
                   "\n100 AcDbText\n10 0.0\n20 0.0\n30 0.0\n40 1.0\n1 v\n100 AcDbAttribute\n2 " + tag + "\n70 0\n";
        };
        return "0 INSERT\n5 " + h + "0\n100 AcDbEntity\n8 Walls\n100 AcDbBlockReference\n66 1\n2 TAGS\n10 0.0\n"
               "20 0.0\n30 0.0\n" + attrib("1", num_layer, "NUM") + attrib("2", room_layer, "ROOM") +
               "0 SEQEND\n5 " + h + "3\n330 " + h + "0\n100 AcDbEntity\n8 Walls\n";
    };
    // The layers each reference's attributes hold of their own (none: empty), NUM then ROOM; the
    // definition's layer in other letter case is the definition's.
    const std::vector<std::pair<std::string, std::string>> expected = {{"Walls", "0"}, {"", ""}, {"", "Notes"}};
    const std::string references = reference("3", "Walls", "0") + reference("4", "Doors", "Walls") +
                                   reference("5", "doors", "Notes");
    for (const auto& [acadver, version] :
         {std::pair{"AC1015", Version(Version::AC1015)}, std::pair{"AC1032", Version(Version::AC1032)}}) {
        SCOPED_TRACE(acadver);
        std::string file = file_with(acadver, references);
        file.insert(file.find("0\nSECTION\n2\nENTITIES"), blocks);
        auto drawing = dxf_read::read(file);
        ASSERT_TRUE(drawing.has_value()) << drawing.error().message();
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            std::vector<std::pair<std::string, std::string>> own;
            for (const auto& e : drawing->model) {
                const auto* ins = e->kind.get_if<Type::Insert>();
                ASSERT_NE(ins, nullptr);
                ASSERT_EQ(ins->attribs.size(), 2u);
                own.emplace_back(ins->attribs[0].props.layer.value_or(""), ins->attribs[1].props.layer.value_or(""));
            }
            EXPECT_EQ(own, expected);
            auto text = dxf_write::ascii(*drawing, version, false);
            ASSERT_TRUE(text.has_value());
            auto again = dxf_read::read(*text);
            ASSERT_TRUE(again.has_value()) << again.error().message();
            drawing = std::move(again);
        }
    }
}

// A multi-line attribute holds its own group 1 with the first line only and every line in the
// text object embedded after it; the reader once kept the first line and the writer lost the
// rest. Definitions and attributes keep every line, also through a write, in every release.
TEST(DxfKinds, MultiLineAttributesKeepEveryLine) {
    const std::string blocks = dxf_text(R"(0 SECTION
2 BLOCKS
0 BLOCK
5 20
8 0
2 NOTES
70 2
10 0.0
20 0.0
30 0.0
3 NOTES
0 ATTDEF
5 21
8 0
100 AcDbText
10 0.0
20 0.0
30 0.0
40 1.0
1 first
100 AcDbAttributeDefinition
3 Say
2 NOTE
70 0
101 Embedded Object
10 9.0
20 9.0
30 0.0
40 1.0
41 0.0
71 1
3 first\Pse
1 cond
7 Standard
0 ENDBLK
5 22
8 0
0 ENDSEC
)");
    const std::string_view reference = R"(0 INSERT
5 2A
100 AcDbEntity
8 0
100 AcDbBlockReference
66 1
2 NOTES
10 0.0
20 0.0
30 0.0
0 ATTRIB
5 2B
330 2A
100 AcDbEntity
8 0
100 AcDbText
10 1.0
20 2.0
30 0.0
40 1.0
1 one
100 AcDbAttribute
2 NOTE
70 0
280 1
101 Embedded Object
10 5.0
20 5.0
30 0.0
40 2.0
71 7
1 one\Ptwo \\P kept^Jthree
0 ATTRIB
5 2C
330 2A
100 AcDbEntity
8 0
100 AcDbText
10 1.0
20 2.0
30 0.0
40 1.0
1 plain
100 AcDbAttribute
2 NOTE
70 0
0 SEQEND
5 2D
330 2A
100 AcDbEntity
8 0
)";
    const std::string first = "one\ntwo \\P kept\nthree";
    for (const auto& [acadver, version] :
         {std::pair{"AC1015", Version(Version::AC1015)}, std::pair{"AC1032", Version(Version::AC1032)}}) {
        SCOPED_TRACE(acadver);
        std::string file = file_with(acadver, reference);
        file.insert(file.find("0\nSECTION\n2\nENTITIES"), blocks);
        auto drawing = dxf_read::read(file);
        ASSERT_TRUE(drawing.has_value()) << drawing.error().message();
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            ASSERT_EQ(drawing->model.len(), 1u);
            const auto* ins = (*drawing->model.begin())->kind.get_if<Type::Insert>();
            ASSERT_NE(ins, nullptr);
            ASSERT_EQ(ins->attribs.size(), 2u);
            EXPECT_EQ(ins->attribs[0].text.value, first);
            // The attribute's own groups place it, not the embedded object's.
            EXPECT_EQ(ins->attribs[0].text.insert, brivok_geom::Vec3(1.0, 2.0, 0.0));
            EXPECT_EQ(ins->attribs[0].text.height, 1.0);
            EXPECT_TRUE(ins->attribs[0].lock_position);
            EXPECT_EQ(ins->attribs[1].text.value, "plain");
            auto block = drawing->block("NOTES");
            ASSERT_TRUE(block);
            const auto* def = (*block->entities.begin())->kind.get_if<Type::AttDef>();
            ASSERT_NE(def, nullptr);
            EXPECT_EQ(def->text.value, "first\nsecond");
            EXPECT_EQ(def->prompt, "Say");
            EXPECT_EQ(def->text.insert, brivok_geom::Vec3());
            auto text = dxf_write::ascii(*drawing, version, false);
            ASSERT_TRUE(text.has_value());
            auto again = dxf_read::read(*text);
            ASSERT_TRUE(again.has_value()) << again.error().message();
            drawing = std::move(again);
        }
    }
}

// The backslashes of a multi-line value are its own: a backslash before a P, another
// backslash, a line break or at the end once came back as a break or was lost.
TEST(DxfKinds, MultiLineAttributeValuesKeepTheirBackslashes) {
    const std::string values[] = {"C:\\Pics\\new\nline2", "a\\\\b\nc", "end\\\nnext", "x\ny\\",
                                  "\\L kept\n\\"};
    for (const Version version : {Version(Version::AC1015), Version(Version::AC1032)}) {
        for (const std::string& value : values) {
            SCOPED_TRACE(value);
            brivok_doc::Drawing d;
            brivok_doc::entity::Attrib def;
            def.tag = "NOTE";
            def.text.value = value;
            def.text.height = 1.0;
            test::add_model(d, test::make(0x301, EntityKind::of<Type::AttDef>(def)));
            auto text = dxf_write::ascii(d, version, false);
            ASSERT_TRUE(text.has_value());
            auto again = dxf_read::read(*text);
            ASSERT_TRUE(again.has_value()) << again.error().message();
            ASSERT_EQ(again->model.len(), 1u);
            const auto* read = (*again->model.begin())->kind.get_if<Type::AttDef>();
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->text.value, value);
        }
    }
}

// Every record of the written ENTITIES section, each record's owner left out, and the handles
// of the records after the first (the writer's new ones).
Strings written_records(const brivok_doc::Drawing& d, Version v) {
    const brivok_dxf::TagList tags = test::write_tags(d, v);
    Strings out;
    std::size_t in_record = 0, records = 0;
    for (const brivok_dxf::Tag& t : test::section(tags, "ENTITIES")) {
        in_record = t.code == gc::kType ? 0 : in_record + 1;
        if (t.code == gc::kType) ++records;
        if (t.code == gc::kOwner && in_record == 2) continue;
        if (t.code == gc::kHandle && in_record == 1 && records > 1) continue;
        out.push_back(test::show(t));
    }
    return out;
}

// Kinds whose entity is more than one record, or whose record is not its own kind's: the whole
// section compared after a read and a write.
TEST(DxfKinds, KindsOfManyRecordsReadAndWrittenAgain) {
    const Case cases[] = {
        // A region with a hole: the outer loop's record carries the structure, the hole's record
        // is a further part, read as nothing and written again from the region.
        {"region", Type::Region, R"(0 LWPOLYLINE
5 2A
100 AcDbEntity
8 0
100 AcDbPolyline
90 3
70 1
10 0.0
20 0.0
10 4.0
20 0.0
10 0.0
20 4.0
1001 BRIVOK
1000 REGION
1002 {
1070 1
1000 LOOP
1070 0
1071 2
1010 1.0
1020 1.0
1030 0.0
1040 0.0
1010 2.0
1020 1.0
1030 0.0
1040 1.0
1002 }
0 LWPOLYLINE
100 AcDbEntity
8 0
100 AcDbPolyline
90 2
70 1
10 1.0
20 1.0
10 2.0
20 1.0
42 1.0
1001 BRIVOK
1000 REGIONPART
)", ""},
        // A closed 3D polyline and its run.
        {"3d polyline", Type::Polyline3d, R"(0 POLYLINE
5 2A
100 AcDbEntity
8 0
100 AcDb3dPolyline
66 1
10 0.0
20 0.0
30 0.0
70 9
0 VERTEX
100 AcDbEntity
8 0
100 AcDbVertex
100 AcDb3dPolylineVertex
10 1.0
20 2.0
30 3.0
70 32
0 VERTEX
100 AcDbEntity
8 0
100 AcDbVertex
100 AcDb3dPolylineVertex
10 4.0
20 5.0
30 6.0
70 32
0 SEQEND
100 AcDbEntity
8 0
)", ""},
        // A 2D polyline is read as a lightweight one: its widths, bulges and flags; the control
        // point of a spline frame is no vertex.
        {"2d polyline", Type::LwPolyline, R"(0 LWPOLYLINE
5 2A
100 AcDbEntity
8 0
100 AcDbPolyline
90 2
70 129
43 0.5
38 2.0
10 1.0
20 2.0
42 0.5
10 3.0
20 4.0
)", "", R"(0 POLYLINE
5 2A
100 AcDbEntity
8 0
100 AcDb2dPolyline
66 1
10 0.0
20 0.0
30 2.0
40 0.5
41 0.5
70 129
0 VERTEX
100 AcDbEntity
8 0
100 AcDbVertex
100 AcDb2dVertex
10 1.0
20 2.0
30 0.0
42 0.5
0 VERTEX
100 AcDbEntity
8 0
100 AcDbVertex
100 AcDb2dVertex
10 9.0
20 9.0
70 16
0 VERTEX
100 AcDbEntity
8 0
100 AcDbVertex
100 AcDb2dVertex
10 3.0
20 4.0
0 SEQEND
100 AcDbEntity
8 0
)"},
        // A polyface mesh of one face is that 3D face; a negative index hides the edge from its
        // vertex, and in a triangle the hidden third edge hides the fourth as well.
        {"polyface mesh", Type::Face3d, R"(0 3DFACE
5 2A
100 AcDbEntity
8 0
100 AcDbFace
10 0.0
20 0.0
30 0.0
11 1.0
21 0.0
31 0.0
12 1.0
22 1.0
32 1.0
13 1.0
23 1.0
33 1.0
70 12
)", "", R"(0 POLYLINE
5 2A
100 AcDbEntity
8 0
100 AcDbPolyFaceMesh
66 1
70 64
71 3
72 1
0 VERTEX
100 AcDbEntity
8 0
10 0.0
20 0.0
30 0.0
70 192
0 VERTEX
100 AcDbEntity
8 0
10 1.0
20 0.0
30 0.0
70 192
0 VERTEX
100 AcDbEntity
8 0
10 1.0
20 1.0
30 1.0
70 192
0 VERTEX
100 AcDbEntity
8 0
70 128
71 1
72 2
73 -3
0 SEQEND
100 AcDbEntity
8 0
)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [acadver, version, text] :
             {std::tuple{"AC1015", Version(Version::AC1015), c.oldest},
              std::tuple{"AC1032", Version(Version::AC1032), c.newest.empty() ? c.oldest : c.newest}}) {
            SCOPED_TRACE(acadver);
            auto drawing = dxf_read::read(file_with(acadver, c.given.empty() ? text : c.given));
            ASSERT_TRUE(drawing.has_value()) << drawing.error().message();
            ASSERT_EQ(drawing->model.len(), 1u);
            EXPECT_EQ((*drawing->model.begin())->kind.type(), c.kind);
            EXPECT_EQ(written_records(*drawing, version), lines_of(text));
        }
    }
}

}  // namespace
}  // namespace brivok_io
