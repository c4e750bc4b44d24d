#pragma once
// BrRecepies: the recipe list. Every recipe in name order with its summary and its stored rating per
// blood type; the method of the highlighted recipe shows under the list. Recipes are added, changed
// and deleted through UpRecepies.

#include "recipefinder.h"

#include "platform/listwindow.h"
#include "store/ratings.h"

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace nm::recipes {

class BrRecepies : public platform::ListWindow {
    Q_OBJECT
public:
    BrRecepies(platform::Services& services, std::unique_ptr<platform::Session> session,
               QWidget* parent = nullptr);

    static QString procedure() { return QStringLiteral("BrRecepies"); }

    QTableView* listView() const { return m_list; }
    QPlainTextEdit* methodBox() const { return m_method; }
    QPushButton* insertButton() const { return m_buttons.insert; }
    QPushButton* changeButton() const { return m_buttons.change; }
    QPushButton* deleteButton() const { return m_buttons.remove; }
    QPushButton* selectButton() const { return m_buttons.select; }
    QPushButton* closeButton() const { return m_buttons.close; }

    // The find bar's ways to narrow: not "Avoid" for the ticked blood types (A, B, AB, O), and a food
    // used or not used.
    QCheckBox* notAvoidBox(BloodType type) const;
    QComboBox* foodUseChoice() const { return m_foodUse; }
    QComboBox* foodChoice() const { return m_food; }

private:
    void showMethod(int row);
    void buildFindBar();
    void narrow();
    void loadFoodChoices();
    int notAvoidMask() const;

    QGroupBox* m_group = nullptr;
    QTableView* m_list = nullptr;
    QPlainTextEdit* m_method = nullptr;
    platform::ListButtons m_buttons;
    std::array<QCheckBox*, 4> m_notAvoid{}; // in the list's column order A, B, AB, O
    QComboBox* m_foodUse = nullptr;
    QComboBox* m_food = nullptr;
    // The narrowing the rows were last read with, apart from the text.
    QString m_narrowedFilter;
    qint32 m_narrowedFood = 0;
    bool m_narrowedUses = true;
    // The food choice is filled when the find bar opens: with thousands of foods, filling it takes long.
    bool m_foodChoicesStale = true;
};

// For the main frame: a new, independent recipe list on a session of its own, which it owns and ends
// when it closes.
QWidget* createBrRecepies(platform::Services& services, std::unique_ptr<platform::Session> session);

} // namespace nm::recipes
