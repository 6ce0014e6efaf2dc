// "AI Real Math Suite" (host/RealMathSuite.h) and "AI Real Bezier Suite"
// (host/RealBezierSuite.h). Computed in double, handed over as 32-bit floats.
// A fault gives not-a-number, as the entries' own failure would.
//
//   AI Real Math Suite: DegreesToRadians, RadiansToDegrees, AddVectorToPoint, DirectionBetween,
//     DistanceBetween, VectorFromPolar
//   AI Real Bezier Suite: no entry the plug-in calls
#include <cmath>
#include <limits>
#include <numbers>

#include "simhost/suites/Entry.h"
#include "simhost/suites/SuiteCommon.h"

namespace simhost {

namespace {

// Fills output points when a fault strikes.
constexpr float kNotANumber = std::numeric_limits<float>::quiet_NaN();

Answer<float> RealAnswer(const HostState& state, double value) {
    // Narrowed before tracing, so the trace shows the float handed over, not the double.
    const auto result = static_cast<float>(value);
    return {result, Traced(state, [result] { return Real(result); })};
}

Answer<void> PointAnswer(const HostState& state, Point* point, Point value) {
    *point = value;
    return {Traced(state, [point] { return PointText(point); })};
}

Answer<float> DegreesToRadians(HostState& state, float degrees) {
    // Example: 180 degrees times pi/180 in double gives pi, handed over as 3.1415927.
    return RealAnswer(state, static_cast<double>(degrees) * (std::numbers::pi / 180.0));
}

Answer<float> RadiansToDegrees(HostState& state, float radians) {
    return RealAnswer(state, static_cast<double>(radians) * (180.0 / std::numbers::pi));
}

Answer<void> AddVectorToPoint(HostState& state, const Point* point, const Point* vector, Point* result) {
    // On a null argument nothing is written, and the trace says why.
    if (point == nullptr || vector == nullptr || result == nullptr) return {"bad arguments"};
    return PointAnswer(state, result, Point{point->x + vector->x, point->y + vector->y});
}

Answer<void> AddVectorToPointFailed(HostState& state, const Point* point, const Point* vector, Point* result) {
    // With a null result it falls back to the body, which reports the bad arguments, so a fault
    // never writes through null; otherwise both coordinates become NaN.
    if (result == nullptr) return AddVectorToPoint(state, point, vector, result);
    *result = Point{kNotANumber, kNotANumber};
    return {"nan (fault)"};
}

Answer<float> DirectionBetween(HostState& state, const Point* a, const Point* b) {
    // A null argument gives 0, not NaN. Example: from (0,0) to (0,1), atan2(1, 0) gives pi/2,
    // about 1.5707964.
    if (a == nullptr || b == nullptr) return {0.0f, "bad arguments"};
    return RealAnswer(state, std::atan2(static_cast<double>(b->y) - a->y, static_cast<double>(b->x) - a->x));
}

Answer<float> DistanceBetween(HostState& state, const Point* a, const Point* b) {
    // Example: from (0,0) to (3,4), hypot gives 5.
    if (a == nullptr || b == nullptr) return {0.0f, "bad arguments"};
    return RealAnswer(state, std::hypot(static_cast<double>(b->x) - a->x, static_cast<double>(b->y) - a->y));
}

Answer<void> VectorFromPolar(HostState& state, float length, float radians, Point* vector) {
    if (vector == nullptr) return {"bad arguments"};
    // Example: length 2 at 0 radians gives (2, 0).
    return PointAnswer(state, vector, Point{static_cast<float>(static_cast<double>(length) * std::cos(static_cast<double>(radians))),
                                     static_cast<float>(static_cast<double>(length) * std::sin(static_cast<double>(radians)))});
}

Answer<void> VectorFromPolarFailed(HostState& state, float length, float radians, Point* vector) {
    // Follows the same rule as AddVectorToPointFailed.
    if (vector == nullptr) return VectorFromPolar(state, length, radians, vector);
    *vector = Point{kNotANumber, kNotANumber};
    return {"nan (fault)"};
}

}  // namespace

const RealMathSuite realMathTable = [] {
    // A fault makes each float entry answer NotANumber, and each point entry fill its output with
    // NaN.
    RealMathSuite table = UnimplementedTable<RealMathSuite>();
    table.DegreesToRadians = SIMHOST_ENTRY(RealMath, DegreesToRadians, NotANumber);
    table.RadiansToDegrees = SIMHOST_ENTRY(RealMath, RadiansToDegrees, NotANumber);
    table.AddVectorToPoint = SIMHOST_ENTRY(RealMath, AddVectorToPoint, AddVectorToPointFailed);
    table.DirectionBetween = SIMHOST_ENTRY(RealMath, DirectionBetween, NotANumber);
    table.DistanceBetween = SIMHOST_ENTRY(RealMath, DistanceBetween, NotANumber);
    table.VectorFromPolar = SIMHOST_ENTRY(RealMath, VectorFromPolar, VectorFromPolarFailed);
    return table;
}();

// No entry is set, so every call only raises unimplementedCalls.
const RealBezierSuite realBezierTable = UnimplementedTable<RealBezierSuite>();

}  // namespace simhost
