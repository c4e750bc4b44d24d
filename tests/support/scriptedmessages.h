#pragma once
// A message service for tests: records every message and answers questions from a script. A question
// the script has no answer for fails the test, and so do answers still unused when the service goes.

#include "platform/messages.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace nm::platform {

class ScriptedMessages : public MessageService {
public:
    enum class Kind { Notice, YesNo, YesNoCancel, Fatal };
    struct Entry {
        Kind kind;
        QString title;
        QString text;
        QString procedure; // the procedure registered when the message was raised
    };

    ScriptedMessages() = default;
    ScriptedMessages(const ScriptedMessages&) = delete;
    ScriptedMessages& operator=(const ScriptedMessages&) = delete;
    ~ScriptedMessages() override;

    // Answers handed out in order, one per question.
    void script(QList<Answer> answers) { m_answers.append(answers); }

    void notice(const QString& title, const QString& text) override;
    bool askYesNo(const QString& title, const QString& text) override;
    Answer askYesNoCancel(const QString& title, const QString& text, Answer defaultAnswer) override;
    void fatal(const QString& title, const QString& text) override;

    const QList<Entry>& entries() const { return m_entries; }
    QStringList titles() const;
    void clearEntries() { m_entries.clear(); }
    int pendingAnswers() const { return int(m_answers.size()); }

private:
    void record(Kind kind, const QString& title, const QString& text);
    // The next scripted answer; without one the test fails and the question gets `fallback`.
    Answer next(const QString& title, const QString& text, Answer fallback);

    QList<Entry> m_entries;
    QList<Answer> m_answers;
};

} // namespace nm::platform
