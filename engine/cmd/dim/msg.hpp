// The texts of the dimension commands: prompts, echoes and parameter refusals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brivok_engine::cmd::annotate::msg {

// ---- the text sub-prompts ----
inline constexpr std::string_view kEnterText = "Enter dimension text (<> = measurement)";
inline constexpr std::string_view kTextAngle = "Specify angle of dimension text";

// ---- linear and aligned ----
inline constexpr std::string_view kFirstExtOrigin = "Specify first extension line origin";
inline constexpr std::string_view kSecondExtOrigin = "Specify second extension line origin";
// The chained dimensions' own question: a further second origin, one after another.
inline constexpr std::string_view kChainExtOrigin = "Specify a second extension line origin";
inline constexpr std::string_view kSelectObjectDefault = "select object";
inline constexpr std::string_view kSelectObjectToDim = "Select object to dimension";
inline constexpr std::string_view kDimLineLocation = "Specify dimension line location";
inline constexpr std::string_view kDimLineAngle = "Specify angle of dimension line";
inline constexpr std::string_view kCannotDimension = "Object cannot be dimensioned this way.";
inline constexpr std::string_view kDimensionText = "Dimension text = ";

// ---- angular ----
inline constexpr std::string_view kSelectArcCircleLine = "Select arc, circle, line";
inline constexpr std::string_view kSpecifyVertexDefault = "specify vertex";
inline constexpr std::string_view kSelectSecondLine = "Select second line";
inline constexpr std::string_view kAngleVertex = "Specify angle vertex";
inline constexpr std::string_view kFirstAngleEnd = "Specify first angle endpoint";
inline constexpr std::string_view kSecondAngleEnd = "Specify second angle endpoint";
inline constexpr std::string_view kArcLineLocation = "Specify dimension arc line location";
inline constexpr std::string_view kQuadrant = "Specify quadrant";
inline constexpr std::string_view kSelectFitting = "Select an arc, circle or line.";
inline constexpr std::string_view kLinesNeedTwo = "`lines` needs two line handles";
inline constexpr std::string_view kNotTwoLines = "objects must be two non-parallel lines";
inline constexpr std::string_view kNotAnArc = "object is not an arc";
inline constexpr std::string_view kVertexDiffers = "`p1` and `p2` must differ from `vertex`";
inline constexpr std::string_view kEndAtVertex = "An angle end point must differ from the vertex.";

// ---- arc length ----
inline constexpr std::string_view kSelectArcOrSegment = "Select arc or polyline arc segment";
inline constexpr std::string_view kArcLenLocation = "Specify arc length dimension location";
inline constexpr std::string_view kFirstArcPoint = "Specify first point for arc length dimension";
inline constexpr std::string_view kSecondArcPoint = "Specify second point for arc length dimension";
inline constexpr std::string_view kSelectAnArc = "Select an arc.";
inline constexpr std::string_view kPointsDiffer = "The two points must be different.";
inline constexpr std::string_view kArcHandleRequired = "`handle` of an arc is required";

// ---- radius, diameter and ordinate ----
inline constexpr std::string_view kSelectArcOrCircle = "Select arc or circle";
inline constexpr std::string_view kNotCircleOrArcSelected = "Object selected is not a circle or arc.";
inline constexpr std::string_view kCircleHandleRequired = "`handle` of a circle/arc, or {center, point}";
inline constexpr std::string_view kNotCircleOrArc = "object is not a circle or arc";
inline constexpr std::string_view kPointDiffers = "`point` must differ from `center`";
inline constexpr std::string_view kFeatureLocation = "Specify feature location";
inline constexpr std::string_view kLeaderEndpoint = "Specify leader endpoint";

// ---- continued and baseline ----
inline constexpr std::string_view kNoLinearDim = "no linear dimension";
inline constexpr std::string_view kNoLinearDimToContinue = "no linear dimension to continue";
inline constexpr std::string_view kNoLinearDimEcho = "No linear dimension to continue. Create one with DIMLINEAR first.";

// ---- editing dimensions ----
inline constexpr std::string_view kSelectDimensions = "select dimensions";
inline constexpr std::string_view kAngleRequired = "`angle` (degrees) is required";
inline constexpr std::string_view kAngleNumber = "`angle` must be a number (degrees)";
inline constexpr std::string_view kSelectDimension = "Select dimension";
inline constexpr std::string_view kNotADimension = "Object selected is not a dimension.";
inline constexpr std::string_view kNewTextLocation = "Specify new location for dimension text";
inline constexpr std::string_view kAngleForText = "Specify angle for dimension text";
inline constexpr std::string_view kEditType = "Enter type of dimension editing";
inline constexpr std::string_view kNewText = "Enter new dimension text";
inline constexpr std::string_view kObliqueAngle = "Enter obliquing angle (press ENTER for none)";
inline constexpr std::string_view kInvalidKeyword = "Invalid option keyword.";
inline constexpr std::string_view kNoDimsSelected = "No dimensions selected.";

// ---- spacing ----
inline constexpr std::string_view kBaseDimension = "Select base dimension";
inline constexpr std::string_view kDimsToSpace = "Select dimensions to space";
inline constexpr std::string_view kEnterValue = "Enter value";
inline constexpr std::string_view kSelectADimension = "Select a dimension.";
inline constexpr std::string_view kNonNegativeOrAuto = "Requires a non-negative number or Auto.";

// ---- jogs ----
inline constexpr std::string_view kCenterOverride = "Specify center location override";
inline constexpr std::string_view kJogLocation = "Specify jog location";
inline constexpr std::string_view kJogLocationOrEnter = "Specify jog location (or press ENTER)";
inline constexpr std::string_view kSelectJogToRemove = "Select jog to remove";
inline constexpr std::string_view kSelectDimToJog = "Select dimension to add jog";
inline constexpr std::string_view kSelectLinearDim = "Select a linear or aligned dimension.";
inline constexpr std::string_view kJoggedHandleRequired = "`handle` of an arc or circle is required";
inline constexpr std::string_view kAtDiffersFromCentre = "`at` must differ from the centre";
inline constexpr std::string_view kLocationAtCentre = "The dimension line location must differ from the centre.";
inline constexpr std::string_view kJogLineHandleRequired = "`handle` of a linear or aligned dimension is required";
inline constexpr std::string_view kNotADimensionParam = "not a dimension";
inline constexpr std::string_view kOnlyLinearJog = "only linear and aligned dimensions take a jog";

// ---- inspection ----
inline constexpr std::string_view kInspectShape = "Enter inspection shape";
inline constexpr std::string_view kInspectLabel = "Enter label (press ENTER for none)";
inline constexpr std::string_view kInspectRate = "Enter inspection rate";

// ---- breaks ----
inline constexpr std::string_view kBreakDimension = "Select dimension to add/remove break";
inline constexpr std::string_view kFirstBreakPoint = "Specify first break point";
inline constexpr std::string_view kSecondBreakPoint = "Specify second break point";
inline constexpr std::string_view kObjectToBreak = "Select object to break dimension";
inline constexpr std::string_view kBreakPointsDiffer = "`first` and `second` must differ";
inline constexpr std::string_view kNoCurrentSpace = "no current space";

// ---- quick dimension ----
inline constexpr std::string_view kSelectGeometry = "Select geometry to dimension";
inline constexpr std::string_view kRemoveObjects = "Remove objects";
inline constexpr std::string_view kDimLinePosition = "Specify dimension line position";
inline constexpr std::string_view kNewDatum = "Select new datum point";
inline constexpr std::string_view kPointToRemove = "Indicate dimension point to remove";
inline constexpr std::string_view kPointToAdd = "Indicate dimension point to add";
inline constexpr std::string_view kAssocPriority = "Associative dimension priority";
inline constexpr std::string_view kTwoDistinctPoints = "select objects with at least two distinct points";
inline constexpr std::string_view kPointsToDimension = "select objects with points to dimension";
inline constexpr std::string_view kCirclesForRadial = "select circles or arcs for radius or diameter dimensions";

// ---- override ----
inline constexpr std::string_view kVariableToOverride = "Enter dimension variable name to override";
inline constexpr std::string_view kClearOverrides = "Clear overrides";

// ---- continued and baseline dimensions ----
inline constexpr std::string_view kPointsRequired = "`points` is required";
inline constexpr std::string_view kPointsList = "`points` must be a list of points";
// "at most {max} `points` per call"
std::string at_most_points(std::size_t max);

// ---- editing dimensions (formatted) ----
// "{n} dimension(s) changed."
std::string dims_changed(std::size_t n);
// "unknown mode `{mode}` (home, new, rotate, oblique)"
std::string unknown_edit_mode(std::string_view mode);

// "unknown shape `{shape}` (round, angular, none)"
std::string unknown_inspect_shape(std::string_view shape);

// ---- quick dimension and override (formatted) ----
// "{n} dimension(s) created."
std::string dims_created(std::size_t n);
// "Enter new value for dimension variable {name}"
std::string new_value_for(std::string_view name);
// "Unknown dimension variable \"{name}\"." (the name cut as a given value)
std::string unknown_variable(std::string_view name);
// "Values not taken: {names}." (the names as typed, joined by ", ")
std::string values_not_taken(std::string_view names);

// "unknown mode `{mode}` (auto, manual, remove)"
std::string unknown_break_mode(std::string_view mode);

// ---- spacing (refusals) ----
inline constexpr std::string_view kBaseRequired = "`base` dimension is required";
inline constexpr std::string_view kBaseNotDimension = "`base` is not a dimension";
inline constexpr std::string_view kBaseNotLinear = "base must be a linear or aligned dimension";
// "{n} dimension(s) spaced."
std::string spaced(std::size_t n);

// ---- association ----
// "{associated} of {total} dimension(s) associated."
std::string associated(std::size_t associated, std::size_t total);
// "{n} disassociated."
std::string disassociated(std::size_t n);

// "at most {n} crossing tests per call"
std::string crossing_tests(std::uint64_t n);
// "at most {n} breaks per dimension (a saved file keeps no more)"
std::string breaks_limit(std::size_t n);

// "at most {n} harvested points per call"
std::string harvested_limit(std::size_t n);
// "at most {n} distinct points per call"
std::string distinct_limit(std::size_t n);
// "at most {n} objects per call"
std::string objects_limit(std::size_t n);
// "unknown mode `{mode}` (continuous, staggered, baseline, ordinate, radius, diameter)"
std::string unknown_qdim_mode(std::string_view mode);

}  // namespace brivok_engine::cmd::annotate::msg
