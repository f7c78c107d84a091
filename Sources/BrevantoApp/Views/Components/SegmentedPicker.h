#pragma once
// A segmented picker: side by side segments of text on a faint rounded track,
// the chosen one on a raised face that slides to a new choice (the theme's
// snappy spring, or the short ease under Reduce Motion). Only the user's
// picks are signalled; setCurrentIndex() shows a choice without telling
// anyone, and -1 shows none (no face). Disabled, it is drawn faded. For
// assistive technologies each segment is a radio button.
#include <QStringList>
#include <QWidget>

#include <vector>

#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Theme/Palette.h"

namespace brevanto {

class AccessibleButton;

class SegmentedPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 24;
    static constexpr double cornerRadius = 7;
    static constexpr int inset = 2;
    static constexpr int framesPerSecond = 60;

    // `label` names the picker for assistive technologies (it is not shown).
    SegmentedPicker(const QString& label, const QStringList& segments, QWidget* parent = nullptr);
    // The same with the segments' font (the controls' emphasised detail font by default).
    SegmentedPicker(const QString& label, const QStringList& segments, const QFont& font, QWidget* parent = nullptr);

    int currentIndex() const { return current_; }
    // `animated` false puts the face there at once (a first showing); -1
    // takes the face away, and the next choice shows it there at once.
    void setCurrentIndex(int index, bool animated = true);
    AccessibleButton* segment(int index) const { return segments_.at(std::size_t(index)); }
    int count() const { return int(segments_.size()); }
    // Where the raised face is drawn now, in segments from the left.
    double facePosition() const;
    void tick() { ticker_.tick(); }
    // The ink of the segments not chosen: the secondary colour, made for
    // glass; a picker straight on a backdrop takes the shade that reads there.
    const Theme::AdaptiveColor& unchosenInk() const { return unchosenInk_; }
    void setUnchosenInk(const Theme::AdaptiveColor& ink);

    QSize sizeHint() const override;

signals:
    // The user picked segment `index` (also the one already chosen).
    void activated(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<AccessibleButton*> segments_;
    int current_ = 0;
    Theme::AdaptiveColor unchosenInk_;
    Theme::AnimatedValue face_;
    Theme::FrameTicker ticker_;
};

}  // namespace brevanto
