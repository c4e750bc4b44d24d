#pragma once
// BrowseMembers: the household's members in name order with their blood types; members are added,
// changed and deleted through MntMember. Under the list, the highlighted member's pocket card: printed
// through the print preview or saved as a PDF document, on A6 or A4 paper.

#include "card.h"

#include "platform/listwindow.h"

#include <memory>
#include <QFileDialog>
#include <QPointer>
#include <QPrintPreviewDialog>

class QComboBox;
class QGroupBox;
class QPrinter;
class QPushButton;
class QTableView;

namespace nm::household {

class BrowseMembers : public platform::ListWindow {
    Q_OBJECT
public:
    BrowseMembers(platform::Services& services, std::unique_ptr<platform::Session> session,
                  QWidget* parent = nullptr);
    ~BrowseMembers() override;

    static QString procedure() { return QStringLiteral("BrowseMembers"); }

    QTableView* listView() const { return m_list; }
    QPushButton* insertButton() const { return m_buttons.insert; }
    QPushButton* changeButton() const { return m_buttons.change; }
    QPushButton* deleteButton() const { return m_buttons.remove; }
    QPushButton* closeButton() const { return m_buttons.close; }
    QComboBox* paperBox() const { return m_paper; }
    QPushButton* printCardButton() const { return m_printCard; }
    QPushButton* pdfCardButton() const { return m_pdfCard; }

    CardPaper cardPaper() const;

    // "Print Card...": the highlighted member's card in the print preview, which prints it on request.
    void printCard();
    // "Save Card as PDF...": asks for the file, then writes the card there.
    void saveCardAsPdf();
    // Writes the highlighted member's card as a PDF document at `path`; a failure is reported.
    bool writeCardPdf(const QString& path);

    // The preview or the file chooser while one is open.
    QPrintPreviewDialog* cardPreview() const { return m_preview; }
    QFileDialog* cardFileDialog() const { return m_fileDialog; }

signals:
    void cardWritten(const QString& path);

private:
    // The highlighted member's card, read afresh; false, after telling the user why, when there is none.
    bool highlightedCard(CardContent& card);
    void updateCardButtons();

    QGroupBox* m_group = nullptr;
    QTableView* m_list = nullptr;
    platform::ListButtons m_buttons;
    QGroupBox* m_cardGroup = nullptr;
    QComboBox* m_paper = nullptr;
    QPushButton* m_printCard = nullptr;
    QPushButton* m_pdfCard = nullptr;

    std::unique_ptr<QPrinter> m_printer;
    QPointer<QPrintPreviewDialog> m_preview;
    QPointer<QFileDialog> m_fileDialog;
};

// For the main frame: the member list on a session of its own, which it owns and ends when it closes.
QWidget* createBrowseMembers(platform::Services& services, std::unique_ptr<platform::Session> session);

} // namespace nm::household
