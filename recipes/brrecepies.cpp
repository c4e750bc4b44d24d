#include "brrecepies.h"

#include "uprecepies.h"

#include "platform/dialogunits.h"
#include "platform/formbuilder.h"
#include "platform/resize.h"
#include "platform/statustip.h"
#include "platform/updateform.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

namespace nm::recipes {

using namespace platform;
namespace fields = store::fields;
namespace keys = store::keys;

namespace {
constexpr store::Field kMethod = fields::Recepie::METHOD;
constexpr int kRatingShown = 7;
} // namespace

BrRecepies::BrRecepies(Services& services, std::unique_ptr<Session> session, QWidget* parent)
    : ListWindow(services, std::move(session), procedure(), parent) {
    setWindowTitle(QStringLiteral("Browse Recipes..."));
    const DialogUnits du(font());

    const FormBuilder form(this, du);

    m_group = new QGroupBox(this);
    m_group->setObjectName(QStringLiteral("GROUPMAIN"));
    m_group->setGeometry(du.rect(7, 6, 493, 273));

    m_list = new QTableView(this);
    m_list->setObjectName(QStringLiteral("LISTRECEPIES"));
    m_list->setGeometry(du.rect(16, 18, 475, 177));
    StatusTipOnFocus::install(m_list, QStringLiteral("Browsing Records"));

    m_method = new QPlainTextEdit(this);
    m_method->setObjectName(kMethod.name());
    m_method->setGeometry(du.rect(16, 202, 475, 52));
    // The list shows the method; it is changed in the recipe form.
    m_method->setReadOnly(true);
    m_method->setToolTip(QStringLiteral("Method"));
    StatusTipOnFocus::install(m_method, QStringLiteral("Method"));
    QPalette face = m_method->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    m_method->setPalette(face);

    m_buttons = form.listButtons({{QStringLiteral("&Add"), 16, 260},
                                  {QStringLiteral("&Change"), 74, 260},
                                  {QStringLiteral("&Delete"), 132, 260},
                                  {QStringLiteral("&Select"), 190, 260},
                                  {QStringLiteral("C&lose"), 7, 284}});
    m_buttons.change->setDefault(true);

    resize(du.size(507, 302));
    setMinimumSize(du.size(507, 302));

    const bool viewing = request() == Request::View;
    ListButtons buttons{viewing ? nullptr : m_buttons.insert, viewing ? nullptr : m_buttons.change,
                        viewing ? nullptr : m_buttons.remove, m_buttons.select, m_buttons.close};
    if (viewing) {
        m_buttons.insert->setEnabled(false);
        m_buttons.change->setEnabled(false);
        m_buttons.remove->setEnabled(false);
    }
    ListControl& list = setUpList(store::TableId::Recepie, m_list, buttons);
    const Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignVCenter;
    ListColumn name{QStringLiteral("Name"), fields::Recepie::NAME, 155, 60};
    ListColumn summary{QStringLiteral("Summary"), fields::Recepie::SUMMARY, 184, 60};
    ListColumn a{QStringLiteral("A"), fields::Recepie::ARATE, 30, kRatingShown};
    ListColumn b{QStringLiteral("B"), fields::Recepie::BRATE, 30, kRatingShown};
    ListColumn ab{QStringLiteral("AB"), fields::Recepie::ABRATE, 30, kRatingShown};
    ListColumn o{QStringLiteral("O"), fields::Recepie::ORATE, 30, kRatingShown};
    for (ListColumn* c : {&a, &b, &ab, &o})
        c->headerAlign = centred;
    list.setColumns({name, summary, a, b, ab, o});
    list.addSortOrder({keys::Recepie::KEYNAME, fields::Recepie::NAME, LocatorKind::Step});
    if (!viewing)
        list.setUpdateProcedure(UpdateForm::procedure<UpRecepies>(services));
    connect(&list, &ListControl::highlightChanged, this, &BrRecepies::showMethod);

    ResizeRules& rules = resizeRules();
    rules.add({m_group, nullptr, HPos::KeepLeft, HSize::Grow, VPos::KeepTop, VSize::Grow});
    rules.add({m_list, nullptr, HPos::KeepLeft, HSize::Grow, VPos::KeepTop, VSize::Grow});
    rules.add({m_method, nullptr, HPos::KeepLeft, HSize::Grow, VPos::KeepBottom, VSize::Fixed});
    for (QPushButton* btn :
         {m_buttons.insert, m_buttons.change, m_buttons.remove, m_buttons.select, m_buttons.close})
        rules.add({btn, nullptr, HPos::KeepLeft, HSize::Fixed, VPos::KeepBottom, VSize::Fixed});

    list.refresh(Highlight::First);
}

void BrRecepies::showMethod(int row) {
    // The buffer holds the highlighted recipe; with no rows the box is empty.
    m_method->setPlainText(row < 0 ? QString()
                                   : session().store().buffer(store::TableId::Recepie).text(kMethod));
}

QWidget* createBrRecepies(Services& services, std::unique_ptr<Session> session) {
    auto* window = new BrRecepies(services, std::move(session));
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}

} // namespace nm::recipes
