/*
 * Builds the recipe form and keeps its four rating fields in step with its ingredient lines. The
 * constructor lays out the controls and binds the name, summary, rating labels and method to the
 * record. It also attaches a ListControl that lists RecepieIng rows joined to their Food. Every
 * row that list places is folded into m_fold by the row formatter, and on rowsLoaded showRatings
 * writes the fold's words into the record and the labels. recordPrepared limits the list to the
 * current recipe key and recomputes; onEnded removes the lines of an inserted recipe that was not
 * completed.
 */
#include "uprecepies.h"

#include "updingedients.h"

#include "platform/dialogunits.h"
#include "platform/formbuilder.h"
#include "platform/listmodel.h"
#include "platform/listwindow.h"
#include "platform/resize.h"
#include "platform/statustip.h"
#include "store/messagetexts.h"
#include "store/ratings.h"
#include "store/relationmanager.h"
#include "store/tablemanager.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

namespace nm::recipes {

using namespace platform;
using store::Record;
using store::TableId;
namespace fields = store::fields;
namespace keys = store::keys;

namespace {

// The same key in both tables: the list's range ties an ingredient line to its recipe when the two
// values are equal.
constexpr store::Field kRecipeId = fields::Recepie::KEYIDRECEPIE;
constexpr store::Field kIngredientRecipe = fields::RecepieIng::KEYIDRECEPIE;
// Rating fields of the recipe and the ingredient's copied codes, per blood type O, A, B, AB.
constexpr store::Field kRate[4] = {fields::Recepie::ORATE, fields::Recepie::ARATE, fields::Recepie::BRATE,
                                   fields::Recepie::ABRATE};
// Indexed by index(t) like kRate, so the row formatter reads the code of the same blood type whose
// rating it changes.
constexpr store::Field kCopy[4] = {fields::RecepieIng::BLOODO, fields::RecepieIng::BLOODA,
                                   fields::RecepieIng::BLOODB, fields::RecepieIng::BLOODAB};
// Only the labels are cut to this length; showRatings writes the fold's whole word into the
// record.
constexpr int kRatingShown = 7;

} // namespace

// Controls must exist before setControls and the bindings use them, and the list is set up here
// because recordPrepared later gives it its buttons and range.
UpRecepies::UpRecepies(Services& services, Session& session, QWidget* caller)
    : UpdateForm(services, session, procedure(), TableId::Recepie, caller) {
    setWindowTitle(QStringLiteral("Update Recipe"));
    buildControls();
    setInsertMode(InsertMode::Return);
    setResizable(true);
    setControls(m_ok, m_cancel, m_actionMessage, m_name);

    bindText(m_name, fields::Recepie::NAME, true);
    bindText(m_summary, fields::Recepie::SUMMARY, true);
    // Label order A, B, AB, O; each shows the word the fold left in the buffer.
    for (BloodType t : kColumnBloodTypes) {
        // The lambda captures the label and the field by value, because both are loop locals that
        // end with each pass.
        QLabel* l = m_rating[index(t)];
        const store::Field field = kRate[index(t)];
        bind(
            l, field, [l, field](const Record& r) { l->setText(r.text(field).left(kRatingShown)); }, nullptr,
            true);
    }
    bindText(m_method, fields::Recepie::METHOD, true);

    setUpIngredients();
    // Connected so that onEnded can remove the lines of a new recipe that was given up.
    connect(this, &UpdateForm::ended, this, &UpRecepies::onEnded);
}

UpRecepies::~UpRecepies() = default;

void UpRecepies::buildControls() {
    // Positions and sizes below are in dialog units, which du turns into pixels for this form's
    // font.
    const DialogUnits du(font());
    const FormBuilder form(this, du);

    m_groupMain = new QGroupBox(this);
    m_groupMain->setObjectName(QStringLiteral("GROUPMAIN"));
    m_groupMain->setGeometry(du.rect(7, 4, 480, 270));

    m_name = new QLineEdit(this);
    m_name->setObjectName(fields::Recepie::NAME.name());
    m_name->setGeometry(du.rect(54, 16, 249, 12));
    m_name->setToolTip(QStringLiteral("Name"));
    StatusTipOnFocus::install(m_name, QStringLiteral("Name"));

    m_summary = new QLineEdit(this);
    m_summary->setObjectName(fields::Recepie::SUMMARY.name());
    m_summary->setGeometry(du.rect(54, 32, 249, 12));
    m_summary->setToolTip(QStringLiteral("Summary"));
    StatusTipOnFocus::install(m_summary, QStringLiteral("Summary"));

    form.label(fields::Recepie::NAME.name() + QLatin1String(":PROMPT"), QStringLiteral("Recipe:"), 16, 17);
    struct RatingPlace {
        BloodType type;
        const char* labelName;
        const char* labelText;
        int labelX;
        int fieldX;
    };
    // The screen order is A, B, AB, O, with each field just right of its label. m_rating is still
    // filled by index(type), so its order stays O, A, B, AB.
    const RatingPlace places[4] = {{BloodType::A, "STRINGA:", "A:", 310, 318},
                                   {BloodType::B, "STRINGB", "B:", 353, 362},
                                   {BloodType::AB, "STRINGC", "AB:", 396, 408},
                                   {BloodType::O, "STRINGO", "O:", 443, 452}};
    for (const RatingPlace& p : places) {
        form.label(QString::fromLatin1(p.labelName), QString::fromLatin1(p.labelText), p.labelX, 17);
        auto* field = new QLabel(this);
        field->setObjectName(kRate[index(p.type)].name());
        // Room for the seven characters shown, up to the next label.
        field->setGeometry(du.x(p.fieldX), du.y(17), du.x(33), du.y(8) + 2);
        m_rating[index(p.type)] = field;
    }
    form.label(fields::Recepie::SUMMARY.name() + QLatin1String(":PROMPT"), QStringLiteral("Summary:"), 16,
               33);

    m_groupNamed = new QGroupBox(QStringLiteral("Named ingredients"), this);
    m_groupNamed->setObjectName(QStringLiteral("GROUPNAMED"));
    m_groupNamed->setGeometry(du.rect(16, 52, 463, 117));

    m_listing = new QTableView(this);
    m_listing->setObjectName(QStringLiteral("LISTING"));
    m_listing->setGeometry(du.rect(24, 65, 448, 78));
    StatusTipOnFocus::install(m_listing, QStringLiteral("Browsing Records"));

    // The buttons reach the list only in recordPrepared. In View they are disabled instead.
    m_buttons = form.listButtons({.insert = {QStringLiteral("&Add"), 24, 150},
                                  .change = {QStringLiteral("&Change"), 78, 150},
                                  .remove = {QStringLiteral("&Delete"), 132, 150}});

    m_groupMethod = new QGroupBox(QStringLiteral("Other ingredients and cooking method"), this);
    m_groupMethod->setObjectName(QStringLiteral("GROUPMETHOD"));
    m_groupMethod->setGeometry(du.rect(16, 176, 463, 94));

    m_method = new QPlainTextEdit(this);
    m_method->setObjectName(fields::Recepie::METHOD.name());
    m_method->setGeometry(du.rect(24, 188, 447, 76));
    m_method->setToolTip(QStringLiteral("Method"));
    StatusTipOnFocus::install(m_method, QStringLiteral("Method"));

    m_ok = form.button(QStringLiteral("OK"), QStringLiteral("OK"), 7, 280);
    m_cancel = form.button(QStringLiteral("CANCEL"), QStringLiteral("Cancel"), 66, 280);
    m_actionMessage = new QLabel(this);
    m_actionMessage->setObjectName(QStringLiteral("ACTIONMESSAGE"));
    m_actionMessage->setGeometry(du.rect(126, 282, 217, 10));

    // The form opens 13 dialog units taller than its minimum (299 against 286).
    resize(du.size(497, 299));
    setMinimumSize(du.size(497, 286));

    // Only the main group grows in height. The groups, list, buttons and messages keep their
    // distance to the bottom edge, so added height opens above the Named ingredients group.
    auto* rules = new ResizeRules(*this);
    rules->add({m_groupMain, nullptr, HPos::KeepLeft, HSize::Grow, VPos::KeepTop, VSize::Grow});
    for (QWidget* w : std::initializer_list<QWidget*>{m_groupNamed, m_listing, m_groupMethod, m_method})
        rules->add({w, nullptr, HPos::KeepLeft, HSize::Grow, VPos::KeepBottom, VSize::Fixed});
    for (QWidget* w : std::initializer_list<QWidget*>{m_buttons.insert, m_buttons.change, m_buttons.remove,
                                                      m_ok, m_cancel, m_actionMessage})
        rules->add({w, nullptr, HPos::KeepLeft, HSize::Fixed, VPos::KeepBottom, VSize::Fixed});
}

void UpRecepies::setUpIngredients() {
    // The join on KEYIDFOOD lets the Name column show the food's name beside each line's own
    // fields.
    m_ingredients = new ListControl(session(), TableId::RecepieIng, m_listing, this);
    m_ingredients->setJoin(fields::RecepieIng::KEYIDFOOD, fields::Food::KEYIDFOOD);
    // All lines of a recipe share the key value, so they list in the order they were added.
    m_ingredients->addSortOrder({keys::RecepieIng::KEYRECEPIE, std::nullopt, LocatorKind::Step});

    ListColumn name{QStringLiteral("Name"), fields::Food::NAME, 165, 60};
    ListColumn quantity{QStringLiteral("Quantity"), fields::RecepieIng::QUANTITY, 60, 20};
    ListColumn benefit{QStringLiteral("Benefit"), fields::RecepieIng::BENEFIT, 30, 20};
    benefit.foreground = colourFromValue(kBenefitTextColour);
    ListColumn neutral{QStringLiteral("Neutral"), fields::RecepieIng::NEUTRAL, 30, 20};
    ListColumn avoid{QStringLiteral("Avoid"), fields::RecepieIng::AVOID, 30, 20};
    avoid.foreground = colourFromValue(kAvoidTextColour);
    ListColumn notes{QStringLiteral("Notes"), fields::RecepieIng::NOTES, 80, 60};
    m_ingredients->setColumns({name, quantity, benefit, neutral, avoid, notes});

    // Every row placed in the list folds its codes into the recipe's running lowest codes; the rows'
    // own colours stay unset (-1), so the Benefit and Avoid columns show their own.
    m_ingredients->setRowFormatter([this](const store::ViewRow& row, QVector<ListCell>&) {
        // Each code is read from the row's primary record and narrowed to uint8_t, the element
        // type of BloodCodes.
        BloodCodes codes{};
        for (BloodType t : kBloodTypes)
            codes[index(t)] = static_cast<std::uint8_t>(row.primary.integer(kCopy[index(t)]));
        // The fold is cumulative over every row placed, so it has to be reset before each refill.
        // recomputeRatings and the formReturned handler do this.
        m_fold.fold(codes);
    });
    // rowsLoaded follows the placing of the rows, so by then m_fold holds every line's codes for
    // showRatings to publish.
    connect(m_ingredients, &ListControl::rowsLoaded, this, &UpRecepies::showRatings);
    // Whatever the ingredient form answered, the ratings start again from 99 before the list refills.
    connect(m_ingredients, &ListControl::formReturned, this, [this] { resetRatings(); });
    addEmbeddedList(m_ingredients);
}

void UpRecepies::recordPrepared() {
    const bool viewing = request() == Request::View;
    if (viewing) {
        m_buttons.insert->setEnabled(false);
        m_buttons.change->setEnabled(false);
        m_buttons.remove->setEnabled(false);
    } else {
        m_ingredients->setButtons(m_buttons);
        // Only requests other than View get the buttons and UpdIngedients as the form for adding
        // and changing lines.
        m_ingredients->setUpdateProcedure(UpdateForm::procedure<UpdIngedients>(services()));
    }
    m_ingredients->setMode(viewing ? Request::View : Request::None);
    // Enter in the ingredient list is the list's Change, as in every list window; it never reaches the
    // recipe's OK, which would save and close the recipe.
    m_ingredients->setDefaultButton(m_buttons.change);

    // After the saved copy: a recipe whose stored words differ from its ingredients counts as changed.
    m_recipeId = record().integer(kRecipeId);
    // The list shows only the lines whose recipe key equals this record's key.
    m_ingredients->setRange(kIngredientRecipe, m_recipeId);
    recomputeRatings();
}

void UpRecepies::recomputeRatings() {
    // The reset must come first. Without it the formatter would fold the new rows into the codes
    // of the previous listing.
    resetRatings();
    m_ingredients->refresh(Highlight::First);
}

// Clears the fold, the four rating fields of the record and the four labels together, so none of
// them keeps a word from an earlier fold.
void UpRecepies::resetRatings() {
    m_fold.reset();
    Record& rec = record();
    for (BloodType t : kBloodTypes)
        rec.setText(kRate[index(t)], QString());
    for (QLabel* l : m_rating)
        l->clear();
}

void UpRecepies::showRatings() {
    Record& rec = record();
    for (BloodType t : kBloodTypes) {
        // The record gets the whole word, which OK saves; the label gets at most kRatingShown
        // characters of it.
        rec.setText(kRate[index(t)], m_fold.word(t));
        m_rating[index(t)]->setText(m_fold.word(t).left(kRatingShown));
    }
}

void UpRecepies::onEnded(Response response) {
    // A new recipe given up takes its ingredient lines with it: they must not wait, ownerless, for the
    // next recipe that is given the same number.
    if (request() != Request::Insert || response == Response::Completed || m_recipeId == 0)
        return;
    store::DataStore& st = session().store();
    // A View of its own, with the same range as the list, finds every stored line of this recipe
    // whatever the list shows.
    store::View lines(st, TableId::RecepieIng, keys::RecepieIng::KEYRECEPIE);
    lines.setRange(kIngredientRecipe, m_recipeId);
    QVector<store::ViewRow> rows;
    const store::Result read = lines.load(rows);
    // If the lines cannot be read, the failure is reported and nothing is removed.
    if (!read.ok()) {
        platform::reportReadFailure(st, read, {TableId::RecepieIng});
        return;
    }
    // Removal goes through the table's shared buffer: each row is copied into it, and the relation
    // removes the buffered record.
    Record& buffer = st.buffer(TableId::RecepieIng);
    for (const store::ViewRow& row : std::as_const(rows)) {
        buffer = row.primary;
        // A failed removal asks whether to try again. No leaves that line in place and moves on to
        // the next one.
        while (!st.relation(TableId::RecepieIng).remove().ok()) {
            const store::texts::Message failed = store::texts::recordDeleteError();
            if (!st.messenger().askYesNo(failed.title, failed.text))
                break;
        }
    }
    // Leaves no copy of the last line in the shared buffer.
    buffer.clear();
}

} // namespace nm::recipes
