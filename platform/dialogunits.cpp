/*
 * Provides the program's window font and the pixel bases that dialog units are scaled by.
 * windowFont settles on a family once per process: the first candidate font file that loads,
 * otherwise an installed family of that name, otherwise a fallback sans family. It always returns
 * that family at 8 points. DialogUnits measures the font it is given and stores one horizontal and
 * one vertical base.
 */
#include "dialogunits.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>

namespace nm::platform {

QFont windowFont() {
    // The static lambda runs once, so the font files are added to the font database only once.
    static const QString family = [] {
        const QStringList candidates = {QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"),
                                        QStringLiteral("/usr/share/fonts/truetype/wine/tahoma.ttf")};
        for (const QString& path : candidates) {
            const int id = QFontDatabase::addApplicationFont(path);
            if (id >= 0) {
                const QStringList families = QFontDatabase::applicationFontFamilies(id);
                if (!families.isEmpty())
                    return families.first();
            }
        }
        if (QFontDatabase::hasFamily(QStringLiteral("Tahoma")))
            return QStringLiteral("Tahoma");
        return QStringLiteral("DejaVu Sans");
    }();
    QFont font(family);
    font.setPointSize(8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics fm(font);
    // The classic average width: the mean advance of the 52 Latin letters, rounded.
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int total = fm.horizontalAdvance(letters);
    // total / 26 is twice the mean advance, and adding 1 before halving rounds it. A total of 338
    // gives 13, then 7. qMax keeps the base at least 1 because toX divides by it.
    m_baseX = qMax(1, (total / 26 + 1) / 2);
    m_baseY = qMax(1, fm.height());
}

} // namespace nm::platform
