/*
 * Gives each food import test a session opened on the base class's directory in SetUp and closed
 * in TearDown. Helpers store a group or a food, read foods or group names back, or fetch a food's
 * group ID. Each helper works through a short-lived Session of its own, closed before it returns.
 * ImportedFood is the read-back form the tests compare whole, and XlsxParts feeds writeXlsx, which
 * zips the parts into a minimal workbook with a decoy sheet. The PrintTo overloads make gtest
 * print texts and foods readably in failure messages.
 */
#pragma once
// Set-up shared by the food import tests: a fresh directory with a session on it, workbooks made from
// hand-written parts, and the foods and groups a directory holds, read back.

#include "foods/foodimport.h"
#include "platform/safefile.h"
#include "platform/session.h"
#include "store/tablemanager.h"
#include "support/seed.h"
#include "support/windowtest.h"

#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

// Readable texts in the tests' failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& t, std::ostream* os) {
    *os << '"' << t.toStdString() << '"';
}
// Declared in Qt's namespace so that gtest finds these overloads through argument-dependent
// lookup.
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '[' << l.join(QStringLiteral("|")).toStdString() << ']';
}
QT_END_NAMESPACE

namespace nm::testing {

// What a food holds once imported: its name, group name as stored with it, codes O, A, B, AB, notes.
struct ImportedFood {
    QString name;
    QString group;
    // Value-initialised to all zeros, so a food with no ratings compares equal to an empty
    // BloodCodes.
    BloodCodes codes{};
    QString notes;
    // Defaulted equality compares all four fields in full, notes included, although PrintTo shows
    // only the first 40 characters of the notes.
    bool operator==(const ImportedFood&) const = default;
};

inline void PrintTo(const ImportedFood& f, std::ostream* os) {
    *os << '{' << f.name.toStdString() << " | " << f.group.toStdString() << " | " << int(f.codes[0]) << ' '
        << int(f.codes[1]) << ' ' << int(f.codes[2]) << ' ' << int(f.codes[3]) << " | "
        << f.notes.left(40).toStdString() << '}';
}

// The parts of a hand-made workbook: the shared strings (none when empty) and the first worksheet.
struct XlsxParts {
    // Left empty in cases without shared strings; writeXlsx then leaves out both the part and its
    // relation.
    QByteArray sharedStrings;
    QByteArray sheet;
};

class FoodImportTest : public WindowTestBase {
protected:
    void SetUp() override {
        WindowTestBase::SetUp();
        // The session the tests plan and apply with, opened on the base's dir.
        session = newSession();
    }
    void TearDown() override {
        // Closed before the base's teardown runs.
        session.reset();
        WindowTestBase::TearDown();
    }

    // Each store helper writes through its own session, closed when it returns, so the data is in
    // the files for whichever session reads next.
    qint32 storeGroupNamed(const QString& name) {
        platform::Session writer(messages, dir.path());
        return storeGroup(writer.store(), name);
    }
    qint32 storeFoodNamed(const FoodRow& food) {
        platform::Session writer(messages, dir.path());
        return storeFood(writer.store(), food);
    }

    // FOOD.TPS of a directory, in ID order.
    QVector<ImportedFood> importedFoods(const QString& directory) {
        // Opens whatever directory it is given, so it can read the round trip's target as well as
        // dir.
        platform::Session reader(messages, directory);
        namespace f = store::fields::Food;
        QVector<ImportedFood> out;
        // Walked along the KEYID key, so foods come back in ID order.
        for (const store::Record& r :
             storedRecords(reader.store(), store::TableId::Food, store::keys::Food::KEYID))
            out.append({r.text(f::NAME),
                        r.text(f::GROUPNAME),
                        {std::uint8_t(r.integer(f::BLOODO)), std::uint8_t(r.integer(f::BLOODA)),
                         std::uint8_t(r.integer(f::BLOODB)), std::uint8_t(r.integer(f::BLOODAB))},
                        r.text(f::NOTES)});
        return out;
    }
    QStringList storedGroupNames(const QString& directory) {
        platform::Session reader(messages, directory);
        QStringList out;
        for (const store::Record& r :
             storedRecords(reader.store(), store::TableId::Group, store::keys::Group::KEYID))
            out << r.text(store::fields::Group::TYPE);
        return out;
    }
    // The group ID stored with the food of that name.
    qint32 storedGroupIdOf(const QString& name) {
        platform::Session reader(messages, dir.path());
        store::TableManager& t = reader.store().table(store::TableId::Food);
        // A failed fetch is recorded as a test failure, but the buffer is still read.
        EXPECT_TRUE(t.fetch(store::keys::Food::KEYNAME, {name}).ok());
        return t.buffer().integer(store::fields::Food::KEYIDGROUP);
    }

    // The ASSERTs here and in add only leave this function, so the calling test goes on after a
    // failure.
    static void writeXlsx(const QString& path, const XlsxParts& parts) {
        zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
        ASSERT_NE(zip, nullptr);
        const auto add = [&zip](const char* name, const QByteArray& bytes) {
            ASSERT_EQ(zipOpenNewFileInZip(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                          Z_DEFAULT_COMPRESSION),
                      ZIP_OK);
            ASSERT_EQ(zipWriteInFileInZip(zip, bytes.constData(), unsigned(bytes.size())), ZIP_OK);
            ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
        };
        add("[Content_Types].xml",
            R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)");
        // The sheet list names First (sheetId 7, rId3) before Second (sheetId 1, rId1), so neither
        // the lowest sheet ID nor the lowest relation ID picks the right sheet.
        add("xl/workbook.xml",
            R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
            R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)"
            R"(<sheet name="First" sheetId="7" r:id="rId3"/><sheet name="Second" sheetId="1" r:id="rId1"/></sheets></workbook>)");
        QByteArray rels =
            R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
            R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
            R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/first.xml"/>)";
        // The shared strings relation is added only when the case has shared strings, so workbooks
        // without that part are read too.
        if (!parts.sharedStrings.isEmpty())
            rels +=
                R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)";
        rels += "</Relationships>";
        add("xl/_rels/workbook.xml.rels", rels);
        if (!parts.sharedStrings.isEmpty())
            add("xl/sharedStrings.xml", parts.sharedStrings);
        // The workbook's first sheet is the one its list names first, not the one called sheet1.
        add("xl/worksheets/first.xml", parts.sheet);
        // A decoy under the usual first-sheet name; reading it would give a food called Wrong
        // sheet.
        add("xl/worksheets/sheet1.xml",
            "<worksheet><sheetData><row r=\"1\"><c t=\"inlineStr\"><is><t>Name</t></is></c></row>"
            "<row r=\"2\"><c t=\"inlineStr\"><is><t>Wrong sheet</t></is></c></row></sheetData></worksheet>");
        // Closing writes the archive's directory, without which the file is not a valid zip.
        ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
    }

    // Open from SetUp until TearDown, unless a test resets it so the files can be opened some
    // other way.
    std::unique_ptr<platform::Session> session;
};

} // namespace nm::testing
