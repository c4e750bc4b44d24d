#pragma once
// The find bar of a list window: a field whose text narrows the list at each keystroke, and room after
// it for the window's own ways to narrow. Hidden, it takes no room and the list stands where it was
// designed; shown, it takes a row under the list, whose bottom edge moves up to make room.
//
// In the field, Up, Down, Page Up and Page Down move the list's highlight; Escape, anywhere in the bar,
// empties the field and hides the bar, and the window puts its list back as it was (closed()).

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QTableView;

namespace nm::platform {

class ResizeRules;

class FindBar : public QWidget {
    Q_OBJECT
public:
    // Lives in `window`, under `list`; follows the window's resize rules, when it has them.
    FindBar(QTableView* list, QWidget* window, ResizeRules* rules);

    QLineEdit* field() const { return m_field; }
    QString text() const;
    // For the window's own controls, after the field; Escape works on them too.
    void addControl(QWidget* control, int stretch = 0);

    // Shows the bar if hidden and puts the cursor in the field, its text selected.
    void open();
    // Escape: empties the field (without a textChanged) and hides the bar; then closed().
    void close();

signals:
    void textChanged(const QString& text);
    // A hidden bar is about to show: controls the window leaves empty while it is hidden are filled now.
    void opening();
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void giveBack();

    QPointer<QTableView> m_list;
    QLabel* m_label = nullptr;
    QLineEdit* m_field = nullptr;
    QHBoxLayout* m_layout = nullptr;
    int m_taken = 0; // pixels taken from the list's height while shown
};

} // namespace nm::platform
