/*
 * Maps each output kind to its code and file suffix, and turns an options record into the paper in
 * millimetres: orientation applied, margins bounded, gutter added on the left.
 */
#include "exporttypes.h"

#include <algorithm>

namespace nm::platform {

QString exportKindCode(ExportKind kind) {
    switch (kind) {
    case ExportKind::Print:
        return QStringLiteral("WMF");
    case ExportKind::Rtf:
        return QStringLiteral("RTF");
    case ExportKind::Excel:
        return QStringLiteral("XLS");
    case ExportKind::Csv:
        return QStringLiteral("CSV");
    }
    return {};
}

QString exportFileSuffix(ExportKind kind) {
    switch (kind) {
    case ExportKind::Rtf:
        return QStringLiteral("rtf");
    case ExportKind::Excel:
        return QStringLiteral("xlsx");
    case ExportKind::Csv:
        return QStringLiteral("csv");
    case ExportKind::Print:
        break;
    }
    return {};
}

ExportPage exportPage(const ExportOptions& o) {
    double w = o.width;
    double h = o.height;
    // Either side outside 50 to 2000 mm replaces both with A4; for example, a width of 0 or 5000
    // gives 210 × 297.
    if (w < 50 || h < 50 || w > 2000 || h > 2000) {
        w = 210;
        h = 297;
    }
    ExportPage page;
    page.portrait = o.portrait != 0;
    // The order of width and height does not matter: 297 × 210 with portrait set gives 210 wide
    // and 297 high.
    page.widthMm = page.portrait ? std::min(w, h) : std::max(w, h);
    page.heightMm = page.portrait ? std::max(w, h) : std::min(w, h);
    // Each margin is clamped to 0 to 100 mm (−5 becomes 0, 150 becomes 100). The defaults give a
    // left margin of 10 + 10 = 20.
    auto margin = [](std::int32_t mm) { return std::clamp(double(mm), 0.0, 100.0); };
    page.leftMm = margin(o.mLeft) + margin(o.gutter);
    page.rightMm = margin(o.mRight);
    page.topMm = margin(o.mTop);
    page.bottomMm = margin(o.mBottom);
    return page;
}

} // namespace nm::platform
