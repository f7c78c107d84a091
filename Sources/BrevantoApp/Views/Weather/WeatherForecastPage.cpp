#include "BrevantoApp/Views/Weather/WeatherForecastPage.h"

#include <QAccessibleWidget>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "BrevantoApp/Theme/ThermalColors.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/AccessibleFactory.h"
#include "BrevantoApp/Views/Components/ShrinkingLabel.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Weather/ConditionGlyph.h"
#include "BrevantoApp/Views/Components/CrossFadeLabel.h"
#include "BrevantoApp/Views/Weather/HourlyStrip.h"
#include "BrevantoApp/Views/Weather/WeatherFigure.h"

namespace brevanto {

namespace {

// The page as one element: its label, then the outlook and the strip.
class ForecastAccessible final : public QAccessibleWidget {
public:
    explicit ForecastAccessible(WeatherForecastPage* page) : QAccessibleWidget(page, QAccessible::StaticText) {}
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        const auto* page = static_cast<WeatherForecastPage*>(widget());
        if (t == QAccessible::Name) return page->presentation().accessibilityLabel;
        if (t == QAccessible::Description) return page->accessibleDescription();
        return QAccessibleWidget::text(t);
    }
};

}  // namespace

WeatherForecastPage::WeatherForecastPage(QWidget* parent)
    : QWidget(parent),
      content_(new QWidget(this)),
      figure_(new WeatherFigure),
      line_(new CrossFadeLabel(QString(), Theme::rowLabel(), SystemColor::secondary(), Theme::smooth)),
      outlook_(new ShrinkingLabel(QString(), Theme::captionRole(), SystemColor::tertiary())),
      strip_(new HourlyStrip),
      glyph_(new ConditionGlyph) {
    installAccessibleInterface<WeatherForecastPage, ForecastAccessible>();
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedHeight(pageHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(content_);

    // The page reaches past the card's content by the glow's overhang on
    // either side: the text starts that far in, and the glyph's widget, wider
    // than its block by the overhang, ends at the page's edge.
    auto* row = new QHBoxLayout(content_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addSpacing(ConditionGlyph::glowOverhang);
    auto* column = new QVBoxLayout;
    column->setSpacing(columnSpacing);
    column->addWidget(figure_);
    line_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(line_);
    column->addWidget(outlook_);
    // At least 8 points above the strip (the column's spacing counts towards it).
    column->addSpacing(minimumStripGap - columnSpacing);
    column->addStretch(1);
    column->addWidget(strip_, 0, Qt::AlignLeft);
    row->addLayout(column, 1);
    row->addSpacing(rowSpacing);
    row->addSpacerItem(new QSpacerItem(minimumGap, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addSpacing(rowSpacing - ConditionGlyph::glowOverhang);
    row->addWidget(glyph_, 0, Qt::AlignTop);
    outlook_->hide();
}

void WeatherForecastPage::setPresentation(const WeatherHeroPresenter::Forecast& forecast, double figureKey,
                                          bool animated) {
    // The page's name is read when asked, never announced: the forecast
    // changes with the temperatures.
    forecast_ = forecast;
    const Theme::AdaptiveColor figureColor =
        forecast.hot ? Theme::thermalTextColor(forecast.celsius) : Theme::primary();
    figure_->setFigure(forecast.figure, figureKey, forecast.unit, figureColor, animated);
    line_->setText(forecast.forecastLine, animated);
    outlook_->setText(forecast.outlookLine.value_or(QString()));
    // No outlook: the column closes up.
    outlook_->setVisible(forecast.outlookLine.has_value());
    strip_->setColumns(forecast.strip, animated);
    glyph_->setState({forecast.conditionSymbol, forecast.celsius, forecast.hot, forecast.glowOpacity, forecast.breathes},
                     animated);

    if (forecast.opacity < 1) {
        if (fade_ == nullptr) {
            fade_ = new QGraphicsOpacityEffect(content_);
            content_->setGraphicsEffect(fade_);
        }
        fade_->setOpacity(forecast.opacity);
    } else if (fade_ != nullptr) {
        // At full strength the page paints directly again.
        content_->setGraphicsEffect(nullptr);
        fade_ = nullptr;
    }
}

double WeatherForecastPage::contentOpacity() const { return fade_ != nullptr ? fade_->opacity() : 1.0; }

QString WeatherForecastPage::accessibleDescription() const {
    QStringList parts;
    if (forecast_.outlookLine) parts.push_back(*forecast_.outlookLine);
    if (!forecast_.stripAccessibilityLabel.isEmpty()) parts.push_back(forecast_.stripAccessibilityLabel);
    return parts.join(QStringLiteral(". "));
}

}  // namespace brevanto
