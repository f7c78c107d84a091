#pragma once
// Every backdrop scene in both appearances written as PNG files, for review
// and for the build's check that rendering stays byte-for-byte stable.
#include <QSize>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace brevanto {

class BackdropRenderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes "<scene>-light.png" and "<scene>-dark.png" for every scene, at `size`
// points and `devicePixelRatio`, full texture, into `folder` (created when
// missing). Returns the files in scene order; throws BackdropRenderError when
// a file cannot be written.
std::vector<std::filesystem::path> writeBackdropRenders(const std::filesystem::path& folder, QSize size,
                                                        double devicePixelRatio);

}  // namespace brevanto
