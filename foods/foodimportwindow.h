#pragma once
// "Import Foods": the preview of a food import. It reads the chosen file, lists each row with what the
// import will do to it (add, update the food of the same name, skip), the rows in error with their line
// and reason, the columns it leaves out and the groups it creates, and lets the user choose what becomes
// of foods of the same name. Import stores everything in one transaction; Cancel, also while the
// progress bar runs, changes nothing. Messages go through the message service.

#include "foodimport.h"

#include "platform/services.h"
#include "platform/session.h"

#include <memory>
#include <QWidget>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableView;
class QAbstractTableModel;

namespace nm::foods {

class FoodImportWindow : public QWidget {
    Q_OBJECT
public:
    static QString procedure() { return QStringLiteral("ImportFoods"); }
    static QString messageTitle() { return QStringLiteral("Import Foods"); }
    static QString helpTopic() { return QStringLiteral("Nutrimap.chm::/importing_and_exporting_foods.htm"); }

    FoodImportWindow(platform::Services& services, std::unique_ptr<platform::Session> session, QString path,
                     QWidget* parent = nullptr);
    ~FoodImportWindow() override;

    // Whether the file has been read and the preview filled.
    bool planned() const { return m_planned; }
    const FoodImportPlan& plan() const { return m_plan; }
    SameName policy() const;
    QAbstractTableModel* rowsModel() const;

    // The text of the line above the list: what the import will do.
    static QString summaryText(const FoodImportPlan& plan, SameName policy);
    // What the notice after a finished import says.
    static QString doneText(const FoodImportResult& result);

signals:
    void finished(bool imported);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void readFile();
    void showPlan();
    void runImport();
    void cancel();
    void refreshSummary();
    bool progress(double fraction);
    void setBusy(bool busy);

    platform::Services& m_services;
    std::unique_ptr<platform::Session> m_session;
    QString m_path;
    FoodImportPlan m_plan;
    bool m_started = false;
    bool m_planned = false;
    bool m_busy = false;
    bool m_cancelRequested = false;
    bool m_imported = false;
    bool m_registered = false;

    QLabel* m_summary = nullptr;
    QTableView* m_rows = nullptr;
    QLabel* m_errorsLabel = nullptr;
    QListWidget* m_errors = nullptr;
    QLabel* m_unknown = nullptr;
    QLabel* m_newGroups = nullptr;
    QRadioButton* m_update = nullptr;
    QRadioButton* m_skip = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_import = nullptr;
    QPushButton* m_cancel = nullptr;
    class RowsModel;
    RowsModel* m_model = nullptr;
};

// Opens the preview of importing `path`, for the main frame's "&Import Foods..." entry.
QWidget* createFoodImportWindow(platform::Services& services, std::unique_ptr<platform::Session> session,
                                const QString& path);

} // namespace nm::foods
