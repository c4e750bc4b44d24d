#pragma once
// MntMember: the household member form, called by the member list to add, change and delete a member:
// the name, the blood type the household's meals and the member's card are judged by, and notes.

#include "platform/updateform.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace nm::household {

class MntMember : public platform::UpdateForm {
    Q_OBJECT
public:
    MntMember(platform::Services& services, platform::Session& session, QWidget* caller);

    static QString procedure() { return QStringLiteral("MntMember"); }

    QLineEdit* nameEdit() const { return m_name; }
    QComboBox* bloodTypeBox() const { return m_bloodType; }
    QPlainTextEdit* notesEdit() const { return m_notes; }

protected:
    void requiredLeftBlank(QWidget* control) override;

private:
    QLineEdit* m_name = nullptr;
    QComboBox* m_bloodType = nullptr;
    QPlainTextEdit* m_notes = nullptr;
};

} // namespace nm::household
