// "AI Hit Test Suite" (host/HitTestSuite.h): the document's hit test, and the
// hit records the module holds until it releases them.
//
//   AI Hit Test Suite: HitTestAt, ReleaseHit, ReadHit
#include "simhost/suites/Entry.h"
#include "simhost/suites/SuiteCommon.h"

namespace simhost {

namespace {

// The options are not read; the document's tolerance decides.
Reply HitTestAt(HostState& state, ArtHandle art, const Point* point, int32_t /*options*/, HitRef* hit) {
    if (point == nullptr || hit == nullptr || (art != nullptr && FindArtOf(state, art) == nullptr)) return kErrorBadParameter;
    HitRecord record{};
    if (!state.document.HitTest(*point, IdOf(art), &record)) return kErrorWorkSpent;
    *hit = HandleOf<HitRef>(state.hits.Add(record));
    return Success(state, [&] { return HandleText("hit", *hit); });
}

Reply ReleaseHit(HostState& state, HitRef hit) { return state.hits.Release(IdOf(hit)) ? kNoError : kErrorBadParameter; }

Reply ReadHit(HostState& state, HitRef hit, HitRecord* record) {
    const HitRecord* found = state.hits.Find(IdOf(hit));
    if (found == nullptr || record == nullptr) return kErrorBadParameter;
    *record = *found;
    return Success(state, [record] { return HitText(*record); });
}

}  // namespace

const HitTestSuite hitTestTable = [] {
    HitTestSuite table = UnimplementedTable<HitTestSuite>();
    table.HitTestAt = SIMHOST_ENTRY(HitTest, HitTestAt);
    table.ReleaseHit = SIMHOST_ENTRY(HitTest, ReleaseHit);
    table.ReadHit = SIMHOST_ENTRY(HitTest, ReadHit);
    return table;
}();

}  // namespace simhost
