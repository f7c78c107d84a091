#pragma once
// What the screenshot tools share: the output folder named on their command
// line, the palette a dark desktop gives the ordinary controls, and writing a
// picture with its path printed.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPalette>
#include <QStringList>

#include <iostream>
#include <optional>

namespace brevanto::shots {

// The one argument, a folder, made if missing; none after saying why, with
// `exitCode` set (0 for --help).
inline std::optional<QString> outputFolder(const char* tool, const char* usage, int& exitCode) {
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2 || args[1].startsWith('-')) {
        std::cerr << usage;
        exitCode = args.size() == 2 && (args[1] == "-h" || args[1] == "--help") ? 0 : 2;
        return std::nullopt;
    }
    if (!QDir().mkpath(args[1])) {
        std::cerr << tool << ": cannot create " << args[1].toStdString() << "\n";
        exitCode = 1;
        return std::nullopt;
    }
    return args[1];
}

// The desktop's own controls (buttons, fields, pickers) as a dark desktop draws them.
inline QPalette darkDesktopPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(40, 40, 44));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, QColor(30, 30, 34));
    p.setColor(QPalette::AlternateBase, QColor(44, 44, 48));
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, QColor(62, 62, 68));
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 110));
    p.setColor(QPalette::Highlight, QColor(10, 132, 255));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

// Writes `image` as `folder`/`name` and prints its path; false after saying why not.
inline bool save(const QImage& image, const QString& folder, const QString& name, const char* tool) {
    const QString file = QDir(folder).filePath(name);
    if (!image.save(file)) {
        std::cerr << tool << ": cannot write " << file.toStdString() << "\n";
        return false;
    }
    std::cout << file.toStdString() << "\n";
    return true;
}

}  // namespace brevanto::shots
