#pragma once
// The food lookup of the ingredient form: a combo whose entry completes food names while typing (case
// ignored, first match in name order, the completed tail selected) and whose drop-down lists every
// named food. It reports each new choice and asks its form what to do when the field is left.

#include "store/view.h"

#include <functional>
#include <optional>
#include <QComboBox>
#include <QVector>

namespace nm::recipes {

class FoodLookup : public QComboBox {
    Q_OBJECT
public:
    explicit FoodLookup(QWidget* parent = nullptr);

    // Lists every named food in FOO:KEYNAME order, read when first needed (the first keystroke, the
    // drop-down, leaving the field), not before: opening the form reads one food at most. The entry and
    // the current food are left empty.
    void load(store::DataStore& store);

    // Each of these reads the foods first if they have not been read yet.
    int foodCount() const;
    QStringList names() const;
    // The fields the lookup reads of the food (no notes).
    const store::Record& food(int index) const;
    int indexOfFood(qint32 foodId) const;
    // The food now current; -1 when none.
    int current() const;

    // The food now current, without reading the foods; nullptr when none.
    const store::Record* currentFood() const;
    QString typedPart() const { return m_typed; }

    // Without a choice notice: shows the food and makes it current, or empties the lookup when the food
    // is not in the list. Before the foods are read, it reads this one food only.
    void showFood(qint32 foodId);

    void showPopup() override;
    // Without a choice notice: nothing current, the entry empty.
    void clearChoice();
    // A choice made for the user (a food just added): shown, made current and reported.
    void choose(int index);

    // Called when the field is left (and before Enter goes on to OK); returns true when it started
    // something that must finish first, such as adding the typed food.
    void setAcceptHandler(std::function<bool()> handler) { m_acceptHandler = std::move(handler); }
    // Leaving the field; true when the handler asked to stop there.
    bool acceptEntry();

signals:
    // A new selection: a keystroke that found a food, or a move of the drop-down's highlight.
    void chosen(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void onEdited(const QString& text);
    void applyCompletion(int match, const QString& typed, const QString& text, int selStart, int selLength);

    void ensureLoaded() const;
    void readFoods();

    store::DataStore* m_store = nullptr;
    bool m_loaded = true;
    std::optional<store::Record> m_shown; // the food shown before the foods were read
    QVector<store::Record> m_foods;
    QStringList m_names;
    QString m_typed;
    int m_current = -1;
    std::function<bool()> m_acceptHandler;
};

} // namespace nm::recipes
