#pragma once
// The weather card's page switch in its top trailing corner: a small plain
// button of a symbol and a caption in the secondary colour, on a capsule that
// lightens under the pointer. It names the page it leads to ("Radar",
// "Forecast") and speaks as "Show airflow radar" / "Show weather forecast".
#include <QAbstractButton>

#include <string>

namespace brevanto {

class WeatherPageToggle : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int horizontalInset = 10;
    static constexpr int verticalInset = 4;
    static constexpr int spacing = 5;

    explicit WeatherPageToggle(QWidget* parent = nullptr);

    void setContent(const std::string& symbol, const QString& caption, const QString& accessibilityLabel);
    const std::string& symbol() const { return symbol_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
};

}  // namespace brevanto
