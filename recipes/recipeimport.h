#pragma once
// The window an import of a recipe file opens when some of its ingredients name no food of the user's:
// it lists those names, with how many lines use each, and lets the user tick the ones to add as new
// foods; the others are kept as lines without a food. Import stores everything in one transaction.

#include "platform/services.h"
#include "platform/session.h"
#include "recipes/recipejson.h"

#include <memory>
#include <QWidget>

class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace nm::recipes {

class RecipeImport : public QWidget {
    Q_OBJECT
public:
    static QString procedureName() { return QStringLiteral("RecipeImport"); }
    static QString helpTopic() { return QStringLiteral("Nutrimap.chm::/recipe_files_and_backups.htm"); }

    RecipeImport(platform::Services& services, std::unique_ptr<platform::Session> session,
                 exchange::ImportPlan plan, QString fileName, QWidget* parent = nullptr);
    ~RecipeImport() override;

    // The choice for each listed name, in the list's order.
    QList<exchange::Choice> choices() const;
    void setAll(exchange::Choice choice);
    // Stores the recipes; the window closes once they are stored and stays open when they are not.
    bool importNow();
    QSize sizeHint() const override;

signals:
    void imported(int recipes);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showWhatHappens(int row);

    platform::Services& m_services;
    std::unique_ptr<platform::Session> m_session;
    exchange::ImportPlan m_plan;
    QString m_fileName;
    QStandardItemModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    bool m_opened = false;
    bool m_closed = false;
};

QWidget* createRecipeImport(platform::Services& services, std::unique_ptr<platform::Session> session,
                            exchange::ImportPlan plan, QString fileName);

} // namespace nm::recipes
