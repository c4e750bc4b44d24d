/*
 * Lays out the food group form, a Group-table UpdateForm with one edit for the group's TYPE and
 * one for its DESCRIPTION. Each widget is placed in dialog units and named after its field. The
 * form hands the OK and Cancel buttons, the message label and the first edit to the base, then
 * binds both edits.
 */
#include "mntjobs.h"

#include "platform/dialogunits.h"
#include "platform/formbuilder.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace nm::foods {

using namespace platform;
namespace fields = store::fields;

MnTJobs::MnTJobs(Services& services, Session& session, QWidget* caller)
    : UpdateForm(services, session, QStringLiteral("MnTJobs"), store::TableId::Group, caller) {
    setWindowTitle(QStringLiteral("Update Food Groups"));
    const DialogUnits du(font());
    const FormBuilder form(this, du);

    // An uncaptioned frame around the two label and edit rows.
    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("GROUPMAIN"));
    group->setGeometry(du.rect(8, 4, 286, 60));

    m_type = new QLineEdit(this);
    m_type->setObjectName(fields::Group::TYPE.name());
    m_type->setGeometry(du.rect(64, 16, 111, 12));

    form.label(QStringLiteral("STRINGJOBTYPE"), QStringLiteral("Group:"), 18, 18);
    form.label(QStringLiteral("STRINGDESC"), QStringLiteral("Longer desc:"), 18, 42);

    m_description = new QLineEdit(this);
    m_description->setObjectName(fields::Group::DESCRIPTION.name());
    m_description->setGeometry(du.rect(64, 40, 212, 12));

    QPushButton* ok = form.button(QStringLiteral("OK"), QStringLiteral("OK"), 8, 74);
    QPushButton* cancel = form.button(QStringLiteral("CANCEL"), QStringLiteral("Cancel"), 66, 74);

    auto* action = new QLabel(this);
    action->setObjectName(QStringLiteral("ACTIONMESSAGE"));
    action->setGeometry(du.rect(126, 76, 170, 10));

    resize(du.size(304, 96));

    // Called only after every widget exists, since setControls and the bindings take them.
    setInsertMode(InsertMode::Return);
    setControls(ok, cancel, action, m_type);
    bindText(m_type, fields::Group::TYPE, true);
    bindText(m_description, fields::Group::DESCRIPTION, true);
}

} // namespace nm::foods
