/*
 * The food list window: the constructor builds the controls in dialog units, binds the list to the
 * Food table joined with Group, sets the resizing rules and hooks up the find bar. Ticking a box
 * rebuilds the filter from every box through buildFoodFilter, hands its expression to the list and
 * reloads it. The filter's description and the find bar's text are combined in showDescription
 * into the bold label above the list. m_cleared, m_filterDescription and m_searchText are that
 * shared state, and each path that changes one of them calls showDescription again. Moving the
 * highlight reads the Food buffer to fill the notes box.
 */
#include "browsefood.h"

#include "foodexport.h"
#include "foodlistrows.h"
#include "foodrows.h"
#include "foodview.h"
#include "mntfood.h"
#include "textinsert.h"

#include "platform/dialogunits.h"
#include "platform/findbar.h"
#include "platform/formbuilder.h"
#include "platform/readablecolour.h"
#include "platform/resize.h"
#include "platform/statustip.h"
#include "platform/updateform.h"
#include "resources/resourcepaths.h"
#include "store/tables.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTabWidget>
#include <QTextDocument>

namespace nm::foods {

using platform::colourFromValue;
using platform::FormBuilder;
using platform::HPos;
using platform::HSize;
using platform::ListCell;
using platform::ListColumn;
using platform::StatusTipOnFocus;
using platform::VPos;
using platform::VSize;
namespace fields = store::fields;

namespace {

// The same text twice: the status bar shows it on one line, while the tooltip breaks it in two.
const QString kOrStatus =
    QStringLiteral("Do not select OR if you only want to see foods that have selected effect in both lists");
const QString kOrTip =
    QStringLiteral("Do not select OR if you only want to see foods\nthat have selected effect in both lists");

} // namespace

// The order matters: buildControls creates every widget that setUpListControl and setUpResizing
// use, and the icons are filled before setUpListControl hands them to FoodListRows.
BrowseFood::BrowseFood(platform::Services& services, std::unique_ptr<platform::Session> session,
                       QWidget* parent)
    : platform::ListWindow(services, std::move(session), procedure(), parent) {
    m_icons[int(RatingIcon::Cancel)] = QIcon(res::avoidIcon());
    m_icons[int(RatingIcon::Ok)] = QIcon(res::benefitIcon());
    m_icons[int(RatingIcon::Dish)] = QIcon(res::neutralIcon());
    buildControls();
    setUpListControl();
    setUpResizing();
    setHelpTopic(helpTopic());
    platform::FindBar& find = setUpFindBar();
    // Tab from the list goes straight to the find bar's field.
    setTabOrder(m_listView, find.field());
    connect(&find, &platform::FindBar::textChanged, this, &BrowseFood::searchFor);
    // Closing the find bar drops the search; if no search is set, searchFor returns at once.
    connect(&find, &platform::FindBar::closed, this, [this] { searchFor(QString()); });

    // The window opens with every rating and blood-type box ticked and OR unticked: "All", no filter.
    for (QCheckBox* box : {m_fa, m_fb, m_fab, m_fo, m_fbenefit, m_fneutral, m_favoid})
        box->setChecked(true);
    // setChecked does not emit clicked, so the ticks above build no filter by themselves; this
    // single call builds it.
    buildFilter();
}

BrowseFood::~BrowseFood() = default;

void BrowseFood::buildControls() {
    const platform::DialogUnits du(font());
    setWindowTitle(QStringLiteral("Browse Foods... "));
    // The window opens at its minimum size, 507 by 300 dialog units.
    const QSize minimum = du.size(507, 300);
    setMinimumSize(minimum);
    resize(minimum);

    const FormBuilder form(this, du);

    // The sheet lies under the list; both tabs show the same list.
    m_sheet = form.make<QTabWidget>(QStringLiteral("SHEET1"));
    // The tab pages are empty and unparented; addTab reparents them to the sheet, which then owns
    // them.
    m_sheet->addTab(FormBuilder::make<QWidget>(nullptr, QStringLiteral("TAB1")),
                    QStringLiteral("By Food Name"));
    m_sheet->addTab(FormBuilder::make<QWidget>(nullptr, QStringLiteral("TAB2")),
                    QStringLiteral("By Food Group"));
    form.place(m_sheet, 8, 50, 493, 146);

    m_groupFilter = form.group(QStringLiteral("GROUPFILTER"), QStringLiteral("Tick boxes to create filter"),
                               8, 4, 141, 30);
    m_groupBlood =
        form.group(QStringLiteral("GROUPBLOOD"), QStringLiteral("Select Blood Type(s)"), 192, 32, 309, 27);
    m_groupNotes = form.group(QStringLiteral("GROUPNOTES"), QStringLiteral("Notes"), 8, 202, 492, 69);

    // The same widget is later given to setUpList, so it must exist before setUpListControl runs.
    m_listView = form.make<QTableView>(QStringLiteral("LIST"));
    m_listView->setTextElideMode(Qt::ElideNone); // a narrow column cuts its text, as the list always has
    form.place(m_listView, 16, 68, 477, 120);
    StatusTipOnFocus::install(m_listView, QStringLiteral("Browsing Records"));

    // Mnemonics only where a letter of the text is free: the buttons keep A, C, D and S, the frame's
    // menus F, R, W, H and E; "A", "AB" and "Close" have no letter left.
    m_fbenefit = form.check(QStringLiteral("LOC:FBENEFIT"), QStringLiteral("Benef&it"), 14, 20);
    m_fneutral = form.check(QStringLiteral("LOC:FNEUTRAL"), QStringLiteral("&Neutral"), 60, 20);
    m_favoid = form.check(QStringLiteral("LOC:FAVOID"), QStringLiteral("A&void"), 104, 20);
    m_clearFilter =
        form.button(QStringLiteral("BUTTONCLEARFILTER"), QStringLiteral("C&lear filter"), 450, 18, 50, 14);
    m_fa = form.check(QStringLiteral("LOC:FA"), QStringLiteral("A"), 204, 44);
    m_fb = form.check(QStringLiteral("LOC:FB"), QStringLiteral("&B"), 256, 44);
    m_fab = form.check(QStringLiteral("LOC:FAB"), QStringLiteral("AB"), 306, 44);
    m_fo = form.check(QStringLiteral("LOC:FO"), QStringLiteral("&O"), 358, 44);
    m_or = form.check(QStringLiteral("LOC:OR"), QStringLiteral("OR (no&t AND)"), 434, 44, 57, 10);
    m_or->setToolTip(kOrTip);
    StatusTipOnFocus::install(m_or, kOrStatus);

    QFont bold = font();
    bold.setBold(true);
    m_filteredBy = form.make<QLabel>(QStringLiteral("LOC:FILTEREDBY"));
    m_filteredBy->setFont(bold);
    // Blue text for the filter and search description; the red label below shows the locator text
    // once setUpListControl passes it to the list.
    platform::setReadableTextColour(*m_filteredBy, QColor(0x00, 0x00, 0xFF));
    form.place(m_filteredBy, 216, 4, 284, 10);
    m_stringSearch = form.label(QStringLiteral("STRINGSEARCH"), QStringLiteral("Search:"), 342, 20);
    m_search = form.make<QLabel>(QStringLiteral("LOC:SEARCH"));
    m_search->setFont(bold);
    platform::setReadableTextColour(*m_search, QColor(0xFF, 0x00, 0x00));
    form.place(m_search, 372, 20, 65, 10);

    // The widget is named after the Food NOTES field.
    m_notes = form.make<QPlainTextEdit>(fields::Food::NOTES.name());
    // The list never stores the notes; a box that took typing would lose it without a word.
    m_notes->setReadOnly(true);
    form.place(m_notes, 18, 212, 476, 53);

    m_buttons = form.listButtons({{QStringLiteral("&Add"), 7, 278},
                                  {QStringLiteral("&Change"), 62, 278},
                                  {QStringLiteral("&Delete"), 117, 278},
                                  {QStringLiteral("&Select"), 172, 278},
                                  {QStringLiteral("Close"), 227, 278}});
    m_export =
        form.button(QStringLiteral("EXPORT"), QStringLiteral("&Print or Export List"), 318, 278, 80, 14);
    // Enter in the window presses Change; setUpListControl names it as the list's default button
    // as well.
    m_buttons.change->setDefault(true);

    // The list lies over the sheet.
    m_listView->raise();

    // The tab order follows this array, labels and group boxes included.
    QWidget* order[] = {m_listView,
                        m_groupFilter,
                        m_fbenefit,
                        m_fneutral,
                        m_favoid,
                        m_clearFilter,
                        m_groupBlood,
                        m_fa,
                        m_fb,
                        m_fab,
                        m_fo,
                        m_or,
                        m_filteredBy,
                        m_stringSearch,
                        m_search,
                        m_sheet,
                        m_groupNotes,
                        m_notes,
                        m_buttons.insert,
                        m_buttons.change,
                        m_buttons.remove,
                        m_buttons.select,
                        m_buttons.close,
                        m_export};
    // Each widget is chained after the one before it, so these 24 entries make 23 calls.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // clicked, not toggled: only user clicks rebuild the filter. Code that ticks boxes itself (the
    // constructor, clearFilter, setFilterBoxes) builds the filter at most once afterwards.
    for (QCheckBox* b : {m_fa, m_fb, m_fab, m_fo, m_fbenefit, m_fneutral, m_favoid, m_or})
        connect(b, &QCheckBox::clicked, this, &BrowseFood::buildFilter);
    connect(m_clearFilter, &QPushButton::clicked, this, &BrowseFood::clearFilter);
    connect(m_export, &QPushButton::clicked, this, &BrowseFood::exportList);
    // A tab change reapplies the filter and switches the sort order.
    connect(m_sheet, &QTabWidget::currentChanged, this, &BrowseFood::tabChanged);
}

void BrowseFood::setUpListControl() {
    platform::ListControl& l = setUpList(store::TableId::Food, m_listView, m_buttons);
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignVCenter;
    QVector<ListColumn> columns;
    // Name, then two columns per blood type (an untitled narrow one and a titled one), then the
    // group's type. The blood-type columns are bound to no field.
    columns.append({QStringLiteral("Name"), fields::Food::NAME, 160, kNameShown, left, left});
    for (BloodType type : kColumnBloodTypes) {
        columns.append({QString(), std::nullopt, 12, 3, left, left});
        columns.append({bloodTypeName(type), std::nullopt, 40, 10, left, centred});
    }
    columns.append({QStringLiteral("Food Group"), fields::Group::TYPE, 80, kGroupShown, left, left});
    l.setColumns(columns);
    // The join provides the Group::TYPE column; showNotes checks joinedAt to see whether a row
    // found a group.
    l.setJoin(fields::Food::KEYIDGROUP, fields::Group::KEYIDGROUP);
    // Sort orders are added in this order, and tabChanged picks one by int(FoodOrder) - 1, so this
    // order and the enum values must stay in step.
    for (FoodOrder order : {FoodOrder::ByName, FoodOrder::ByGroup, FoodOrder::Other})
        l.addSortOrder(
            {foodOrderKey(order), foodOrderSearchField(order), platform::LocatorKind::Incremental});
    // The row store gets a callable rather than a value, so it reads the blood-type boxes as they
    // are whenever it asks.
    l.setRowStore(std::make_unique<FoodListRows>(
        session().store(), [this] { return tickedMask(); }, m_icons));
    l.setLocatorDisplay(m_search);
    l.setHighlightColours(colourFromValue(kBlack), colourFromValue(kSilver));
    l.setRowHeightDu(9);
    l.setDefaultButton(m_buttons.change);
    // Change and Insert open the MntFood form through this procedure.
    l.setUpdateProcedure(platform::UpdateForm::procedure<MntFood>(services()));
    connect(&l, &platform::ListControl::highlightChanged, this, &BrowseFood::showNotes);
}

// The sheet and list grow only in height, the notes and buttons stay at the bottom, and the filter
// label and blood-type boxes stay at the top. Controls not listed here get no rule.
void BrowseFood::setUpResizing() {
    platform::ResizeRules& rules = resizeRules();
    for (QWidget* w : {static_cast<QWidget*>(m_sheet), static_cast<QWidget*>(m_listView)})
        rules.add({w, nullptr, HPos::KeepLeft, HSize::Fixed, VPos::KeepTop, VSize::Grow});
    for (QWidget* w : {static_cast<QWidget*>(m_groupNotes), static_cast<QWidget*>(m_notes)})
        rules.add({w, nullptr, HPos::KeepLeft, HSize::Fixed, VPos::KeepBottom, VSize::Fixed});
    for (QWidget* w :
         {m_buttons.insert, m_buttons.change, m_buttons.remove, m_buttons.select, m_buttons.close, m_export})
        rules.add({w, nullptr, HPos::KeepLeft, HSize::Fixed, VPos::KeepBottom, VSize::Fixed});
    for (QWidget* w :
         {static_cast<QWidget*>(m_filteredBy), static_cast<QWidget*>(m_groupBlood),
          static_cast<QWidget*>(m_fa), static_cast<QWidget*>(m_fb), static_cast<QWidget*>(m_fab)})
        rules.add({w, nullptr, HPos::KeepLeft, HSize::Fixed, VPos::KeepTop, VSize::Fixed});
}

// Each field holds its box's flag when ticked, or 0 when not.
FilterBoxes BrowseFood::filterBoxes() const {
    FilterBoxes b;
    b.fa = m_fa->isChecked() ? FilterBoxes::kA : 0;
    b.fb = m_fb->isChecked() ? FilterBoxes::kB : 0;
    b.fab = m_fab->isChecked() ? FilterBoxes::kAB : 0;
    b.fo = m_fo->isChecked() ? FilterBoxes::kO : 0;
    b.fbenefit = m_fbenefit->isChecked() ? FilterBoxes::kBenefit : 0;
    b.fneutral = m_fneutral->isChecked() ? FilterBoxes::kNeutral : 0;
    b.favoid = m_favoid->isChecked() ? FilterBoxes::kAvoid : 0;
    b.orBox = m_or->isChecked() ? FilterBoxes::kOr : 0;
    return b;
}

// Only the four blood-type boxes count; the rating boxes and OR do not. For example, A and O
// ticked gives kA + kO.
int BrowseFood::tickedMask() const {
    return (m_fo->isChecked() ? FilterBoxes::kO : 0) + (m_fa->isChecked() ? FilterBoxes::kA : 0) +
           (m_fb->isChecked() ? FilterBoxes::kB : 0) + (m_fab->isChecked() ? FilterBoxes::kAB : 0);
}

void BrowseFood::buildFilter() {
    // Any box change after "Clear filter" ends the cleared state, so the description comes from
    // the boxes again.
    m_cleared = false;
    applyFilter();
    list().refresh();
}

void BrowseFood::applyFilter() {
    const FoodFilter f = buildFoodFilter(filterBoxes());
    // After "Clear filter" the boxes build "No Filter," with its comma; until a box is ticked again the
    // filter stays the cleared one, whose description has none.
    m_filterDescription = m_cleared ? clearedFilterDescription() : f.description;
    m_expression = f.expression;
    // The builder writes only field names the view knows, so the view never refuses it.
    (void)list().setFilter(m_expression);
    // applyFilter does not reload; buildFilter reloads right after it, and tabChanged leaves the
    // reload to the sort order change.
    showDescription();
}

void BrowseFood::showDescription() {
    // The description combines the filter part with the current search text, so it changes when
    // either one does.
    m_description = describeSearch(m_filterDescription, m_searchText);
    m_filteredBy->setText(m_description);
}

void BrowseFood::clearFilter() {
    for (QCheckBox* b : {m_fa, m_fb, m_fab, m_fo, m_fbenefit, m_fneutral, m_favoid, m_or})
        b->setChecked(false);
    // m_cleared is set before showDescription so that the label shows the cleared description, not
    // the one the unticked boxes would build.
    m_cleared = true;
    m_filterDescription = clearedFilterDescription();
    m_expression.clear();
    showDescription();
    (void)list().setFilter(QString()); // an empty filter clears it and is never refused
    list().refresh();
}

void BrowseFood::setFilterBoxes(const FilterBoxes& boxes) {
    m_fa->setChecked(boxes.fa != 0);
    m_fb->setChecked(boxes.fb != 0);
    m_fab->setChecked(boxes.fab != 0);
    m_fo->setChecked(boxes.fo != 0);
    m_fbenefit->setChecked(boxes.fbenefit != 0);
    m_fneutral->setChecked(boxes.fneutral != 0);
    m_favoid->setChecked(boxes.favoid != 0);
    m_or->setChecked(boxes.orBox != 0);
    // One rebuild for all eight boxes, since setChecked fires no clicked signals.
    buildFilter();
}

void BrowseFood::searchFor(const QString& text) {
    // The same text again leaves the list as it is and skips a search.
    if (text == m_searchText)
        return;
    m_searchText = text;
    showDescription();
    list().search(foodSearch(text));
}

void BrowseFood::tabChanged(int index) {
    // The same filter again, then one reload in the tab's order.
    applyFilter();
    // Tab 0 is "By Food Name", tab 1 is "By Food Group"; foodOrderForTab maps each tab to a
    // FoodOrder, which becomes a sort-order index.
    list().setSortOrder(int(foodOrderForTab(index)) - 1);
}

void BrowseFood::showNotes(int row) {
    // The box shows the highlighted food's notes; what is typed into it is never stored.
    if (row < 0) {
        m_notes->clear();
        return;
    }
    // A food without a group leaves no group in the buffer, so the form does not pick up the group of
    // the row highlighted before.
    if (!list().model().joinedAt(row))
        session().store().buffer(store::TableId::Group).clear();
    // The notes come from the Food record buffer, which holds the highlighted food, and not from
    // the row model.
    QString notes = notesForDisplay(session().store().buffer(store::TableId::Food).text(fields::Food::NOTES));
    // Each refresh highlights the food again; laying out the same notes once more would be wasted.
    QTextDocument* shown = m_notes->document();
    // Both the text and the document revision must match; if anything else changed the document,
    // the notes are written again.
    if (shown->revision() == m_notesRevision && notes == m_notesShown)
        return;
    m_notes->setPlainText(notes);
    m_notesShown = std::move(notes);
    // The revision is taken after setPlainText, which raises it, so the next call with the same
    // notes can compare against it.
    m_notesRevision = shown->revision();
}

void BrowseFood::exportList() {
    // The signal goes out before the output choices are offered.
    emit exportRequested();
    exportFoodList(*this);
}

QWidget* createBrowseFood(platform::Services& services, std::unique_ptr<platform::Session> session) {
    auto* window = new BrowseFood(services, std::move(session));
    // The window has no parent and deletes itself when closed; the caller keeps only a non-owning
    // pointer.
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}

} // namespace nm::foods
