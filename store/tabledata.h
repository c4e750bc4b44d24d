/*
 * Holds the field and key lists of six tables as X-macros: each NM_*_TABLE takes two macro names
 * and expands FIELD once per field and KEY once per key, and NM_ALL_TABLES expands TABLE once per
 * table with its TableId name and list. Whatever a user passes as FIELD and KEY decides what each
 * entry becomes, so one list yields both the definitions and the handles. The key components name
 * fields of the same table, and the SQL builders give each key a partial index. Records whose key
 * fields are all at their default, '' or 0, sit outside that index, so a Food record whose
 * KEYIDGROUP was never set is not in KEYGROUP. Food's KEYGROUPNAME sorts by GROUPNAME first, then
 * NAME.
 */
#pragma once
// The fields and keys of the six tables, each listed once. Both the table definitions (tables.cpp) and the
// typed field and key handles (tables.h) are made from these lists, so the two cannot disagree.
//
//   FIELD(NAME, type, width)   in record order; the full name is the table's prefix, a colon and NAME
//                              ("FOO:NAME"); width in characters for String and Memo, in bytes otherwise.
//                              A memo, when there is one, comes last.
//   KEY(NAME, unique, autoNumber, description, components...)
//                              in registration order ("FOO:KEYNAME"); the components are fields of the
//                              same table, in order.

#define NM_FOOD_TABLE(FIELD, KEY)                                                                            \
    FIELD(KEYIDFOOD, Long, 4)                                                                                \
    FIELD(KEYIDGROUP, Long, 4)                                                                               \
    FIELD(NAME, String, 60)                                                                                  \
    FIELD(BLOODO, Byte, 1)                                                                                   \
    FIELD(BLOODA, Byte, 1)                                                                                   \
    FIELD(BLOODB, Byte, 1)                                                                                   \
    FIELD(BLOODAB, Byte, 1)                                                                                  \
    FIELD(GROUPNAME, String, 20)                                                                             \
    FIELD(NOTES, Memo, 1000)                                                                                 \
    KEY(KEYID, true, true, "Key ID Food", KEYIDFOOD)                                                         \
    KEY(KEYGROUP, false, false, "Foreign", KEYIDGROUP)                                                       \
    KEY(KEYNAME, false, false, "By Name (sort)", NAME)                                                       \
    KEY(KEYGROUPNAME, false, false, "Group and Name", GROUPNAME, NAME)

// KEYNAME here sorts by TYPE, not DESCRIPTION; if TYPE is a text field, its order comes from
// TYPE's sort-key column, with nm_sortkey() of the text where that column is NULL.
#define NM_GROUP_TABLE(FIELD, KEY)                                                                           \
    FIELD(KEYIDGROUP, Long, 4)                                                                               \
    FIELD(TYPE, String, 20)                                                                                  \
    FIELD(DESCRIPTION, String, 50)                                                                           \
    KEY(KEYID, true, true, "By Group", KEYIDGROUP)                                                           \
    KEY(KEYNAME, false, false, "By Name (sort)", TYPE)

// KEYNAME has two components, so its index holds every record with either NAME or SUBMITBY filled,
// ordered by NAME and then SUBMITBY. The only memo, METHOD, is the last field, as the list's rule
// requires.
#define NM_RECEPIE_TABLE(FIELD, KEY)                                                                         \
    FIELD(KEYIDRECEPIE, Long, 4)                                                                             \
    FIELD(KEYIDRGROUP, Long, 4)                                                                              \
    FIELD(NAME, String, 60)                                                                                  \
    FIELD(SUMMARY, String, 60)                                                                               \
    FIELD(ARATE, String, 10)                                                                                 \
    FIELD(BRATE, String, 10)                                                                                 \
    FIELD(ABRATE, String, 10)                                                                                \
    FIELD(ORATE, String, 10)                                                                                 \
    FIELD(BENEFIT, String, 20)                                                                               \
    FIELD(NEUTRAL, String, 20)                                                                               \
    FIELD(AVOID, String, 20)                                                                                 \
    FIELD(SUBMITBY, String, 30)                                                                              \
    FIELD(METHOD, Memo, 1000)                                                                                \
    KEY(KEYID, true, true, "Primary Key", KEYIDRECEPIE)                                                      \
    KEY(KEYRGROUP, false, false, "RGroup (foriegn)", KEYIDRGROUP)                                            \
    KEY(KEYNAME, false, false, "Name (sort)", NAME, SUBMITBY)

// The only list with no memo field. ORDER names a field here, and the SQL builders quote every
// column name, so the word does not clash with SQL's ORDER BY.
#define NM_RECEPIEING_TABLE(FIELD, KEY)                                                                      \
    FIELD(KEYIDING, Long, 4)                                                                                 \
    FIELD(KEYIDRECEPIE, Long, 4)                                                                             \
    FIELD(KEYIDFOOD, Long, 4)                                                                                \
    FIELD(ORDER, Byte, 1)                                                                                    \
    FIELD(QUANTITY, String, 20)                                                                              \
    FIELD(NOTES, String, 60)                                                                                 \
    FIELD(BENEFIT, String, 20)                                                                               \
    FIELD(NEUTRAL, String, 20)                                                                               \
    FIELD(AVOID, String, 20)                                                                                 \
    FIELD(BLOODO, Byte, 1)                                                                                   \
    FIELD(BLOODA, Byte, 1)                                                                                   \
    FIELD(BLOODB, Byte, 1)                                                                                   \
    FIELD(BLOODAB, Byte, 1)                                                                                  \
    KEY(KEYID, true, true, "ID", KEYIDING)                                                                   \
    KEY(KEYRECEPIE, false, false, "Recepie (foreign)", KEYIDRECEPIE)                                         \
    KEY(KEYFOOD, false, false, "Food (foreign)", KEYIDFOOD)                                                  \
    KEY(KEYORDER, false, false, "Order (sort)", ORDER)

// The only list whose first key is neither unique nor auto-numbered. Its KEYID index therefore
// does not refuse two records with the same KEYIDRGROUP.
#define NM_RECEPIEGROUP_TABLE(FIELD, KEY)                                                                    \
    FIELD(KEYIDRGROUP, Long, 4)                                                                              \
    FIELD(NAME, String, 60)                                                                                  \
    FIELD(DESCRIPTION, String, 60)                                                                           \
    KEY(KEYID, false, false, "ID (Primary)", KEYIDRGROUP)                                                    \
    KEY(KEYGROUPNAME, false, false, "Name (sort)", NAME, DESCRIPTION)

// The ID key KEYIDTIMESHEET is registered second, after DATEKEY, unlike in the other tables, which
// list their ID key first. DATEKEY orders by DATE and then START, and a record enters it when
// either one is not at its default.
#define NM_TIMESHEET_TABLE(FIELD, KEY)                                                                       \
    FIELD(KEYID, Long, 4)                                                                                    \
    FIELD(DATE, Date, 4)                                                                                     \
    FIELD(START, Time, 4)                                                                                    \
    FIELD(ENDTIME, Time, 4)                                                                                  \
    FIELD(SUBTOTAL, Long, 4)                                                                                 \
    FIELD(MINUTES, Long, 4)                                                                                  \
    FIELD(KEYIDTYPE, Long, 4)                                                                                \
    FIELD(DETAILS, Memo, 1000)                                                                               \
    KEY(DATEKEY, false, false, "TIM:DateKey", DATE, START)                                                   \
    KEY(KEYIDTIMESHEET, true, true, "TIM:KeyIdTimesheet", KEYID)                                             \
    KEY(KEYIDJOBTYPE, false, false, "Type (foreign)", KEYIDTYPE)

// Every table with its list: TABLE(TableId name, list).
#define NM_ALL_TABLES(TABLE)                                                                                 \
    TABLE(Food, NM_FOOD_TABLE)                                                                               \
    TABLE(Group, NM_GROUP_TABLE)                                                                             \
    TABLE(Recepie, NM_RECEPIE_TABLE)                                                                         \
    TABLE(RecepieIng, NM_RECEPIEING_TABLE)                                                                   \
    TABLE(RecepieGroup, NM_RECEPIEGROUP_TABLE)                                                               \
    TABLE(TimeSheet, NM_TIMESHEET_TABLE)
