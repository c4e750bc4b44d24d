#include "mntmember.h"

#include "platform/dialogunits.h"
#include "platform/messages.h"
#include "store/ratings.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace nm::household {

using namespace platform;

namespace {
constexpr store::Field kName = store::fields::Member::NAME;
constexpr store::Field kBloodType = store::fields::Member::BLOODTYPE;
constexpr store::Field kNotes = store::fields::Member::NOTES;
} // namespace

MntMember::MntMember(Services& services, Session& session, QWidget* caller)
    : UpdateForm(services, session, procedure(), store::TableId::Member, caller) {
    setWindowTitle(QStringLiteral("Update Household Member"));
    const DialogUnits du(font());

    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("GROUPMAIN"));
    group->setGeometry(du.rect(8, 4, 286, 122));

    auto label = [this, &du](const QString& name, const QString& text, int x, int y) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        l->move(du.x(x), du.y(y));
        l->adjustSize();
        return l;
    };
    QLabel* namePrompt = label(kName.name() + QStringLiteral(":PROMPT"), QStringLiteral("&Name:"), 18, 18);
    m_name = new QLineEdit(this);
    m_name->setObjectName(kName.name());
    m_name->setGeometry(du.rect(70, 16, 150, 12));
    m_name->setToolTip(QStringLiteral("Name"));
    namePrompt->setBuddy(m_name);

    QLabel* typePrompt = label(kBloodType.name() + QStringLiteral(":PROMPT"), QStringLiteral("&Blood type:"), 18, 36);
    m_bloodType = new QComboBox(this);
    m_bloodType->setObjectName(kBloodType.name());
    m_bloodType->setGeometry(du.rect(70, 34, 40, 12));
    m_bloodType->setToolTip(QStringLiteral("Blood type"));
    // Blank first: a new member's blood type is chosen, never assumed.
    m_bloodType->addItem(QString());
    for (BloodType t : kBloodTypes)
        m_bloodType->addItem(bloodTypeName(t));
    typePrompt->setBuddy(m_bloodType);

    QLabel* notesPrompt = label(kNotes.name() + QStringLiteral(":PROMPT"), QStringLiteral("N&otes:"), 18, 54);
    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(kNotes.name());
    m_notes->setGeometry(du.rect(70, 52, 214, 66));
    m_notes->setTabChangesFocus(true);
    notesPrompt->setBuddy(m_notes);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setGeometry(du.rect(8, 132, 50, 14));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CANCEL"));
    cancel->setGeometry(du.rect(66, 132, 50, 14));
    auto* action = new QLabel(this);
    action->setObjectName(QStringLiteral("ACTIONMESSAGE"));
    action->setGeometry(du.rect(126, 134, 170, 10));

    resize(du.size(304, 152));

    setInsertMode(InsertMode::Return);
    setControls(ok, cancel, action, m_name);
    bindText(m_name, kName, true);
    QComboBox* box = m_bloodType;
    bind(
        box, kBloodType,
        [box](const store::Record& r) {
            const std::optional<BloodType> t = bloodTypeFromName(r.text(kBloodType));
            box->setCurrentIndex(t ? index(*t) + 1 : 0);
        },
        [box](store::Record& r) { r.setText(kBloodType, box->currentText()); }, true);
    bindText(m_notes, kNotes, true);
    setRequired(m_name);
    setRequired(m_bloodType);
}

void MntMember::requiredLeftBlank(QWidget* control) {
    if (control == m_name)
        services().messages->notice(QStringLiteral("Name Required"), QStringLiteral("Enter the member's name."));
    else
        services().messages->notice(QStringLiteral("Blood Type Required"),
                                    QStringLiteral("Choose the member's blood type: O, A, B or AB."));
}

} // namespace nm::household
