/*
 * Formats one rating cell of a food row. The word, and the star for Benefit, show when no box is
 * ticked or this type's box is. Colour and icon show only when this type's box is ticked.
 */
#include "foodrows.h"

namespace nm::foods {

RatingCells formatRating(BloodType type, int code, int tickedMask) {
    RatingCells c;
    const bool ticked = (tickedMask & bloodBit(type)) != 0;
    if (tickedMask == 0 || ticked) {
        c.desc = ratingWord(code);
        if (code == rating::Benefit)
            c.tick = type == BloodType::O ? QStringLiteral("*") : QStringLiteral(" * ");
    }
    // Colour and icon follow the box alone: with no box ticked nothing is coloured.
    ColourValue mark = kNoColour;
    if (ticked) {
        switch (code) {
        case rating::Benefit:
            mark = kBenefitCellColour;
            c.icon = RatingIcon::Ok;
            break;
        case rating::Neutral:
            mark = kNeutralCellColour;
            c.icon = RatingIcon::Dish;
            break;
        case rating::Avoid:
            mark = kAvoidCellColour;
            c.icon = RatingIcon::Cancel;
            break;
        default:
            break;
        }
    }
    // A marked cell is black on its mark, and when selected shows the mark as its text colour. An
    // unmarked cell keeps the defaults except when selected, where it is black on silver.
    if (mark != kNoColour)
        c.descColours = {kBlack, mark, mark, kNoColour};
    else
        c.descColours = {kNoColour, kNoColour, kBlack, kSilver};
    return c;
}

} // namespace nm::foods
