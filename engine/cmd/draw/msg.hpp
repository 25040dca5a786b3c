// The message texts of the drawing commands, in one place: parameter messages (wrapped in
// `cmd::bad` of the command id) and the plain messages of machines (`kit::message`). Texts that
// other families share with them are in engine/cmd/kit/msg.hpp.
#pragma once

#include <string_view>

namespace brivok_engine::cmd::draw::msg {

// ---- LINE ----
inline constexpr std::string_view kLinePointsRequired = "`points` [[x,y],...] (2 or more) is required";
inline constexpr std::string_view kLineTwoPoints = "need at least 2 points";
inline constexpr std::string_view kLineTwoDifferent = "need at least 2 different points";
inline constexpr std::string_view kPointOrKeyword = "Point or option keyword required.";
inline constexpr std::string_view kNoDeferredFromLast = "No tangent or perpendicular from the last point.";
inline constexpr std::string_view kNoTangentLine = "No tangent line through that point; pick another point.";
inline constexpr std::string_view kNoPerpendicularLine =
    "No perpendicular line through that point; pick another point.";

// ---- POINT ----
inline constexpr std::string_view kAtOrPoints = "`at` or `points` is required";

// ---- PLINE ----
inline constexpr std::string_view kVerticesTwo = "`vertices` needs at least 2 points";
// The JSON face never drops a vertex silently: {index from 0} and {key} of the bad element.
inline constexpr std::string_view kBadVertex = "element {} of `{}` is neither a point nor a vertex {{p, bulge, startWidth, endWidth}}";
// "Current line-width is {four decimals}"
inline constexpr std::string_view kCurrentWidth = "Current line-width is {:.4f}";
inline constexpr std::string_view kRequiresDistance = "Requires a distance.";
// A typed size beyond the range of a drawing.
inline constexpr std::string_view kDistanceBeyond = "The distance must be at most 1e12.";
// The polyline segment options.
inline constexpr std::string_view kRequiresAngle = "Requires an angle.";
inline constexpr std::string_view kIncludedAngleRange = "The included angle must be between 0 and 360 degrees.";
inline constexpr std::string_view kPositiveRadius = "Requires a positive radius.";
inline constexpr std::string_view kNonzeroRadius = "Requires a nonzero radius.";
inline constexpr std::string_view kRequiresDirection = "Requires a direction.";
inline constexpr std::string_view kPositiveLength = "Requires a positive length.";
inline constexpr std::string_view kInvalidArc = "Invalid arc for these values.";

// ---- ARC ----
inline constexpr std::string_view kArcForms = "give {p1,p2,p3}, {start,center,end} or {center,radius,start,end}";
inline constexpr std::string_view kCollinear = "points are collinear";
inline constexpr std::string_view kRadiusPositive = "`radius` must be positive";
inline constexpr std::string_view kNotAnArc = "these values do not define an arc";

// ---- the arc and circle value sequences ----
inline constexpr std::string_view kInvalidEndPoint = "Invalid end point.";
inline constexpr std::string_view kPointRequired = "Point required.";
inline constexpr std::string_view kNoCurveToContinue = "No line or arc to continue.";
inline constexpr std::string_view kPointOrValue = "Point or value required.";
inline constexpr std::string_view kDistanceOrPoint = "Requires numeric distance or a point.";
inline constexpr std::string_view kInvalidArcOrCircle = "Invalid arc or circle for these values.";

// ---- the arc variants and arc continuation ----
inline constexpr std::string_view kGiveStart = "give start with center and/or end (see params)";
inline constexpr std::string_view kStartCenterNeeds = "start+center needs `end`, `angle` or `length`";
inline constexpr std::string_view kStartEndNeeds = "start+end needs `angle`, `direction` or `radius`";
inline constexpr std::string_view kNothingToContinue = "no line or arc to continue from";
inline constexpr std::string_view kEndOnTangent = "end point is on the tangent line";

// ---- CIRCLE and its variants ----
inline constexpr std::string_view kCircleForms = "give {center, radius} or {p1, p2[, p3]}";
inline constexpr std::string_view kCircleVariantForms = "give {center, diameter}, {p1, p2} or {p1, p2, p3}";
inline constexpr std::string_view kRadiusOrDiameter = "`radius` or `diameter` is required";
inline constexpr std::string_view kCircleRadiusPositive = "radius must be positive";
inline constexpr std::string_view kInvalidPoint = "Invalid point.";
inline constexpr std::string_view kDistanceOrSecondPoint = "Requires numeric distance or second point.";
inline constexpr std::string_view kPositiveNonzero = "Value must be positive and nonzero.";
inline constexpr std::string_view kNotTangentObject = "Select a line, circle, arc or polyline segment.";
inline constexpr std::string_view kNoCircle = "Circle does not exist.";
inline constexpr std::string_view kSelectObject = "Select an object.";

// ---- TEXT ----
inline constexpr std::string_view kTextRequired = "`text` is required";
inline constexpr std::string_view kHeightPositive = "height must be positive";
inline constexpr std::string_view kUnknownJustification = "unknown justification";
inline constexpr std::string_view kPositiveHeight = "Requires a positive height.";
// An aligned or fit text is spread between two points of its baseline.
inline constexpr std::string_view kBaselineEndsDiffer = "The endpoints of the baseline must differ.";

// ---- MTEXT and its options ----
inline constexpr std::string_view kNoTextStyle = "no text style \"{}\"";
inline constexpr std::string_view kJustifyCodes = "`justify` must be TL, TC, TR, ML, MC, MR, BL, BC or BR";
inline constexpr std::string_view kLineSpacingRange = "`lineSpacing` must be from 0.25 to 4";
inline constexpr std::string_view kTextBoxTooLarge = "the text box must be at most 1e12 wide and high";
inline constexpr std::string_view kColumnsType = "`columns.type` must be static or dynamic";
inline constexpr std::string_view kColumnsWidth = "columns need a `width` (the width of one column)";
inline constexpr std::string_view kColumnsHeight = "columns need a positive `height`";
// "`{key}` must be a number"
inline constexpr std::string_view kMustBeNumber = "`{}` must be a number";
inline constexpr std::string_view kListStyles = "`list` must be bullet, number, lower or upper";
inline constexpr std::string_view kAlignValues = "`align` must be left, center, right, justify or distributed";
inline constexpr std::string_view kTabsNumbers = "`tabs` must be an array of numbers";
inline constexpr std::string_view kInvalidOptionKeyword = "Invalid option keyword.";
inline constexpr std::string_view kLineSpacingFactor = "Requires a factor between 0.25x and 4x, or a distance.";
inline constexpr std::string_view kCannotFindStyle = "Cannot find text style \"{}\".";
inline constexpr std::string_view kNonNegativeWidth = "Requires a non-negative width.";
inline constexpr std::string_view kPositiveValue = "Requires a positive value.";
inline constexpr std::string_view kColumnCount = "Requires a whole number of columns from 1 to 100.";
inline constexpr std::string_view kGutterWidth = "Requires a gutter width of 0 or more.";
inline constexpr std::string_view kColumnsDontFit = "The columns and gutters don't fit in the total width.";
inline constexpr std::string_view kTextBoxSize = "The text box must be at most 1e12 wide and high.";
// "Text styles: {names joined by ", "}"
inline constexpr std::string_view kTextStyles = "Text styles: {}";

// ---- RECTANG ----
inline constexpr std::string_view kChamferDistances = "`chamfer` distances must be zero or positive";
inline constexpr std::string_view kDimensionsPair = "dimensions: [length, width]";
inline constexpr std::string_view kAreaPositive = "area must be positive";
inline constexpr std::string_view kAreaNeedsSide = "area needs `length` or `breadth`";
inline constexpr std::string_view kRectangleNoArea = "rectangle has no area";
inline constexpr std::string_view kRectangleNoAreaTyped = "The rectangle has no area.";
inline constexpr std::string_view kRequiresNumber = "Requires a number.";
inline constexpr std::string_view kValueMustBePositive = "Value must be positive.";

// ---- POLYGON ----
inline constexpr std::string_view kSidesRange = "sides must be 3..1024";
inline constexpr std::string_view kEdgeTwoPoints = "edge needs 2 points";
inline constexpr std::string_view kEdgeEndsDiffer = "edge endpoints must differ";
inline constexpr std::string_view kSidesInteger = "Requires an integer between 3 and 1024.";
inline constexpr std::string_view kDistanceOrPointPolygon = "Requires numeric distance or point.";

// ---- DONUT ----
inline constexpr std::string_view kInsideLarger = "`inside` must not be larger than `outside`";

// ---- DIVIDE and MEASURE ----
inline constexpr std::string_view kHandleRequiredDivide = "`handle` is required";
inline constexpr std::string_view kSegmentsRequired = "`segments` (2..32767) is required";
inline constexpr std::string_view kSegmentsRange = "segments must be 2..32767";
inline constexpr std::string_view kLengthNotTiny = "length must be positive (and not tiny)";
inline constexpr std::string_view kCannotDivide = "Cannot divide/measure that object.";
inline constexpr std::string_view kInvalidInput = "Invalid input.";
inline constexpr std::string_view kSegmentsInteger = "Requires an integer between 2 and 32767.";

// ---- 3DPOLY ----
inline constexpr std::string_view kPoly3dPoints = "`points` needs 2 or more [x,y,z] points";
// The JSON face never drops a vertex silently: {index from 0} of the bad element.
inline constexpr std::string_view kPoly3dBadVertex = "element {} of `points` is not a point [x, y, z] or {{x, y, z}}";

// ---- CENTERMARK and CENTERLINE ----
inline constexpr std::string_view kHandleOrHandles = "`handle` or `handles` is required";
inline constexpr std::string_view kSelectCircleOrArc = "Select a circle or arc.";
inline constexpr std::string_view kSelectLine = "Select a line.";
inline constexpr std::string_view kNoCenterLine = "The lines do not define a center line.";

// ---- REVCLOUD ----
inline constexpr std::string_view kCloudSources = "give {p1, p2}, {points}, {freehand} or {handle}";
inline constexpr std::string_view kTooManyPoints = "too many points";
inline constexpr std::string_view kBoundaryNeedsArea = "the boundary needs an area";
inline constexpr std::string_view kSelectClosedOutline = "Select a closed polyline, circle, ellipse or closed spline.";
inline constexpr std::string_view kObjectNoArea = "The object has no area.";
inline constexpr std::string_view kCloudNeedsThreePoints =
    "The revision cloud needs at least three points enclosing an area.";
inline constexpr std::string_view kCloudFinished = "Revision cloud finished.";

// ---- WIPEOUT ----
inline constexpr std::string_view kWipeoutSources = "`points` (3 or more) or `handle` is required";
inline constexpr std::string_view kWipeoutArea = "need 3+ points enclosing an area";
inline constexpr std::string_view kFramesMode = "Frames mode must be ON, OFF or Display.";
inline constexpr std::string_view kSelectClosedPolyline = "Select a closed polyline.";
inline constexpr std::string_view kPolylineClosedThree = "The polyline must be closed with at least three vertices.";
inline constexpr std::string_view kNoArcSegments = "Polylines with arc segments cannot be used for wipeouts.";
inline constexpr std::string_view kWipeoutNeedsArea = "A wipeout needs three or more points enclosing an area.";

// ---- MLINE ----
inline constexpr std::string_view kMlinePoints = "`points` (2 or more) is required";
inline constexpr std::string_view kMlineDistinct = "need 2 or more distinct points";
inline constexpr std::string_view kMlineJustification = "justification must be top, zero or bottom";
inline constexpr std::string_view kMlineScaleRange = "scale is out of range";
// "Cannot find multiline style "{name}"."
inline constexpr std::string_view kNoMlineStyle = "Cannot find multiline style \"{}\".";
inline constexpr std::string_view kSelectMultiline = "Select a multiline.";
// "Current settings: Justification = {Top}, Scale = {two decimals}, Style = {name}"
inline constexpr std::string_view kMlineSettings = "Current settings: Justification = {}, Scale = {:.2f}, Style = {}";
inline constexpr std::string_view kEnterJustification = "Enter Top, Zero or Bottom.";
// "Loaded multiline styles: {names joined by ", "}"
inline constexpr std::string_view kLoadedMlineStyles = "Loaded multiline styles: {}";

// ---- MLSTYLE ----
inline constexpr std::string_view kStyleName = "style names have up to 31 characters and none of <>/\\\":;?*|,=`";
inline constexpr std::string_view kRenameName = "`rename` needs a name of up to 31 characters";
// "The STANDARD and the current multiline style can't be deleted ({stored name})."
inline constexpr std::string_view kStyleProtected = "The STANDARD and the current multiline style can't be deleted ({}).";
inline constexpr std::string_view kStyleInUseDelete = "Multiline style {} is in use and can't be deleted.";
inline constexpr std::string_view kStandardRename = "The STANDARD multiline style can't be renamed.";
inline constexpr std::string_view kStyleExists = "A multiline style named {} already exists.";
inline constexpr std::string_view kStyleInUseRename = "Multiline style {} is in use and can't be renamed.";
inline constexpr std::string_view kStyleInUseChange =
    "Multiline style {} is in use: its elements and properties can't be changed.";
inline constexpr std::string_view kElementsArray = "`elements` must be an array";
// "a style has 1 to {16} elements"
inline constexpr std::string_view kElementCount = "a style has 1 to {} elements";
inline constexpr std::string_view kElementOffset = "each element needs a finite `offset`";
// "unknown colour {JSON text of the value}"
inline constexpr std::string_view kUnknownColour = "unknown colour {}";
inline constexpr std::string_view kUnknownFill = "unknown fill colour {}";
// "`{key}` must be an object"
inline constexpr std::string_view kMustBeObject = "`{}` must be an object";
inline constexpr std::string_view kCapAngles = "cap angles must be 10..170 degrees";
// "`{startCaps}.{line}` must be true or false"
inline constexpr std::string_view kCapFlag = "`{}.{}` must be true or false";
inline constexpr std::string_view kElementLinetype = "an element's `linetype` must be a linetype name";
// A linetype the drawing does not hold: a file could not keep the element's name.
inline constexpr std::string_view kElementLinetypeNotLoaded = "linetype `{}` is not loaded (load it with LINETYPE)";

// ---- MLEDIT ----
inline constexpr std::string_view kToolParam = "`tool` must be one of CC OC MC CT OT MT CJ AV DV CS CA WA";
// "`{key}` (multiline handle) is required"
inline constexpr std::string_view kEnterTool = "Enter one of CC OC MC CT OT MT CJ AV DV CS CA WA.";
inline constexpr std::string_view kTwoDifferent = "Select two different multilines.";
inline constexpr std::string_view kFirstNoSegments = "The first multiline has no segments.";
inline constexpr std::string_view kSecondNoSegments = "The second multiline has no segments.";
inline constexpr std::string_view kParallel = "The multilines are parallel.";
inline constexpr std::string_view kNothingLeftFirst = "Nothing would be left of the first multiline.";
inline constexpr std::string_view kNothingLeftSecond = "Nothing would be left of the second multiline.";
inline constexpr std::string_view kMergedTee = "Merged tee is not available yet.";
inline constexpr std::string_view kCornerOpen = "Corner joints need open multilines.";
// A corner joint may delete one of the two, so both must lie in one space.
inline constexpr std::string_view kCornerSpaces = "Corner joints need multilines in the same space.";
inline constexpr std::string_view kTooManyVertices = "Too many vertices.";
inline constexpr std::string_view kVertexThere = "A vertex is already there.";
inline constexpr std::string_view kTooFewVertices = "The multiline has too few vertices to delete one.";
// A weld that splits gaps may leave more than a file keeps on one segment.
inline constexpr std::string_view kTooManyGaps = "A multiline segment holds at most 1000 gaps.";

// ---- RAY and XLINE ----
inline constexpr std::string_view kThroughEqualsBase = "through point equals base";
inline constexpr std::string_view kBaseRequired = "`base` is required";
inline constexpr std::string_view kDegenerateAngle = "degenerate angle";
inline constexpr std::string_view kInvalidDirection = "Invalid direction.";
inline constexpr std::string_view kSelectLineObject = "Select a line object.";
inline constexpr std::string_view kNonNegativeDistance = "Requires a non-negative distance.";
inline constexpr std::string_view kInvalidAngle = "Invalid angle.";
inline constexpr std::string_view kNoLineSelected = "No line selected.";

// ---- ELLIPSE and its variants ----
inline constexpr std::string_view kRatioRange = "ratio must be in (0, 1] and major non-zero";
inline constexpr std::string_view kDegenerateEllipse = "degenerate ellipse";
inline constexpr std::string_view kRatioTooSmall = "the axis ratio must be at least 1e-9";
inline constexpr std::string_view kRotationRange = "Requires an angle between 0 and 89.4 degrees.";

// ---- SPLINE, its options and spline.cv ----
inline constexpr std::string_view kFitTwoDifferent = "need 2+ different fit points";
inline constexpr std::string_view kFitOrControl = "`fit` or `control` points are required";
inline constexpr std::string_view kControlTwo = "need 2+ control points";
inline constexpr std::string_view kControlRequired = "`control` points are required";
inline constexpr std::string_view kKnotsValues = "`knots` must be \"chord\", \"sqrt\" or \"uniform\"";
inline constexpr std::string_view kToleranceSign = "`tolerance` must be zero or positive";
// "`{key}` must be a non-zero direction [dx, dy]"
inline constexpr std::string_view kStartTangentDirection = "`startTangent` must be a non-zero direction [dx, dy]";
inline constexpr std::string_view kEndTangentDirection = "`endTangent` must be a non-zero direction [dx, dy]";
inline constexpr std::string_view kObjectRequired = "`object` is required";
inline constexpr std::string_view kObjectHandleOrTrue = "`object` must be a handle or true";
inline constexpr std::string_view kNoPolylineToConvert =
    "no polyline to convert: give `object` a handle or select polylines";
// "Object {hex} not converted: {reason}."
inline constexpr std::string_view kObjectNotConverted = "Object {} not converted: {}.";
// "Object not converted: {reason}."
inline constexpr std::string_view kNotConverted = "Object not converted: {}.";
inline constexpr std::string_view kOneLocked = "1 object was on a locked layer.";
// "{count} object(s) converted to splines"
inline constexpr std::string_view kConverted = "{} object(s) converted to splines";
inline constexpr std::string_view kArcSegments = "it has arc segments";
inline constexpr std::string_view kNotPlanar = "it is not planar";
inline constexpr std::string_view kNotPolyline = "it is not a polyline";
inline constexpr std::string_view kVertexCount = "it has too few or too many vertices";
inline constexpr std::string_view kTooFewToClose = "it has too few vertices to close";
inline constexpr std::string_view kNonNegativeNumber = "Requires a non-negative number.";
inline constexpr std::string_view kTangentOnFitPoint = "The tangent point must differ from the fit point.";
inline constexpr std::string_view kPointOrAngle = "Requires a point or an angle.";
inline constexpr std::string_view kCvNotAvailable = "CV: not available yet";
inline constexpr std::string_view kDegreeRange = "Degree must be 1..10.";
// "{keyword}: use SPLINE for fit points."
inline constexpr std::string_view kUseSpline = "{}: use SPLINE for fit points.";

// ---- HELIX ----
inline constexpr std::string_view kHelixRange = "radii must be positive and turns in (0, 500]";
inline constexpr std::string_view kSizesOutOfRange = "sizes are out of range";
inline constexpr std::string_view kTurnsRange = "Turns must be in (0, 500].";
inline constexpr std::string_view kPositiveDistance = "Requires a positive distance.";

}  // namespace brivok_engine::cmd::draw::msg
