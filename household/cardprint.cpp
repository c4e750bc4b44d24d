/*
 * Paints a member's card onto a paged device and makes it a PDF. paintCard builds fonts from the
 * paper's style and measures every entry as word-wrapped text. It paginates both columns to the
 * same available height, then paints each page: title, blood line, the Benefit and Avoid headings,
 * a rule, that page's entries of each column, and a page number when there is more than one page.
 * cardPdf sets up the page and paints into an in-memory PDF writer. printCard either paints
 * straight onto the printer or, when the printer prints into a PDF file, writes cardPdf's bytes
 * through writeWholeFile.
 */
#include "cardprint.h"

#include "platform/listmodel.h"
#include "platform/safefile.h"

#include <QBuffer>
#include <QDir>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPageLayout>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>

namespace nm::household {

namespace {

struct CardStyle {
    double marginMm;
    double titlePt;
    double bodyPt;
};

// Margins are in millimetres; title and body sizes are in points.
CardStyle styleFor(CardPaper paper) {
    // A6 fits a pocket: small print, narrow margins.
    return paper == CardPaper::A6 ? CardStyle{6, 10, 6.5} : CardStyle{15, 18, 10};
}

QPageSize pageSizeFor(CardPaper paper) {
    return QPageSize(paper == CardPaper::A6 ? QPageSize::A6 : QPageSize::A4);
}

QFont fontOf(const QString& family, double points, bool bold) {
    QFont f(family);
    f.setPointSizeF(points);
    f.setBold(bold);
    // No ligatures, so the PDF's text reads back (and is found by a search) as it was written:
    // "Benefit", not "Bene\uFB01t".
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

double textHeight(const QFontMetricsF& fm, double width, const QString& text) {
    // The rectangle is 1e6 high, so only wrapping at `width` limits the text; the answer is the
    // height the wrapped text needs.
    return fm.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).height();
}

} // namespace

bool setUpCardPage(QPagedPaintDevice& device, CardPaper paper) {
    const double m = styleFor(paper).marginMm;
    return device.setPageLayout(QPageLayout(pageSizeFor(paper), QPageLayout::Portrait, QMarginsF(m, m, m, m),
                                            QPageLayout::Millimeter));
}

int paintCard(QPagedPaintDevice& device, const CardContent& card, CardPaper paper,
              const QString& fontFamily) {
    const CardStyle style = styleFor(paper);
    QPainter p;
    // A painter that cannot begin gives 0, which every caller takes as failure.
    if (!p.begin(&device))
        return 0;
    const QFont titleFont = fontOf(fontFamily, style.titlePt, true);
    const QFont headFont = fontOf(fontFamily, style.bodyPt * 1.15, true);
    const QFont groupFont = fontOf(fontFamily, style.bodyPt, true);
    const QFont bodyFont = fontOf(fontFamily, style.bodyPt, false);
    // Metrics are made for the device, so every height comes out in the same units the painter
    // draws in.
    const QFontMetricsF titleFm(titleFont, &device), headFm(headFont, &device), groupFm(groupFont, &device),
        bodyFm(bodyFont, &device);

    const double width = device.width();
    const double height = device.height();
    const double gap = bodyFm.height() * 1.5;
    // Example: width 1000 and gap 30 give two columns of 485; the right column starts at x = 515.
    const double columnWidth = (width - gap) / 2;
    const double indent = bodyFm.height() * 0.8;
    const double spacing = bodyFm.height() * 0.15;

    // An empty column gets one food line saying there is none, so paginate always gives it at
    // least one page. A heading's height holds three spacings: it is drawn two spacings below its
    // top, which leaves one spacing under it.
    auto measure = [&](const QVector<CardSection>& sections, const QString& none) {
        QVector<CardEntry> entries = columnEntries(sections);
        if (entries.isEmpty())
            entries.append({none, false, 0});
        for (CardEntry& e : entries) {
            e.height = e.heading ? textHeight(groupFm, columnWidth, e.text) + spacing * 3
                                 : textHeight(bodyFm, columnWidth - indent, e.text) + spacing;
        }
        return entries;
    };
    // The type is taken as the last word of bloodLine, so "Blood type AB" gives "AB". This rests
    // on the format cardContent uses.
    const QString type = card.bloodLine.section(QLatin1Char(' '), -1);
    const QVector<CardEntry> benefit =
        measure(card.benefit, QStringLiteral("No food is a Benefit for %1.").arg(type));
    const QVector<CardEntry> avoid =
        measure(card.avoid, QStringLiteral("No food is to Avoid for %1.").arg(type));

    const double titleHeight = textHeight(titleFm, width, card.name);
    // Matches the advances of the page loop: the title, 1.4 body lines for the blood line, then
    // 1.2 and 0.4 heading lines around the rule.
    const double headerHeight = titleHeight + bodyFm.height() * 1.4 + headFm.height() * 1.6;
    const double footerHeight = bodyFm.height() * 1.5;
    // The floor of two body lines keeps the page height positive when the header fills the page;
    // paginate still gives any higher entry a page of its own.
    const double available = std::max(bodyFm.height() * 2, height - headerHeight - footerHeight);
    const QVector<QVector<CardEntry>> left = paginate(benefit, available);
    const QVector<QVector<CardEntry>> right = paginate(avoid, available);
    // The longer column sets the page count. On later pages the shorter column paints nothing,
    // because `column` returns early.
    const int pages = int(std::max<qsizetype>(1, std::max(left.size(), right.size())));

    const QColor benefitColour = platform::colourFromValue(kBenefitTextColour);
    const QColor avoidColour = platform::colourFromValue(kAvoidTextColour);
    for (int page = 0; page < pages; ++page) {
        // Every page after the first starts with newPage. When that fails, the painter is ended
        // and the whole card counts as not painted.
        if (page > 0 && !device.newPage()) {
            p.end();
            return 0;
        }
        p.setPen(Qt::black);
        p.setFont(titleFont);
        p.drawText(QRectF(0, 0, width, titleHeight), Qt::TextWordWrap, card.name);
        double y = titleHeight;
        p.setFont(bodyFont);
        p.drawText(QRectF(0, y, width, bodyFm.height()), Qt::AlignLeft, card.bloodLine);
        y += bodyFm.height() * 1.4;
        p.setFont(headFont);
        p.setPen(benefitColour);
        p.drawText(QRectF(0, y, columnWidth, headFm.height()), Qt::AlignLeft, QStringLiteral("Benefit"));
        p.setPen(avoidColour);
        p.drawText(QRectF(columnWidth + gap, y, columnWidth, headFm.height()), Qt::AlignLeft,
                   QStringLiteral("Avoid"));
        y += headFm.height() * 1.2;
        // A pen of width 0 draws a cosmetic line, one device pixel wide at any resolution.
        p.setPen(QPen(Qt::black, 0));
        p.drawLine(QPointF(0, y), QPointF(width, y));
        y += headFm.height() * 0.4;

        auto column = [&](const QVector<QVector<CardEntry>>& columnPages, double x) {
            if (page >= columnPages.size())
                return;
            double cy = y;
            for (const CardEntry& e : columnPages.at(page)) {
                if (e.heading) {
                    p.setFont(groupFont);
                    p.drawText(QRectF(x, cy + spacing * 2, columnWidth, e.height), Qt::TextWordWrap, e.text);
                } else {
                    p.setFont(bodyFont);
                    p.drawText(QRectF(x + indent, cy, columnWidth - indent, e.height), Qt::TextWordWrap,
                               e.text);
                }
                cy += e.height;
            }
        };
        p.setPen(Qt::black);
        column(left, 0);
        column(right, columnWidth + gap);

        if (pages > 1) {
            p.setFont(bodyFont);
            // Drawn one body line above the bottom, inside the footer height kept out of
            // `available`.
            p.drawText(QRectF(0, height - bodyFm.height(), width, bodyFm.height()), Qt::AlignRight,
                       QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages));
        }
    }
    // When end() fails, the card counts as not painted even though every page was drawn.
    return p.end() ? pages : 0;
}

QByteArray cardPdf(const CardContent& card, CardPaper paper, const QString& fontFamily, QString& error) {
    QByteArray bytes;
    {
        // The buffer writes into `bytes`. The writer and the buffer end with this scope, before
        // `bytes` is returned.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(QStringLiteral("Pocket card: %1").arg(card.name));
        writer.setCreator(QStringLiteral("Nutrimap"));
        if (!setUpCardPage(writer, paper)) {
            error = QStringLiteral("The PDF writer does not take the paper %1.").arg(cardPaperName(paper));
            // An empty array is the failure signal that printCard tests.
            return {};
        }
        if (paintCard(writer, card, paper, fontFamily) == 0) {
            error = QStringLiteral("The card could not be drawn.");
            return {};
        }
    }
    return bytes;
}

bool writeWholeFile(const QString& path, const QByteArray& bytes, QString& error) {
    QString why;
    if (platform::SafeFile::writeWhole(path, bytes, &why))
        return true;
    // The path is shown with the system's separators, and SafeFile's reason follows it.
    error = QStringLiteral("The file %1 could not be written: %2").arg(QDir::toNativeSeparators(path), why);
    return false;
}

bool printCard(QPrinter& printer, const CardContent& card, CardPaper paper, const QString& fontFamily,
               QString& error) {
    // The preview paints through the printer with an engine of its own: only real printing into a
    // file goes to the file.
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat &&
                        !printer.outputFileName().isEmpty() && printer.paintEngine() &&
                        printer.paintEngine()->type() == QPaintEngine::Pdf;
    if (!toFile) {
        if (paintCard(printer, card, paper, fontFamily) > 0)
            return true;
        error = QStringLiteral("The card could not be printed.");
        return false;
    }
    const QByteArray pdf = cardPdf(card, paper, fontFamily, error);
    // When cardPdf gives nothing, its error stays and nothing is written; otherwise writeWholeFile
    // sets `error` if the write fails.
    return !pdf.isEmpty() && writeWholeFile(printer.outputFileName(), pdf, error);
}

} // namespace nm::household
