#pragma once
// The words the food and recipe windows share: the blood types, the rating code a food or ingredient
// keeps per blood type, the word for each code, and the colour values the lists and forms give them.
// Colour values stay numbers here; platform::colourFromValue turns them into colours.

#include <array>
#include <cstdint>
#include <optional>
#include <QString>

namespace nm {

// Blood types in the order the records keep their per-type fields (FOO:BLOODO, FOO:BLOODA, ...).
enum class BloodType { O, A, B, AB };
inline constexpr std::array<BloodType, 4> kBloodTypes = {BloodType::O, BloodType::A, BloodType::B,
                                                         BloodType::AB};
// The order the windows show them in: the food list's columns, the recipe form's ratings.
inline constexpr std::array<BloodType, 4> kColumnBloodTypes = {BloodType::A, BloodType::B, BloodType::AB,
                                                               BloodType::O};

inline constexpr int index(BloodType t) {
    return static_cast<int>(t);
}

// The blood type's bit in the food filter's blood-type mask: O 1, A 2, B 4, AB 8.
inline constexpr int bloodBit(BloodType t) {
    return 1 << index(t);
}

inline QString bloodTypeName(BloodType t) {
    switch (t) {
    case BloodType::O:
        return QStringLiteral("O");
    case BloodType::A:
        return QStringLiteral("A");
    case BloodType::B:
        return QStringLiteral("B");
    case BloodType::AB:
        return QStringLiteral("AB");
    }
    return {};
}

// The blood type a name stands for ("O", "A", "B", "AB", case and blanks ignored); none for anything else.
inline std::optional<BloodType> bloodTypeFromName(const QString& name) {
    const QString n = name.trimmed();
    for (BloodType t : kBloodTypes) {
        if (n.compare(bloodTypeName(t), Qt::CaseInsensitive) == 0)
            return t;
    }
    return std::nullopt;
}

// Rating codes as the records keep them, one per blood type.
namespace rating {
inline constexpr std::uint8_t NotApplicable = 0;
inline constexpr std::uint8_t Avoid = 1;
inline constexpr std::uint8_t Neutral = 2;
inline constexpr std::uint8_t Benefit = 4;
} // namespace rating

// Rating codes of one food or ingredient, indexed by BloodType (O, A, B, AB).
using BloodCodes = std::array<std::uint8_t, 4>;

// "Benefit", "Neutral", "Avoid", or blank for N/A and any code that is not a rating.
inline QString ratingWord(int code) {
    switch (code) {
    case rating::Benefit:
        return QStringLiteral("Benefit");
    case rating::Neutral:
        return QStringLiteral("Neutral");
    case rating::Avoid:
        return QStringLiteral("Avoid");
    default:
        return {};
    }
}

// Colour values: 32-bit, blue in the high byte and red in the low one; -1 takes the list's or
// control's own colour.
using ColourValue = std::int32_t;
inline constexpr ColourValue kNoColour = -1;
inline constexpr ColourValue kBlack = 0x000000;
inline constexpr ColourValue kSilver = 0xC0C0C0;

// The food list: background of a ticked blood type's rating word.
inline constexpr ColourValue kBenefitCellColour = 0xD7FFE2; // #E2FFD7
inline constexpr ColourValue kNeutralCellColour = 0xFFD7DC; // #DCD7FF
inline constexpr ColourValue kAvoidCellColour = 0x8000FF;   // #FF0080

// An ingredient's Benefit and Avoid texts, on its form and in the recipe's ingredient list; the
// Neutral text has no colour of its own.
inline constexpr ColourValue kBenefitTextColour = 0x008000; // green
inline constexpr ColourValue kAvoidTextColour = 0x0000FF;   // red

} // namespace nm
