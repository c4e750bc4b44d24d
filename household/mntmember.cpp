/*
 * Builds the edit form for one household member record, with a name edit, a blood type combo box
 * and a notes box, and ties each of them to a field of the member table through the UpdateForm
 * base. Positions and sizes are given in dialog units and turned into pixels from the form's own
 * font, so the layout scales with it. The constructor must create every control before setControls
 * and the bind calls, which take those controls as arguments. Name and blood type are marked
 * required, and requiredLeftBlank picks the notice by the control it is handed.
 */
#include "mntmember.h"

#include "platform/dialogunits.h"
#include "platform/formbuilder.h"
#include "platform/messages.h"
#include "store/ratings.h"

#include <QComboBox>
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
    // Every position and size below is in dialog units of this font.
    const DialogUnits du(font());
    const FormBuilder form(this, du);

    // The group box spans the three field rows. The OK row starts at 132, below the group's bottom
    // at 4 + 122 = 126.
    form.group(QStringLiteral("GROUPMAIN"), QString(), 8, 4, 286, 122);
    QLabel* namePrompt =
        form.label(kName.name() + QStringLiteral(":PROMPT"), QStringLiteral("&Name:"), 18, 18);
    m_name = form.edit(kName.name(), 70, 16, 150, 12);
    m_name->setToolTip(QStringLiteral("Name"));
    namePrompt->setBuddy(m_name);

    QLabel* typePrompt =
        form.label(kBloodType.name() + QStringLiteral(":PROMPT"), QStringLiteral("&Blood type:"), 18, 36);
    // The list's order follows kBloodTypes, so the item for a type t sits at index(t) + 1 because
    // of the blank item in front.
    m_bloodType = form.add<QComboBox>(kBloodType.name(), 70, 34, 40, 12);
    m_bloodType->setToolTip(QStringLiteral("Blood type"));
    // Blank first: a new member's blood type is chosen, never assumed.
    m_bloodType->addItem(QString());
    for (BloodType t : kBloodTypes)
        m_bloodType->addItem(bloodTypeName(t));
    typePrompt->setBuddy(m_bloodType);

    QLabel* notesPrompt =
        form.label(kNotes.name() + QStringLiteral(":PROMPT"), QStringLiteral("N&otes:"), 18, 54);
    m_notes = form.add<QPlainTextEdit>(kNotes.name(), 70, 52, 214, 66);
    // Without this, Tab would insert a tab into the notes instead of leaving the box.
    m_notes->setTabChangesFocus(true);
    notesPrompt->setBuddy(m_notes);

    QPushButton* ok = form.button(QStringLiteral("OK"), QStringLiteral("OK"), 8, 132);
    QPushButton* cancel = form.button(QStringLiteral("CANCEL"), QStringLiteral("Cancel"), 66, 132);
    auto* action = form.add<QLabel>(QStringLiteral("ACTIONMESSAGE"), 126, 134, 170, 10);

    // With a base of 6 by 13 pixels, 304 by 152 units give 456 by 247 pixels.
    resize(du.size(304, 152));

    // setControls names m_name as its last argument.
    setInsertMode(InsertMode::Return);
    setControls(ok, cancel, action, m_name);
    bindText(m_name, kName, true);
    // The lambdas capture the box pointer itself, not this.
    QComboBox* box = m_bloodType;
    bind(
        box, kBloodType,
        [box](const store::Record& r) {
            // Text the program does not know, or an empty field, gives no type and selects the
            // blank item at index 0.
            const std::optional<BloodType> t = bloodTypeFromName(r.text(kBloodType));
            box->setCurrentIndex(t ? index(*t) + 1 : 0);
        },
        [box](store::Record& r) { r.setText(kBloodType, box->currentText()); }, true);
    bindText(m_notes, kNotes, true);
    setRequired(m_name);
    setRequired(m_bloodType);
}

void MntMember::requiredLeftBlank(QWidget* control) {
    // Only two controls are required, so any control other than the name edit means the blood
    // type.
    if (control == m_name)
        services().messages->notice(QStringLiteral("Name Required"),
                                    QStringLiteral("Enter the member's name."));
    else
        services().messages->notice(QStringLiteral("Blood Type Required"),
                                    QStringLiteral("Choose the member's blood type: O, A, B or AB."));
}

} // namespace nm::household
