#pragma once
// The backdrop scene picker: the title "Backdrop", one swatch per scene in
// the scenes' own order (a miniature of the scene over its name), and a
// caption. The bound scene's swatch wears the accent ring and a semibold
// name; a click on another swatch chooses its scene, a click on the chosen
// one changes nothing. The ring moves with the snappy spring (the 0.15 s
// ease-in-out under Reduce Motion), whether the choice was made here or
// elsewhere.
//
// Bound to the engine, a choice is the engine's `backdropScene` setting:
// stored at once, and every backdrop that follows the setting follows it.
// Without the engine, setSelection() shows a scene (signalling nothing) and
// selectionEdited() reports the user's choices.
//
// The miniatures are the static backdrop, rendered once per scene,
// appearance and pixel ratio for the whole process and reused by every
// picker, never drawn per paint.
#include <QAbstractButton>
#include <QImage>
#include <QString>
#include <QWidget>

#include <array>
#include <cstddef>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Theme/BackdropScene.h"
#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Theme/Palette.h"

namespace brevanto {

class ThemedLabel;

// One scene's button: the miniature, the ring while selected, the name; with
// the focus, the focus ring around the whole of it, in a margin kept for it.
class BackdropSceneSwatch : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int framesPerSecond = 60;
    static constexpr QSize thumbnailSize{40, 28};
    static constexpr double thumbnailRadius = 6;
    static constexpr double thumbnailBorder = 0.5;
    static constexpr double ringPadding = 2.5;
    static constexpr double ringWidth = 2;
    static constexpr int nameSpacing = 5;
    // Room around the swatch for the focus ring (and a gap inside it).
    static constexpr int focusMargin = 3;
    // The speckle density of a miniature.
    static constexpr double textureScale = 0.04;

    BackdropSceneSwatch(BackdropScene scene, bool selected, QWidget* parent = nullptr);

    BackdropScene scene() const { return scene_; }
    void setSelected(bool selected, bool animated = true);
    bool isSelected() const { return selected_; }
    // The ring's opacity now (0 unselected, 1 selected, between while it moves).
    double ringOpacity() const;
    bool isAnimating() const;
    void tick() { ticker_.tick(); }

    // The miniature of `scene` in one appearance at `devicePixelRatio`,
    // clipped to its rounded corners with its hairline border: made on first
    // use, then kept.
    static const QImage& thumbnail(BackdropScene scene, bool dark, double devicePixelRatio);
    // Miniatures made so far in this process.
    static std::size_t thumbnailRenders();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF ringRect() const;

    BackdropScene scene_;
    bool selected_;
    Theme::AnimatedValue ring_;
    Theme::FrameTicker ticker_;
};

class BackdropScenePicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 10;
    static constexpr int verticalPadding = 4;

    struct Swatch {
        BackdropScene scene;
        QString name;     // also its accessible name
        QString tagline;  // its tooltip and accessible description
        bool selected = false;
        QFont::Weight nameWeight = QFont::Normal;
        Theme::AdaptiveColor nameColor;
        bool operator==(const Swatch&) const = default;
    };
    struct Presentation {
        QString title;
        std::vector<Swatch> swatches;  // in the scenes' order
        QString caption;
        bool operator==(const Presentation&) const = default;
    };

    // The pure step: what the picker shows with `selection` chosen.
    static Presentation present(BackdropScene selection);

    // Shows `selection`; the user's choices arrive as selectionEdited().
    explicit BackdropScenePicker(BackdropScene selection, QWidget* parent = nullptr);
    // Bound to the engine's backdrop setting, which it shows and which the
    // user's choices set. The engine must outlive the picker.
    explicit BackdropScenePicker(BrevantoEngine& engine, QWidget* parent = nullptr);

    // Shows `selection`, signalling nothing.
    void setSelection(BackdropScene selection);
    BackdropScene selection() const { return selection_; }
    const Presentation& presentation() const { return presentation_; }

    BackdropSceneSwatch* swatch(BackdropScene scene) const { return swatches_[scene.value()]; }
    ThemedLabel* titleLabel() const { return title_; }
    ThemedLabel* captionLabel() const { return caption_; }

signals:
    // The user chose another scene.
    void selectionEdited(BackdropScene scene);

private:
    void apply(bool animated);

    BackdropScene selection_;
    Presentation presentation_;
    ThemedLabel* title_;
    ThemedLabel* caption_;
    std::array<BackdropSceneSwatch*, 6> swatches_{};
};

}  // namespace brevanto
