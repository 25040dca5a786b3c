// The message texts of the modify and object-edit commands, in one place: parameter messages
// (wrapped in `cmd::bad` of the command id) and plain refusals (`modify2::other`). Texts that
// other families share with them (the locked-layer refusal of one picked object, the MAXARRAY
// limit) are in engine/cmd/kit/msg.hpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brivok_engine::cmd::modify::msg {

// ---- the transform commands (parameter messages) ----
inline constexpr std::string_view kFactorPositive = "factor must be positive";
inline constexpr std::string_view kMirrorPointsCoincide = "mirror line points coincide";

// ---- the select-then-act machine (plain refusals and echoes) ----
inline constexpr std::string_view kAngleOrPoint = "Requires an angle or point.";
inline constexpr std::string_view kPositiveNumber = "Requires a positive number.";
inline constexpr std::string_view kPointsMustDiffer = "The two points must differ.";
inline constexpr std::string_view kMirrorPointsMustDiffer = "Mirror line points must differ.";
inline constexpr std::string_view kCopyingSelection = "Rotating/scaling a copy of the selected objects.";

// ---- STRETCH ----
inline constexpr std::string_view kWindowRequired = "`window` [[x,y],[x,y]] is required";
inline constexpr std::string_view kWindowCorners = "window needs 2 corners";
inline constexpr std::string_view kDisplacementOutOfReach = "the displacement must be at most 1e12 in x and y";
inline constexpr std::string_view kDisplacementTooLarge = "The displacement is too large.";
inline constexpr std::string_view kStretchSelect = "Select objects to stretch by crossing-window or crossing-polygon...";
inline constexpr std::string_view kStretchNoPolygon =
    "Polygon and fence selection are not available yet in STRETCH; use a crossing window.";

// ---- OFFSET (parameter messages, then plain refusals and echoes; the handle and option-keyword
// texts serve TRIM and EXTEND too) ----
inline constexpr std::string_view kHandleRequired = "`handle` is required";
inline constexpr std::string_view kDistanceOutOfReach = "`distance` must be at most 1e12";
inline constexpr std::string_view kCannotOffsetParam = "cannot offset that object";
inline constexpr std::string_view kLayerOption = "`layer` is \"source\" or \"current\"";
inline constexpr std::string_view kPositiveDistance = "Requires a positive distance.";
inline constexpr std::string_view kDistanceTooLarge = "The distance is too large.";
inline constexpr std::string_view kInvalidOptionKeyword = "Invalid option keyword.";
inline constexpr std::string_view kInvalidPoint = "Invalid point.";
inline constexpr std::string_view kCannotOffset = "Cannot offset that object.";

// ---- JOIN ----
inline constexpr std::string_view kJoinTwoObjects = "Select at least two objects to join.";
inline constexpr std::string_view kNotConnected = "Objects are not connected.";
inline constexpr std::string_view kNotConnectedEndToEnd = "Objects are not connected end to end.";
inline constexpr std::string_view kPartOfPolyline =
    "Only part of a polyline connects; join it whole or explode it first.";
inline constexpr std::string_view kObjectLocked = "An object is on a locked layer.";
inline constexpr std::string_view kCannotJoinSpline = "Cannot join these objects into a spline.";

// ---- trim and extend of ellipses and splines ----
inline constexpr std::string_view kCannotTrim = "Cannot trim that object.";
inline constexpr std::string_view kEllipseTwoCuts = "Ellipse must intersect cutting edges at two or more points.";
inline constexpr std::string_view kNoCuttingEdge = "Object does not intersect a cutting edge.";
inline constexpr std::string_view kInvalidSpline = "Invalid spline.";
inline constexpr std::string_view kSplineTwoCuts = "Spline must intersect cutting edges at two or more points.";
inline constexpr std::string_view kCannotTrimSpline = "Cannot trim that spline.";
inline constexpr std::string_view kCannotExtend = "Cannot extend that object.";
inline constexpr std::string_view kClosedEllipse = "Cannot extend a closed ellipse.";
inline constexpr std::string_view kNoEdge = "Object does not intersect an edge.";
inline constexpr std::string_view kClosedSpline = "Cannot extend a closed spline.";
inline constexpr std::string_view kNoDirection = "The spline has no direction at that end.";
inline constexpr std::string_view kCannotExtendSpline = "Cannot extend that spline.";

// ---- FILLET and CHAMFER ----
inline constexpr std::string_view kLinesParallel = "Lines are parallel.";
inline constexpr std::string_view kChamferLinesOnly =
    "CHAMFER works on lines (and polylines with the Polyline option); it cannot chamfer arcs, circles, ellipses or "
    "splines.";
inline constexpr std::string_view kChamferAngleFit = "The chamfer angle does not fit this corner.";
inline constexpr std::string_view kRadiusTooLarge = "Radius is too large.";
inline constexpr std::string_view kChamferTooLarge = "The chamfer distances are too large.";
inline constexpr std::string_view kFilletKinds =
    "Fillet works on lines, arcs, circles, elliptical arcs and splines (and polylines with the Polyline option).";
inline constexpr std::string_view kFilletItself = "Cannot fillet an object to itself.";
inline constexpr std::string_view kRadiusNotNegative = "The fillet radius must be zero or more.";
inline constexpr std::string_view kNoIntersection = "The objects do not intersect.";
inline constexpr std::string_view kNoFilletFits = "No fillet of that radius fits these objects.";
inline constexpr std::string_view kSelect2dPolyline = "Select a 2D polyline.";
inline constexpr std::string_view kPolylinePair = "A polyline fillets or chamfers with a line, or with another segment of itself.";
inline constexpr std::string_view kSelectTwoSegments = "Select two segments.";
inline constexpr std::string_view kTwoDifferentSegments = "Select two different segments of the polyline.";
inline constexpr std::string_view kSegmentsAdjacent = "The segments must be adjacent or separated by one segment.";
inline constexpr std::string_view kStraightSegments = "Fillet and chamfer work on straight polyline segments.";
inline constexpr std::string_view kSegmentsParallel = "The segments are parallel.";
inline constexpr std::string_view kSelectSegment = "Select a polyline segment.";
inline constexpr std::string_view kEndSegment = "A line fillets or chamfers with an end segment of an open polyline.";
inline constexpr std::string_view kLineOtherSpace = "The line lies in another space than the polyline.";
inline constexpr std::string_view kObjectsOtherSpaces = "The objects lie in different spaces.";
inline constexpr std::string_view kLineOtherHeight = "The line does not lie level at the polyline's height.";
inline constexpr std::string_view kParallelOrInLine = "The segments are parallel or in line.";
inline constexpr std::string_view kKeptEnd = "The segments meet at a kept end; nothing to cut.";
// Parameter messages.
inline constexpr std::string_view kH1Required = "`h1` is required";
inline constexpr std::string_view kH2Required = "`h2` is required";
inline constexpr std::string_view kPolylineRequired = "`handle` (polyline) is required";
inline constexpr std::string_view kLengthAngle = "`length` (>= 0) and `angle` (degrees, 0 to 180) go together";
// The machine.
inline constexpr std::string_view kNonNegativeDistance = "Requires a non-negative distance.";
inline constexpr std::string_view kInvalidOption = "Invalid option keyword.";
inline constexpr std::string_view kAngleRange = "Requires an angle from 0 to 180 degrees.";
// ---- BREAK ----
inline constexpr std::string_view kCannotBreak = "Cannot break that object.";
inline constexpr std::string_view kFullArc = "Arc cannot be full 360 degrees.";
inline constexpr std::string_view kSpecifySecondBreak = "Specify second break point";
inline constexpr std::string_view kSpecifyFirstBreak = "Specify first break point";
inline constexpr std::string_view kFirstPoint = "First point";
inline constexpr std::string_view kSelectObject = "Select object";

// ---- trim and extend of lines, arcs, circles and polylines ----
inline constexpr std::string_view kCircleTwoCuts = "Circle must intersect cutting edges at two or more points.";
inline constexpr std::string_view kPolylineTwoCuts = "Polyline must intersect cutting edges at two or more points.";
inline constexpr std::string_view kEndArc =
    "The end segment is an arc; explode the polyline or use an open line end.";

// ---- TRIM and EXTEND: parameters (`cmd::bad`), refusals, prompts and echoes ----
inline constexpr std::string_view kEdgeModeParam = "`edgeMode` must be \"extend\" or \"none\"";
inline constexpr std::string_view kFenceParam = "`fence` needs two or more points [[x,y], ...]";
inline constexpr std::string_view kCrossingParam = "`crossing` needs two corners [[x,y], [x,y]]";
inline constexpr std::string_view kNoObjectsFound = "No objects found.";
inline constexpr std::string_view kPickToTrim = "Select object to trim or shift-select to extend";
inline constexpr std::string_view kPickToExtend = "Select object to extend or shift-select to trim";
inline constexpr std::string_view kSelectObjectsOr = "Select objects or";
inline constexpr std::string_view kSelectAll = "select all";
inline constexpr std::string_view kFirstFencePoint = "Specify first fence point";
inline constexpr std::string_view kNextFencePoint = "Specify next fence point";
inline constexpr std::string_view kFirstCorner = "Specify first corner";
inline constexpr std::string_view kOppositeCorner = "Specify opposite corner";
inline constexpr std::string_view kTrimModeOption = "Enter a trim mode option";
inline constexpr std::string_view kExtendModeOption = "Enter an extend mode option";
inline constexpr std::string_view kProjectionOption = "Enter a projection option";
inline constexpr std::string_view kEdgeExtensionOption = "Enter an implied edge extension mode";
inline constexpr std::string_view kSelectToEraseOr = "Select objects to erase or";
inline constexpr std::string_view kExit = "exit";
inline constexpr std::string_view kSelectCuttingEdges = "Select cutting edges ...";
inline constexpr std::string_view kSelectBoundaryEdges = "Select boundary edges ...";

// ---- LENGTHEN ----
inline constexpr std::string_view kCannotMeasure = "Cannot measure that object.";
inline constexpr std::string_view kLengthenSelect = "Select a line, arc, open polyline, elliptical arc or open spline.";
inline constexpr std::string_view kZeroLine = "Zero-length line.";
inline constexpr std::string_view kZeroEndSegment = "Zero-length end segment.";
inline constexpr std::string_view kAngleForArcs = "Angle options apply to arcs.";
inline constexpr std::string_view kNotPositive = "Lengthening would make the object zero length or negative.";
inline constexpr std::string_view kArcRange = "The new arc would be zero length or a full circle.";
inline constexpr std::string_view kLengthenClosedEllipse = "Cannot lengthen a closed ellipse.";
inline constexpr std::string_view kFullEllipse = "The new elliptical arc would be a full ellipse or longer.";
inline constexpr std::string_view kLengthenClosedSpline = "Cannot lengthen a closed spline.";
inline constexpr std::string_view kCannotLengthenSpline = "Cannot lengthen that spline.";
inline constexpr std::string_view kLengthenInvalidInput = "Invalid input.";
inline constexpr std::string_view kNeedDistance = "Requires a distance.";
inline constexpr std::string_view kNeedAngle = "Requires an angle.";
inline constexpr std::string_view kNeedPercentage = "Requires a positive percentage.";
inline constexpr std::string_view kNeedLength = "Requires a positive length.";
inline constexpr std::string_view kNoLengthenMode = "No lengthen mode.";

// ---- REVERSE, FLATTEN and CHSPACE ----
inline constexpr std::string_view kNoLayout = "No layout to move objects to.";
inline constexpr std::string_view kViewportNoSize = "The viewport has no height to scale by.";
inline constexpr std::string_view kViewportHandle = "`viewport` (object handle) is required";

// ---- NCOPY ----
inline constexpr std::string_view kReferenceRequired = "`handle` (block reference) is required";
inline constexpr std::string_view kSelectReference = "Select a block reference.";
inline constexpr std::string_view kNoNested = "The block reference has no nested objects.";
inline constexpr std::string_view kNothingNested = "Nothing nested there.";
inline constexpr std::string_view kNcopySettings = "Insert mode: Copy (nested objects are copied as independent objects).";
inline constexpr std::string_view kNestedTooMany =
    "The block reference nests too many block references to copy from (more than 1000000).";

// ---- ALIGN ----
inline constexpr std::string_view kThirdPairIgnored = "Third pair ignored (2D align).";

// ---- BLEND ----
inline constexpr std::string_view kContinuityTangent = "Continuity = Tangent";
inline constexpr std::string_view kContinuitySmooth = "Continuity = Smooth";
inline constexpr std::string_view kBlendSelect = "Select an open line, arc, polyline, ellipse arc or spline.";
inline constexpr std::string_view kBlendOpenCurve = "Select an open curve.";
inline constexpr std::string_view kEndsCoincide = "The ends coincide.";

// ---- TEXTEDIT ----
inline constexpr std::string_view kTextRequired = "`text` is required";
inline constexpr std::string_view kTextTooLong = "text is too long";
inline constexpr std::string_view kSelectAnnotation = "Select a text, mtext, attribute definition or dimension.";
inline constexpr std::string_view kSingleOrMultiple = "Enter Single or Multiple.";
inline constexpr std::string_view kAllUndone = "Everything has been undone";

// ---- OVERKILL (parameter messages; `given` is the value as JSON, quoted) ----
// "`ignore` must be a list of property names, got {given}"
std::string ignore_not_list(std::string_view given);
// "`ignore`: unknown property {given}"
std::string unknown_property(std::string_view given);

// ---- echoes and prompt defaults of the typed faces ----
// COPY's Array: "Requires an integer between 2 and {most} (MAXARRAY limits the size of the array)."
std::string copy_items_range(std::uint64_t most);
// A length or factor as a prompt default: four decimals.
std::string fixed4(double v);
// "Layout \"{name}\" not found." (`name` quoted as the messages quote a given text)
std::string layout_not_found(std::string_view name);
// "Current settings: Mode = {mode}, Radius = {radius:.4f}"
std::string fillet_settings(std::string_view mode, double radius);
// "({mode} mode) Current chamfer Length = {length:.4f}, Angle = {angle}"
std::string chamfer_length_settings(std::string_view mode, double length, std::string_view angle);
// "({mode} mode) Current chamfer Dist1 = {d1:.4f}, Dist2 = {d2:.4f}"
std::string chamfer_distance_settings(std::string_view mode, double d1, double d2);
// "{n} lines were filleted", "{n} lines were chamfered"
std::string lines_filleted(std::size_t n);
std::string lines_chamfered(std::size_t n);
// "Current length: {length:.4f}", with ", included angle: {degrees:.0f}" for an arc
std::string current_length(double length);
std::string current_length_angle(double length, double degrees);
// "Nested object: {type}"
std::string nested_object(std::string_view type);
// "Current settings: Erase source={Yes|No}  Layer={Current|Source}  OFFSETGAPTYPE=0"
std::string offset_settings(bool erase, bool current_layer);
// "{n} object(s) direction has been reversed.", "{n} object(s) flattened."
std::string reversed(std::size_t n);
std::string flattened(std::size_t n);
// "{n} object(s) changed from {from} space to {to} space."
std::string space_changed(std::uint64_t n, std::string_view from, std::string_view to);
// "{count} objects joined into 1 {noun}"
std::string joined_into(std::size_t count, std::string_view noun);
// "Current settings: Projection={projection}, Edge={edge}, Mode={mode}"
std::string trim_settings(std::string_view projection, std::string_view edge, std::string_view mode);

}  // namespace brivok_engine::cmd::modify::msg
