/*
 * Builds the member browse window: members from the Member table in name order, with add, change
 * and delete through MntMember unless the window was opened for viewing. Below the list, a card
 * group prints or saves the highlighted member's pocket card, and the paper choice is kept in
 * settings under procedure(). Both the print path and the PDF path read the card afresh through
 * highlightedCard. At most one preview or file dialog is open at a time; the QPointer members
 * track them and fall to null when those WA_DeleteOnClose dialogs are deleted.
 */
#include "browsemembers.h"

#include "cardprint.h"
#include "householddata.h"
#include "mntmember.h"

#include "platform/dialogunits.h"
#include "platform/formbuilder.h"
#include "platform/messages.h"
#include "platform/resize.h"
#include "platform/settings.h"
#include "platform/updateform.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPrinter>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTableView>

namespace nm::household {

using namespace platform;

namespace {

namespace fields = store::fields;

// Title of every notice this window gives about cards.
const QString kCardTitle = QStringLiteral("Pocket Card");
// Settings key, under the procedure() section, for the chosen paper name.
const QString kPaperKey = QStringLiteral("CardPaper");
// The print preview keeps its position where the list export's preview keeps it.
const QString kPreviewSection = QStringLiteral("PrintPreview");

} // namespace

BrowseMembers::BrowseMembers(Services& services, std::unique_ptr<Session> session, QWidget* parent)
    : ListWindow(services, std::move(session), procedure(), parent) {
    setWindowTitle(QStringLiteral("Browse Household Members"));
    const DialogUnits du(font());
    const FormBuilder form(this, du);

    // All geometry here is in dialog units, which du converts for the window's font.
    m_group = form.group(QStringLiteral("GROUPMAIN"), QString(), 7, 4, 368, 238);
    m_list = form.add<QTableView>(QStringLiteral("LIST"), 16, 16, 351, 150);
    m_list->setStatusTip(QStringLiteral("Browsing Records"));
    m_buttons = form.listButtons({{QStringLiteral("&Add"), 16, 172},
                                  {QStringLiteral("&Change"), 72, 172},
                                  {QStringLiteral("&Delete"), 128, 172},
                                  {QStringLiteral("&Select"), 184, 172},
                                  {QStringLiteral("Close"), 7, 248}});
    // Enter in the window presses Change.
    m_buttons.change->setDefault(true);

    m_cardGroup = form.group(QStringLiteral("GROUPCARD"),
                             QStringLiteral("Pocket card of the highlighted member"), 16, 192, 351, 42);
    QLabel* paperPrompt =
        form.label(QStringLiteral("LOC:CARDPAPER:PROMPT"), QStringLiteral("Pa&per:"), 24, 212);
    m_paper = form.add<QComboBox>(QStringLiteral("LOC:CARDPAPER"), 52, 210, 36, 12);
    m_paper->addItem(cardPaperName(CardPaper::A6));
    m_paper->addItem(cardPaperName(CardPaper::A4));
    paperPrompt->setBuddy(m_paper);
    m_printCard = form.button(QStringLiteral("PRINTCARD"), QStringLiteral("P&rint Card..."), 100, 209, 70);
    m_pdfCard = form.button(QStringLiteral("PDFCARD"), QStringLiteral("Save Card as P&DF..."), 176, 209, 84);

    resize(du.size(381, 268));
    setMinimumSize(du.size(381, 268));

    // A missing or unknown stored name leaves the first item, A6, selected.
    if (services.settings) {
        const QString paper = services.settings->value(procedure(), kPaperKey).toString();
        const int i = m_paper->findText(paper);
        if (i >= 0)
            m_paper->setCurrentIndex(i);
    }
    // Each change of paper is saved at once.
    connect(m_paper, &QComboBox::currentTextChanged, this, [this](const QString& paper) {
        if (this->services().settings)
            this->services().settings->setValue(procedure(), kPaperKey, paper);
    });
    connect(m_printCard, &QPushButton::clicked, this, &BrowseMembers::printCard);
    connect(m_pdfCard, &QPushButton::clicked, this, &BrowseMembers::saveCardAsPdf);

    const bool viewing = request() == Request::View;
    // When viewing, insert, change and remove are not handed to the list control, and they are
    // also disabled below.
    ListControl& list = setUpList(store::TableId::Member, m_list,
                                  {viewing ? nullptr : m_buttons.insert, viewing ? nullptr : m_buttons.change,
                                   viewing ? nullptr : m_buttons.remove, m_buttons.select, m_buttons.close});
    if (viewing) {
        for (QPushButton* b : {m_buttons.insert, m_buttons.change, m_buttons.remove})
            b->setEnabled(false);
    }
    ListColumn name{QStringLiteral("Name"), fields::Member::NAME, 120, 40};
    ListColumn type{QStringLiteral("Blood Type"),        fields::Member::BLOODTYPE,          50, 2,
                    Qt::AlignHCenter | Qt::AlignVCenter, Qt::AlignHCenter | Qt::AlignVCenter};
    ListColumn notes{QStringLiteral("Notes"), fields::Member::NOTES, 170};
    list.setColumns({name, type, notes});
    // The notes column shows the first line of the notes.
    list.setRowFormatter([](const store::ViewRow&, QVector<ListCell>& cells) {
        QString& text = cells[2].text;
        const qsizetype end = text.indexOf(QLatin1Char('\n'));
        if (end >= 0)
            text.truncate(end);
    });
    list.addSortOrder({store::keys::Member::KEYNAME, fields::Member::NAME, LocatorKind::Incremental});
    if (!viewing)
        list.setUpdateProcedure(UpdateForm::procedure<MntMember>(services));
    // The card buttons follow whether the list has rows, rechecked on each load.
    connect(&list, &ListControl::rowsLoaded, this, &BrowseMembers::updateCardButtons);

    // The list and its group grow with the window, while the buttons and the card group stay fixed
    // at the bottom.
    ResizeRules& rules = resizeRules();
    rules.add({m_group, nullptr, HPos::KeepLeft, HSize::Grow, VPos::KeepTop, VSize::Grow});
    rules.add({m_list, nullptr, HPos::KeepLeft, HSize::Grow, VPos::KeepTop, VSize::Grow});
    for (QPushButton* b : {m_buttons.insert, m_buttons.change, m_buttons.remove, m_buttons.select,
                           m_printCard, m_pdfCard, m_buttons.close})
        rules.add({b, nullptr, HPos::KeepLeft, HSize::Fixed, VPos::KeepBottom, VSize::Fixed});
    rules.add({m_cardGroup, nullptr, HPos::KeepLeft, HSize::Grow, VPos::KeepBottom, VSize::Fixed});
    for (QWidget* w : {static_cast<QWidget*>(paperPrompt), static_cast<QWidget*>(m_paper)})
        rules.add({w, nullptr, HPos::KeepLeft, HSize::Fixed, VPos::KeepBottom, VSize::Fixed});

    list.refresh(Highlight::First);
}

// The QPointers are null once their dialogs have closed, and deleting null does nothing;
// m_printer, destroyed after this body, outlives the preview.
BrowseMembers::~BrowseMembers() {
    // The preview paints on the printer: it goes first.
    delete m_preview;
    delete m_fileDialog;
}

CardPaper BrowseMembers::cardPaper() const {
    // Index 1 is A4 by the addItem order; any other index, including -1, gives A6.
    return m_paper->currentIndex() == 1 ? CardPaper::A4 : CardPaper::A6;
}

void BrowseMembers::updateCardButtons() {
    const bool hasRows = list().rowCount() > 0;
    m_printCard->setEnabled(hasRows);
    m_pdfCard->setEnabled(hasRows);
}

bool BrowseMembers::highlightedCard(CardContent& card) {
    // With no highlighted row this returns false without a notice.
    if (list().currentRow() < 0)
        return false;
    const store::Record& member = list().model().row(list().currentRow()).record.primary;
    const QString name = member.text(fields::Member::NAME);
    // A member whose blood type text names no known type cannot have a card.
    const std::optional<BloodType> type = bloodTypeFromName(member.text(fields::Member::BLOODTYPE));
    if (!type) {
        services().messages->notice(
            kCardTitle, QStringLiteral("%1 has no blood type yet. Choose it with Change first.").arg(name));
        return false;
    }
    QVector<CardFood> foods;
    // The foods are read from the store each time, so the card reflects current data; a failure is
    // reported against the Food and Group tables.
    const store::Result r = readCardFoods(session().store(), *type, foods);
    if (!r.ok()) {
        reportReadFailure(session().store(), r, {store::TableId::Food, store::TableId::Group});
        return false;
    }
    card = cardContent(name, *type, foods);
    return true;
}

void BrowseMembers::printCard() {
    // While a preview or file chooser is open, further requests are ignored.
    if (m_preview || m_fileDialog)
        return;
    CardContent card;
    if (!highlightedCard(card))
        return;
    const CardPaper paper = cardPaper();
    // Because of the guard above, no open preview still paints on the printer being replaced here.
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setDocName(QStringLiteral("Pocket card: %1").arg(card.name));
    // setUpCardPage fails when the printer cannot take the chosen paper size.
    if (!setUpCardPage(*m_printer, paper)) {
        services().messages->notice(
            kCardTitle, QStringLiteral("The printer does not take %1 paper.").arg(cardPaperName(paper)));
        return;
    }
    auto* preview = new QPrintPreviewDialog(m_printer.get(), this);
    preview->setObjectName(QStringLiteral("PrintPreview"));
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setWindowModality(Qt::WindowModal);
    const QString family = font().family();
    connect(preview, &QPrintPreviewDialog::paintRequested, this,
            [this, card, paper, family](QPrinter* printer) {
                QString error;
                if (!household::printCard(*printer, card, paper, family, error))
                    services().messages->notice(kCardTitle, error);
            });
    // The geometry is saved on finish, before WA_DeleteOnClose deletes the dialog.
    connect(preview, &QDialog::finished, this, [this] {
        if (services().settings && m_preview)
            services().settings->saveWindow(*m_preview, kPreviewSection, true);
    });
    // Setting m_preview makes the guard and the destructor aware of the preview until Qt deletes
    // it.
    m_preview = preview;
    if (services().settings)
        services().settings->restoreWindow(*preview, kPreviewSection, true);
    // open() returns at once; the window-modal preview blocks only this window.
    preview->open();
}

void BrowseMembers::saveCardAsPdf() {
    // A highlighted row is needed here because its name goes into the suggested file name.
    if (m_preview || m_fileDialog || list().currentRow() < 0)
        return;
    const store::Record& member = list().model().row(list().currentRow()).record.primary;
    auto* dialog = new QFileDialog(this, QStringLiteral("Save Pocket Card as PDF"));
    dialog->setObjectName(QStringLiteral("CardFileDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("PDF documents (*.pdf)"));
    dialog->setDefaultSuffix(QStringLiteral("pdf"));
    // Starts in the store's directory, suggesting a name such as "<name> card A6.pdf".
    dialog->setDirectory(session().store().directory());
    dialog->selectFile(
        QStringLiteral("%1 card %2.pdf").arg(member.text(fields::Member::NAME), cardPaperName(cardPaper())));
    dialog->setWindowModality(Qt::WindowModal);
    // fileSelected fires only on acceptance, and the card is read at that moment, not when the
    // dialog opened.
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) { writeCardPdf(path); });
    m_fileDialog = dialog;
    dialog->open();
}

bool BrowseMembers::writeCardPdf(const QString& path) {
    CardContent card;
    if (!highlightedCard(card))
        return false;
    QString error;
    // cardPdf gives an empty array on failure with error set, and writeWholeFile sets error when
    // it fails; either case ends in the notice.
    const QByteArray pdf = cardPdf(card, cardPaper(), font().family(), error);
    if (pdf.isEmpty() || !writeWholeFile(path, pdf, error)) {
        services().messages->notice(kCardTitle, error);
        return false;
    }
    // Emitted only once the whole file has been written.
    emit cardWritten(path);
    return true;
}

// The window deletes itself on close, and with it the session it owns.
QWidget* createBrowseMembers(Services& services, std::unique_ptr<Session> session) {
    auto* window = new BrowseMembers(services, std::move(session));
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}

} // namespace nm::household
