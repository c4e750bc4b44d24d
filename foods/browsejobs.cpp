/*
 * The food group list window: a framed table of the Group table's type and description, sorted and
 * searched by group name. Insert and Change open the MnTJobs form, and the first row is
 * highlighted once the list has loaded. Its resize rules place the list and the first four buttons
 * relative to the frame, and Close relative to the window.
 */
#include "browsejobs.h"

#include "mntjobs.h"
#include "platform/dialogunits.h"
#include "platform/formbuilder.h"
#include "platform/resize.h"
#include "platform/statustip.h"
#include "platform/updateform.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTableView>

namespace nm::foods {

using namespace platform;
namespace fields = store::fields;
namespace keys = store::keys;

BrowseJobs::BrowseJobs(Services& services, std::unique_ptr<Session> session, QWidget* parent)
    : ListWindow(services, std::move(session), QStringLiteral("BrowseJobs"), parent) {
    setWindowTitle(QStringLiteral("Browse Food Groups"));
    const DialogUnits du(font());

    const FormBuilder form(this, du);

    // The frame and table are created and placed directly here; only the buttons go through the
    // form builder.
    m_group = new QGroupBox(this);
    m_group->setObjectName(QStringLiteral("GROUPMAIN"));
    m_group->setGeometry(du.rect(7, 4, 368, 263));

    m_list = new QTableView(this);
    m_list->setObjectName(QStringLiteral("LIST"));
    StatusTipOnFocus::install(m_list, QStringLiteral("Browsing Records"));
    m_list->setGeometry(du.rect(16, 18, 351, 220));

    m_buttons = form.listButtons({{QStringLiteral("&Insert"), 14, 246},
                                  {QStringLiteral("&Change"), 70, 246},
                                  {QStringLiteral("&Delete"), 126, 246},
                                  {QStringLiteral("&Select"), 182, 246},
                                  {QStringLiteral("Close"), 7, 270}});
    m_buttons.change->setDefault(true);

    resize(du.size(381, 288));

    ListControl& list = setUpList(store::TableId::Group, m_list, m_buttons);
    ListColumn group{QStringLiteral("Group"), fields::Group::TYPE, 80, 20};
    ListColumn description{QStringLiteral("Description"), fields::Group::DESCRIPTION, 200, 50};
    list.setColumns({group, description});
    list.addSortOrder({keys::Group::KEYNAME, fields::Group::TYPE, LocatorKind::Incremental});
    list.setUpdateProcedure(UpdateForm::procedure<MnTJobs>(services));

    ResizeRules& rules = resizeRules();
    rules.add({m_group, nullptr, HPos::KeepLeft, HSize::Grow, VPos::KeepTop, VSize::Grow});
    // The list is laid out against the frame and its width follows the frame's.
    rules.add({m_list, m_group, HPos::KeepLeft, HSize::Proportional, VPos::KeepTop, VSize::Grow});
    for (QPushButton* b : {m_buttons.insert, m_buttons.change, m_buttons.remove, m_buttons.select})
        rules.add({b, m_group, HPos::KeepLeft, HSize::Fixed, VPos::KeepBottom, VSize::Fixed});
    rules.add({m_buttons.close, nullptr, HPos::KeepLeft, HSize::Fixed, VPos::KeepBottom, VSize::Fixed});
    setMinimumSize(du.size(388, 329));

    // The list loads only after columns, sort order and update procedure are set, so its first
    // load already uses them.
    list.refresh(Highlight::First);
}

// The window deletes itself when closed; the caller does not own it.
QWidget* createBrowseJobs(Services& services, std::unique_ptr<Session> session) {
    auto* window = new BrowseJobs(services, std::move(session));
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}

} // namespace nm::foods
