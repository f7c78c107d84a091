#pragma once
// Awaiting a dialog opened with open(): the caller's coroutine resumes with
// the dialog's result when it finishes, or with Rejected when the dialog goes
// away without finishing (its window closed under it), so no wait is left
// hanging. Nothing here blocks the event loop.
#include <QDialog>

#include <qcoro/qcorotask.h>

namespace brevanto {

QCoro::Task<int> dialogOutcome(QDialog* dialog);

}  // namespace brevanto
