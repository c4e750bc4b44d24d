/*
 * Builds the notes text that the food form's label buttons produce. Trailing spaces are clipped
 * first, then the label is appended, on a new line for blood-type labels, and only the label is
 * shortened so the notes fit kNotesWidth as store::textLength counts them. The display helpers
 * convert between the stored "\r\n" breaks and the "\n" the notes box shows.
 */
#include "textinsert.h"

#include "store/record.h"

namespace nm::foods {

namespace {

// Length without trailing spaces: "abc  " gives 3, and an all-space string gives 0.
qsizetype clippedLength(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return n;
}

// Only the four blood-type labels start a line of their own; the rating labels follow the text
// directly.
bool startsLine(NoteLabel label) {
    switch (label) {
    case NoteLabel::GroupA:
    case NoteLabel::GroupB:
    case NoteLabel::GroupAB:
    case NoteLabel::GroupO:
        return true;
    default:
        return false;
    }
}

} // namespace

QString noteLabelText(NoteLabel label) {
    switch (label) {
    case NoteLabel::GroupA:
        return QStringLiteral("Type A: ");
    case NoteLabel::GroupB:
        return QStringLiteral("Type B: ");
    case NoteLabel::GroupAB:
        return QStringLiteral("Type AB: ");
    case NoteLabel::GroupO:
        return QStringLiteral("Type O: ");
    case NoteLabel::Beneficial:
        return QStringLiteral("BENEFICIAL: ");
    case NoteLabel::Avoid:
        return QStringLiteral("AVOID: ");
    case NoteLabel::NonSecretor:
        return QStringLiteral("Non-secretor variant: ");
    case NoteLabel::Neutral:
        return QStringLiteral("NEUTRAL: ");
    }
    return {};
}

NotesInsert insertNoteLabel(const QString& notes, NoteLabel label) {
    const QString t = notes.left(clippedLength(notes));
    // Only the label is cut to make it fit, never the user's text, counted as the record counts it.
    const int room = kNotesWidth - store::textLength(t);
    // Empty notes get no leading line break, so a blood-type label then starts the notes.
    const bool newLine = !t.isEmpty() && startsLine(label);
    // One character is held back for the line break, which the record counts as one character.
    const QString labelText = store::leftText(noteLabelText(label), room - (newLine ? 1 : 0));
    // With no room left, the notes stay as they are, minus trailing spaces, and the caret goes to
    // their end.
    if (labelText.isEmpty())
        return {t, int(t.size())};
    const QString result = t + (newLine ? QStringLiteral("\r\n") : QString()) + labelText;
    // Labels end with a space, so the caret lands after it is clipped: "Type A: " puts the caret
    // just after the colon.
    return {result, int(clippedLength(result))};
}

QString notesForDisplay(const QString& stored) {
    QString s = stored;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

QString notesFromDisplay(const QString& shown) {
    QString s = shown;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Pairs are collapsed first so that an existing "\r\n" does not become "\r\r\n".
    s.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return s;
}

int displayPosition(const QString& stored, int storedPos) {
    // Stored "a\r\nb" with storedPos 4 gives "a\nb", so display position 3.
    return int(notesForDisplay(stored.left(storedPos)).size());
}

} // namespace nm::foods
