#include "householdmeals.h"

#include "householddata.h"

#include "foods/browsefood.h"
#include "foods/foodexport.h"
#include "foods/foodfilter.h"
#include "foods/foodlistrows.h"
#include "foods/foodrows.h"
#include "platform/counted.h"
#include "platform/dialogunits.h"
#include "platform/export/exportsettings.h"
#include "platform/formbuilder.h"
#include "platform/messages.h"
#include "platform/resize.h"
#include "platform/services.h"
#include "platform/statustip.h"
#include "platform/updateform.h"
#include "resources/resourcepaths.h"
#include "store/tablemanager.h"

#include <QCheckBox>
#include <QCursor>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

#include <algorithm>

namespace nm::household {

using platform::colourFromValue;
using platform::HPos;
using platform::HSize;
using platform::ListColumn;
using platform::VPos;
using platform::VSize;
using store::TableId;

namespace {

constexpr store::Field kRecipeId = store::fields::Recepie::KEYIDRECEPIE;
constexpr store::Field kRecipeName = store::fields::Recepie::NAME;

// The settings adapter lives as long as the job that uses it, whatever goes first when the window closes.
class JobSettings : public QObject {
public:
    JobSettings(platform::SettingsService& settings, QObject* parent) : QObject(parent), adapter(settings) {}
    platform::SettingsServiceExportSettings adapter;
};

// The pictures of the rating cells, made once for the whole run.
const std::array<QIcon, 4>& ratingIcons() {
    static const std::array<QIcon, 4> icons = [] {
        std::array<QIcon, 4> i;
        i[int(foods::RatingIcon::Cancel)] = QIcon(res::avoidIcon());
        i[int(foods::RatingIcon::Ok)] = QIcon(res::benefitIcon());
        i[int(foods::RatingIcon::Dish)] = QIcon(res::neutralIcon());
        return i;
    }();
    return icons;
}

} // namespace

// The listed recipes, kept as their IDs and names: a member's cell is looked up in the verdicts when
// it is drawn, so the list can be read while the verdicts are still being worked out.
class MealRows : public platform::ListRowStore {
public:
    struct Row {
        qint64 rowId = 0;
        qint32 id = 0;
        quint32 nameAt = 0;
        quint32 nameLength = 0;
    };
    // `keep` says whether a recipe is listed; `cell` gives a cell other than the name.
    MealRows(std::function<bool(qint32 recipe)> keep,
             std::function<QVariant(qint32 recipe, int column, int role)> cell)
        : m_keep(std::move(keep)), m_cell(std::move(cell)) {}

    int read() const { return m_read; }

    store::Result load(store::View& view) override {
        static const QList<store::Field> fields = {kRecipeId, kRecipeName};
        QVector<Row> rows;
        std::vector<char16_t> text;
        rows.reserve(m_rows.size());
        text.reserve(m_text.size());
        int read = 0;
        const store::Result r = view.scan(fields, [&](const store::ViewCursor& c) {
            ++read;
            const auto id = qint32(c.integer(0));
            if (m_keep && !m_keep(id))
                return;
            const QStringView name = c.text(1);
            const char16_t* from = reinterpret_cast<const char16_t*>(name.utf16());
            rows.append({c.rowId(), id, quint32(text.size()), quint32(name.size())});
            text.insert(text.end(), from, from + name.size());
        });
        if (!r.ok())
            return r;
        m_rows = std::move(rows);
        m_text = std::move(text);
        m_read = read;
        return r;
    }
    int count() const override { return int(m_rows.size()); }
    qint64 rowId(int row) const override { return m_rows.at(row).rowId; }
    qint64 identity(int row) const override { return m_rows.at(row).id; }
    QString fieldText(int row, store::Field field) const override {
        return field == kRecipeName ? name(row) : record(row).text(field);
    }
    const store::Record* joined(int) const override { return nullptr; }
    store::Record record(int row) const override {
        store::Record r(TableId::Recepie);
        r.setInteger(kRecipeId, m_rows.at(row).id);
        r.setText(kRecipeName, name(row));
        r.setRowId(m_rows.at(row).rowId);
        return r;
    }
    QVariant data(int row, int column, int role) const override {
        if (column != 0)
            return m_cell(m_rows.at(row).id, column, role);
        if (role != Qt::DisplayRole)
            return {};
        const QString text = name(row);
        return text.size() > kNameShown ? store::fitText(text, kNameShown) : text;
    }

    static constexpr int kNameShown = 60;

private:
    QString name(int row) const {
        const Row& r = m_rows.at(row);
        return QString(reinterpret_cast<const QChar*>(m_text.data() + r.nameAt), qsizetype(r.nameLength));
    }

    std::function<bool(qint32)> m_keep;
    std::function<QVariant(qint32, int, int)> m_cell;
    QVector<Row> m_rows;
    std::vector<char16_t> m_text;
    int m_read = 0;
};

HouseholdMeals::HouseholdMeals(platform::Services& services, std::unique_ptr<platform::Session> session,
                               QWidget* parent)
    : platform::ListWindow(services, std::move(session), procedure(), parent),
      m_reader(std::make_unique<VerdictReader>(this->session().store().directory())) {
    // The verdicts take longest to read: their read starts as soon as this session has opened the lines'
    // file, and reads the foods once it has opened theirs (creating or upgrading either, should it need
    // that), so the side never does either. Opening the foods' and the recipes' files after the lines'
    // has the lines' detached and attached again behind them, as every session attaches its files in
    // one order; that costs less than starting the read later. One that cannot be opened has been
    // reported.
    store::DataStore& st = this->session().store();
    if (st.table(TableId::RecepieIng).open().ok()) {
        startReading(true);
        m_reader->foodsOpened(st.table(TableId::Food).open().ok());
    }
    for (TableId id : {TableId::Food, TableId::Recepie, TableId::Member})
        (void)st.table(id).open();
    // A member's cell looks as the food list's rating cell of a ticked blood type.
    int everyType = 0;
    for (BloodType t : kBloodTypes)
        everyType |= bloodBit(t);
    m_looks = foods::ratingLooks(everyType, ratingIcons());
    buildControls();

    platform::ListControl& l =
        setUpList(TableId::Recepie, m_list, {nullptr, nullptr, nullptr, nullptr, m_close});
    l.addSortOrder({store::keys::Recepie::KEYNAME, kRecipeName, platform::LocatorKind::Step});
    // The list shows a recipe's name only: its method and the rest are not read for every row.
    auto rows = std::make_unique<MealRows>(
        [this](qint32 recipe) { return keeps(recipe); },
        [this](qint32 recipe, int column, int role) { return cellData(recipe, column, role); });
    m_rows = rows.get();
    l.model().setRowStore(std::move(rows));
    l.model().setTipProvider([this](int row, int column) { return tipFor(row, column); });
    l.setHighlightColours(colourFromValue(kBlack), colourFromValue(kSilver));
    l.setRowHeightDu(9);
    connect(&l, &platform::ListControl::highlightChanged, this, &HouseholdMeals::showDetail);

    reload();
}

HouseholdMeals::~HouseholdMeals() = default;

void HouseholdMeals::buildControls() {
    const platform::DialogUnits du(font());
    setWindowTitle(QStringLiteral("Household Meals"));
    const QSize minimum = du.size(507, 300);
    setMinimumSize(minimum);
    resize(minimum);

    const platform::FormBuilder form(this, du);
    m_noAvoid =
        form.check(QStringLiteral("LOC:NOAVOID"), QStringLiteral("Only recipes &no member must avoid"), 8, 6);
    m_count = form.add<QLabel>(QStringLiteral("LOC:COUNT"), 300, 6, 199, 10);
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_list = form.add<QTableView>(QStringLiteral("LIST"), 8, 20, 491, 150);
    m_list->setTextElideMode(Qt::ElideNone);
    platform::StatusTipOnFocus::install(m_list, QStringLiteral("Browsing Records"));

    m_detailGroup = form.group(QStringLiteral("GROUPDETAILS"), QStringLiteral("Details"), 8, 174, 491, 100);
    m_detail = form.add<QPlainTextEdit>(QStringLiteral("LOC:DETAILS"), 14, 185, 479, 83);
    m_detail->setReadOnly(true);

    m_update =
        form.button(QStringLiteral("UPDATEFROMFOODS"), QStringLiteral("&Update from Foods"), 8, 280, 76);
    m_update->setToolTip(
        QStringLiteral("Copy the foods' ratings now into the highlighted recipe's ingredients "
                       "and store its ratings again"));
    m_foods =
        form.button(QStringLiteral("FOODSFORTABLE"), QStringLiteral("Foods for the &Table"), 90, 280, 76);
    m_foods->setToolTip(
        QStringLiteral("The foods that are a Benefit or Neutral for every member's blood type"));
    m_export = form.button(QStringLiteral("EXPORT"), QStringLiteral("Print or Export List"), 172, 280, 80);
    m_close = form.button(QStringLiteral("CLOSE"), QStringLiteral("Close"), 258, 280);

    QWidget* order[] = {m_list, m_noAvoid, m_detail, m_update, m_foods, m_export, m_close};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(m_noAvoid, &QCheckBox::toggled, this, [this] {
        completeVerdicts();
        refreshList();
    });
    connect(m_update, &QPushButton::clicked, this, &HouseholdMeals::updateFromFoods);
    connect(m_foods, &QPushButton::clicked, this, [this] { openFoodsForTable(); });
    connect(m_export, &QPushButton::clicked, this, &HouseholdMeals::showExportMenu);

    platform::ResizeRules& rules = resizeRules();
    rules.add({m_list, nullptr, HPos::KeepLeft, HSize::Grow, VPos::KeepTop, VSize::Grow});
    rules.add({m_count, nullptr, HPos::KeepRight, HSize::Fixed, VPos::KeepTop, VSize::Fixed});
    rules.add({m_detailGroup, nullptr, HPos::KeepLeft, HSize::Grow, VPos::KeepBottom, VSize::Fixed});
    rules.add({m_detail, nullptr, HPos::KeepLeft, HSize::Grow, VPos::KeepBottom, VSize::Fixed});
    for (QWidget* w : {m_update, m_foods, m_export, m_close})
        rules.add({w, nullptr, HPos::KeepLeft, HSize::Fixed, VPos::KeepBottom, VSize::Fixed});
}

void HouseholdMeals::setUpColumns() {
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignVCenter;
    QVector<ListColumn> columns;
    columns.append({QStringLiteral("Recipe"), kRecipeName, 150, 60, left, left});
    for (const Member& m : std::as_const(m_members))
        columns.append({m.heading(), std::nullopt, 50, 10, left, centred});
    columns.append({QStringLiteral("Stored ratings"), std::nullopt, 80, 0, left, left});
    list().setColumns(columns);
}

void HouseholdMeals::startReading(bool foodsOpenedLater) {
    m_linesSeenAtStart = session().store().changeCount(TableId::RecepieIng);
    m_complete = false;
    const quint64 run = ++m_runs;
    // The window completes the verdicts when the reader is done, unless it needed them earlier.
    QPointer<HouseholdMeals> self(this);
    m_reader->start(
        m_ratings, m_linesWritten,
        [self, run] {
            QMetaObject::invokeMethod(
                self,
                [self, run] {
                    if (self && self->m_runs == run)
                        self->completeVerdicts();
                },
                Qt::QueuedConnection);
        },
        foodsOpenedLater);
}

void HouseholdMeals::completeVerdicts() {
    if (m_complete)
        return;
    // First: a report below may let other events in, and none of them is to do this again.
    m_complete = true;
    // A half that could not be read on the side is read here, also to tell the user why; the list then
    // shows the verdicts of what could be read.
    store::DataStore& st = session().store();
    const VerdictReader::Outcome side = m_reader->finish(&m_verdicts);
    const store::Result foods = side.foodsRead ? store::Result::success() : m_ratings.refreshFoods(st);
    const store::Result lines = side.linesRead ? store::Result::success() : m_ratings.refreshLines(st, true);
    m_linesWritten = false;
    if (!side.foodsRead || !side.linesRead) {
        if (!foods.ok() || !lines.ok())
            m_ratings.clear();
        m_ratings.verdicts(m_verdicts);
    }
    // The cells drawn before are drawn again only where they may differ now.
    bool redraw = m_askedBeyond;
    const RecipeVerdict none;
    for (auto it = m_first.cbegin(); it != m_first.cend(); ++it) {
        const RecipeVerdict* now = m_verdicts.find(it.key());
        if (it.value() != (now ? *now : none))
            redraw = true;
    }
    m_first.clear();
    m_askedBeyond = false;
    if (redraw)
        m_list->viewport()->update();
    platform::reportReadFailure(st, foods.ok() ? lines : foods, {TableId::RecepieIng, TableId::Food});
}

// The verdicts of the recipes in sight, read through their keys, so that the list can be shown before
// every verdict is in.
void HouseholdMeals::coverShownRecipes() {
    if (m_complete)
        return;
    const int rows = list().rowCount();
    const int top = std::max(0, m_list->rowAt(0));
    const int rowHeight = std::max(1, m_list->verticalHeader()->defaultSectionSize());
    const int end = std::min(rows, top + m_list->height() / rowHeight + 1);
    std::vector<qint32> wanted;
    for (int r = top; r < end; ++r) {
        const auto id = qint32(list().model().identityAt(r));
        if (id != 0 && !m_first.contains(id))
            wanted.push_back(id);
    }
    if (wanted.empty())
        return;
    VerdictTable read;
    if (!readSomeVerdicts(session().store(), wanted, read).ok()) {
        // The full read meets the trouble again and tells the user.
        completeVerdicts();
        return;
    }
    // A recipe without lines has no verdict, which draws as a blank one.
    for (const qint32 id : wanted) {
        const RecipeVerdict* v = read.find(id);
        m_first.insert(id, v ? *v : RecipeVerdict{});
    }
}

const RecipeVerdict* HouseholdMeals::verdictOf(qint32 recipe) const {
    if (m_complete)
        return m_verdicts.find(recipe);
    const auto it = m_first.constFind(recipe);
    if (it == m_first.cend()) {
        // Not known yet: drawn blank, and again once every verdict is in.
        m_askedBeyond = true;
        return nullptr;
    }
    return &it.value();
}

void HouseholdMeals::showEvent(QShowEvent* event) {
    platform::ListWindow::showEvent(event);
    // The window may have been given its size from last time: more recipes may be in sight.
    coverShownRecipes();
}

std::array<qint64, 4> HouseholdMeals::changeCounts() {
    store::DataStore& st = session().store();
    return {st.changeCount(TableId::Member), st.changeCount(TableId::Recepie),
            st.changeCount(TableId::RecepieIng), st.changeCount(TableId::Food)};
}

// Another window or program may have changed members, recipes, lines or foods while this one was in the
// background: every file the window reads is looked at.
void HouseholdMeals::userReturned() {
    if (changeCounts() != m_seen)
        reload();
}

void HouseholdMeals::reload() {
    const int current = list().currentRow();
    const qint32 highlighted = current >= 0 ? qint32(list().model().identityAt(current)) : 0;

    // The change counts are taken before anything is read, with the files open: a change made while
    // reading shows when the user next comes back. A file that cannot be opened has been reported.
    store::DataStore& st = session().store();
    for (TableId id : {TableId::Member, TableId::Food, TableId::RecepieIng})
        (void)st.table(id).open();
    m_seen = changeCounts();
    if (m_reader->running())
        m_seen[2] = m_linesSeenAtStart; // what the read under way will find at least
    else
        startReading();

    QVector<Member> members;
    const store::Result read = readMembers(st, members);
    platform::reportReadFailure(st, read, {TableId::Member});
    QStringList before, after;
    for (const Member& m : std::as_const(m_members))
        before << m.heading();
    for (const Member& m : std::as_const(members))
        after << m.heading();
    m_members = members;
    if (before != after || list().model().columnCount() == 0)
        setUpColumns();
    m_explanations.clear();
    // The switch leaves recipes out by their verdicts, which must then be known before the list is read;
    // otherwise the list is read meanwhile. A window not on screen yet gets the verdicts of the recipes
    // in sight first, and is drawn while the rest come in; one on screen is drawn only after this, and
    // waits for them at once.
    if (m_noAvoid->isChecked()) {
        completeVerdicts();
        refreshList();
    } else {
        refreshList();
        m_first.clear();
        m_askedBeyond = false;
        if (isVisible())
            completeVerdicts();
        else
            coverShownRecipes();
    }
    updateFoodsButton();

    // The same recipe stays highlighted, also after the columns were set up afresh.
    const int now = list().currentRow();
    if (highlighted == 0 || (now >= 0 && list().model().identityAt(now) == highlighted))
        return;
    for (int r = 0; r < list().rowCount(); ++r) {
        if (list().model().identityAt(r) == highlighted) {
            list().setCurrentRow(r);
            break;
        }
    }
}

void HouseholdMeals::updateFoodsButton() {
    m_foods->setEnabled(tableFilter(m_members).bloodMask() != 0);
}

void HouseholdMeals::refreshList() {
    list().refresh(platform::Highlight::KeepRecord);
    const int shown = list().rowCount();
    m_count->setText(m_noAvoid->isChecked()
                         ? QStringLiteral("%1 of %2 recipes").arg(shown).arg(m_rows->read())
                         : platform::counted(shown, "recipe", "recipes"));
    if (shown == 0)
        showDetail(-1);
}

bool HouseholdMeals::keeps(qint32 recipe) const {
    if (!m_noAvoid->isChecked())
        return true;
    const RecipeVerdict* verdict = verdictOf(recipe);
    return !verdict || noMemberMustAvoid(*verdict, m_members);
}

QVariant HouseholdMeals::cellData(qint32 recipe, int column, int role) const {
    const RecipeVerdict none;
    const RecipeVerdict* found = verdictOf(recipe);
    const RecipeVerdict& verdict = found ? *found : none;
    const int member = column - 1;
    if (member >= 0 && member < m_members.size()) {
        const Member& m = m_members.at(member);
        if (!m.type)
            return {};
        const auto at = std::find(kColumnBloodTypes.begin(), kColumnBloodTypes.end(), *m.type);
        return foods::descData(m_looks[std::size_t(at - kColumnBloodTypes.begin())]
                                      [std::size_t(foods::ratingCode(verdict.of(*m.type)))],
                               role);
    }
    if (column == staleColumn() && verdict.stale) {
        if (role == Qt::DisplayRole)
            return staleMark();
        if (role == Qt::ForegroundRole)
            return colourFromValue(kAvoidTextColour);
    }
    return {};
}

const RecipeExplanation* HouseholdMeals::explanationOf(int row) {
    if (row < 0 || row >= list().rowCount())
        return nullptr;
    const auto id = qint32(list().model().identityAt(row));
    auto it = m_explanations.find(id);
    if (it == m_explanations.end()) {
        QVector<IngredientLine> lines;
        const store::Result r = readRecipeLines(session().store(), id, lines);
        if (!r.ok()) {
            platform::reportReadFailure(session().store(), r, {TableId::RecepieIng, TableId::Food});
            return nullptr;
        }
        it = m_explanations.insert(id, explainRecipe(lines, m_members));
    }
    return &it.value();
}

QString HouseholdMeals::tipFor(int row, int column) {
    const int member = column - 1;
    const bool isMember = member >= 0 && member < m_members.size();
    if (!isMember && column != staleColumn())
        return {};
    const RecipeExplanation* e = explanationOf(row);
    if (!e)
        return {};
    if (isMember)
        return member < e->members.size() ? e->members.at(member).deciding.join(QLatin1Char('\n'))
                                          : QString();
    return e->staleLines.join(QLatin1Char('\n'));
}

void HouseholdMeals::showDetail(int row) {
    const RecipeExplanation* e = explanationOf(row);
    if (!e) {
        m_update->setEnabled(false);
        m_detail->setPlainText(m_members.isEmpty()
                                   ? QStringLiteral("The household has no members yet: add them "
                                                    "with Maintain Household.")
                                   : QString());
        return;
    }
    const QString name = list().model().fieldTextAt(row, kRecipeName);
    const QString members =
        m_members.isEmpty()
            ? QStringLiteral("The household has no members yet: add them with Maintain Household.")
            : detailText(*e, m_members);
    // Laying the text out again costs more than comparing it.
    const QString text = name + QLatin1Char('\n') + members;
    if (m_detail->toPlainText() != text)
        m_detail->setPlainText(text);
    m_update->setEnabled(e->verdict.stale);
}

void HouseholdMeals::updateFromFoods() {
    const int row = list().currentRow();
    if (row < 0)
        return;
    // Not while the lines are being read on the side.
    completeVerdicts();
    const QString name = list().model().fieldTextAt(row, kRecipeName);
    const store::Result r =
        household::updateFromFoods(session().store(), qint32(list().model().identityAt(row)));
    m_linesWritten = true;
    if (!r.ok())
        services().messages->notice(
            QStringLiteral("Update from Foods"),
            QStringLiteral("The ratings of %1 could not be brought up to date; nothing was "
                           "changed.\nError: %2.")
                .arg(name, r.text));
    reload();
}

foods::FilterBoxes HouseholdMeals::tableFilter(const QVector<Member>& members) {
    foods::FilterBoxes b;
    b.fbenefit = foods::FilterBoxes::kBenefit;
    b.fneutral = foods::FilterBoxes::kNeutral;
    for (const Member& m : members) {
        if (!m.type)
            continue;
        switch (*m.type) {
        case BloodType::O:
            b.fo = foods::FilterBoxes::kO;
            break;
        case BloodType::A:
            b.fa = foods::FilterBoxes::kA;
            break;
        case BloodType::B:
            b.fb = foods::FilterBoxes::kB;
            break;
        case BloodType::AB:
            b.fab = foods::FilterBoxes::kAB;
            break;
        }
    }
    return b;
}

foods::BrowseFood* HouseholdMeals::openFoodsForTable() {
    const foods::FilterBoxes boxes = tableFilter(m_members);
    if (boxes.bloodMask() == 0)
        return nullptr;
    auto foodSession =
        std::make_unique<platform::Session>(*services().messages, session().store().directory());
    auto* window =
        qobject_cast<foods::BrowseFood*>(foods::createBrowseFood(services(), std::move(foodSession)));
    if (!window)
        return nullptr;
    window->setFilterBoxes(boxes);
    // Beside this window: in the frame's document area when it has one.
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (QMdiArea* area = sub ? sub->mdiArea() : nullptr) {
        QMdiSubWindow* foodSub = area->addSubWindow(window);
        foodSub->setAttribute(Qt::WA_DeleteOnClose);
        foodSub->setWindowIcon(sub->windowIcon());
        window->show();
        foodSub->show();
        area->setActiveSubWindow(foodSub);
    } else {
        window->show();
        window->activateWindow();
    }
    return window;
}

QString HouseholdMeals::exportSubtitle() const {
    QStringList headings;
    for (const Member& m : m_members)
        headings << m.heading();
    const QString who =
        headings.isEmpty() ? QStringLiteral("No members") : headings.join(QStringLiteral(", "));
    return QStringLiteral("%1: %2").arg(who, m_noAvoid->isChecked()
                                                 ? QStringLiteral("recipes no member must avoid")
                                                 : QStringLiteral("all recipes"));
}

QVector<platform::ExportColumn> HouseholdMeals::exportColumns() {
    QVector<platform::ExportColumn> out;
    for (const ListColumn& c : list().model().columns())
        out.append({c.header, std::max(c.widthDu / 4, 1), Qt::AlignLeft});
    return out;
}

QVector<QStringList> HouseholdMeals::exportRows() {
    completeVerdicts();
    QVector<QStringList> out;
    const platform::ListModel& model = list().model();
    const int count = model.rowCount();
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        QStringList cells;
        // The name as stored: a document has room for what the list cuts.
        cells << model.fieldTextAt(i, kRecipeName);
        for (int c = 1; c < model.columnCount(); ++c)
            cells << model.index(i, c).data().toString();
        out.append(cells);
    }
    return out;
}

void HouseholdMeals::showExportMenu() {
    if (m_job || m_exportMenu)
        return;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ExportMenu"));
    for (const foods::ExportChoice& choice : foods::foodExportChoices()) {
        QAction* action = menu->addAction(choice.text);
        const platform::ExportKind kind = choice.kind;
        connect(action, &QAction::triggered, this, [this, kind] { runExport(kind); });
    }
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    m_exportMenu = menu;
    QPoint at = QCursor::pos();
    const QRect onScreen(m_export->mapToGlobal(QPoint(0, 0)), m_export->size());
    if (!onScreen.contains(at))
        at = m_export->mapToGlobal(QPoint(0, m_export->height()));
    menu->popup(at);
}

void HouseholdMeals::runExport(platform::ExportKind kind) {
    if (m_job)
        return;
    platform::ExportServices jobServices;
    jobServices.texts = services().exportTexts ? services().exportTexts : &foods::standardExportTexts();
    jobServices.messages = services().messages;
    JobSettings* settings = services().settings ? new JobSettings(*services().settings, this) : nullptr;
    if (settings)
        jobServices.settings = &settings->adapter;
    auto* job = new platform::ExportJob(kind, jobServices, this);
    if (settings)
        settings->setParent(job);
    m_job = job;

    platform::ExportOptions options = foods::foodExportOptions();
    options.procName = QStringLiteral("HouseholdMeals:VOX6");
    job->setOptions(options);
    job->setRows(std::make_unique<platform::VectorRowSource>(exportRows()));
    job->setName(procedure());
    for (const platform::ExportColumn& column : exportColumns())
        job->addColumn(column);
    job->addTitle(QStringLiteral("Nutrimap household meals"));
    job->addTitle(exportSubtitle());
    job->setPrintFont(font());
    QPointer<HouseholdMeals> self(this);
    job->run([self](const platform::ExportResult& result) {
        if (!self)
            return;
        self->m_job = nullptr;
        emit self->exportFinished(result);
    });
}

QWidget* createHouseholdMeals(platform::Services& services, std::unique_ptr<platform::Session> session) {
    auto* window = new HouseholdMeals(services, std::move(session));
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}

} // namespace nm::household
