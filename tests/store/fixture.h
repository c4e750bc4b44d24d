#pragma once
// Store tests work on real files in a fresh temporary directory, with a message service that records
// every message and answers questions from a script.

#include "store/datastore.h"
#include "store/messenger.h"
#include "store/record.h"
#include "store/relationmanager.h"
#include "store/tablemanager.h"
#include "store/transaction.h"
#include "store/view.h"
#include "support/files.h"
#include "support/seed.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <memory>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace nm::store::test {

struct Message {
    QString kind; // notice, question, fatal
    QString title;
    QString text;
};

// A question without an answer in the script fails the test (and gets No), and so do answers left unused.
class ScriptedMessenger : public Messenger {
public:
    QList<Message> messages;
    QList<bool> answers; // for questions, in order

    ScriptedMessenger() = default;
    ScriptedMessenger(const ScriptedMessenger&) = delete;
    ScriptedMessenger& operator=(const ScriptedMessenger&) = delete;
    ~ScriptedMessenger() override {
        EXPECT_TRUE(answers.isEmpty()) << answers.size() << " scripted answer(s) never asked for";
    }

    void notice(const QString& title, const QString& text) override {
        messages.append({QStringLiteral("notice"), title, text});
    }
    bool askYesNo(const QString& title, const QString& text) override {
        messages.append({QStringLiteral("question"), title, text});
        if (answers.isEmpty()) {
            ADD_FAILURE() << "a question the test gave no answer for: " << title.toStdString() << ": "
                          << text.toStdString();
            return false;
        }
        return answers.takeFirst();
    }
    void fatal(const QString& title, const QString& text) override {
        messages.append(
            {QStringLiteral("fatal"), title, text + QStringLiteral("  Press OK to end this application")});
    }
    QString titles() const {
        QStringList t;
        for (const Message& m : messages)
            t << m.title;
        return t.join(QLatin1String(" | "));
    }
};

class StoreTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    ScriptedMessenger messenger;

    QString dir() const { return tmp.path(); }
    QString path(const QString& name) const { return QDir(tmp.path()).filePath(name); }
    std::unique_ptr<DataStore> session(Messenger* m = nullptr) {
        return std::make_unique<DataStore>(m ? *m : messenger, tmp.path());
    }

    // Adds a food through a session's table manager and returns its ID.
    static qint32 addFood(DataStore& s, const QString& name, qint32 group = 0, int o = 0, int a = 0,
                          int b = 0, int ab = 0, const QString& groupName = QString()) {
        return nm::testing::storeFood(s, {name, a, b, ab, o, group, groupName, QString()});
    }

    static qint32 addGroup(DataStore& s, const QString& type) { return nm::testing::storeGroup(s, type); }

    // Runs SQL on a table file as another program would, while the index `index` takes in nothing, so that
    // afterwards the index no longer matches its records: what a program with its own idea of the key's
    // order leaves behind.
    void writeBehindTheKey(const QString& file, const char* index, const char* sqlText) {
        const QByteArray name(index);
        auto exec = [&](const QByteArray& statement) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(path(file)).constData(), &db), SQLITE_OK);
            char* error = nullptr;
            EXPECT_EQ(sqlite3_exec(db, statement.constData(), nullptr, nullptr, &error), SQLITE_OK)
                << (error ? error : "") << " in " << statement.constData();
            sqlite3_free(error);
            sqlite3_close(db);
        };
        exec("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, ' WHERE ', ' WHERE 0 "
             "AND "
             "(') || ')' WHERE name = '" +
             name + "'");
        exec(sqlText);
        exec("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(substr(sql, 1, length(sql) "
             "- "
             "1), ' WHERE 0 AND (', ' WHERE ') WHERE name = '" +
             name + "'");
    }

    static QStringList names(const QVector<ViewRow>& rows, Field field = fields::Food::NAME) {
        QStringList n;
        for (const ViewRow& r : rows)
            n << r.primary.text(field);
        return n;
    }
};

} // namespace nm::store::test
