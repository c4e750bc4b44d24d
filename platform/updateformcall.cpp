/*
 * Runs one update call from its caller to a form and back. start builds the call, disables the
 * caller's controls and runs the form procedure with a continuation that holds a shared pointer to
 * the call, so the call lives until the form ends. When the form ends, the continuation runs the
 * procedure again while the session's navigation request is non-zero; otherwise it re-enables the
 * controls and hands the response to done once. requestClose and abandon act on the form kept in
 * m_form while its window is open.
 */
#include "updateformcall.h"

#include "updateform.h"

#include <QWidget>

namespace nm::platform {

std::shared_ptr<UpdateCall> UpdateCall::start(Session& session, Request request, UpdateProcedure procedure,
                                              QWidget* caller, UpdateDone done) {
    // The constructor is private, so the call is built with new rather than std::make_shared.
    std::shared_ptr<UpdateCall> call(
        new UpdateCall(session, request, std::move(procedure), caller, std::move(done)));
    // Blocking comes before run: a form that ends inside run (a delete request) re-enables the
    // controls from the continuation, and the reverse order would leave them disabled.
    call->blockCaller(true);
    call->run(call);
    return call;
}

UpdateCall::UpdateCall(Session& session, Request request, UpdateProcedure procedure, QWidget* caller,
                       UpdateDone done)
    : m_session(session), m_request(request), m_procedure(std::move(procedure)), m_caller(caller),
      m_done(std::move(done)) {}

void UpdateCall::run(const std::shared_ptr<UpdateCall>& self) {
    m_session.request = m_request;
    // The continuation keeps the call alive until the form has ended.
    UpdateForm* form = m_procedure(m_session, m_caller.data(), [self](Response response) {
        self->m_form = nullptr;
        if (self->m_abandoned)
            return;
        // Another pass with the same request: run stores it in the session again before calling
        // the procedure.
        if (self->m_session.navigationRequest != 0) {
            self->run(self);
            return;
        }
        self->m_finished = true;
        self->blockCaller(false);
        // Moved out, so a later end finds done empty and it runs at most once.
        UpdateDone done = std::move(self->m_done);
        if (done)
            done(response);
    });
    // When the form ended inside the procedure, the continuation has already set m_finished, so no
    // form is kept.
    if (!m_finished && form && !form->hasEnded())
        m_form = form;
}

bool UpdateCall::requestClose() {
    if (m_finished)
        return true;
    // The form may end at once and run the continuation, or ask "Save Record" and stay open,
    // leaving m_finished false.
    if (m_form)
        m_form->requestCloseForCaller();
    return m_finished;
}

void UpdateCall::blockCaller(bool blocked) {
    if (!blocked) {
        for (const QPointer<QWidget>& child : std::as_const(m_blocked)) {
            if (child)
                child->setEnabled(true);
        }
        m_blocked.clear();
        return;
    }
    if (!m_caller)
        return;
    // The controls, not the caller itself: the form is the caller's window's child and must stay usable.
    const QList<QWidget*> children = m_caller->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        // Controls already disabled are left out, so unblocking does not enable them.
        if (!child->isWindow() && child->isEnabled()) {
            child->setEnabled(false);
            m_blocked.append(child);
        }
    }
}

void UpdateCall::abandon() {
    blockCaller(false);
    m_abandoned = true;
    // Cleared, and m_abandoned set, before the form is abandoned, so a continuation run by abandon
    // returns early and done is never called.
    m_done = nullptr;
    if (m_form)
        m_form->abandon();
    m_form = nullptr;
    m_finished = true;
}

} // namespace nm::platform
