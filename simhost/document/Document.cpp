#include "simhost/document/Document.h"

#include "simhost/document/HitIndex.h"
#include "simhost/formats/Budget.h"

namespace simhost {

Document::Document() : index_(std::make_unique<HitIndex>()) { Watch(index_.get()); }
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

void Document::RefreshIndex() const {
    // The index is a cache of the art's outlines: bring changed art up to date.
    // Filing is charged once done: it is bounded by the document's size.
    const uint64_t filed = index_->Refresh(*this, segmentIndexFrom);
    if (meter_ != nullptr) meter_->Record(filed * WorkPrice::kFiledSegment);
}

uint64_t Document::HitTestPrice(Point point) const {
    RefreshIndex();
    return index_->Price(*this, point, tolerance);
}

bool Document::HitTest(Point point, int32_t onlyArt, HitRecord* record) const {
    RefreshIndex();
    return index_->Test(*this, point, onlyArt, tolerance, meter_, record);
}

}  // namespace simhost
