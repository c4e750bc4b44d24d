/*
 * Builds the recipe browse window: a table of recipes with four rating columns, a read-only box
 * with the highlighted recipe's method, the list buttons and a find bar. The find bar narrows the
 * list by text, by "Not Avoid" boxes for blood types, and by using or not using a chosen food.
 * Every narrowing control calls narrow, which reloads the list only when the filter or the food
 * condition changed and otherwise searches the rows already loaded. The food choices are read when
 * the find bar opens and marked stale when recipes change while it is hidden.
 */
#include "brrecepies.h"

#include "uprecepies.h"

#include "platform/dialogunits.h"
#include "platform/findbar.h"
#include "platform/formbuilder.h"
#include "platform/resize.h"
#include "platform/statustip.h"
#include "platform/updateform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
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
    // Positions and sizes below are in dialog units, so the layout scales with the window's font.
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
    // The box takes the button face colour as its background so it does not look editable.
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
    // While viewing, the list is given no Add, Change or Delete button and no update procedure;
    // the buttons stay visible but disabled.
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
    // Each change of highlight refreshes the method box from the record buffer.
    connect(&list, &ListControl::highlightChanged, this, &BrRecepies::showMethod);

    ResizeRules& rules = resizeRules();
    rules.add({m_group, nullptr, HPos::KeepLeft, HSize::Grow, VPos::KeepTop, VSize::Grow});
    rules.add({m_list, nullptr, HPos::KeepLeft, HSize::Grow, VPos::KeepTop, VSize::Grow});
    // The method box keeps its height and follows the bottom edge while the list above it grows.
    rules.add({m_method, nullptr, HPos::KeepLeft, HSize::Grow, VPos::KeepBottom, VSize::Fixed});
    for (QPushButton* btn :
         {m_buttons.insert, m_buttons.change, m_buttons.remove, m_buttons.select, m_buttons.close})
        rules.add({btn, nullptr, HPos::KeepLeft, HSize::Fixed, VPos::KeepBottom, VSize::Fixed});

    buildFindBar();
    // The find bar is built before the first refresh, so the list is read once with its controls
    // in place.
    list.refresh(Highlight::First);
}

void BrRecepies::buildFindBar() {
    FindBar& find = setUpFindBar();
    setTabOrder(m_list, find.field());
    auto* notAvoid = new QLabel(QStringLiteral("Not \"Avoid\" for:"));
    notAvoid->setObjectName(QStringLiteral("STRINGNOTAVOID"));
    find.addControl(notAvoid);
    // Box i belongs to kColumnBloodTypes[i]; notAvoidBox and notAvoidMask rely on that shared
    // index.
    for (std::size_t i = 0; i < kColumnBloodTypes.size(); ++i) {
        auto* box = new QCheckBox(bloodTypeName(kColumnBloodTypes[i]));
        box->setObjectName(QStringLiteral("NOTAVOID:") + bloodTypeName(kColumnBloodTypes[i]));
        find.addControl(box);
        connect(box, &QCheckBox::toggled, this, &BrRecepies::narrow);
        m_notAvoid[i] = box;
    }
    m_foodUse = new QComboBox;
    m_foodUse->setObjectName(QStringLiteral("FOODUSE"));
    m_foodUse->addItems({QStringLiteral("Using"), QStringLiteral("Not using")});
    find.addControl(m_foodUse);
    m_food = new QComboBox;
    m_food->setObjectName(QStringLiteral("FOODCHOICE"));
    m_food->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_food->setMinimumContentsLength(12);
    find.addControl(m_food, 1);
    // Food id 0 stands for no food condition; narrow and loadFoodChoices both treat 0 that way.
    m_food->addItem(QStringLiteral("(any food)"), 0);
    connect(&find, &FindBar::opening, this, [this] {
        if (m_foodChoicesStale)
            loadFoodChoices();
    });

    connect(&find, &FindBar::textChanged, this, &BrRecepies::narrow);
    connect(m_foodUse, &QComboBox::currentIndexChanged, this, &BrRecepies::narrow);
    connect(m_food, &QComboBox::currentIndexChanged, this, &BrRecepies::narrow);
    connect(&find, &FindBar::closed, this, [this] {
        // Escape undoes every way of narrowing at once, and the list is read once.
        for (QCheckBox* box : m_notAvoid) {
            // Signals are blocked so no reset calls narrow on its own.
            const QSignalBlocker quiet(box);
            box->setChecked(false);
        }
        const QSignalBlocker quietUse(m_foodUse);
        const QSignalBlocker quietFood(m_food);
        m_foodUse->setCurrentIndex(0);
        m_food->setCurrentIndex(0);
        narrow();
    });
    // A recipe stored or deleted may bring in foods or leave them unused.
    connect(&list(), &ListControl::updated, this, [this] {
        // With the bar hidden, the choices are reloaded on its next opening rather than now.
        if (findBar()->isHidden())
            m_foodChoicesStale = true;
        else
            loadFoodChoices();
    });
}

QCheckBox* BrRecepies::notAvoidBox(BloodType type) const {
    for (std::size_t i = 0; i < kColumnBloodTypes.size(); ++i) {
        if (kColumnBloodTypes[i] == type)
            return m_notAvoid[i];
    }
    // A blood type not in kColumnBloodTypes has no box.
    return nullptr;
}

// ORs the bloodBit of each checked type; with no box checked the mask is 0.
int BrRecepies::notAvoidMask() const {
    int mask = 0;
    for (std::size_t i = 0; i < kColumnBloodTypes.size(); ++i) {
        if (m_notAvoid[i]->isChecked())
            mask |= bloodBit(kColumnBloodTypes[i]);
    }
    return mask;
}

void BrRecepies::loadFoodChoices() {
    // Cleared first, so the stale mark holds only changes made after this read.
    m_foodChoicesStale = false;
    const qint32 chosen = m_food->currentData().toInt();
    const QString chosenName = m_food->currentText();
    QVector<FoodChoice> foods;
    // A store that cannot be read has said why; the choice then offers only "(any food)".
    (void)foodsInRecipes(session().store(), foods);
    // The food chosen stays on offer while it is chosen, even when no recipe uses it any more.
    if (chosen != 0 &&
        std::none_of(foods.cbegin(), foods.cend(), [&](const FoodChoice& f) { return f.id == chosen; }))
        foods.append({chosen, chosenName});
    // Without the blocker, clearing and refilling would change the current index and call narrow.
    const QSignalBlocker quiet(m_food);
    m_food->clear();
    m_food->addItem(QStringLiteral("(any food)"), 0);
    for (const FoodChoice& f : foods)
        m_food->addItem(f.name, f.id);
    // findData gives -1 when the id is absent; max falls back to "(any food)".
    m_food->setCurrentIndex(std::max(0, m_food->findData(chosen)));
}

void BrRecepies::narrow() {
    ListControl& l = list();
    const QString filter = notAvoidExpression(notAvoidMask());
    const qint32 food = m_food->currentData().toInt();
    const bool uses = m_foodUse->currentIndex() == 0;
    const store::Search search = recipeSearch(findBar()->text());
    // The food condition matters only when a food is chosen: with food 0, switching between Using
    // and Not using takes the search path and reloads nothing.
    if (filter == m_narrowedFilter && food == m_narrowedFood && (food == 0 || uses == m_narrowedUses)) {
        // Only the text changed: the rows loaded are narrowed again.
        l.search(search);
        return;
    }
    // Remembered so the next call can tell a text-only change.
    m_narrowedFilter = filter;
    m_narrowedFood = food;
    m_narrowedUses = uses;
    // Fields, links and words of the program's own: the view refuses none of them.
    (void)l.setFilter(filter);
    (void)l.setRelated(foodUseCondition(food, uses));
    (void)l.setSearch(search);
    // The highlighted recipe stays highlighted if it still passes; otherwise the first row is.
    l.refresh(Highlight::KeepRecordElseFirst);
}

void BrRecepies::showMethod(int row) {
    // The buffer holds the highlighted recipe; with no rows the box is empty.
    m_method->setPlainText(row < 0 ? QString()
                                   : session().store().buffer(store::TableId::Recepie).text(kMethod));
}

QWidget* createBrRecepies(Services& services, std::unique_ptr<Session> session) {
    auto* window = new BrRecepies(services, std::move(session));
    // The window deletes itself when closed; the caller keeps no owning pointer.
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}

} // namespace nm::recipes
