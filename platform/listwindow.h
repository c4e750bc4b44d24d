#pragma once
// List windows. ListControl is the behaviour of one list: it owns the table view's model, loads the rows
// whole from a store view, keeps the Insert, Change, Delete and Select controls in step, answers the
// list's keys, mouse and context menu, runs the keyboard locators and the sort orders, and runs the
// update call to the list's form, re-reading and highlighting afterwards. It is not a window, so a form
// can hold one (the recipe form's ingredient list).
//
// ListWindow is the top-level list window on top of it: its own session, the procedure name with the
// message service, the window position, help, focus highlight, resizing, Select and Close.
//
// Usage:
//     auto* w = new MyList(services, std::move(session));   // derives from ListWindow
//     // in MyList's constructor, after building the controls:
//     ListControl& l = setUpList(store::TableId::Group, table, {insert, change, remove, select, close});
//     l.setColumns({{u"Group"_s, fields::Group::TYPE, 80, 20}, {u"Description"_s, fields::Group::DESCRIPTION,
//     200, 50}}); l.addSortOrder({keys::Group::KEYNAME, fields::Group::TYPE, LocatorKind::Incremental});
//     l.setUpdateProcedure(UpdateForm::procedure<MnTJobs>(services));
//     l.refresh();

#include "listmodel.h"
#include "locator.h"
#include "services.h"
#include "session.h"
#include "updateformcall.h"

#include <memory>
#include <optional>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QWidget>

class QPushButton;
class QTableView;

namespace nm::platform {

class FindBar;
class FocusHighlight;
class HelpLink;
class ResizeRules;
class UpdateForm;

struct SortOrder {
    store::Key key;
    std::optional<store::Field> locatorField; // the field the locator compares with
    LocatorKind locator = LocatorKind::Incremental;
};

struct ListButtons {
    QPushButton* insert = nullptr;
    QPushButton* change = nullptr;
    QPushButton* remove = nullptr;
    QPushButton* select = nullptr;
    QPushButton* close = nullptr; // not used by the list itself; ListWindow connects it
};

// Where the highlight goes after the rows were read again.
// KeepRecordElseFirst: the same record when it is still listed, else the first row (a narrowed list).
enum class Highlight { KeepRecord, SamePosition, BufferRecord, First, KeepRecordElseFirst };

class ListControl : public QObject {
    Q_OBJECT
public:
    // `host` is the window the list lives in (the form's caller); while the list's form is open, the
    // host's controls take no input.
    ListControl(Session& session, store::TableId table, QTableView* view, QWidget* host);
    ~ListControl() override;

    // --- configuration -------------------------------------------------------------------------------
    void setColumns(QVector<ListColumn> columns);
    void setRowFormatter(RowFormatter formatter);
    // Keeps the rows in a store of the list's own (see ListRowStore); set before the first refresh. The
    // row filter below does not apply to such rows.
    void setRowStore(std::unique_ptr<ListRowStore> store) { m_model->setRowStore(std::move(store)); }
    // Rows the view reads but the list leaves out, for a choice the view's filter cannot express.
    void setRowFilter(std::function<bool(const store::ViewRow&)> keep) { m_keep = std::move(keep); }
    void addSortOrder(const SortOrder& order); // the first one added is current
    void setJoin(store::Field thisField, store::Field otherField);
    // Rows whose field equals the value; new records are primed with it. No field clears.
    void setRange(std::optional<store::Field> field, const QVariant& value);
    store::Result setFilter(const QString& expression); // takes effect at the next refresh
    // The fields the rows read; the highlighted record is always read whole into the buffer.
    void setFields(QList<store::Field> fields) { m_storeView->setFields(std::move(fields)); }
    // The search narrows the rows loaded to those the search index finds; setting it takes effect at
    // the next refresh, search() at once. While no other session or program has stored anything since
    // the rows were loaded, a new search reads no rows again: it only asks the index.
    store::Result setSearch(const store::Search& search);
    void search(const store::Search& search, Highlight how = Highlight::KeepRecordElseFirst);
    store::Result setRelated(std::optional<store::RelatedCondition> condition);
    void setButtons(const ListButtons& buttons);
    // Plain (None), picking (Select) or view-only (View); fixed while the list is open.
    void setMode(Request mode);
    void setUpdateProcedure(UpdateProcedure procedure) { m_procedure = std::move(procedure); }
    // The button Enter presses (Select takes its place while picking); nullptr lets Enter go on to the
    // window, as in a form whose default button is OK.
    void setDefaultButton(QPushButton* button) { m_defaultButton = button; }
    void setLocatorDisplay(QLabel* label); // shows the search text, if wanted
    void setHighlightColours(const QColor& foreground, const QColor& background);
    void setRowHeightDu(int du);

    // --- operation -----------------------------------------------------------------------------------
    void refresh(Highlight how = Highlight::KeepRecord); // re-reads the rows
    // Re-reads the rows, keeping the highlighted record, when another session or program stored
    // anything in the list's files since they were read; nothing while the list's form is open.
    void refreshIfChanged();
    void setSortOrder(int index); // re-sorts, keeping the highlighted record
    int sortOrder() const { return m_order; }
    int sortOrderCount() const { return int(m_orders.size()); }

    // The list's update step for insert, change and delete (buttons, keys and menu call it).
    void update(Request request);
    void select(); // Select: emits selectRequested

    bool formOpen() const;
    UpdateForm* openForm() const;
    bool closeForm(); // Cancel and closing on the open form; true when none is open afterwards
    void abandonForm();

    int currentRow() const;
    void setCurrentRow(int row);
    int rowCount() const;
    Request mode() const { return m_mode; }
    QPushButton* defaultButton() const;

    ListModel& model() { return *m_model; }
    ListDelegate& delegate() { return *m_delegate; }
    QTableView* view() const { return m_view; }
    store::View& storeView() { return *m_storeView; }
    QMenu* contextMenu() const { return m_menu; } // the last one opened
    const Locator& locator() const;
    QString searchText() const;

    void refreshButtons();

signals:
    // The highlight moved to `row` and the buffer holds its record (-1: no rows).
    void highlightChanged(int row);
    // The form has ended, before the rows are read again (the recipe form resets its ratings here).
    void formReturned(nm::platform::Request request, nm::platform::Response response);
    // The rows were read again, the highlight placed and the buttons refreshed.
    void updated(nm::platform::Request request, nm::platform::Response response);
    void selectRequested();
    void rowsLoaded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    qint64 identityOf(const store::Record& record) const;
    int findRow(qint64 identity) const;
    void load();
    void narrow();
    bool unchangedSinceLoad();
    void placeHighlight(Highlight how, qint64 identity, int position);
    void onCurrentChanged();
    void loadBuffer(int row);
    bool primeInsert();
    void formEnded(Request request, Response response, qint64 identity, int position);
    bool handleKey(QKeyEvent* key);
    void locate(QChar c);
    void showContextMenu(const QPoint& globalPos);
    bool actionAvailable(QPushButton* button) const;
    void pressIfAvailable(QPushButton* button, Request request);
    void activateRow();

    Session& m_session;
    store::TableId m_table;
    QTableView* m_view;
    QWidget* m_viewport; // kept apart: events still arrive while the view is being destroyed
    QPointer<QWidget> m_host;
    ListModel* m_model;
    ListDelegate* m_delegate;
    std::unique_ptr<store::View> m_storeView;
    std::optional<store::TableId> m_join;
    std::optional<store::Field> m_rangeField;
    QVariant m_rangeValue;
    std::function<bool(const store::ViewRow&)> m_keep;
    store::Search m_search;
    QList<qint64> m_loadedMarks; // the files' change marks when the rows were loaded
    bool m_marksKnown = false;

    QVector<SortOrder> m_orders;
    QVector<Locator> m_locators;
    int m_order = 0;
    QPointer<QLabel> m_locatorDisplay;
    std::optional<bool> m_locatorOrdered; // the rows shown ascend in the locator's order; unknown when empty

    ListButtons m_buttons;
    QPushButton* m_defaultButton = nullptr;
    Request m_mode = Request::None;
    UpdateProcedure m_procedure;
    std::shared_ptr<UpdateCall> m_call;
    QPointer<QMenu> m_menu;
    bool m_loading = false;
    int m_lastRow = -1;
};

class ListWindow : public QWidget {
    Q_OBJECT
public:
    ListWindow(Services& services, std::unique_ptr<Session> session, QString procedure,
               QWidget* parent = nullptr);
    ~ListWindow() override;

    Services& services() { return m_services; }
    Session& session() { return *m_session; }
    QString procedureName() const { return m_procedure; }
    Request request() const { return m_request; } // the mode it was opened in
    Response response() const { return m_response; }
    ListControl& list() { return *m_list; }
    bool wasOpened() const { return m_opened; }

    // Select and Close: end the window with their responses.
    void closeWithResponse(Response response);

    // The find bar, for a window that has one (Ctrl+F, the frame's Edit menu); nullptr otherwise.
    FindBar* findBar() const { return m_findBar; }
    // Opens the find bar, unless the list's form is open.
    void showFind();

signals:
    void finished(nm::platform::Response response);

protected:
    // For the window's constructor, once the controls stand at their design places. When the user comes
    // back to the window, the list shows what others stored meanwhile (see refreshIfChanged).
    ListControl& setUpList(store::TableId table, QTableView* view, const ListButtons& buttons);
    // When the focus comes back into the window from elsewhere: the list reads again if its files
    // changed. A window that reads more files than its list's looks at all of them instead.
    virtual void userReturned();
    // A find bar under the list, after setUpList.
    FindBar& setUpFindBar();
    void setHelpTopic(const QString& topic) { m_helpTopic = topic; }
    ResizeRules& resizeRules();

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Services& m_services;
    std::unique_ptr<Session> m_session;
    QString m_procedure;
    Request m_request = Request::None;
    Response m_response = Response::None;
    std::unique_ptr<ListControl> m_list; // goes before the session it works on
    QString m_helpTopic;
    ResizeRules* m_resize = nullptr;
    FindBar* m_findBar = nullptr;
    FocusHighlight* m_highlight = nullptr;
    HelpLink* m_help = nullptr;
    bool m_registered = false;
    bool m_opened = false;
    QMetaObject::Connection m_returnWatch;
    bool m_closed = false;
};

} // namespace nm::platform
