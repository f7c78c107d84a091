/*
 * Renders every scene at full texture, light then dark, and writes each as a PNG named after its
 * raw value, e.g. "nebula-dark.png"; the returned paths are in write order, two per scene.
 */
#include "BrevantoApp/Theme/BackdropRenders.h"

#include <QImageWriter>
#include <QString>
#include <string>

#include "BrevantoApp/Theme/AmbientBackdrop.h"

namespace brevanto {

std::vector<std::filesystem::path> writeBackdropRenders(const std::filesystem::path& folder, QSize size,
                                                        double devicePixelRatio) {
    // Checked before the folder is created, so bad input touches nothing on disk.
    if (size.isEmpty() || !(devicePixelRatio > 0)) throw BackdropRenderError("the size and scale must be positive");
    std::error_code error;
    // The error_code form turns a failure into BackdropRenderError instead of a filesystem
    // exception.
    std::filesystem::create_directories(folder, error);
    if (error) throw BackdropRenderError("cannot create " + folder.string() + ": " + error.message());
    std::vector<std::filesystem::path> written;
    for (BackdropScene scene : BackdropScene::allCases()) {
        for (const bool dark : {false, true}) {
            const auto file = folder / (std::string(scene.rawValue()) + (dark ? "-dark.png" : "-light.png"));
            const QImage image = renderBackdrop(scene, dark, size, devicePixelRatio, 1.0);
            QImageWriter writer(QString::fromStdString(file.string()), "png");
            // On a failed write the files already written stay on disk and are not returned.
            if (!writer.write(image)) {
                throw BackdropRenderError("cannot write " + file.string() + ": " + writer.errorString().toStdString());
            }
            written.push_back(file);
        }
    }
    return written;
}

}  // namespace brevanto
