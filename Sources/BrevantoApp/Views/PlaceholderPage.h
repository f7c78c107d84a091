#pragma once
// A page not built yet: its section's name, centred on the card colour.
#include <QString>
#include <QWidget>

#include "BrevantoApp/Views/MainViewSection.h"

namespace brevanto {

class PlaceholderPage final : public QWidget {
    Q_OBJECT
public:
    PlaceholderPage(const QString& title, QWidget* parent = nullptr);
    const QString& title() const { return title_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
};

QWidget* makePlaceholderPage(MainViewSection section, QWidget* parent);

}  // namespace brevanto
