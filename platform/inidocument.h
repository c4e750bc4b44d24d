#pragma once
// An INI text kept line by line, so that rewriting one entry leaves the user's order, comments and
// unreadable lines as they were. Every line that is not changed is written back byte for byte, so
// text in other encodings, a byte-order mark and odd line ends survive. Section and key names compare
// without regard to case, as the settings files of the classic desktop do.

#include <optional>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace nm::platform {

class IniDocument {
public:
    // Never fails: lines that are neither a section header nor "key=value" are kept as they are and
    // otherwise ignored. Names and values are read as UTF-8; a leading byte-order mark is skipped.
    static IniDocument parse(const QByteArray& bytes);
    // The bytes parsed, with the changes made since: parse(b).toBytes() == b for any b.
    QByteArray toBytes() const;

    QStringList sections() const; // in file order, first spelling of each
    bool hasSection(const QString& section) const;
    QStringList keys(const QString& section) const;
    // The value with blanks around it removed and one pair of surrounding double quotes stripped.
    std::optional<QString> value(const QString& section, const QString& key) const;

    // Sets the first entry of the key, appending the key (and the section) when missing. Line breaks
    // in a value would split the entry, so they become blanks.
    void setValue(const QString& section, const QString& key, const QString& value);
    void remove(const QString& section, const QString& key); // every entry of the key
    void removeSection(const QString& section);              // every section of that name

private:
    struct Line {
        enum class Kind { Other, Entry } kind = Kind::Other;
        QByteArray raw; // the line as read, without its line end; empty once an entry is changed
        QByteArray end; // "\n", "\r\n", or nothing for a last line without one
        QString key;    // Entry: the key as spelled
        QString value;  // Entry: the value as written, blanks trimmed
        bool blank() const { return kind == Kind::Other && raw.trimmed().isEmpty(); }
    };
    struct Section {
        QString name; // empty and header-less for lines before the first section
        bool hasHeader = false;
        Line header; // the header line as read
        QList<Line> lines;
    };
    Section* find(const QString& section);
    const Section* find(const QString& section) const;
    Line freshLine() const;

    QList<Section> m_sections{Section{}}; // the first holds the lines before any header
    QByteArray m_bom;
    QByteArray m_newline = "\n"; // for lines added: the file's own, CR LF when it uses them
};

} // namespace nm::platform
