/*
 * Builds and drives the food item form on UpdateForm. The constructor lays out every widget, then
 * binds the name, the four rating button groups and the notes to the Food record. The group combo
 * is refilled from table Group for each prepared record. Picking an entry fetches that group and
 * copies its id and name into the food, and displaying a record reselects the matching entry. OK
 * remembers the confirmed group, and presetNewRecord puts it into each new food. The text-insert
 * buttons take the controls into the record before editing its notes.
 */
#include "mntfood.h"

#include "platform/dialogunits.h"
#include "platform/formbuilder.h"
#include "platform/listmodel.h"
#include "platform/statustip.h"
#include "resources/resourcepaths.h"
#include "store/ratings.h"
#include "store/tablemanager.h"
#include "store/view.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>

namespace nm::foods {

using platform::FormBuilder;
using platform::StatusTipOnFocus;
using store::Record;
using store::TableId;
namespace fields = store::fields;
namespace keys = store::keys;

namespace {

constexpr store::Field kKeyIdGroup = fields::Food::KEYIDGROUP;
constexpr store::Field kGroupName = fields::Food::GROUPNAME;
constexpr store::Field kNotes = fields::Food::NOTES;

// Radio buttons of a rating group, top to bottom, with the codes they store.
constexpr int kCodes[4] = {rating::Benefit, rating::Neutral, rating::Avoid, rating::NotApplicable};
// Object-name suffixes and captions of the four radio buttons, matched by index to kCodes.
const char* const kRadioSuffix[4] = {":BENIFIT", ":NEUTRAL", ":AVOID", ":NA"};
const char* const kRadioText[4] = {"Benefit", "Neutral", "Avoid", "N/A"};
// In dialog units from the window's top. The rows line up with the legend icons drawn at pictureY.
constexpr int kRadioY[4] = {69, 84, 98, 112};

} // namespace

// buildControls runs first because setControls and every binding below take widgets it creates.
MntFood::MntFood(platform::Services& services, platform::Session& session, QWidget* caller)
    : platform::UpdateForm(services, session, procedure(), TableId::Food, caller) {
    buildControls();
    setInsertMode(platform::InsertMode::Batch);
    setControls(m_ok, m_cancel, m_actionMessage, m_name);
    setHelpTopic(helpTopic());

    bindText(m_name, fields::Food::NAME, true);
    for (const RatingGroup& g : m_ratings)
        bindOptions(g.box, g.buttons, g.field, true);
    platform::limitTextLength(m_notes, kNotesWidth);
    // The notes editor shows a display form of the stored text. notesForDisplay converts the
    // record's text when it is shown, and notesFromDisplay converts it back when the controls are
    // taken.
    bind(
        m_notes, kNotes, [this](const Record& r) { m_notes->setPlainText(notesForDisplay(r.text(kNotes))); },
        [this](Record& r) { r.setText(kNotes, notesFromDisplay(m_notes->toPlainText())); }, true);
}

MntFood::~MntFood() = default;

void MntFood::buildControls() {
    // Every position and size below is in dialog units, which du turns into pixels from the form's
    // font.
    const platform::DialogUnits du(font());
    setWindowTitle(QStringLiteral("Update Food Item..."));
    resize(du.size(503, 299));

    const FormBuilder form(this, du);

    // Widgets are appended as they are made; this order becomes the tab order at the end.
    QList<QWidget*> order;
    m_groupMain = form.group(QStringLiteral("GROUPMAIN"), QString(), 7, 4, 488, 266);
    order << m_groupMain;

    QLabel* namePrompt = form.label(fields::Food::NAME.name() + QLatin1String(":PROMPT"),
                                    QStringLiteral("Food item:"), 16, 18);
    QLabel* groupPrompt = form.label(QStringLiteral("STRINGGROUP"), QStringLiteral("Food Group:"), 16, 34);
    m_name = form.make<QLineEdit>(fields::Food::NAME.name());
    m_name->setToolTip(QStringLiteral("Food Name"));
    StatusTipOnFocus::install(m_name, QStringLiteral("Food Name"));
    form.place(m_name, 66, 16, 230, 12);
    namePrompt->setBuddy(m_name);
    m_group = form.make<QComboBox>(fields::Group::TYPE.name());
    m_group->setEditable(false);
    form.place(m_group, 66, 34, 231, 12);
    order << namePrompt << groupPrompt << m_name << m_group;

    // Field, caption and box position share an index, in the order A, B, AB, O of m_ratings.
    const store::Field ratingFields[4] = {fields::Food::BLOODA, fields::Food::BLOODB, fields::Food::BLOODAB,
                                          fields::Food::BLOODO};
    const QString captions[4] = {QStringLiteral("Group A"), QStringLiteral("Group B"),
                                 QStringLiteral("Group AB"), QStringLiteral("Group O")};
    const int boxX[4] = {66, 130, 194, 258};
    for (int i = 0; i < 4; ++i) {
        RatingGroup& g = m_ratings[std::size_t(i)];
        g.field = ratingFields[i];
        g.box = form.group(ratingFields[i].name(), captions[i], boxX[i], 56, 55, 69);
        // Parented to the box, so it is destroyed with it. Each button is added with the rating
        // code it stands for as its id.
        g.buttons = new QButtonGroup(g.box);
        order << g.box;
        for (int j = 0; j < 4; ++j) {
            // The radio buttons stand in the window's coordinates like every other control.
            auto* radio = FormBuilder::make<QRadioButton>(g.box, ratingFields[i].name() +
                                                                     QLatin1String(kRadioSuffix[j]));
            radio->setText(QLatin1String(kRadioText[j]));
            radio->adjustSize();
            // du gives window pixels, and subtracting the box's pixel position makes them relative
            // to the box, the radio's parent. Example: in box A the first radio sits at du.x(72)
            // minus the box's x.
            radio->move(du.x(boxX[i] + 6) - g.box->x(), du.y(kRadioY[j]) - g.box->y());
            g.buttons->addButton(radio, kCodes[j]);
            order << radio;
        }
    }

    // Legends for the Benefit, Neutral and Avoid rows, drawn left of box A; N/A has no picture.
    const std::pair<const char*, QString> pictures[3] = {
        {"IMAGE1", res::benefitIcon()}, {"IMAGE2", res::neutralIcon()}, {"IMAGE3", res::avoidIcon()}};
    const int pictureY[3] = {68, 83, 97};
    for (int i = 0; i < 3; ++i) {
        auto* picture = form.make<QLabel>(QLatin1String(pictures[i].first));
        const QRect r = du.rect(40, pictureY[i], 12, 12);
        picture->setGeometry(r);
        // Rendered at the label's pixel size and scaled to fill it.
        picture->setPixmap(QIcon(pictures[i].second).pixmap(r.size()));
        picture->setScaledContents(true);
        order << picture;
    }

    QGroupBox* groupNotes =
        form.group(QStringLiteral("GROUPNOTES"), QStringLiteral("Notes:"), 16, 132, 472, 130);
    m_notes = form.make<QPlainTextEdit>(kNotes.name());
    m_notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab leaves the notes instead of typing a tab, so focus goes on to the insert buttons.
    m_notes->setTabChangesFocus(true);
    form.place(m_notes, 24, 146, 455, 74);
    QGroupBox* groupInsert =
        form.group(QStringLiteral("GROUPINSERT"), QStringLiteral("Text insert"), 24, 224, 450, 32);
    order << groupNotes << m_notes << groupInsert;

    struct InsertButton {
        const char* name;
        const char* text;
        int x;
        NoteLabel label;
    };
    // "Non-Secret..." comes before "NEUTRAL" in tab order although it stands to its right.
    const InsertButton inserts[] = {
        {"BUTTONA", "Group A:", 30, NoteLabel::GroupA},
        {"BUTTONB", "Group B:", 82, NoteLabel::GroupB},
        {"BUTTONAB", "Group AB:", 136, NoteLabel::GroupAB},
        {"BUTTONO", "Group O:", 190, NoteLabel::GroupO},
        {"BUTTONBEN", "BENEFICIAL:", 252, NoteLabel::Beneficial},
        {"BUTTONAVOID", "AVOID:", 304, NoteLabel::Avoid},
        {"BUTTONNON", "Non-Secret...", 416, NoteLabel::NonSecretor},
        {"BUTTONNEUT", "NEUTRAL", 356, NoteLabel::Neutral},
    };
    for (const InsertButton& ib : inserts) {
        // All eight buttons stand on one row inside the Text insert box, at their own x.
        QPushButton* b = form.button(QLatin1String(ib.name), QLatin1String(ib.text), ib.x, 236);
        // Copied because `inserts` is a local array gone once buildControls returns, while the
        // lambda lives on with the button.
        const NoteLabel label = ib.label;
        connect(b, &QPushButton::clicked, this, [this, label] { insertLabel(label); });
        order << b;
    }

    m_ok = form.button(QStringLiteral("OK"), QStringLiteral("OK"), 8, 278);
    m_cancel = form.button(QStringLiteral("CANCEL"), QStringLiteral("Cancel"), 62, 278);
    m_actionMessage = form.make<QLabel>(QStringLiteral("ACTIONMESSAGE"));
    form.place(m_actionMessage, 114, 280, 207, 10);
    order << m_ok << m_cancel << m_actionMessage;

    // Each widget is chained to the next, so Tab follows `order` exactly.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // activated fires only on the user's choice, not on setCurrentIndex. So showGroupOf and
    // fillGroupList can change the selection without touching the record.
    connect(m_group, &QComboBox::activated, this, &MntFood::chooseGroup);
}

void MntFood::fillGroupList() {
    // Every named group in name order; a group with a blank name has no entry in the name key.
    m_group->clear();
    store::View view(session().store(), TableId::Group, keys::Group::KEYNAME);
    QVector<store::ViewRow> rows;
    const store::Result read = view.load(rows);
    // After a failed read is reported, the combo stays empty and the form goes on with no group to
    // pick.
    if (!read.ok()) {
        platform::reportReadFailure(session().store(), read, {TableId::Group});
        return;
    }
    // Each entry shows the group's TYPE and carries its KEYIDGROUP as item data. chooseGroup
    // fetches by that id, and showGroupOf matches on it.
    for (const store::ViewRow& row : rows)
        m_group->addItem(row.primary.text(fields::Group::TYPE),
                         row.primary.integer(fields::Group::KEYIDGROUP));
    // Starts with nothing selected; recordPrepared or showGroupOf picks the entry.
    m_group->setCurrentIndex(-1);
}

void MntFood::recordPrepared() {
    // Refilled for each prepared record, so groups added or renamed since the last one are listed.
    fillGroupList();
    // The caller leaves the group of the food in the Group buffer (blank for a new food): its entry is
    // chosen as if the user had picked it, which brings a renamed group's new name into the food.
    const QString current = session().store().buffer(TableId::Group).text(fields::Group::TYPE);
    // A blank group, as for a new food, leaves nothing chosen and the record's group as it was
    // preset.
    if (current.isEmpty())
        return;
    // Matched by the shown name, and the first entry with that name wins. If no entry has it,
    // nothing is chosen and the record is left alone.
    for (int i = 0; i < m_group->count(); ++i) {
        if (m_group->itemText(i) == current) {
            m_group->setCurrentIndex(i);
            chooseGroup(i);
            return;
        }
    }
}

// A negative index means no entry is chosen and leaves the record unchanged.
void MntFood::chooseGroup(int index) {
    if (index < 0)
        return;
    Record& food = record();
    store::TableManager& groups = session().store().table(TableId::Group);
    // Fetched by the entry's id, so the name written into the food is the one Group holds now.
    const store::Result r = groups.fetch(keys::Group::KEYID, {m_group->itemData(index)});
    if (r.ok()) {
        const Record& group = groups.buffer();
        food.setInteger(kKeyIdGroup, group.integer(fields::Group::KEYIDGROUP));
        food.setText(kGroupName, group.text(fields::Group::TYPE));
    } else {
        // If the group can't be fetched, the food is left with no group: id 0 and a blank name.
        food.setInteger(kKeyIdGroup, 0);
        food.setText(kGroupName, QString());
    }
}

void MntFood::showGroupOf(const Record& rec) {
    // The list keeps showing the entry last chosen while it is the food's group.
    const qint32 id = rec.integer(kKeyIdGroup);
    const int current = m_group->currentIndex();
    if (current >= 0 && m_group->itemData(current).toInt() == id)
        return;
    // Id 0 clears the selection. An id with no entry gives findData's -1, which clears it too; as
    // activated does not fire, the record keeps its id.
    m_group->setCurrentIndex(id == 0 ? -1 : m_group->findData(id));
}

void MntFood::displayRecord(const Record& rec) {
    // The base shows the bound fields. The combo is not bound, so its selection is set here from
    // the record's group id.
    platform::UpdateForm::displayRecord(rec);
    showGroupOf(rec);
}

void MntFood::presetNewRecord(Record& rec) {
    // Zero and blank until the first OK in this form, so the first new food of a call has no
    // group.
    rec.setInteger(kKeyIdGroup, m_rememberedId);
    rec.setText(kGroupName, m_rememberedName);
}

void MntFood::okSteps() {
    Record& rec = record();
    // Controls go into the record first, so the group remembered is the one just confirmed.
    takeControls(rec);
    m_rememberedId = rec.integer(kKeyIdGroup);
    m_rememberedName = rec.text(kGroupName);
}

void MntFood::insertLabel(NoteLabel label) {
    Record& rec = record();
    // Taken first so that text typed in the form but not yet in the record survives the notes
    // being replaced.
    takeControls(rec);
    const NotesInsert result = insertNoteLabel(rec.text(kNotes), label);
    rec.setText(kNotes, result.notes);
    // The stored text is read back after setText, and the caret is placed against it.
    const QString stored = rec.text(kNotes);
    m_notes->setPlainText(notesForDisplay(stored));
    QTextCursor cursor = m_notes->textCursor();
    // The caret is capped at the stored length, then turned into a position in the displayed text.
    // Example: caret 50 in a stored text of 40 characters goes to 40.
    cursor.setPosition(displayPosition(stored, qMin(result.caret, int(stored.size()))));
    m_notes->setTextCursor(cursor);
    // Focus goes back to the notes so typing continues right after the inserted label.
    m_notes->setFocus(Qt::OtherFocusReason);
}

} // namespace nm::foods
