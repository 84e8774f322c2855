#pragma once
// The barcode font "Code PDF417" that the program draws symbols with. It ships in the program's
// folder; a machine that has not installed it system-wide gets it registered at start, so a fresh
// install draws symbols without a manual font step.

#include <QString>

namespace capture {

inline constexpr const char* kCodeFontFamily = "Code PDF417";
inline constexpr const char* kCodeFontFile = "CodePDF417.ttf";

enum class CodeFontSource {
    System,     // the family was already known to the font database
    AppFolder,  // registered now from the program's folder
    Missing,    // neither: symbols are drawn with a substitute font and will not scan
};

// Makes the family available to this process. appFolder ends with a separator (or is empty for
// the current folder). Needs a QGuiApplication.
CodeFontSource EnsureCodeFont(const QString& appFolder);

// True when the font database knows the family by exactly this name.
bool HasCodeFont();

}  // namespace capture
