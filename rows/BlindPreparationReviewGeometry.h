#pragma once

#include "rows/PanelLayoutPolicy.h"

#include <cstdint>

namespace tonvik {

// The blind preparation review: four rows of labels and fields (the fourth with a second pair),
// a review text, and two buttons at the bottom right. Every rectangle stays inside the size.
struct BlindPreparationReviewGeometry {
    std::int32_t width = 0;
    std::int32_t height = 0;
    PanelRect row1LabelBounds;
    PanelRect row1FieldBounds;
    PanelRect row2LabelBounds;
    PanelRect row2FieldBounds;
    PanelRect row3LabelBounds;
    PanelRect row3FieldBounds;
    PanelRect row4LabelBounds;
    PanelRect row4FieldBounds;
    PanelRect row4SecondLabelBounds;
    PanelRect row4SecondFieldBounds;
    PanelRect reviewTextBounds;
    PanelRect firstButtonBounds;
    PanelRect secondButtonBounds;

    bool operator==(const BlindPreparationReviewGeometry&) const = default;
};

BlindPreparationReviewGeometry blindPreparationReviewGeometryForSize(std::int32_t width,
                                                                     std::int32_t height);

} // namespace tonvik
