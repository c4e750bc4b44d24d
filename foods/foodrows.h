#pragma once
// Row formatting of the food list: rating words, the tick stars, and the colours and icon of each
// rating cell, computed from a food's four ratings and the ticked blood-type filter boxes.
// No widgets here; the list model turns the colour values into what the view paints.

#include "store/ratings.h"

#include <QString>

namespace nm::foods {

// Icons of the list by number; 0 is none.
enum class RatingIcon { None = 0, Cancel = 1, Ok = 2, Dish = 3 };

struct CellColours {
    ColourValue normalFg = kNoColour;
    ColourValue normalBg = kNoColour;
    ColourValue selectedFg = kNoColour;
    ColourValue selectedBg = kNoColour;
    bool operator==(const CellColours&) const = default;
};

struct RatingCells {
    QString tick;            // LOC:xTICK, 3 characters
    CellColours tickColours; // always the defaults
    QString desc;            // LOC:xDESC, 10 characters
    CellColours descColours;
    RatingIcon icon = RatingIcon::None;
    int style = 0; // never a style
    QString tip;   // never a tip
};

// `tickedMask`: the ticked blood-type boxes as the filter's blood-type mask.
RatingCells formatRating(BloodType type, int code, int tickedMask);

// Characters the list shows of a food's name and of its group.
inline constexpr int kNameShown = 50;
inline constexpr int kGroupShown = 20;

} // namespace nm::foods
