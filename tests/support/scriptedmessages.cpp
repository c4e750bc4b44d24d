/*
 * Logs every message with the procedure current when it was raised, and answers questions from a
 * queue filled by script(). Each question takes the next answer in order. A question asked with
 * the queue empty, or answers left over when the service is destroyed, add gtest failures without
 * stopping the test.
 */
#include "scriptedmessages.h"

#include <gtest/gtest.h>

namespace nm::platform {

ScriptedMessages::~ScriptedMessages() {
    // EXPECT rather than ASSERT, since a destructor cannot return early from the test.
    EXPECT_TRUE(m_answers.isEmpty()) << m_answers.size() << " scripted answer(s) never asked for";
}

void ScriptedMessages::notice(const QString& title, const QString& text) {
    record(Kind::Notice, title, text);
}

bool ScriptedMessages::askYesNo(const QString& title, const QString& text) {
    record(Kind::YesNo, title, text);
    // Without a scripted answer, a yes/no question counts as No.
    return next(title, text, Answer::No) == Answer::Yes;
}

Answer ScriptedMessages::askYesNoCancel(const QString& title, const QString& text, Answer defaultAnswer) {
    record(Kind::YesNoCancel, title, text);
    return next(title, text, defaultAnswer);
}

void ScriptedMessages::fatal(const QString& title, const QString& text) {
    // The recorded text gets this suffix, so tests compare against the full wording.
    record(Kind::Fatal, title, text + QStringLiteral("  Press OK to end this application"));
}

QStringList ScriptedMessages::titles() const {
    QStringList t;
    for (const Entry& e : m_entries)
        t << e.title;
    return t;
}

void ScriptedMessages::record(Kind kind, const QString& title, const QString& text) {
    m_entries.append({kind, title, text, currentProcedure()});
}

Answer ScriptedMessages::next(const QString& title, const QString& text, Answer fallback) {
    if (m_answers.isEmpty()) {
        ADD_FAILURE() << "a question the test gave no answer for: " << title.toStdString() << ": "
                      << text.toStdString();
        return fallback;
    }
    return m_answers.takeFirst();
}

} // namespace nm::platform
