/*
 * Whichever comes first, the finished signal's result or the dialog's destruction as Rejected,
 * resolves one shared guard, and the coroutine returns what it was resolved with.
 */
#include "BrevantoApp/Views/Power/DialogOutcome.h"

#include "Platform/Concurrency/FirstWinsGuard.h"

namespace brevanto {

QCoro::Task<int> dialogOutcome(QDialog* dialog) {
    auto guard = FirstWinsGuard<int>::create();
    QObject::connect(dialog, &QDialog::finished, dialog, [guard](int result) { guard->resolve(result); });
    QObject::connect(dialog, &QObject::destroyed, [guard] { guard->resolve(QDialog::Rejected); });
    co_return co_await guard->wait();
}

}  // namespace brevanto
