/*
 * Reads an INI file into sections of lines that keep their raw bytes and line ends, so writing it
 * back reproduces every untouched line byte for byte. parse starts a section at each header and
 * records each entry's key and value; lines before the first header go to a leading section
 * without a header. Changing a value clears that entry's raw text, which makes toBytes rebuild the
 * line as key=value. Section and key names compare without regard to case. Added lines use CRLF
 * when the file had any CRLF.
 */
#include "inidocument.h"

#include <QSet>

namespace nm::platform {

namespace {

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString stripQuotes(QString v) {
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
        v = v.mid(1, v.size() - 2);
    return v;
}

} // namespace

IniDocument IniDocument::parse(const QByteArray& bytes) {
    IniDocument doc;
    qsizetype at = 0;
    // The UTF-8 byte-order mark is set aside and written back ahead of the output.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        doc.m_bom = bytes.left(3);
        at = 3;
    }
    // One CRLF anywhere makes CRLF the newline for added lines; each line read keeps its own
    // ending.
    if (bytes.indexOf("\r\n", at) >= 0)
        doc.m_newline = "\r\n";
    while (at < bytes.size()) {
        qsizetype next = bytes.indexOf('\n', at);
        Line line;
        // A last line with no newline keeps an empty end, so toBytes adds one only if something
        // follows it.
        if (next < 0) {
            line.raw = bytes.mid(at);
            next = bytes.size();
        } else {
            // next > at covers an empty line, where next - 1 would be the previous line's byte.
            const bool crlf = next > at && bytes.at(next - 1) == '\r';
            line.raw = bytes.mid(at, next - at - (crlf ? 1 : 0));
            line.end = crlf ? QByteArray("\r\n") : QByteArray("\n");
            ++next;
        }
        at = next;
        const QString text = QString::fromUtf8(line.raw);
        const QString trimmed = text.trimmed();
        // A header needs a ']' after the '['. Its name is what lies between them, trimmed, so "[
        // Food ] x" gives "Food", while the raw header keeps the whole line.
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.indexOf(QLatin1Char(']')) > 0) {
            Section s;
            s.name = trimmed.mid(1, trimmed.indexOf(QLatin1Char(']')) - 1).trimmed();
            s.hasHeader = true;
            s.header = line;
            doc.m_sections.append(s);
            continue;
        }
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        const bool comment = trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'));
        // The key must start after the first character and not be blank, so "=x" and " =x" stay
        // plain lines, as do comments starting with ; or #.
        if (eq > 0 && !comment && !text.left(eq).trimmed().isEmpty()) {
            line.kind = Line::Kind::Entry;
            line.key = text.left(eq).trimmed();
            line.value = text.mid(eq + 1).trimmed();
        }
        doc.m_sections.last().lines.append(line);
    }
    return doc;
}

QByteArray IniDocument::toBytes() const {
    QByteArray out = m_bom;
    // A last line read without a line end gets one only when something now follows it.
    QByteArray pendingEnd;
    auto put = [&](const Line& l) {
        out += pendingEnd;
        // An entry that still has its raw text, untouched since parse, is written as read; an
        // edited or added entry is rebuilt.
        out += l.kind == Line::Kind::Entry && l.raw.isEmpty() ? (l.key + QLatin1Char('=') + l.value).toUtf8()
                                                              : l.raw;
        if (l.end.isEmpty()) {
            pendingEnd = m_newline;
        } else {
            out += l.end;
            pendingEnd.clear();
        }
    };
    for (const Section& s : m_sections) {
        if (s.hasHeader)
            put(s.header);
        for (const Line& l : s.lines)
            put(l);
    }
    return out;
}

IniDocument::Line IniDocument::freshLine() const {
    Line l;
    l.end = m_newline;
    return l;
}

IniDocument::Section* IniDocument::find(const QString& section) {
    for (Section& s : m_sections)
        if (s.hasHeader && sameName(s.name, section))
            return &s;
    return nullptr;
}

const IniDocument::Section* IniDocument::find(const QString& section) const {
    // The const overload reuses the mutable search, which only reads.
    return const_cast<IniDocument*>(this)->find(section);
}

QStringList IniDocument::sections() const {
    QStringList names;
    QSet<QString> seen; // case-folded, so a file of many sections is not read in quadratic time
    for (const Section& s : m_sections) {
        // When a name appears twice in different case, the first spelling is the one listed.
        if (s.hasHeader && !seen.contains(s.name.toCaseFolded())) {
            seen.insert(s.name.toCaseFolded());
            names.append(s.name);
        }
    }
    return names;
}

bool IniDocument::hasSection(const QString& section) const {
    return find(section) != nullptr;
}

QStringList IniDocument::keys(const QString& section) const {
    QStringList result;
    if (const Section* s = find(section))
        for (const Line& l : s->lines)
            if (l.kind == Line::Kind::Entry)
                result.append(l.key);
    return result;
}

std::optional<QString> IniDocument::value(const QString& section, const QString& key) const {
    // Only the first matching entry of the first matching section is read. Surrounding quotes are
    // stripped, so "\"a\"" reads as a, and a lone quote is left alone.
    if (const Section* s = find(section))
        for (const Line& l : s->lines)
            if (l.kind == Line::Kind::Entry && sameName(l.key, key))
                return stripQuotes(l.value);
    return std::nullopt;
}

void IniDocument::setValue(const QString& section, const QString& key, const QString& value) {
    QString clean = value;
    // A line break would split the entry when the file is read back, so each one becomes a space.
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    Section* s = find(section);
    if (!s) {
        // Keep a blank line between sections, as people write them by hand.
        Section& last = m_sections.last();
        // A blank line is added unless the last section is an empty leading one without a header,
        // or already ends in a blank line.
        if (!(last.lines.isEmpty() && !last.hasHeader) &&
            !(!last.lines.isEmpty() && last.lines.last().blank()))
            last.lines.append(freshLine());
        Section fresh;
        fresh.name = section;
        fresh.hasHeader = true;
        fresh.header = freshLine();
        fresh.header.raw = (QLatin1Char('[') + section + QLatin1Char(']')).toUtf8();
        m_sections.append(fresh);
        // s points into m_sections; nothing below adds or removes sections, so it stays valid.
        s = &m_sections.last();
    }
    for (Line& l : s->lines) {
        if (l.kind == Line::Kind::Entry && sameName(l.key, key)) {
            l.value = clean;
            // Clearing raw makes toBytes rebuild the line, which drops the original spacing around
            // '=' and any quotes.
            l.raw.clear();
            return;
        }
    }
    Line line = freshLine();
    line.kind = Line::Kind::Entry;
    line.key = key;
    line.value = clean;
    // New entries go after the section's last entry, before any blank lines that end it.
    qsizetype at = s->lines.size();
    while (at > 0 && s->lines.at(at - 1).blank())
        --at;
    s->lines.insert(at, line);
}

void IniDocument::remove(const QString& section, const QString& key) {
    for (Section& s : m_sections) {
        if (!s.hasHeader || !sameName(s.name, section))
            continue;
        // Every matching entry in every section of that name is removed, unlike value, which reads
        // only the first.
        s.lines.removeIf([&](const Line& l) { return l.kind == Line::Kind::Entry && sameName(l.key, key); });
    }
}

void IniDocument::removeSection(const QString& section) {
    // Removes each matching header with all its lines; the leading section without a header is
    // never matched.
    m_sections.removeIf([&](const Section& s) { return s.hasHeader && sameName(s.name, section); });
}

} // namespace nm::platform
