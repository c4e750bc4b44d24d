// Table definitions and record buffers.

#include "fixture.h"

#include <QStringList>

using namespace nm::store;

namespace {

// Turns a UTF-8 literal into a QString, so the accented, combining and emoji cases below reach the
// code under test as text and not as raw bytes.
QString s(const char* t) {
    return QString::fromUtf8(t);
}

} // namespace

// Each size is checked per table and the table's label is streamed on failure. With GROUPNAME at
// offset 72 in the next test, Food's 92 leaves 20 bytes from there on, so the 1000-wide NOTES memo
// declared after it is not counted in recordSize.
TEST(Tables, RecordSizesFollowFromTheFieldLists) {
    const QList<std::pair<TableId, int>> sizes{{TableId::Food, 92},          {TableId::Group, 74},
                                               {TableId::Recepie, 258},      {TableId::RecepieIng, 157},
                                               {TableId::RecepieGroup, 124}, {TableId::TimeSheet, 28},
                                               {TableId::Member, 46}};
    for (const auto& [id, size] : sizes)
        EXPECT_EQ(tableDef(id).recordSize(), size) << tableDef(id).label.toStdString();
}

TEST(Tables, FieldOffsetsOfTheFoodRecord) {
    const TableDef& t = tableDef(TableId::Food);
    QStringList layout;
    // offset adds every field's bytes() in declaration order. Memos are left out only of the
    // printed list, so their bytes would still shift any field declared after them.
    int offset = 0;
    for (const FieldDef& f : t.fields) {
        if (f.type != FieldType::Memo)
            layout << QStringLiteral("%1@%2").arg(f.name).arg(offset);
        offset += f.bytes();
    }
    // NAME runs from 8 to 68, which is 60 bytes. The four blood fields take one byte each, which
    // is why BLOODA wraps at 256 in the number test further down.
    EXPECT_EQ(layout.join(QLatin1Char(' ')),
              s("FOO:KEYIDFOOD@0 FOO:KEYIDGROUP@4 FOO:NAME@8 FOO:BLOODO@68 FOO:BLOODA@69 FOO:BLOODB@70 "
                "FOO:BLOODAB@71 FOO:GROUPNAME@72"));
    // memo() yields the table's memo field or null. ASSERT stops the test before the null would be
    // dereferenced.
    ASSERT_NE(t.memo(), nullptr);
    EXPECT_EQ(t.memo()->name, s("FOO:NOTES"));
    EXPECT_EQ(t.memo()->width, 1000);
}

// The order of allTables() is checked as well, since the expected string lists the tables in one
// fixed sequence. RecepieGroup's version 0 goes with it being left out of upgrade registration in
// the upgrade tests.
TEST(Tables, FilesLabelsPrefixesAndVersions) {
    QStringList got;
    for (TableId id : allTables()) {
        const TableDef& t = tableDef(id);
        got << QStringLiteral("%1 %2 %3 %4").arg(t.label, t.prefix, t.fileName).arg(t.version);
    }
    EXPECT_EQ(
        got.join(QLatin1String("; ")),
        s("Food FOO FOOD.TPS 5; Group GRP GROUP.TPS 4; Recepie REC RECEPIE.TPS 4; "
          "RecepieIng REI RECEPIEI.TPS 3; RecepieGroup REG RECEPIEG.TPS 0; TimeSheet TIM TIMESHEE.TPS 5; "
          "Member MEM MEMBER.TPS 2"));
}

// Every key of every table is flattened to name(components) plus flags and description. Any change
// to component order, uniqueness, auto-numbering or description text then shows up in one string
// diff.
TEST(Tables, KeysInOrderWithDescriptionsUniquenessAndNumbering) {
    QStringList got;
    for (TableId id : allTables()) {
        for (const KeyDef& k : tableDef(id).keys) {
            QStringList components;
            for (const Field& c : k.components)
                components << c.name();
            got << QStringLiteral("%1(%2)%3%4 \"%5\"")
                       .arg(k.name, components.join(QLatin1Char(',')), k.unique ? s(" unique") : QString(),
                            k.autoNumber ? s(" auto") : QString(), k.description);
        }
    }
    EXPECT_EQ(got.join(QLatin1Char('\n')),
              s("FOO:KEYID(FOO:KEYIDFOOD) unique auto \"Key ID Food\"\n"
                "FOO:KEYGROUP(FOO:KEYIDGROUP) \"Foreign\"\n"
                "FOO:KEYNAME(FOO:NAME) \"By Name (sort)\"\n"
                "FOO:KEYGROUPNAME(FOO:GROUPNAME,FOO:NAME) \"Group and Name\"\n"
                "GRP:KEYID(GRP:KEYIDGROUP) unique auto \"By Group\"\n"
                "GRP:KEYNAME(GRP:TYPE) \"By Name (sort)\"\n"
                "REC:KEYID(REC:KEYIDRECEPIE) unique auto \"Primary Key\"\n"
                "REC:KEYRGROUP(REC:KEYIDRGROUP) \"RGroup (foriegn)\"\n"
                "REC:KEYNAME(REC:NAME,REC:SUBMITBY) \"Name (sort)\"\n"
                "REI:KEYID(REI:KEYIDING) unique auto \"ID\"\n"
                "REI:KEYRECEPIE(REI:KEYIDRECEPIE) \"Recepie (foreign)\"\n"
                "REI:KEYFOOD(REI:KEYIDFOOD) \"Food (foreign)\"\n"
                "REI:KEYORDER(REI:ORDER) \"Order (sort)\"\n"
                "REG:KEYID(REG:KEYIDRGROUP) \"ID (Primary)\"\n"
                "REG:KEYGROUPNAME(REG:NAME,REG:DESCRIPTION) \"Name (sort)\"\n"
                "TIM:DATEKEY(TIM:DATE,TIM:START) \"TIM:DateKey\"\n"
                "TIM:KEYIDTIMESHEET(TIM:KEYID) unique auto \"TIM:KeyIdTimesheet\"\n"
                "TIM:KEYIDJOBTYPE(TIM:KEYIDTYPE) \"Type (foreign)\"\n"
                "MEM:KEYID(MEM:KEYIDMEMBER) unique auto \"Member ID\"\n"
                "MEM:KEYNAME(MEM:NAME) \"By Name (sort)\""));
}

// A Field or Key handle is a table id plus an index. Each case checks that the index points at the
// named definition and, for keys, that def() leads back to an equal handle.
TEST(Tables, HandlesStandForTheFieldsAndKeysOfTheirNames) {
    const QList<std::pair<Field, const char*>> fieldCases{
        {fields::Food::KEYIDFOOD, "FOO:KEYIDFOOD"},      {fields::Food::NOTES, "FOO:NOTES"},
        {fields::Group::DESCRIPTION, "GRP:DESCRIPTION"}, {fields::Recepie::SUBMITBY, "REC:SUBMITBY"},
        {fields::RecepieIng::ORDER, "REI:ORDER"},        {fields::RecepieGroup::NAME, "REG:NAME"},
        {fields::TimeSheet::DETAILS, "TIM:DETAILS"}};
    for (const auto& [field, name] : fieldCases) {
        const TableDef& t = tableDef(field.table);
        EXPECT_EQ(t.fields.at(field.index).name, s(name));
        EXPECT_EQ(field.name(), s(name));
    }
    const QList<std::pair<Key, const char*>> keyCases{{keys::Food::KEYGROUPNAME, "FOO:KEYGROUPNAME"},
                                                      {keys::RecepieIng::KEYORDER, "REI:KEYORDER"},
                                                      {keys::TimeSheet::KEYIDJOBTYPE, "TIM:KEYIDJOBTYPE"}};
    for (const auto& [key, name] : keyCases) {
        EXPECT_EQ(tableDef(key.table).keys.at(key.index).name, s(name));
        EXPECT_TRUE(key.def().handle == key) << name;
    }
}

// Lookups ignore case so that names spelled in mixed case in filters still resolve: BloodA finds
// index 4, Notes the memo at 8, and an unknown name gives -1.
TEST(Tables, FieldNamesAreFoundInTheMixedCaseOfFilters) {
    const TableDef& t = tableDef(TableId::Food);
    EXPECT_EQ(t.fieldIndex(s("FOO:BloodA")), 4);
    EXPECT_EQ(t.fieldIndex(s("FOO:Notes")), 8);
    EXPECT_EQ(t.fieldIndex(s("FOO:NOPE")), -1);
    // tableByPrefix reads only the part before the colon, also regardless of case. An unknown
    // prefix yields null.
    EXPECT_EQ(tableByPrefix(s("rec:Method"))->id, TableId::Recepie);
    EXPECT_EQ(tableByPrefix(s("XYZ:NAME")), nullptr);
    // column() is the field name without its table prefix.
    EXPECT_EQ(t.fields.at(2).column(), s("NAME"));
}

// fitText counts grapheme clusters, keeps the first width of them, then strips trailing blanks.
// Leading blanks survive, so abc followed by blanks and def cut to 5 becomes abc plus two blanks,
// and then just abc.
TEST(Record, TextIsCutToItsWidthInWholeCharacters) {
    struct Case {
        QString in;
        int width;
        QString out;
    };
    const QList<Case> cases{
        {s("Apple   "), 20, s("Apple")}, // trailing blanks dropped
        {s("  lead"), 20, s("  lead")},  // leading blanks kept
        {s("abcdefghij"), 4, s("abcd")},
        {s("Äpfelmus"), 3, s("Äpf")},                // counts characters, not UTF-8 bytes
        {s("ab\U0001F34Ecd"), 3, s("ab\U0001F34E")}, // a pair of UTF-16 halves is one character
        {s("ab\U0001F34Ecd"), 2, s("ab")},           // and is never cut in half
        {s("cafe\u0301s"), 4, s("cafe\u0301")},      // an accent stays with its letter
        {s("abc   def"), 5, s("abc")},               // cut, then blanks dropped
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitText(c.in, c.width), c.out) << c.in.toStdString();

    // setText cuts to the field's width as well: Group TYPE holds 20 characters, so 30 x's come
    // back as 20.
    Record r(TableId::Group);
    r.setText(fields::Group::TYPE, QString(30, QLatin1Char('x')));
    EXPECT_EQ(r.text(fields::Group::TYPE).size(), 20);
}

// textLength counts grapheme clusters and treats CR LF as one break. So a, CR LF, b counts 3,
// while a, LF, b, CR, c has two separate breaks and counts 5.
TEST(Record, TextLengthCountsWhatTheUserSeesAsCharacters) {
    struct Case {
        QString in;
        int length;
    };
    const QList<Case> cases{
        {QString(), 0},
        {s("Apple"), 5},
        {s("Äpfel"), 5},   // not UTF-8 bytes
        {s("a\r\nb"), 3},  // CR LF is one line break
        {s("a\nb\rc"), 5}, // and so are a lone LF and a lone CR
        {s("\r\n\r\n"), 2},
        {s("cafe\u0301"), 4},           // an accent belongs to its letter
        {s("ab\U0001F34E"), 3},         // a surrogate pair is one character
        {s("\U0001F44D\U0001F3FD"), 1}, // an emoji with its skin tone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(textLength(c.in), c.length);
        // fitText and leftText count the same way: a text of its own length is kept whole.
        EXPECT_EQ(leftText(c.in, c.length), c.in);
        // Appending xyz and cutting back to the original length must give exactly that many
        // clusters. This shows fitText and textLength agree even where one cluster spans several
        // UTF-16 units.
        EXPECT_EQ(textLength(fitText(c.in + s("xyz"), c.length)), c.length);
    }
    // leftText keeps CR LF together: the first two clusters of x, CR LF, y are x and the whole
    // break. Asking for zero clusters gives an empty string.
    EXPECT_EQ(leftText(s("x\r\ny"), 2), s("x\r\n"));
    EXPECT_EQ(leftText(s("x\r\ny"), 0), QString());
}

// Integer fields keep only their low bytes. BLOODA is one byte, so 260 becomes 260 - 256 = 4.
// KEYIDFOOD keeps the low 32 bits of 0x100000005, giving 5. KEYIDGROUP is signed, so -1 survives.
TEST(Record, NumbersWrapToTheirTypeAndClearResetsEveryField) {
    Record r(TableId::Food);
    r.setInteger(fields::Food::BLOODA, 260);
    EXPECT_EQ(r.integer(fields::Food::BLOODA), 4);
    r.setInteger(fields::Food::KEYIDFOOD, 0x1'0000'0005LL);
    EXPECT_EQ(r.integer(fields::Food::KEYIDFOOD), 5);
    r.setInteger(fields::Food::KEYIDGROUP, -1);
    EXPECT_EQ(r.integer(fields::Food::KEYIDGROUP), -1);
    r.setText(fields::Food::NOTES, s("memo"));
    r.setRowId(7);
    // Records compare by content, memo included, so changing only NOTES makes the copy differ.
    Record copy = r;
    EXPECT_EQ(copy, r);
    copy.setText(fields::Food::NOTES, s("other"));
    EXPECT_NE(copy, r);
    // clear() must leave a buffer equal to a fresh one for the same table and reset the row id to
    // 0.
    r.clear();
    EXPECT_EQ(r, Record(TableId::Food));
    EXPECT_EQ(r.rowId(), 0);
}

TEST(Record, DateAndTimePackIntoTheirBitFields) {
    // Dates pack as year<<16 | month<<8 | day. Times pack as hour<<24 | minute<<16 | second<<8 |
    // hundredths, so 250 ms is stored as 25.
    EXPECT_EQ(Record::packDate(QDate(2024, 3, 9)), (2024 << 16) | (3 << 8) | 9);
    EXPECT_EQ(Record::unpackDate((2024 << 16) | (12 << 8) | 31), QDate(2024, 12, 31));
    EXPECT_EQ(Record::packTime(QTime(13, 45, 30, 250)), (13 << 24) | (45 << 16) | (30 << 8) | 25);
    // 990 ms survives the round trip as 99 hundredths. A null date packs to 0.
    EXPECT_EQ(Record::unpackTime(Record::packTime(QTime(23, 59, 58, 990))), QTime(23, 59, 58, 990));
    EXPECT_EQ(Record::packDate(QDate()), 0);
}
