/*
 * Steers font lookup by writing a fontconfig file whose rules put a chosen face ahead of the
 * requested families, then asks Qt what those families became. The faces come from the
 * environment, pass through one rule per family into the file, and reach fontconfig through
 * FONTCONFIG_FILE. That variable must be set before fontconfig loads its configuration, while the
 * check needs a running QApplication.
 */
#include "font_faces.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>

namespace bmtest {

namespace {

// The families the program and Qt's defaults ask for. Tests that measure text name "DejaVu Sans Mono"
// themselves, and keep it.
const char* const kMonoFamilies[] = {"Courier New", "monospace"};
const char* const kSansFamilies[] = {"Sans Serif", "sans-serif", "sans"};

QString Rule(const char* family, const std::string& face)
{
    // The family stays in the pattern behind the prepended face, so it remains a fallback when
    // that face is missing. Escaping keeps a name with & or < from breaking the XML.
    return QStringLiteral("  <match target=\"pattern\">\n"
                          "    <test name=\"family\" qual=\"any\"><string>%1</string></test>\n"
                          "    <edit name=\"family\" mode=\"prepend\" binding=\"strong\"><string>%2</string></edit>\n"
                          "  </match>\n")
        .arg(QString::fromUtf8(family).toHtmlEscaped(), QString::fromStdString(face).toHtmlEscaped());
}

// The configuration fontconfig would read without us.
QString ConfigInForce()
{
    // Must run before UseFontFaces sets FONTCONFIG_FILE, or the new file would include itself. The
    // file variable wins over the folder one; a FONTCONFIG_PATH of /opt/fc alone gives
    // /opt/fc/fonts.conf.
    if (!qEnvironmentVariableIsEmpty("FONTCONFIG_FILE"))
        return qEnvironmentVariable("FONTCONFIG_FILE");
    const QString folder = qEnvironmentVariableIsEmpty("FONTCONFIG_PATH") ? QStringLiteral("/etc/fonts")
                                                                            : qEnvironmentVariable("FONTCONFIG_PATH");
    return folder + QStringLiteral("/fonts.conf");
}

// The family of the face in use, without the " [foundry]" Qt adds where several foundries share a family.
std::string Resolved(const QFont& font)
{
    QString family = QFontInfo(font).family();
    const qsizetype foundry = family.lastIndexOf(QStringLiteral(" ["));
    // "Fixed [misc]" has its " [" at 5 and becomes "Fixed". No match gives -1, and a match at 0
    // would leave an empty name, so both keep the family whole.
    if (foundry > 0 && family.endsWith(QLatin1Char(']')))
        family.truncate(foundry);
    return family.toStdString();
}

} // namespace

TFontFaces RequestedFontFaces()
{
    return {qEnvironmentVariable("BM_TEST_MONO_FACE").toStdString(),
            qEnvironmentVariable("BM_TEST_SANS_FACE").toStdString()};
}

bool UseFontFaces(const TFontFaces& faces, const QString& folder, std::string& error)
{
    // The rules come before the configuration in force so that they see the families as asked for.
    QString text = QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                                  "<fontconfig>\n");
    // An empty face adds no rules, which leaves its families to the included configuration.
    if (!faces.Mono.empty())
        for (const char* family : kMonoFamilies)
            text += Rule(family, faces.Mono);
    if (!faces.Sans.empty())
        for (const char* family : kSansFamilies)
            text += Rule(family, faces.Sans);
    text += QStringLiteral("  <include ignore_missing=\"no\">%1</include>\n</fontconfig>\n")
                .arg(ConfigInForce().toHtmlEscaped());
    const QString name = QDir(folder).filePath(QStringLiteral("fonts.conf"));
    QFile file(name);
    const QByteArray bytes = text.toUtf8();
    // QFile buffers its writes, so a full disk may show only at the flush.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        error = "cannot write " + name.toStdString() + ": " + file.errorString().toStdString();
        return false;
    }
    // Reached only after a complete write; on failure the environment is unchanged.
    qputenv("FONTCONFIG_FILE", QFile::encodeName(name));
    return true;
}

std::string CheckFontFaces(const TFontFaces& faces)
{
    std::string wrong;
    // Mismatches add up, so one run reports them all. The comparison is exact, including case, and
    // an empty face accepts whatever was resolved.
    const auto expect = [&](const std::string& what, const std::string& face, const QFont& font) {
        const std::string got = Resolved(font);
        if (!face.empty() && got != face)
            wrong += what + " resolves to \"" + got + "\", not \"" + face + "\"; ";
    };
    for (const char* family : kMonoFamilies)
        expect(family, faces.Mono, QFont(QString::fromUtf8(family)));
    expect("the fixed system font", faces.Mono, QFontDatabase::systemFont(QFontDatabase::FixedFont));
    expect("the application font", faces.Sans, QApplication::font());
    return wrong;
}

} // namespace bmtest
