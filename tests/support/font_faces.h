// The faces a widget test runs with. The program names families ("Courier New", Qt's "monospace" and
// "Sans Serif") that fontconfig resolves to whatever the machine has; a test run maps them to faces of its
// choice through a private fontconfig file, so that its result does not depend on the machine's fonts, and
// a second run under other faces shows that it does not depend on the face either.
#pragma once
#include <QString>
#include <string>

namespace bmtest {

struct TFontFaces {
    std::string Mono; // for the fixed-pitch families; empty: the machine's own
    std::string Sans; // for the proportional ones
    bool Empty() const { return Mono.empty() && Sans.empty(); }
};

// From BM_TEST_MONO_FACE and BM_TEST_SANS_FACE.
TFontFaces RequestedFontFaces();

// Before the application object: writes a fontconfig file into folder that maps the families to the faces
// and then reads the configuration in force, and points FONTCONFIG_FILE at it. False with error when the file
// cannot be written.
bool UseFontFaces(const TFontFaces& faces, const QString& folder, std::string& error);

// After it: empty when every family resolves to its face, else which one resolved to what (a face that is
// not installed, say).
std::string CheckFontFaces(const TFontFaces& faces);

} // namespace bmtest
