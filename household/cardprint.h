#pragma once
// Painting a member's pocket card onto any paged device: the print preview's printer or a PDF writer.

#include "card.h"

#include <QByteArray>
#include <QString>

class QPagedPaintDevice;
class QPrinter;

namespace nm::household {

// Gives the device the card's paper, portrait, with the card's margins; false when it refuses them.
bool setUpCardPage(QPagedPaintDevice& device, CardPaper paper);

// Paints every page of the card; answers the number of pages, 0 when the device could not be painted.
int paintCard(QPagedPaintDevice& device, const CardContent& card, CardPaper paper, const QString& fontFamily);

// The card as a PDF document; empty, with `error` set, when it could not be made.
QByteArray cardPdf(const CardContent& card, CardPaper paper, const QString& fontFamily, QString& error);

// Writes the bytes as the file at `path`: the file appears, or an older one is replaced, only once
// every byte is on disk. False, with `error` in words a user can act on, when that failed.
bool writeWholeFile(const QString& path, const QByteArray& bytes, QString& error);

// What the print preview's printer does with the card: painted onto the preview's pages or the
// printer, or, when the printer prints into a PDF file, written as that file through writeWholeFile.
// False, with `error`, when the pages could not be made or the file could not be written.
bool printCard(QPrinter& printer, const CardContent& card, CardPaper paper, const QString& fontFamily,
               QString& error);

} // namespace nm::household
